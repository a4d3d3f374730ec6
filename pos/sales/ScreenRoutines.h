#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QImage;
class QFont;
class QFontMetricsF;

// The drawing and text routines that every touch screen of the point of sale shares. They
// work on images (the screens draw into a kept image and show it) and on font metrics, so
// they run without a window.
namespace ScreenRoutines {

// A filled box with a one-colour border and rounded corners: the rectangle (left + 1,
// top + 1)-(left + width - 1, top + height - 1) is filled and outlined; each corner pixel keeps
// the colour it had, and its two neighbours along the edges and the pixel diagonally inside
// take the border colour. Pixels outside the image are skipped.
void Draw_Panel_Frame(QImage& canvas, int left, int top, int width, int height, QColor border, QColor fill);
// The outline alone with the same corners; the corner pixels take `background`.
void Draw_Panel_Border(QImage& canvas, int left, int top, int width, int height, QColor colour, QColor background);

// Text width in pixels (may be fractional).
using Measure = std::function<double(const QString&)>;
Measure Measure_With(const QFontMetricsF& metrics);
// Measure_With for a font, with the widths of texts measured before in that font kept: screens
// that are drawn again and again (the call strip) measure the same names and addresses each
// time. GUI thread only.
Measure Kept_Measure_With(const QFont& font);

// The text cut to `width` with "..." at the end; unchanged when it fits; "" for an empty text
// or a width of 0 or less. `text` keeps the shortened text (without the dots). When even
// "..." does not fit, the text is cut away entirely and "..." is returned.
QString Fit_Text(QString& text, const Measure& measure, int width);
// The width minus the text's width, rounded to even, when the text is narrower; else 0.
int Remaining_Width(const QString& text, const Measure& measure, int width);

} // namespace ScreenRoutines
