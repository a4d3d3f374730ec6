#include "PageRenderer.h"

#include "ReportModel.h"

#include <QFontMetricsF>
#include <QPainter>

using ModuleViewer::Round_Half_Even;

namespace PageRenderer {

namespace {

double r(double v)
{
    return double(Round_Half_Even(v));
}

// Writes text with its top-left corner at (x, y), as the page places every text.
void writeAt(QPainter& p, double x, double y, const QString& text)
{
    p.drawText(QPointF(x, y + QFontMetricsF(p.font()).ascent()), text);
}

double textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

double textHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

} // namespace

QFont Report_Font(const QString& family, double points, bool bold)
{
    QFont f(family);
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
    const double z = ctx.zoom;
    const double lh = z * m.Line_Height;
    const int columns = model.Column_Count();
    auto width = [&](int c) { return z * model.Column_Widths[c] * m.Char_Width; };

    QFont font = Report_Font(s.FontName, s.FontSize * z);
    p.save();
    p.setPen(QPen(Qt::black, 0)); // one device pixel, on the screen and on paper
    p.fillRect(QRectF(1, 1, target.width() - 1, target.height() - 1), Qt::white);

    // The body stays out of the margins.
    const QRectF body(QPointF(z * m.Margin_Left - 20, z * m.Margin_Top - 10),
                      QPointF(target.width() - z * m.Margin_Right + 10, target.height() - z * m.Margin_Bottom + 10));
    p.setClipRect(body);

    font.setBold(true);
    p.setFont(font);
    const double x0 = r(z * m.Margin_Left);
    double x = x0;
    double y = r(z * m.Margin_Top);

    for (int t = 0; t < 3; ++t) {
        if (!model.Report_Titles[t].isEmpty()) {
            writeAt(p, x0, y, model.Report_Titles[t]);
            y = r(lh + y);
        }
    }

    auto frame = [&](double left, double w) {
        p.drawRect(QRectF(QPointF(left - 2, y - 2), QPointF(left + w - 50, y + lh + 2)));
    };

    for (int c = 0; c < columns; ++c) {
        const double w = width(c);
        writeAt(p, x + 30, y, model.Column_Headers[c]);
        frame(x, w);
        x = r(w + x);
    }
    y = r(lh + (y + 50));
    font.setBold(false);
    p.setFont(font);
    x = x0;

    for (qint64 row = 0; row < m.Rows_Per_Page; ++row) {
        if (row < content.rows.size()) {
            const QStringList& fields = content.rows[row];
            for (int c = 0; c < fields.size() && c < columns; ++c) {
                const double w = width(c);
                const QString& format = model.Column_Formats[c];
                const QString text = ModuleViewer::Format_Field(fields[c], format, ctx.locale);
                p.save();
                // The next cell of the row starts its own text 100 twips before its edge.
                if (c + 1 < fields.size())
                    p.setClipRect(QRectF(QPointF(-1e9, y - 1e4), QPointF(x + w - 100, y + 1e4)), Qt::IntersectClip);
                if (ModuleViewer::Is_Number_Format(format))
                    writeAt(p, x + r(w - textWidth(font, text)) - 100, y, text);
                else
                    writeAt(p, x, y, text);
                p.restore();
                x = r(w + x);
            }
        }
        x = x0;
        y = r(lh + y);
    }

    auto totalsLine = [&](const QList<Money>& sums) {
        font.setBold(true);
        p.setFont(font);
        x = x0;
        for (int c = 0; c < columns; ++c) {
            const double w = width(c);
            if (model.Column_Totals[c]) {
                const QString text =
                    ModuleViewer::Format_Amount(c < sums.size() ? sums[c] : Money(), model.Column_Formats[c], ctx.locale);
                writeAt(p, x + r(w - textWidth(font, text) - 50), y, text);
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

    // Date line: measured at full size, placed at the zoom, on the first title's line.
    const QString date = QStringLiteral("Tarih/Saat:") + ctx.now.toString(QStringLiteral("dd.MM.yyyy - HH:mm"));
    QFont full = Report_Font(s.FontName, s.FontSize, font.bold());
    x = r(z * (s.PageSizeX - m.Margin_Right - textWidth(full, date)));
    y = r(z * m.Margin_Top);
    p.setFont(font);
    writeAt(p, x, y, date);

    if (s.pNumbers) {
        const QString number = QStringLiteral("Sayfa:%1/%2").arg(ctx.page).arg(ctx.pageCount);
        x = r(z * (s.PageSizeX - textWidth(full, number)) / 2);
        y = r(z * (s.PageSizeY - 270 * z - textHeight(full) - m.Margin_Bottom));
        writeAt(p, x, y, number);
    }

    const QString footer = QString::fromUtf8(kFooter);
    const QFont footerFull = Report_Font(QStringLiteral("Arial"), 6, true);
    x = r(z * m.Margin_Left);
    y = r(z * (s.PageSizeY - 250 * z - textHeight(footerFull) - m.Margin_Bottom));
    p.setFont(Report_Font(QStringLiteral("Arial"), 6 * z, true));
    writeAt(p, x, y, footer);
    p.restore();
}

} // namespace PageRenderer
