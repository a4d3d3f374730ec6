#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// What the parts of the main window ask of it: its clock, its routing entry, its navigation and
// its log. The main window sets every hook; each part keeps a copy and calls them on the GUI
// thread.
struct MainWindowHooks {
    std::function<QDateTime()> Now;
    std::function<void(int code, long record, int oldStatus, int newStatus)> Message_Routing;
    std::function<void(long order)> Locate_Order;
    std::function<void(long customer)> Edit_Customer;
    std::function<void(const QString& place, long number, const QString& text)> Write_Log;
};
