#pragma once

#include "HandheldLogin.h"
#include "HandheldPages.h"
#include "HttpRequestRoute.h"
#include "ModuleItemTree.h"
#include "ModuleLocalization.h"
#include "ModuleLounges.h"
#include "ModuleOrderHandler.h"
#include "Money.h"
#include "TavloPreferences.h"
#include "TerminalHttpServer.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class Database;

// The handheld server's page handlers: the login with its cookie and its refusals, and the
// pages over the lounges-and-tables model. UI thread; the caller's connection and model.
// A handler that fails writes one line to the error log and answers an empty page (the
// server then sends its problem page).
class ModuleTerminalServer
{
public:
    using Log = std::function<void(const QString& client, const QString& message)>;
    using Clock = std::function<QDateTime()>;

    ModuleTerminalServer(Database& db, ModuleLounges::Lounges& lounges, const ModuleItemTree::Item_Tree& tree,
                         const ModuleLocalization::Localization& profile, const TavloPreferences::POS_Settings& pos,
                         QString iconFolder, QString errorLogFolder, Log log, Clock clock);

    // Loads the users and the page-script reference. Failures go to the error log.
    void InitializeServer();
    const QList<HandheldLogin::Terminal_User>& Users() const { return m_users; }
    const QString& Script_Tag() const { return m_scriptTag; }

    TerminalHttpServer::Page_Reply Handle(const HttpRequestRoute::Route& route,
                                          const TerminalHttpServer::Client_Request& request);

    // The basket total of the table and whether any of its rows holds an unsent change.
    // Throws DbError.
    struct Basket_State {
        bool Changed = false;
        Money Total;
    };
    Basket_State CheckBasket(const QString& tableCode);

private:
    TerminalHttpServer::Page_Reply CheckLogin(const QString& query, const QString& client);
    QString GetTablesStatuses();
    QString BuildTablesPage(const QString& query, const QString& client);
    QString AppendItemToBasket(const QString& query);
    // Writes one basket row as changed; `sub` -1 takes the table's next number. Throws DbError.
    void SaveToBasket(const ModuleOrderHandler::Order_Line& line, int sub, const QString& tableCode, qint32 op,
                      const QString& checks);
    QString BasketOperation(const QString& query);
    // The first discount ratio of the customer of the table's open order; 0 without one.
    qint16 Table_Discount_Ratio(const QString& tableCode);
    // The USER and TABLE keys of an order page's query as received, checked against the model.
    struct Page_Keys {
        QString User_Key;
        QString Table_Key;
        int User = -1;
        std::pair<int, int> Slot{-1, -1};
        QString Table_Code; // empty unless both keys are good
    };
    Page_Keys Read_Page_Keys(const QString& query) const;
    QString BuildOpenBasketPage(const QString& query);
    // Reloads the table's basket from its open order, unless the basket holds unsent changes.
    // A table without an open order keeps an empty basket. Throws DbError, changing nothing.
    void PeekOrder(const QString& tableCode, const QString& client);
    // Drops the table's basket. Orders are left alone: only an order this server opened and
    // that is still empty may go with it, and this server opens none. Throws DbError.
    void ClearBAsketAndOrder(const QString& tableCode);
    // The tree's item of that sequence; null when the tree has none.
    const ModuleItemTree::Tree_Item* FindItemNode(qint32 sequence) const;
    QString BuilItemsPage(const QString& query, const QString& client);
    QString BuilOpenItemPafe(const QString& query);
    // Refreshes the tables and fills the footers of the table at `slot` for `user`. Throws DbError.
    HandheldPages::Footer_Data PrepareOrdersFooter(std::pair<int, int> slot, int user, const Money& basketTotal);
    // The user index the cookie logs in and the query names; -1 when they do not agree.
    bool Logged_In(const HttpRequestRoute::Route& route, const TerminalHttpServer::Client_Request& request) const;
    void WriteErrorLog(const QString& procedure, long number, const QString& description);

    Database& m_db;
    ModuleLounges::Lounges& m_lounges;
    const ModuleItemTree::Item_Tree& m_tree;
    const ModuleLocalization::Localization& m_profile;
    const TavloPreferences::POS_Settings& m_pos;
    QString m_iconFolder;
    QString m_errorLogFolder;
    Log m_log;
    Clock m_clock;
    QList<HandheldLogin::Terminal_User> m_users;
    QString m_scriptTag;
    HandheldLogin::Sessions m_sessions;
    HandheldLogin::Attempts m_attempts;
};
