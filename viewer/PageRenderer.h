#pragma once

#include "ModuleViewer.h"
#include "Money.h"
#include "PageLayout.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QStringList>

class QPainter;
class ReportModel;

// Draws one page of the report, the same way on the screen's page canvas (at the zoom) and on
// a printer (at zoom 1). Everything is placed in twips from the top-left corner of the target:
// the painter must map one unit to one twip. Needs a GUI application (fonts). One thread.
namespace PageRenderer {

// The fixed line at the foot of every page.
inline constexpr char kFooter[] = "Raporix - Marvane Yazılım";

// The family that draws a report font: the font itself when it is installed; else, for the
// usual office fonts, the installed font of the same metrics (Times New Roman: Liberation
// Serif, Arial: Liberation Sans, Courier New: Liberation Mono, Arial Narrow: Liberation Sans
// Narrow), so that a report lays out as on the machines it was made for; else the name as
// given, and the system picks a font for it.
QString Report_Family(const QString& family);

// The zoom levels of the viewer.
inline constexpr double kZoomLevels[] = {1.0, 0.75, 0.5};

// Room between a cell's text and the cell's edges, in twips at 100 %; like every position on
// the page, each scales with the zoom.
inline constexpr double kCellGap = 100;      // a field's text stops this far before the next cell
inline constexpr double kCaptionIndent = 30; // captions, labels and sums start this far into the cell
inline constexpr double kFrameInset = 50;    // a frame's right edge stands this far before the next cell

// The width that a cell `width` twips wide (at the zoom) leaves for its text: a data field, or
// a caption or sum inside the cell's frame.
enum class CellText { Field, Framed };
double Text_Room(CellText kind, double width, double zoom);

// Labels of the totals lines; the carried line of the last page holds the grand total.
inline constexpr char kPageTotalLabel[] = "Sayfa Toplamı";
inline constexpr char kCarriedLabel[] = "Nakli Yekün";
inline constexpr char kGrandTotalLabel[] = "Genel Toplam";
QString Carried_Label(qint64 page, qint64 pageCount);

// The columns before the first summed one (all of them when none is summed): the totals lines
// write their label across these in one frame. 0 when the first column is summed: the label
// then shares that column's cell with its sum, left of it.
int Label_Span(const ReportModel& model);

// The report font (its family through Report_Family) at a size in points; its pixel size is
// given in twips (20 per point), so that it draws at the right size under the painter's twips
// mapping on any device.
QFont Report_Font(const QString& family, double points, bool bold = false);
// The family that a report font really draws with, as the page setup shows it.
QString Used_Family(const QString& family);

// Height of "0123456789" and the width of "A…Z0…9" divided by 36, in twips, rounded.
struct FontMeasure {
    int lineHeight = 1;
    int charWidth = 1;
};
FontMeasure Measure_Font(const QString& family, int points);

// Column widths in characters of the page (the Char_Width of `metrics`) that hold, at every
// zoom level and in the report font, the column's caption (bold), each of its data fields as
// the page formats it and, with a totals line switched on, its sums (bold) and the lines'
// label. Text fields wider than ReportModel::kMaxColumnWidth characters are cut there; numbers
// and sums never are. The sums are sized from the fields' digits and the number of rows, so
// the widths hold for every page without reading the report again.
QList<int> Fit_Column_Widths(const ReportModel& model, const ModuleViewer::ViewerSettings& settings,
                             const PageMetrics& metrics, const ModuleViewer::NumberSyntax& syntax);

// The rows and sums that one page shows.
struct PageContent {
    QList<QStringList> rows;   // the page's data rows, in order
    QList<Money> pageTotals;   // per column (0 where the column is not summed)
    QList<Money> carriedTotals;
};
// Reads a page's rows from the report file and its sums from the layout.
PageContent Fetch_Page(const ReportModel& model, PageLayout& layout, qint64 page);

struct PageContext {
    const ReportModel* model = nullptr;
    const ModuleViewer::ViewerSettings* settings = nullptr;
    const PageMetrics* metrics = nullptr;
    double zoom = 1.0;
    qint64 page = 1;
    qint64 pageCount = 1; // 0 while the report is still being read
    QDateTime now;
    // The separators of the regional settings, made once for all the cells.
    const ModuleViewer::NumberSyntax* syntax = nullptr;
};

// Clears the target (`target` is its size in twips) and draws the page: titles 1 to 3,
// the column captions, the page's rows, the page totals and carried totals lines when they
// are switched on (each with its label), the date line, the page number and the footer. Cell
// text stops kCellGap before the next cell of its row begins; nothing of the page body shows
// in the margins.
void Draw_Page(QPainter& painter, const QSizeF& target, const PageContext& context, const PageContent& content);

} // namespace PageRenderer
