#pragma once

#include "PrintTemplate.h"

#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QFont;

namespace PrintForms {

// One value to print: the field code that receives it, its row (0 a single value, 1, 2, ... the
// rows of a detail column) and the text.
struct Field_Value {
    int Code = 0;
    int Row = 0;
    QString Value;
};

constexpr int kMaxValues = 1024;
constexpr int kMaxLines = 17;

// The font of a field as the layout measures and the painter draws it.
struct Font_Style {
    QString Name;
    int Size = 8; // points
    bool Bold = false;
    bool Italic = false;
    bool operator==(const Font_Style&) const = default;
};

// Text measurement in millimetres. The layout asks only these three questions, so every
// target (preview, image, PDF, printer) gets the same layout from the same measure.
class Text_Measure
{
public:
    virtual ~Text_Measure() = default;
    virtual double Width(const Font_Style& font, const QString& text) = 0;
    // The height of a line of text (what each further line moves down).
    virtual double Height(const Font_Style& font) = 0;
};

// Measures with the toolkit's fonts at one fixed resolution, without hinting, so that the
// result does not depend on the device. "Arial Tur" (and "Arial") are drawn with a font of the
// same metrics (Liberation Sans). Needs a QGuiApplication; use on its thread.
class Font_Measure final : public Text_Measure
{
public:
    Font_Measure();
    ~Font_Measure() override;
    double Width(const Font_Style& font, const QString& text) override;
    double Height(const Font_Style& font) override;

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

// The toolkit font of a field's font, sized in points.
QFont Make_Font(const Font_Style& style);

// What the layout draws, in millimetres from the page's top-left corner.
struct Draw_Command {
    enum class Kind { Text, Rectangle, Picture } kind = Kind::Text;
    QRectF box;          // Rectangle: the outline; Picture: where the picture goes (unclipped);
                         // Text: the top-left corner of the text, with its measured width and height
    QString text;        // Text
    Font_Style font;      // Text
    int slot = -1;       // Picture: the template's picture slot
    int field = -1;      // the field index that drew it
};

struct Layout {
    std::vector<Draw_Command> commands;
    std::vector<int> lastRowY; // per field index: the Last_Row_Y of this drawing (0 where none)
    double height = 0;         // the label's used height (labels only)
};

// Where the point of sale's engine differs from the main program's renderer.
struct Layout_Options {
    // A wrapped value loses its trailing blanks before it is broken, so that they never
    // start a line of their own.
    bool Trim_Before_Wrap = false;
};

// The lines a value breaks into (at most 17, each with its trailing blank).
std::vector<QString> Break_Lines(const PrintTemplate::Template_Field& field, const QString& text, Text_Measure& m,
                                 const Layout_Options& options = {});

// Whole millimetres, halves to the even neighbour.
int Round_Half_Even(double mm);

// Where a picture of that many pixels goes in a picture field's box: the box's width (a wide
// picture) or height kept, the proportions kept, centred, in whole millimetres. The sizes are
// above 0.
QRectF Picture_Box(const PrintTemplate::Template_Field& field, int pictureWidth, int pictureHeight);

// A document drawn from a template and its values: the detail area anchored at the last
// selected 407 field, later fields moved by its shift, rows pushed down by wrapped rows.
// Values beyond the 1024th are ignored. A picture field draws its slot when the template holds
// a picture there, and nothing otherwise.
Layout Draw_Form(const PrintTemplate::Template& templ, const std::vector<Field_Value>& values, Text_Measure& m,
                 const Layout_Options& options = {});

// One item label drawn `offset` millimetres down: no detail area, each rectangle over its box.
// `height` of the result is the template's used height.
Layout Draw_Label(const PrintTemplate::Template& templ, const std::vector<Field_Value>& values, double offset,
                  Text_Measure& m, const Layout_Options& options = {});

} // namespace PrintForms
