/*
 * Builds a three-page monitoring widget and fills it from m_logic, rebuilding the charts and grids
 * from scratch on every load. A chosen period goes from its button to the matching click method,
 * which marks the button and then loads. BuildControls has to run before the stock page is shown,
 * because loadStockGrid lists only the items BuildControls put in m_stockItems. Grid cells carry
 * the record's number under Qt::UserRole, and clicks find their courier or stock item through it.
 * A stock movement runs from Open_Movement through isButton3_Click to isButton4_Click, with the
 * item, its code and the type kept in members between those calls.
 */
#include "UCMonitor.h"

#include "MonitorCharts.h"
#include "MoneyText.h"
#include "PravikContext.h"
#include "Regional.h"
#include "UCListSelector.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

namespace {

const QString kChosen = QStringLiteral("background:#3399FF;");
const QString kPlain = QStringLiteral("background:#D8EEFC;");

// Restyles all four buttons on each call, so the earlier mark goes without being remembered. With
// chosen = 2 only buttons[2] gets the "on" style; a value outside 0..3 leaves none marked.
void markButtons(const std::array<QPushButton*, 4>& buttons, int chosen, const QString& on, const QString& off)
{
    for (int i = 0; i < 4; ++i)
        buttons[size_t(i)]->setStyleSheet(i == chosen ? on : off);
}

// The default QLocale is looked up on each call, so amounts follow a changed default locale at the
// next load.
QString figure(Money v) { return MoneyText::Text(v, MoneyText::Locale_As_Double(QLocale())); }

// Qt stacks override cursors, so each set needs its own restore. Doing that in the destructor
// covers early returns and exceptions as well.
struct Busy {
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
};

// The courier column: the name written over the proportion bar, as a cell picture lies under
// the cell's text. Drawn beside the bar, as a view draws a decoration, the name found no room
// in a column the bar fills and was not shown at all.
class Courier_Name_Delegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the whole cell itself and never calls the base class, so no selection or focus look
    // is drawn in this column.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view goes on using this painter for other cells, so the font, pen and clip set here
        // must be undone by restore().
        p->save();
        p->fillRect(option.rect, Qt::white);
        const QPixmap bar = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!bar.isNull()) {
            // The clip keeps a picture larger than the cell out of its neighbours. The bar is
            // centred vertically: in a cell 30 high a bar of 20 starts 5 pixels down.
            p->setClipRect(option.rect);
            p->drawPixmap(option.rect.left(), option.rect.top() + (option.rect.height() - bar.height()) / 2, bar);
        }
        QFont font = option.font;
        // A font set on the item wins; without one the role gives an invalid variant and the
        // view's font stays.
        if (const QVariant own = index.data(Qt::FontRole); own.isValid())
            font = own.value<QFont>();
        p->setFont(font);
        p->setPen(option.palette.color(QPalette::Text));
        p->drawText(option.rect.adjusted(8, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        p->restore();
    }
};

} // namespace

UCMonitor::UCMonitor(PravikContext& ctx, Services services, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_services(std::move(services))
{
    MonitorLogic::Environment env;
    // The pointer may be null when there is no connection, which is why the page loads ask
    // connected() before they use m_logic.
    env.Db = m_ctx.DB_Connection.get();
    env.Today = m_services.Today;
    env.Auto_Assigned_Account = m_ctx.Auto_Assigned_Account;
    m_logic = std::make_unique<MonitorLogic>(env);

    // A child widget fills its own background only with this flag on; without it the grey set
    // below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(pal);
    // The order of these three calls fixes the page numbers that SwitchReport and currentPage use.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildOrderPage());
    m_pages->addWidget(buildCourierPage());
    m_pages->addWidget(buildStockPage());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    // m_edit is created by buildStockPage, so this must come after it. Without the hide the panel
    // would appear together with the stock page.
    m_edit->hide();
}

UCMonitor::~UCMonitor() = default;

// Asks for the object first and only then for its open state, so a null connection counts as not
// connected.
bool UCMonitor::connected() const { return m_ctx.DB_Connection && m_ctx.DB_Connection->qdb().isOpen(); }

// With Show_Message set no modal box is opened, so the caller does not wait for somebody to close
// one.
void UCMonitor::message(const QString& text)
{
    if (m_services.Show_Message)
        m_services.Show_Message(text);
    else
        QMessageBox::information(this, QString(), text);
}

// Makes a page with its title band and returns it without a parent; the stacked widget takes
// ownership when the page is added. A null "buttons" means no period buttons, and captions is then
// not read; otherwise it needs at least four entries.
QWidget* UCMonitor::titled(const QString& title, std::array<QPushButton*, 4>* buttons, const QStringList& captions)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* band = new QHBoxLayout;
    auto* label = new QLabel(title);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    band->addWidget(label);
    band->addStretch();
    if (buttons) {
        // Button 0 is the rightmost.
        for (int i = 3; i >= 0; --i) {
            // The layout fills from left to right, so the order page reads 60, 30, 15 and 7 days
            // across the band.
            auto* b = new QPushButton(captions.at(i));
            b->setFixedHeight(20);
            (*buttons)[size_t(i)] = b;
            band->addWidget(b);
        }
        // Period 0 is also what BuildControls and SwitchReport load first, so the mark and the
        // data agree from the start.
        markButtons(*buttons, 0, kChosen, kPlain);
    }
    layout->addLayout(band);
    return page;
}

QWidget* UCMonitor::buildOrderPage()
{
    QWidget* page = titled(QStringLiteral("Sipariş İzleme"), &m_orderPeriods,
                           {QStringLiteral("Son 7 gün"), QStringLiteral("Son 15 gün"), QStringLiteral("Son 30 gün"),
                            QStringLiteral("Son 60 gün")});
    // The index is captured by value, because the loop variable is gone by the time a button is
    // clicked.
    for (int i = 0; i < 4; ++i)
        connect(m_orderPeriods[size_t(i)], &QPushButton::clicked, this, [this, i] { isButton1_Click(i); });
    const QString titles[] = {QStringLiteral("GÜNLÜK SİPARİŞ ADETLERİ VE CİROLAR"),
                              QStringLiteral("ÜRÜN BAZINDA SİPARİŞ ADETLERİ VE CİROLAR"),
                              QStringLiteral("BÖLGE BAZINDA SİPARİŞ ADETLERİ VE CİROLAR")};
    // The cast holds because titled() gives each page a QVBoxLayout. The box layout type is needed
    // for addWidget with a stretch factor.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    for (int i = 0; i < 3; ++i) {
        auto* title = new QLabel(titles[i]);
        // Bold, as the page's own title: at the plain size the marks of "Ü" and "Ö" drew as
        // faint single pixels and the titles read "GUNLUK", "URUN", "BOLGE".
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->setAlignment(Qt::AlignHCenter);
        layout->addWidget(title);
        // The view owns the chart it is given. Starting with an empty one means setChart has an
        // old chart to release from its first call.
        m_views[size_t(i)] = new QChartView(new QChart);
        m_views[size_t(i)]->setRenderHint(QPainter::Antialiasing);
        // Equal stretch factors share the height left by the titles evenly among the three charts.
        layout->addWidget(m_views[size_t(i)], 1);
    }
    return page;
}

QWidget* UCMonitor::buildCourierPage()
{
    QWidget* page = titled(QStringLiteral("Teslimat İzleme"), &m_courierPeriods,
                           {QStringLiteral("Bu gün"), QStringLiteral("Dün"), QStringLiteral("Son 7 gün"),
                            QStringLiteral("Son 15 gün")});
    for (int i = 0; i < 4; ++i)
        connect(m_courierPeriods[size_t(i)], &QPushButton::clicked, this, [this, i] { isButton2_Click(i); });
    m_grid2 = new QTableWidget;
    m_grid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its delegate, so the grid is made its parent and deletes it.
    m_grid2->setItemDelegateForColumn(2, new Courier_Name_Delegate(m_grid2));
    m_grid2->verticalHeader()->hide();
    m_grid2->horizontalHeader()->hide();
    connect(m_grid2, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 1)
            Open_Map(row);
    });
    page->layout()->addWidget(m_grid2);
    return page;
}

QWidget* UCMonitor::buildStockPage()
{
    QWidget* page = titled(QStringLiteral("Depo ve Stok İzleme"), nullptr, {});
    m_grid1 = new QTableWidget;
    m_grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid1->verticalHeader()->hide();
    // Fires for keyboard moves as well as clicks, and with row -1 when the grid loses its current
    // cell, which closes the panel.
    connect(m_grid1, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (column == 0 && row >= 0)
            Open_Movement(row);
        else
            m_edit->hide();
    });
    page->layout()->addWidget(m_grid1);

    // The panel is a child of the page but in no layout, so it floats over the grid and
    // Open_Movement has to size and place it.
    m_edit = new QWidget(page);
    m_edit->setAutoFillBackground(true);
    auto* grid = new QGridLayout(m_edit);
    auto* head = new QLabel(QStringLiteral("Yeni Stok Haraketi :"));
    m_item = new QLabel;
    for (QLabel* l : {head, m_item})
        l->setStyleSheet(QStringLiteral("background:black;color:white;"));
    grid->addWidget(head, 0, 0);
    grid->addWidget(m_item, 0, 1, 1, 3);
    const QString types[] = {QStringLiteral("Stok Girişi"), QStringLiteral("Stok Çıkışı"),
                             QStringLiteral("Depolararası Sevk"), QStringLiteral("Sayım / Açılış")};
    // The button position is the index that isButton3_Click turns into a movement type, so these
    // captions and its tables must keep the same order.
    for (int i = 0; i < 4; ++i) {
        m_types[size_t(i)] = new QPushButton(types[i]);
        connect(m_types[size_t(i)], &QPushButton::clicked, this, [this, i] { isButton3_Click(i); });
        grid->addWidget(m_types[size_t(i)], 1, i);
    }
    grid->addWidget(new QLabel(QStringLiteral("Miktar :")), 2, 0);
    m_quantity = new QLineEdit;
    grid->addWidget(m_quantity, 2, 1);
    // Left without text here, since isButton3_Click names it for the chosen type. The second
    // caption is fixed because it shows for one type only.
    m_caption1 = new QLabel;
    m_caption2 = new QLabel(QStringLiteral("Çıkış Deposu"));
    m_warehouse1 = new UCListSelector;
    m_warehouse2 = new UCListSelector;
    m_warehouse1->setOpenedHeight(100);
    m_warehouse2->setOpenedHeight(60);
    grid->addWidget(m_caption1, 3, 0);
    grid->addWidget(m_warehouse1, 3, 1, 1, 3);
    grid->addWidget(m_caption2, 4, 0);
    grid->addWidget(m_warehouse2, 4, 1, 1, 3);
    auto* apply = new QPushButton(QStringLiteral("Uygula"));
    connect(apply, &QPushButton::clicked, this, &UCMonitor::isButton4_Click);
    grid->addWidget(apply, 5, 3);
    return page;
}

void UCMonitor::BuildControls()
{
    if (!connected())
        return;
    // Stands outside the try block because isButton1_Click catches the database errors of its
    // graphs itself.
    isButton1_Click(0);
    try {
        m_stockItems = m_logic->Load_Stock_Items();
        QString source;
        // Entries have the form key|name and end with a tab, the key padded to three digits: key 7
        // becomes "007". The preset "001" is key 1 in the same form.
        for (const auto& w : m_logic->Load_Warehouses())
            source += QStringLiteral("%1|%2\t").arg(w.key, 3, 10, QLatin1Char('0')).arg(w.name);
        for (UCListSelector* s : {m_warehouse1, m_warehouse2}) {
            s->setSource(source);
            s->setValue(QStringLiteral("001"));
        }
    } catch (const DbError&) {
        // When the warehouses fail after the items were read, the items are dropped too, and the
        // stock page then shows no item rows.
        m_stockItems.clear();
    }
}

int UCMonitor::currentPage() const { return m_pages->currentIndex(); }

void UCMonitor::SwitchReport(int index)
{
    Busy busy;
    // Stands before the range check, so the movement panel closes even when the index is refused.
    m_edit->hide();
    if (index < 0 || index > 2)
        return;
    m_pages->setCurrentIndex(index);
    // Entering a page starts at period 0 again, whatever period was chosen there before.
    if (index == 0)
        isButton1_Click(0);
    else if (index == 1)
        isButton2_Click(0);
    else
        loadStockGrid();
}

QChart* UCMonitor::dailyChart() const { return m_views[0]->chart(); }
QChart* UCMonitor::productChart() const { return m_views[1]->chart(); }
QChart* UCMonitor::regionChart() const { return m_views[2]->chart(); }

void UCMonitor::setChart(int index, QChart* chart)
{
    // QChartView hands the replaced chart back to the caller. It is deleted only after the view
    // has the new one, so the view never refers to a deleted chart.
    QChart* old = m_views[size_t(index)]->chart();
    m_views[size_t(index)]->setChart(chart);
    delete old;
}

void UCMonitor::isButton1_Click(int period)
{
    markButtons(m_orderPeriods, period, kChosen, kPlain);
    if (!connected()) {
        setChart(0, new QChart);
        return;
    }
    // Each graph on its own: a failing one stays empty, the others are drawn.
    const std::function<Graph_Model()> loads[] = {[&] { return m_logic->Load_Daily_Orders(period); },
                                                  [&] { return m_logic->Load_Product_Orders(period); },
                                                  [&] { return m_logic->Load_Region_Orders(period); }};
    // The position in loads is also the position in m_graphs and m_views. The chart is built from
    // the stored model, and on failure both are emptied together, so graph(i) and the chart on
    // screen match.
    for (int i = 0; i < 3; ++i) {
        try {
            m_graphs[size_t(i)] = loads[i]();
            setChart(i, i == 0 ? MonitorCharts::Daily_Chart(m_graphs[0]) : MonitorCharts::Pair_Chart(m_graphs[size_t(i)]));
        } catch (const DbError&) {
            m_graphs[size_t(i)] = {};
            setChart(i, new QChart);
        }
    }
}

void UCMonitor::isButton2_Click(int period)
{
    markButtons(m_courierPeriods, period, kChosen, kPlain);
    loadCourierTable(period);
}

// Row 0 holds the headings, then each courier takes two rows, counts above amounts, and the totals
// take the last two. Three couriers thus give 1 + 2 * 4 = 9 rows.
void UCMonitor::loadCourierTable(int period)
{
    // clear() drops the items but keeps the table's dimensions, so the row count is reset
    // separately; the rows below are appended from 0.
    m_grid2->clear();
    m_grid2->setRowCount(0);
    if (!connected())
        return;
    try {
        m_couriers = m_logic->Load_Courier_Table(period);
    } catch (const DbError&) {
        // Couriers of the earlier period must not remain, or couriers() would return entries the
        // empty grid does not show.
        m_couriers.clear();
        return;
    }
    Courier_Entry sum;
    sum.name = QStringLiteral(" TOPLAM");
    // Any number not above 0 marks a row without a real courier: it gets no position icon, and
    // Open_Map ignores it.
    sum.employee = -2;
    for (const Courier_Entry& e : m_couriers) {
        sum.totalCount += e.totalCount;
        sum.openCount += e.openCount;
        sum.deliveredCount += e.deliveredCount;
        sum.cancelledCount += e.cancelledCount;
        sum.totalAmount += e.totalAmount;
        sum.openAmount += e.openAmount;
        sum.deliveredAmount += e.deliveredAmount;
        sum.cancelledAmount += e.cancelledAmount;
    }
    // The same whole is passed for every row's bar, the total row included. It is kept at 1 or
    // more so that a period without orders does not pass zero.
    const long overall = std::max(1L, sum.totalCount);
    m_grid2->setColumnCount(8);
    // 420 pixels are left for the other columns. A viewport of 1000 gives a bar column of 580; one
    // of 500 would give 80 and is raised to 120.
    const int barWidth = std::max(120, m_grid2->viewport()->width() - 420);
    m_grid2->setColumnWidth(0, 20);
    m_grid2->setColumnWidth(1, 24);
    m_grid2->setColumnWidth(2, barWidth);
    m_grid2->setColumnWidth(3, 40);
    m_grid2->insertRow(0);
    const QString heads[] = {QStringLiteral("Toplam"), QStringLiteral("Bekleyen"), QStringLiteral("Teslim Edl."),
                             QStringLiteral("İptal Edl.")};
    for (int c = 0; c < 4; ++c) {
        auto* h = new QTableWidgetItem(heads[c]);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        h->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_grid2->setItem(0, 4 + c, h);
    }
    // Appends one pair of rows at the end of the grid, so the order of the calls is the order on
    // screen.
    const auto addRows = [&](const Courier_Entry& e, int number) {
        const int row = m_grid2->rowCount();
        m_grid2->setRowCount(row + 2);
        const Courier_Bar bar = Courier_Bar::Scale(overall, e.openCount, e.deliveredCount, e.cancelledCount,
                                                   double(barWidth - 4));
        for (int r = row; r < row + 2; ++r) {
            auto* n = new QTableWidgetItem(QString::number(number));
            n->setData(Qt::UserRole, qlonglong(e.employee));
            m_grid2->setItem(r, 0, n);
            auto* gps = new QTableWidgetItem(QStringLiteral(" "));
            gps->setData(Qt::UserRole, qlonglong(e.employee));
            // A courier with a known position gets the link icon, one without gets the warning
            // icon.
            if (e.employee > 0)
                gps->setIcon(style()->standardIcon(e.Has_Position() ? QStyle::SP_DirLinkIcon
                                                                    : QStyle::SP_MessageBoxWarning));
            m_grid2->setItem(r, 1, gps);
        }
        auto* name = new QTableWidgetItem(e.name + QLatin1Char(' '));
        // Name and bar travel in one item: the column's delegate reads the picture from this role
        // and writes the item's text over it.
        name->setData(Qt::DecorationRole, MonitorCharts::Courier_Bar_Picture(bar, QSize(barWidth, 20)));
        m_grid2->setItem(row, 2, name);
        m_grid2->setItem(row, 3, new QTableWidgetItem(QStringLiteral("Adet")));
        m_grid2->setItem(row + 1, 3, new QTableWidgetItem(QStringLiteral("Tutar")));
        const long counts[] = {e.totalCount, e.openCount, e.deliveredCount, e.cancelledCount};
        const Money amounts[] = {e.totalAmount, e.openAmount, e.deliveredAmount, e.cancelledAmount};
        for (int c = 0; c < 4; ++c) {
            m_grid2->setItem(row, 4 + c, new QTableWidgetItem(QString::number(counts[c])));
            m_grid2->setItem(row + 1, 4 + c, new QTableWidgetItem(figure(amounts[c])));
        }
        // Number, icon and name cover both rows of the pair; from column 3 on, counts and amounts
        // keep a line each.
        m_grid2->setSpan(row, 0, 2, 1);
        m_grid2->setSpan(row, 1, 2, 1);
        m_grid2->setSpan(row, 2, 2, 1);
    };
    int number = 0;
    for (const Courier_Entry& e : m_couriers)
        addRows(e, ++number);
    // The total continues the numbering, so after three couriers it is number 4.
    addRows(sum, ++number);
}

// The heading row has no item in column 1 and ends at the first check. The courier is looked up by
// employee number, not by row, since a courier fills two rows.
void UCMonitor::Open_Map(int row)
{
    const QTableWidgetItem* cell = m_grid2->item(row, 1);
    if (!cell)
        return;
    const long employee = long(cell->data(Qt::UserRole).toLongLong());
    if (employee <= 0)
        return;
    const auto it = std::find_if(m_couriers.begin(), m_couriers.end(),
                                 [&](const Courier_Entry& e) { return e.employee == employee; });
    if (it == m_couriers.end() || !it->Has_Position())
        return;
    const double random = m_services.Random ? m_services.Random() : QRandomGenerator::global()->generateDouble();
    const QString url = MonitorLogic::Map_Url(m_ctx.Temp_Folder, *it, random).toString(QUrl::FullyEncoded);
    const ModuleWindows::ChromeResult result =
        m_services.Open_Browser ? m_services.Open_Browser(url) : ModuleWindows::Open_In_Chrome_App(url);
    // Closed is the one result that passes silently; any other is explained to the user.
    if (result != ModuleWindows::ChromeResult::Closed)
        message(ModuleWindows::Chrome_Error_Text(result));
}

// The columns are item, unit, three for each warehouse and the overall stock. With two warehouses
// that makes 9: 0 and 1, then 2 to 4, 5 to 7, and 8.
void UCMonitor::loadStockGrid()
{
    m_grid1->clear();
    m_grid1->setRowCount(0);
    m_grid1->setColumnCount(0);
    if (!connected())
        return;
    try {
        const auto warehouses = m_logic->Load_Warehouses();
        const auto figures = m_logic->Load_Stock_Figures(m_stockItems);
        const int w = int(warehouses.size());
        m_grid1->setColumnCount(3 * w + 3);
        // Row 0 is a second heading line with each warehouse's name across its three columns, so
        // items start at row 1.
        m_grid1->setRowCount(1);
        QStringList heads{QStringLiteral("Ürün Tanımı"), QStringLiteral(" ")};
        for (int i = 0; i < w; ++i) {
            heads << QStringLiteral("Giren") << QStringLiteral("Çıkan") << QStringLiteral("Kalan");
            m_grid1->setSpan(0, 2 + 3 * i, 1, 3);
            auto* name = new QTableWidgetItem(warehouses[size_t(i)].name);
            name->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            m_grid1->setItem(0, 2 + 3 * i, name);
        }
        heads << QStringLiteral("MEVCUT");
        m_grid1->setItem(0, 3 * w + 2, new QTableWidgetItem(QStringLiteral("GENEL")));
        m_grid1->setHorizontalHeaderLabels(heads);
        const std::set<long> existing = m_logic->Existing_Items();
        for (const auto& item : m_stockItems) {
            if (!existing.count(item.item))
                continue; // deleted since the list was loaded
            const int row = m_grid1->rowCount();
            m_grid1->insertRow(row);
            auto* text = new QTableWidgetItem(item.text);
            text->setData(Qt::UserRole, qlonglong(item.item));
            m_grid1->setItem(row, 0, text);
            m_grid1->setItem(row, 1, new QTableWidgetItem(ModuleLocalization::Unit_Name(m_ctx.Profile, item.unit)));
            const QString format = ModuleLocalization::Unit_Format(m_ctx.Profile, item.unit);
            const auto quantity = [&](double v) { return Regional::Unit_Quantity_Text(v, format); };
            double total = 0;
            for (int i = 0; i < w; ++i) {
                // A pair of item and warehouse without figures counts as zero in and zero out, so
                // the row has no gaps.
                const auto f = figures.find({item.item, warehouses[size_t(i)].key});
                const MonitorLogic::Stock_Figure s = f == figures.end() ? MonitorLogic::Stock_Figure{} : f->second;
                m_grid1->setItem(row, 2 + 3 * i, new QTableWidgetItem(quantity(s.in)));
                m_grid1->setItem(row, 3 + 3 * i, new QTableWidgetItem(quantity(s.out)));
                m_grid1->setItem(row, 4 + 3 * i, new QTableWidgetItem(quantity(s.in - s.out)));
                // Adds the numbers, not the formatted texts, so rounding in the display does not
                // build up. With 10 in and 4 out, then 3 in and 5 out, the total is 6 - 2 = 4.
                total += s.in - s.out;
            }
            auto* sum = new QTableWidgetItem(quantity(total));
            QFont f = sum->font();
            f.setBold(true);
            sum->setFont(f);
            m_grid1->setItem(row, 3 * w + 2, sum);
        }
    } catch (const DbError&) {
        // Drops the rows built before the failure, so a partly filled grid is not taken for the
        // full stock.
        m_grid1->setRowCount(0);
    }
}

void UCMonitor::Open_Movement(int row)
{
    const QTableWidgetItem* cell = m_grid1->item(row, 0);
    // The heading row has no item in column 0 and so yields 0, which closes the panel.
    const long item = cell ? long(cell->data(Qt::UserRole).toLongLong()) : 0;
    if (item <= 0) {
        m_edit->hide();
        return;
    }
    QString code;
    bool found = false;
    try {
        // The code is read at this moment, so an item deleted since the grid was filled is noticed
        // here and the panel stays closed.
        found = m_logic->Item_Code(item, code);
    } catch (const DbError&) {
        found = false;
    }
    if (!found) {
        m_edit->hide();
        return;
    }
    // isButton4_Click writes with these two values and does not look at the grid's current row
    // again.
    m_movementItem = item;
    m_movementCode = code;
    m_item->setText(cell->text());
    m_quantity->setText(QStringLiteral("1"));
    // Takes 70 percent of the page width, at most 600, but no less than the content needs: 800
    // gives 560, while 1000 gives 700 and is cut to 600.
    const int width = std::min(600, int(m_pages->width() * 0.7));
    m_edit->setFixedWidth(std::max(width, m_edit->minimumSizeHint().width()));
    // The height must be settled for the fixed width before the panel is centred from its own
    // size.
    m_edit->adjustSize();
    m_edit->move((m_edit->parentWidget()->width() - m_edit->width()) / 2,
                 (m_edit->parentWidget()->height() - m_edit->height()) / 2);
    m_edit->show();
    m_edit->raise();
    // Each movement starts as a stock entry, whatever was chosen last time. The warehouse
    // selectors keep their earlier values.
    isButton3_Click(0);
}

void UCMonitor::isButton3_Click(int index)
{
    // Maps the button position to the stored type: 0 to 2, 1 to 1, 2 to 9 and 3 to 8. These are
    // the numbers the fiche type list in UCReports uses for entry, exit, transfer and count.
    static constexpr int kTypes[] = {2, 1, 9, 8};
    const QString captions[] = {QStringLiteral("Giriş Deposu"), QStringLiteral("Çıkış Deposu"),
                                QStringLiteral("Giriş Deposu"), QStringLiteral("Sayım Deposu")};
    const int i = std::clamp(index, 0, 3);
    markButtons(m_types, i, QStringLiteral("background:#D0D0D0;"), QStringLiteral("background:#FFFFFF;"));
    m_type = kTypes[i];
    m_caption1->setText(captions[i]);
    // Only the transfer needs a second warehouse. For the other types its value is still handed to
    // Save_Stock_Movement, along with the type.
    m_caption2->setVisible(i == 2);
    m_warehouse2->setVisible(i == 2);
    m_quantity->setFocus();
}

// A refusal or a database error leaves the panel open with its input, so the user can correct it;
// only a saved movement closes it and reloads the grid.
void UCMonitor::isButton4_Click()
{
    MonitorLogic::Movement_Result result{};
    try {
        // The selectors hold padded keys, and toLong reads them as decimal, so "001" becomes 1.
        // The quantity goes over as typed, and m_logic judges it.
        result = m_logic->Save_Stock_Movement(m_type, m_warehouse1->Value().toLong(), m_warehouse2->Value().toLong(),
                                              m_movementItem, m_movementCode, m_quantity->text());
    } catch (const DbError& e) {
        message(e.message());
        return;
    }
    if (result == MonitorLogic::Movement_Result::Bad_Quantity) {
        message(QStringLiteral("Miktar sıfırdan büyük bir sayı olmalıdır."));
        return;
    }
    if (result == MonitorLogic::Movement_Result::Same_Warehouse) {
        message(QStringLiteral("Giriş ve çıkış deposu aynı olamaz."));
        return;
    }
    m_edit->hide();
    loadStockGrid();
}
