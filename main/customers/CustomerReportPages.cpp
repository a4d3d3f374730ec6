/*
 * Shows a customer's history in five tabs and the analysis figures beside pie gauges, all from
 * data that CustomerHistoryLogic prepares. CustomerReportsPage loads a tab the first time it is
 * shown after Reset and keeps the result in m_data, which link clicks, export and column widths
 * use later. Reset only empties the tabs, so Show_Tab has to follow before data appears.
 * CustomerAnalysisPage fills its table and hands two percentages to CustomerGauges, which draws
 * them.
 */
#include "CustomerReportPages.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

namespace {

using H = CustomerHistoryLogic;

// At 96 dots per inch a pixel is 15 twips, and 255 / 15 = 17.
constexpr int kFixedColumn = 17; // 255 twips

Qt::Alignment alignmentOf(H::Align a)
{
    switch (a) {
    case H::Align::Centre:
        return Qt::AlignHCenter | Qt::AlignTop;
    case H::Align::Right:
        return Qt::AlignRight | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The icons come from the widget's style, so their look follows the platform. A picture without a
// case gives an empty icon.
QIcon pictureOf(H::Picture p, const QStyle* style)
{
    switch (p) {
    case H::Picture::Up:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case H::Picture::Down:
        return style->standardIcon(QStyle::SP_BrowserReload);
    case H::Picture::Cancel:
        return style->standardIcon(QStyle::SP_DialogCancelButton);
    default:
        return {};
    }
}

// Both headers are hidden because Fill_Grid writes the captions into row 0 as ordinary cells.
QTableWidget* newGrid(QWidget* parent)
{
    auto* t = new QTableWidget(parent);
    t->setFont(QFont(QStringLiteral("Arial"), 8));
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: #D0D0D0; background: #FAFAFA; }"));
    return t;
}

// Column 0 has a fixed width and shares[c] belongs to column c + 1, as a fraction of what remains.
// With a viewport of 1034 pixels the rest is 1034 - 34 = 1000, so a share of 0.25 gives 250. A
// viewport narrower than the fixed part counts as no rest, never as a negative width.
void setColumnWidths(QTableWidget* t, const std::vector<double>& shares)
{
    if (t->columnCount() == 0)
        return;
    t->setColumnWidth(0, kFixedColumn);
    const int rest = std::max(0, t->viewport()->width() - 2 * kFixedColumn);
    for (size_t c = 0; c < shares.size() && int(c) + 1 < t->columnCount(); ++c)
        t->setColumnWidth(int(c) + 1, int(std::lround(rest * shares[c])));
}

// The position of a caption is the tab number that Empty_Grid and Load take, so the order cannot
// be changed here alone.
const char* const kTabs[5] = {"     Çağrı Kayıtları", "     Sipariş Kayıtları", "     Hesap Haraketleri", "     Ürün Toplamları",
                              "     Depozito İzleme"};

} // namespace

// Each grid starts with the empty grid of its tab, so the captions are there before a customer is
// chosen; nothing is loaded yet. The children have no layout: resizeEvent gives them their places.
CustomerReportsPage::CustomerReportsPage(CustomerHistoryLogic& logic, QWidget* parent) : QWidget(parent), m_logic(logic)
{
    m_stack = new QStackedWidget(this);
    for (int k = 0; k < 5; ++k) {
        m_tabs[size_t(k)] = new QToolButton(this);
        m_tabs[size_t(k)]->setText(QString::fromUtf8(kTabs[k]));
        m_tabs[size_t(k)]->setAutoRaise(true);
        // The tab number is captured by value, since the loop variable is gone when the click
        // comes.
        connect(m_tabs[size_t(k)], &QToolButton::clicked, this, [this, k] { Show_Tab(k); });
        m_grids[size_t(k)] = newGrid(m_stack);
        m_stack->addWidget(m_grids[size_t(k)]);
        m_data[size_t(k)] = CustomerHistoryLogic::Empty_Grid(k);
        Fill_Grid(m_grids[size_t(k)], m_data[size_t(k)]);
        connect(m_grids[size_t(k)], &QTableWidget::cellClicked, this, [this, k](int row, int column) { cellClicked(k, row, column); });
    }
    m_export = new QPushButton(QStringLiteral("Excel'e Aktar"), this);
    connect(m_export, &QPushButton::clicked, this, &CustomerReportsPage::exportShown);
}

// Rebuilds the whole table: captions in row 0, a thin line in row 1, and row r of the grid in
// table row r + 2. The grid must be the one kept in m_data for this table, because cellClicked
// looks up the link column there.
void CustomerReportsPage::Fill_Grid(QTableWidget* table, const H::Grid& grid)
{
    // Repainting is held back until the table is complete, so the cells do not appear one by one.
    table->setUpdatesEnabled(false);
    table->clear();
    const int columns = int(grid.Captions.size());
    table->setColumnCount(columns);
    table->setRowCount(2 + int(grid.Rows.size()));
    QFont bold = table->font();
    bold.setBold(true);
    for (int c = 0; c < columns; ++c) {
        auto* item = new QTableWidgetItem(grid.Captions[c]);
        item->setFont(bold);
        item->setBackground(QColor(0xF0F0F0));
        table->setItem(0, c, item);
        auto* sep = new QTableWidgetItem;
        sep->setBackground(QColor(0xC0C0C0));
        table->setItem(1, c, sep);
    }
    table->setRowHeight(1, 2);
    const QStyle* style = table->style();
    for (size_t r = 0; r < grid.Rows.size(); ++r) {
        const H::Row& row = grid.Rows[r];
        const int at = 2 + int(r);
        if (row.Kind == H::Row_Kind::Separator)
            table->setRowHeight(at, 2);
        // Cells beyond the last caption are dropped; a row with fewer cells leaves the remaining
        // ones without an item.
        for (size_t c = 0; c < row.Cells.size() && int(c) < columns; ++c) {
            const H::Cell& cell = row.Cells[c];
            auto* item = new QTableWidgetItem(cell.Text);
            item->setTextAlignment(alignmentOf(cell.Alignment));
            QFont f = table->font();
            f.setBold(cell.Bold);
            f.setUnderline(cell.Link);
            item->setFont(f);
            if (cell.Link)
                item->setForeground(QColor(0x0000FF));
            // A Back of 0 means no colour of its own, and the table's background shows.
            if (cell.Back)
                item->setBackground(QColor(QRgb(cell.Back)));
            if (cell.Image != H::Picture::None)
                item->setIcon(pictureOf(cell.Image, style));
            table->setItem(at, int(c), item);
        }
    }
    setColumnWidths(table, grid.Shares);
    table->setUpdatesEnabled(true);
}

// Forgets what was loaded for the previous customer, so that its rows cannot be taken for the new
// one's. The tab on screen is emptied too and is not loaded again here.
void CustomerReportsPage::Reset(long customer)
{
    m_customer = customer;
    for (int k = 0; k < 5; ++k) {
        m_loaded[size_t(k)] = false;
        m_data[size_t(k)] = CustomerHistoryLogic::Empty_Grid(k);
        Fill_Grid(m_grids[size_t(k)], m_data[size_t(k)]);
    }
}

void CustomerReportsPage::Show_Tab(int tab)
{
    if (tab < 0 || tab > 4)
        return;
    for (int k = 0; k < 5; ++k)
        m_tabs[size_t(k)]->setStyleSheet(k == tab ? QStringLiteral("background: #FAFAFA;") : QStringLiteral("background: #F0F0F0;"));
    m_stack->setCurrentIndex(tab);
    m_shown = tab;
    // A loaded tab is shown again from its grid without a query, until Reset clears the flag.
    if (!m_loaded[size_t(tab)]) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_grids[size_t(tab)]->hide();
        // The wait cursor holds for the whole application until it is restored, so a failed load
        // must undo it and show the grid again before passing the error on.
        try {
            m_data[size_t(tab)] = m_logic.Load(tab, m_customer);
        } catch (...) {
            m_grids[size_t(tab)]->show();
            QApplication::restoreOverrideCursor();
            throw;
        }
        Fill_Grid(m_grids[size_t(tab)], m_data[size_t(tab)]);
        m_grids[size_t(tab)]->show();
        // Set only after the load and the filling, so a tab that failed is tried again the next
        // time it is shown.
        m_loaded[size_t(tab)] = true;
        QApplication::restoreOverrideCursor();
    }
}

void CustomerReportsPage::cellClicked(int tab, int row, int column)
{
    const H::Grid& g = m_data[size_t(tab)];
    // Row 0 holds the captions, and clicks outside the link column do nothing.
    if (row < 1 || column != g.Link_Column)
        return;
    const QTableWidgetItem* item = m_grids[size_t(tab)]->item(row, column);
    // The order number is read back from the cell's text; a cell without an item counts as no
    // order.
    const long order = item ? CustomerHistoryLogic::Order_Link(item->text()) : 0;
    if (order > 0)
        emit LocateTheOrder(order);
}

void CustomerReportsPage::exportShown()
{
    // The deposit tracking list has no export.
    if (m_shown > 3)
        return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Farklı Kaydet"), QString(),
                                                      QStringLiteral("Excel Çalışma Sayfası (*.xlsx)"));
    // The path is empty when the dialog is cancelled.
    if (path.isEmpty())
        return;
    m_grids[size_t(m_shown)]->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The export takes the data kept from loading, not the cells of the table.
    CustomerHistoryLogic::Export_Grid(m_data[size_t(m_shown)], path);
    QApplication::restoreOverrideCursor();
    m_grids[size_t(m_shown)]->show();
}

void CustomerReportsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    int x = 8;
    for (QToolButton* t : m_tabs) {
        t->setGeometry(x, 4, 140, 24);
        // Buttons 140 wide with a gap of 2: the tabs start at 8, 150, 292, 434 and 576.
        x += 142;
    }
    m_export->setGeometry(std::max(0, width() - 110), 4, 100, 24);
    m_stack->setGeometry(8, 30, std::max(0, width() - 16), std::max(0, height() - 36));
    // The widths are shares of the viewport, so they have to be worked out again whenever the size
    // changes.
    for (int k = 0; k < 5; ++k)
        setColumnWidths(m_grids[size_t(k)], m_data[size_t(k)].Shares);
}

// ---- Analysis ------------------------------------------------------------------------------

CustomerGauges::CustomerGauges(QWidget* parent) : QWidget(parent)
{
    // Room for three gauges 125 apart: the last caption starts at 2 * 125 + 112 = 362 and is 16
    // high, so it ends at 378.
    setMinimumSize(130, 380);
}

void CustomerGauges::Set_Percentages(qint32 collectionSuccess, qint32 cancelTendency)
{
    m_success = collectionSuccess;
    m_cancel = cancelTendency;
    // Only asks for a repaint; the drawing follows in paintEvent with the stored values.
    update();
}

// Each gauge is a full disk with a sector laid over it. The colours of the first two are reversed,
// as a large share is good for collection but bad for cancelling: green grows in one, red in the
// other.
void CustomerGauges::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const struct {
        const char* caption;
        qint32 percent;
        QColor disk, sector;
    } gauges[3] = {
        {"Tahsilat Başarımı", m_success, QColor(0xFF, 0, 0), QColor(0, 0x80, 0)},
        {"İptal Eğilimi", m_cancel, QColor(0, 0x80, 0), QColor(0xFF, 0, 0)},
        {"Kalite Puanı", 50, QColor(0, 0x80, 0), QColor(0x80, 0x80, 0x80)},
    };
    for (int i = 0; i < 3; ++i) {
        const QRect box(10, 125 * i + 10, 100, 100);
        // Set anew for every gauge, because the texts drawn below leave a black pen.
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(gauges[i].disk);
        p.drawPie(box, 0, 360 * 16);
        // Clockwise from three o'clock.
        p.setBrush(gauges[i].sector);
        // drawPie counts in sixteenths of a degree and takes positive angles anticlockwise, hence
        // the factor and the minus: a sweep of 90 degrees becomes -1440.
        p.drawPie(box, 0, -CustomerHistoryLogic::Sweep_Degrees(gauges[i].percent) * 16);
        QFont f(QStringLiteral("Verdana"), 12, QFont::Bold);
        p.setFont(f);
        p.setPen(Qt::yellow);
        p.drawText(QRect(0, 125 * i + 70, 120, 24), Qt::AlignHCenter | Qt::AlignTop, CustomerHistoryLogic::Gauge_Text(gauges[i].percent));
        p.setFont(QFont(QStringLiteral("Verdana"), 8));
        p.setPen(Qt::black);
        p.drawText(QRect(0, 125 * i + 112, 120, 16), Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf8(gauges[i].caption));
    }
}

CustomerAnalysisPage::CustomerAnalysisPage(CustomerHistoryLogic& logic, QWidget* parent) : QWidget(parent), m_logic(logic)
{
    m_gauges = new CustomerGauges(this);
    m_figures = new QTableWidget(this);
    m_figures->setColumnCount(4);
    m_figures->horizontalHeader()->hide();
    m_figures->verticalHeader()->hide();
    m_figures->setShowGrid(false);
    m_figures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_figures->setFrameShape(QFrame::NoFrame);
    // Caption, colon, value and suffix, in the order that Prepare_Customer_Analysis fills them.
    const int widths[4] = {170, 15, 90, 200};
    for (int c = 0; c < 4; ++c)
        m_figures->setColumnWidth(c, widths[c]);
}

void CustomerAnalysisPage::Prepare_Customer_Analysis(long customer)
{
    // Emptied before the calculation, so that an error there leaves an empty table and not the
    // figures of the customer before.
    m_figures->setRowCount(0);
    const CustomerHistoryLogic::Figures f = m_logic.Calculate_Customer_Figures(customer);
    for (const CustomerHistoryLogic::Analysis_Row& r : f.Rows) {
        const int at = m_figures->rowCount();
        m_figures->insertRow(at);
        if (r.Bold)
            m_figures->setRowHeight(at, 19);
        QFont font = m_figures->font();
        font.setBold(r.Bold);
        // Only bold rows get the colon between caption and value.
        const QString texts[4] = {r.Caption, r.Bold ? QStringLiteral(":") : QString(), r.Value, r.Suffix};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // The suffix keeps the table's normal font even in a bold row.
            if (c < 3)
                item->setFont(font);
            if (c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_figures->setItem(at, c, item);
        }
    }
    m_gauges->Set_Percentages(f.Collection_Success, f.Cancel_Tendency);
}

void CustomerAnalysisPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_gauges->setGeometry(0, 0, 130, std::max(380, height()));
    // The table begins 10 pixels right of the 130 wide gauges and keeps a margin of 10 on the
    // other sides.
    m_figures->setGeometry(140, 10, std::max(0, width() - 150), std::max(0, height() - 20));
}
