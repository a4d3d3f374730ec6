/*
 * Builds the settings pages once, keeps them in one stack and has a page read its data again each
 * time it is switched to. A change signal from a page ends in changed(), which sets the flag that
 * ParametersChanged() reports. Changes to regions, categories or employees also refresh the lists
 * held in the shared PravikContext, so that controls reading them need not wait for a restart. A
 * database error during such a refresh is logged and the panel carries on. BuildControls() starts
 * a session by clearing the flag and opening the first page.
 */
#include "UCSettings.h"

#include "UCMassDispatchGroups.h"
#include "UCRegionDefinations.h"
#include "UCWareHouseDefinations.h"

#include "Database.h"
#include "ModuleDBTreeSelector.h"
#include "ModuleGeneral.h"
#include "ModulePreferences.h"
#include "PravikContext.h"
#include "PrintRouting.h"
#include "UCEmployeeDefinations.h"
#include "UCICategoryDefinations.h"
#include "UCItemList.h"
#include "UCTableDefinations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace SettingsHost;

// Delegates with a printer list that is read when called; the other four Environment callbacks
// stay empty.
UCSettings::UCSettings(PravikContext& ctx, QWidget* parent)
    : UCSettings(ctx, {[] { return PrintForms::System_Printers().Installed_Printers(); }, {}, {}, {}, {}}, parent)
{
}

UCSettings::UCSettings(PravikContext& ctx, UCPreferences::Environment preferences, QWidget* parent)
    : QWidget(parent), m_ctx(ctx)
{
    // A plain child widget paints no background of its own, so the white Window colour shows only
    // with auto-fill on.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 2, 8, 0);
    box->setSpacing(6);
    auto* head = new QHBoxLayout;
    m_title = new QLabel(QStringLiteral("Ayarlar"), this);
    m_save = new QPushButton(QStringLiteral("    Tercihleri Kaydet"), this);
    m_save->hide();
    head->addWidget(m_title, 1);
    head->addWidget(m_save);
    box->addLayout(head);
    m_stack = new QStackedWidget(this);
    box->addWidget(m_stack, 1);

    const bool console = ctx.Is_Console_Mode;
    if (!preferences.installedPrinters)
        preferences.installedPrinters = [] { return QStringList(); };
    m_employees = new UCEmployeeDefinations(ctx.db(), {ctx.Profile.Phone_Display_Mask, ctx.Profile.Phone_Valid_Masks},
                                            ctx.Caches.Warehouses_Cache, m_stack);
    m_categories = new UCICategoryDefinations(ctx.db(), preferences.installedPrinters(),
                                              ctx.Decoded.Work_Order_Printing_Style == 2, m_stack);
    m_tables = new UCTableDefinations(ctx.db(), console, m_stack);
    m_preferences = new UCPreferences(ctx, preferences, m_stack);
    ItemCardLogic::Environment items{QLocale(QLocale::Turkish, QLocale::Turkey), {}, ctx.Profile.Units, {},
                                     ctx.Caches.Stock_Type_Names};
    // A style index beyond the configured styles leaves Status_Texts as it was initialised instead
    // of reading past the list.
    if (const size_t style = ctx.Decoded.Application_Style_Index; style < ctx.Profile.App_Styles.size())
        items.Status_Texts = ctx.Profile.App_Styles[style].OSTDESCS;
    m_items = new UCItemList(ctx.db(), std::move(items), &ctx.Code_Trees, ctx.Profile.Units_List_Source, console, m_stack);
    auto* regions = new UCRegionDefinations(ctx, m_stack);
    regions->Init_Controls();
    m_regions = regions;
    auto* warehouses = new UCWareHouseDefinations(ctx, m_stack);
    m_warehouses = warehouses;
    auto* groups = new UCMassDispatchGroups(ctx.db(), m_stack);
    m_groups = groups;
    // The order here is the page numbering: addWidget() hands out stack indexes in this sequence,
    // and both Switch_Menu() and pageControl() use the page number as index. It must therefore
    // match the page constants of SettingsHost; with a page moved, one page's data would load
    // while another is shown.
    m_controls = {m_employees, regions, m_categories, m_tables, m_preferences, m_items, warehouses, groups};
    for (QWidget* w : m_controls)
        m_stack->addWidget(w);

    connect(m_employees, &UCEmployeeDefinations::ParametersChanged, this, &UCSettings::changed);
    connect(regions, &UCRegionDefinations::ParametersChanged, this, &UCSettings::changed);
    connect(m_categories, &UCICategoryDefinations::CategoriesChanged, this, &UCSettings::changed);
    // The drop-downs of regions and departments read the caches: they see a change at once.
    connect(regions, &UCRegionDefinations::ParametersChanged, this, [this] { reloadCodeTree(ModuleDBTreeSelector::Regions); });
    // Runs after changed() for the same signal, since Qt calls slots in the order they were
    // connected.
    connect(m_categories, &UCICategoryDefinations::CategoriesChanged, this,
            [this] { reloadCodeTree(ModuleDBTreeSelector::Categories); });
    // So do the lists of couriers, here and in the other panels.
    connect(m_employees, &UCEmployeeDefinations::ParametersChanged, this, &UCSettings::reloadCouriers);
    connect(m_tables, &UCTableDefinations::ParametersChanged, this, &UCSettings::changed);
    connect(m_preferences, &UCPreferences::PreferencesSaved, this, &UCSettings::changed);
    connect(m_items, &UCItemList::ItemsUpdated, this, &UCSettings::changed);
    // Warehouses are cached at start-up as well: a change needs the restart too.
    connect(warehouses, &UCWareHouseDefinations::WarehousesChanged, this, &UCSettings::changed);
    connect(groups, &UCMassDispatchGroups::Changed, this, &UCSettings::changed);
    // The bool that Save_Preferences() returns is dropped here. The change flag depends on
    // PreferencesSaved alone.
    connect(m_save, &QPushButton::clicked, m_preferences, &UCPreferences::Save_Preferences);
}

// Rereads one code tree, chosen by kind, into the shared Code_Trees. It runs as a slot, so the
// database error is caught here rather than thrown through Qt's signal delivery.
void UCSettings::reloadCodeTree(int kind)
{
    try {
        ModuleDBTreeSelector::Load_Code_Tree(m_ctx.Code_Trees, m_ctx.DB_Connection.get(), kind);
    } catch (const DbError& e) {
        // The drop-downs keep the old tree until the restart that the change asks for.
        ModuleGeneral::Write_Log(m_ctx, QStringLiteral("Load_Code_Tree()"), 0, e.message());
    }
}

void UCSettings::reloadCouriers()
{
    try {
        ModulePreferences::Load_Porters(m_ctx.DB_Connection.get(), m_ctx.Caches);
    } catch (const DbError& e) {
        // The lists keep the couriers read before until the restart that the change asks for.
        ModuleGeneral::Write_Log(m_ctx, QStringLiteral("Load_Porters()"), 0, e.message());
        // Without fresh data there is nothing to announce, so neither the regions page nor the
        // listeners of CouriersChanged are told.
        return;
    }
    // The cache is filled by now. The regions page is refreshed directly, the other panels through
    // the signal.
    m_regions->Refresh_Couriers();
    emit CouriersChanged();
}

void UCSettings::BuildControls()
{
    m_changed = false;
    Switch_Menu(kFirstPage);
}

// Shows a page and loads its data anew. A number outside 0 to kPages - 1 is ignored, and the
// current page, title and button stay as they are.
void UCSettings::Switch_Menu(int page)
{
    if (page < 0 || page >= kPages)
        return;
    // Hidden during the load, the button comes back at the end only for a page that
    // Shows_Save_Button() names.
    m_save->hide();
    m_current = page;
    m_stack->setCurrentIndex(page);
    switch (page) {
    case Employees: m_employees->Load_Employee_List(); break;
    case Regions: m_regions->Load_Region_List(); break;
    case Warehouses: m_warehouses->Load_WareHouse_List(); break;
    case Categories: m_categories->Load_ICategory_List(); break;
    case Tables:
        // The table page has its controls set up on every visit, before its list is loaded; the
        // regions page had this done once in the constructor.
        m_tables->Init_Controls();
        m_tables->Load_Table_List();
        break;
    case Preferences: m_preferences->InitControls(); break;
    case Items: m_items->BuildControls(); break;
    case Dispatch_Groups:
        m_groups->Load_MDGroups_List();
        m_groups->Load_Region_List();
        break;
    default: break;
    }
    m_title->setText(Page_Title(page));
    m_save->setVisible(Shows_Save_Button(page));
}

QString UCSettings::title() const
{
    return m_title->text();
}

void UCSettings::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    // The rule under the title sits at a fixed height of 24 pixels, independent of the layout, so
    // a taller header row would run across it.
    p.drawLine(0, 24, width(), 24);
}
