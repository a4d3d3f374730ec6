#pragma once

#include "TableDefsLogic.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The lounges and tables page of the settings: the tree on the left, the chosen node's code
// and description on the right. Questions and messages are titled "Ordolin".
class UCTableDefinations : public QWidget
{
    Q_OBJECT
public:
    UCTableDefinations(Database& db, bool consoleMode, QWidget* parent = nullptr);

    void Init_Controls();
    void Load_Table_List();
    void Update_TableDef(const QString& code);

    // Replaces the yes/no question (tests); true for yes.
    void setAsk(std::function<bool(const QString& text)> ask) { m_ask = std::move(ask); }
    // Replaces the message box (tests).
    void setTell(std::function<void(const QString& text)> tell) { m_tell = std::move(tell); }

    QTreeWidget* tree() const { return m_tree; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLineEdit* codeBox() const { return m_code; }
    QLineEdit* descriptionBox() const { return m_description; }
    QLabel* codeCaption() const { return m_codeCaption; }
    // The tree node of a code (lounge or table); null when not shown.
    QTreeWidgetItem* nodeOf(const QString& code) const;
    void clickNode(QTreeWidgetItem* item);

signals:
    void ParametersChanged();

private:
    void fillChildren(QTreeWidgetItem* parent, const QString& ownerCode, int level);
    void lockDetail(bool locked);
    void newNode();
    void editNode();
    void saveNode();
    void cancelEdit();
    void deleteNode();
    void showRow(const QString& code);
    QString selectedCode() const;
    void message(const QString& text);

    Database& m_db;
    TableDefsLogic m_logic;
    std::function<bool(const QString&)> m_ask;
    std::function<void(const QString&)> m_tell;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_selected = nullptr;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QPushButton* m_sketch = nullptr;
    QLabel* m_codeCaption;
    QLabel* m_descriptionCaption;
    QLineEdit* m_code;
    QLineEdit* m_description;
};
