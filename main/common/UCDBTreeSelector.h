#pragma once

#include "ModuleDBTreeSelector.h"

#include <QWidget>

class QFrame;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The drop-down code-tree selector: a caption showing the path of the chosen node, and a tree
// of a cached code tree (regions or categories) that opens under it as a pop-up; a pick, Escape
// or a click outside closes it. The caches belong to the program's context and must outlive the
// control.
class UCDBTreeSelector : public QWidget
{
    Q_OBJECT
public:
    explicit UCDBTreeSelector(const ModuleDBTreeSelector::Code_Tree_Caches* caches, QWidget* parent = nullptr);

    // The table whose tree is shown ("REGIONS" or "CATEGORIES"); writing it rebuilds the tree.
    QString Source() const { return m_source; }
    void setSource(const QString& source);
    // The code of the chosen node. Writing selects the node of that code (the synthetic root
    // for an empty text); a code that is in no node shows an empty caption, and Value still
    // gives the written text back.
    QString Value() const { return m_value; }
    void setValue(const QString& value);
    // The texts of the chosen node's path, from the top down, each followed by three blanks.
    QString FlatText() const;
    // Height of the open drop-down, in pixels.
    void setOpenedHeight(int pixels) { m_openedHeight = pixels; }
    int OpenedHeight() const { return m_openedHeight; }
    void setRootSelectable(bool on) { m_rootSelectable = on; }
    // Rebuilds the tree from the cache and selects the node of Value among the rows.
    void Load_twGroups();

    // The path caption shown.
    QString caption() const;
    // Opens or closes the drop-down.
    void toggle();
    bool isOpened() const;
    QTreeWidget* tree() const { return m_tree; }

signals:
    void ItemSelected();

protected:
    void changeEvent(QEvent* event) override;

private:
    void pick(QTreeWidgetItem* item);
    // Builds the tree again when the caches were loaded since it was built.
    void reloadWhenStale();
    void showNode(int node);

    const ModuleDBTreeSelector::Code_Tree_Caches* m_caches;
    ModuleDBTreeSelector::Code_Tree m_codeTree;
    std::vector<QTreeWidgetItem*> m_items; // by node
    QString m_source;
    QString m_value;
    int m_selected = -1;
    int m_generation = -1;
    int m_openedHeight = 267;
    bool m_rootSelectable = false;
    QToolButton* m_drop;
    QPushButton* m_caption;
    QFrame* m_popup;
    QTreeWidget* m_tree;
};
