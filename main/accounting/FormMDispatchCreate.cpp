/*
 * Builds a two-page window that gathers orders into one mass dispatch and then follows their
 * sending. The ticked groups, the date range, the date basis and the skip-empty box form a filter;
 * changing one of them reloads the order list, and the ticked orders are recounted into product
 * totals that also decide whether page 2 can be reached. Applying writes through m_logic, with the
 * router paused around the write when the integration is on. The end report, state 9, reveals the
 * button that confirms the dispatch and closes the window. m_filling mutes the tree signals while
 * code changes ticks, and m_attached records that the router holds this window's callback.
 */
#include "FormMDispatchCreate.h"

#include "DbError.h"
#include "MessageRouter.h"
#include "ModuleLocalization.h"
#include "MoneyText.h"
#include "PravikContext.h"
#include "Regional.h"
#include "UCDateRange.h"
#include "UCListSelector.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kCreateTitle = QStringLiteral("PRV");

QString grouped(const Money& m)
{
    return MoneyText::Text(m, MoneyText::Grouped());
}

} // namespace

// The header declares m_env before m_logic, so m_env is already filled when the logic takes its
// database and its message function from it; that order must stay. The message function does
// nothing without a router. Loading runs near the end of the constructor, once the widgets it
// touches exist, and the signals are connected last.
FormMDispatchCreate::FormMDispatchCreate(Mass_Dispatch_Environment env, QWidget* parent)
    : QWidget(parent, Qt::Window), m_env(std::move(env)), m_logic(m_env.Ctx->db(), [this](int code, long record, int o, int n) {
          if (m_env.Router)
              m_env.Router->Message_Routing(code, record, o, n, true);
      })
{
    setWindowTitle(QStringLiteral("Toplu Sevkiyat Oluşturma"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* box = new QVBoxLayout(this);

    // Page 1: groups, dates and orders.
    m_pages[0] = new QWidget(this);
    auto* p1 = new QHBoxLayout(m_pages[0]);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Tarih Aralığı"), m_pages[0]));
    m_range = new UCDateRange(m_pages[0]);
    left->addWidget(m_range);
    m_basis[0] = new QRadioButton(QStringLiteral("Sipariş Tarihine göre"), m_pages[0]);
    m_basis[1] = new QRadioButton(QStringLiteral("Hedef Teslim Tarihine göre"), m_pages[0]);
    left->addWidget(m_basis[0]);
    left->addWidget(m_basis[1]);
    left->addWidget(new QLabel(QStringLiteral("Teslimatçı"), m_pages[0]));
    m_groups = new QTreeWidget(m_pages[0]);
    m_groups->setHeaderLabels({QStringLiteral("No"), QStringLiteral("Grup")});
    m_groups->setRootIsDecorated(false);
    left->addWidget(m_groups, 1);
    p1->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    auto* boxes = new QHBoxLayout;
    m_all = new QCheckBox(QStringLiteral("Siparişler"), m_pages[0]);
    m_skipEmpty = new QCheckBox(QStringLiteral("Boş (Detay kaydı olmayan) siparişleri liste dışı bırak"), m_pages[0]);
    boxes->addWidget(m_all);
    boxes->addStretch(1);
    boxes->addWidget(m_skipEmpty);
    right->addLayout(boxes);
    m_orders = new QTreeWidget(m_pages[0]);
    m_orders->setHeaderLabels({QStringLiteral("Sipariş Zamanı"), QStringLiteral("No"), QStringLiteral("Durum"),
                               QStringLiteral("Müşteri"), QStringLiteral("Bölge"), QStringLiteral("Teslimatçı"),
                               QStringLiteral("Tutar")});
    m_orders->setRootIsDecorated(false);
    right->addWidget(m_orders, 2);
    right->addWidget(new QLabel(QStringLiteral("Ürün Toplamları"), m_pages[0]));
    m_grid = new QTableWidget(0, 5, m_pages[0]);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Ü.Kd."), QStringLiteral("Ü.Adı"), QStringLiteral("T.Mikt."),
                                       QStringLiteral("T.Tut."), QStringLiteral("T.Kdv.")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    right->addWidget(m_grid, 1);
    p1->addLayout(right, 3);
    box->addWidget(m_pages[0], 1);

    // Page 2: courier, warehouses and the run.
    m_pages[1] = new QWidget(this);
    auto* p2 = new QVBoxLayout(m_pages[1]);
    p2->addWidget(new QLabel(QStringLiteral("Sevke Atanacak Teslimatçı / Araç"), m_pages[1]));
    m_courier = new UCListSelector(m_pages[1]);
    p2->addWidget(m_courier);
    p2->addWidget(new QLabel(QStringLiteral("Araç / Stok Giriş Deposu"), m_pages[1]));
    m_inlet = new UCListSelector(m_pages[1]);
    p2->addWidget(m_inlet);
    p2->addWidget(new QLabel(QStringLiteral("Stok Çıkış Deposu"), m_pages[1]));
    m_outlet = new UCListSelector(m_pages[1]);
    p2->addWidget(m_outlet);
    m_run = new QWidget(m_pages[1]);
    auto* run = new QVBoxLayout(m_run);
    // The captions hold Turkish letters in plain char arrays, so they are decoded explicitly as
    // UTF-8.
    const char* barTexts[] = {"Stok Çıkış Fişi üretiliyor", "Sipariş Kayıtları Hazılanıyor",
                              "Siparişler Zestro Sistemine Yükleniyor"};
    for (int i = 0; i < 3; ++i) {
        run->addWidget(new QLabel(QString::fromUtf8(barTexts[i]), m_run));
        m_bars[i] = new QProgressBar(m_run);
        // The range 0 to 1 only gives an empty bar to start with; apply() sets the real ranges.
        m_bars[i]->setRange(0, 1);
        m_bars[i]->setValue(0);
        run->addWidget(m_bars[i]);
    }
    p2->addWidget(m_run);
    p2->addStretch(1);
    box->addWidget(m_pages[1], 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const char* stepTexts[] = {"< Geri", "İleri >", "Uygula"};
    for (int i = 0; i < 3; ++i) {
        m_steps[i] = new QPushButton(QString::fromUtf8(stepTexts[i]), this);
        buttons->addWidget(m_steps[i]);
    }
    m_close = new QPushButton(QStringLiteral("KAPAT"), this);
    buttons->addWidget(m_close);
    box->addLayout(buttons);
    resize(900, 600);

    // Loading: items, the empty grid, today's range by order date, the groups.
    const QDate today = m_env.now().date();
    // The items must be loaded before the first recount, which walks m_logic.Items() to fill the
    // totals grid.
    m_logic.Load_Items();
    m_range->blockSignals(true);
    m_range->Set_Min(today);
    m_range->Set_Max(today);
    m_range->blockSignals(false);
    // These two defaults are set before the connects below, so they start no reload; the one call
    // of Prepare_Order_List further down reads them through filter().
    m_basis[0]->setChecked(true);
    m_skipEmpty->setChecked(true);
    Load_MdGroup_List();
    for (QPushButton* b : m_steps)
        b->setEnabled(false);
    // The progress panel stays hidden until apply(), and KAPAT until state 9 arrives, so
    // closeRun() cannot be clicked before there is a dispatch to confirm.
    m_run->hide();
    m_close->hide();
    showPage(0);
    const PravikContext& ctx = *m_env.Ctx;
    for (UCListSelector* w : {m_inlet, m_outlet}) {
        w->setSource(ctx.Caches.Warehouses_List_Source);
        w->setValue(QStringLiteral("001"));
        w->setOpenedHeight(120);
    }
    QStringList couriers;
    // The selector takes its source as "key|text" entries joined by tabs. The part before the
    // first bar is the value to select, so a first entry "12|Van" selects "12".
    for (const auto& c : m_logic.Couriers(m_env.integration(), m_env.Service_Account))
        couriers << c.Key + QLatin1Char('|') + c.Text;
    if (!couriers.isEmpty()) {
        m_courier->setSource(couriers.join(QLatin1Char('\t')));
        m_courier->setValue(couriers.first().section(QLatin1Char('|'), 0, 0));
    }
    m_courier->setOpenedHeight(120);
    Prepare_Order_List();

    connect(m_range, &UCDateRange::DateChanged, this, [this] { Prepare_Order_List(); });
    // Switching the choice toggles both buttons, one off and one on. Acting only on the one that
    // goes on reloads the list once instead of twice.
    for (QRadioButton* b : m_basis)
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Prepare_Order_List();
        });
    connect(m_groups, &QTreeWidget::itemChanged, this, [this] {
        if (!m_filling)
            groupTicked();
    });
    connect(m_orders, &QTreeWidget::itemChanged, this, [this] {
        if (!m_filling)
            recount();
    });
    // clicked comes from the user only, unlike toggled, so the setChecked calls in
    // Prepare_Order_List do not end up here. m_filling holds back the itemChanged signal of each
    // row; without it a list of 50 orders could cause 50 recounts instead of the single one at the
    // end.
    connect(m_all, &QCheckBox::clicked, this, [this](bool on) {
        m_filling = true;
        for (int i = 0; i < m_orders->topLevelItemCount(); ++i)
            m_orders->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        m_filling = false;
        recount();
    });
    connect(m_skipEmpty, &QCheckBox::toggled, this, [this] { Prepare_Order_List(); });
    connect(m_courier, &UCListSelector::ValueChanged, this, &FormMDispatchCreate::courierChanged);
    connect(m_steps[0], &QPushButton::clicked, this, &FormMDispatchCreate::back);
    connect(m_steps[1], &QPushButton::clicked, this, &FormMDispatchCreate::next);
    connect(m_steps[2], &QPushButton::clicked, this, &FormMDispatchCreate::apply);
    connect(m_close, &QPushButton::clicked, this, &FormMDispatchCreate::closeRun);
}

// Covers destruction without a close event, for example when the parent is deleted. m_env is still
// alive here, since members are destroyed after the destructor's body.
FormMDispatchCreate::~FormMDispatchCreate()
{
    detach();
}

// Takes the callback back only if this window registered it, so closing a window that never
// applied leaves a callback set by another window in place. Clearing m_attached makes repeated
// calls harmless: closeRun(), closeEvent() and the destructor can all pass through here.
void FormMDispatchCreate::detach()
{
    if (m_attached && m_env.Router)
        m_env.Router->SetCallBack_Sonexa({});
    m_attached = false;
}

void FormMDispatchCreate::closeEvent(QCloseEvent* event)
{
    detach();
    QWidget::closeEvent(event);
}

// Both pages sit in the same layout, and a hidden widget takes no room there, so the visible page
// fills the space above the buttons.
void FormMDispatchCreate::showPage(int index)
{
    m_pages[0]->setVisible(index == 0);
    m_pages[1]->setVisible(index == 1);
}

// Refills the group tree with nothing ticked and empties m_tickedGroups to match. It does not
// reload the orders; a caller that runs it later must call Prepare_Order_List itself, as the
// constructor does.
void FormMDispatchCreate::Load_MdGroup_List()
{
    // An item built with the tree as its parent belongs to it at once, so the setData and
    // setCheckState calls below emit itemChanged. The flag keeps them from running groupTicked()
    // on a half-filled tree.
    m_filling = true;
    m_groups->clear();
    m_tickedGroups.clear();
    try {
        for (const auto& g : m_logic.Load_MdGroup_List()) {
            // The number is shown padded to three digits, 7 as "007", while the plain number is
            // kept in UserRole for groupTicked() to read back.
            auto* item = new QTreeWidgetItem(m_groups, {QStringLiteral("%1").arg(g.Sequence, 3, 10, QLatin1Char('0')),
                                                        g.Description});
            item->setData(0, Qt::UserRole, qlonglong(g.Sequence));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    } catch (const DbError& e) {
        m_env.error(kCreateTitle, e.message());
    }
    m_filling = false;
}

// Rebuilds the whole selection from the tree instead of adding or removing one group, so it cannot
// drift from the ticks on screen.
void FormMDispatchCreate::groupTicked()
{
    m_tickedGroups.clear();
    for (int i = 0; i < m_groups->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_groups->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            m_tickedGroups.push_back(long(item->data(0, Qt::UserRole).toLongLong()));
    }
    Prepare_Order_List();
}

// Gathers the page 1 choices afresh on each call. The order list and the check in next() both use
// it, so they work on the same groups, dates and basis.
MDispatchCreateLogic::Filter FormMDispatchCreate::filter() const
{
    MDispatchCreateLogic::Filter f;
    f.Groups = m_tickedGroups;
    f.From = m_range->Min();
    f.To = m_range->Max();
    f.Date_Basis = m_basis[1]->isChecked() ? MDispatchCreateLogic::Basis::Target_Date : MDispatchCreateLogic::Basis::Order_Date;
    f.Skip_Empty = m_skipEmpty->isChecked();
    return f;
}

// Rebuilds the order list from the current filter with every order ticked, which discards ticks
// the user had removed. With no group ticked the database is not asked and the list stays empty.
// Either way it ends in recount(), so the totals and the step buttons follow the new list.
void FormMDispatchCreate::Prepare_Order_List()
{
    m_filling = true;
    m_orders->clear();
    m_all->setChecked(false);
    m_all->setEnabled(false);
    if (!m_tickedGroups.empty()) {
        // Matches the rows, which all start ticked; the box can be used only once the query has
        // found rows.
        m_all->setChecked(true);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            const PravikContext& ctx = *m_env.Ctx;
            const size_t style = ctx.Decoded.Application_Style_Index;
            const MDispatchCreateLogic::Order_List list = m_logic.Prepare_Order_List(filter(), m_env.now().date());
            m_all->setEnabled(list.Rows_Found);
            for (const auto& e : list.Entries) {
                QString status;
                // Both the style index and the status are checked against the profile's lists
                // before use; a value outside them leaves the status text empty. The test for a
                // negative status must come before the cast to size_t, which would turn it into a
                // huge index.
                if (style < ctx.Profile.App_Styles.size() && e.Status >= 0
                    && size_t(e.Status) < ctx.Profile.App_Styles[style].OSTDESCS.size())
                    status = ctx.Profile.App_Styles[style].OSTDESCS[size_t(e.Status)];
                auto* item = new QTreeWidgetItem(m_orders, {e.Time_Text, QString::number(e.Sequence), status, e.Customer,
                                                            e.Region, e.Group, grouped(e.Grand_Total)});
                item->setData(0, Qt::UserRole, qlonglong(e.Sequence));
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Checked);
                item->setTextAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
            }
        } catch (const DbError& e) {
            m_env.error(kCreateTitle, e.message());
        }
        QGuiApplication::restoreOverrideCursor();
    }
    m_filling = false;
    recount();
}

// Reads the order numbers from UserRole, not from the displayed text, in the order of the list.
std::vector<long> FormMDispatchCreate::tickedOrders() const
{
    std::vector<long> out;
    for (int i = 0; i < m_orders->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_orders->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            out.push_back(long(item->data(0, Qt::UserRole).toLongLong()));
    }
    return out;
}

// Has m_logic total the ticked orders, then redraws the grid from its items. The result also opens
// or shuts the way to page 2: if nothing was added, or the database failed, added stays false and
// the next button is disabled.
void FormMDispatchCreate::recount()
{
    bool added = false;
    try {
        added = m_logic.Recount(tickedOrders());
    } catch (const DbError& e) {
        m_env.error(kCreateTitle, e.message());
    }
    m_steps[0]->setEnabled(false);
    m_steps[2]->setEnabled(false);
    m_steps[1]->setEnabled(added);
    m_grid->setRowCount(0);
    const ModuleLocalization::Localization& profile = m_env.Ctx->Profile;
    for (const auto& it : m_logic.Items()) {
        // Items() also holds products that the ticked orders do not contain; only those with a
        // positive quantity get a row.
        if (it.Quantity <= 0)
            continue;
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        const QString cells[] = {it.User_Code, it.Description,
                                 Regional::Pattern_Number(it.Quantity, ModuleLocalization::Unit_Format(profile, it.Unit)),
                                 grouped(it.Total_Price), grouped(it.Total_VAT)};
        for (int c = 0; c < 5; ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            if (c >= 2)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(row, c, cell);
        }
    }
}

// Page 2 opens only if the filter yields no ungrouped orders. Otherwise their numbers are listed
// for the user and page 1 stays as it is, as it does after a database error.
void FormMDispatchCreate::next()
{
    std::vector<long> ungrouped;
    try {
        ungrouped = m_logic.Ungrouped_Orders(filter());
    } catch (const DbError& e) {
        m_env.error(kCreateTitle, e.message());
        return;
    }
    if (!ungrouped.empty()) {
        QStringList numbers;
        for (long n : ungrouped)
            numbers << QString::number(n);
        m_env.error(kCreateTitle, QStringLiteral("Tercih ettiğiniz tarih aralığı içinde, gruplandırılmamış siparişler mevcut.\n"
                                           "İşlemin doğru yürümesi için lütfen bu siparişleri gözden geçirin.\n"
                                           "Sipariş numaraları aşağıda sıralanmıştır\n\n")
                                + numbers.join(QStringLiteral(", ")));
        return;
    }
    showPage(1);
    m_steps[0]->setEnabled(true);
    m_steps[2]->setEnabled(true);
    m_steps[1]->setEnabled(false);
}

void FormMDispatchCreate::back()
{
    showPage(0);
    m_steps[0]->setEnabled(false);
    m_steps[2]->setEnabled(false);
    m_steps[1]->setEnabled(true);
}

// Proposes the courier's own warehouse as the inlet. The number is padded to the form of the
// initial "001", so 12 becomes "012"; a courier without a warehouse leaves the inlet unchanged.
void FormMDispatchCreate::courierChanged()
{
    try {
        if (const std::optional<long> warehouse = m_logic.Courier_Warehouse(m_courier->Value().toLong()))
            m_inlet->setValue(QStringLiteral("%1").arg(*warehouse, 3, 10, QLatin1Char('0')));
    } catch (const DbError& e) {
        m_env.error(kCreateTitle, e.message());
    }
}

// Runs the dispatch from the choices on both pages. The request is filled before the controls are
// locked and events are processed, so nothing handled in between can alter what is written.
void FormMDispatchCreate::apply()
{
    MDispatchCreateLogic::Apply_Request r;
    r.Courier = m_courier->Value().toLong();
    r.Inlet_WareHouse = m_inlet->Value().toLong();
    r.Outlet_WareHouse = m_outlet->Value().toLong();
    r.Operator = m_env.Ctx->Operator_Sequence;
    r.Today = m_env.now().date();
    r.Orders = tickedOrders();
    r.Integration = m_env.integration();
    for (QPushButton* b : m_steps)
        b->hide();
    for (UCListSelector* w : {m_courier, m_inlet, m_outlet})
        w->setEnabled(false);
    m_run->show();
    const int orders = int(r.Orders.size());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy animation, so the maximum
    // is at least 1 even with no items or orders.
    m_bars[0]->setRange(0, std::max(1, int(m_logic.Items().size())));
    m_bars[1]->setRange(0, std::max(1, orders));
    m_bars[2]->setRange(0, std::max(1, orders));
    // Apply() blocks the UI thread, so the pending layout and paint events are handled first to
    // bring the panel on screen. User input is left out and cannot start anything here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The web router holds its queue while the dispatch is written, so its pass sees it whole.
    if (r.Integration && m_env.Router)
        m_env.Router->Pause_Sonexa();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const MDispatchCreateLogic::Apply_Result result = m_logic.Apply(r);
    QGuiApplication::restoreOverrideCursor();
    if (result.Status != MDispatchCreateLogic::Outcome::Applied) {
        if (r.Integration && m_env.Router)
            m_env.Router->Restart_Sonexa();
        // Nothing was written: the operator chooses again.
        m_run->hide();
        for (QPushButton* b : m_steps)
            b->show();
        for (UCListSelector* w : {m_courier, m_inlet, m_outlet})
            w->setEnabled(true);
        // Another dispatch holds some of the orders, so the list is out of date: the user returns
        // to page 1 and it is read again. After other failures the choices remain valid and page 2
        // stays open for another try.
        if (result.Status == MDispatchCreateLogic::Outcome::Taken) {
            m_env.error(kCreateTitle, QStringLiteral("Seçilen siparişlerin bazıları başka bir sevkiyata atanmış; listeyi yenileyin."));
            back();
            Prepare_Order_List();
        } else {
            m_env.error(kCreateTitle, result.Message);
            m_steps[0]->setEnabled(true);
            m_steps[2]->setEnabled(true);
        }
        return;
    }
    m_dispatch = result.Dispatch;
    m_bars[0]->setValue(m_bars[0]->maximum());
    m_bars[1]->setValue(m_bars[1]->maximum());
    m_rejected = false;
    if (r.Integration && m_env.Router) {
        // The third bar follows the orders the router sends.
        m_bars[2]->setValue(0);
        // The router keeps the function and may call it after the window is gone; the QPointer is
        // null by then and the call does nothing.
        QPointer<FormMDispatchCreate> self(this);
        m_env.Router->SetCallBack_Sonexa([self](int state) {
            if (self)
                self->CallBack_Sonexa_Send_Progress(state);
        });
        // The callback is in place before the restart, so no report of the new pass is missed.
        m_attached = true;
        m_env.Router->Restart_Sonexa();
    } else {
        m_bars[2]->setValue(m_bars[2]->maximum());
        // With no router pass to wait for, the end is reported directly, which shows KAPAT.
        CallBack_Sonexa_Send_Progress(9);
    }
}

// State 1 moves the third bar one step and stops at its maximum: with three orders, three reports
// fill it and a fourth changes nothing. State 2 is remembered until closeRun(), where it prevents
// the confirmation.
void FormMDispatchCreate::CallBack_Sonexa_Send_Progress(int state)
{
    switch (state) {
    case 1:
        if (m_bars[2]->value() < m_bars[2]->maximum())
            m_bars[2]->setValue(m_bars[2]->value() + 1);
        repaint();
        break;
    case 2: m_rejected = true; break;
    case 9: m_close->show(); break;
    default: break;
    }
}

// Confirms the dispatch unless an order was rejected. A failed confirmation is shown but does not
// keep the window open. The callback is taken back and the list page told before close(), which
// lets Qt delete the window.
void FormMDispatchCreate::closeRun()
{
    try {
        if (!m_rejected)
            m_logic.Confirm(m_dispatch);
    } catch (const DbError& e) {
        m_env.error(kCreateTitle, e.message());
    }
    detach();
    if (Closed_With_Dispatch)
        Closed_With_Dispatch(m_dispatch);
    close();
}
