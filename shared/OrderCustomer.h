#pragma once

#include <QString>
#include <QtGlobal>

class Database;

// What a new order header takes from its customer, the customer's region and schedules, for
// the main program and the point of sale alike. What the customer or its region lacks (no
// region, a null column) stays at the default below.
struct Order_Customer {
    bool Found = false;
    QString Address;             // CST_Distinc_Address
    QString Address_Description; // CST_Path_Defination
    QString Region_Code;
    qint64 Default_Item = 0;
    int Discount_Ratio = 0;
    QString Loyalty_Id;
    qint64 Region_Owner_Employee = 0;
    // RGN_Owner_Employee was null (no region, or a region without an owner); the employee is 0.
    bool Region_Owner_Null = true;
    int Region_Price_Rank = 0;
    qint64 Region_Dispatch_Group = 0; // RGN_MDP_Group
    double Lat = 0;
    double Lon = 0;
    // One of the customer's schedules is for every order (period 5).
    bool Every_Order = false;
};

// Reads `customer` for a new order header: the customer and region columns of the first row
// of the join and whether any of its schedule rows is for every order. An unknown customer
// gives Found false and the defaults. Throws DbError.
Order_Customer Read_Order_Customer(Database& db, qint64 customer);
