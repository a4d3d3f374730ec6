/*
 * Builds a category tree beside an edit form and connects their buttons to CategoryTreeLogic,
 * which does the database work. Each tree item carries its category's code under Qt::UserRole, and
 * m_current points at the item last chosen. A click on an item fills the form and enables the tree
 * buttons; editing or adding a child opens the form, and saving or cancelling closes it. Database
 * errors are caught in the method that meets them and shown in a message box.
 */
#include "UCICategoryDefinations.h"

#include "DbError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

UCICategoryDefinations::UCICategoryDefinations(Database& db, QStringList installedPrinters, bool printerPerCategory,
                                               QWidget* parent)
    : QWidget(parent), m_logic(db), m_printers(std::move(installedPrinters))
{
    auto* left = new QVBoxLayout;
    auto* treeButtons = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("Yeni Departman"), this);
    m_edit = new QPushButton(QStringLiteral("Düzenle"), this);
    m_delete = new QPushButton(QStringLiteral("Sil"), this);
    treeButtons->addWidget(m_new);
    treeButtons->addWidget(m_edit);
    treeButtons->addWidget(m_delete);
    left->addLayout(treeButtons);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    left->addWidget(m_tree);

    auto* right = new QGridLayout;
    m_userCode = new QLineEdit(this);
    m_description = new QLineEdit(this);
    m_passive = new QCheckBox(QStringLiteral("Pasif Departman "), this);
    m_console = new QCheckBox(QStringLiteral("Satış konsollarında yeralır"), this);
    m_printerCaption = new QLabel(QStringLiteral("Departman İş Emri Yazıcısı"), this);
    m_printer = new QComboBox(this);
    m_save = new QPushButton(QStringLiteral("Kaydet"), this);
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    right->addWidget(new QLabel(QStringLiteral("Dep./Kat. kodu :"), this), 0, 0);
    right->addWidget(m_userCode, 0, 1);
    right->addWidget(new QLabel(QStringLiteral("Departman / Kategori tanımı :"), this), 1, 0);
    right->addWidget(m_description, 1, 1);
    right->addWidget(m_passive, 2, 1);
    right->addWidget(m_console, 3, 1);
    right->addWidget(m_printerCaption, 4, 0);
    right->addWidget(m_printer, 4, 1);
    right->setRowStretch(5, 1);
    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    strip->addWidget(m_save);
    strip->addWidget(m_cancel);
    right->addLayout(strip, 6, 0, 1, 2);
    // The printer box is hidden rather than left out, so the code that fills, enables and reads it
    // needs no null check.
    m_printerCaption->setVisible(printerPerCategory);
    m_printer->setVisible(printerPerCategory);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    // itemClicked comes from the user's clicks, not from setCurrentItem, so code that selects an
    // item itself has to call choose as well.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        choose(item);
        enableTreeButtons(true);
    });
    connect(m_new, &QPushButton::clicked, this, &UCICategoryDefinations::createChild);
    connect(m_edit, &QPushButton::clicked, this, [this] {
        enableEditor(true);
        m_userCode->setFocus();
    });
    connect(m_delete, &QPushButton::clicked, this, &UCICategoryDefinations::deleteCategory);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Without a current item there is no code to save under, so the list is loaded afresh
        // instead.
        if (m_current)
            Update_ICategory(m_current->data(0, Qt::UserRole).toString());
        else
            Load_ICategory_List();
        enableEditor(false);
        enableTreeButtons(false);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        enableEditor(false);
        enableTreeButtons(false);
    });

    enableTreeButtons(false);
    m_console->setChecked(true);
    enableEditor(false);
    // Loading comes last because it fills the form's boxes and may open an error box, so the
    // widgets must exist by then.
    Load_ICategory_List();
}

void UCICategoryDefinations::report(const QString& text)
{
    QMessageBox(QMessageBox::Critical, QStringLiteral("Ordolin"), text, QMessageBox::Ok, this).exec();
}

void UCICategoryDefinations::enableEditor(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_userCode, m_description, m_passive, m_console, m_printer, m_save, m_cancel})
        w->setEnabled(on);
    const QString back = on ? QStringLiteral("background: white;") : QStringLiteral("background: rgb(250, 250, 250);");
    m_userCode->setStyleSheet(back);
    m_description->setStyleSheet(back);
}

void UCICategoryDefinations::enableTreeButtons(bool on)
{
    m_new->setEnabled(on);
    m_edit->setEnabled(on);
    m_delete->setEnabled(on);
}

void UCICategoryDefinations::Load_ICategory_List()
{
    m_tree->clear();
    // clear() deletes the items, so the pointer has to be dropped with them. After a failed load
    // the tree stays empty and nothing is current.
    m_current = nullptr;
    std::vector<CategoryTreeLogic::Node> nodes;
    try {
        nodes = m_logic.Load_ICategory_List();
    } catch (const DbError& e) {
        report(e.message());
        return;
    }
    std::vector<QTreeWidgetItem*> items(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        // parent is an index into nodes, below 0 for a top item. A parent must come before its
        // children, because its item has to exist already: a node with parent 0 hangs under
        // items[0].
        items[i] = nodes[i].parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(items[size_t(nodes[i].parent)]);
        items[i]->setText(0, nodes[i].text);
        items[i]->setData(0, Qt::UserRole, nodes[i].code);
    }
    items[0]->setExpanded(true);
    if (items.size() > 1) {
        m_tree->setCurrentItem(items[1]);
        choose(items[1]);
    }
}

void UCICategoryDefinations::choose(QTreeWidgetItem* item)
{
    m_current = item;
    showCategory(item ? item->data(0, Qt::UserRole).toString() : QString());
}

void UCICategoryDefinations::showCategory(const QString& code)
{
    std::optional<CategoryTreeLogic::Category> c;
    try {
        c = m_logic.Read_Category(code);
    } catch (const DbError& e) {
        report(e.message());
    }
    // After a failed read, or for a code without a category, the boxes keep what they show.
    if (!c)
        return;
    m_userCode->setText(c->userCode);
    m_description->setText(c->description);
    m_passive->setChecked(c->passive);
    m_console->setChecked(c->consoleElement);
    // The list is made anew for each category because it depends on the stored printer as well as
    // the installed ones. value gives the position to select, and toInt turns a text that is not a
    // number into 0, the first entry.
    const CategoryTreeLogic::Printer_List list = CategoryTreeLogic::Make_Printer_List(c->printer, m_printers);
    m_printer->clear();
    m_printer->addItems(list.texts);
    m_printer->setCurrentIndex(list.value.toInt());
}

void UCICategoryDefinations::Update_ICategory(const QString& code)
{
    try {
        const std::optional<QString> text = m_logic.Update_ICategory(code, m_userCode->text(), m_description->text(),
                                                                     m_passive->isChecked(), m_console->isChecked(),
                                                                     m_printer->currentText());
        if (!text)
            return; // the top node has no row: nothing was written
        if (m_current)
            m_current->setText(0, *text);
    } catch (const DbError& e) {
        report(e.message());
        return;
    }
    // Reached only after a write, since a missing row and a database error both return earlier.
    emit CategoriesChanged();
}

void UCICategoryDefinations::createChild()
{
    if (!m_current)
        return;
    QString refusal;
    std::optional<CategoryTreeLogic::Category> child;
    try {
        child = m_logic.Create_Child(m_current->data(0, Qt::UserRole).toString(), &refusal);
    } catch (const DbError& e) {
        report(e.message());
        return;
    }
    if (!child) {
        if (!refusal.isEmpty())
            report(refusal);
        return;
    }
    m_current->setExpanded(true);
    // The item is made under m_current before choose moves m_current to it. Its caption stands
    // until a save replaces it with the text Update_ICategory gets back.
    auto* item = new QTreeWidgetItem(m_current);
    item->setText(0, QStringLiteral("Yeni Departman"));
    item->setData(0, Qt::UserRole, child->code);
    m_tree->setCurrentItem(item);
    choose(item);
    enableEditor(true);
    m_userCode->setFocus();
}

void UCICategoryDefinations::deleteCategory()
{
    // The buttons go off on every path, so another tree action needs a new click on an item first.
    enableTreeButtons(false);
    if (!m_current)
        return;
    const QString code = m_current->data(0, Qt::UserRole).toString();
    try {
        // A refusal known beforehand is shown without asking the question. Delete_Category can
        // still refuse after a yes, and its text is reported in the same way.
        QString refusal = m_logic.Delete_Refusal(code);
        if (refusal.isEmpty()) {
            if (QMessageBox(QMessageBox::Question, QStringLiteral("Ordolin"),
                            CategoryTreeLogic::Delete_Question(m_current->text(0)), QMessageBox::Yes | QMessageBox::No, this)
                    .exec()
                != QMessageBox::Yes)
                return;
            refusal = m_logic.Delete_Category(code);
        }
        if (!refusal.isEmpty()) {
            report(refusal);
            return;
        }
    } catch (const DbError& e) {
        report(e.message());
        return;
    }
    // The reload also replaces m_current, which pointed at the deleted category's item. It reports
    // its own database errors, so the signal goes out even when the tree could not be read again.
    Load_ICategory_List();
    emit CategoriesChanged();
}
