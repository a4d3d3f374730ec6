#pragma once

#include "Money.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// The checkout of one order window: the amount due, the amounts of the eight pay-type boxes,
// the change and its breakdown, the balance options and the outcome (Close_Result). Pure: the
// payments stored for the order come in with Set_Order, and what is to be written goes out
// with Payment_Rows (CheckoutStore reads and writes them). UI thread; one per order window.
class CheckoutLogic
{
public:
    static constexpr int kBoxes = 8;       // pay types 0 to 7 have a box
    static constexpr int kPayTypes = 9;    // 0 to 8
    static constexpr int kCash = 0;
    static constexpr int kDiscountType = 8; // the balance written off; it has no box
    using Payments = std::array<Money, kPayTypes>;

    enum class Option { None, Partial_Payment, Discount, Customer_Debt };
    // What the information area shows.
    enum class View { Change, Balance_Options, Selection };

    struct Close_Result {
        bool Closed = false;      // the operator accepted
        bool Closes_Bill = false; // the accepted payment closes the bill
        quint8 First_Pay_Type = 0; // 1 + the first box holding an amount; 1 when none; 0 after a reset
        Money Collected_Total;     // all previous and new payments
        Payments Previous;         // stored per type when the order was given (type 8 as the options set it)
        Payments New;              // the boxes at acceptance, cash less the change (type 8 always 0)
        // The payments as read when the order was given, untouched by the options: what the
        // accepting write compares with the stored rows (CheckoutStore::Lock_Payments).
        Payments Loaded;
    };

    struct Change_Line {
        Money Value;   // one of the denominations
        qint64 Count = 0;
    };
    // The twelve values the change is given in, largest first.
    static const std::array<Money, 12>& Change_Denominations();
    // The change broken down, largest value first; nothing for a change below 0.01.
    static std::vector<Change_Line> Break_Down_Change(Money change);

    // An amount box's text as money: digits with at most one decimal separator ("," or ".")
    // and at most two decimals, blanks around allowed. Anything else ("abc", "-5", "1.005",
    // "1.000.000", an empty text) is no amount: it counts as 0.
    static std::optional<Money> Parse_Amount(const QString& text);
    // "#0.00" (grouped: "#,##0.00") in Turkish form: decimal comma, thousands point, rounded
    // half away from zero.
    static QString Format_Amount(Money amount, bool grouped = false);

    // A fresh checkout: keeps the values, clears the result and the options and starts with
    // Update_Grand_Total(grand total, 0). `stored`: the order's payments per type.
    void Set_Order(qint32 order, Money grandTotal, quint8 customerType, int preferredPayType, Money customerBalance,
                   const Payments& stored);
    // New totals: every box 0, the preferred box the amount due.
    void Update_Grand_Total(Money grandTotal, Money selectedTotal);

    // A box's text changed (typed, or set by the panel): entered, rest, options and view follow.
    void Set_Box_Text(int box, const QString& text);
    QString Box_Text(int box) const { return m_boxes[size_t(box)]; }
    // A box took the focus: a box at 0 gets the rest when something is open. Returns its text.
    QString Box_Focus_In(int box);
    // A box lost the focus: rewritten as its amount, 0 when it holds none. Returns its text.
    QString Box_Focus_Out(int box);

    // The operator touched an option; false (nothing changes) when it cannot be chosen now.
    bool Choose_Option(Option option);
    Option Chosen() const { return m_option; }
    bool Option_Shown(Option option) const;
    bool Option_Selectable(Option option) const;

    View Info_View() const;
    bool Accept_Enabled() const { return m_acceptEnabled; }
    // Ticked lines whose total differs from the amount entered.
    bool Selection_Mismatch() const;
    // The change to give back, broken down (empty unless the view is Change).
    std::vector<Change_Line> Change_Lines() const;

    enum class Accept_Status {
        Accepted,
        Cash_Below_Change, // the change is more than the cash: nothing is kept, the panel stays
        Not_Allowed,       // "Hesap Kapat" is disabled
    };
    // Reads the boxes into the result; see Close_Result. Writes nothing.
    Accept_Status Accept();
    // "Vazgeç": the result is cleared.
    void Cancel();
    const Close_Result& Result() const { return m_result; }
    // The OPAYMENTS rows of an accepted result: per type 0 to 8, in order, previous + new
    // where that is above 0.
    static std::vector<std::pair<int, Money>> Payment_Rows(const Close_Result& result);

    qint32 Order() const { return m_order; }
    Money Grand_Total() const { return m_grandTotal; }
    Money Selected_Total() const { return m_selectedTotal; }
    Money Paid_So_Far() const { return m_paidSoFar; }
    Money Remaining() const { return m_remaining; }
    Money Entered() const { return m_entered; }
    Money Rest() const { return m_rest; }
    Money Amount_Due() const;
    Money Customer_Balance() const { return m_balance; }
    quint8 Customer_Type() const { return m_customerType; }
    int Preferred_Pay_Type() const { return m_preferred; }

private:
    void Changed();

    qint32 m_order = 0;
    quint8 m_customerType = 0;
    int m_preferred = 0;
    Money m_balance;
    Payments m_stored{};
    Money m_paidSoFar;
    Money m_grandTotal;
    Money m_selectedTotal;
    Money m_remaining;
    Money m_entered;
    Money m_rest;
    std::array<QString, kBoxes> m_boxes;
    Option m_option = Option::None;
    bool m_acceptEnabled = false;
    Close_Result m_result;
};
