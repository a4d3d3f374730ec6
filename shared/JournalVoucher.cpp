/*
 * Builds the lines of a journal voucher and writes them as VOUCHERS rows. The line functions only
 * compute: a caller gathers their results in posting order and hands them with one Head to Write.
 * Write numbers from 1 on each call, so all lines of a voucher belong in a single call. Debits and
 * credits balance only if the amounts passed in do.
 */
#include "JournalVoucher.h"

#include "Database.h"
#include "RowBatch.h"

namespace JournalVoucher {

namespace {
QString collectionText()
{
    return QStringLiteral("Siparişin Tahsilatı");
}

QString discountText()
{
    return QStringLiteral("Siparişin İskontosu");
}
} // namespace

void Write(Database& db, const Head& head, const std::vector<Line>& lines, const std::function<void()>& before)
{
    RowBatch rows(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_GL_Account, "
                                 "VCH_Statement, VCH_Voucher_Type, VCH_Line_Type, VCH_Relevant_Type, VCH_Relevant_ID, "
                                 "VCH_Source_Record_Type, VCH_Source_Record_Sequence, VCH_Case_Operation_ID, VCH_Debit, "
                                 "VCH_Credit, VCH_Payment_Type)"),
                  QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int sub = 0;
    // The values are matched to the INSERT's columns by position, so a new column needs its name,
    // its placeholder and its value added at the same place.
    for (const Line& l : lines)
        rows.add({qlonglong(head.Sequence), ++sub, head.Date, l.Account, l.Statement, head.Voucher_Type, l.Line_Type,
                  l.Relevant_Type, qlonglong(l.Relevant_ID), head.Source_Record_Type,
                  qlonglong(head.Source_Record_Sequence), l.Operation, l.Debit.toVariant(), l.Credit.toVariant(),
                  l.Payment_Type});
    rows.queue(db, before);
}

std::vector<Line> Order_Delivery_Lines(long customer, Money grand, Money vat, const std::vector<Sold_Line>& sold)
{
    const QString delivery = QStringLiteral("Siparişin Teslimatı");
    std::vector<Line> lines;
    lines.reserve(sold.size() + 2);
    lines.push_back({QStringLiteral("120"), grand, {}, delivery, QStringLiteral("CUSTOMER_DEBIT"), QStringLiteral("CUSTOMER"),
                     customer});
    lines.push_back({QStringLiteral("360"), {}, vat, QStringLiteral("Teslim Edilen Siparişe Ait KDV"),
                     QStringLiteral("VAT_TO_PAY"), QStringLiteral("TAX_ACCOUNT"), 1});
    // A line of 110 with 10 VAT credits 100 here; its 10 is already within the 360 row, so the
    // voucher balances when the grand total and VAT are the sums over these lines.
    for (const Sold_Line& s : sold)
        lines.push_back({QStringLiteral("600"), {}, s.Total_Price - s.Total_VAT, delivery, QStringLiteral("FIRM_SALES"),
                         QStringLiteral("ITEM"), s.Item});
    return lines;
}

std::vector<Line> Customer_Credit_Lines(long customer, Money collected, Money discount)
{
    const QString credit = QStringLiteral("CUSTOMER_CREDIT");
    const QString type = QStringLiteral("CUSTOMER");
    if (discount > collected)
        discount = collected;
    if (discount <= Money())
        return {{QStringLiteral("120"), {}, collected, collectionText(), credit, type, customer, 1}};
    std::vector<Line> lines;
    // Left out when the discount takes up everything: 50 collected with a discount of 80 is cut to
    // 50 and gives one discount row of 50. With 100 and 30 the rows are 70 and 30, still 100
    // together.
    if (collected - discount != Money())
        lines.push_back({QStringLiteral("120"), {}, collected - discount, collectionText(), credit, type, customer, 1});
    // No cash operation: nobody took it.
    lines.push_back({QStringLiteral("120"), {}, discount, discountText(), credit, type, customer, 0, kDiscountPayType});
    return lines;
}

Line Order_Payment_Line(const QString& cashAccount, long order, int payType, const QString& payTypeName, Money amount,
                        long employee)
{
    const bool discount = payType == kDiscountPayType;
    // Order 42 paid by a type named "X" reads "Siparişin Tahsilatı (42/X)". The name is filled in
    // last, so a percent sign in it is not taken for a placeholder.
    const QString text =
        QStringLiteral("%1 (%2/%3)").arg(discount ? discountText() : collectionText()).arg(order).arg(payTypeName);
    if (discount)
        return {QStringLiteral("611"), amount, {}, text, QStringLiteral("SALES_DISCOUNT"), QStringLiteral("ORDER"), order, 0,
                payType};
    return {cashAccount, amount, {}, text, QStringLiteral("EMPLOYEE_DEBIT"), QStringLiteral("EMPLOYEE"), employee, 1, payType};
}

QVariant Same_Date(Database& db, const QVariant& stored)
{
    // Read and bound through the same dialect, so the value goes back in the form this database
    // stores; an unreadable date becomes null.
    const QDateTime when = db.dialect().readDateTime(stored);
    return when.isValid() ? db.dialect().bindDateTime(when) : QVariant();
}

} // namespace JournalVoucher
