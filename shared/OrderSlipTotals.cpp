/*
 * Adds up a stored order for its slip and words how it was paid. Read collects the line prices and
 * splits the payment rows into the discount and the money taken; Paid_By then turns that result
 * into text, with the caller supplying the pay type names.
 */
#include "OrderSlipTotals.h"

#include "Database.h"
#include "JournalVoucher.h"
#include "MoneyText.h"

#include <QSqlQuery>
#include <QStringList>

namespace OrderSlipTotals {

Totals Read(Database& db, qint64 order)
{
    Totals t;
    db.forEachRow(QStringLiteral("SELECT ORD_Total_Price FROM ORDERS_D WHERE ORD_Sequence = ?"), {order},
                  [&](const QSqlQuery& q) { t.Lines += Money::fromVariant(q.value(0)); });
    db.forEachRow(QStringLiteral("SELECT OPY_PayType, OPY_Payment FROM OPAYMENTS WHERE OPY_Order_Sequence = ? "
                                 "ORDER BY OPY_PayType"),
                  {order}, [&](const QSqlQuery& q) {
                      const int type = q.value(0).toInt();
                      const Money amount = Money::fromVariant(q.value(1));
                      // The discount is kept in the payments table under its own pay type, so it
                      // must be taken out here or it would print as money received. Other rows of
                      // zero or less are dropped.
                      if (type == JournalVoucher::kDiscountPayType)
                          t.Discount += amount;
                      else if (amount > Money())
                          t.Payments.push_back({type, amount});
                  });
    return t;
}

QString Paid_By(const Totals& totals, int payMethod, const std::function<QString(int)>& name)
{
    const auto named = [&](int type) {
        // The range is checked before the callback runs, so `name` is asked only for types 0 to 7.
        const QString n = type >= 0 && type <= 7 ? name(type).trimmed() : QString();
        return n.isEmpty() ? QStringLiteral("--") : n;
    };
    // Also reached when the order has nothing but a discount row, since Read does not put that
    // into Payments.
    if (totals.Payments.empty())
        return named(payMethod);
    if (totals.Payments.size() == 1)
        return named(totals.Payments.front().Pay_Type);
    QStringList parts;
    // Rows are not merged by type: two payments of the same type appear as two parts.
    for (const Payment& p : totals.Payments)
        parts << named(p.Pay_Type) + QLatin1Char(' ') + MoneyText::Text(p.Amount, MoneyText::Plain());
    return parts.join(QStringLiteral(" / "));
}

QString Discount_Caption()
{
    return QStringLiteral("Dip İskonto");
}

} // namespace OrderSlipTotals
