#pragma once
// The call strip on the dine-out bar: draws the recent calls as cards through CallStrip into a
// kept image, slides a new first card in, closes the gap of a removed one, blinks the cards of
// untouched calls, and turns touches into a selection and a drag with a glide.
// UI thread only. The list belongs to the bar's ModuleCalls; the view only reads it.

#include "CallStrip.h"

#include <QHash>
#include <QImage>
#include <QWidget>
#include <functional>

class CallStripView : public QWidget
{
    Q_OBJECT
public:
    using Clock = CallStrip::Strip_Motion::Clock;
    // Waits the given milliseconds between two animation or glide steps, letting messages run.
    using Step_Wait = std::function<void(int ms)>;

    CallStripView(const QList<Recent_Call_Record>& calls, QWidget* parent = nullptr, Clock clock = {});

    // The card's context (time, texts, measures) is asked for at every drawing.
    void Set_Context_Source(std::function<CallStrip::Card_Context()> source) { m_context = std::move(source); }
    // Pictures by file name; a null image is skipped.
    void Set_Picture_Source(std::function<QImage(const QString&)> source);
    void Set_Step_Wait(Step_Wait wait) { m_wait = std::move(wait); }
    // The clock of touches and glides (milliseconds); the selection and position stay.
    void Set_Clock(Clock clock);

    static constexpr int kFrameHeight = 140;
    enum Animation { None = 0, Slide_In = 1, Close_Gap = 2 };
    // Draws the whole list again (after it was reloaded) and runs the animation; `removed` is the
    // index the removed card had. An empty list hides the strip.
    void Display_Calls(Animation animation = None, int removed = -1);
    // Draws one card again after its entry changed.
    void Display_Call_Node(int index);
    // The 700 ms blink: toggles the phase and redraws the cards of untouched calls.
    void Blink();

    // A touch, its glide or an animation is under way: a redraw of the list waits for its end.
    bool busy() const { return m_busy || m_motion.dragging(); }
    int selected() const { return m_motion.selected; }
    int previous() const { return m_motion.previous; }
    void Set_Selected(int index);
    int stripLeft() const { return m_motion.left; }
    const QImage& image() const { return m_image; }
    int cards() const;

signals:
    // A touch ended: the card it began on is the selection (unchanged when it began past the
    // last card).
    void Touch_Ended(int previous, int selected);
    void Double_Touched();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void drawCard(int index, const CallStrip::Card_Context& context);
    void drawCard(int index);
    const QImage& cardPicture(const QList<CallStrip::Draw_Command>& commands);
    void clearCard(int index);
    // The card pictures hold for one font: another clears them and what the slots show.
    void keepCardsFont();
    void forgetDrawnCards();
    void stepWait(int ms);
    QImage picture(const QString& name);
    void slideIn();
    void closeGap(int removed);

    const QList<Recent_Call_Record>& m_calls;
    Clock m_clock;
    CallStrip::Strip_Motion m_motion;
    std::function<CallStrip::Card_Context()> m_context;
    std::function<QImage(const QString&)> m_pictures;
    QHash<QString, QImage> m_pictureCache;
    // Composed card pictures by their draw commands at x = 0: a card whose commands did not
    // change is blitted, not laid out again. Only valid for one picture source and font.
    struct Card_Picture
    {
        QList<CallStrip::Draw_Command> commands;
        QImage image;
        quint64 used = 0;
    };
    QMultiHash<size_t, Card_Picture> m_cards;
    QString m_cardsFont;
    quint64 m_cardUses = 0;
    Step_Wait m_wait;
    QImage m_image;     // the whole strip, 260 px per card
    // The draw commands (at x = 0) that each slot of m_image shows; empty when not known.
    QList<QList<CallStrip::Draw_Command>> m_drawn;
    QImage m_overlay;   // while a gap closes: what the widget shows instead
    bool m_blinkPhase = false;
    bool m_busy = false; // a glide or an animation lets messages run between its steps
};
