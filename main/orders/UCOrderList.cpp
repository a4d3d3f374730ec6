/*
 * Shows a list of orders above an editor for one of them and keeps the two in step. OrderListLogic
 * holds the rows and decides their order, texts and current row; the tree only mirrors them, so
 * tree item i must stand for rows()[i] after every change. A request for a listing goes through
 * Prepare_Order_List to showPrepared, which refills the tree, highlights a row and loads the
 * editor. Clicks, keys and next/previous steps go through followRow, and the editor's signals come
 * back as updates of single rows. The current row is the highlighted one, the loaded row the one
 * the editor holds, and they can differ for a while.
 */
#include "UCOrderList.h"

#include "Database.h"
#include "DbError.h"
#include "ModuleGeneral.h"
#include "OrderKitchenSheets.h"
#include "PanelCloser.h"
#include "PravikContext.h"
#include "UCCustomerSelector.h"
#include "UCDateRange.h"
#include "UCListSelector.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kAdvancedPanelWidth = 400;
constexpr int kListPanelHeight = 180;
constexpr int kSelectorHeight = 120;

// One picture per order status (0 to 9): a dot in the status's colour.
QIcon Status_Icon(int status)
{
    // The position in this table is the status number, so a new status needs its colour at the
    // matching place, and the icon array and the range check below must grow with it.
    static const QColor kColours[] = {QColor(0, 120, 215), QColor(255, 140, 0),  QColor(218, 165, 32),
                                      QColor(0, 153, 153), QColor(128, 0, 128),  QColor(70, 130, 180),
                                      QColor(160, 82, 45), QColor(105, 105, 105), QColor(0, 150, 0),
                                      QColor(200, 0, 0)};
    // Filled on first use: the first row with status 3 draws the teal dot, and later rows with
    // that status reuse it.
    static QIcon icons[10];
    // A status outside the table gives an empty icon, so the row simply has no dot.
    if (status < 0 || status > 9)
        return {};
    if (icons[status].isNull()) {
        QPixmap p(12, 12);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kColours[status]);
        // The 10-pixel circle starts at 1,1 in a 12-pixel picture, which leaves a one-pixel margin
        // for the smoothed edge.
        painter.drawEllipse(1, 1, 10, 10);
        icons[status] = QIcon(p);
    }
    return icons[status];
}

} // namespace

// Collects settings, caches and callbacks from the context into a Setup. Much of it is borrowed
// and not owned: the database and profile pointers, the dispatch groups and the log callback refer
// into `ctx`, so the context must outlive the panel.
UCOrderList::Setup UCOrderList::From_Context(PravikContext& ctx, Order_Routing_Sink* router)
{
    Setup s;
    const auto& d = ctx.Decoded;
    const int style = d.Application_Style_Index;

    s.List.Db = ctx.DB_Connection.get();
    s.List.Profile = &ctx.Profile;
    s.List.Application_Style_Index = style;
    s.List.Scan_Pieces = d.Scan_Pieces;
    s.List.MassDispatch_Mode = d.MassDispatch_Mode;
    s.List.Log = [&ctx](const QString& place, long number, const QString& text) {
        ModuleGeneral::Write_Log(ctx, place, number, text);
    };

    auto& e = s.Edit;
    e.Db = ctx.DB_Connection.get();
    // The editor writes to the same log as the list.
    e.Books.Write_Log = s.List.Log;
    for (size_t k = 0; k < d.Pay_Type_List.size(); ++k)
        e.Books.Pay_Type_Names[k] = d.Pay_Type_List[k].Name;
    e.Books.Stock_Type_Names = ctx.Caches.Stock_Type_Names;
    e.Books.Is_Console_Mode = ctx.Is_Console_Mode;
    e.Router = router;
    e.Terminal_ID = ctx.Terminal_ID;
    e.Auto_Assigned_Account = ctx.Auto_Assigned_Account;
    e.Operator_Sequence = ctx.Operator_Sequence;
    e.Scan_Pieces = d.Scan_Pieces;
    e.MassDispatch_Mode = d.MassDispatch_Mode;
    e.Target_Time_Offset = d.Target_Time_Offset;
    e.MDGroups = &ctx.MDGroups;
    e.Lines.Quantity_Formula = ModuleLocalization::Style_Quantity_Formula(ctx.Profile, style);
    // An index outside the profile's styles leaves the quantity captions at their defaults instead
    // of reading past the vector.
    if (style >= 0 && style < int(ctx.Profile.App_Styles.size()))
        e.Lines.Quantity_Captions = ctx.Profile.App_Styles[size_t(style)].QTYDESCS;
    e.Lines.Console_Mode = ctx.Is_Console_Mode;
    e.Lines.Profile = &ctx.Profile;
    e.Lines.Items_Defaults_Exist = ctx.Items_Have_Order_Defaults;
    e.Lines.Region_Defaults_Exist = ctx.Regions_Have_Default_Items;
    // A change to a bill the kitchen was sent prints its sheet as a till's save would.
    KitchenWorkList::Hooks kitchenHooks;
    // No panel exists yet while the Setup is being made, so the message box takes whichever window
    // is active when the message comes.
    kitchenHooks.Show_Message = [](const QString&, const QString& text, int) {
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Ordolin"), text);
    };
    // Each of the three hooks below holds a share of this object, so it lives until the last copy
    // of them is destroyed. It also keeps using `ctx`.
    auto kitchen = std::make_shared<OrderKitchenSheets>(ctx, std::move(kitchenHooks));
    e.Kitchen_Changes = [kitchen](long order, bool cancelled) { kitchen->Send(order, cancelled); };
    e.Prepare_Kitchen = [kitchen](long order, bool cancelled) { return kitchen->Prepare(order, cancelled); };
    e.Print_Kitchen = [kitchen](const Prepared_Work_Orders& sheet) { kitchen->Print(sheet); };
    // What the kitchen is owed goes out from the main program too.
    kitchen->Start_Sweep();

    auto& src = s.Sources;
    src.Status_List = ModuleLocalization::Order_Status_List(ctx.Profile, style);
    src.Porter_List = ctx.Caches.Porter_List_Source;
    src.Pay_Type_List = d.Pay_Type_List_Source;
    src.Dispatch_List = ctx.MDGroups.MDGroups_List_Source;
    src.Dispatch_Mode = d.MassDispatch_Mode;
    src.Phone_Display_Mask = ctx.Profile.Phone_Display_Mask;
    src.Phone_Valid_Masks = ctx.Profile.Phone_Valid_Masks;
    // Read from the editor's books, so this has to come after the loop above that fills those
    // names.
    src.Pay_Type_Names = e.Books.Pay_Type_Names;
    // The order-slip templates: settings 305 to 307.
    for (size_t k = 0; k < src.Slip_Templates.size(); ++k)
        src.Slip_Templates[k] = d.Print_Document_Settings[4 + k].Template_Path;

    s.Porter_Only_List = ctx.Caches.Porter_Only_List_Source;
    s.Console_Mode = ctx.Is_Console_Mode;
    s.AutoPrint_Order_Slip = d.AutoPrint_Order_Slip;
    // Print is still null at this point; the automatic slip stays off until setPrintHandoff
    // supplies a preview, even when AutoPrint_Order_Slip is set.
    return s;
}

UCOrderList::UCOrderList(PravikContext& ctx, Order_Routing_Sink* router, QWidget* parent)
    : UCOrderList(ctx.db(), From_Context(ctx, router), parent)
{
}

// The order matters: m_setup is filled first, both logic objects are made from it, and only then
// are the widgets built, because build hands *m_editLogic to the editor and asks m_logic for the
// headers.
UCOrderList::UCOrderList(Database& db, Setup setup, QWidget* parent) : QWidget(parent), m_setup(std::move(setup))
{
    m_logic = std::make_unique<OrderListLogic>(m_setup.List);
    m_editLogic = std::make_unique<OrderEditLogic>(m_setup.Edit);
    build(db);
}

UCOrderList::~UCOrderList() = default;

void UCOrderList::build(Database& db)
{
    // Made without a parent, like the editor further down; the splitter becomes the owner of both
    // when they are added to it.
    m_panel = new QWidget;
    m_listLabel = new QLabel(m_panel);
    m_count = new QLabel(m_panel);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A QLabel has no click signal, so eventFilter turns a mouse release on it into
    // Count_Label_Clicked.
    m_count->installEventFilter(this);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 0, 10, 0);
    top->addWidget(m_listLabel);
    top->addStretch();
    top->addWidget(m_count);
    m_list = new QTreeWidget(m_panel);
    m_list->setColumnCount(OrderListLogic::kColumnCount);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Needed for sectionClicked to be emitted. The tree's own sorting stays off: headerClicked
    // sorts the logic's rows and refills the tree, which keeps the indexes of both equal.
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setStretchLastSection(false);
    m_list->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &UCOrderList::headerClicked);
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { Row_Clicked(m_list->indexOfTopLevelItem(item)); });
    // A move by the keyboard (arrows, Home, End, page keys) loads the row as a click does; a
    // click loads it on its release.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Three cases are left out: a row set by selectRow or showRows, a list that has lost its
        // current item, and a mouse press, whose row is loaded by itemClicked on release. Without
        // the last test a click would load the order twice.
        if (m_selecting || !item || QApplication::mouseButtons() != Qt::NoButton)
            return;
        const int row = m_list->indexOfTopLevelItem(item);
        // Skipped only when the row is both loaded and current. After a deletion the neighbour is
        // current but the loaded row is -1, so a move onto it still loads its order.
        if (row != m_logic->Loaded_Row() || row != m_logic->Current_Row()) {
            followRow(row, false);
            // A move given up at the question: the key's own selection of the new row comes after
            // this signal, so the row being edited is selected again once the key is done.
            if (m_logic->Current_Row() != row)
                QTimer::singleShot(0, this, [this] { selectRow(m_logic->Current_Row()); });
        }
    });
    // The position arrives in the coordinates of the viewport, not of the tree with its header,
    // hence the mapping through the viewport. A dismissed menu returns null and nothing is
    // exported.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* save = menu.addAction(QStringLiteral("Farklı Kaydet..."));
        if (menu.exec(m_list->viewport()->mapToGlobal(at)) == save)
            Export_List();
    });
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(1, 0, 1, 0);
    panelLayout->setSpacing(0);
    auto* header = new QWidget(m_panel);
    header->setFixedHeight(28);
    header->setLayout(top);
    panelLayout->addWidget(header);
    panelLayout->addWidget(m_list);

    m_edit = new UCOrderEdit(*m_editLogic, db, m_setup.Sources);
    m_edit->installEventFilter(this);
    connect(m_edit, &UCOrderEdit::LastRecordChanged, this, &UCOrderList::lastRecordChanged);
    connect(m_edit, &UCOrderEdit::NewRecordAdded, this, &UCOrderList::newRecordAdded);
    connect(m_edit, &UCOrderEdit::RecordDeleted, this, &UCOrderList::recordDeleted);
    connect(m_edit, &UCOrderEdit::RequestNext, this, [this] { step(1); });
    connect(m_edit, &UCOrderEdit::RequestPrevious, this, [this] { step(-1); });
    connect(m_edit, &UCOrderEdit::StatusChanged, this, &UCOrderList::OrderStatusChanged);
    connect(m_edit, &UCOrderEdit::LocateCustomer, this, &UCOrderList::LocateTheCustomer);
    connect(m_edit, &UCOrderEdit::SearchTermChange, this, &UCOrderList::searchTerm);

    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setHandleWidth(16);
    m_split->setChildrenCollapsible(false);
    m_split->addWidget(m_panel);
    m_split->addWidget(m_edit);
    // Extra height goes to the editor when the window grows; the list keeps its own until the
    // operator drags the handle.
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({kListPanelHeight, 600});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_split);

    // resizeEvent uses m_adv without a null check, so the search panel has to exist before the
    // first resize reaches this widget.
    buildAdvancedPanel(db);
    applyWidths();
    applyHeaders();
    m_count->clear();
}

// Builds the search panel that floats over the left side of the window. It belongs to no layout,
// so searchTerm places it on opening and resizeEvent keeps its height right.
void UCOrderList::buildAdvancedPanel(Database& db)
{
    m_adv = new QFrame(this);
    m_adv->setFrameShape(QFrame::StyledPanel);
    m_adv->setAutoFillBackground(true);
    PanelCloser::Attach(m_adv);
    // The order here must match m_inputs below and the Use flags of the criteria, since all are
    // read with the same index: 2 is the customer caption, the customer selector and Use[2].
    static const char* const kCaptions[] = {"Sipariş Tarihi Aralığı", "Hedef Teslim Tarihi Aralığı", "Müşteri",
                                            "Teslimatçı",             "Oluşturan Telefon No",        "Sipariş Türü",
                                            "Sipariş Durumu"};
    m_actionRange = new UCDateRange(m_adv);
    m_targetRange = new UCDateRange(m_adv);
    m_customer = new UCCustomerSelector(db, m_setup.Sources.Phone_Display_Mask, m_setup.Sources.Phone_Valid_Masks, m_adv);
    m_courier = new UCListSelector(m_adv);
    m_courier->setOpenedHeight(kSelectorHeight);
    m_courier->setSource(m_setup.Porter_Only_List);
    m_caller = new QLineEdit(m_adv);
    m_type = new UCListSelector(m_adv);
    m_type->setOpenedHeight(kSelectorHeight);
    // Entries are separated by tabs, with the code before the bar; Start_Query turns the chosen
    // code into the order type. Outside console mode the codes 1 and 2 are not offered, and 3 and
    // 4 keep their numbers.
    m_type->setSource(m_setup.Console_Mode ? QStringLiteral("0|Paket Servis\t1|Masa Servis\t2|Sıcak Satış\t"
                                                            "3|Yemek Sepeti\t4|Çizelgeli Sipariş")
                                           : QStringLiteral("0|Telefonla Gelen Sipariş\t3|Elden Girilen Sipariş\t"
                                                            "4|Çizelgeli Sipariş"));
    m_status = new UCListSelector(m_adv);
    m_status->setOpenedHeight(kSelectorHeight);
    m_status->setSource(m_setup.Sources.Status_List);
    m_inputs = {m_actionRange, m_targetRange, m_customer, m_courier, m_caller, m_type, m_status};

    auto* layout = new QVBoxLayout(m_adv);
    layout->setContentsMargins(22, 40, 10, 10);
    for (size_t k = 0; k < m_checks.size(); ++k) {
        m_checks[k] = new QCheckBox(QString::fromUtf8(kCaptions[k]), m_adv);
        connect(m_checks[k], &QCheckBox::toggled, this, &UCOrderList::Layout_Search_Criteria);
        layout->addWidget(m_checks[k]);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(20, 0, 0, 8);
        row->addWidget(m_inputs[k]);
        layout->addLayout(row);
    }
    m_query = new QPushButton(QStringLiteral("Sorgula"), m_adv);
    connect(m_query, &QPushButton::clicked, this, &UCOrderList::Start_Query);
    layout->addWidget(m_query);
    layout->addStretch();
    // Comes after the checkboxes, inputs and button are made, because it ends in
    // Layout_Search_Criteria, which touches all of them.
    Init_Search_Criteria();
    // Hidden explicitly; otherwise Qt would show it together with the window.
    m_adv->hide();
}

void UCOrderList::Init_Search_Criteria()
{
    // The environment may bring its own clock; the system date is used only when it does not.
    const QDate today = m_setup.List.Now ? m_setup.List.Now().date() : QDate::currentDate();
    for (UCDateRange* r : {m_actionRange, m_targetRange}) {
        r->Set_Min(today);
        r->Set_Max(today);
    }
    // Start_Query reads this value as a number, so "000" becomes courier 0.
    m_courier->setValue(QStringLiteral("000"));
    m_type->setValue(QStringLiteral("0"));
    m_status->setValue(QStringLiteral("0"));
    Layout_Search_Criteria();
}

// Runs after each tick: an unticked criterion hides its input, and the query button works only
// while at least one is ticked. A hidden input keeps its value and shows it again when its box is
// ticked once more.
void UCOrderList::Layout_Search_Criteria()
{
    bool any = false;
    for (size_t k = 0; k < m_checks.size(); ++k) {
        m_inputs[k]->setVisible(m_checks[k]->isChecked());
        any = any || m_checks[k]->isChecked();
    }
    m_query->setEnabled(any);
}

void UCOrderList::Start_Query()
{
    OrderListLogic::Criteria c;
    for (size_t k = 0; k < m_checks.size(); ++k)
        c.Use[k] = m_checks[k]->isChecked();
    // The button is disabled in this case, but the method is public and can be called directly.
    if (!c.any())
        return;
    // Every input is read, ticked or not; only the Use flags tell which values were asked for. A
    // text that is not a number becomes 0.
    c.Action_From = m_actionRange->Min();
    c.Action_To = m_actionRange->Max();
    c.Target_From = m_targetRange->Min();
    c.Target_To = m_targetRange->Max();
    c.Customer_Sequence = m_customer->Value();
    c.Courier_Sequence = m_courier->Value().toLong();
    c.Caller_Id = m_caller->text();
    c.Type = m_type->Value().toInt();
    c.Status = m_status->Value().toInt();
    // The criteria have to be stored before the list is prepared, because the call below passes
    // only the kind of listing.
    m_logic->Set_Criteria(c);
    m_adv->hide();
    Prepare_Order_List(OrderListLogic::Advanced_Search);
}

// ---- Members the main window calls -----------------------------------------------------------

bool UCOrderList::OnEditMode() const
{
    return m_edit->OnEditMode();
}

// Asks only when the editor has pending changes. Yes saves at once; No and Cancel change nothing
// here, so after a 7 the edits are still in the editor and the caller decides what follows.
int UCOrderList::QuerySaveChanges()
{
    if (!m_edit->OnEditMode())
        return -1;
    const QString text = QStringLiteral("Sipariş kaydı değiştirildi ancak henüz saklanmadı\n"
                                        "Değişiklikleri şimdi kaydetmek istiyor musunuz?");
    int answer = 2;
    if (m_ask) {
        answer = m_ask(text);
    } else {
        const auto button = QMessageBox::question(this, QStringLiteral("Ordolin"), text,
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Closing the box with Escape counts as Cancel and gives 2.
        answer = button == QMessageBox::Yes ? 6 : button == QMessageBox::No ? 7 : 2;
    }
    if (answer == 6)
        m_edit->Save_Order();
    return answer;
}

// The method is looked up by name at run time, so it is found only if the editor declares it as a
// slot or invokable. Renaming it there gives no compile error: the call just stops happening.
// SwitchToMe works the same way.
void UCOrderList::BuildControls()
{
    // The editor builds its own controls when it offers to.
    if (m_edit->metaObject()->indexOfMethod("Build_Controls()") >= 0)
        QMetaObject::invokeMethod(m_edit, "Build_Controls");
}

void UCOrderList::SwitchToMe()
{
    if (m_edit->metaObject()->indexOfMethod("SwitchToMe()") >= 0)
        QMetaObject::invokeMethod(m_edit, "SwitchToMe");
}

// The two lists are not interchangeable: the editor takes the first, the courier box of the
// advanced search the second. The copies in m_setup are updated as well, so they match what the
// widgets show.
void UCOrderList::Refresh_Couriers(const QString& porterList, const QString& porterOnlyList)
{
    m_setup.Sources.Porter_List = porterList;
    m_setup.Porter_Only_List = porterOnlyList;
    m_edit->Refresh_Couriers(porterList);
    m_courier->Refresh_Source(porterOnlyList);
}

void UCOrderList::CustomerEdited(long customer)
{
    m_edit->CustomerEdited(customer);
}

void UCOrderList::HideAdvancedSearch()
{
    m_adv->hide();
}

void UCOrderList::Select_Order_List_Type(int kind)
{
    const bool again = m_logic->Select_Order_List_Type(kind);
    // The columns and the caption depend on the kind of list, so they change even when no listing
    // has to be run again.
    applyHeaders();
    if (again) {
        // showPrepared shows the list again and restores the cursor at its end. Qt stacks override
        // cursors, so each call of showPrepared needs exactly one set before it.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_list->hide();
        showPrepared(m_logic->Rerun_Last_Request());
    }
}

// Text search, advanced search, locating an order and the count link all come through here. The
// list is hidden while its rows are replaced, and showPrepared undoes both that and the wait
// cursor.
void UCOrderList::Prepare_Order_List(int listType, QDate day, QDate secondDate, long located)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->hide();
    showPrepared(m_logic->Prepare_Order_List(listType, day, secondDate, located));
}

void UCOrderList::LocateOrder(long order)
{
    Prepare_Order_List(OrderListLogic::Locate_Order, {}, {}, order);
}

void UCOrderList::showPrepared(const OrderListLogic::Prepared& prepared)
{
    // Without a reload the tree already matches the logic's rows and only the selection changes.
    if (prepared.Reloaded)
        showRows();
    // The editor reads too: while the database does not answer the list says so, and the
    // program goes on.
    try {
        if (prepared.Selected < 0) {
            m_edit->Init_FormFields();
        } else {
            selectRow(prepared.Selected);
            // An order being edited stays in the editor; only the highlight moves.
            if (!m_edit->OnEditMode())
                m_edit->Load_Order(m_logic->rows()[size_t(prepared.Selected)].Order);
        }
    } catch (const DbError& e) {
        m_logic->Read_Failed(e);
    }
    // Comes after the catch so that a failed read is already on record and the label can report
    // it. The list and the cursor are restored in that case too.
    showLabel();
    m_list->show();
    QApplication::restoreOverrideCursor();
}

void UCOrderList::Update_Single_Order_Node_With_Sequence(long order)
{
    // A negative result means the order has no row in the list, and nothing is redrawn.
    const int row = m_logic->Update_Single_Order_Node_With_Sequence(order);
    if (row >= 0)
        fillItem(m_list->topLevelItem(row), m_logic->rows()[size_t(row)]);
}

bool UCOrderList::Export_List(const ModuleGeneral::Grid_Export_Dialogs& dialogs)
{
    return ModuleGeneral::Export_Grid_To_Excel(m_list, dialogs);
}

// ---- Rows -----------------------------------------------------------------------------------------

void UCOrderList::fillItem(QTreeWidgetItem* item, const OrderListLogic::Row& row)
{
    // topLevelItem returns null for an index outside the tree, so callers may pass its result
    // unchecked.
    if (!item)
        return;
    for (int c = 0; c < OrderListLogic::kColumnCount; ++c)
        item->setText(c, row.Texts[size_t(c)]);
    // The cast is needed because QVariant has no constructor for long.
    item->setData(0, Qt::UserRole, qlonglong(row.Order));
    item->setIcon(0, Status_Icon(row.Status));
}

void UCOrderList::showRows()
{
    // The old value is kept and put back by the guard, so a nested call does not switch the flag
    // off early. Clearing the tree moves its current item, and without the flag that could start a
    // load.
    const bool wasSelecting = std::exchange(m_selecting, true);
    const auto restore = qScopeGuard([this, wasSelecting] { m_selecting = wasSelecting; });
    m_list->clear();
    // The items are gathered first and added in one step, which spares the tree an insertion for
    // each row.
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(m_logic->rows().size()));
    for (const auto& row : m_logic->rows()) {
        auto* item = new QTreeWidgetItem;
        fillItem(item, row);
        items << item;
    }
    m_list->addTopLevelItems(items);
}

void UCOrderList::showLabel()
{
    m_count->setText(m_logic->Count_Label());
    m_count->setToolTip(m_logic->Count_Label_Detail());
    // A failure wins over a link for the colour, but the pointing hand depends on the link alone.
    const bool link = m_logic->Count_Label_Is_Link();
    m_count->setStyleSheet(m_logic->Count_Label_Is_Failure() ? QStringLiteral("color: rgb(192, 0, 0);")
                           : link                             ? QStringLiteral("color: rgb(0, 0, 255);")
                                                              : QStringLiteral("color: rgb(64, 64, 64);"));
    m_count->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Moves only the highlight; the flag keeps currentItemChanged from loading the order. A row below
// 0 or past the end clears the selection.
void UCOrderList::selectRow(int row)
{
    const bool wasSelecting = std::exchange(m_selecting, true);
    const auto restore = qScopeGuard([this, wasSelecting] { m_selecting = wasSelecting; });
    QTreeWidgetItem* item = row >= 0 ? m_list->topLevelItem(row) : nullptr;
    m_list->setCurrentItem(item);
    if (item) {
        item->setSelected(true);
        m_list->scrollToItem(item);
    } else {
        m_list->clearSelection();
    }
}

void UCOrderList::Row_Clicked(int row)
{
    followRow(row, true);
}

void UCOrderList::followRow(int row, bool repaintFirst)
{
    if (row < 0 || row >= int(m_logic->rows().size()))
        return;
    m_logic->Set_Current_Row(row);
    selectRow(row);
    // Lets the new highlight appear before the editor starts reading, which may take a moment.
    // Only a mouse click asks for this; key moves and steps do not.
    if (repaintFirst) {
        m_list->viewport()->update();
        QApplication::processEvents();
    }
    const long order = m_logic->rows()[size_t(row)].Order;
    try {
        // The loaded row is left alone until this returns, so a save of the previous order during
        // the call still finds its own row in lastRecordChanged.
        m_edit->Load_Order(order);
    } catch (const DbError& e) {
        m_logic->Read_Failed(e);
        showLabel();
    }
    const int loaded = m_logic->Loaded_Row();
    // Compares what the editor really holds with what was asked for. Say row 2 is loaded and row 5
    // is clicked: if the move is given up, the editor still has the order of row 2, so current row
    // and highlight return to 2 and the loaded row stays 2.
    if (m_editLogic->Current_Order() != order && loaded >= 0 && loaded < int(m_logic->rows().size())) {
        m_logic->Set_Current_Row(loaded);
        selectRow(loaded);
        return;
    }
    m_logic->Set_Loaded_Row(row);
}

void UCOrderList::Count_Label_Clicked()
{
    if (m_logic->Count_Label_Is_Link())
        Prepare_Order_List(OrderListLogic::List_All);
}

void UCOrderList::headerClicked(int column)
{
    // The logic sorts its rows, the tree is filled again from them, and the current row is asked
    // for afterwards because an index from before the sort may point to another order. The editor
    // is not reloaded.
    m_logic->Sort_By_Column(column);
    showRows();
    selectRow(m_logic->Current_Row());
}

// ---- The editor's events ---------------------------------------------------------------------

void UCOrderList::lastRecordChanged(long order)
{
    // The loaded row, not the current one: when a save happens on the way to another row,
    // followRow has already made the new row current while the saved order still sits in the old
    // one.
    const int row = m_logic->Loaded_Row();
    if (row < 0)
        return;
    m_logic->Refresh_Order_Node(row);
    fillItem(m_list->topLevelItem(row), m_logic->rows()[size_t(row)]);
    emit OrderUpdated(order);
    if (m_setup.AutoPrint_Order_Slip && m_setup.Print)
        m_setup.Print->Order_Fiche_Selector(order, 0);
}

void UCOrderList::newRecordAdded(long order)
{
    // The logic chooses the place, and the item goes in at the same index to keep tree and rows
    // aligned. A negative result means no row was added; NewOrderAdded is raised all the same.
    const int at = m_logic->Add_Order_Node(order);
    if (at >= 0) {
        auto* item = new QTreeWidgetItem;
        fillItem(item, m_logic->rows()[size_t(at)]);
        m_list->insertTopLevelItem(at, item);
        showLabel();
    }
    emit NewOrderAdded(order);
}

void UCOrderList::recordDeleted(long order)
{
    // The row of the deleted order; the current row when the order is not listed by itself.
    int row = m_logic->Row_Of(order);
    if (row < 0)
        row = m_logic->Current_Row();
    if (row >= 0) {
        // The row leaves the logic's list and the tree together. `next` counts in the shortened
        // list, so it may be used only after the tree item is gone.
        const int next = m_logic->Remove_Order_Node(row);
        delete m_list->takeTopLevelItem(row);
        selectRow(next);
        showLabel();
    }
    emit OrderDeleted(order);
    // The editor shows no order now; the neighbour is only selected.
    m_logic->Set_Loaded_Row(-1);
}

void UCOrderList::step(int direction)
{
    const int current = m_logic->Current_Row();
    if (current < 0)
        return;
    // The row being left is read again first, so that it shows the order's latest state.
    if (m_logic->Refresh_Order_Node(current))
        fillItem(m_list->topLevelItem(current), m_logic->rows()[size_t(current)]);
    const int next = current + direction;
    // There is no wrap-around: with five rows, a step forward from row 4 gives 5 and is refused.
    if (next < 0 || next >= int(m_logic->rows().size()))
        return;
    followRow(next, false);
}

void UCOrderList::searchTerm(const QString& term)
{
    // One reserved term opens the search panel and runs no search; other terms start a text
    // search.
    if (term == OrderListLogic::kAdvancedSearchRequest) {
        m_adv->setGeometry(0, 0, kAdvancedPanelWidth, height());
        m_adv->raise();
        m_adv->show();
        return;
    }
    // Stored first, since Prepare_Order_List does not take the term as an argument.
    m_logic->Set_Search_Term(term);
    Prepare_Order_List(OrderListLogic::Text_Search);
}

// ---- Layout ---------------------------------------------------------------------------------------

void UCOrderList::applyHeaders()
{
    const auto headers = OrderListLogic::Column_Headers(m_logic->List_Kind(), m_setup.List.Scan_Pieces);
    QStringList labels;
    for (const QString& h : headers)
        labels << h;
    m_list->setHeaderLabels(labels);
    m_listLabel->setText(OrderListLogic::List_Label(m_logic->List_Kind()));
}

void UCOrderList::applyWidths()
{
    // Time, number, status and telephone are short and must show whole; the name may be long:
    // every column is as wide as its header and texts, and the name takes the rest.
    QHeaderView* header = m_list->header();
    const auto shown = OrderListLogic::Columns_Shown(m_setup.List.MassDispatch_Mode);
    for (int c = 0; c < OrderListLogic::kColumnCount; ++c) {
        m_list->setColumnHidden(c, !shown[size_t(c)]);
        header->setSectionResizeMode(c, c == OrderListLogic::kCustomerColumn ? QHeaderView::Fixed
                                                                              : QHeaderView::ResizeToContents);
    }
    // The filter and the connection are made once, so calling this method again does not add a
    // second handler.
    if (!m_widthsWatched) {
        m_widthsWatched = true;
        m_list->viewport()->installEventFilter(this);
        connect(header, &QHeaderView::sectionResized, this, [this](int column) {
            // fitCustomerColumn resizes the name column, which raises this same signal; leaving
            // that column out keeps the handler from calling itself.
            if (column != OrderListLogic::kCustomerColumn)
                fitCustomerColumn();
        });
    }
    fitCustomerColumn();
}

void UCOrderList::fitCustomerColumn()
{
    // The name takes the room the other columns leave, but never less than a name needs to be
    // read: with more columns than room (the dispatch group shown) the list scrolls sideways.
    constexpr int kNarrowestName = 180;
    QHeaderView* header = m_list->header();
    int others = 0;
    for (int c = 0; c < OrderListLogic::kColumnCount; ++c)
        if (c != OrderListLogic::kCustomerColumn && !header->isSectionHidden(c))
            others += header->sectionSize(c);
    // With a view of 600 and 350 for the other columns the name gets 250. With 500 for the others
    // only 100 would be left, so it gets 180 and the list scrolls by 80.
    header->resizeSection(OrderListLogic::kCustomerColumn,
                          std::max(kNarrowestName, m_list->viewport()->width() - others));
}

void UCOrderList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitCustomerColumn();
    // A hidden search panel is skipped, because searchTerm sets its size when it opens.
    if (m_adv->isVisible())
        m_adv->setGeometry(0, 0, kAdvancedPanelWidth, height());
}

bool UCOrderList::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport can change width while the window does not, for example when a vertical scroll
    // bar appears, so resizeEvent alone would miss it. The event is still passed on.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitCustomerColumn();
    if (watched == m_count && event->type() == QEvent::MouseButtonRelease) {
        Count_Label_Clicked();
        // The release is consumed here; the other events watched go on to their widgets.
        return true;
    }
    // Focus on the list or the editor itself means the operator has left the advanced search, so
    // its panel closes.
    if ((watched == m_list || watched == m_edit) && event->type() == QEvent::FocusIn)
        m_adv->hide();
    return QWidget::eventFilter(watched, event);
}
