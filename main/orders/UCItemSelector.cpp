/*
 * Lets the operator pick an item from a category tree or a search result tree, with an option list
 * beside them, and reports the choice by signal. Clicks in either tree and the option button go to
 * m_logic, whose outcome apply() turns into widget changes and an ItemSelected signal. The two
 * trees share one place, so one is hidden while the other shows. m_nodes mirrors the category node
 * list by index and must be refilled whenever that tree is rebuilt. m_hint tells whether the
 * search box holds the hint or typed input.
 */
#include "UCItemSelector.h"

#include "ModuleGeneralUi.h"

#include <QApplication>
#include <algorithm>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QColor kTitleBand(0x70, 0x70, 0x70);
const QColor kSearchBand(0xC0, 0xC0, 0xC0);
const QColor kOutline(0x90, 0x90, 0x90);
const QString kHintText = QStringLiteral("Ürün aramak için kodunu veya adını yazın");

// Layout of the picker, in pixels.
constexpr int kTitleBottom = 27;
constexpr int kSearchBandTop = 28;
constexpr int kSearchBandBottom = 60;
constexpr int kTreeTop = 66;
constexpr int kListTop = 84;

} // namespace

UCItemSelector::UCItemSelector(Database* db, QWidget* parent) : QWidget(parent), m_logic(db)
{
    m_picture = new QLabel(this);
    m_picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16, 16));
    m_caption = new QLabel(QStringLiteral("Ürün Arama"), this);
    m_caption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setFocusPolicy(Qt::NoFocus);

    m_search = new QLineEdit(this);
    m_search->setFrame(false);
    m_search->installEventFilter(this);

    m_tvItems = new QTreeWidget(this);
    m_tvSearch = new QTreeWidget(this);
    for (QTreeWidget* tree : {m_tvItems, m_tvSearch}) {
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { nodeClicked(item); });
    }
    m_tvSearch->hide();

    m_listLabel = new QLabel(QStringLiteral("ÖZELLİKLER"), this);
    m_list = new QListWidget(this);
    m_choose = new QPushButton(QStringLiteral("Seç"), this);
    // Needs the trees, label, list and button above to exist already, since it touches all of
    // them.
    showOptions(false);

    connect(m_close, &QToolButton::clicked, this, &UCItemSelector::HideMe);
    connect(m_search, &QLineEdit::textChanged, this, &UCItemSelector::searchChanged);
    connect(m_choose, &QPushButton::clicked, this, &UCItemSelector::confirm);
    // The picker asks to be hidden when the focus moves to something outside it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Both old and now must be set, so losing the focus to another application leaves the
        // picker open. now != this is tested apart because a widget is not its own ancestor.
        if (old && now && isAncestorOf(old) && now != this && !isAncestorOf(now))
            emit HideMe();
    });

    fillTree(m_tvItems, m_logic.categoryTree());
    fillTree(m_tvSearch, m_logic.searchTree());
    setHint();
}

// Node 0 becomes the root and the others hang below the item at their parent index, so a parent
// listed after its child would still be null when the child is made.
void UCItemSelector::fillTree(QTreeWidget* tree, const std::vector<ItemPickerLogic::Node>& nodes)
{
    tree->clear();
    std::vector<QTreeWidgetItem*> items(nodes.size());
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon file = style()->standardIcon(QStyle::SP_FileIcon);
    // Parents come before their children in the node list.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const ItemPickerLogic::Node& n = nodes[i];
        auto* item = i == 0 ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(items[size_t(n.parent)]);
        item->setText(0, n.text);
        item->setData(0, Qt::UserRole, n.tag);
        item->setIcon(0, n.picture == ItemPickerLogic::kItemPicture ? file : folder);
        if (n.bold) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
        }
        items[i] = item;
    }
    if (!items.empty())
        items[0]->setExpanded(true);
    // clear() has deleted the former category items, so the old pointers in m_nodes must be
    // replaced; search items are not kept.
    if (tree == m_tvItems)
        m_nodes = std::move(items);
}

void UCItemSelector::BuildControls()
{
    m_logic.Build_Category_Tree();
    m_logic.Clear_Search();
    m_logic.Close_Options();
    fillTree(m_tvItems, m_logic.categoryTree());
    fillTree(m_tvSearch, m_logic.searchTree());
    showOptions(false);
}

void UCItemSelector::ShowItemList()
{
    m_search->clear();
    m_search->setFocus();
    m_tvItems->show();
    m_tvSearch->hide();
    showOptions(false);
}

void UCItemSelector::HideItemList()
{
    // Starts at 1 so that the root is not collapsed along with its branches.
    for (size_t i = 1; i < m_nodes.size(); ++i)
        m_nodes[i]->setExpanded(false);
}

void UCItemSelector::searchChanged(const QString& text)
{
    // The hint arrives here as a text change too, so m_hint goes along to tell it from a typed
    // term.
    if (!ItemPickerLogic::Shows_Search(text, m_hint)) {
        m_tvSearch->hide();
        m_tvItems->show();
        return;
    }
    m_tvItems->hide();
    fillTree(m_tvSearch, m_logic.Search(text));
    m_tvSearch->show();
}

void UCItemSelector::nodeClicked(QTreeWidgetItem* item)
{
    if (item)
        apply(m_logic.Choose(item->data(0, Qt::UserRole).toString()));
}

void UCItemSelector::confirm()
{
    // ticks[k] stands for option k, because fillOptions adds the rows in the order of
    // m_logic.options().
    std::vector<bool> ticks;
    ticks.reserve(size_t(m_list->count()));
    for (int k = 0; k < m_list->count(); ++k)
        ticks.push_back(m_list->item(k)->checkState() == Qt::Checked);
    apply(m_logic.Confirm_Options(ticks));
}

void UCItemSelector::apply(const ItemPickerLogic::Outcome& outcome)
{
    switch (outcome.action) {
    case ItemPickerLogic::Outcome::Nothing:
        return;
    case ItemPickerLogic::Outcome::Options_Opened:
        fillOptions({});
        showOptions(true);
        return;
    case ItemPickerLogic::Outcome::Selected:
        // Chosen from the list the list stays; a plain item closes it.
        showOptions(m_logic.optionsOpen());
        emit ItemSelected(outcome.row, outcome.item, outcome.mask);
        return;
    }
}

void UCItemSelector::fillOptions(const std::vector<bool>& ticks)
{
    m_list->clear();
    const auto& options = m_logic.options();
    for (size_t k = 0; k < options.size(); ++k) {
        auto* entry = new QListWidgetItem(options[k].description, m_list);
        entry->setData(Qt::UserRole, options[k].subSequence);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        // A ticks vector shorter than the options is allowed: two ticks for three options leave
        // the third unticked. The state is set either way because an entry without one shows no
        // check box.
        entry->setCheckState(k < ticks.size() && ticks[k] ? Qt::Checked : Qt::Unchecked);
    }
}

void UCItemSelector::SetItemList(int row, const QString& code, const QString& optionMask)
{
    // Must run before fillOptions, which reads the options this call leaves in the logic.
    const ItemPickerLogic::Placement placement = m_logic.Set_Item_List(row, code, optionMask);
    for (int node : placement.nodes) {
        QTreeWidgetItem* item = m_nodes[size_t(node)];
        // Setting the current item emits no itemClicked, so nothing is chosen again; with several
        // nodes the last one stays current.
        m_tvItems->setCurrentItem(item);
        m_tvItems->scrollToItem(item);
    }
    fillOptions(placement.ticks);
    m_search->clear();
    showOptions(placement.showOptions);
}

// Shows or hides the option list and fits the trees to the width left: at a width of 600 the list
// takes 180, so the trees get 410 with it and 590 without. The flag also decides the separator
// colour in paintEvent, hence the update().
void UCItemSelector::showOptions(bool on)
{
    m_listLabel->setVisible(on);
    m_list->setVisible(on);
    m_choose->setVisible(on);
    m_separatorShown = on;
    const int treeWidth = on ? width() - m_list->width() - 10 : width() - 10;
    for (QTreeWidget* tree : {m_tvItems, m_tvSearch})
        tree->resize(std::max(treeWidth, 0), tree->height());
    update();
}

void UCItemSelector::setHint()
{
    // Set before setText, whose textChanged runs searchChanged at once with this flag.
    m_hint = true;
    m_search->setStyleSheet(QStringLiteral("color: #C0C0C0;"));
    m_search->setText(kHintText);
}

bool UCItemSelector::eventFilter(QObject* watched, QEvent* event)
{
    // The first key typed over the hint empties the box and switches it to input; the key
    // itself is then taken as usual.
    if (watched == m_search && event->type() == QEvent::KeyPress && m_hint) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!typed.isEmpty() && typed.at(0).isPrint()) {
            // Cleared while m_hint is still true; the key then reaches the box with the flag off
            // and counts as input.
            m_search->clear();
            m_hint = false;
            m_search->setStyleSheet(QStringLiteral("color: #0000FF;"));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UCItemSelector::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_picture->move(8, 4);
    m_caption->move(30, 7);
    m_caption->adjustSize();
    m_close->resize(20, 20);
    m_close->move(w - 4 - m_close->width(), 4);
    m_search->setGeometry(8, 37, std::max(w - 16, 0), m_search->sizeHint().height());
    for (QTreeWidget* tree : {m_tvItems, m_tvSearch})
        tree->setGeometry(2, kTreeTop, std::max(w - 3, 0), std::max(h - 68, 0));
    const int listWidth = w * 30 / 100;
    m_list->setGeometry(w - listWidth - 4, kListTop, listWidth, std::max(h - 117, 0));
    m_listLabel->move(m_list->x(), 63);
    m_choose->setGeometry(m_list->x(), m_list->y() + m_list->height() + 4, std::max(listWidth - 2, 0),
                          m_choose->sizeHint().height());
    if (m_separatorShown)
        showOptions(true);
    // Every resize puts the hint back, dropping a typed term, and gives the box the focus.
    setHint();
    m_search->setFocus();
}

void UCItemSelector::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), palette().window());
    p.fillRect(0, 0, w, kTitleBottom + 1, kTitleBand);
    p.fillRect(0, kSearchBandTop, w, kSearchBandBottom - kSearchBandTop + 1, kSearchBand);
    // The frame reaches 6 pixels beyond the search box on each side, hence 12 more in width and
    // height; it is drawn after the bands, which would cover it.
    int left = m_search->x() - 6;
    int top = m_search->y() - 6;
    int fw = m_search->width() + 12;
    int fh = m_search->height() + 12;
    ModuleGeneral::Draw_Panel_Frame(p, left, top, fw, fh, kOutline, Qt::white);
    p.setPen(kOutline);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, w - 1, h - 1);
    // A one-pixel outline covers one pixel more than the size given, so height 27 ends on row 27,
    // the last row of the filled title band.
    p.drawRect(0, 0, w - 1, kTitleBottom);
    p.drawRect(0, kSearchBandTop, w - 1, kSearchBandBottom - kSearchBandTop);
    // The line between the trees and the option list; white while the list is closed.
    p.setPen(m_separatorShown ? kOutline : QColor(Qt::white));
    const int x = m_list->x() - 2;
    p.drawLine(x, kSearchBandBottom, x, h);
}
