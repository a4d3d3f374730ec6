#pragma once

#include "CustomerWindowLogic.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class TavloShell;
class UCCustomerEdit;
class UCCustomerSelector;
class UCPorterSelector;
class UCWButton;

// The point of sale's customer window: defines an unknown number, adds and edits customers,
// chooses the owner of a shared number, opens an order or a table bill with or without a
// customer, gives a table bill its customer and a delivery order its courier. Each OK writes
// in one transaction; a failure is shown and nothing is written. When it closes it tells its
// opener and frees its slot. UI thread.
class FormCustomerManager : public QWidget
{
    Q_OBJECT
public:
    // What the opener learns when the window closes: whom to tell, the call index, the table
    // code, and the order and call the window made (-1 none).
    struct Closing {
        CustomerWindowLogic::Opener Target = CustomerWindowLogic::Opener::None;
        int Call_Index = -1;
        QString Table_Code;
        qint32 Order = -1;
        qint32 Call = -1;
        bool Default_Lines = false;
    };
    using Notify = std::function<void(const Closing&)>;

    FormCustomerManager(TavloShell& shell, Notify notify, QWidget* parent = nullptr);
    ~FormCustomerManager() override;

    // `callerNumber`, `deliveryAddress` and `callOrder`: the call's recent-call entry (modes 0, 3).
    void Set_Form_Parameters(int mode, qint32 node, int callIndex, const QString& tableCode, int slot,
                             const QString& callerNumber = {}, const QString& deliveryAddress = {},
                             qint32 callOrder = 0);

    CustomerWindowLogic& logic() { return m_logic; }
    UCWButton* backButton() const { return m_back; }
    UCWButton* newButton() const { return m_new; }
    UCWButton* okButton() const { return m_ok; }
    UCWButton* cancelButton() const { return m_cancel; }
    QWidget* choicePanel(int i) const { return m_panels[size_t(i)]; }
    QWidget* editPanel(int i) const { return m_edits[size_t(i)]; }
    QLineEdit* customerSearch() const { return m_text1; }
    QLineEdit* courierSearch() const { return m_text2; }
    QLineEdit* loyaltyBox() const { return m_text3; }
    UCCustomerEdit* card() const { return m_card; }
    UCCustomerSelector* customers() const { return m_customers; }
    UCPorterSelector* couriers() const { return m_couriers; }
    const QString& headerTitle() const { return m_title; }
    // The header's explanation lines joined by a line break.
    QString headerText() const { return m_line2.isEmpty() ? m_line1 : m_line1 + QLatin1Char('\n') + m_line2; }
    bool searchPending() const { return m_searchTimer.isActive(); }
    // The 500 ms search timer's work, run now (tests).
    void Run_Search() { Search_Timer(); }
    bool activated() const { return m_activated; }

    void Choose_Panel(int index);
    void Back_Pressed();
    void New_Pressed();
    // OK: the mode's writes, then the window closes. False when a write failed (shown).
    bool Confirm_Choice();
    // The window's activation: the work of mode 0's known owner, the focus, the card's editing.
    void Activated();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Set_Header(const QString& title, const QString& line1, const QString& line2 = {});
    void Show_Choices(bool customers);
    void Show_Edit(int index);
    void Open_Customer_Search();
    void Search_Timer();
    void Text_Changed(int which);
    void Loyalty_Entered();
    void Notify_Opener();
    void Finish();
    void Failed(const QString& where, const QString& message);

    TavloShell& m_shell;
    CustomerWindowLogic m_logic;
    Notify m_notify;
    int m_slot = -1;
    int m_chosenPanel = -1;
    bool m_activated = false;
    bool m_notified = false;
    bool m_cardFromNew = false;
    int m_searchFor = 0;
    qint32 m_courier = -1;
    QTimer m_searchTimer;
    QString m_title, m_line1, m_line2;
    QLabel* m_header = nullptr;
    QLabel* m_prompt = nullptr;
    UCWButton* m_back = nullptr;
    UCWButton* m_new = nullptr;
    UCWButton* m_ok = nullptr;
    UCWButton* m_cancel = nullptr;
    std::array<QWidget*, 6> m_panels{};
    std::array<QWidget*, 3> m_edits{};
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    UCCustomerEdit* m_card = nullptr;
    UCCustomerSelector* m_customers = nullptr;
    UCPorterSelector* m_couriers = nullptr;
};
