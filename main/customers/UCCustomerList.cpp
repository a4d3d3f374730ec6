/*
 * Runs a customers page whose parts share one CustomerListLogic object: a region tree picks what
 * is listed, the list draws the logic's rows through a thin model, and a card shows one customer.
 * Requests that replace the list go through load(), which runs the request, resets the model and
 * lets afterLoad() put the first customer on the card. Smaller changes, signalled by the card or
 * found by Customer_Changed(), alter the rows in place; the model must then be notified and, after
 * a reset, the selection set again. BuildControls() fills the tree for the first time, and until
 * then showEvent() leaves it alone.
 */
#include "UCCustomerList.h"

#include "DbError.h"
#include "FormPrintPreview.h"
#include "Printer_Access.h"
#include "ModuleAccounting.h"
#include "ModuleGeneral.h"
#include "PravikContext.h"
#include "Regional.h"
#include "UCCustomerEdit.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>

namespace {

const QColor kGrey(0x40, 0x40, 0x40);
const QColor kRed(0xFF, 0, 0);

} // namespace

// The rows of the logic as the list view shows them.
class UCCustomerList::Model : public QAbstractTableModel
{
public:
    // Keeps a reference to the logic and no copy of its rows, so whoever changes Rows must call
    // reset() or rowChanged() afterwards, or the view goes on showing the old state.
    Model(CustomerListLogic& logic, QObject* parent) : QAbstractTableModel(parent), m_logic(logic) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_logic.Rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : CustomerListLogic::Col_Count; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The logic may already have shortened Rows while the view still holds indexes from before
        // the reset; such an index gets an empty value instead of reading past the end.
        if (!index.isValid() || index.row() >= int(m_logic.Rows.size()))
            return {};
        const CustomerListLogic::List_Row& r = m_logic.Rows[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return r.text(index.column());
        case Qt::ForegroundRole:
            if (index.column() == CustomerListLogic::Col_Phone)
                return r.Phone_Red ? kRed : kGrey;
            if (index.column() == CustomerListLogic::Col_Balance)
                return r.Balance_Red ? kRed : kGrey;
            // An empty value leaves the colour to the view's palette; only the phone and balance
            // columns choose their own.
            return {};
        case Qt::TextAlignmentRole:
            return index.column() == CustomerListLogic::Col_Balance ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::DecorationRole:
            return index.column() == 0 ? QVariant(m_icon) : QVariant();
        // The customer's sequence number as text, the same for each column of the row.
        case Qt::UserRole:
            return QString::number(r.Sequence);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The captions stand in the order of the logic's column numbers, as do the widths in the
        // page's constructor; a new or moved column has to be entered in both.
        static const char* const kCaptions[CustomerListLogic::Col_Count] = {
            "Kodu", "Adı Soyadı / Ünvanı", "Telefon No", "Açık Adresi", "H.Bakiyesi", "Son Sip.Tarihi", "Bölge"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < CustomerListLogic::Col_Count)
            return QString::fromUtf8(kCaptions[section]);
        return {};
    }
    // Called after the rows have been changed, not around the change. A reset makes the view drop
    // its selection and current row, which is why the callers go on to selectRow() when a row
    // should stay marked.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Enough when a row's content changed but the number and order of rows did not; the view keeps
    // its selection and scroll position. A negative row gives invalid indexes.
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, CustomerListLogic::Col_Count - 1)); }
    void setIcon(const QIcon& icon) { m_icon = icon; }

private:
    CustomerListLogic& m_logic;
    QIcon m_icon;
};

UCCustomerList::UCCustomerList(PravikContext& ctx, std::function<void(int, long, int, int)> messageRouting, QWidget* parent)
    : QWidget(parent), m_ctx(ctx)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Without tracking, move events would arrive only while a button is held, and mouseMoveEvent()
    // could not change the cursor over the gaps between the panels.
    setMouseTracking(true);

    CustomerListLogic::Environment listEnv;
    listEnv.Phone_Display_Mask = ctx.Profile.Phone_Display_Mask;
    listEnv.Phone_Valid_Masks = ctx.Profile.Phone_Valid_Masks;
    listEnv.Locale = Regional::Turkish();
    // Has to exist before the model below, which takes a reference to it.
    m_logic = std::make_unique<CustomerListLogic>(ctx.db(), listEnv);

    m_left = new QFrame(this);
    m_listPanel = new QFrame(this);
    for (QFrame* f : {m_left, m_listPanel}) {
        f->setObjectName(QStringLiteral("panel"));
        f->setStyleSheet(QStringLiteral("QFrame#panel { border: 1px solid #C0C0C0; background: white; }"));
    }
    auto* leftTitle = new QLabel(QStringLiteral("Kategoriler / Bölgeler"), m_left);
    leftTitle->move(8, 5);
    auto* listTitle = new QLabel(QStringLiteral("Kayıtlı Hesap Kartları "), m_listPanel);
    listTitle->move(8, 5);
    m_tree = new QTreeWidget(m_left);
    m_tree->header()->hide();
    m_tree->setFrameShape(QFrame::NoFrame);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { nodeClicked(item); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!item->parent())
            m_tree->expandItem(item); // the root stays open
    });

    m_model = new Model(*m_logic, this);
    m_model->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    m_list = new QTreeView(m_listPanel);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionsClickable(true);
    // Set after setModel(), because the header has no sections to size before it knows the model's
    // columns.
    const int widths[CustomerListLogic::Col_Count] = {80, 200, 110, 240, 90, 90, 120};
    for (int c = 0; c < CustomerListLogic::Col_Count; ++c)
        m_list->setColumnWidth(c, widths[c]);
    connect(m_list, &QTreeView::clicked, this, [this](const QModelIndex& index) { itemClicked(index.row()); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The logic sorts the rows itself and the view's own sorting stays off, so the arrow in
        // the header is set by hand from the logic's direction. The reset clears the selection,
        // and Selected tells which row to mark again.
        m_logic->Header_Clicked(column);
        m_model->reset();
        m_list->header()->setSortIndicatorShown(true);
        m_list->header()->setSortIndicator(column, m_logic->Sort_Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
        selectRow(m_logic->Selected);
    });

    m_label = new QLabel(m_listPanel);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A label has no click signal; eventFilter() turns a mouse release on it into a request.
    m_label->installEventFilter(this);

    CustomerCardLogic::Environment env;
    env.Phone_Display_Mask = ctx.Profile.Phone_Display_Mask;
    env.Phone_Valid_Masks = ctx.Profile.Phone_Valid_Masks;
    env.Address_Completion = ctx.Decoded.Address_Completion;
    env.Locale = Regional::Turkish();
    // The card's environment holds a pointer into ctx, and the count callback below captures ctx
    // by reference, so the context must outlive this page.
    env.Profile = &ctx.Profile;
    env.Application_Style_Index = ctx.Decoded.Application_Style_Index;
    env.Message_Routing = messageRouting;
    // The page's RecordChanged is routed by the main window; the books only recompute here.
    env.Update_Customer_Totals = [](Database& db, long customer) { ModuleAccounting::Update_Customer_Totals(db, {}, customer); };
    env.Refresh_Customer_Count = [&ctx] { ModuleGeneral::Refresh_Record_Counts(ctx, 2); };
    m_card = new UCCustomerEdit(ctx.db(), env, &ctx.Code_Trees, this);
    // Passes a function rather than a number, so the card gets the row count as it is at the
    // moment of asking.
    m_card->Set_Listed_Rows([this] { return m_model ? m_model->rowCount() : 0; });

    // The signal goes out even when re-reading the row failed: the error concerns the list, while
    // listeners still need to hear of the changed record.
    connect(m_card, &UCCustomerEdit::LastRecordChanged, this, [this](long sequence) {
        try {
            if (m_logic->Refresh_Customer_Row())
                m_model->rowChanged(m_logic->Refresh);
        } catch (const DbError& e) {
            reportError(e.message());
        }
        emit RecordChanged(sequence);
    });
    connect(m_card, &UCCustomerEdit::NewRecordAdded, this, [this](long sequence) {
        try {
            if (m_logic->Append_Customer_Row(sequence)) {
                m_model->reset();
                selectRow(m_logic->Selected); // the selection stays where it was
            }
        } catch (const DbError& e) {
            reportError(e.message());
        }
    });
    // The sequence in the signal is not used; the logic knows from its own state which row to take
    // out. Later rows move up, hence a full reset and a fresh selection.
    connect(m_card, &UCCustomerEdit::RecordDeleted, this, [this](long) {
        m_logic->Remove_Customer_Row();
        m_model->reset();
        selectRow(m_logic->Selected);
    });
    connect(m_card, &UCCustomerEdit::RequestNext, this, [this] { walk(true); });
    connect(m_card, &UCCustomerEdit::RequestPrevious, this, [this] { walk(false); });
    connect(m_card, &UCCustomerEdit::LocateTheOrder, this, &UCCustomerList::LocateTheOrder);
    connect(m_card, &UCCustomerEdit::SearchTermChange, this, [this](const QString& text) {
        load([this, text] { return m_logic->Load_Customer_List(CustomerListLogic::Kind_Search, text); });
    });
}

UCCustomerList::~UCCustomerList()
{
    // The list's model reads the logic, which goes before the child widgets do.
    if (m_list)
        m_list->setModel(nullptr);
}

void UCCustomerList::reportError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ordolin"), text, QMessageBox::Ok, this);
    box.exec();
}

// Notes the generation of the cached region codes, which showEvent() compares to see whether the
// tree is out of date. The root carries an empty key: it is the owner key for the first level
// here, and nodeClicked() reads it as a request for all customers.
void UCCustomerList::loadRegionTree()
{
    m_treeGeneration = m_ctx.Code_Trees.Generation;
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree);
    root->setText(0, QStringLiteral("Tüm bölgeler"));
    root->setData(0, Qt::UserRole, QString());
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    Recursive_Load(root, 1);
    root->setExpanded(true);
}

void UCCustomerList::BuildControls()
{
    loadRegionTree();
    load([this] { return m_logic->Load_Customer_List(CustomerListLogic::Kind_All, QString()); });
    m_card->BuildControls(m_ctx.Operator_Sequence, m_ctx.Is_Console_Mode, m_ctx.Profile.Account_Types_List_Source,
                          m_ctx.All_Items_List_Source);
}

// Adds the records owned by this node's code, then descends into each of them. Every call scans
// the whole cache, so siblings appear in cache order. Owner and level must both match: the root is
// called with level 1, its children with 2, and so on. As the level rises with each step, a record
// that names itself as owner cannot cause endless recursion.
void UCCustomerList::Recursive_Load(QTreeWidgetItem* node, int level)
{
    const QString key = node->data(0, Qt::UserRole).toString();
    for (const ModuleDBTreeSelector::Code_Tree_Record& r : m_ctx.Code_Trees.Region_Tree_Cache) {
        if (r.ownerCode != key || r.level != level)
            continue;
        auto* child = new QTreeWidgetItem(node);
        child->setText(0, r.description);
        child->setData(0, Qt::UserRole, r.code);
        child->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        Recursive_Load(child, level + 1);
    }
}

// The common route for requests that replace the list. The request returns the sequence of the
// customer to put on the card, or 0 for none. The list is hidden meanwhile, because the rows
// change before the model is reset, and each way out has to show it again and restore the cursor,
// since override cursors stack up.
void UCCustomerList::load(const std::function<long()>& request)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->hide();
    long first = 0;
    try {
        first = request();
    } catch (const DbError& e) {
        // A failed request may leave the rows half filled. They are emptied together with the
        // three row numbers that point into them, and with the bill customer, so that
        // DumpBillInfo() does not use a customer who is no longer listed.
        m_logic->Rows.clear();
        m_logic->Current = m_logic->Refresh = m_logic->Selected = -1;
        m_logic->Bill_Customer = 0;
        // Restored before the message box opens, so the user does not face it with a wait cursor.
        QApplication::restoreOverrideCursor();
        m_model->reset();
        m_list->show();
        reportError(e.message());
        return;
    }
    m_model->reset();
    m_list->show();
    afterLoad(first);
    QApplication::restoreOverrideCursor();
}

// Brings label, selection and card in line with the new rows. The label looks like a link only
// while the logic has it enabled, which is also when eventFilter() accepts a click on it. With
// first at 0 the card is emptied.
void UCCustomerList::afterLoad(long first)
{
    m_label->setText(m_logic->Label_Text);
    m_label->setEnabled(m_logic->Label_Enabled);
    m_label->setStyleSheet(m_logic->Label_Enabled ? QStringLiteral("color: #0000FF; text-decoration: underline;") : QString());
    m_label->setCursor(m_logic->Label_Enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (first == 0) {
        m_card->Init_FormFields(false);
        return;
    }
    selectRow(0);
    m_card->Load_Customer(first);
}

// A row outside the list, such as the logic's -1 for no selection, clears the marking. Selecting
// here does not raise the view's clicked signal, so itemClicked() does not run and callers load
// the card themselves.
void UCCustomerList::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        m_list->clearSelection();
        return;
    }
    m_list->setCurrentIndex(m_model->index(row, 0));
    m_list->scrollTo(m_model->index(row, 0));
}

void UCCustomerList::nodeClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString key = item->data(0, Qt::UserRole).toString();
    // These row numbers belong to the list about to be replaced, so they are dropped before the
    // request runs.
    m_logic->Current = m_logic->Refresh = -1;
    load([this, key] {
        return key.isEmpty() ? m_logic->Load_Customer_List(CustomerListLogic::Kind_All, QString())
                             : m_logic->Load_Customer_List(CustomerListLogic::Kind_Region, key);
    });
    emit CategoryNodeClicked(key);
    // Comes after load(), which has by then filled or emptied the card, so the region is set on
    // the card's final state.
    m_card->SetPreferedRegion(key);
}

// Works in three steps: the logic translates the row into a sequence, the card loads it, and only
// then is the logic told that the row is loaded. A result of 0 or less ends the click with the
// card unchanged.
void UCCustomerList::itemClicked(int row)
{
    const long sequence = m_logic->Item_Clicked(row);
    if (sequence <= 0)
        return;
    m_card->Load_Customer(sequence);
    m_logic->Item_Loaded(row);
    emit ListItemClicked(QString::number(sequence));
}

void UCCustomerList::walk(bool next)
{
    long sequence = 0;
    try {
        // The request may move Current, so the row being left is remembered first. With Current at
        // 3, row 3 is redrawn even when there is no further customer to go to; the selection and
        // the card change only for a sequence above 0.
        const int refreshed = m_logic->Current;
        sequence = next ? m_logic->Request_Next() : m_logic->Request_Previous();
        if (refreshed >= 0)
            m_model->rowChanged(refreshed);
    } catch (const DbError& e) {
        reportError(e.message());
        return;
    }
    if (sequence <= 0)
        return;
    selectRow(m_logic->Selected);
    m_card->Load_Customer(sequence);
}

void UCCustomerList::EditCustomer(long sequence)
{
    if (sequence <= 0) {
        m_card->Add_New_Customer();
        return;
    }
    // The sequence travels as text, in the same parameter that carries search words and region
    // keys. The one customer found then reaches the card through afterLoad().
    load([this, sequence] { return m_logic->Load_Customer_List(CustomerListLogic::Kind_One, QString::number(sequence)); });
}

int UCCustomerList::QuerySaveChanges()
{
    return m_card->QuerySaveChanges();
}

void UCCustomerList::DumpBillInfo()
{
    const long customer = m_logic->Bill_Customer;
    if (customer <= 0) {
        const QString text = QStringLiteral("Hesap pusulası için önce listeden bir müşteri seçin.");
        if (Inform)
            Inform(text);
        else
            QMessageBox::information(this, QStringLiteral("Ordolin"), text);
        return;
    }
    auto* preview = new FormPrintPreview(m_ctx.db(), PrintForms::Context_Of(m_ctx),
                                         m_ctx.Decoded.Print_Document_Settings,
                                         m_printers ? m_printers() : nullptr, this);
    // Once shown, the preview deletes itself on closing. If preparing it fails it is never shown
    // or closed, so the handler below deletes it by hand.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    try {
        preview->Prepare_Bill_Info(customer);
    } catch (const DbError& e) {
        delete preview;
        reportError(e.message());
        return;
    }
    preview->show();
}

// The colour passed in is ignored; the page stays white, as paintEvent() also fills it.
void UCCustomerList::setBackColor(const QColor&)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

// Empties the content but keeps the widgets and the logic. The row numbers go to -1 along with the
// rows, so none points into an empty list.
void UCCustomerList::DisposeControl()
{
    m_logic->Rows.clear();
    m_logic->Current = m_logic->Refresh = m_logic->Selected = -1;
    m_model->reset();
    m_tree->clear();
}

void UCCustomerList::Special_List(int kind)
{
    load([this, kind] { return m_logic->Special_List(kind); });
}

// Added rows change the row count and need a full reset, which also redraws a re-read row; a lone
// re-read row is just repainted. Errors go to the log rather than to a box, as showEvent() calls
// this each time the page appears.
void UCCustomerList::Customer_Changed(long sequence)
{
    CustomerListLogic::Followed followed;
    try {
        followed = m_logic->Follow_Customer(sequence);
    } catch (const DbError& e) {
        ModuleGeneral::Write_Log(m_ctx, QStringLiteral("Customer_Changed()"), 0, e.message());
        return;
    }
    if (followed.Appended > 0) {
        m_model->reset();
        selectRow(m_logic->Selected);
        m_label->setText(m_logic->Label_Text);
    } else if (followed.Reread >= 0) {
        m_model->rowChanged(followed.Reread);
    }
}

bool UCCustomerList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease && m_logic->Label_Enabled) {
        // When the logic has no customer to offer, 0 is passed on, and afterLoad() then empties
        // the card. Returning true keeps the release from the label itself.
        load([this] { return m_logic->Label_Clicked().value_or(0); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Layout and splitter ---------------------------------------------------------------------

void UCCustomerList::Arrange_Controls()
{
    const int w = width();
    const int h = height();
    // A ratio of 0 means not laid out yet. The first layout aims at 220 pixels for the upper part
    // within the limits used for dragging: a height of 400 gives 0.55, while 800 gives 0.275,
    // raised to 0.35. Later resizes keep the ratio, not the pixels.
    if (m_heightRatio <= 0)
        m_heightRatio = h > 0 ? std::clamp(220.0 / h, 0.35, 0.9) : 0.5;
    // Leaves 16 pixels between the panels and above the card for the split handles. At a width of
    // 1004 and ratio 0.3 the tree panel is 300 wide and the list starts at 316. Sizes are held at
    // 0 or more for very small windows.
    const int leftW = int((w - 4) * m_widthRatio);
    const int topH = std::max(0, int(h * m_heightRatio) - 10);
    m_left->setGeometry(0, 0, leftW, topH);
    m_tree->setGeometry(2, 28, std::max(0, leftW - 3), std::max(0, topH - 32));
    const int listLeft = leftW + 16;
    m_listPanel->setGeometry(listLeft, 0, std::max(0, w - listLeft), topH);
    m_list->setGeometry(1, 26, std::max(0, m_listPanel->width() - 2), std::max(0, topH - 28));
    m_label->setGeometry(0, 6, std::max(0, m_listPanel->width() - 16), 16);
    m_card->setGeometry(0, topH + 16, w, std::max(0, h - topH - 16));
    // The handles are painted by the page itself, so it must be redrawn when the gaps move.
    update();
}

void UCCustomerList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange_Controls();
}

// The tree's generation is -1 until BuildControls() has run, which keeps an early show from
// building the tree.
void UCCustomerList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Regions changed in their editor meanwhile are in the tree on return.
    if (m_treeGeneration >= 0 && m_treeGeneration != m_ctx.Code_Trees.Generation)
        loadRegionTree();
    // Customers made while another page was shown (by a call, for one) are listed on return.
    Customer_Changed(0);
    emit CategoryButtonClicked();
}

void UCCustomerList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    // The two split handles in the gaps.
    const int listH = m_listPanel->height();
    p.drawRect(width() / 2 - 17, listH + 4, 34, 4);
    // With the list panel at x 316 this handle covers 304 to 308, inside the gap between the two
    // panels.
    p.drawRect(m_listPanel->x() - 12, listH / 2 - 17, 4, 34);
}

void UCCustomerList::mousePressEvent(QMouseEvent* event)
{
    m_dragging = true;
    // Decides once per drag which divider moves: a press level with the panels changes the tree's
    // width, one below them the height of the upper part. The choice holds until release, wherever
    // the mouse goes.
    m_dragWidth = event->position().y() <= m_listPanel->height();
    QWidget::mousePressEvent(event);
}

void UCCustomerList::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void UCCustomerList::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (!m_dragging) {
        if (at.y() > m_listPanel->height())
            setCursor(Qt::SizeVerCursor);
        else if (at.x() < m_listPanel->x())
            setCursor(Qt::SizeHorCursor);
        return;
    }
    // The pointer's position becomes a share of the page, held within limits: x 500 on a page 1000
    // wide gives 0.5, cut to 0.4. Once a limit is reached the ratio stops changing, and the
    // comparison below spares a new layout for each further move.
    const double before = m_dragWidth ? m_widthRatio : m_heightRatio;
    if (m_dragWidth && width() > 0)
        m_widthRatio = std::clamp(at.x() / width(), 0.15, 0.4);
    else if (height() > 0)
        m_heightRatio = std::clamp(at.y() / height(), 0.35, 0.9);
    if ((m_dragWidth ? m_widthRatio : m_heightRatio) != before)
        Arrange_Controls();
}
