/*
 * Ties a category tree, an item table and the item card into one browser with draggable splitters.
 * A click in the tree or a search term from the card refills the table through fill(), which then
 * loads the first row into the card. Two persistent indexes carry the shared state: m_current is
 * the row the user is on, m_cardRow the row whose item the card is showing. They differ for a
 * moment while the card moves to another item, so that a save made on the way out refreshes the
 * old row. The card reports saves, additions, deletions and next or previous requests by signals,
 * and the handlers here keep rows, highlight and indexes in step.
 */
#include "UCItemList.h"

#include "CategoryTreeLogic.h"
#include "ItemListModel.h"
#include "UCItemEdit.h"

#include "DbError.h"

#include <algorithm>
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTreeWidget>

namespace {

constexpr int kGap = 16;
constexpr int kTop = 2;

// Runs a database step under the hourglass cursor.
template <typename F>
void busy(F&& f)
{
    // Override cursors stack up, so each set needs one restore on both ways out. The exception
    // goes on to the caller, which can then show its message under the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        f();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

} // namespace

// The list logic takes its units and locale from env in the initializer list, before env is moved
// into the card further down. Keep that order.
UCItemList::UCItemList(Database& db, ItemCardLogic::Environment env,
                       const ModuleDBTreeSelector::Code_Tree_Caches* codeTrees, const QString& unitListSource,
                       bool consoleMode, QWidget* parent)
    : QWidget(parent), m_logic(db, env.Units, env.Locale)
{
    m_model = std::make_unique<ItemListModel>(m_logic);
    setBackColor(Qt::white);
    // Without tracking, moves arrive only while a button is held, and the splitter cursors would
    // not appear on hover.
    setMouseTracking(true);

    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setStyleSheet(QStringLiteral("QTreeWidget { border: 1px solid rgb(210, 210, 210); }"));
    m_list = new QTableView(this);
    m_list->setModel(m_model.get());
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->horizontalHeader()->setSectionsClickable(true);
    m_list->setStyleSheet(QStringLiteral("QTableView { border: 1px solid rgb(210, 210, 210); }"));
    m_card = new UCItemEdit(db, std::move(env), codeTrees, unitListSource, consoleMode, this);

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { treeClicked(node); });
    connect(m_list, &QTableView::clicked, this, &UCItemList::listClicked);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &UCItemList::headerClicked);

    // Uses the card's row, not the current one: when a click on row 5 makes the card save the item
    // of row 3, m_current is already 5 but m_cardRow is still 3.
    connect(m_card, &UCItemEdit::LastRecordChanged, this, [this] { reread(m_cardRow); });
    connect(m_card, &UCItemEdit::NewRecordAdded, this, &UCItemList::recordAdded);
    connect(m_card, &UCItemEdit::RecordDeleted, this, &UCItemList::recordDeleted);
    connect(m_card, &UCItemEdit::RequestNext, this, [this] { step(1); });
    connect(m_card, &UCItemEdit::RequestPrevious, this, [this] { step(-1); });
    connect(m_card, &UCItemEdit::RecordsChanged, this, &UCItemList::ItemsUpdated);
    connect(m_card, &UCItemEdit::SearchTermChange, this,
            [this](const QString& text) { fill([this, text] { return m_logic.Read_Search(text); }); });
}

// Child widgets are otherwise deleted by the QWidget base destructor, which runs after the
// members, the model among them, are destroyed.
UCItemList::~UCItemList()
{
    // The view goes before the model it shows.
    delete m_list;
}

void UCItemList::setBackColor(const QColor&)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void UCItemList::DisposeControl()
{
    m_model->Clear();
    m_current = m_cardRow = QPersistentModelIndex();
    m_tree->clear();
}

void UCItemList::BuildControls()
{
    fillTree();
    fill([this] { return m_logic.Read_All(); });
    m_card->BuildControls();
}

int UCItemList::currentRow() const
{
    return m_current.isValid() ? m_current.row() : -1;
}

int UCItemList::cardRow() const
{
    return m_cardRow.isValid() ? m_cardRow.row() : -1;
}

void UCItemList::showError(const QString& text)
{
    QMessageBox::critical(this, QStringLiteral("Ordolin"), text);
}

void UCItemList::fillTree()
{
    m_tree->clear();
    std::vector<CategoryTreeLogic::Node> nodes;
    try {
        nodes = CategoryTreeLogic(m_logic.db()).Load_ICategory_List();
    } catch (const DbError& e) {
        showError(e.message());
        return;
    }
    std::vector<QTreeWidgetItem*> items(nodes.size(), nullptr);
    // A parent is looked up among the items already made, so each node must come after its parent.
    // With node 0 at parent -1 and node 1 at parent 0, the first becomes a top-level item and the
    // second hangs under it.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto& n = nodes[i];
        auto* item = n.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(items[size_t(n.parent)]);
        item->setText(0, n.text);
        item->setData(0, Qt::UserRole, n.code);
        items[i] = item;
    }
    if (!items.empty())
        items.front()->setExpanded(true);
}

// Replaces the whole table with what the given reader returns and brings the card along. When the
// reader fails, rows stays empty, so the outcome is the same as for an empty result, plus the
// message.
void UCItemList::fill(const std::function<std::vector<ItemListLogic::Row>()>& read)
{
    m_list->setUpdatesEnabled(false);
    m_model->Clear();
    std::vector<ItemListLogic::Row> rows;
    QString failure;
    try {
        busy([&] { rows = read(); });
    } catch (const DbError& e) {
        failure = e.message();
    }
    m_model->Set_Rows(std::move(rows));
    // The column chosen by the last header click survives a refill. Sorting comes before row 0 is
    // picked, so the card gets the first item in the displayed order.
    if (m_sortColumn >= 0)
        m_model->sort(m_sortColumn, m_sortOrder);
    m_list->setUpdatesEnabled(true);
    if (!failure.isEmpty())
        showError(failure);
    if (m_model->rowCount() == 0) {
        m_current = m_cardRow = QPersistentModelIndex();
        m_card->Init_FormFields();
        return;
    }
    m_current = m_cardRow = QPersistentModelIndex(m_model->index(0, 0));
    select(m_current);
    m_card->Load_Item(m_model->Key(0));
}

void UCItemList::treeClicked(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The old indexes are dropped first, since the refill removes the rows they point to.
    m_current = m_cardRow = QPersistentModelIndex();
    const QString code = node->data(0, Qt::UserRole).toString();
    // A node without a code stands for the whole list; one with a code limits it to that subtree.
    if (code.isEmpty())
        fill([this] { return m_logic.Read_All(); });
    else
        fill([this, code] { return m_logic.Read_Subtree(code); });
    emit GroupNodeClicked(code);
    m_card->SetPreferedRegion(code);
}

void UCItemList::listClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Column 0 stands for the row whichever cell was clicked, and the persistent index follows the
    // row if the model reports moves.
    const QPersistentModelIndex row(m_model->index(index.row(), 0));
    m_current = row;
    const long key = m_model->Key(row.row());
    m_card->Load_Item(key);
    // Set only after the load, because the card may save the item it is leaving and that signal
    // rereads m_cardRow.
    m_cardRow = row;
    emit ItemClicked(key);
}

void UCItemList::headerClicked(int column)
{
    // Only a second click on the same column turns the direction. A new column takes over the last
    // one: after column 2 descending, a click on column 4 sorts it descending too.
    if (column == m_sortColumn)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    m_model->sort(column, m_sortOrder);
    m_list->horizontalHeader()->setSortIndicatorShown(true);
    m_list->horizontalHeader()->setSortIndicator(column, m_sortOrder);
}

// Moves the highlight only. The view's clicked signal comes from the mouse, so listClicked does
// not run and callers load the card themselves where needed.
void UCItemList::select(const QPersistentModelIndex& row)
{
    if (!row.isValid()) {
        m_list->clearSelection();
        return;
    }
    const QModelIndex i = m_model->index(row.row(), 0);
    m_list->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(i);
}

// Fetches one row again by its key and replaces it in place, without sorting again. On a database
// error the old row stays and the message is shown.
void UCItemList::reread(const QPersistentModelIndex& row)
{
    if (!row.isValid())
        return;
    const int at = row.row();
    try {
        std::optional<ItemListLogic::Row> fresh;
        busy([&] { fresh = m_logic.Read_Row(m_model->Key(at)); });
        // A row whose item or category is gone stays as it was.
        if (fresh)
            m_model->Replace(at, *fresh);
    } catch (const DbError& e) {
        showError(e.message());
    }
}

void UCItemList::Edit_Item_Record()
{
    if (m_current.isValid() && m_model->Key(m_current.row()) != 0)
        reread(m_current);
}

// Direction is 1 or -1. The row being left is reread even when there is no neighbour to go to; at
// either end the method then stops without touching the card.
void UCItemList::step(int direction)
{
    if (!m_current.isValid())
        return;
    reread(m_current);
    const int next = m_current.row() + direction;
    if (next < 0 || next >= m_model->rowCount())
        return;
    // A save that the card offers while it leaves the item refreshes the row it showed.
    m_cardRow = m_current;
    m_current = QPersistentModelIndex(m_model->index(next, 0));
    select(m_current);
    m_card->Load_Item(m_model->Key(next));
    m_cardRow = m_current;
}

// Appends the row at the position the model returns, without reloading the card. If the new item
// cannot be read back, the list and both indexes stay as they were.
void UCItemList::recordAdded(long key)
{
    std::optional<ItemListLogic::Row> row;
    try {
        busy([&] { row = m_logic.Read_Row(key); });
    } catch (const DbError& e) {
        showError(e.message());
        return;
    }
    if (!row)
        return;
    const int at = m_model->Append(*row);
    m_current = m_cardRow = QPersistentModelIndex(m_model->index(at, 0));
    // The highlight goes with the card to the new row.
    select(m_current);
}

void UCItemList::recordDeleted()
{
    if (!m_current.isValid())
        return;
    const int position = m_current.row();
    // Worked out from the row count before the removal, while the results are used as positions
    // after it. A negative current means no row is left to select.
    const ItemListLogic::Refs refs = ItemListLogic::After_Delete(position, m_model->rowCount());
    m_current = m_cardRow = QPersistentModelIndex();
    m_model->Remove(position);
    if (refs.current >= 0) {
        m_current = QPersistentModelIndex(m_model->index(refs.current, 0));
        m_cardRow = QPersistentModelIndex(m_model->index(refs.card, 0));
    }
    select(m_current);
}

// ---- Layout --------------------------------------------------------------------------------

void UCItemList::layOut()
{
    // With a width of 1000 and a tree share of 0.4, the tree is int(996 * 0.4) = 398 wide and the
    // list starts at 398 + 16 = 414.
    const int w = width();
    const int h = height();
    const int treeWidth = int((w - 4) * m_treeShare);
    const int panelHeight = int(h * m_listShare);
    m_tree->setGeometry(0, kTop, treeWidth, panelHeight);
    const int listLeft = treeWidth + kGap;
    m_list->setGeometry(listLeft, kTop, std::max(0, w - listLeft), panelHeight);
    const int cardTop = kTop + panelHeight + kGap;
    // In a low window the card's top can lie below the bottom edge: at height 100 and share 0.9 it
    // is 2 + 90 + 16 = 108, and the height is held at 0 instead of -8.
    m_card->setGeometry(0, cardTop, w, std::max(0, h - cardTop));
    update();
}

void UCItemList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// The tests are wider than the gaps: anything below the panels counts as the horizontal splitter,
// and anything left of the list as the vertical one. The height is tested first, so it wins in the
// corner.
UCItemList::Drag UCItemList::dragAt(const QPoint& at) const
{
    const int panelsBottom = m_tree->geometry().bottom();
    if (at.y() > panelsBottom)
        return Drag::Lists;
    if (at.x() < m_list->geometry().left())
        return Drag::Tree;
    return Drag::None;
}

void UCItemList::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QColor(0xB4, 0xB4, 0xB4));
    p.setBrush(QColor(0xB4, 0xB4, 0xB4));
    // Grips in the middle of both splitter areas.
    const QRect tree = m_tree->geometry();
    // Half the gap past the tree's edge. A tree 398 wide has right() at 397, so the grip is
    // centred on 405, within the gap from 398 to 413.
    const int vx = tree.right() + kGap / 2;
    const int vy = tree.center().y();
    p.drawRoundedRect(vx - 2, vy - 15, 4, 30, 2, 2);
    const int hy = tree.bottom() + kGap / 2;
    p.drawRoundedRect(width() / 2 - 15, hy - 2, 30, 4, 2, 2);
}

void UCItemList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_drag = dragAt(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void UCItemList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Shares rather than pixels are stored, so the proportions survive a resize. The limits keep
    // both sides usable: at x = 500 of 1000 the share 0.5 is cut to 0.4. The size test avoids a
    // division by zero.
    if (m_drag == Drag::Tree && width() > 0) {
        m_treeShare = std::clamp(double(at.x()) / width(), 0.15, 0.4);
        layOut();
    } else if (m_drag == Drag::Lists && height() > 0) {
        m_listShare = std::clamp(double(at.y()) / height(), 0.35, 0.9);
        // The cursor is left alone during a drag; it is chosen again on the first move after the
        // release.
        layOut();
    } else if (m_drag == Drag::None) {
        switch (dragAt(at)) {
        case Drag::Lists: setCursor(Qt::SizeVerCursor); break;
        case Drag::Tree: setCursor(Qt::SizeHorCursor); break;
        case Drag::None: unsetCursor(); break;
        }
    }
    QWidget::mouseMoveEvent(event);
}

void UCItemList::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag = Drag::None;
    QWidget::mouseReleaseEvent(event);
}
