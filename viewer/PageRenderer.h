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
    qint64 pageCount = 1;
    QDateTime now;
    // The separators of the regional settings, made once for all the cells.
    const ModuleViewer::NumberSyntax* syntax = nullptr;
};

// Clears the target (`target` is its size in twips) and draws the page: titles 1 to 3,
// the column captions, the page's rows, the page totals and carried totals lines when they
// are switched on, the date line, the page number and the footer. Cell text stops 100 twips
// before the next cell of its row begins; nothing of the page body shows in the margins.
void Draw_Page(QPainter& painter, const QSizeF& target, const PageContext& context, const PageContent& content);

} // namespace PageRenderer
