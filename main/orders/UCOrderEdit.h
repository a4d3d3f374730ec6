#pragma once

#include "OrderEditLogic.h"

#include <QWidget>
#include <array>
#include <functional>

class Database;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class UCCustomerSelector;
class UCItemSelector;
class UCListSelector;
class UCLocationText;

// The order editor's window: the header fields, the lines grid with the item picker beside it
// and the command buttons. Everything it decides is asked of OrderEditLogic; the window only
// moves values between its fields and the logic and shows the results.
class UCOrderEdit : public QWidget
{
    Q_OBJECT
public:
    // The list sources of the selectors ("key|text" joined by TAB) and the customer picker's
    // telephone masks.
    struct Sources {
        QString Status_List;
        QString Porter_List;
        QString Pay_Type_List;
        QString Dispatch_List;       // "000|Derhal Sevk" is put before it
        bool Dispatch_Mode = false;  // dispatch groups in use: the group selector shows
        QString Phone_Display_Mask;
        QStringList Phone_Valid_Masks;
        std::array<QString, 9> Pay_Type_Names; // a box shows only for a named pay type
    };

    UCOrderEdit(OrderEditLogic& logic, Database& db, const Sources& sources, QWidget* parent = nullptr);

    // Shows a refusal or failure; a message box unless a host or test sets another.
    void setMessageHandler(std::function<void(const QString&)> show) { m_showMessage = std::move(show); }
    // Asks a Yes/No question (title, text); a message box unless a host or test sets another.
    void setQuestionHandler(std::function<bool(const QString&, const QString&)> ask) { m_ask = std::move(ask); }

    bool Load_Order(long order);
    void Start_New_Order();
    bool Save_Order();
    void Init_FormFields();
    bool OnEditMode() const { return m_logic.Edit_State() == 2; }

    // The parts, for the host's layout and for tests.
    UCCustomerSelector* customerPicker() const { return m_customer; }
    QTableWidget* linesGrid() const { return m_grid; }
    UCItemSelector* itemPicker() const { return m_picker; }
    QLineEdit* field(int index) const { return m_text.at(size_t(index)); }
    QLineEdit* paymentBox(int box) const { return m_pay.at(size_t(box)); }
    QCheckBox* collectedTick() const { return m_collected; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* balanceLabel() const { return m_balance; }
    QPushButton* commandButton(int index) const { return m_commands.at(size_t(index)); }
    QPushButton* newButton() const { return m_new; }
    QPushButton* deleteButton() const { return m_delete; }

    // Grid columns.
    enum Column { ColItem, ColDescription, ColQuantity, ColUnitPrice, ColDiscount, ColTotal, ColumnCount };
    // Header text fields, in this order.
    enum Field { Address, AddressDescription, Pieces, ActionDate, OrderTime, TargetDate, TargetWindow,
                 Note, CancelReason, ComplaintNote, FieldCount };

signals:
    void LastRecordChanged(long order);
    void NewRecordAdded(long order);
    void RecordDeleted(long order);
    void RequestNext();
    void RequestPrevious();
    void StatusChanged(long order, int newStatus, int oldStatus);
    void LocateCustomer(long customer);
    // Typed search text after one second's pause, or the advanced-search request.
    void SearchTermChange(const QString& term);

private:
    void showHeader();
    void readHeader();
    void showLines();
    void showTotals();
    void changed();
    void enableCommands();
    void cellCommitted(int row, int column);
    void customerChosen(long customer);
    void saveClicked(bool startNew);
    void cancelClicked();
    void deleteClicked();
    void message(const QString& text);
    bool ask(const QString& title, const QString& text);
    void showAll();
    void showCustomer(long customer);

    OrderEditLogic& m_logic;
    Database& m_db;
    Sources m_sources;
    bool m_filling = false;
    std::function<void(const QString&)> m_showMessage;
    std::function<bool(const QString&, const QString&)> m_ask;

    UCCustomerSelector* m_customer;
    UCListSelector* m_status;
    UCListSelector* m_courier;
    UCListSelector* m_payMethod;
    UCListSelector* m_group;
    UCLocationText* m_location;
    std::array<QLineEdit*, FieldCount> m_text{};
    std::array<QLineEdit*, 9> m_pay{};
    QCheckBox* m_collected;
    QLabel* m_total;
    QLabel* m_balance;
    QLabel* m_delivery;
    QTableWidget* m_grid;
    UCItemSelector* m_picker;
    std::array<QPushButton*, 6> m_commands{}; // save, save and new, cancel, previous, next, print
    QPushButton* m_new;
    QPushButton* m_delete;
};
