/*
 * Lets the user list, create, change and delete dispatch groups, each with a name, a weekday and a
 * set of regions. m_selected ties the steps together: a click on a group puts its number there, a
 * new group sets it to -1, and saving or deleting acts on it. setEditMode decides whether the list
 * or the fields can be used, never both. Calls into m_logic run inside guarded, which turns a
 * database error into a message. Changed is emitted after a save or a delete so that others can
 * follow.
 */
#include "UCMassDispatchGroups.h"

#include "Database.h"
#include "DbError.h"
#include "UCListSelector.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

namespace {

// Colours of a region's text, which repeat the state of its tick.
const QColor kTicked(Qt::blue);
const QColor kUnticked(0x33, 0x33, 0x33);

} // namespace

UCMassDispatchGroups::UCMassDispatchGroups(Database& db, QWidget* parent) : QWidget(parent), m_logic(db)
{
    auto* box = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    // The list holds the groups; the page's own name says so.
    m_groupsTitle = new QLabel(QStringLiteral("Toplu Sevkiyat Grupları"), this);
    left->addWidget(m_groupsTitle);
    m_groups = new QTreeWidget(this);
    m_groups->setHeaderLabels({QStringLiteral("No"), QStringLiteral("Grup Tanımı")});
    m_groups->setRootIsDecorated(false);
    left->addWidget(m_groups, 1);
    auto* listRow = new QHBoxLayout;
    // The order fixes the indexes used elsewhere: 0 creates, 1 edits, 2 deletes. setEditMode and
    // chooseGroup rely on it.
    const char* listTexts[] = {"Yeni Grup", "Düzenle", "Sil"};
    for (int i = 0; i < 3; ++i) {
        m_listButtons[i] = new QPushButton(QString::fromUtf8(listTexts[i]), this);
        listRow->addWidget(m_listButtons[i]);
    }
    left->addLayout(listRow);
    box->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Grup Tanımı :"), this), 0, 0);
    m_description = new QLineEdit(this);
    fields->addWidget(m_description, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Gün :"), this), 1, 0);
    m_weekday = new UCListSelector(this);
    // Entries are separated by tabs, each as value and text around a bar. The value is what gets
    // stored as Routing_Day: 3 stands for Çarşamba, and 0 for no weekday.
    m_weekday->setSource(QStringLiteral("0|--\t1|Pazartesi\t2|Salı\t3|Çarşamba\t4|Perşembe\t5|Cuma\t6|Cumartesi\t7|Pazar"));
    m_weekday->setValue(QStringLiteral("0"));
    m_weekday->setOpenedHeight(200);
    fields->addWidget(m_weekday, 1, 1);
    right->addLayout(fields);
    right->addWidget(new QLabel(QStringLiteral("Güzergaha Dahil Bölgeler :"), this));
    m_regions = new QTreeWidget(this);
    m_regions->setHeaderHidden(true);
    right->addWidget(m_regions, 1);
    auto* editRow = new QHBoxLayout;
    editRow->addStretch(1);
    const char* editTexts[] = {"Kaydet", "Vazgeç"};
    for (int i = 0; i < 2; ++i) {
        m_editButtons[i] = new QPushButton(QString::fromUtf8(editTexts[i]), this);
        editRow->addWidget(m_editButtons[i]);
    }
    right->addLayout(editRow);
    box->addLayout(right, 2);

    connect(m_groups, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { chooseGroup(item); });
    // itemChanged also reports ticks set from code, so the methods that fill or tick the tree
    // block its signals and set the colours themselves.
    connect(m_regions, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { paintTick(item); });
    connect(m_listButtons[0], &QPushButton::clicked, this, &UCMassDispatchGroups::newGroup);
    connect(m_listButtons[1], &QPushButton::clicked, this, [this] { setEditMode(true); });
    connect(m_listButtons[2], &QPushButton::clicked, this, &UCMassDispatchGroups::deleteGroup);
    connect(m_editButtons[0], &QPushButton::clicked, this, &UCMassDispatchGroups::save);
    connect(m_editButtons[1], &QPushButton::clicked, this, [this] { setEditMode(false); });

    setEditMode(false);
    Load_MDGroups_List();
    Load_Region_List();
    clearFields();
}

// Runs the work and returns false after a DbError; other exceptions pass through. What the work
// did before the error is not undone here, so callers set their fallback state beforehand.
bool UCMassDispatchGroups::guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const DbError& e) {
        QMessageBox::critical(this, QStringLiteral("Ordolin"), QString::fromUtf8(e.what()));
        return false;
    }
}

// The group list is locked during editing, so m_selected cannot change by a click while the fields
// are being edited. Edit and delete are off after a switch in either direction; only a click on a
// group enables them.
void UCMassDispatchGroups::setEditMode(bool edit)
{
    m_description->setEnabled(edit);
    for (QPushButton* b : m_editButtons)
        b->setEnabled(edit);
    m_groups->setEnabled(!edit);
    m_listButtons[0]->setEnabled(!edit);
    m_listButtons[1]->setEnabled(false);
    m_listButtons[2]->setEnabled(false);
    m_weekday->setEnabled(edit);
    m_regions->setEnabled(edit);
}

// Clearing the list drops the selection, so edit and delete are disabled with it. After a database
// error the list stays empty.
void UCMassDispatchGroups::Load_MDGroups_List()
{
    m_listButtons[1]->setEnabled(false);
    m_listButtons[2]->setEnabled(false);
    m_groups->clear();
    guarded([this] {
        for (const auto& g : m_logic.Load_MDGroups_List()) {
            auto* item = new QTreeWidgetItem(m_groups, {QString::number(g.Sequence), g.Description});
            // The number is kept as data next to the visible text, and chooseGroup reads it from
            // here.
            item->setData(0, Qt::UserRole, qlonglong(g.Sequence));
        }
    });
}

void UCMassDispatchGroups::Load_Region_List()
{
    // Read again whenever the page is shown, so that a region made meanwhile is offered; the
    // ticks of the group on the page stay.
    QStringList ticked;
    // The root has no check state, which Qt reports as unchecked, so it is never collected.
    for (QTreeWidgetItemIterator it(m_regions); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            ticked << (*it)->data(0, Qt::UserRole).toString();
    // Without this, each colour or tick set below would call paintTick through itemChanged.
    QSignalBlocker block(m_regions);
    m_regions->clear();
    guarded([this] {
        const auto nodes = m_logic.Load_Region_List();
        // Maps a node's index to its tree item. A parent must come earlier in the list than its
        // children, since its slot is null until then. For example, parents -1, 0 and 1 give a
        // root, its child and its grandchild.
        std::vector<QTreeWidgetItem*> items(nodes.size(), nullptr);
        for (size_t i = 0; i < nodes.size(); ++i) {
            const auto& n = nodes[i];
            QTreeWidgetItem* item = n.parent < 0 ? new QTreeWidgetItem(m_regions, {n.text})
                                                 : new QTreeWidgetItem(items[size_t(n.parent)], {n.text});
            item->setData(0, Qt::UserRole, n.code);
            // Qt draws a checkbox only for items that have a check state, so the root is left
            // without one.
            if (n.parent >= 0) // the root stands for no region
                item->setCheckState(0, Qt::Unchecked);
            item->setForeground(0, kUnticked);
            items[i] = item;
        }
        m_regions->expandAll();
    });
    // The ticks are restored by region code; a region no longer in the list simply loses its tick.
    if (!ticked.isEmpty())
        tickRegions(ticked);
}

// Setting the colour is an item change too and would call this method again, hence the blocked
// signals.
void UCMassDispatchGroups::paintTick(QTreeWidgetItem* item)
{
    QSignalBlocker block(m_regions);
    item->setForeground(0, item->checkState(0) == Qt::Checked ? kTicked : kUnticked);
}

// Sets the whole tree to the given codes: listed regions are ticked, the others unticked, so an
// empty list clears everything. Codes without a node are ignored.
void UCMassDispatchGroups::tickRegions(const QStringList& codes)
{
    QSignalBlocker block(m_regions);
    for (QTreeWidgetItemIterator it(m_regions); *it; ++it) {
        // Items without a code are skipped, as setting a check state would give them a checkbox.
        if ((*it)->data(0, Qt::UserRole).toString().isEmpty())
            continue;
        const bool ticked = codes.contains((*it)->data(0, Qt::UserRole).toString());
        (*it)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        (*it)->setForeground(0, ticked ? kTicked : kUnticked);
    }
    // Ticking does not move the view, so it is brought back to the top for the newly shown group.
    if (m_regions->topLevelItemCount() > 0)
        m_regions->scrollToItem(m_regions->topLevelItem(0));
}

void UCMassDispatchGroups::clearFields()
{
    m_description->clear();
    m_weekday->setValue(QStringLiteral("0"));
    tickRegions({});
}

void UCMassDispatchGroups::chooseGroup(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_listButtons[1]->setEnabled(true);
    m_listButtons[2]->setEnabled(true);
    m_selected = long(item->data(0, Qt::UserRole).toLongLong());
    // Clears the former group's ticks first, so they do not remain when the group is not found or
    // the read fails.
    tickRegions({});
    guarded([this] {
        if (const auto g = m_logic.Load_Group(m_selected)) {
            m_description->setText(g->Description);
            m_weekday->setValue(QString::number(g->Routing_Day));
            tickRegions(g->Region_Codes);
        }
    });
}

void UCMassDispatchGroups::newGroup()
{
    // Makes save write a new group instead of changing the one chosen before.
    m_selected = -1;
    m_groups->clearSelection();
    clearFields();
    setEditMode(true);
    // Must follow setEditMode, because a disabled field does not take the focus.
    m_description->setFocus();
    m_description->selectAll();
}

void UCMassDispatchGroups::deleteGroup()
{
    QTreeWidgetItem* item = m_groups->currentItem();
    // Both are checked because clearSelection in newGroup leaves the current item in place: after
    // a cancelled new group there can be a current item while m_selected is -1.
    if (item && m_selected > 0) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Ordolin"),
            QLatin1Char('"') + item->text(1) + QStringLiteral("\"\nKullanıcı kaydı silinecektir. Onaylıyor musunuz"));
        if (answer == QMessageBox::Yes) {
            auto result = MassDispatchGroupsLogic::Delete_Result::Gone;
            // The result counts only when no database error occurred. The list is then read again
            // whatever the result; after an error it stays as it is, with m_selected unchanged.
            if (guarded([&] { result = m_logic.Delete_MDGroup(m_selected); })) {
                if (result == MassDispatchGroupsLogic::Delete_Result::Open_Orders)
                    QMessageBox::warning(this, QStringLiteral("Ordolin"),
                                         QStringLiteral("Bu gruba atanmış açık siparişler var; grup silinemez."));
                m_selected = -1;
                Load_MDGroups_List();
                emit Changed();
            }
        }
    }
    // Applies to a refused question as well: a group has to be clicked again before the next edit
    // or delete.
    m_listButtons[1]->setEnabled(false);
    m_listButtons[2]->setEnabled(false);
}

long UCMassDispatchGroups::Save_MDGroups(long sequence)
{
    MassDispatchGroupsLogic::Group g;
    g.Description = m_description->text();
    // Text that is no number becomes 0, the same as no weekday.
    g.Routing_Day = m_weekday->Value().toInt();
    for (QTreeWidgetItemIterator it(m_regions); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            g.Region_Codes << (*it)->data(0, Qt::UserRole).toString();
    // Stays -1 when the write fails, which is how save recognises the failure.
    long written = -1;
    guarded([&] { written = m_logic.Save_MDGroups(sequence, g); });
    return written;
}

// Only a positive number counts as written and leads to a new list and the signal. Edit mode ends
// in both cases.
void UCMassDispatchGroups::save()
{
    const long written = Save_MDGroups(m_selected);
    if (written > 0) {
        Load_MDGroups_List();
        emit Changed();
    }
    setEditMode(false);
}
