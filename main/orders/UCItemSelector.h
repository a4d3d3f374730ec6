#pragma once

#include "ItemPickerLogic.h"

#include <QWidget>

class Database;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The item picker that an item-entry grid shows beside itself: the category tree with the
// items, a search box over item descriptions and, for an item with options, the list of its
// options to tick before it is taken. The host places it, calls SetItemList when a grid row
// asks for it, and hides it on HideMe or after ItemSelected. The database must outlive the
// picker; a database error while loading or searching reaches the caller as DbError.
class UCItemSelector : public QWidget
{
    Q_OBJECT
public:
    explicit UCItemSelector(Database* db, QWidget* parent = nullptr);

    // The order editor opens options (True); the stock editors take every item plainly.
    // Takes effect at the next BuildControls or search.
    void setOpenItemProperties(bool on) { m_logic.setOpenItemProperties(on); }
    // Keeps the row, selects the item of `code` in the category tree and ticks its options
    // from `optionMask`.
    void SetItemList(int row, const QString& code, const QString& optionMask);
    // Reads the category tree again, empties the search tree and closes the option list.
    void BuildControls();
    // Empties the search box with the focus on it and shows the category tree.
    void ShowItemList();
    // Collapses every category node below the root.
    void HideItemList();

    // The parts, for the hosts' layout and for tests.
    QTreeWidget* categoryTree() const { return m_tvItems; }
    QTreeWidget* searchTree() const { return m_tvSearch; }
    QListWidget* optionList() const { return m_list; }
    QLineEdit* searchBox() const { return m_search; }
    QPushButton* chooseButton() const { return m_choose; }
    QToolButton* closeButton() const { return m_close; }
    bool hintMode() const { return m_hint; }
    const ItemPickerLogic& logic() const { return m_logic; }

signals:
    void HideMe();
    // `item` is "I" followed by the item's user code.
    void ItemSelected(int row, const QString& item, const QString& optionMask);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTree(QTreeWidget* tree, const std::vector<ItemPickerLogic::Node>& nodes);
    void searchChanged(const QString& text);
    void nodeClicked(QTreeWidgetItem* item);
    void confirm();
    void apply(const ItemPickerLogic::Outcome& outcome);
    void fillOptions(const std::vector<bool>& ticks);
    // Shows or hides the option list with its label and button, narrowing the trees for it.
    void showOptions(bool on);
    void setHint();

    ItemPickerLogic m_logic;
    std::vector<QTreeWidgetItem*> m_nodes; // category tree items by node
    bool m_hint = true;
    bool m_separatorShown = false;
    QLabel* m_picture;
    QLabel* m_caption;
    QToolButton* m_close;
    QLineEdit* m_search;
    QTreeWidget* m_tvItems;
    QTreeWidget* m_tvSearch;
    QLabel* m_listLabel;
    QListWidget* m_list;
    QPushButton* m_choose;
};
