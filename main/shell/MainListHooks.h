#pragma once

#include <QDate>
#include <functional>

// What the main window asks of the list controls of its panels. A panel whose control is not
// there leaves its parts empty.
struct MainListHooks {
    std::function<int()> Query_Save;                // the orders panel's save question
    std::function<void(int period)> Select_Period;  // a period button of the orders panel
    std::function<void(int tab)> Select_List_Type;  // a list-type tab of the orders panel
    std::function<void(int listType, const QDate& from, const QDate& to, long order)> Prepare_Order_List;
    std::function<bool()> On_Edit_Mode;
    std::function<void(long customer)> Customer_Edited;
    std::function<void(long order)> Update_Single_Order;
    std::function<int()> Query_Save_Customers;       // the accounts panel's save question
    std::function<void(long customer)> Edit_Customer;
};
