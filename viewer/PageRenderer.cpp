#include "PageRenderer.h"

#include "ReportModel.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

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

} // namespace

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

    auto frame = [&](double left, double w) {
        p.drawRect(QRectF(QPointF(left - 2, y - 2), QPointF(left + w - 50, y + lh + 2)));
    };

    for (int c = 0; c < columns; ++c) {
        const double w = width(c);
        text.writeAt(x + 30, y, model.Column_Headers[c]);
        frame(x, w);
        x = r(w + x);
    }
    y = r(lh + (y + 50));
    text.setFont(regular);
    x = x0;

    for (qint64 row = 0; row < m.Rows_Per_Page; ++row) {
        if (row < content.rows.size()) {
            const QStringList& fields = content.rows[row];
            for (int c = 0; c < fields.size() && c < columns; ++c) {
                const double w = width(c);
                const QString& format = model.Column_Formats[c];
                const QString cell = ModuleViewer::Format_Field(fields[c], format, syntax);
                p.save();
                // The next cell of the row starts its own text 100 twips before its edge.
                if (c + 1 < fields.size())
                    p.setClipRect(QRectF(QPointF(-1e9, y - 1e4), QPointF(x + w - 100, y + 1e4)), Qt::IntersectClip);
                if (ModuleViewer::Is_Number_Format(format))
                    text.writeAt(x + r(w - regularMetrics.horizontalAdvance(cell)) - 100, y, cell);
                else
                    text.writeAt(x, y, cell);
                p.restore();
                x = r(w + x);
            }
        }
        x = x0;
        y = r(lh + y);
    }

    auto totalsLine = [&](const QList<Money>& sums) {
        text.setFont(bold);
        x = x0;
        for (int c = 0; c < columns; ++c) {
            const double w = width(c);
            if (model.Column_Totals[c]) {
                const QString sum =
                    ModuleViewer::Format_Amount(c < sums.size() ? sums[c] : Money(), model.Column_Formats[c], syntax);
                text.writeAt(x + r(w - boldMetrics.horizontalAdvance(sum) - 50), y, sum);
            }
            frame(x, w);
            x = r(w + x);
        }
    };
    if (s.pTotals) {
        y = y + 50;
        totalsLine(content.pageTotals);
    }
    if (s.aTotals) {
        y = r(lh + y);
        totalsLine(content.carriedTotals);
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
        const QString number = QStringLiteral("Sayfa:%1/%2").arg(ctx.page).arg(ctx.pageCount);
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
