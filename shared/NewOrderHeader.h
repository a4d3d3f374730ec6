#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

class Database;

// The header row (ORDERS_H) of an order just created, by the main program or the point of
// sale: the values that differ between them. The rest of the row starts at 0 or ''; the order
// and target times are the same hour and minute. Every member has an initialiser, so that a
// designated initialiser may leave it out without a warning.
struct New_Order_Header {
    qint64 Sequence = 0;
    int Type = 0;
    QDate Action_Date{};
    QDate Target_Date{};
    int Hour = 0;
    int Minute = 0;
    QDate Delivery_Date{};
    // Texts are stored as given (a null QString may become NULL), except the loyalty id.
    QString Delivery_Address{};
    QString Address_Description{};
    Money VAT{};
    Money Grand_Total{}; // the order total is this less the VAT
    qint64 Customer = 0;
    qint64 Porter_Employee = 0;
    qint64 Operator = 0;
    QString Terminal{};
    qint64 Common_Sequence = 0;
    QString Table_Code{};
    qint64 MDP_Group = 0;
    QString Loyalty_Id{}; // '' when there is none
    double Lat = 0;
    double Lon = 0;
};

// Writes the row. Throws DbError.
void Insert_New_Order_Header(Database& db, const New_Order_Header& h);
