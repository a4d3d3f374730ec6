#pragma once

#include "Money.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class Database;

// One voucher of the journal (VOUCHERS) as the postings of both programs write it: what its
// lines share, and the lines numbered from 1 without gaps. Used on the thread that owns the
// connection; write errors throw DbError into the caller's transaction.
namespace JournalVoucher {

// One journal line; the other side of a line always holds 0.
struct Line {
    QString Account;
    Money Debit;
    Money Credit;
    QString Statement;
    QString Line_Type;
    QString Relevant_Type;
    long Relevant_ID = 0;
    int Operation = 0;
    int Payment_Type = 0;
};

// What every line of one voucher shares.
struct Head {
    long Sequence = 0;
    QVariant Date; // bound as read from the source record (Same_Date)
    QString Voucher_Type;
    QString Source_Record_Type;
    long Source_Record_Sequence = 0;
};

// Appends the lines, numbered from 1. `before` (may be empty) is called before each statement.
// Inside a transaction on the server the rows are held for the next round trip (Database::queue),
// where a refused one throws.
void Write(Database& db, const Head& head, const std::vector<Line>& lines, const std::function<void()>& before = {});

// One line of an order as stored: its item, ORD_Total_Price and ORD_Total_VAT.
struct Sold_Line {
    long Item = 0;
    Money Total_Price;
    Money Total_VAT;
};

// The delivery rows of an order's "ORDER_REALIZATION" voucher, as both programs post a
// delivered order: the grand total debited to the customer on 120, the order's VAT credited to
// 360, then one 600 credit per sold line, its total less its VAT, in the order given. Amounts
// are taken as stored, without rounding; a line of 0 still takes its row. The collection rows
// that follow differ between the programs and are theirs.
std::vector<Line> Order_Delivery_Lines(long customer, Money grand, Money vat, const std::vector<Sold_Line>& sold);

// The pay type of a web order the web-ordering service reports as paid online ("Web Online
// Ödeme" on a new database): money the courier never took.
constexpr int kWebOnlinePayType = 4;
// The pay type of the discount written off at an order's end ("Dip İskonto").
constexpr int kDiscountPayType = 8;

// The customer's credit rows of a collected order on 120: what was taken, "Siparişin Tahsilatı",
// and the order-end discount within `collected`, "Siparişin İskontosu", apart, so that a
// statement names a discount a discount. A discount of 0 or less takes no row; one above
// `collected` is cut to it.
std::vector<Line> Customer_Credit_Lines(long customer, Money collected, Money discount);

// One collection row of an order's voucher for a payment row of `amount` (above 0) of pay type
// `payType` named `payTypeName`: money taken is debited to `cashAccount` in the box of
// `employee` (0 the central box). The discount is no money anyone took: it lowers what the
// customer owes and is debited to 611, sales discounts, outside every box, under the
// discount's own text.
Line Order_Payment_Line(const QString& cashAccount, long order, int payType, const QString& payTypeName, Money amount,
                        long employee);

// A date column as read, ready to bind again; null when it holds no date.
QVariant Same_Date(Database& db, const QVariant& stored);

} // namespace JournalVoucher
