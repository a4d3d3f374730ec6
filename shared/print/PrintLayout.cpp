/*
 * Turns a print template and its values into a list of draw commands (texts, rectangles, pictures)
 * placed in millimetres, without drawing on a device. Draw_Form and Draw_Label each walk the
 * template's fields in index order through one Painter, which collects the commands and hands them
 * over at the end. Text widths and heights come from the Text_Measure passed in; Break_Lines and
 * the Painter use the same one, so wrapping and alignment agree. Index order matters: a drawn
 * field can change the rows and the vertical shift that later fields use.
 */
#include "PrintLayout.h"

#include "c32bppDIB.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <cmath>

namespace PrintForms {

using PrintTemplate::Template;
using PrintTemplate::Template_Field;

namespace {

// The resolution every text is measured at.
constexpr double kMeasureDpi = 1200.0;

// Gives the font family to load for a template's font name. The suffix is cut before the lookup,
// so "Arial Tur" also finds "Liberation Sans"; a name without an entry is returned trimmed and
// without the suffix.
QString familyFor(const QString& name)
{
    QString base = name.trimmed();
    if (base.endsWith(QStringLiteral(" Tur"), Qt::CaseInsensitive))
        base.chop(4);
    // Metric-equal stand-ins for the Windows core fonts of the templates.
    static const std::pair<const char*, const char*> map[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& [from, to] : map)
        if (base.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(to);
    return base;
}

} // namespace

QFont Make_Font(const Font_Style& style)
{
    QFont f(familyFor(style.Name));
    // Qt refuses a point size of zero or less, so such a style gets 1 point.
    f.setPointSizeF(style.Size > 0 ? style.Size : 1);
    f.setBold(style.Bold);
    f.setItalic(style.Italic);
    // Without hinting, glyph advances are not fitted to a device's pixel grid, so widths measured
    // at the high resolution scale to other resolutions.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// Keeps one set of metrics per font style, with the widths already measured in it. The 1x1 image
// is never drawn on; it gives the metrics their resolution.
struct Font_Measure::Cache {
    QImage device{1, 1, QImage::Format_RGB32};
    struct Entry {
        Font_Style style;
        std::unique_ptr<QFontMetricsF> metrics;
        QHash<QString, double> widths;
    };
    std::vector<Entry> entries;

    Cache()
    {
        // Qt takes dots per metre: 1200 / 0.0254 rounds to 47244.
        const int dpm = int(std::lround(kMeasureDpi / 0.0254));
        device.setDotsPerMeterX(dpm);
        device.setDotsPerMeterY(dpm);
    }
    // Finds the entry by linear search or adds it. The reference lies inside the vector, so a
    // later call that adds a style may invalidate it; use it before calling get again.
    Entry& get(const Font_Style& style)
    {
        for (Entry& e : entries)
            if (e.style == style)
                return e;
        entries.push_back(Entry{style, std::make_unique<QFontMetricsF>(Make_Font(style), &device), {}});
        return entries.back();
    }
};

Font_Measure::Font_Measure() : m_cache(std::make_unique<Cache>()) {}
Font_Measure::~Font_Measure() = default;

double Font_Measure::Width(const Font_Style& font, const QString& text)
{
    Cache::Entry& e = m_cache->get(font);
    auto it = e.widths.constFind(text);
    if (it != e.widths.constEnd())
        return *it;
    // Device pixels to millimetres: an advance of 600 pixels at 1200 dpi is 12.7 mm.
    const double w = e.metrics->horizontalAdvance(text) * 25.4 / kMeasureDpi;
    // Caps the stored widths per font so a long run cannot grow without bound; further texts are
    // measured each time, with the same result.
    if (e.widths.size() < 4096)
        e.widths.insert(text, w);
    return w;
}

double Font_Measure::Height(const Font_Style& font)
{
    return m_cache->get(font).metrics->height() * 25.4 / kMeasureDpi;
}

// Relies on the default floating-point rounding mode, where ties go to the even number: 2.5 gives
// 2 and 3.5 gives 4.
int Round_Half_Even(double mm)
{
    return int(std::nearbyint(mm));
}

// Scales the picture by its longer side and centres it in the field, in whole millimetres. A
// 200x100 picture in a field 40 wide and 30 high becomes 40x20, placed 5 below the field's top. A
// square picture takes the field's height. Both picture sizes must be positive, which
// Painter::picture checks first.
QRectF Picture_Box(const Template_Field& f, int pictureWidth, int pictureHeight)
{
    const double w = f.Width, h = f.Height, pw = pictureWidth, ph = pictureHeight;
    int dw, dh;
    if (ph < pw) {
        dw = Round_Half_Even(w);
        dh = Round_Half_Even(w * ph / pw);
    } else {
        dh = Round_Half_Even(h);
        dw = Round_Half_Even(h * pw / ph);
    }
    return QRectF(f.Left + Round_Half_Even((w - dw) / 2), f.Top + Round_Half_Even((h - dh) / 2), dw, dh);
}

namespace {

Font_Style fontOf(const Template_Field& f)
{
    return Font_Style{f.Font_Name, f.Font_Size, f.Bold, f.Italic};
}

// An empty caption hides a field of any code, including data fields, whose caption is not printed.
bool drawn(const Template_Field& f)
{
    return f.Selected && !f.Caption.isEmpty();
}

// The codes whose border stretches or shrinks with the detail rows in Draw_Form.
bool isDetail(int code)
{
    switch (code) {
    case 407: case 408: case 409: case 410: case 421: case 422:
    case 607: case 608: case 609: case 610: case 619:
        return true;
    default:
        return false;
    }
}

// Collects the commands of one drawing. It copies at most kMaxValues values and keeps their rows
// apart in m_rows, so pushing rows down leaves the caller's list untouched. After take() the
// layout has been moved out and the painter is finished.
class Painter
{
public:
    Painter(const Template& t, const std::vector<Field_Value>& values, Text_Measure& m, const Layout_Options& o)
        : m_t(t), m_values(values.begin(), values.begin() + std::min<size_t>(values.size(), kMaxValues)), m_m(m),
          m_options(o)
    {
        m_layout.lastRowY.assign(PrintTemplate::kFieldCount, 0);
        for (const Field_Value& v : m_values)
            m_rows.push_back(v.Row);
    }

    void rect(int field, double left, double top, double width, double height)
    {
        Draw_Command c;
        c.kind = Draw_Command::Kind::Rectangle;
        c.box = QRectF(left, top, width, height);
        c.field = field;
        m_layout.commands.push_back(std::move(c));
    }

    void picture(int index, double left, double top)
    {
        const Template_Field& f = m_t.Fields[size_t(index)];
        if (f.Image_Index < 0 || f.Image_Index >= int(m_t.Pictures.size()))
            return;
        const PrintTemplate::Picture& pic = m_t.Pictures[size_t(f.Image_Index)];
        if (!pic || pic->Width() <= 0 || pic->Height() <= 0)
            return;
        Draw_Command c;
        c.kind = Draw_Command::Kind::Picture;
        // The box is computed at the field's own place and then moved, so a shift does not change
        // how the picture's size and centring are rounded.
        c.box = Picture_Box(f, pic->Width(), pic->Height()).translated(left - f.Left, top - f.Top);
        c.slot = f.Image_Index;
        c.field = index;
        m_layout.commands.push_back(std::move(c));
    }

    // Draws one value; gives the number of lines it took.
    int value(int index, int row, const QString& text, double left, double top)
    {
        const Template_Field& f = m_t.Fields[size_t(index)];
        const Font_Style font = fontOf(f);
        const std::vector<QString> lines = Break_Lines(f, text, m_m, m_options);
        const double h = m_m.Height(font);
        // Rows 0 and 1 both start on the first line. With a line height of 4, row 3 gives r = 2
        // and starts at 1.1 * (1 + 8) = 9.9 below the top.
        const int r = row >= 1 ? row - 1 : 0;
        double v = 1.1 * (1 + r * h);
        double hoff = 0;
        for (const QString& line : lines) {
            // This width includes the line's trailing blank, so right-aligned text ends about one
            // blank before the field's edge.
            const double lw = m_m.Width(font, line);
            switch (f.Justify) {
            case 0: hoff = 1; break;
            case 1: hoff = (f.Width - lw) / 2; break;
            case 2: hoff = f.Width - lw; break;
            default: break; // the offset of the line before
            }
            QString shown = line;
            while (!shown.isEmpty() && shown.back() == u' ')
                shown.chop(1);
            if (!shown.isEmpty()) {
                Draw_Command c;
                c.kind = Draw_Command::Kind::Text;
                c.box = QRectF(left + hoff - 0.3, top + v - 0.3, m_m.Width(font, shown), h);
                c.text = shown;
                c.font = font;
                c.field = index;
                m_layout.commands.push_back(std::move(c));
            }
            // Set for blank lines too, and overwritten by each value of the field, so it ends as
            // the position of the last line drawn; Draw_Form computes the detail area's end from
            // it.
            m_layout.lastRowY[size_t(index)] = Round_Half_Even(top + v);
            v += h;
        }
        return int(lines.size());
    }

    // Every value of the field's code in list order, rows pushed down below wrapped rows.
    void values(int index, double left, double top)
    {
        const int code = m_t.Fields[size_t(index)].Code;
        for (size_t j = 0; j < m_values.size(); ++j) {
            if (m_values[j].Code != code)
                continue;
            const int row = m_rows[j];
            const int n = value(index, row, m_values[j].Value, left, top) - 1;
            // A value in row 2 that takes 3 lines gives n = 2, so row 3 becomes row 5. The change
            // covers values of every code and lasts for the drawing, so columns drawn later follow
            // it, while those already drawn stay. Row 0 values neither push nor move.
            if (row >= 1 && n >= 1)
                for (int& other : m_rows)
                    if (other > row)
                        other += n;
        }
    }

    int lastRowY(int index) const { return m_layout.lastRowY[size_t(index)]; }
    Layout take() { return std::move(m_layout); }

private:
    const Template& m_t;
    std::vector<Field_Value> m_values;
    std::vector<int> m_rows; // the rows of this drawing
    Text_Measure& m_m;
    const Layout_Options& m_options;
    Layout m_layout;
};

} // namespace

std::vector<QString> Break_Lines(const Template_Field& field, const QString& text, Text_Measure& m,
                                 const Layout_Options& options)
{
    // An unwrapped text stays one line whatever its width, with control characters kept.
    if (!field.Wrap)
        return {text + u' '};
    QStringView kept(text);
    if (options.Trim_Before_Wrap)
        while (!kept.isEmpty() && kept.back() == u' ')
            kept.chop(1);
    QString clean;
    clean.reserve(kept.size() + 1);
    // Control characters are dropped, not replaced: a line feed between two words joins them.
    for (QChar c : kept)
        if (c.unicode() >= 0x20)
            clean += c;
    // The closing blank ends the last word, so indexOf below finds a blank each time; an empty
    // text still gives one line.
    clean += u' ';
    const Font_Style font = fontOf(field);
    std::vector<QString> lines(1);
    qsizetype from = 0;
    while (from < clean.size()) {
        const qsizetype blank = clean.indexOf(u' ', from);
        const QString word = clean.mid(from, blank - from + 1); // with its blank
        from = blank + 1;
        // The word is measured with its blank. One wider than the field is not split but starts a
        // new line, even when the current line is empty.
        if (m.Width(font, lines.back() + word) > field.Width) {
            if (int(lines.size()) == kMaxLines)
                break; // the rest of a text longer than 17 lines is not drawn
            lines.emplace_back();
        }
        lines.back() += word;
    }
    return lines;
}

Layout Draw_Form(const Template& t, const std::vector<Field_Value>& values, Text_Measure& m,
                 const Layout_Options& options)
{
    Painter p(t, values, m, options);
    int anchor = -1;
    // With several drawn 407 fields the last one becomes the anchor.
    for (int i = 0; i < PrintTemplate::kFieldCount; ++i)
        if (drawn(t.Fields[size_t(i)]) && t.Fields[size_t(i)].Code == 407)
            anchor = i;
    double shift = 0;
    for (int i = 0; i < PrintTemplate::kFieldCount; ++i) {
        const Template_Field& f = t.Fields[size_t(i)];
        if (!drawn(f))
            continue;
        double top = f.Top;
        // Fields near the anchor's top, such as the other columns, stay in place; those more than
        // 5 mm below it move. A field with a lower index than the anchor is placed while shift is
        // still 0, unless a 607 field has set it.
        if (anchor >= 0 && f.Top > t.Fields[size_t(anchor)].Top + 5)
            top += shift;
        if (f.Code == PrintTemplate::kPicture) {
            p.picture(i, f.Left, top); // a picture's border is not drawn
        } else if (f.Code == PrintTemplate::kFixedText) {
            p.value(i, 0, f.Caption, f.Left, top);
            if (f.Border)
                p.rect(i, f.Left, top, f.Width, f.Height);
        } else {
            p.values(i, f.Left, top);
            double growth = 0;
            if (isDetail(f.Code)) {
                // The detail area ends 5 mm below the last line of the anchor column; fields
                // after it in index order follow it up or down.
                if (f.Code == 407 || f.Code == 607)
                    shift = p.lastRowY(i) - f.Top - f.Height + 5;
                // For a 407 field at top 100, height 20, with its last line at 140, shift is 140 -
                // 100 - 20 + 5 = 25, so the border ends at 145.
                growth = shift;
                // Without any value the last line is 0: at top 100 and height 20 the shift would
                // be -115 and the height negative, so the field keeps its template size and later
                // fields stay put.
                if (f.Height + growth < 0)
                    shift = 0, growth = 0;
            }
            if (f.Border)
                p.rect(i, f.Left, top, f.Width, f.Height + growth);
        }
    }
    return p.take();
}

// Unlike Draw_Form, nothing stretches or shifts here: each field sits at its template place plus
// the offset, and borders keep their size.
Layout Draw_Label(const Template& t, const std::vector<Field_Value>& values, double offset, Text_Measure& m,
                  const Layout_Options& options)
{
    Painter p(t, values, m, options);
    for (int i = 0; i < PrintTemplate::kFieldCount; ++i) {
        const Template_Field& f = t.Fields[size_t(i)];
        if (!drawn(f))
            continue;
        const double top = f.Top + offset;
        if (f.Code == PrintTemplate::kPicture) {
            p.picture(i, f.Left, top);
            continue;
        }
        if (f.Code == PrintTemplate::kFixedText)
            p.value(i, 0, f.Caption, f.Left, top);
        else
            p.values(i, f.Left, top);
        if (f.Border)
            p.rect(i, f.Left, top, f.Width, f.Height);
    }
    Layout l = p.take();
    // Taken from the template alone, so neither the offset nor wrapped text changes it.
    l.height = PrintTemplate::Used_Height(t);
    return l;
}

} // namespace PrintForms
