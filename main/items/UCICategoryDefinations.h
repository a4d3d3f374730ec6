#pragma once

#include "CategoryTreeLogic.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The category page of the settings: the tree of categories on the left, the chosen one's
// fields on the right. The printers installed here are handed in; the printer list shows
// only when kitchen work orders print per category.
class UCICategoryDefinations : public QWidget
{
    Q_OBJECT
public:
    UCICategoryDefinations(Database& db, QStringList installedPrinters, bool printerPerCategory,
                           QWidget* parent = nullptr);

    void Load_ICategory_List();
    void Update_ICategory(const QString& code);

    QTreeWidget* tree() const { return m_tree; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* deleteButton() const { return m_delete; }

signals:
    void CategoriesChanged();

private:
    void choose(QTreeWidgetItem* item);
    void showCategory(const QString& code);
    void enableEditor(bool on);
    void enableTreeButtons(bool on);
    void createChild();
    void deleteCategory();
    void report(const QString& text);

    CategoryTreeLogic m_logic;
    QStringList m_printers;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_current = nullptr;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QLineEdit* m_userCode;
    QLineEdit* m_description;
    QCheckBox* m_passive;
    QCheckBox* m_console;
    QLabel* m_printerCaption;
    QComboBox* m_printer;
    QPushButton* m_save;
    QPushButton* m_cancel;
};
