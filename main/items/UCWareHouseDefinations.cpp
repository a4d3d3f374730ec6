/*
 * Maintains the list of warehouses in two modes: browsing, where the list and the New button are
 * live, and editing, where the box, Save and Cancel are. setEditing switches between the modes,
 * and clicking a row enables Edit and Delete. Each row carries its sequence number, which is what
 * the logic is asked to describe, save or delete; -1 stands for a warehouse not yet in the list.
 * WarehousesChanged follows every save and each deletion carried out.
 */
#include "UCWareHouseDefinations.h"

#include "PravikContext.h"
#include "Texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
using Texts::kTitle;
}

// The connection is dereferenced here, so it must exist before this page is built.
UCWareHouseDefinations::UCWareHouseDefinations(PravikContext& ctx, QWidget* parent)
    : QWidget(parent), m_logic(*ctx.DB_Connection)
{
    // Anything but Yes, closing the box included, counts as a refusal.
    m_ask = [this](const QString& title, const QString& text) {
        return QMessageBox::question(this, title, text) == QMessageBox::Yes;
    };
    m_show = [this](const QString& title, const QString& text) { QMessageBox::information(this, title, text); };

    m_new = new QPushButton(QStringLiteral("Yeni Ambar"), this);
    m_edit = new QPushButton(QStringLiteral("Düzenle"), this);
    m_delete = new QPushButton(QStringLiteral("Sil"), this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("No"), QStringLiteral("Depo ve Ambarlar")});
    m_box = new QLineEdit(this);
    m_box->setStyleSheet(QStringLiteral("background: rgb(250, 250, 250);"));
    m_save = new QPushButton(QStringLiteral("Kaydet"), this);
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"), this);

    auto* left = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Depo ve Ambarlar"), this));
    buttons->addStretch();
    buttons->addWidget(m_new);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    left->addLayout(buttons);
    left->addWidget(m_list);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Depo Tanımı :"), this));
    right->addWidget(m_box);
    auto* strip = new QHBoxLayout;
    strip->addStretch();
    strip->addWidget(m_save);
    strip->addWidget(m_cancel);
    right->addLayout(strip);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    connect(m_list, &QTreeWidget::itemClicked, this, &UCWareHouseDefinations::choose);
    connect(m_new, &QPushButton::clicked, this, [this] {
        // Dropping the current row is what marks the entry as new: Save finds no current item and
        // passes -1.
        m_list->setCurrentItem(nullptr);
        m_list->clearSelection();
        m_box->clear();
        setEditing(true);
    });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        setEditing(true);
        // This must follow setEditing, which enables the box. For sequence 0 the text is locked
        // again while Save and Cancel stay enabled.
        if (currentSequence() == 0)
            m_box->setEnabled(false);
    });
    // The list is disabled during editing, so a click cannot move the current row between Edit and
    // Save.
    connect(m_save, &QPushButton::clicked, this, [this] {
        Save_WareHouse(m_list->currentItem() ? currentSequence() : -1);
        setEditing(false);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { setEditing(false); });
    // The main warehouse is refused before any question is asked. For others the logic reports a
    // warehouse in use only when the deletion is tried, after the user's Yes, and the list is
    // reloaded only if it went through. Edit and Delete are then disabled whatever the outcome, so
    // a row must be clicked again.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem* item = m_list->currentItem();
        if (!item)
            return;
        const long sequence = currentSequence();
        if (sequence == WareHouseDefinationsLogic::kMainWarehouse) {
            m_show(kTitle, WareHouseDefinationsLogic::kMainWarehouseText);
        } else if (m_ask(kTitle, WareHouseDefinationsLogic::Delete_Question(item->text(1)))) {
            if (m_logic.Delete_WareHouse(sequence) == WareHouseDefinationsLogic::Delete_Outcome::In_Use) {
                m_show(kTitle, WareHouseDefinationsLogic::kInUseText);
            } else {
                Load_WareHouse_List();
                emit WarehousesChanged();
            }
        }
        m_edit->setEnabled(false);
        m_delete->setEnabled(false);
    });
    // Return in the box acts as a click on Save, and click() does nothing while that button is
    // disabled.
    connect(m_box, &QLineEdit::returnPressed, m_save, &QPushButton::click);

    m_box->clear();
    setEditing(false);
    Load_WareHouse_List();
}

// Index 0 is New, 1 Edit, 2 Delete, 3 Save and 4 Cancel; the caller must stay within 0 to 4. The
// cast only removes the const added by the array, as the buttons themselves are not const.
QPushButton* UCWareHouseDefinations::button(int index) const
{
    const QPushButton* const all[] = {m_new, m_edit, m_delete, m_save, m_cancel};
    return const_cast<QPushButton*>(all[index]);
}

long UCWareHouseDefinations::currentSequence() const
{
    return m_list->currentItem() ? m_list->currentItem()->data(0, Qt::UserRole).toLongLong() : -1;
}

// Edit and Delete go off in both directions, because only choose may enable them. On entering, the
// text is selected so that typing replaces it.
void UCWareHouseDefinations::setEditing(bool on)
{
    m_box->setEnabled(on);
    m_save->setEnabled(on);
    m_cancel->setEnabled(on);
    m_list->setEnabled(!on);
    m_new->setEnabled(!on);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    if (on) {
        m_box->setFocus();
        m_box->selectAll();
    }
}

void UCWareHouseDefinations::choose(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_edit->setEnabled(true);
    m_delete->setEnabled(true);
    // The text comes from the logic by sequence number, not from the row's own column.
    m_box->setText(m_logic.Description(item->data(0, Qt::UserRole).toLongLong()));
}

void UCWareHouseDefinations::Load_WareHouse_List()
{
    setCursor(Qt::WaitCursor);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
    // Clearing also drops the current row, so currentSequence answers -1 until another is picked.
    m_list->clear();
    for (const auto& e : m_logic.Load_WareHouse_List()) {
        auto* item = new QTreeWidgetItem({QString::number(e.Sequence), e.Description});
        item->setData(0, Qt::UserRole, qlonglong(e.Sequence));
        m_list->addTopLevelItem(item);
    }
    unsetCursor();
}

// The returned number tells the two cases apart. A new warehouse goes in as -1 and, if written as
// 7, differs, so the list is reloaded to show it. Saving number 3 and getting 3 back only rewrites
// that row's text, which keeps the current row in place.
void UCWareHouseDefinations::Save_WareHouse(long sequence)
{
    const long written = m_logic.Save_WareHouse(sequence, m_box->text());
    if (written != sequence) {
        Load_WareHouse_List();
    } else if (QTreeWidgetItem* item = m_list->currentItem()) {
        item->setText(1, m_logic.Description(written));
    }
    emit WarehousesChanged();
}
