#pragma once
// The call bar's strip of call cards. A card is a pure function of its entry, the selection and
// the blink phase to a list of draw commands; one routine paints such a list. The strip's
// touch scrolling and glide are plain state on an injected clock, so both run without a window.
// Used on the UI thread.

#include "ModuleCalls.h"
#include "ScreenRoutines.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <array>
#include <functional>

class Database;
class QImage;

namespace CallStrip {

constexpr int kCardWidth = 260;
constexpr QRgb kStripColour = 0x222222;

struct Draw_Command
{
    enum class Kind { Frame, Text, Picture };
    Kind kind = Kind::Text;
    QRect rect;               // Frame, Picture: the box; Text: left/top, and the width it may use
    QColor border, fill;      // Frame
    QString text;             // Text
    int points = 8;           // Text
    bool bold = false;        // Text
    QColor colour;            // Text
    Qt::Alignment align = Qt::AlignLeft; // Text: right-aligned texts end at rect.right()
    QString picture;          // Picture: the file name in the icon folder
    bool grey = false;        // Picture
    int brightness = 0;       // Picture: added to every colour channel
    bool operator==(const Draw_Command&) const = default;
};

// What a card needs besides its entry.
struct Card_Context
{
    QDateTime now;
    std::function<QString(const QString&)> formatPhone;   // the profile's display format
    std::array<QString, 10> statusTexts;                  // order status texts 0..9
    // Widths of texts in the card's fonts: 8 point bold (names) and 8 / 9 point regular.
    ScreenRoutines::Measure boldMeasure;
    ScreenRoutines::Measure regularMeasure;
    // The bottom band's fonts: 9 point bold (the open amount) and 9 point regular (the status).
    ScreenRoutines::Measure amountMeasure;
    ScreenRoutines::Measure statusMeasure;
};

// The box and picture of a card's icon: the first row of the table that applies.
struct Icon_Choice
{
    QString box;
    bool greyBox = false;
    QString picture;
    bool operator==(const Icon_Choice&) const = default;
};
Icon_Choice Choose_Icon(const Recent_Call_Record& entry, const QDateTime& now);

// The icon's two pictures at card left x with a brightness change.
QList<Draw_Command> Icon_Commands(const Recent_Call_Record& entry, int x, int brightness, const QDateTime& now);

// The whole card at x = kCardWidth * index. A new entry's icon follows the blink phase
// (+20 / -20); any other the selection (+20 selected, -20 not).
QList<Draw_Command> Card_Commands(const Recent_Call_Record& entry, int index, bool selected, bool blinkPhase,
                                  const Card_Context& context);

// Paints commands onto the strip's image; pictures come from `picture` (null image: skipped).
void Paint(QImage& canvas, const QList<Draw_Command>& commands,
           const std::function<QImage(const QString&)>& picture);

// A picture command's image: the source scaled to the command's box, greyed and with the
// brightness change.
QImage Prepared_Picture(const QImage& source, const Draw_Command& c);

// Clears the entry's new flag and stores that; nothing for an entry that is not new. Throws
// DbError when the statement fails (the flag then stays set).
void Mark_Call_Seen(Database& db, Recent_Call_Record& entry);

// The strip's touch scrolling: a press selects, a move of more than 20 px shifts the strip, a
// release starts a glide that stops within one second and never rests right of 0.
class Strip_Motion
{
public:
    using Clock = std::function<qint64()>; // milliseconds
    explicit Strip_Motion(Clock clock) : m_clock(std::move(clock)) {}

    // The strip's left edge, 0 or less.
    int left = 0;
    int selected = -1;
    int previous = -1;

    // x in the frame's pixels. `cards`: the list's upper bound (active calls); the touched card
    // becomes the selection when it is one of them.
    void Press(int frameX, int cards);
    void Move(int frameX);
    // Returns the glide velocity (-1000..1000).
    int Release();
    bool dragging() const { return m_dragging; }
    // Runs the glide to its end; `step` is called after every move. `stripWidth` and
    // `frameWidth` bound how far left the strip may go.
    void Glide(int velocity, int stripWidth, int frameWidth, const std::function<void()>& step = {});

private:
    Clock m_clock;
    bool m_dragging = false;
    int m_touchX = 0;
    int m_touchLeft = 0;
    qint64 m_touchMs = 0;
};

// The strip's left edge at each step of the slide-in, and the growing frame of the new card.
QList<int> Slide_In_Lefts();
QList<QSize> Grow_Frames();
// The shrinking frame of a removed card, and the offsets at which the kept image slides back.
QList<QSize> Shrink_Frames();
QList<int> Close_Gap_Offsets();

} // namespace CallStrip
