#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Geometry and behaviour of the touch kit (buttons, message box, on-screen keyboard, splash
// icons) as plain functions, so that the widgets only draw and forward events.
namespace TouchLayout {

// Rounds halves to even, as the screens' arithmetic does.
int Round_Even(double value);

// ---- Buttons ---------------------------------------------------------------------------------

// The dark button's icon square: s = min(W, H) - 12 at (8, y), y = (H - s) / 2 rounded.
QRect Dark_Button_Icon(int width, int height, bool pressed);
// The light button's icon square: s = min(W, H) - 4 (full icon) or - 24, centred; 6 pixels
// higher with a caption; pressed moves it 1 right and 1 down (4 up from centre with a caption).
QRect Light_Button_Icon(int width, int height, bool fullIcon, bool hasCaption, bool pressed);

// The dark button's caption lines: words are put on a line while it fits `width`; at most 10
// lines, the words beyond the tenth line go on it. A caption without a trailing blank gets
// one; an empty caption is " ". A last line that is blank does not count.
QStringList Wrap_Caption(const QString& caption, const std::function<double(const QString&)>& measure, int width);

// ---- Message box ----------------------------------------------------------------------------

enum Dialog_Button { Button_Evet = 1, Button_Hayir = 2, Button_Tamam = 4, Button_Iptal = 8 };
// The caption (with its four leading blanks) and icon of button i (0 to 3).
QString Dialog_Caption(int index);
QString Dialog_Icon(int index);

struct Dialog_Layout {
    int labelLeft = 0, labelTop = 30, labelWidth = 0;
    int pictureHeight = 0;
    int buttonTop = 0;
    std::vector<int> buttons;  // the wanted buttons, 0 to 3, in order
    std::vector<int> lefts;    // their left edges
};
constexpr int kDialogWidth = 657;
constexpr int kDialogButtonWidth = 105;
constexpr int kDialogButtonHeight = 49;
// `labelHeight`: the label's auto-sized height for its width (made at least 100 here).
Dialog_Layout Arrange_Dialog(int buttonSet, int iconWidth, int labelHeight);

// ---- Keyboard --------------------------------------------------------------------------------

struct Key_Record {
    int code = 0;        // the key's code (see Key_Stroke_For)
    bool shift = false;
    QString caption;
    QString font;
    QRect rect;          // left, top, right, bottom: edges included
};
constexpr int kKeyboardWidth = 880;
constexpr int kKeyboardHeight = 242;
// The four rows of keys.
std::vector<Key_Record> Prepare_Keyboard();
// The key under a point (the last whose rectangle holds it, edges included); -1 in a gap.
int Key_At(const std::vector<Key_Record>& keys, QPoint point);

// What a key sends: a key code of the toolkit, its modifiers and its text. Letters arrive in
// upper case, as typed with Caps Lock on.
struct Key_Stroke {
    int qtKey = 0;
    bool shift = false;
    QString text;
};
Key_Stroke Key_Stroke_For(const Key_Record& key);

// ---- Splash icons ---------------------------------------------------------------------------

// The start-up icons fade in: a new index starts at brightness -100; each call adds 25 up to
// 0; indexes above 7 only move the brightness.
class Icon_Animation
{
public:
    struct Step {
        bool draw = false;
        int icon = 0;       // picture number 1 to 8
        QPoint at;          // top-left corner on the strip
        int light = 0;      // light adjustment, -100 to 0
    };
    Step Animate(int index);
    int brightness() const { return m_brightness; }

private:
    int m_index = 999;
    int m_brightness = -100;
};

} // namespace TouchLayout
