/*
 * Runs the report screen: filters on the left, the finished table on the right.
 * Set_Selection_Window picks the filter controls for a report code and records them in m_slots,
 * and Layout_Filter_Panel places them. Run_Report gathers the values through readFilters, hands
 * them to m_logic and passes the resulting table to showTable, whose model also serves sorting and
 * printing. The controls are created once and shared by all reports, so hideAll must detach the
 * old ones before new slots are filled. Controls in no slot have no parent, and the destructor
 * deletes them.
 */
#include "UCReports.h"

#include "Database.h"
#include "GridColumnFitter.h"
#include "PravikContext.h"
#include "ReportGridModel.h"
#include "ReportHandOff.h"
#include "ReportWorkers.h"
#include "UCCustomerSelector.h"
#include "UCDBTreeSelector.h"
#include "UCDateRange.h"
#include "UCListSelector.h"
#include "UCStockCodeSelector.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Limits of the filter pane as a share of the splitter's width: at 1000 pixels it stays between
// 150 and 400.
constexpr double kMinRatio = 0.15;
constexpr double kMaxRatio = 0.40;

// Tied to a block, so the cursor is restored on every way out of it, exceptions included.
struct Wait_Cursor {
    Wait_Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Wait_Cursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The order of the build calls matters: buildOptionPanels puts m_dateRange2 into a panel, so
// buildFilterControls must have created it, and hideAll needs both to be done.
UCReports::UCReports(PravikContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal);
    outer->addWidget(m_splitter);

    buildCasesPane();
    buildViewerPane();
    buildFilterControls();
    buildOptionPanels();

    connect(m_run, &QPushButton::clicked, this, &UCReports::Run_Report);
    connect(m_print, &QPushButton::clicked, this, &UCReports::Send_Report_To_Viewer);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &UCReports::Sort_Report_Grid);

    // A replaceable function, so an owner can take the errors elsewhere instead of opening a modal
    // box. The callers test it first, as it may be set empty.
    Show_Error = [this](const QString& text) { QMessageBox::critical(this, QStringLiteral("Ordolin"), text); };
    // Gives each radio group its first choice at once, so checkedId() has a valid answer before a
    // report is selected.
    hideAll();
    m_filters->hide();
    m_run->hide();
}

void UCReports::buildCasesPane()
{
    // The left pane: the prompt, the report's caption and its filter panel.
    auto* cases = new QWidget;
    cases->setObjectName(QStringLiteral("pCases"));
    auto* casesLayout = new QVBoxLayout(cases);
    m_label1 = new QLabel(QStringLiteral("Lütfen listeden bir rapor seçin"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignHCenter);
    casesLayout->addWidget(m_label1);
    m_filters = new QWidget;
    m_filters->setObjectName(QStringLiteral("pFilters"));
    // Stays empty here; Layout_Filter_Panel refills it for each report.
    m_filterLayout = new QVBoxLayout(m_filters);
    m_filterLayout->setContentsMargins(16, 8, 20, 8);
    casesLayout->addWidget(m_filters);
    m_run = new QPushButton(QStringLiteral("Raporu Hazırla"));
    m_run->setObjectName(QStringLiteral("isButton1"));
    casesLayout->addWidget(m_run, 0, Qt::AlignHCenter);
    // Takes the spare height, so the filters and the run button stay at the top of the pane.
    casesLayout->addStretch();
    m_splitter->addWidget(cases);
}

void UCReports::buildViewerPane()
{
    // The right pane: title, print button and grid.
    auto* viewer = new QWidget;
    viewer->setObjectName(QStringLiteral("pViewer"));
    auto* viewerLayout = new QVBoxLayout(viewer);
    auto* top = new QHBoxLayout;
    m_header = new QLabel;
    m_header->setObjectName(QStringLiteral("LabelHeader"));
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    // A long title wraps beside the button instead of running under it on a narrow screen.
    m_header->setWordWrap(true);
    top->addWidget(m_header, 1);
    m_print = new QPushButton(QStringLiteral("Yazdır"));
    m_print->setObjectName(QStringLiteral("bPrint"));
    top->addWidget(m_print);
    viewerLayout->addLayout(top);
    // Once a report is selected, this label and the grid take turns: one is hidden whenever the
    // other is shown.
    m_empty = new QLabel(QStringLiteral("Henüz Rapor Oluşturulmadı"));
    m_empty->setAlignment(Qt::AlignCenter);
    viewerLayout->addWidget(m_empty, 1);
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewerLayout->addWidget(m_grid, 1);
    m_splitter->addWidget(viewer);
    // Extra window width goes to the viewer; the filter pane has no stretch and keeps its size.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({270, 730});
    // A dragged handle is corrected at once. setSizes does not emit this signal, so the correction
    // does not call itself again.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { fitFilterPane(m_splitter->sizes().value(0)); });
}

// The controls are created without a parent and get one only while they sit in a slot. The
// connection may be null here.
void UCReports::buildFilterControls()
{
    Database* db = m_ctx.DB_Connection.get();
    // The filter controls.
    m_dateRange1 = new UCDateRange;
    m_dateRange2 = new UCDateRange;
    // Each source is a run of key|text entries parted by tabs. The position is what the rest of
    // the class relies on: 0 courier, 1 cash box, 2 dispatch group, 3 order source, 4 operation, 5
    // warehouse, 6 fiche type.
    const QStringList listSources{
        courierSource(),
        Cash_Box_List_Source(db),
        m_ctx.MDGroups.MDGroups_List_Source,
        QStringLiteral("0|Tüm Kaynaklardan Gelen Siparişler\t1|Telefonla Gelen Siparişler\t2|Masa Servis Siparişleri\t"
                       "3|Sıcak Satış Siparişleri\t4|Yemek Sepeti Siparişleri\t5|Çizelgeli Siparişler"),
        QStringLiteral("00|Tüm Hareketler\t01|Cari Hesaptan Tahsilatlar\t02|Cari Hesaba Tediyeler (Ödeme)\t"
                       "03|Personele Verilen Avanslar\t04|Personelin Merkez Kasaya Ödemeleri\t"
                       "05|Genel Gider Ödemeleri (Masraf)\t06|Sair Amaçla Kasadan Çekilenler\t"
                       "07|Sair Amaçla Kasaya Yatırılanlar"),
        QStringLiteral("000|Tüm Depolar")
            + (m_ctx.Caches.Warehouses_List_Source.isEmpty() ? QString()
                                                              : QLatin1Char('\t') + m_ctx.Caches.Warehouses_List_Source),
        QStringLiteral("99|Tüm Fişler\t00|Satış Hareketleri\t01|Stok Çıkış Fişleri\t02|Stok Giriş Fişleri\t"
                       "03|İade (Depodan) Fişleri\t04|İade (Depoya) Fişleri\t09|Depolar Arası Sevk Fişleri\t"
                       "08|Sayım Açılış Fişleri"),
    };
    // Start values by the same positions, such as "999" for all orders in the courier list and
    // "99" for all fiches. A new list needs an entry in both.
    const QStringList listValues{"999", "XX", "000", "0", "00", "000", "99"};
    for (int i = 0; i < 7; ++i) {
        auto* list = new UCListSelector;
        // Object names count from 1 while m_lists counts from 0, so m_lists[0] is UCListSelector1.
        list->setObjectName(QStringLiteral("UCListSelector%1").arg(i + 1));
        list->setOpenedHeight(120);
        list->setSource(listSources[i]);
        list->setValue(listValues[i]);
        m_lists[size_t(i)] = list;
    }
    m_region = new UCDBTreeSelector(&m_ctx.Code_Trees);
    m_region->setRootSelectable(true);
    m_region->setSource(QStringLiteral("REGIONS"));
    for (int i = 0; i < 4; ++i)
        m_stock[size_t(i)] = new UCStockCodeSelector(db);
    // The selector needs a live Database reference, so it is made only with a connection.
    // Otherwise report 202 has nothing in slot 0 and offers neither filters nor a run button.
    if (db)
        m_customer = new UCCustomerSelector(*db, m_ctx.Profile.Phone_Display_Mask, m_ctx.Profile.Phone_Valid_Masks);
}

// The position of a text in its list becomes the button's id, and readFilters passes that id on as
// the filter value. Reordering the texts therefore changes what a report is asked for.
void UCReports::buildOptionPanels()
{
    QButtonGroup* g = nullptr;
    optionPanel(QStringLiteral("pStatus"),
                {"Tüm Siparişler", "Açık Siparişler", "Kapalı Siparişler", "İptal Siparişler"}, &g);
    optionPanel(QStringLiteral("pTarih"), {"Sipariş Tarihine Göre Sorgula", "Hedef Teslim Tarihine Göre Sorgula"}, &g);
    optionPanel(QStringLiteral("pDagilim"),
                {"Genel ürün sipariş dağılımları", "Bölge bazında ürün sipariş dağılımları",
                 "Departman bazında ürün sipariş dağılımları", "Müşteri bazında ürün sipariş dağılımları",
                 "Teslimatçı bazında ürün sipariş dağılımları"},
                &g);
    optionPanel(QStringLiteral("pToplam"),
                {"Bölge bazında sipariş adetleri ve toplamları", "Departman bazında sipariş adetleri ve toplamları",
                 "Teslimatçı bazında sipariş adetleri ve toplamları"},
                &g);
    QWidget* cari = optionPanel(QStringLiteral("pCari"),
                                {"Tüm Cari Hesaplar", "Borçlu Cari Hesaplar", "Alacaklı Cari Hesaplar"}, &g);
    {
        auto* layout = static_cast<QVBoxLayout*>(cari->layout());
        // A group of its own, so the choice between cumulative and periodic totals is independent
        // of the account choice above it in the same panel.
        auto* option1 = new QButtonGroup(cari);
        const QStringList texts{QStringLiteral("Kümülatif Toplam"), QStringLiteral("Dönemsel Toplam")};
        for (int i = 0; i < 2; ++i) {
            auto* b = new QRadioButton(texts[i]);
            option1->addButton(b, i);
            layout->addWidget(b);
        }
        // The date range now belongs to the pCari panel and is deleted with it, which is why the
        // destructor does not list it.
        layout->addWidget(m_dateRange2);
        m_groups[QStringLiteral("Option1")] = option1;
        // idClicked comes from user clicks only, not from setChecked. hideAll therefore has to
        // disable the range itself when it resets the choice.
        connect(option1, &QButtonGroup::idClicked, this, [this](int id) { m_dateRange2->Set_Enabled(id == 1); });
    }
    optionPanel(QStringLiteral("pEgilim"),
                {"Müşteri Ortalama Sipariş Sıklığı (Eğilimi) Raporu", "Ortalama Sipariş Eğilimini Aşan Müşteriler",
                 "15+ Gündür Sipariş Vermeyenler", "30+ Gündür Sipariş Vermeyenler", "60+ Gündür Sipariş Vermeyenler",
                 "Hiç Sipariş Vermeyenler"},
                &g);
    optionPanel(QStringLiteral("pStockList"), {"Tüm Stoklar", "Hareket Gören  Stoklar", "Bakiye Veren  Stoklar"}, &g);
    optionPanel(QStringLiteral("pVatBelgium"),
                {"[]Hareket Görmemiş Ürünler Listelenmesin", "[]Ürün Satışları Toplamları", "[]KDV Tahakkuk Toplamları"},
                &g);
    optionPanel(QStringLiteral("pCaprazSatis"), {"Toplam Sipariş Sayısı", "Sipariş Edilen Toplam Miktar"}, &g);
    optionPanel(QStringLiteral("pXRap"), {"[]Günlük Cari Bakiyeleri Liste", "[]Sipariş Faaliyet Raporunu Listele"}, &g);
    m_detail = new QCheckBox(QStringLiteral("Tahsilat Ayrıntısı Raporla"));
    m_detail->hide();
}

// A control in a slot is a child of m_filters and goes with the widget tree. The parent test
// leaves those to Qt, so nothing is deleted twice.
UCReports::~UCReports()
{
    // Controls that no slot holds now have no parent of ours.
    for (auto* w : std::initializer_list<QWidget*>{m_dateRange1, m_region, m_customer})
        if (w && !w->parent())
            delete w;
    for (auto* w : m_lists)
        if (!w->parent())
            delete w;
    for (auto* w : m_stock)
        if (!w->parent())
            delete w;
    for (auto* w : m_panels)
        if (!w->parent())
            delete w;
    delete m_detail;
}

// An option panel: radio buttons of one group, or check boxes (texts starting "[]", ticked).
QWidget* UCReports::optionPanel(const QString& name, const QStringList& options, QButtonGroup** group)
{
    auto* panel = new QWidget;
    panel->setObjectName(name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QButtonGroup(panel);
    for (int i = 0; i < options.size(); ++i) {
        if (options[i].startsWith(QLatin1String("[]"))) {
            auto* check = new QCheckBox(options[i].mid(2));
            check->setProperty("defaultChecked", true);
            // Check boxes stay out of the button group. They are collected here so that hideAll
            // can tick them again.
            m_checks.push_back(check);
            layout->addWidget(check);
            continue;
        }
        auto* b = new QRadioButton(options[i]);
        buttons->addButton(b, i);
        layout->addWidget(b);
    }
    // Registered by name, because Set_Selection_Window finds the panel and readFilters finds the
    // group through the same string.
    m_groups[name] = buttons;
    m_panelByName[name] = panel;
    m_panels.push_back(panel);
    *group = buttons;
    return panel;
}

// An unknown name gives null, and readFilters uses the result without a test, so the names there
// must match those in buildOptionPanels.
QButtonGroup* UCReports::optionGroup(const QString& panel) const
{
    const auto it = m_groups.find(panel);
    return it == m_groups.end() ? nullptr : it->second;
}

QString UCReports::courierSource() const
{
    // The separating tab is added only when there are couriers, so an empty cache does not leave
    // an empty entry at the end.
    const QString& porters = m_ctx.Caches.Porter_Only_List_Source;
    return QStringLiteral("999|Tüm Siparişler\t000|Teslimatçı Seçilmemiş Siparişler")
           + (porters.isEmpty() ? QString() : QLatin1Char('\t') + porters);
}

// The courier list is built from the cached porters, so the cache has to be up to date before this
// call; only the cash boxes are read from the database.
void UCReports::Refresh_Couriers()
{
    m_lists[0]->Refresh_Source(courierSource());
    try {
        m_lists[1]->Refresh_Source(Cash_Box_List_Source(m_ctx.DB_Connection.get()));
    } catch (const DbError&) {
        // The cash boxes stay as read before; the next change or start reads them again.
    }
}

QString UCReports::Cash_Box_List_Source(Database* db)
{
    QString source = QStringLiteral("XX|Tüm Kasalar\t00|Merkez Kasa");
    // Without a connection the list still offers all boxes and the central box.
    if (!db)
        return source + QLatin1Char('\t');
    // Employee 0 is the central box, listed once as "Merkez Kasa".
    QSqlQuery q = db->query(QStringLiteral("SELECT EMP_Sequence, EMP_Name FROM EMPLOYEES WHERE EMP_Sequence <> 0 AND EMP_Can_Toll_Collect = ")
                            + db->dialect().sqlTrue());
    // The employee number is padded to two digits, so employee 7 gets the key "07"; a longer
    // number such as 123 stays whole.
    while (q.next())
        source += QStringLiteral("\t%1|Per.Kas. : %2").arg(q.value(0).toInt(), 2, 10, QLatin1Char('0')).arg(q.value(1).toString());
    return source;
}

// Takes the current controls out of the filter pane without deleting them and puts the options
// back to their defaults. It works on m_slots, so it must run before the slots are cleared.
void UCReports::hideAll()
{
    for (Filter_Slot& s : m_slots)
        if (s.control) {
            // Hidden before it loses its parent, as a widget without a parent is a window of its
            // own.
            s.control->hide();
            s.control->setParent(nullptr);
        }
    for (auto& [name, group] : m_groups) {
        // A panel made only of check boxes has an empty group, so button 0 can be null.
        if (QAbstractButton* first = group->button(0))
            first->setChecked(true);
    }
    for (QCheckBox* c : m_checks)
        c->setChecked(true);
    // Matches the reset above: the cumulative choice has id 0, and the second range counts only
    // for id 1.
    m_dateRange2->Set_Enabled(false);
    m_detail->hide();
}

// Starts the screen afresh for one report: the earlier result is dropped and the options return to
// their defaults. The list selectors and m_dateRange1 are not reset, so their values carry over. A
// code without a case below shows its title but no filters and no run button.
void UCReports::Set_Selection_Window(int code, const QString& title)
{
    m_code = code;
    hideAll();
    m_run->hide();
    m_header->clear();
    m_label1->setText(title);
    m_grid->hide();
    // The view lets go of the model before the model is deleted.
    m_grid->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    m_empty->show();
    m_print->hide();
    m_filters->hide();
    // Comes after hideAll, which needs the old entries to detach their controls.
    m_slots = {};

    // Only records the choice; nothing is placed until Layout_Filter_Panel runs. With stretch set
    // the control fills the pane's width.
    const auto put = [this](int slot, const QString& caption, QWidget* control, bool stretch = false) {
        m_slots[size_t(slot)] = {caption, control, stretch};
    };
    // at() throws for a name that buildOptionPanels did not register, so a mistyped name shows up
    // at once.
    const auto panel = [this](const char* name) { return m_panelByName.at(QString::fromLatin1(name)); };
    const bool console = m_ctx.Is_Console_Mode;
    const bool massDispatch = m_ctx.Decoded.MassDispatch_Mode;
    m_region->setRootSelectable(true);
    switch (code) {
    case 106:
    case 107:
        // The two reports differ only in this panel, and readFilters chooses between the same two
        // groups by the code.
        put(0, QStringLiteral("Rapor Seçenekleri"), panel(code == 106 ? "pDagilim" : "pToplam"));
        put(1, QStringLiteral("Tarih Aralığı"), m_dateRange1);
        put(2, {}, panel("pTarih"));
        put(3, QStringLiteral("Kapsam"), panel("pStatus"));
        break;
    case 111:
    case 112:
        put(0, QStringLiteral("Tarih Aralığı"), m_dateRange1);
        put(1, QStringLiteral("Teslimatçı"), m_lists[0], true);
        put(2, QStringLiteral("Bölge"), m_region, true);
        put(3, QStringLiteral("Liste Kapsamı"), panel("pStatus"));
        if (console)
            put(4, QStringLiteral("Sipariş Kaynağı"), m_lists[3], true);
        break;
    case 113:
        put(0, QStringLiteral("Tarih Aralığı"), m_dateRange1);
        // m_stock[0] is shared by several reports and switched between single code and code range,
        // so each report using it sets the mode itself.
        m_stock[0]->SetForSingleCode();
        put(1, QStringLiteral("Ürün"), m_stock[0], true);
        put(2, QStringLiteral("Liste Kapsamı"), panel("pStatus"), true);
        break;
    case 150:
    case 151:
        put(0, QStringLiteral("Teslim Tarih Aralığı"), m_dateRange1);
        // In this mode orders are narrowed by dispatch group, which takes the place of both
        // courier and region.
        if (massDispatch) {
            put(1, QStringLiteral("Sevkiyat Grubu"), m_lists[2], true);
        } else {
            put(1, QStringLiteral("Teslimatçı"), m_lists[0], true);
            put(2, QStringLiteral("Bölge"), m_region, true);
        }
        break;
    case 201:
        put(0, QStringLiteral("Bölge"), m_region, true);
        put(1, QStringLiteral("Kapsam"), panel("pCari"));
        break;
    case 202:
        put(0, QStringLiteral("Cari Hesap"), m_customer, true);
        put(1, QStringLiteral("Tarih Aralığı"), m_dateRange1);
        break;
    case 203:
        put(0, QStringLiteral("Bölge"), m_region, true);
        break;
    case 301:
        put(0, QStringLiteral("Seçenekler"), panel("pEgilim"));
        break;
    case 302:
        put(0, QStringLiteral("Sorgulama Tarih Aralığı"), m_dateRange1);
        // The four products fill slots 1 to 4 and only the first has a caption, so they read as
        // one block; the options follow in slot 5.
        for (int i = 0; i < 4; ++i) {
            m_stock[size_t(i)]->SetForSingleCode();
            put(1 + i, i == 0 ? QStringLiteral("Karşılaştırılacak Ürünler") : QString(), m_stock[size_t(i)], true);
        }
        put(5, QStringLiteral("Kısaylama"), panel("pCaprazSatis"));
        break;
    case 401:
        put(0, QStringLiteral("Tarih Aralığı"), m_dateRange1);
        put(1, QStringLiteral("Kasa"), m_lists[1], true);
        break;
    case 402:
        put(0, QStringLiteral("Tarih Aralığı"), m_dateRange1);
        put(1, QStringLiteral("Kasa"), m_lists[1], true);
        put(2, QStringLiteral("İşlem Türü"), m_lists[4], true);
        break;
    case 403:
        put(0, QStringLiteral("Tarih Aralığı"), m_dateRange1);
        put(1, {}, panel("pXRap"));
        break;
    case 410:
    case 411:
        put(0, QStringLiteral("Tahakkuk Tarih Aralığı"), m_dateRange1);
        break;
    case 412:
        put(0, QStringLiteral("Tahakkuk Tarih Aralığı"), m_dateRange1);
        put(1, QStringLiteral("Rapor Kapsamı"), panel("pVatBelgium"));
        break;
    case 501:
    case 502:
        m_stock[0]->SetForMultiCode();
        put(0, QStringLiteral("Stok Kod Aralığı"), m_stock[0], true);
        put(1, QStringLiteral("Rapor Kapsamı"), panel("pStockList"));
        if (code == 502)
            put(2, QStringLiteral("Kesit Tarihi"), m_dateRange1);
        break;
    case 503:
        m_stock[0]->SetForSingleCode();
        put(0, QStringLiteral("Stok Kodu"), m_stock[0], true);
        put(1, QStringLiteral("Tarih Aralığı"), m_dateRange1);
        put(2, QStringLiteral("Depo"), m_lists[5], true);
        break;
    case 504:
        put(0, QStringLiteral("Tarih Aralığı"), m_dateRange1);
        put(1, QStringLiteral("Fiş Türü"), m_lists[6], true);
        break;
    default:
        break;
    }
    // Each case fills slot 0, so an empty one means an unhandled code or a control that was not
    // created.
    if (m_slots[0].control) {
        // Must come before the pane is fitted, since the width needed depends on the controls now
        // in the layout.
        Layout_Filter_Panel();
        m_filters->show();
        m_run->show();
        // An options panel's longest choice was cut at the splitter.
        fitFilterPane(m_splitter->sizes().value(0));
        // The report can run only when its worker exists.
        m_run->setEnabled(ReportWorkers::Dispatch_Table().count(code) > 0);
    }
}

// Widens the pane to what its content needs, within the two ratios. With a total of 1000 and left
// = 270, a content width of 320 gives 320, while 500 is cut to 400.
void UCReports::fitFilterPane(int left)
{
    const QList<int> sizes = m_splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The sizes can still be zero before the splitter is laid out, and then there is nothing to
    // divide.
    if (total <= 0)
        return;
    const int most = int(kMaxRatio * total);
    const int needed = std::min(m_splitter->widget(0)->minimumSizeHint().width(), most);
    left = std::clamp(std::max(left, needed), int(kMinRatio * total), most);
    // Skipped when nothing changes, so an ordinary drag within the limits is left alone.
    if (left != sizes.value(0))
        m_splitter->setSizes({left, total - left});
}

// Slots 0 to 5: an orange caption band over each captioned control, in slot order, so that
// an opened list of an upper slot lies above the slots below it.
void UCReports::Layout_Filter_Panel()
{
    // Empties the layout. Only the caption bands are deleted, as they are made anew each time;
    // deleting a layout item does not delete the control it holds.
    while (QLayoutItem* item = m_filterLayout->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w->property("captionBand").toBool())
            delete w;
        delete item;
    }
    for (int i = 0; i <= 5; ++i) {
        const Filter_Slot& s = m_slots[size_t(i)];
        if (!s.control)
            continue;
        if (!s.caption.isEmpty()) {
            // No gap above the first band, only between blocks; a control without a caption
            // follows directly on the one above.
            if (i > 0)
                m_filterLayout->addSpacing(12);
            auto* band = new QLabel(s.caption);
            band->setProperty("captionBand", true);
            band->setStyleSheet(QStringLiteral("background: rgb(254, 160, 45); color: white; font-weight: bold; "
                                               "padding: 2px 9px;"));
            m_filterLayout->addWidget(band);
        }
        // An empty alignment lets the control take the full width, while AlignLeft keeps it at its
        // own size.
        m_filterLayout->addWidget(s.control, 0, s.stretch ? Qt::Alignment() : Qt::AlignLeft);
        // Needed because hideAll hid the control, and a widget hidden explicitly stays hidden
        // under a new parent.
        s.control->show();
    }
    // raise() puts a widget above its siblings, so going down to slot 0 leaves the first slot on
    // top.
    for (int i = 10; i >= 0; --i)
        if (m_slots[size_t(i)].control)
            m_slots[size_t(i)].control->raise();
}

// Reads the controls whether or not the current report shows them; options not shown hold the
// defaults from hideAll. Which values count depends on f.code.
ReportFilters UCReports::readFilters() const
{
    ReportFilters f;
    f.code = m_code;
    // A first value only: for 301, 302, 501 and 502 it is replaced further down by the choice from
    // their own panel.
    f.option = m_code == 107 ? optionGroup(QStringLiteral("pToplam"))->checkedId()
                             : optionGroup(QStringLiteral("pDagilim"))->checkedId();
    f.min = m_dateRange1->Min();
    f.max = m_dateRange1->Max();
    f.dateBasis = optionGroup(QStringLiteral("pTarih"))->checkedId();
    f.status = optionGroup(QStringLiteral("pStatus"))->checkedId();
    f.courierKey = m_lists[0]->Value();
    f.regionCode = m_region->Value();
    f.orderSourceKey = m_lists[3]->Value();
    f.groupKey = m_lists[2]->Value();
    f.cashBoxKey = m_lists[1]->Value();
    f.operationKey = m_lists[4]->Value();
    // Only these two reports have check boxes. The values follow the order of the boxes in the
    // panel: two for 403, three for 412.
    if (m_code == 403 || m_code == 412)
        for (const QCheckBox* c : m_panelByName.at(m_code == 403 ? QStringLiteral("pXRap") : QStringLiteral("pVatBelgium"))
                                      ->findChildren<QCheckBox*>())
            f.checks << c->isChecked();
    for (const auto& p : m_ctx.Decoded.Pay_Type_List)
        f.payTypeNames << p.Name;
    f.item = m_stock[0]->result();
    // The first product is f.item and the others follow one place behind: moreItems[0] comes from
    // m_stock[1]. moreItems must therefore be no longer than the remaining three selectors.
    for (size_t i = 0; i < f.moreItems.size(); ++i)
        f.moreItems[i] = m_stock[i + 1]->result();
    if (m_code == 301 || m_code == 302)
        f.option = optionGroup(m_code == 301 ? QStringLiteral("pEgilim") : QStringLiteral("pCaprazSatis"))->checkedId();
    if (m_code == 501 || m_code == 502)
        f.option = optionGroup(QStringLiteral("pStockList"))->checkedId();
    f.warehouseKey = m_lists[5]->Value();
    f.ficheTypeKey = m_lists[6]->Value();
    f.accountMode = optionGroup(QStringLiteral("pCari"))->checkedId();
    // Id 1 is the periodic total, the same choice that enables the second date range.
    f.periodic = optionGroup(QStringLiteral("Option1"))->checkedId() == 1;
    f.min2 = m_dateRange2->Min();
    f.max2 = m_dateRange2->Max();
    // 0 stands for no customer selector, which is the case without a connection.
    f.customer = m_customer ? m_customer->Value() : 0;
    f.massDispatchMode = m_ctx.Decoded.MassDispatch_Mode;
    f.styleIndex = m_ctx.Decoded.Application_Style_Index;
    // The index is checked against the array's bounds before the style is read; outside them the
    // quantity captions stay empty.
    if (f.styleIndex >= 0 && f.styleIndex < ModuleLocalization::kMaxStyles) {
        const auto& style = m_ctx.Profile.App_Styles[size_t(f.styleIndex)];
        // Takes the first three captions that are not blank, so later ones move up: blank, A, B
        // gives A, B.
        for (const QString& caption : style.QTYDESCS)
            if (!caption.trimmed().isEmpty() && f.quantityCaptions.size() < 3)
                f.quantityCaptions << caption;
    }
    // Only a pointer into m_ctx, so the filters must not outlive the context.
    f.profile = &m_ctx.Profile;
    return f;
}

void UCReports::Run_Report()
{
    if (!m_ctx.DB_Connection)
        return;
    ReportCentreLogic::Run_Result r;
    {
        // The inner block ends the wait cursor before an error box can open.
        Wait_Cursor wait;
        r = m_logic.Run_Report(*m_ctx.DB_Connection, readFilters());
    }
    if (r.status == ReportCentreLogic::Run_Result::Failed || r.status == ReportCentreLogic::Run_Result::Refused) {
        // m_logic decides whether a failed run also removes the earlier result; without clearGrid
        // the old table stays on screen and can still be printed.
        if (r.clearGrid) {
            m_header->clear();
            m_grid->hide();
            m_grid->setModel(nullptr);
            delete m_model;
            m_model = nullptr;
            m_print->hide();
            m_empty->show();
        }
        if (Show_Error)
            Show_Error(r.message);
        return;
    }
    // A run that ends without a table and without an error leaves the screen as it was.
    if (r.table)
        showTable(std::move(*r.table));
}

// A run's grid is shown only once it is complete; the previous one goes then.
void UCReports::showTable(ReportTable::Table table)
{
    // The title must be read before the table is moved into the model; after that the contents are
    // reached through m_model->table().
    m_header->setText(table.title);
    auto* model = new ReportGridModel(std::move(table), this);
    // The view gets the new model first and the old one is deleted afterwards, so the view never
    // holds a deleted model.
    m_grid->setModel(model);
    delete m_model;
    m_model = model;
    // The header still carries the mark of a sort on the previous table, which says nothing about
    // this one.
    m_grid->horizontalHeader()->setSortIndicatorShown(false);
    // Shares of the grid's width less 22 pixels; numbers, amounts and dates are never cut, the
    // text columns give way for them.
    const ReportTable::Table& shown = m_model->table();
    std::vector<GridColumnFit::Column> columns;
    if (!shown.widths.empty())
        for (int c = 0; c < shown.columns(); ++c) {
            // types holds one letter for each column. 'T' or a missing letter means text, which
            // may be narrowed; any other letter protects the column from being cut. A missing
            // width counts as 0.
            const bool text = c >= shown.types.size() || shown.types.at(c) == QLatin1Char('T');
            columns.push_back({size_t(c) < shown.widths.size() ? shown.widths[size_t(c)] : 0.0, 0, !text});
        }
    GridColumnFitter* fitter = GridColumnFitter::Attach(m_grid);
    fitter->setColumns(std::move(columns), 22);
    fitter->Measure();
    m_empty->hide();
    m_grid->show();
    m_print->show();
}

void UCReports::Sort_Report_Grid(int column)
{
    if (!m_model || !m_logic.Sort_Enabled())
        return;
    // Read before the sort runs, so the arrow shows the direction m_logic held for this click,
    // even if sorting changes it.
    const bool descending = m_logic.Sort_Descending();
    // When the sort reports that nothing was done, the old mark stays.
    if (!m_model->apply([&](ReportTable::Table& t) { return m_logic.Sort_Report_Grid(t, column); }))
        return;
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The sort mark and the bold closing row take room of their own.
    GridColumnFitter::Attach(m_grid)->Measure();
}

// Works from the model's table, the same one Sort_Report_Grid reorders, so the report is handed
// over in the order shown on screen.
void UCReports::Send_Report_To_Viewer()
{
    if (!m_model)
        return;
    ReportHandOff::Result r;
    {
        Wait_Cursor wait;
        r = ReportHandOff::Send_Report_To_Viewer(m_ctx, ReportGridModel::To_Report_Grid(m_model->table()));
    }
    // Success gives no message; only a failed hand-off is reported.
    if (!r.ok && Show_Error)
        Show_Error(r.message);
}
