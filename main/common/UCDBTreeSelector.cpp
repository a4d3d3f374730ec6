/*
 * Shows a cached code tree in a drop-down and keeps the chosen code, its node and the caption in
 * step. Load_twGroups turns the cache rows into a Code_Tree and makes one widget item per node;
 * the node index links m_items, the items' user data and m_selected. setValue and pick both store
 * a code and end in showNode. Before a value is set or the drop-down opens, the tree is built
 * again if the caches were reloaded.
 */
#include "UCDBTreeSelector.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace ModuleDBTreeSelector;

UCDBTreeSelector::UCDBTreeSelector(const Code_Tree_Caches* caches, QWidget* parent)
    : QWidget(parent), m_caches(caches)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_drop = new QToolButton(this);
    m_drop->setArrowType(Qt::DownArrow);
    m_caption = new QPushButton(this);
    m_caption->setFlat(true);
    m_caption->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px; color: #0000FF;"));
    row->addWidget(m_drop);
    row->addWidget(m_caption, 1);

    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::Box);
    m_popup->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #C0C0C0; background: #FAFAFA; }"));
    auto* box = new QVBoxLayout(m_popup);
    box->setContentsMargins(2, 2, 2, 2);
    m_tree = new QTreeWidget(m_popup);
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    box->addWidget(m_tree);

    connect(m_drop, &QToolButton::clicked, this, &UCDBTreeSelector::toggle);
    connect(m_caption, &QPushButton::clicked, this, &UCDBTreeSelector::toggle);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { pick(item); });
    // Activation lets Enter choose a node from the keyboard.
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { pick(item); });
    setFocusProxy(m_caption);
}

void UCDBTreeSelector::setSource(const QString& source)
{
    m_source = source;
    Load_twGroups();
}

void UCDBTreeSelector::Load_twGroups()
{
    m_tree->clear();
    // The items were deleted by the clear above, so these pointers must go with them.
    m_items.clear();
    m_selected = -1;
    m_caption->setText(QString());
    // Used when there are no caches; the tree then holds its root alone.
    static const std::vector<Code_Tree_Record> kNone;
    m_generation = m_caches ? m_caches->Generation : 0;
    m_codeTree = Code_Tree(m_caches ? m_caches->of(m_source) : kNone, Root_Text(m_source));
    const auto& nodes = m_codeTree.nodes();
    m_items.resize(nodes.size());
    // Parents come before their children in the node list.
    for (int i = 0; i < int(nodes.size()); ++i) {
        auto* item = i == 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(m_items[size_t(nodes[size_t(i)].parent)]);
        item->setText(0, nodes[size_t(i)].text);
        // Lets pick get from an item back to its node, even where two nodes have the same text.
        item->setData(0, Qt::UserRole, i);
        m_items[size_t(i)] = item;
    }
    if (!m_items.empty())
        m_items[0]->setExpanded(true);
    // m_value survives the rebuild and is looked up again, since node indexes may have shifted. A
    // code that is gone leaves the caption empty.
    const int node = m_value.isEmpty() ? -1 : m_codeTree.find(m_value);
    if (node > 0)
        showNode(node);
}

void UCDBTreeSelector::reloadWhenStale()
{
    // A rebuild drops all items and the selection, so it runs only when the counts differ: a tree
    // built at Generation 2 is rebuilt once the caches stand at 3.
    if (m_caches && !m_source.isEmpty() && m_generation != m_caches->Generation)
        Load_twGroups();
}

void UCDBTreeSelector::setValue(const QString& value)
{
    // Stored before the reload, because a rebuild looks up m_value.
    m_value = value;
    // A node added in a definition editor since the tree was built is found too.
    reloadWhenStale();
    // A code that no longer exists must not leave another node's caption on show.
    showNode(m_codeTree.find(value));
}

void UCDBTreeSelector::showNode(int node)
{
    m_selected = node;
    // Covers the -1 that find returns for an unknown code.
    if (node < 0 || node >= int(m_items.size())) {
        m_selected = -1;
        m_tree->clearSelection();
        m_caption->setText(QString());
        return;
    }
    m_tree->setCurrentItem(m_items[size_t(node)]);
    m_caption->setText(m_codeTree.Path_Caption(node));
}

QString UCDBTreeSelector::FlatText() const
{
    return m_selected < 0 ? QString() : m_codeTree.Flat_Text(m_selected);
}

QString UCDBTreeSelector::caption() const
{
    return m_caption->text();
}

void UCDBTreeSelector::toggle()
{
    if (m_popup->isVisible()) {
        m_popup->hide();
        return;
    }
    reloadWhenStale();
    // The popup is a window of its own, so its place is given in screen coordinates.
    m_popup->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(width(), m_openedHeight)));
    m_popup->show();
    m_tree->setFocus();
}

bool UCDBTreeSelector::isOpened() const
{
    return m_popup->isVisible();
}

void UCDBTreeSelector::pick(QTreeWidgetItem* item)
{
    if (!item || !isEnabled())
        return;
    const int node = item->data(0, Qt::UserRole).toInt();
    if (node == 0 && !m_rootSelectable)
        return;
    m_value = m_codeTree.nodes()[size_t(node)].code;
    showNode(node);
    // Left open, the drop-down would lie over the fields below it after the choice was made.
    m_popup->hide();
    // Raised last, so that a handler finds the new value and caption in place. setValue does not
    // raise it.
    emit ItemSelected();
}

void UCDBTreeSelector::changeEvent(QEvent* event)
{
    // A colour in the style sheet would override the greyed text of a disabled button, so blue is
    // set only while enabled.
    if (event->type() == QEvent::EnabledChange)
        m_caption->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px;")
                                 + (isEnabled() ? QStringLiteral(" color: #0000FF;") : QString()));
    QWidget::changeEvent(event);
}
