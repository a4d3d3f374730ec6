#pragma once

#include "ModuleViewer.h"
#include "Money.h"

#include <QList>
#include <QLocale>

#include <vector>

class ReportModel;

// Page metrics of the report in twips (1/1440 inch), from the settings and the report font.
struct PageMetrics {
    int Margin_Left = 0;
    int Margin_Right = 0;
    int Margin_Top = 0;
    int Margin_Bottom = 0;
    int Line_Height = 1;      // height of "0123456789" in the report font
    int Char_Width = 1;       // width of "A…Z0…9" in the report font, divided by 36
    int Printable_Width = 0;  // PageSizeX less the side margins
    int Printable_Height = 0; // PageSizeY less the top and bottom margins and 250 reserved
    qint64 Rows_Per_Page = 1; // never below 1
    int Chars_Per_Line = 0;
};

// Splits the data rows into pages and sums the totalled columns per page. The sums of a page
// are read from the report file the first time a page at or after it needs them, and kept:
// the first page never waits for the whole report, and every later page reads only the rows
// that no earlier page has read. Page and column counts have no fixed limit. One thread.
class PageLayout
{
public:
    // Margins are millimetres × 54 twips; the line height and character width are twips
    // (both at least 1); the titles count every title record of the report.
    static PageMetrics Measure_Page(const ModuleViewer::ViewerSettings& settings, int lineHeight, int charWidth,
                                    int titleCount);

    // Starts over for a model and metrics: the page count, and no sums read yet. The model
    // must outlive this object or the next Paginate.
    void Paginate(const ReportModel& model, const PageMetrics& metrics, const QLocale& locale);

    // Takes in the rows the model has read since (a report read in steps): the page count
    // grows, and a page summed while it was short is summed again.
    void Extend();

    qint64 Page_Count() const { return m_pageCount; }
    qint64 Rows_Per_Page() const { return m_rowsPerPage; }
    // The first data row of a page (rows and pages from 1).
    qint64 First_Row(qint64 page) const { return (page - 1) * m_rowsPerPage + 1; }

    // The sum of a totalled column on a page, and the sum over pages 1 to `page`; 0 for a
    // column that is not totalled or a page out of range. A field of a totalled column that
    // reads as no number adds nothing and is logged (ModuleViewer::Log_Unreadable_Number).
    Money Page_Total(qint64 page, int column);
    Money Carried_Total(qint64 page, int column);
    // The fields of totalled columns that read as no number, in the pages summed so far.
    qint64 Unreadable_Count() const { return m_unreadable; }

    // Per column: whether it starts inside the line (a column that starts inside but runs
    // past the end counts as visible).
    static QList<bool> Column_Visible(const QList<int>& widths, int charsPerLine);

    // The separators of the last Paginate's regional settings, for the page's cells too.
    const ModuleViewer::NumberSyntax& Number_Syntax() const { return m_syntax; }

private:
    void ensureTotals(qint64 page);
    int slotOf(int column) const;

    const ReportModel* m_model = nullptr;
    ModuleViewer::NumberSyntax m_syntax{QLocale::c()};
    qint64 m_pageCount = 1;
    qint64 m_rowsPerPage = 1;
    QList<int> m_totalled;       // columns that are summed
    std::vector<Money> m_carried; // sums over pages 1 to p, page-major: page × totalled column
    qint64 m_pagesSummed = 0;
    qint64 m_rowsSummed = 0; // rows read into the sums
    qint64 m_unreadable = 0;
};
