#pragma once

#include "MassDispatchServiceAccount.h"

#include <QDateTime>
#include <QString>
#include <functional>

struct PravikContext;
class Message_Router;

// What the mass-dispatch windows take from the main window: the program's context (connection,
// settings 151 and 152, profile, caches, operator, temporary folder), the message router, the
// clock and the few outside effects, each replaceable by a test. Empty hooks take the program's
// own behaviour.
struct Mass_Dispatch_Environment {
    PravikContext* Ctx = nullptr;
    Message_Router* Router = nullptr;             // none: nothing is routed, the service is not connected
    std::function<QDateTime()> Now;               // the machine's clock when empty
    Service_Account_Lookup Service_Account;       // none: no employee has a service account
    std::function<bool(const QString& path)> Open_Report_Viewer;
    std::function<void(long fiche)> Open_Waybill; // the print preview of the dispatch's fiche
    std::function<void(const QString& title, const QString& text)> Error;
    std::function<bool(const QString& title, const QString& text)> Ask; // Yes/No; true for Yes
    bool Run_Timer = true;                        // the page's refresh timer

    QDateTime now() const { return Now ? Now() : QDateTime::currentDateTime(); }
    bool integration() const;
    void error(const QString& title, const QString& text) const;
    bool ask(const QString& title, const QString& text) const;
};
