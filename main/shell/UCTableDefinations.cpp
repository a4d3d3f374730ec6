/*
 * Shows the lounges and their tables as a tree and lets the user add, change and delete them
 * through TableDefsLogic. Each node carries a tag as user data: "R" for the root, "S." plus code
 * for a lounge, "T." plus code for a table; the tag decides what the buttons do. clickNode sets
 * m_selected, which newNode, saveNode and deleteNode then work on. editNode locks the tree until
 * cancelEdit, which saveNode also calls after a successful write.
 */
#include "UCTableDefinations.h"

#include "DbError.h"
#include "DefinitionFrame.h"
#include "Texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
using Texts::kTitle;
const char* const kLockedBack = "background: #FAFAFA;";
} // namespace

// Builds and connects the controls but loads no nodes; that happens in Init_Controls or
// Load_Table_List. m_ask gets a message box as its default, while m_tell stays empty and message()
// has its own fallback.
UCTableDefinations::UCTableDefinations(Database& db, bool consoleMode, QWidget* parent)
    : QWidget(parent), m_db(db), m_logic(db)
{
    m_ask = [this](const QString& text) {
        return QMessageBox::question(this, kTitle, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    const DefinitionFrame frame = DefinitionFrame::Build(this, QString(), QStringLiteral("Yeni Salon"));
    m_tree = frame.list;
    m_new = frame.newButton;
    m_edit = frame.edit;
    m_delete = frame.remove;
    m_save = frame.save;
    m_cancel = frame.cancel;
    m_tree->setHeaderHidden(true);
    QWidget* detail = frame.detail;
    auto* grid = new QGridLayout(detail);
    m_codeCaption = new QLabel(QStringLiteral("Salon Kodu :"), detail);
    m_descriptionCaption = new QLabel(QStringLiteral("Salon Tanımı :"), detail);
    m_code = new QLineEdit(detail);
    m_code->setMaxLength(50);
    m_description = new QLineEdit(detail);
    m_description->setMaxLength(255);
    DefinitionFrame::Select_On_Entry(m_code);
    DefinitionFrame::Select_On_Entry(m_description);
    grid->addWidget(m_codeCaption, 0, 0);
    grid->addWidget(m_code, 0, 1);
    grid->addWidget(m_descriptionCaption, 1, 0);
    grid->addWidget(m_description, 1, 1);
    if (consoleMode) {
        // The console keeps a button for the lounge sketch under the description; elsewhere the
        // sketch opens from the main menu.
        m_sketch = new QPushButton(QStringLiteral("Salon Krokisi"), detail);
        grid->addWidget(m_sketch, 2, 1);
    }
    grid->setRowStretch(3, 1);

    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { clickNode(item); });
    connect(m_new, &QPushButton::clicked, this, &UCTableDefinations::newNode);
    connect(m_edit, &QPushButton::clicked, this, &UCTableDefinations::editNode);
    connect(m_delete, &QPushButton::clicked, this, &UCTableDefinations::deleteNode);
    connect(m_save, &QPushButton::clicked, this, &UCTableDefinations::saveNode);
    connect(m_cancel, &QPushButton::clicked, this, &UCTableDefinations::cancelEdit);
}

void UCTableDefinations::Init_Controls()
{
    m_code->clear();
    m_description->clear();
    lockDetail(true);
    Load_Table_List();
}

void UCTableDefinations::Load_Table_List()
{
    m_tree->clear();
    // clear() deletes the nodes, so the old pointer would dangle. It stays null when no lounge is
    // loaded below.
    m_selected = nullptr;
    auto* root = new QTreeWidgetItem(m_tree, {QStringLiteral("Salonlar")});
    root->setData(0, Qt::UserRole, QStringLiteral("R"));
    try {
        fillChildren(root, QString(), 1);
    } catch (const DbError& e) {
        message(e.message());
    }
    root->setExpanded(true);
    if (root->childCount() > 0) {
        m_selected = root->child(0);
        m_tree->setCurrentItem(m_selected);
        showRow(selectedCode());
    }
    m_new->setEnabled(true);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

// Level 1 reads the lounges, which have an empty owner, and calls itself with level 2 for the
// tables of each; level 2 does not recurse. A lounge with code 7 is tagged "S.7", a table with
// code 12 below it "T.12".
void UCTableDefinations::fillChildren(QTreeWidgetItem* parent, const QString& ownerCode, int level)
{
    for (const TableDefsLogic::Row& r : m_logic.children(ownerCode, level)) {
        auto* item = new QTreeWidgetItem(parent, {TableDefsLogic::Node_Text(r.userCode, r.description)});
        item->setData(0, Qt::UserRole, (level == 1 ? QStringLiteral("S.") : QStringLiteral("T.")) + r.code);
        if (level == 1)
            fillChildren(item, r.code, 2);
    }
}

// The size test leaves out the root, whose tag has no code. Lounges and tables are compared alike
// with the prefix cut off, so the first match in tree order wins.
QTreeWidgetItem* UCTableDefinations::nodeOf(const QString& code) const
{
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it) {
        const QString tag = (*it)->data(0, Qt::UserRole).toString();
        if (tag.size() > 2 && tag.mid(2) == code)
            return *it;
    }
    return nullptr;
}

// Cuts the two prefix characters, so "T.12" gives "12". The root's one-letter tag and a missing
// selection both give an empty string.
QString UCTableDefinations::selectedCode() const
{
    return m_selected ? m_selected->data(0, Qt::UserRole).toString().mid(2).trimmed() : QString();
}

void UCTableDefinations::clickNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_selected = item;
    m_tree->setCurrentItem(item);
    const QString tag = item->data(0, Qt::UserRole).toString();
    const bool table = tag.startsWith(QLatin1Char('T'));
    m_codeCaption->setText(table ? QStringLiteral("Masa Kodu :") : QStringLiteral("Salon Kodu :"));
    m_descriptionCaption->setText(table ? QStringLiteral("Masa Tanımı :") : QStringLiteral("Salon Tanımı :"));
    showRow(selectedCode());
    const bool root = tag == QLatin1String("R");
    // A table holds nothing below it, so New is off there; on the root it adds a lounge, on a
    // lounge a table.
    m_new->setEnabled(!table);
    m_new->setText(root ? QStringLiteral("Yeni Salon") : QStringLiteral("Yeni Masa"));
    m_edit->setEnabled(!root);
    m_delete->setEnabled(!root);
}

// A code without a row leaves both boxes as they were.
void UCTableDefinations::showRow(const QString& code)
{
    try {
        if (const auto r = m_logic.row(code)) {
            m_code->setText(r->userCode);
            m_description->setText(r->description);
        }
    } catch (const DbError& e) {
        message(e.message());
    }
}

void UCTableDefinations::lockDetail(bool locked)
{
    for (QLineEdit* box : {m_code, m_description}) {
        box->setEnabled(!locked);
        box->setStyleSheet(locked ? QString::fromLatin1(kLockedBack) : QStringLiteral("background: white;"));
    }
    if (m_sketch)
        m_sketch->setEnabled(!locked);
    m_save->setEnabled(!locked);
    m_cancel->setEnabled(!locked);
}

void UCTableDefinations::newNode()
{
    if (!m_selected)
        return;
    const QString tag = m_selected->data(0, Qt::UserRole).toString();
    if (tag.startsWith(QLatin1Char('T')))
        return;
    // An empty owner asks for a lounge, as in the level 1 query of fillChildren; otherwise the
    // selected lounge owns the new table.
    const QString owner = tag == QLatin1String("R") ? QString() : selectedCode();
    TableDefsLogic::New_Result r;
    try {
        r = m_logic.Add_New(owner);
    } catch (const DbError& e) {
        message(e.message());
        return;
    }
    if (!r.row) {
        message(r.refusal);
        return;
    }
    m_selected->setExpanded(true);
    auto* item = new QTreeWidgetItem(m_selected, {r.row->description});
    item->setData(0, Qt::UserRole, (owner.isEmpty() ? QStringLiteral("S.") : QStringLiteral("T.")) + r.row->code);
    // Makes the new node the selection before editNode disables the tree, so that saveNode writes
    // to this row and not to its parent.
    clickNode(item);
    editNode();
}

void UCTableDefinations::editNode()
{
    lockDetail(false);
    m_code->setFocus();
    m_code->selectAll();
    // With the tree off, no click can change m_selected between editing and saving, so saveNode
    // writes to the node whose values are in the boxes.
    m_tree->setEnabled(false);
    m_new->setEnabled(false);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

void UCTableDefinations::saveNode()
{
    const QString code = selectedCode();
    try {
        Update_TableDef(code);
        // Reads the row again, so the node shows what was stored rather than what was typed.
        if (const auto r = m_logic.row(code))
            m_selected->setText(0, TableDefsLogic::Node_Text(r->userCode, r->description));
    } catch (const DbError& e) {
        message(e.message());
        // Returns before cancelEdit, so the boxes stay open with the typed text for another try.
        return;
    }
    emit ParametersChanged();
    cancelEdit();
}

void UCTableDefinations::Update_TableDef(const QString& code)
{
    m_logic.Update_TableDef(code, m_code->text(), m_description->text());
}

// Ends editing for both Cancel and Save and writes nothing itself. New, Edit and Delete stay off
// until clickNode sets them for a node.
void UCTableDefinations::cancelEdit()
{
    m_tree->setEnabled(true);
    lockDetail(true);
    m_new->setEnabled(false);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

void UCTableDefinations::deleteNode()
{
    if (!m_selected || m_selected->data(0, Qt::UserRole).toString() == QLatin1String("R"))
        return;
    const bool lounge = m_selected->data(0, Qt::UserRole).toString().startsWith(QLatin1Char('S'));
    const QString question = QLatin1Char('"') + m_selected->text(0) + QStringLiteral("\"\n")
                             + (lounge ? QStringLiteral("Salon kaydı masalarıyla birlikte silinecektir. Onaylıyor musunuz?")
                                       : QStringLiteral("Masa kaydı silinecektir. Onaylıyor musunuz?"));
    if (m_ask(question)) {
        try {
            switch (m_logic.Delete(selectedCode())) {
            case TableDefsLogic::Delete_Result::Open_Order:
                message(lounge ? QStringLiteral("Salonun masalarından birinde açık sipariş var, salon silinemez.")
                               : QStringLiteral("Masada açık sipariş var, masa silinemez."));
                break;
            // A row that is already gone is handled like a deleted one: the tree is out of date
            // either way and is loaded again.
            case TableDefsLogic::Delete_Result::Deleted:
            case TableDefsLogic::Delete_Result::Missing:
                Load_Table_List();
                emit ParametersChanged();
                break;
            }
        } catch (const DbError& e) {
            message(e.message());
        }
    }
    // Also reached after a refusal, an error or a No. After a reload it turns off the New button
    // that Load_Table_List has just enabled.
    m_new->setEnabled(false);
    m_edit->setEnabled(false);
    m_delete->setEnabled(false);
}

void UCTableDefinations::message(const QString& text)
{
    if (m_tell)
        m_tell(text);
    else
        QMessageBox::information(this, kTitle, text);
}
