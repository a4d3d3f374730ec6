/*
 * Extends the customer card fixture with short helpers that insert the rows behind the customer
 * pages. Each helper writes straight to one table through db() and leaves related tables alone, so
 * a test combines them: an item, an order and a line that names both by sequence, and a deposit or
 * voucher for the customer. Sequences are chosen by the caller. Dates pass through the dialect's
 * bindDate, so the helpers do not depend on one engine's date format.
 */
#pragma once

#include "CustomerCardFixture.h"

#include <QDate>

// Rows of the tables that the customer pages read: items, orders with their lines, journal
// lines and calls, written as the other subsystems write them.
class CustomerPagesFixture : public CustomerCardFixture
{
protected:
    // Unit 9 lies past the profile's units: quantities show as "#0.000".
    void item(long sequence, const QString& code, const QString& description, bool deposit, int unit = 9)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Deposit_Type, ITM_Unit) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {qlonglong(sequence), code, description, deposit ? 1 : 0, unit});
    }
    // The grand total also serves as the order total, while VAT and both collected amounts stay 0.
    // Without a complaint the value bound is a null of type string, so the column gets NULL rather
    // than an empty text.
    void order(long sequence, long customer, int status, const QDate& date, double grand = 0, const QVariant& complaint = {})
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Action_Date, ORH_Status, ORH_Grand_Total, "
                                    "ORH_Order_Total, ORH_Order_VAT, ORH_Total_Collected, ORH_Toll_Collected, ORH_Note_Complaint) "
                                    "VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, ?)"),
                     {qlonglong(sequence), qlonglong(customer), db().dialect().bindDate(date), status, grand, grand,
                      complaint.isValid() ? complaint : QVariant(QMetaType::fromType<QString>())});
    }
    // order and item are the sequences given to order() and item(). The total price is not added
    // to the order, whose grand total is passed to order() separately.
    void line(long order, int sub, long item, double qty1, double qty2, double qty6 = 0, double total = 0)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_2, "
                                    "ORD_Qty_6, ORD_Total_Price) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {qlonglong(order), sub, qlonglong(item), qty1, qty2, qty6, total});
    }
    // Writes the carried and sold figures of one customer and item. Quantities from order lines
    // are not included here; they come from line().
    void deposit(long customer, long item, double carried, double sold)
    {
        db().execute(QStringLiteral("INSERT INTO IDEPOSITS (IDP_Customer_Sequence, IDP_Item_Sequence, IDP_Carried_Deposit, "
                                    "IDP_Sold_Deposit) VALUES (?, ?, ?, ?)"),
                     {qlonglong(customer), qlonglong(item), carried, sold});
    }
    // The line is dated with the fixture's today and tied to the customer by the type 'CUSTOMER'
    // and the sequence. It leaves the totals in CUSTOMERS as they are; a test that needs both
    // calls customerTotals() as well. With the defaults the source is an order with sequence 0.
    void voucher(long sequence, int sub, long customer, double debit, double credit, const QString& sourceType = QStringLiteral("ORDERS"),
                 long source = 0)
    {
        db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_Statement, VCH_Relevant_Type, "
                                    "VCH_Relevant_ID, VCH_Source_Record_Type, VCH_Source_Record_Sequence, VCH_Debit, VCH_Credit) "
                                    "VALUES (?, ?, ?, 'Satış', 'CUSTOMER', ?, ?, ?, ?, ?)"),
                     {qlonglong(sequence), sub, db().dialect().bindDate(today), qlonglong(customer), sourceType, qlonglong(source),
                      debit, credit});
    }
    // An update, so the customer must be stored first; for an unknown sequence it changes no row
    // and reports nothing. The carried amounts are written too, and fall back to 0 when left out.
    void customerTotals(long customer, double debit, double credit, double carriedDebit = 0, double carriedCredit = 0)
    {
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Total_Debit = ?, CST_Total_Credit = ?, CST_Carried_Debit = ?, "
                                    "CST_Carried_Credit = ? WHERE CST_Sequence = ?"),
                     {debit, credit, carriedDebit, carriedCredit, qlonglong(customer)});
    }
};
