#pragma once

#include "CaseEditLogic.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class UCCustomerSelector;
class UCListSelector;
struct PravikContext;

// The cash movement editor below the cash book: one movement of the selected cash box shown,
// entered, changed or deleted, its receipt printed, and a search of the central box.
class UCCaseEdit : public QWidget
{
    Q_OBJECT
public:
    // Answers of the questions, as the main window reads them.
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;
    static constexpr int kCancel = 2;

    explicit UCCaseEdit(PravikContext& ctx, QWidget* parent = nullptr);
    ~UCCaseEdit() override;

    void setAddEnable(bool enable);
    void setCaseCentral(bool central) { m_central = central; }
    void setCaseCode(long box) { m_box = box; }
    // The start of the cash panel's date range, the date of a new record.
    void setRangeStart(std::function<QDate()> start) { m_rangeStart = std::move(start); }
    // Opens the receipt of a journal line; false when there is nothing to print.
    void setPrintReceipt(std::function<bool(long voucher, int line)> print) { m_print = std::move(print); }
    void setRouting(std::function<void(int, long, int, int)> route) { m_route = std::move(route); }
    // The questions (text, with Cancel) and messages; tests answer them.
    void setAsk(std::function<int(const QString&, bool)> ask) { m_ask = std::move(ask); }
    void setShow(std::function<void(const QString&)> show) { m_show = std::move(show); }

    void Add_New_CaseRecord();
    void Load_CaseRecord(long voucher, int line, long customer);
    int QuerySaveChanges();
    void Init_FormFields();

    // The buttons.
    void Save_Clicked();
    void Cancel_Clicked();
    void Delete_Clicked();
    void Print_Clicked();

    int editState() const { return m_state; }
    long voucher() const { return m_voucher; }
    UCListSelector* operationSelector() const { return m_operation; }
    UCListSelector* payTypeSelector() const { return m_payType; }
    UCListSelector* employeeSelector() const { return m_employee; }
    // The employees offered, read again (made or changed meanwhile); the chosen one stays.
    void Refresh_Couriers(const QString& porterList);
    UCCustomerSelector* customerSelector() const { return m_customer; }
    QPlainTextEdit* statementBox() const { return m_statement; }
    QLineEdit* amountBox() const { return m_amount; }
    QLabel* numberLabel() const { return m_number; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* printButton() const { return m_printButton; }

signals:
    void RecordSaved();
    void SaveCompleted();
    void RecordDeleted();
    void SearchTermChange(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Saves the record on display; false (after a message) when it was refused or failed.
    bool Save_CaseRecord();
    void Delete_CaseRecord();
    void Arrange_Counterpart();
    void Changed();
    void Buttons_After_Close();
    void Show_Empty(bool empty);

    PravikContext& m_ctx;
    std::unique_ptr<CaseEditLogic> m_logic;
    std::function<QDate()> m_rangeStart;
    std::function<bool(long, int)> m_print;
    std::function<void(int, long, int, int)> m_route;
    std::function<int(const QString&, bool)> m_ask;
    std::function<void(const QString&)> m_show;
    bool m_central = true;
    long m_box = 0;
    int m_state = 0;
    QDate m_date;
    long m_voucher = 0;
    int m_line = 0;

    QPushButton* m_new = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_printButton = nullptr;
    QToolButton* m_searchIcon = nullptr;
    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_dateLabel = nullptr;
    QLabel* m_number = nullptr;
    UCListSelector* m_operation = nullptr;
    UCListSelector* m_payType = nullptr;
    QLabel* m_customerCaption = nullptr;
    UCCustomerSelector* m_customer = nullptr;
    QLabel* m_employeeCaption = nullptr;
    UCListSelector* m_employee = nullptr;
    QPlainTextEdit* m_statement = nullptr;
    QLineEdit* m_amount = nullptr;
};
