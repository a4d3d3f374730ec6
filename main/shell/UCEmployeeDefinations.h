/*
 * Declares a settings page that lists employees and edits one at a time. Public methods reload the
 * list, pick a row and replace the question and message dialogs, while the accessors hand out the
 * controls so that the page can be driven from outside. The private methods answer the buttons and
 * share the selected row, the editing state and one logic object made in the constructor.
 */
#pragma once

#include "EmployeeDefsLogic.h"
#include "ModulePreferences.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class UCListSelector;

// The employees page of the settings: the list on the left, one employee's fields and rights
// on the right. Password boxes start empty and never show a stored password: an empty box keeps
// it. Questions and messages are titled "Ordolin".
class UCEmployeeDefinations : public QWidget
{
    Q_OBJECT
public:
    UCEmployeeDefinations(Database& db, EmployeeDefsLogic::Phone_Format phone,
                          const std::vector<ModulePreferences::Warehouse_Record>& warehouses, QWidget* parent = nullptr);

    void Load_Employee_List();

    // Must not receive an empty function, as the page calls it without a test. setTell may: a
    // message box is then used.
    void setAsk(std::function<bool(const QString& text)> ask) { m_ask = std::move(ask); }
    void setTell(std::function<void(const QString& text)> tell) { m_tell = std::move(tell); }

    QTreeWidget* list() const { return m_list; }
    void clickItem(QTreeWidgetItem* item);
    QPushButton* newButton() const { return m_new; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* gsmBox() const { return m_gsm; }
    QLineEdit* passwordBox() const { return m_password; }
    QLineEdit* repeatBox() const { return m_repeat; }
    QLineEdit* servicePasswordBox() const { return m_livePwd; }
    QCheckBox* userBox() const { return m_isUser; }
    // i has to be below kRightBoxes; the index is not checked.
    QCheckBox* rightBox(int i) const { return m_rights[size_t(i)]; }
    QWidget* rightsPanel() const { return m_rightsPanel; }

signals:
    // Emitted after a save or a deletion that went through.
    void ParametersChanged();

private:
    void lockDetail(bool locked);
    void applyUserRule();
    void newEmployee();
    void editEmployee();
    void saveEmployee();
    void cancelEdit();
    void deleteEmployee();
    void gsmLeft();
    void tell(const QString& text);

    // Null when the constructor met a DbError; the methods that use it test for that.
    std::unique_ptr<EmployeeDefsLogic> m_logic;
    std::function<bool(const QString&)> m_ask;
    std::function<void(const QString&)> m_tell;
    bool m_editing = false;
    // Owned by the list. Null when no row is chosen and while a new employee is entered.
    QTreeWidgetItem* m_selected = nullptr;
    QTreeWidget* m_list;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QLineEdit* m_name;
    QLineEdit* m_gsm;
    QLineEdit* m_email;
    QLineEdit* m_liveId;
    QLineEdit* m_password;
    QLineEdit* m_repeat;
    QLineEdit* m_livePwd;
    QLineEdit* m_cardId;
    UCListSelector* m_warehouse;
    QCheckBox* m_isUser;
    QCheckBox* m_isPorter;
    QCheckBox* m_canCollect;
    QWidget* m_rightsPanel;
    // Index i is the same right as Fields::rights[i].
    std::array<QCheckBox*, EmployeeDefsLogic::kRightBoxes> m_rights{};
};
