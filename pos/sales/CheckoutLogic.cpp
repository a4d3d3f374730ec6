/*
 * Keeps the state of one checkout and works out what accepting it would store. Set_Order loads the
 * bill and ends in Update_Grand_Total, which refills the boxes; from then on each box edit runs
 * through Changed, which derives the entered sum, the rest, the option and whether accepting is
 * allowed. The box texts are the source of the amounts, and Accept parses them again to build the
 * result. Payment_Rows then turns such a result into amounts per type.
 */
#include "CheckoutLogic.h"

#include "MoneyText.h"

const std::array<Money, 12>& CheckoutLogic::Change_Denominations()
{
    static const std::array<Money, 12> values{
        Money::fromInt(200),       Money::fromInt(100),       Money::fromInt(50),        Money::fromInt(20),
        Money::fromInt(10),        Money::fromInt(5),         Money::fromInt(1),         Money::fromUnits(5000),
        Money::fromUnits(2500),    Money::fromUnits(1000),    Money::fromUnits(500),     Money::fromUnits(100)};
    return values;
}

std::vector<CheckoutLogic::Change_Line> CheckoutLogic::Break_Down_Change(Money change)
{
    std::vector<Change_Line> lines;
    Money left = change;
    // Greedy from the largest value down: 7.80 gives 5, 2 × 1, 0.50, 0.25 and 0.05.
    for (const Money value : Change_Denominations()) {
        // Also skips every value once nothing is left, so a listed count is at least 1.
        if (value > left)
            continue;
        const qint64 count = left.units() / value.units();
        left -= Money::fromUnits(value.units() * count);
        lines.push_back({value, count});
    }
    return lines;
}

std::optional<Money> CheckoutLogic::Parse_Amount(const QString& text)
{
    // Whole kuruş only: a third decimal is a typing slip (or a thousands point, "1.005"
    // meaning 1005), and a sign or grouping has no place in an amount received.
    return MoneyText::Parse(text, MoneyText::Received());
}

QString CheckoutLogic::Format_Amount(Money amount, bool grouped)
{
    return MoneyText::Text(amount, grouped ? MoneyText::Grouped() : MoneyText::Plain());
}

void CheckoutLogic::Set_Order(qint32 order, Money grandTotal, quint8 customerType, int preferredPayType,
                              Money customerBalance, const Payments& stored)
{
    m_order = order;
    m_customerType = customerType;
    // An unknown type falls back to cash, because the value later indexes the boxes.
    m_preferred = preferredPayType >= 0 && preferredPayType < kBoxes ? preferredPayType : kCash;
    m_balance = customerBalance;
    m_stored = stored;
    m_result = Close_Result{};
    m_paidSoFar = Money();
    for (const Money paid : stored)
        m_paidSoFar += paid;
    m_option = Option::None;
    // Must come last: it needs the paid sum and the preferred box set above.
    Update_Grand_Total(grandTotal, Money());
}

void CheckoutLogic::Update_Grand_Total(Money grandTotal, Money selectedTotal)
{
    m_grandTotal = grandTotal;
    m_selectedTotal = selectedTotal;
    m_remaining = (grandTotal - m_paidSoFar).roundHalfEven2();
    for (QString& box : m_boxes)
        box = Format_Amount(Money());
    m_boxes[size_t(m_preferred)] = Format_Amount(Amount_Due());
    Changed();
}

Money CheckoutLogic::Amount_Due() const
{
    // Ticked lines can add up to four decimals; the box can only hold what it shows.
    return m_selectedTotal > Money() ? m_selectedTotal.roundHalfUp2() : m_remaining;
}

void CheckoutLogic::Set_Box_Text(int box, const QString& text)
{
    if (box < 0 || box >= kBoxes)
        return;
    m_boxes[size_t(box)] = text;
    Changed();
}

void CheckoutLogic::Changed()
{
    m_entered = Money();
    // A text that is no amount adds nothing, so a half-typed box does not block the others.
    for (const QString& box : m_boxes)
        if (const std::optional<Money> value = Parse_Amount(box))
            m_entered += *value;
    // Above zero is still to be paid, below zero is change.
    m_rest = Amount_Due() - m_entered;
    // Any edit drops the option chosen before, since the open amount it was chosen for may have
    // changed.
    m_option = Option::None;
    if (m_selectedTotal > Money()) {
        // Ticked lines must be paid exactly, neither less nor more, and then count as a partial
        // payment without a touch on the option.
        m_acceptEnabled = !Selection_Mismatch();
        if (m_acceptEnabled)
            m_option = Option::Partial_Payment;
    } else {
        m_acceptEnabled = m_rest <= Money();
    }
}

QString CheckoutLogic::Box_Focus_In(int box)
{
    const std::optional<Money> value = Parse_Amount(m_boxes[size_t(box)]);
    // With 50.00 due and 20.00 entered in cash, focusing an empty card box at 0,00 fills in 30,00.
    if (value && value->isZero() && m_rest > Money())
        Set_Box_Text(box, Format_Amount(m_rest));
    return m_boxes[size_t(box)];
}

QString CheckoutLogic::Box_Focus_Out(int box)
{
    Set_Box_Text(box, Format_Amount(Parse_Amount(m_boxes[size_t(box)]).value_or(Money())));
    return m_boxes[size_t(box)];
}

CheckoutLogic::View CheckoutLogic::Info_View() const
{
    if (m_selectedTotal > Money())
        return View::Selection;
    return m_rest > Money() ? View::Balance_Options : View::Change;
}

bool CheckoutLogic::Selection_Mismatch() const
{
    return m_selectedTotal > Money() && m_entered != Amount_Due();
}

bool CheckoutLogic::Option_Shown(Option option) const
{
    if (Info_View() != View::Balance_Options)
        return false;
    return option != Option::Customer_Debt || m_customerType == 0;
}

bool CheckoutLogic::Option_Selectable(Option option) const
{
    if (!Option_Shown(option))
        return false;
    return option != Option::Partial_Payment || m_entered > Money();
}

bool CheckoutLogic::Choose_Option(Option option)
{
    if (option == Option::None || !Option_Selectable(option))
        return false;
    m_option = option;
    // Lets an underpaid bill through, but only until the next edit, when Changed decides again.
    m_acceptEnabled = true;
    return true;
}

std::vector<CheckoutLogic::Change_Line> CheckoutLogic::Change_Lines() const
{
    if (Info_View() != View::Change || m_rest >= Money())
        return {};
    return Break_Down_Change(-m_rest);
}

CheckoutLogic::Accept_Status CheckoutLogic::Accept()
{
    if (!m_acceptEnabled)
        return Accept_Status::Not_Allowed;
    // Built in a local copy, so a refused acceptance leaves m_result as it was.
    Close_Result r;
    r.Previous = m_stored;
    r.Loaded = m_stored;
    r.First_Pay_Type = 1;
    bool first = true;
    for (int box = 0; box < kBoxes; ++box) {
        const std::optional<Money> value = Parse_Amount(m_boxes[size_t(box)]);
        if (value && *value > Money()) {
            r.New[size_t(box)] = *value;
            if (first)
                r.First_Pay_Type = quint8(box + 1);
            first = false;
        }
    }
    // Measured against the whole remaining bill, not the ticked lines: paying a selection of 30
    // out of 100 leaves 70 open.
    const Money open = m_remaining - m_entered;
    if (open <= Money()) {
        const Money change = -open;
        // Change is given from cash alone. With 80 due, 100 in cash is stored as 80, while 100 in
        // another box with no cash is refused.
        if (r.New[kCash] < change)
            return Accept_Status::Cash_Below_Change;
        r.New[kCash] -= change;
        r.Closed = true;
        r.Closes_Bill = true;
    } else {
        r.Closed = true;
        // A discount or customer debt closes the bill despite the open amount; a partial payment
        // leaves it open.
        r.Closes_Bill = m_option != Option::Partial_Payment;
        // Kept as the panel always did it: the discount replaces a type 8 amount stored by an
        // earlier checkout instead of adding to it, and the debt option drops it.
        if (m_option == Option::Discount)
            r.Previous[kDiscountType] = open;
        else if (m_option == Option::Customer_Debt)
            r.Previous[kDiscountType] = Money();
    }
    // Runs after the change and the option are applied, so the total holds the cash kept and any
    // discount.
    for (int type = 0; type < kPayTypes; ++type)
        r.Collected_Total += r.Previous[size_t(type)] + r.New[size_t(type)];
    m_result = r;
    return Accept_Status::Accepted;
}

void CheckoutLogic::Cancel()
{
    m_result = Close_Result{};
}

std::vector<std::pair<int, Money>> CheckoutLogic::Payment_Rows(const Close_Result& result)
{
    std::vector<std::pair<int, Money>> rows;
    for (int type = 0; type < kPayTypes; ++type) {
        // Earlier and new payments of a type merge into one amount: 20 stored and 30 new give a
        // row of 50, not an increment of 30.
        const Money amount = result.Previous[size_t(type)] + result.New[size_t(type)];
        if (amount > Money())
            rows.emplace_back(type, amount);
    }
    return rows;
}
