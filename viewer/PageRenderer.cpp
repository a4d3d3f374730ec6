#include "PageRenderer.h"

#include "ReportModel.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

using ModuleViewer::Round_Half_Even;

namespace PageRenderer {

namespace {

double r(double v)
{
    return double(Round_Half_Even(v));
}

// Writes texts on the painter in its current font. The font's ascent is measured when the font
// is set, not for every text.
class TextWriter
{
public:
    explicit TextWriter(QPainter& p) : m_p(p) {}

    void setFont(const QFont& font)
    {
        m_p.setFont(font);
        m_ascent = QFontMetricsF(m_p.font()).ascent();
    }
    // Writes text with its top-left corner at (x, y), as the page places every text.
    void writeAt(double x, double y, const QString& text) const { m_p.drawText(QPointF(x, y + m_ascent), text); }

private:
    QPainter& m_p;
    double m_ascent = 0;
};

// Twips the widths keep beyond their texts, for the rounding of the cell positions.
constexpr double kRoundingSlack = 2;

// The widest of the ten digits in a font.
QChar widestDigit(const QFontMetricsF& fm)
{
    QChar widest = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest))
            widest = QChar(d);
    return widest;
}

// A number text with every digit made the widest digit: as wide as any number of its shape.
QString widestDigits(QString text, QChar digit)
{
    for (QChar& ch : text)
        if (ch >= u'0' && ch <= u'9')
            ch = digit;
    return text;
}

qint64 powerOfTen(int n)
{
    qint64 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

int decimalDigits(qint64 n)
{
    int d = 0;
    for (; n > 0; n /= 10)
        ++d;
    return d;
}

} // namespace

double Text_Room(CellText kind, double width, double zoom)
{
    return width - zoom * (kind == CellText::Field ? kCellGap : kCaptionIndent + kFrameInset);
}

QString Carried_Label(qint64 page, qint64 pageCount)
{
    // A count of 0: the report is still being read, so this page is not its last.
    return QString::fromUtf8(pageCount > 0 && page >= pageCount ? kGrandTotalLabel : kCarriedLabel);
}

int Label_Span(const ReportModel& model)
{
    const qsizetype first = model.Column_Totals.indexOf(true);
    return int(first < 0 ? model.Column_Count() : first);
}

QList<int> Fit_Column_Widths(const ReportModel& model, const ModuleViewer::ViewerSettings& s, const PageMetrics& m,
                             const ModuleViewer::NumberSyntax& syntax)
{
    const int columns = model.Column_Count();
    const bool totalsLines = s.pTotals || s.aTotals;
    QStringList labels;
    if (s.pTotals)
        labels << QString::fromUtf8(kPageTotalLabel);
    if (s.aTotals)
        labels << QString::fromUtf8(kCarriedLabel) << QString::fromUtf8(kGrandTotalLabel);
    const int span = Label_Span(model);
    const qint64 rows = model.Row_Count();

    // The texts of each column: those that may be cut at the width limit, the numbers that may
    // not, and the sums; numbers are written with a placeholder digit.
    struct Texts {
        QStringList fields;
        QStringList numbers;
        QStringList sums;
    };
    QList<Texts> texts(columns);
    for (int c = 0; c < columns; ++c) {
        const ReportModel::ColumnExtent extent = model.Column_Extents.value(c);
        const QString& format = model.Column_Formats[c];
        for (const QString& field : extent.widest)
            texts[c].fields << ModuleViewer::Format_Field(field, format, syntax);
        const qint64 largest = syntax.point == u"," ? extent.largestComma
            : syntax.point == u"."                   ? extent.largestPoint
                                                    : std::max(extent.largestComma, extent.largestPoint);
        // The widest amount of as many digits as `amount`, under the column's format.
        auto widestAmounts = [&](qint64 amount, QStringList& out) {
            const int digits = std::min(std::max(decimalDigits(amount), 1), 14);
            // Number formats show whole amounts so; the others show up to four decimals.
            const Money widest = ModuleViewer::Is_Number_Format(format) ? Money::fromInt(powerOfTen(digits) - 1)
                                                                        : Money::fromUnits(powerOfTen(digits + 4) - 1);
            out << ModuleViewer::Format_Amount(widest, format, syntax);
            if (extent.negative)
                out << ModuleViewer::Format_Amount(-widest, format, syntax);
        };
        if (ModuleViewer::Is_Number_Format(format) && largest >= 0)
            widestAmounts(largest, texts[c].numbers);
        if (totalsLines && model.Column_Totals[c]) {
            // No sum is larger than the largest field times the number of rows.
            const qint64 bound = std::max<qint64>(largest, 0);
            const qint64 sum = rows > 0 && bound > ReportModel::ColumnExtent::kLargest / rows
                ? ReportModel::ColumnExtent::kLargest
                : bound * rows;
            widestAmounts(sum, texts[c].sums);
        }
    }

    QList<int> widths(columns, 0);
    for (const double z : kZoomLevels) {
        QFont regular = Report_Font(s.FontName, s.FontSize * z);
        QFont bold = Report_Font(s.FontName, s.FontSize * z, true);
        const QFontMetricsF rm(regular);
        const QFontMetricsF bm(bold);
        const QChar regularDigit = widestDigit(rm);
        const QChar boldDigit = widestDigit(bm);
        const double unit = z * m.Char_Width; // one character of the page at this zoom
        auto chars = [&](double need) { return need > 0 ? int(std::ceil((need + kRoundingSlack) / unit)) : 0; };
        auto widest = [](const QFontMetricsF& fm, const QStringList& list, QChar digit = QChar()) {
            double w = 0;
            for (const QString& t : list)
                w = std::max(w, fm.horizontalAdvance(digit.isNull() ? t : widestDigits(t, digit)));
            return w;
        };
        const double fieldGap = z * kCellGap;
        const double framed = z * (kCaptionIndent + kFrameInset);
        double label = 0;
        for (const QString& l : labels)
            label = std::max(label, bm.horizontalAdvance(l));

        QList<int> atZoom(columns, 0);
        for (int c = 0; c < columns; ++c) {
            const Texts& t = texts[c];
            double fields = widest(rm, t.fields);
            if (fields > 0)
                fields += fieldGap;
            const double caption = bm.horizontalAdvance(model.Column_Headers[c]) + framed;
            double numbers = widest(rm, t.numbers, regularDigit);
            if (numbers > 0)
                numbers += fieldGap;
            double sums = widest(bm, t.sums, boldDigit);
            if (!t.sums.isEmpty()) {
                sums += framed;
                // The first column's sum shares its cell with the label.
                if (c == 0 && span == 0 && label > 0)
                    sums += label + fieldGap;
            }
            const int text = std::min(chars(std::max(fields, caption)), ReportModel::kMaxColumnWidth);
            atZoom[c] = std::max({text, chars(numbers), chars(sums)});
        }
        // The label across the columns before the first sum, in one frame.
        if (label > 0 && span > 0) {
            qint64 spanChars = 0;
            for (int c = 0; c < span; ++c)
                spanChars += atZoom[c];
            const int need = chars(label + framed + 0.5 * span);
            if (spanChars < need)
                atZoom[0] += int(need - spanChars);
        }
        for (int c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], atZoom[c]);
    }
    return widths;
}

QString Report_Family(const QString& family)
{
    // Fonts of the same widths as the office fonts, so that no column comes out wider.
    static const std::pair<const char*, const char*> kMetricEqual[] = {
        {"Times New Roman", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"Arial Narrow", "Liberation Sans Narrow"},
    };
    if (QFontDatabase::hasFamily(family))
        return family;
    for (const auto& [office, equal] : kMetricEqual) {
        if (family.compare(QLatin1String(office), Qt::CaseInsensitive) == 0) {
            const QString stand = QLatin1String(equal);
            return QFontDatabase::hasFamily(stand) ? stand : family;
        }
    }
    return family;
}

QString Used_Family(const QString& family)
{
    return QFontInfo(Report_Font(family, 10)).family();
}

QFont Report_Font(const QString& family, double points, bool bold)
{
    QFont f(Report_Family(family));
    f.setPixelSize(qMax(1, int(Round_Half_Even(points * 20))));
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

FontMeasure Measure_Font(const QString& family, int points)
{
    const QFont f = Report_Font(family, points);
    const QFontMetricsF fm(f);
    FontMeasure m;
    m.lineHeight = qMax(1, int(Round_Half_Even(fm.height())));
    m.charWidth = qMax(1, int(Round_Half_Even(
                              Round_Half_Even(fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")))
                              / 36.0)));
    return m;
}

PageContent Fetch_Page(const ReportModel& model, PageLayout& layout, qint64 page)
{
    PageContent content;
    const qint64 first = layout.First_Row(page);
    model.Read_Rows(first, first + layout.Rows_Per_Page() - 1, [&](qint64, const QList<QByteArrayView>& fields) {
        QStringList row;
        row.reserve(fields.size());
        for (QByteArrayView f : fields)
            row << QString::fromUtf8(f);
        content.rows << row;
    });
    for (int c = 0; c < model.Column_Count(); ++c) {
        content.pageTotals << layout.Page_Total(page, c);
        content.carriedTotals << layout.Carried_Total(page, c);
    }
    return content;
}

void Draw_Page(QPainter& p, const QSizeF& target, const PageContext& ctx, const PageContent& content)
{
    const ReportModel& model = *ctx.model;
    const ModuleViewer::ViewerSettings& s = *ctx.settings;
    const PageMetrics& m = *ctx.metrics;
    const ModuleViewer::NumberSyntax& syntax = *ctx.syntax;
    const double z = ctx.zoom;
    const double lh = z * m.Line_Height;
    const int columns = model.Column_Count();
    auto width = [&](int c) { return z * model.Column_Widths[c] * m.Char_Width; };

    // The body's two fonts, each measured once for the page.
    const QFont regular = Report_Font(s.FontName, s.FontSize * z);
    QFont bold = regular;
    bold.setBold(true);
    const QFontMetricsF regularMetrics(regular);
    const QFontMetricsF boldMetrics(bold);

    p.save();
    TextWriter text(p);
    p.setPen(QPen(Qt::black, 0)); // one device pixel, on the screen and on paper
    p.fillRect(QRectF(1, 1, target.width() - 1, target.height() - 1), Qt::white);

    // The body stays out of the margins.
    const QRectF body(QPointF(z * m.Margin_Left - 20, z * m.Margin_Top - 10),
                      QPointF(target.width() - z * m.Margin_Right + 10, target.height() - z * m.Margin_Bottom + 10));
    p.setClipRect(body);

    text.setFont(bold);
    const double x0 = r(z * m.Margin_Left);
    double x = x0;
    double y = r(z * m.Margin_Top);

    for (int t = 0; t < 3; ++t) {
        if (!model.Report_Titles[t].isEmpty()) {
            text.writeAt(x0, y, model.Report_Titles[t]);
            y = r(lh + y);
        }
    }

    // Where each column starts, and where the last one ends; every line uses the same places.
    QList<double> starts{x0};
    for (int c = 0; c < columns; ++c)
        starts << r(width(c) + starts.back());
    const double gap = z * kCellGap;
    const double indent = z * kCaptionIndent;
    const double inset = z * kFrameInset;

    // The frame of the cells from `left` to `right` (the next cell's start) on the line at y.
    auto frame = [&](double left, double right) {
        p.drawRect(QRectF(QPointF(left - 2, y - 2), QPointF(right - inset, y + lh + 2)));
    };

    for (int c = 0; c < columns; ++c) {
        text.writeAt(starts[c] + indent, y, model.Column_Headers[c]);
        frame(starts[c], starts[c] + width(c));
    }
    y = r(lh + (y + z * 50));
    text.setFont(regular);

    for (qint64 row = 0; row < m.Rows_Per_Page; ++row) {
        if (row < content.rows.size()) {
            const QStringList& fields = content.rows[row];
            for (int c = 0; c < fields.size() && c < columns; ++c) {
                x = starts[c];
                const double w = width(c);
                const QString& format = model.Column_Formats[c];
                const QString cell = ModuleViewer::Format_Field(fields[c], format, syntax);
                p.save();
                // The next cell of the row starts its own text a gap before its edge.
                if (c + 1 < fields.size())
                    p.setClipRect(QRectF(QPointF(-1e9, y - 1e4), QPointF(x + w - gap, y + 1e4)), Qt::IntersectClip);
                // Right-aligned text ends on the gap: placed down to the whole twip, never past it.
                if (ModuleViewer::Is_Number_Format(format))
                    text.writeAt(x + std::floor(w - regularMetrics.horizontalAdvance(cell) - gap), y, cell);
                else
                    text.writeAt(x, y, cell);
                p.restore();
            }
        }
        y = r(lh + y);
    }

    // A totals line: its label across the columns before the first sum (or left in the first
    // column when that one is summed), each sum right-aligned in its frame.
    const int span = Label_Span(model);
    auto totalsLine = [&](const QList<Money>& sums, const QString& label) {
        text.setFont(bold);
        text.writeAt(x0 + indent, y, label);
        if (span > 0)
            frame(starts[0], starts[span - 1] + width(span - 1));
        for (int c = span; c < columns; ++c) {
            const double w = width(c);
            if (model.Column_Totals[c]) {
                const QString sum =
                    ModuleViewer::Format_Amount(c < sums.size() ? sums[c] : Money(), model.Column_Formats[c], syntax);
                text.writeAt(starts[c] + std::floor(w - boldMetrics.horizontalAdvance(sum) - inset), y, sum);
            }
            frame(starts[c], starts[c] + w);
        }
    };
    if (s.pTotals) {
        y = y + z * 50;
        totalsLine(content.pageTotals, QString::fromUtf8(kPageTotalLabel));
    }
    if (s.aTotals) {
        y = r(lh + y);
        totalsLine(content.carriedTotals, Carried_Label(ctx.page, ctx.pageCount));
    }

    p.setClipping(false);

    // Date line: in the font of the line drawn last (bold after a totals line), measured at
    // full size, placed at the zoom, on the first title's line.
    const bool afterTotals = s.pTotals || s.aTotals;
    const QString date = QStringLiteral("Tarih/Saat:") + ctx.now.toString(QStringLiteral("dd.MM.yyyy - HH:mm"));
    const QFontMetricsF full(Report_Font(s.FontName, s.FontSize, afterTotals));
    x = r(z * (s.PageSizeX - m.Margin_Right - full.horizontalAdvance(date)));
    y = r(z * m.Margin_Top);
    text.setFont(afterTotals ? bold : regular);
    text.writeAt(x, y, date);

    if (s.pNumbers) {
        const QString number = ctx.pageCount > 0 ? QStringLiteral("Sayfa:%1/%2").arg(ctx.page).arg(ctx.pageCount)
                                                 : QStringLiteral("Sayfa:%1/…").arg(ctx.page);
        x = r(z * (s.PageSizeX - full.horizontalAdvance(number)) / 2);
        y = r(z * (s.PageSizeY - 270 * z - full.height() - m.Margin_Bottom));
        text.writeAt(x, y, number);
    }

    const QString footer = QString::fromUtf8(kFooter);
    const QFontMetricsF footerFull(Report_Font(QStringLiteral("Arial"), 6, true));
    x = r(z * m.Margin_Left);
    y = r(z * (s.PageSizeY - 250 * z - footerFull.height() - m.Margin_Bottom));
    text.setFont(Report_Font(QStringLiteral("Arial"), 6 * z, true));
    text.writeAt(x, y, footer);
    p.restore();
}

} // namespace PageRenderer
