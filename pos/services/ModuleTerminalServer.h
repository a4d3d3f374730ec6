#pragma once

#include "Database.h"
#include "GzipTemplate.h"
#include "HandheldLogin.h"
#include "HandheldPages.h"
#include "HttpRequestRoute.h"
#include "ModuleItemTree.h"
#include "ModuleLocalization.h"
#include "ModuleLounges.h"
#include "ModuleTerminal.h"
#include "Money.h"
#include "TavloPreferences.h"
#include "TerminalHttpServer.h"
#include "TerminalOrderLogic.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The handheld server's page handlers: the login with its cookie and its refusals, the pages
// over the lounges-and-tables model, the table's basket and its execution over the order
// (TerminalOrderLogic), and the kitchen display. Each handler reads the request, asks the logic
// and builds the page (HandheldPages). UI thread; the caller's connection and model.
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

    // What the server is given from outside the pages. Each part may be left unset.
    struct Services {
        // Gives the table's open bill, making one (type 1, the table's customer) on a free table
        // by the dine-in floor's rule, so that a handheld and the floor never make two; commits
        // on its own. Unset: a free table keeps an empty basket and no bill.
        using Opened_Bill = TerminalOrderLogic::Opened_Bill;
        std::function<Opened_Bill(const QString& tableCode, const QDateTime& now)> Open_Table_Bill;
        ModuleTerminal::Printing Printing;
        // Runs a task once the reply being built has gone; unset: the event loop's next turn.
        std::function<void(std::function<void()>)> Defer;
        // Called before each statement of an execution (tests break it there); may throw DbError.
        std::function<void()> Statement_Hook;
    };
    void Set_Services(Services services);

    // Loads the users and the page-script reference. Failures go to the error log.
    void InitializeServer();
    // The last line of the error log, kept also when the log file could not take it.
    const QString& Last_Error() const { return m_lastError; }
    // How long a login lasts without a request; 30 minutes unless set.
    void Set_Session_Idle_Minutes(int minutes) { m_sessionIdleSeconds = minutes * 60; }
    const QList<HandheldLogin::Terminal_User>& Users() const { return m_users; }
    const QString& Script_Tag() const { return m_scriptTag; }

    // The longest a request waits for the embedded database's write turn before its busy page.
    static constexpr int Turn_Wait_Ms = 3000;

    // The pages that read nothing (the root, the login page), by command, as their wire bytes:
    // the transport sends them whatever the database does (TerminalHttpServer::setFixedPages).
    QHash<QString, QByteArray> Fixed_Pages() const;

    TerminalHttpServer::Page_Reply Handle(const HttpRequestRoute::Route& route,
                                          const TerminalHttpServer::Client_Request& request);
    // The same, the large pages given as their wire bytes (Page_Reply::bytes): what the server
    // sends.
    TerminalHttpServer::Page_Reply Handle_Wire(const HttpRequestRoute::Route& route,
                                               const TerminalHttpServer::Client_Request& request);

private:
    TerminalHttpServer::Page_Reply Serve(const HttpRequestRoute::Route& route,
                                         const TerminalHttpServer::Client_Request& request, bool wire);
    TerminalHttpServer::Page_Reply Route_Page(const HttpRequestRoute::Route& route,
                                              const TerminalHttpServer::Client_Request& request, bool wire);
    // Whether the request only reads (its pages may share the batch's floor).
    static bool Reads_Floor_Only(const HttpRequestRoute::Route& route);
    TerminalHttpServer::Page_Reply CheckLogin(const QString& query, const QString& client);
    QString GetTablesStatuses();
    // Reloads the table states (every time: the floor changes from any workstation) and moves
    // on the floor's generation when what the pages show of it changed. Throws DbError.
    void Refresh_Floor();
    struct Tables_Page_Kept {
        quint64 Floor = 0;
        QString User_Name;
        QString Script_Tag;
        QString Page;
        QByteArray Bytes; // its wire bytes once sent
    };
    // `keptAt`, when given, is pointed at the kept page the text comes from (left alone when
    // there is none).
    QString BuildTablesPage(const QString& query, const QString& client, Tables_Page_Kept** keptAt = nullptr);
    QByteArray Kept_Tables_Bytes(const QString& query, const QString& client);
    // The wire bytes of a kept page, made once into `bytes`; empty for an empty page.
    static QByteArray Kept_Bytes(const QString& page, QByteArray& bytes);
    QString AppendItemToBasket(const QString& query);
    // `waiter`: the employee of the request's session (the query names no user).
    QString BasketOperation(const QString& query, qint32 waiter);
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
    QString ExecuteOrder(const QString& query, const QString& client);
    // " Gönderilmeyen: 2 x Salata, 1 x Ayran." or nothing.
    static QString Unsent_Text(const QStringList& unsent);
    // Queued: runs after the reply. Failures go to the error log.
    void PrintOrder(qint32 order, int status, bool fiche, bool workOrders, const QString& client,
                    const Prepared_Work_Orders* kitchen = nullptr);
    QString PrintOrderFiche(const QString& query, const QString& client);
    // Why a terminal whose cookie opens nothing is sent to the login page: another login of its
    // user from the same address, or a server started again since the cookie was given; empty
    // when it need not be said.
    QString Logout_Notice(const QByteArray& cookie) const;
    QString BuildWorkShopListPage(const QString& query);
    // Runs `task` after the reply (Services::Defer), never after this server is gone.
    void Queue(std::function<void()> task);
    // The order edit page around its item tiles: head, escaped keys and tail. None when the
    // keys are bad or the database fails (logged).
    struct Items_Page {
        QString Head;
        QString User;
        QString Table;
        QString Tail;
        QString Refusal; // not empty: the page to send instead
    };
    std::optional<Items_Page> Build_Items_Page(const QString& query, const QString& client);
    QString BuilItemsPage(const QString& query, const QString& client);
    // The order page as the server sends it: the shared tiles and this request's keys, head and
    // tail in parts; gzip for a client that takes it (the tiles compressed once).
    TerminalHttpServer::Page_Reply Items_Page_Reply(const QString& query, const QString& client, bool gzip);
    struct Tiles_Cache {
        quint64 Tree = 0;  // revisions of the tree and the profile
        quint64 Units = 0;
        QString Point;
        QStringList Chunks;
        qsizetype Size = 0; // of all chunks
        QByteArrayList Wire; // the chunks' wire bytes
        qsizetype Wire_Size = 0;
        std::unique_ptr<GzipTemplate> Gzip; // made at the first gzip reply of these tiles
        bool Gzip_Made = false;
    };
    // The order page's item tiles (HandheldPages::Order_Edit_Tiles), kept: the tree and units
    // are read once at start-up; another tree or profile (by revision, wherever it is stored),
    // or another decimal point, rebuild them.
    const Tiles_Cache& Item_Tiles();
    // The tiles' gzip form, made once for them; null when it cannot be made (the page goes plain).
    GzipTemplate* Tiles_Gzip();
    QString BuilOpenItemPafe(const QString& query);
    // Refreshes the tables and fills the footers of the table at `slot` for `user`. Throws DbError.
    HandheldPages::Footer_Data PrepareOrdersFooter(std::pair<int, int> slot, int user, const Money& basketTotal);
    // Whether the cookie holds a live session from this address, its employee's stored password
    // is still the one it logged in with (one read by key), and the query names its user.
    // A session whose password changed or whose user is gone ends here. No value when the
    // password could not be read (logged): the session is kept, and the request is answered
    // with the problem page rather than the login page.
    std::optional<bool> Logged_In(const HttpRequestRoute::Route& route, const TerminalHttpServer::Client_Request& request);
    // The line goes to the error log file; it is kept as Last_Error, and shown in the window
    // log when the file cannot take it. A full disk is noted for the request's page.
    void WriteErrorLog(const QString& procedure, long number, const QString& description);
    // The users and their positions by employee.
    void Set_Users(QList<HandheldLogin::Terminal_User> users);

    QString m_lastError;
    bool m_diskFull = false; // the request being served met a full disk
    QString m_refusal;       // the database's words for a write it refused in this request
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
    QHash<qint32, int> m_userAt; // employee -> position in m_users
    qint32 m_sessionEmployee = 0; // of the request being served, once logged in
    QString m_scriptTag;
    HandheldLogin::Sessions m_sessions;
    QString m_loginNotice; // why the request now being served is sent to the login page
    int m_sessionIdleSeconds = 30 * 60;
    HandheldLogin::Attempts m_attempts;
    Services m_services;
    TerminalOrderLogic m_logic;
    Tiles_Cache m_tiles;
    // The floor the kept pages were built from, its generation and decimal point.
    std::unique_ptr<ModuleLounges::Lounges> m_floorShown;
    QString m_floorPoint;
    quint64 m_floorGeneration = 0;
    // The open bills last read, and the mark of the database they were read at (none: read each
    // time).
    std::optional<ModuleLounges::Open_Bills> m_openBills;
    std::optional<Database::ContentMark> m_openBillsMark;
    // The batch whose first refresh the floor holds (0: none) and the one being served.
    quint64 m_floorBatch = 0;
    quint64 m_requestBatch = 0;
    QString m_statuses;
    QByteArray m_statusesBytes;
    quint64 m_statusesFloor = 0;
    QHash<QString, Tables_Page_Kept> m_tablesPages; // by user index and address
    // The printers a terminal's stored order still owes its kitchen sheet to, told with the
    // next tables page that terminal asks for (printing runs after the execution's answer).
    QHash<QString, QStringList> m_kitchenOwed;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};
