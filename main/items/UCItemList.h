#pragma once

#include "ItemCardLogic.h"
#include "ItemListLogic.h"
#include "ModuleDBTreeSelector.h"

#include <QPersistentModelIndex>
#include <QWidget>
#include <functional>
#include <memory>

class ItemListModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class UCItemEdit;

// The item browser of the settings panel: the category tree, the items of the chosen category
// (or of the card's search) and the item card below both, which it drives and follows. Rows
// are kept by two references, the current row (for the arrows and the delete) and the card
// row (refreshed after a save). Database errors of a list are shown in a box; the list is left
// empty.
class UCItemList : public QWidget
{
    Q_OBJECT
public:
    UCItemList(Database& db, ItemCardLogic::Environment env, const ModuleDBTreeSelector::Code_Tree_Caches* codeTrees,
               const QString& unitListSource, bool consoleMode, QWidget* parent = nullptr);
    ~UCItemList() override;

    // Paints the background white, whatever colour is given.
    void setBackColor(const QColor& colour);
    void DisposeControl();
    // Fills the tree, lists all items (loading the first into the card) and builds the card.
    void BuildControls();
    // Re-reads the current row, when there is one with a key.
    void Edit_Item_Record();

    UCItemEdit* card() const { return m_card; }
    QTreeWidget* tree() const { return m_tree; }
    QTableView* list() const { return m_list; }
    ItemListModel* model() const { return m_model.get(); }
    // The rows of the two references; -1 for none.
    int currentRow() const;
    int cardRow() const;
    double treeShare() const { return m_treeShare; }
    double listShare() const { return m_listShare; }

signals:
    void GroupNodeClicked(const QString& code);
    void ItemClicked(long key);
    void ItemsUpdated();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Tree, Lists };

    void fillTree();
    void fill(const std::function<std::vector<ItemListLogic::Row>()>& read);
    void treeClicked(QTreeWidgetItem* node);
    void listClicked(const QModelIndex& index);
    void headerClicked(int column);
    void reread(const QPersistentModelIndex& row);
    void select(const QPersistentModelIndex& row);
    void step(int direction);
    void recordAdded(long key);
    void recordDeleted();
    void layOut();
    Drag dragAt(const QPoint& at) const;
    void showError(const QString& text);

    ItemListLogic m_logic;
    std::unique_ptr<ItemListModel> m_model;
    QTreeWidget* m_tree;
    QTableView* m_list;
    UCItemEdit* m_card;
    QPersistentModelIndex m_current;
    QPersistentModelIndex m_cardRow;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    double m_treeShare = 0.3;
    double m_listShare = 0.45;
    Drag m_drag = Drag::None;
};
