/*
 * Keeps the whole strip as one image and redraws only slots whose draw commands changed.
 * Card_Commands turns an entry into commands, cardPicture composes them or finds them ready in a
 * cache, drawCard blits the result into its slot, and paintEvent shows the image shifted by the
 * scroll position. Selection, blink phase, font and picture source all decide what a slot shows,
 * so a change to one must reach m_drawn or the commands. Animations and glides run in nested waits
 * that process events, with m_busy set meanwhile.
 */
#include "CallStripView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>

using namespace CallStrip;

namespace {
// The timer starts at the first call, so only differences between two readings mean anything.
qint64 monotonicMs()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

// Folds the commands in order into a bucket key. Two different lists may share a key; cardPicture
// therefore compares the commands themselves before it uses a hit.
size_t commandsHash(const QList<Draw_Command>& commands)
{
    size_t h = 0;
    for (const Draw_Command& c : commands)
        h = qHashMulti(h, int(c.kind), c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height(), c.border.rgba(),
                       c.fill.rgba(), c.text, c.points, c.bold, c.colour.rgba(), int(c.align), c.picture, c.grey,
                       c.brightness);
    return h;
}
} // namespace

// The list is held by reference and must outlive the widget. m_motion is built from m_clock, so
// m_clock has to stay declared before it. The default wait reads m_clock at each turn: a clock set
// later paces it too, and it ends only when that clock advances.
CallStripView::CallStripView(const QList<Recent_Call_Record>& calls, QWidget* parent, Clock clock)
    : QWidget(parent), m_calls(calls), m_clock(clock ? std::move(clock) : Clock(&monotonicMs)), m_motion(m_clock)
{
    setFixedHeight(kFrameHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_wait = [this](int ms) {
        const qint64 until = m_clock() + ms;
        while (m_clock() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(until - m_clock()));
    };
}

// Strip_Motion takes its clock only when constructed, so a new one is built and the position and
// selection are carried over. A drag under way is not carried over and ends here.
void CallStripView::Set_Clock(Clock clock)
{
    m_clock = std::move(clock);
    CallStrip::Strip_Motion motion(m_clock);
    motion.left = m_motion.left;
    motion.selected = m_motion.selected;
    motion.previous = m_motion.previous;
    m_motion = std::move(motion);
}

// Cached pictures, composed cards and the slot records all stem from the old source. The strip
// keeps its old pixels until the next drawing, which then cannot skip a slot.
void CallStripView::Set_Picture_Source(std::function<QImage(const QString&)> source)
{
    m_pictures = std::move(source);
    m_pictureCache.clear();
    m_cards.clear();
    forgetDrawnCards();
    m_cards.clear();
}

// A null image is cached too, so a missing picture is asked for once per source.
QImage CallStripView::picture(const QString& name)
{
    auto it = m_pictureCache.find(name);
    if (it == m_pictureCache.end())
        it = m_pictureCache.insert(name, m_pictures ? m_pictures(name) : QImage());
    return *it;
}

// An empty list gives -1, so callers test a range or n < 1, not equality with 0.
int CallStripView::cards() const
{
    return int(m_calls.size()) - 1; // the empty last slot is no card
}

void CallStripView::stepWait(int ms)
{
    // A strip nobody sees needs no pace.
    if (m_wait && isVisible())
        m_wait(ms);
}

// The selection is stored first because drawCard reads it: both the card losing it and the one
// gaining it are then drawn in their new state.
void CallStripView::Set_Selected(int index)
{
    m_motion.previous = m_motion.selected;
    m_motion.selected = index;
    if (m_motion.previous >= 0 && m_motion.previous < cards() && m_motion.previous != index)
        drawCard(m_motion.previous);
    if (index >= 0 && index < cards())
        drawCard(index);
    update();
}

// Emptying the slot's record matters as much as the fill: otherwise drawCard would find the old
// commands there and leave the slot blank.
void CallStripView::clearCard(int index)
{
    QPainter p(&m_image);
    p.fillRect(QRect(kCardWidth * index, 0, kCardWidth, m_image.height()), QColor(kStripColour));
    if (index >= 0 && index < m_drawn.size())
        m_drawn[index].clear();
}

void CallStripView::forgetDrawnCards()
{
    m_drawn = QList<QList<Draw_Command>>(m_image.width() / kCardWidth);
}

void CallStripView::drawCard(int index)
{
    if (m_context)
        drawCard(index, m_context());
}

void CallStripView::drawCard(int index, const Card_Context& context)
{
    if (index < 0 || index >= cards() || m_image.isNull())
        return;
    // The card is composed at x = 0 and blitted to its place: the same pixels, as the cards sit
    // on whole pixels and a card's drawing never reaches past its own 260 px.
    QList<Draw_Command> cmds = Card_Commands(m_calls.at(index), 0, index == m_motion.selected, m_blinkPhase, context);
    // Must come before the comparison below: after a font change equal commands give different
    // pixels, and this call empties the slot records.
    keepCardsFont();
    // A slot that shows these very commands already shows these pixels.
    const bool kept = index < m_drawn.size();
    if (kept && m_drawn.at(index) == cmds)
        return;
    const QImage& card = cardPicture(cmds);
    QPainter p(&m_image);
    // Replaces the slot's pixels instead of blending with the card drawn there before.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(kCardWidth * index, 0, card);
    if (kept)
        m_drawn[index] = std::move(cmds);
}

void CallStripView::keepCardsFont()
{
    const QString font = QFont().key();
    if (font != m_cardsFont) {
        m_cards.clear();
        forgetDrawnCards();
        m_cardsFont = font;
    }
}

// The returned reference points into m_cards and holds only until the next insertion or removal,
// so the caller blits it at once.
const QImage& CallStripView::cardPicture(const QList<Draw_Command>& commands)
{
    keepCardsFont();
    const size_t key = commandsHash(commands);
    for (auto it = m_cards.find(key); it != m_cards.end() && it.key() == key; ++it)
        if (it->commands == commands) {
            it->used = ++m_cardUses;
            return it->image;
        }
    // Room for every card in both blink phases and selections; the least recently used go.
    const qsizetype limit = 3 * qMax(0, cards()) + 8;
    // With 5 cards the limit is 23 pictures. It is never below 8, so the loop always has an entry
    // to remove, and a shorter list shrinks the cache at the next miss.
    while (m_cards.size() >= limit) {
        auto oldest = m_cards.begin();
        for (auto it = m_cards.begin(); it != m_cards.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        m_cards.erase(oldest);
    }
    Card_Picture card;
    card.commands = commands;
    card.image = QImage(kCardWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    card.image.fill(QColor(kStripColour));
    Paint(card.image, commands, [this](const QString& n) { return picture(n); });
    card.used = ++m_cardUses;
    return m_cards.insert(key, std::move(card))->image;
}

void CallStripView::Display_Calls(Animation animation, int removed)
{
    const int n = cards();
    if (n < 1) {
        m_image = QImage();
        m_drawn.clear();
        hide();
        return;
    }
    show();
    const int width = kCardWidth * n;
    // The strip's picture is kept while the number of cards stays: every card is drawn over
    // its slot, and a slot that shows its card already is left as it is.
    if (m_image.width() != width || m_image.height() != kFrameHeight || !m_context) {
        m_image = QImage(width, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(QColor(kStripColour));
        forgetDrawnCards();
    }
    // The new first card slides in on an empty slot.
    if (animation == Slide_In)
        clearCard(0);
    // A plain reload scrolls back to the first card; closing a gap keeps the position.
    if (animation == None)
        m_motion.left = 0;
    // A shorter list may leave the strip scrolled past its end.
    m_motion.left = qMax(m_motion.left, qMin(0, this->width() - width));
    // One context serves all cards, so they share the same time. A sliding-in card is left out
    // here, as slideIn draws it last.
    if (m_context) {
        const Card_Context context = m_context();
        for (int i = animation == Slide_In ? 1 : 0; i < n; ++i)
            drawCard(i, context);
    }
    // The animation's waits let other events run; busy() tells their handlers to hold back a
    // reload. The former value returns on leaving.
    const QScopedValueRollback busy(m_busy, animation != None);
    if (animation == Slide_In)
        slideIn();
    else if (animation == Close_Gap)
        closeGap(removed);
    update();
}

void CallStripView::Display_Call_Node(int index)
{
    drawCard(index);
    update();
}

// Moves the strip with slot 0 empty, then grows a frame with the bright icon in it, and finally
// draws the real card. `first` refers into the list across the waits, so the list must not change
// while busy() is true.
void CallStripView::slideIn()
{
    for (int left : Slide_In_Lefts()) {
        m_motion.left = left;
        repaint();
        stepWait(40);
    }
    const Card_Context ctx = m_context ? m_context() : Card_Context{};
    const Recent_Call_Record& first = m_calls.at(0);
    for (const QSize& s : Grow_Frames()) {
        clearCard(0);
        ScreenRoutines::Draw_Panel_Frame(m_image, 24, 24, s.width(), s.height(), QColor(0xCACACA), QColor(0x464646));
        Paint(m_image, Icon_Commands(first, 0, 20, ctx.now), [this](const QString& n) { return picture(n); });
        repaint();
        stepWait(40);
    }
    drawCard(0);
}

// m_image already shows the shortened list. With card 1 removed, x is 260: the overlay blanks
// everything from there, shows the shrinking frame, then slides the kept pixels right of 260 into
// place. Cards further left stand still.
void CallStripView::closeGap(int removed)
{
    if (removed < 0 || removed >= cards())
        return; // the last card went: the redrawn strip simply ends earlier
    // A blink during the waits may draw into m_image; implicit sharing then detaches it and leaves
    // this copy unchanged.
    const QImage kept = m_image;
    const int x = kCardWidth * removed;
    m_overlay = kept.copy();
    for (const QSize& s : Shrink_Frames()) {
        QPainter p(&m_overlay);
        p.fillRect(QRect(x, 0, m_overlay.width() - x, m_overlay.height()), QColor(kStripColour));
        p.end();
        if (!s.isEmpty())
            ScreenRoutines::Draw_Panel_Frame(m_overlay, x + 24, 24, s.width(), s.height(), QColor(0x7A7A7A),
                                             QColor(0x262626));
        repaint();
        stepWait(40);
    }
    for (int offset : Close_Gap_Offsets()) {
        QPainter p(&m_overlay);
        p.fillRect(QRect(x, 0, m_overlay.width() - x, m_overlay.height()), QColor(kStripColour));
        p.drawImage(x + offset, 0, kept, x, 0, -1, -1);
        p.end();
        repaint();
        stepWait(40);
    }
    m_overlay = QImage();
}

// The phase flips even without new entries. The context is fetched once, at the first new card,
// and not at all when there is none.
void CallStripView::Blink()
{
    m_blinkPhase = !m_blinkPhase;
    bool any = false;
    Card_Context context;
    for (int i = 0; i < cards(); ++i)
        if (m_calls.at(i).isNew) {
            if (!any && m_context)
                context = m_context();
            any = true;
            if (m_context)
                drawCard(i, context);
        }
    if (any)
        update();
}

// The widget is marked opaque, so Qt erases nothing and the fill must cover it all. The image sits
// 8 px higher: its rows 8 to 139 land on 0 to 131, and the last 8 rows stay strip colour.
void CallStripView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(kStripColour));
    const QImage& shown = m_overlay.isNull() ? m_image : m_overlay;
    if (!shown.isNull())
        p.drawImage(m_motion.left, -8, shown);
}

// A wider window must not show a gap at the right: a 780 px strip at -480 moves to -280 when the
// width becomes 500.
void CallStripView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (!m_image.isNull())
        m_motion.left = qMax(m_motion.left, qMin(0, width() - m_image.width()));
}

void CallStripView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_motion.Press(int(e->position().x()), cards());
}

void CallStripView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_motion.dragging())
        return;
    m_motion.Move(int(e->position().x()));
    update();
}

void CallStripView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_motion.dragging())
        return;
    const int velocity = m_motion.Release();
    {
        // A disabled widget gets no mouse events, so no new touch can alter m_motion while the
        // glide's waits process events.
        setEnabled(false);
        const QScopedValueRollback busy(m_busy, true);
        qint64 stepStart = m_clock();
        m_motion.Glide(velocity, m_image.width(), width(), [this, &stepStart] {
            repaint();
            // Each step lasts at least 10 ms.
            const qint64 spent = m_clock() - stepStart;
            if (spent < 10)
                stepWait(int(10 - spent));
            stepStart = m_clock();
        });
        setEnabled(true);
    }
    // The press drew nothing, so the changed selection becomes visible on the cards only now.
    if (m_motion.previous >= 0 && m_motion.previous < cards())
        drawCard(m_motion.previous);
    if (m_motion.selected >= 0 && m_motion.selected < cards())
        drawCard(m_motion.selected);
    update();
    // Sent last, with the widget enabled and the glide's busy mark gone, so a receiver may reload
    // the list at once.
    emit Touch_Ended(m_motion.previous, m_motion.selected);
}

// Qt sends the second press of a double click here, not to mousePressEvent, so it starts no drag.
void CallStripView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit Double_Touched();
}
