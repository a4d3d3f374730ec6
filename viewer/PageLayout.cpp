/*
 * Turns the printable area into rows and characters per page, splits the report's rows into pages,
 * and sums the totalled columns on demand. Paginate resets everything and must run before sums
 * mean anything; Extend then adjusts the page count as the model gains rows. Only running sums up
 * to the end of each page are stored, so a page's own total is the difference of two neighbours.
 */
#include "PageLayout.h"

#include "ReportModel.h"

#include <algorithm>

using ModuleViewer::Round_Half_Even;

PageMetrics PageLayout::Measure_Page(const ModuleViewer::ViewerSettings& s, int lineHeight, int charWidth,
                                     int titleCount)
{
    PageMetrics m;
    // 54 twips per millimetre, as the stored margins have always been laid out.
    m.Margin_Left = s.SpaceX1 * 54;
    m.Margin_Right = s.SpaceX2 * 54;
    m.Margin_Top = s.SpaceY1 * 54;
    m.Margin_Bottom = s.SpaceY2 * 54;
    m.Line_Height = qMax(1, lineHeight);
    m.Char_Width = qMax(1, charWidth);
    m.Printable_Width = s.PageSizeX - (m.Margin_Left + m.Margin_Right);
    // Rows_Per_Page takes a line per title and five more off this height: 14000 twips at 240 a
    // line with 3 titles give 58.33 - 8, so 50 rows.
    m.Printable_Height = s.PageSizeY - (m.Margin_Top + m.Margin_Bottom + 250);
    // A font or margins too large for one row still give one row per page.
    m.Rows_Per_Page = std::max<qint64>(
        1, Round_Half_Even(double(m.Printable_Height) / m.Line_Height - double(titleCount + 5)));
    m.Chars_Per_Line = int(Round_Half_Even(double(m.Printable_Width) / m.Char_Width));
    return m;
}

void PageLayout::Paginate(const ReportModel& model, const PageMetrics& metrics, const QLocale& locale)
{
    m_model = &model;
    m_syntax = ModuleViewer::NumberSyntax(locale);
    m_rowsPerPage = std::max<qint64>(1, metrics.Rows_Per_Page);
    const qint64 rows = model.Row_Count();
    // Rounds up, so 120 rows at 50 a page make 3 pages; an empty report still has one.
    m_pageCount = rows == 0 ? 1 : (rows + m_rowsPerPage - 1) / m_rowsPerPage;
    m_totalled.clear();
    for (int c = 0; c < model.Column_Totals.size(); ++c)
        if (model.Column_Totals[c])
            m_totalled << c;
    m_carried.clear();
    m_pagesSummed = 0;
    m_rowsSummed = 0;
    m_unreadable = 0;
}

void PageLayout::Extend()
{
    if (!m_model)
        return;
    const qint64 rows = m_model->Row_Count();
    m_pageCount = rows == 0 ? 1 : (rows + m_rowsPerPage - 1) / m_rowsPerPage;
    const qint64 whole = m_rowsSummed / m_rowsPerPage;
    // More pages summed than whole pages read means the last one was short. With 50 rows a page
    // and 120 rows summed, page 3 is dropped and summing resumes at row 101.
    if (m_pagesSummed > whole && rows > m_rowsSummed) {
        m_pagesSummed = whole;
        m_carried.resize(size_t(whole) * size_t(m_totalled.size()));
        m_rowsSummed = whole * m_rowsPerPage;
    }
}

int PageLayout::slotOf(int column) const
{
    return int(m_totalled.indexOf(column));
}

void PageLayout::ensureTotals(qint64 page)
{
    if (!m_model || page <= m_pagesSummed)
        return;
    page = qMin(page, m_pageCount);
    const size_t width = size_t(m_totalled.size());
    // Running sums from the end of the last page read; each page keeps them as they stand
    // after its last row.
    std::vector<Money> running(width);
    // Continues from the last summed page's carried sums, so its rows are not read again.
    if (m_pagesSummed > 0)
        std::copy_n(m_carried.begin() + ptrdiff_t(size_t(m_pagesSummed - 1) * width), width, running.begin());
    m_carried.resize(size_t(page) * width);
    qint64 current = m_pagesSummed + 1;
    auto closePagesBefore = [&](qint64 next) {
        for (; current < next; ++current)
            std::copy(running.begin(), running.end(), m_carried.begin() + ptrdiff_t(size_t(current - 1) * width));
    };
    if (width > 0) {
        const qint64 lastRow = qMin(page * m_rowsPerPage, m_model->Row_Count());
        m_model->Read_Rows(First_Row(current), lastRow, [&](qint64 row, const QList<QByteArrayView>& fields) {
            // A row of a later page first stores the sums of the pages before it: at 50 rows a
            // page, row 51 closes page 1.
            closePagesBefore((row - 1) / m_rowsPerPage + 1);
            for (size_t k = 0; k < width; ++k) {
                const int c = m_totalled[qsizetype(k)];
                if (c >= fields.size() || fields[c].isEmpty())
                    continue;
                const QString text = QString::fromUtf8(fields[c]);
                if (const auto amount = ModuleViewer::Parse_Amount(text, m_syntax))
                    running[k] += *amount;
                else
                    ModuleViewer::Log_Unreadable_Number(++m_unreadable, row, c + 1, text);
            }
        });
    }
    // No later row closes the last page, so it is closed here.
    closePagesBefore(page + 1);
    m_pagesSummed = page;
    // Capped at the rows present, which is how Extend recognises a short last page.
    m_rowsSummed = qMin(page * m_rowsPerPage, m_model->Row_Count());
}

Money PageLayout::Page_Total(qint64 page, int column)
{
    if (page < 1 || page > m_pageCount)
        return {};
    // For page 1 the subtrahend is page 0, which Carried_Total answers with zero.
    return Carried_Total(page, column) - Carried_Total(page - 1, column);
}

Money PageLayout::Carried_Total(qint64 page, int column)
{
    const int k = slotOf(column);
    if (k < 0 || page < 1 || page > m_pageCount)
        return {};
    ensureTotals(page);
    return m_carried[size_t(page - 1) * size_t(m_totalled.size()) + size_t(k)];
}

QList<bool> PageLayout::Column_Visible(const QList<int>& widths, int charsPerLine)
{
    QList<bool> visible;
    visible.reserve(widths.size());
    qint64 start = 1;
    for (int w : widths) {
        // Widths 10, 20 and 30 start at 1, 12 and 33, counting one character between columns; with
        // 33 characters a line the third is hidden, as the start must be below the limit.
        visible << (start < charsPerLine);
        start += qint64(w) + 1;
    }
    return visible;
}
