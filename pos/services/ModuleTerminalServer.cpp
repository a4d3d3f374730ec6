/*
 * Answers the page requests of handheld terminals. Each request is routed by its command, checked
 * against a session where the command needs one, and answered with a page built from the floor,
 * the item tree and the waiter's basket. Baskets and orders are read and changed through m_logic,
 * while printing is queued to run after the reply. The page builders report a failure as an empty
 * page, which Serve turns into a problem text when it has one. Rendered pages and their encoded
 * bytes are kept and reused until what they show changes.
 */
#include "ModuleTerminalServer.h"

#include "Database.h"
#include "DbError.h"
#include "HandheldPages.h"
#include "KitchenWorkList.h"
#include "OutsideNumber.h"
#include "TerminalServerLog.h"
#include "WriterTurn.h"

#include <QFile>
#include <QLocale>
#include <QStorageInfo>
#include <cctype>
#include <QTimer>

ModuleTerminalServer::ModuleTerminalServer(Database& db, ModuleLounges::Lounges& lounges,
                                           const ModuleItemTree::Item_Tree& tree,
                                           const ModuleLocalization::Localization& profile,
                                           const TavloPreferences::POS_Settings& pos, QString iconFolder,
                                           QString errorLogFolder, Log log, Clock clock)
    : m_db(db), m_lounges(lounges), m_tree(tree), m_profile(profile), m_pos(pos), m_iconFolder(std::move(iconFolder)), m_errorLogFolder(std::move(errorLogFolder)),
      m_log(std::move(log)), m_clock(std::move(clock)), m_logic(db, tree, profile, pos)
{
}

void ModuleTerminalServer::Set_Services(Services services)
{
    // The parameter is moved from here, so the hooks for m_logic below are taken from m_services.
    m_services = std::move(services);
    TerminalOrderLogic::Services orders;
    orders.Open_Table_Bill = m_services.Open_Table_Bill;
    orders.Prepare_Work_Orders = m_services.Printing.Prepare_Work_Orders;
    orders.Statement_Hook = m_services.Statement_Hook;
    // An execution found stored after its outcome was unknown: the kitchen gets its part once.
    orders.Found_Stored = [this](qint32 order, int status, const QString& client) {
        // Read when the order is found, not when the queued task runs: a setting changed in
        // between does not alter what this order prints.
        const bool fiche = m_pos.AutoPrint_Terminal;
        // No comparison from the save's transaction is at hand, so nullptr leaves Work_Orders to
        // prepare its own.
        Queue([this, order, status, fiche, client] { PrintOrder(order, status, fiche, true, client, nullptr); });
    };
    m_logic.Set_Services(std::move(orders));
}

void ModuleTerminalServer::InitializeServer()
{
    // Emptied before the read, so a database failure leaves no users rather than those of an
    // earlier start. CheckLogin reads the list again at the next login.
    Set_Users({});
    m_scriptTag.clear();
    try {
        Set_Users(m_logic.Load_Users());
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("InitializeServer"), 0, e.what());
    }
    // The file is opened just to learn whether it can be read; its content is not used here. If
    // that fails, m_scriptTag stays empty and the pages are built with an empty tag.
    QFile script(m_iconFolder + QStringLiteral("TvtRes-Scripts.js"));
    if (!script.open(QIODevice::ReadOnly)) {
        WriteErrorLog(QStringLiteral("InitializeServer"), 53, script.errorString());
        return;
    }
    m_scriptTag = QStringLiteral("<script language='JavaScript' charset='Windows-1254' src='TvtRes-Scripts.js'></script>");
}

// Replaces the list and its index together. A user's place in m_users is also the key the pages
// carry as USER, while m_userAt finds that place from the employee number. If a reload moves a
// user from place 2 to place 3, a page still carrying 002 fails the comparison in Logged_In and
// the login page comes instead.
void ModuleTerminalServer::Set_Users(QList<HandheldLogin::Terminal_User> users)
{
    m_users = std::move(users);
    m_userAt.clear();
    m_userAt.reserve(m_users.size());
    for (qsizetype i = 0; i < m_users.size(); ++i)
        m_userAt.insert(m_users.at(i).EMP_Sequence, int(i)); // the list holds each employee once
}

void ModuleTerminalServer::WriteErrorLog(const QString& procedure, long number, const QString& description)
{
    m_lastError = TerminalServerLog::Error_Line(m_clock(), procedure, number, description);
    // This flag and m_refusal collect over one request: Serve clears both before routing and reads
    // them afterwards. The first refusal text is kept, and later errors of the same request do not
    // replace it.
    m_diskFull = m_diskFull || TerminalServerLog::Disk_Full(description);
    if (m_refusal.isEmpty())
        m_refusal = TerminalServerLog::Refusal_Text(description);
    // When the file cannot be written, the volume is asked for its free space. Exactly 0 counts as
    // a full disk; a folder on no valid volume gives -1 and does not.
    if (TerminalServerLog::Write_Error_Log(m_errorLogFolder, m_lastError))
        return;
    // Nowhere to write it: the window log keeps it.
    if (QStorageInfo(m_errorLogFolder).bytesAvailable() == 0)
        m_diskFull = true;
    if (m_log)
        m_log(QString(), m_lastError);
}

// True lets the page be built, false leads to the login page, and nullopt to the problem page
// because the database could not be asked. It also leaves two results in members for Route_Page:
// m_loginNotice, the text for the login page, and m_sessionEmployee, the waiter of a basket
// operation.
std::optional<bool> ModuleTerminalServer::Logged_In(const HttpRequestRoute::Route& route,
                                                    const TerminalHttpServer::Client_Request& request)
{
    m_loginNotice.clear();
    const HandheldLogin::Sessions::Session* session =
        m_sessions.Use(request.cookie, request.client, m_clock(), m_sessionIdleSeconds);
    if (!session) {
        m_loginNotice = Logout_Notice(request.cookie);
        return false;
    }
    // Copied out of the session, so nothing after End_Employee has to read through the pointer
    // again.
    const qint32 employee = session->employee;
    // The stored password decides at every request: a change in the back office ends the
    // sessions made with the old one, and a user no longer allowed in ends them too.
    std::optional<QString> stored;
    try {
        stored = m_logic.User_Password(employee);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("Logged_In"), 0, e.what());
        return std::nullopt;
    }
    // An empty `stored` is a user who may no longer log in. Otherwise the digest of the password
    // as stored now is compared with the one the session has kept since its login.
    if (!stored || HandheldLogin::Sessions::Password_Digest(*stored) != session->password) {
        m_sessions.End_Employee(employee);
        m_log(request.client, QStringLiteral("Operatörün şifresi değişti ya da kullanıcılığı kalktı: oturumları kapatıldı"));
        return false;
    }
    // A session can outlast its user's place in m_users, for instance when a reload no longer
    // lists the employee. Without a place there is no page key to compare, so the login page is
    // shown.
    const int user = m_userAt.value(employee, -1);
    if (user < 0)
        return false;
    // Set before the USER check, because BASKETOPERATION carries no user key and Route_Page hands
    // it this employee as its waiter.
    m_sessionEmployee = employee;
    // These read no USER; every other page reads it, with "000" when it is missing.
    static const QStringList withoutUser = {QStringLiteral("/GETTABLESTATUSES"), QStringLiteral("/PRINTFICHE"),
                                            QStringLiteral("/BASKETOPERATION")};
    if (withoutUser.contains(route.command))
        return true;
    const QString key = HttpRequestRoute::Fixed_Value(route.query, QStringLiteral("USER="), 3, QStringLiteral("000"));
    // The key must name the session's own user. For the user at place 2, USER=002 passes and
    // USER=003 brings the login page; a missing key counts as 000 and so passes for the user at
    // place 0 alone.
    return HandheldPages::User_Key(key, int(m_users.size())) == user;
}

QHash<QString, QByteArray> ModuleTerminalServer::Fixed_Pages() const
{
    // The login page is rendered with m_scriptTag as it stands at this call, so the map has to be
    // taken after InitializeServer has set the tag.
    return {{QStringLiteral("/"), TerminalHttpServer::Page_Bytes(HandheldPages::Root_Page())},
            {QStringLiteral("/TVT"), TerminalHttpServer::Page_Bytes(HandheldPages::Login_Page(false, m_scriptTag))}};
}

TerminalHttpServer::Page_Reply ModuleTerminalServer::Handle(const HttpRequestRoute::Route& route,
                                                            const TerminalHttpServer::Client_Request& request)
{
    return Serve(route, request, false);
}

// Goes through the same routing as Handle. The difference is that the statuses, tables and order
// pages come back as encoded bytes or parts, so what is already encoded need not be encoded again.
TerminalHttpServer::Page_Reply ModuleTerminalServer::Handle_Wire(const HttpRequestRoute::Route& route,
                                                                 const TerminalHttpServer::Client_Request& request)
{
    return Serve(route, request, true);
}

// Decides whether a request may share the floor read of its batch. A command not named here counts
// as writing, which costs a new read at worst; a writing command wrongly listed would let later
// requests of the batch show the floor from before the write.
bool ModuleTerminalServer::Reads_Floor_Only(const HttpRequestRoute::Route& route)
{
    const QString& c = route.command;
    if (c == QLatin1String("/GETTABLESTATUSES") || c == QLatin1String("/OPENITEM"))
        return true;
    // With CLRBASKET the tables page also drops a basket through Leave_Table, so it no longer
    // merely reads.
    if (c == QLatin1String("/TABLESELECT"))
        return !route.query.contains(QLatin1String("CLRBASKET"));
    // With PEEKORDER the order page calls Open_Table, which can open a bill.
    if (c == QLatin1String("/ORDEREDIT"))
        return !route.query.contains(QLatin1String("PEEKORDER"));
    return false;
}

TerminalHttpServer::Page_Reply ModuleTerminalServer::Serve(const HttpRequestRoute::Route& route,
                                                           const TerminalHttpServer::Client_Request& request, bool wire)
{
    // A request that may write ends the batch's shared floor, before and after it.
    const bool readsOnly = Reads_Floor_Only(route);
    // Batch 0 matches nothing in Refresh_Floor, so the next refresh asks the database again.
    if (!readsOnly)
        m_floorBatch = 0;
    m_requestBatch = request.batch;
    // Every terminal waits while one request waits: a write that cannot begin soon because
    // another program writes (an import, a backup) is refused with nothing begun, the basket
    // kept, and the terminal asked to try again.
    m_diskFull = false;
    m_refusal.clear();
    const ShortTurnWait wait{std::chrono::milliseconds(Turn_Wait_Ms)};
    // A builder that fails has called WriteErrorLog and returns nothing, so the flags cleared
    // above now tell why. The reply counts as failed when bytes, parts and page text are all
    // empty; testing the text alone would take every wire reply for a failure.
    TerminalHttpServer::Page_Reply reply = Route_Page(route, request, wire);
    // Asked before the empty reply is looked at, because a refused write can leave an empty page
    // too. Whatever was built is thrown away in favour of the busy answer.
    if (wait.refused()) {
        m_log(request.client, route.command + QStringLiteral(" : veri tabanı başka bir programın yazması yüzünden meşgul"));
        reply = {};
        reply.busy = true;
    } else if (reply.bytes.isEmpty() && reply.parts.isEmpty() && reply.page.trimmed().isEmpty()) {
        // A write refused until the programs are started again or the database may be written
        // says so in its own words: a retry before that cannot succeed.
        if (!m_refusal.isEmpty())
            reply.problem = HandheldPages::Html_Escape(m_refusal);
        else if (m_diskFull)
            reply.problem = TerminalServerLog::Disk_Full_Text();
    }
    if (!readsOnly)
        m_floorBatch = 0;
    m_requestBatch = 0; // work queued after the reply reads the floor afresh
    return reply;
}

TerminalHttpServer::Page_Reply ModuleTerminalServer::Route_Page(const HttpRequestRoute::Route& route,
                                                                const TerminalHttpServer::Client_Request& request,
                                                                bool wire)
{
    // The order of the tests matters: the commands handled above the call of Logged_In are
    // answered without a session, the workshop list among them. A new command that needs a user
    // belongs below that call, where m_sessionEmployee is also set.
    const QString& c = route.command;
    // These two are Fixed_Pages too.
    if (c == QLatin1String("/"))
        return {HandheldPages::Root_Page(), {}};
    if (c == QLatin1String("/TVT"))
        return {HandheldPages::Login_Page(false, m_scriptTag), {}};
    if (c == QLatin1String("/CHECKLOGIN"))
        return CheckLogin(route.query, request.client);
    if (c == QLatin1String("/LOGOUTME")) {
        m_log(request.client, QStringLiteral("Operatör ayrıldı"));
        m_sessions.Close(request.cookie);
        return {HandheldPages::Login_Page(false, m_scriptTag), "-"};
    }
    if (c == QLatin1String("/WSL"))
        return {BuildWorkShopListPage(route.query), {}};
    // Every other page needs the cookie of the user its query names.
    // A session that could not be checked gets the problem page, whose link tries again.
    const std::optional<bool> in = Logged_In(route, request);
    if (!in)
        return {};
    if (!*in)
        return {HandheldPages::Login_Page(false, m_scriptTag, m_loginNotice), {}};
    if (c == QLatin1String("/GETTABLESTATUSES"))
        return wire ? TerminalHttpServer::Page_Reply{{}, {}, Kept_Bytes(GetTablesStatuses(), m_statusesBytes)}
                    : TerminalHttpServer::Page_Reply{GetTablesStatuses(), {}};
    if (c == QLatin1String("/TABLESELECT"))
        return wire ? TerminalHttpServer::Page_Reply{{}, {}, Kept_Tables_Bytes(route.query, request.client)}
                    : TerminalHttpServer::Page_Reply{BuildTablesPage(route.query, request.client), {}};
    if (c == QLatin1String("/APPENDITEM"))
        return {AppendItemToBasket(route.query), {}};
    if (c == QLatin1String("/OPENBASKET"))
        return {BuildOpenBasketPage(route.query), {}};
    if (c == QLatin1String("/BASKETOPERATION"))
        return {BasketOperation(route.query, m_sessionEmployee), {}};
    if (c == QLatin1String("/ORDEREDIT")) {
        if (wire)
            return Items_Page_Reply(route.query, request.client, request.gzip);
        return {BuilItemsPage(route.query, request.client), {}};
    }
    if (c == QLatin1String("/OPENITEM"))
        return {BuilOpenItemPafe(route.query), {}};
    if (c == QLatin1String("/EXECUTEORDER"))
        return {ExecuteOrder(route.query, request.client), {}};
    if (c == QLatin1String("/PRINTFICHE"))
        return {PrintOrderFiche(route.query, request.client), {}};
    // A command nobody knows gets the same empty reply as a failed page. Without a session it has
    // already been answered with the login page.
    return {};
}

TerminalHttpServer::Page_Reply ModuleTerminalServer::CheckLogin(const QString& query, const QString& client)
{
    // Neither the query nor the typed values are logged: they hold the password.
    const QDateTime now = m_clock();
    // Tested before the name and password are looked at, so an address with too many failures gets
    // the page of a failed login even when the password is now right.
    if (!m_attempts.Allowed(client, now)) {
        m_log(client, QStringLiteral("Çok sayıda hatalı giriş: oturum açma geri çevrildi"));
        return {HandheldPages::Login_Page(true, m_scriptTag), {}};
    }
    // A closing '&' gives the last value the same end mark as the others: UNAME=a&UPASS=b becomes
    // UNAME=a&UPASS=b&.
    const QString q = query.endsWith(QLatin1Char('&')) ? query : query + QLatin1Char('&');
    const QString name =
        HandheldLogin::Decode_Form_Value(HttpRequestRoute::Variable_Value(q, QStringLiteral("UNAME="), 100));
    const QString password =
        HandheldLogin::Decode_Form_Value(HttpRequestRoute::Variable_Value(q, QStringLiteral("UPASS="), 100));
    // Read at each login: a password or user changed in the back office counts at once.
    try {
        Set_Users(m_logic.Load_Users());
    } catch (const DbError& e) {
        // This path returns before m_attempts.Failed, so a database that cannot be read does not
        // count against the address.
        WriteErrorLog(QStringLiteral("CheckLogin"), 0, e.what());
        // Not a wrong password: the problem page, whose link asks again.
        return {};
    }
    // The result is a place in the list loaded just above, and Login_Reply passes it on to the
    // pages as the user key. The list must not be replaced between here and the reply.
    const int user = HandheldLogin::Find_User(m_users, name, password);
    if (user < 0) {
        m_attempts.Failed(client, now);
        return {HandheldPages::Login_Page(true, m_scriptTag), {}};
    }
    m_attempts.Succeeded(client);
    const HandheldLogin::Terminal_User& found = m_users.at(user);
    // The session is opened with the password as the database gave it now. Logged_In compares its
    // digest with the stored one at later requests, so changing the password ends the session.
    const QByteArray cookie =
        m_sessions.Open(found.EMP_Sequence, found.EMP_Program_Password, client, now, m_sessionIdleSeconds);
    m_log(client, QStringLiteral("Operatör \"") + name + QStringLiteral("\" oturum açtı"));
    return {HandheldPages::Login_Reply(name, user, m_scriptTag), cookie};
}

// Encodes a page once and hands out the same bytes afterwards. It cannot notice that the text has
// changed: whoever rebuilds the page must clear `bytes`, or the old page goes out again.
QByteArray ModuleTerminalServer::Kept_Bytes(const QString& page, QByteArray& bytes)
{
    // An empty page is a failure and must reach Serve as empty bytes, even when the bytes of an
    // earlier page are still kept.
    if (page.isEmpty())
        return {};
    if (bytes.isEmpty())
        bytes = TerminalHttpServer::Page_Bytes(page);
    return bytes;
}

QByteArray ModuleTerminalServer::Kept_Tables_Bytes(const QString& query, const QString& client)
{
    // Stays null unless the page came out of m_tablesPages. A notice about unprinted sheets is
    // shown once and has no kept entry, so its text is encoded for this reply alone.
    Tables_Page_Kept* kept = nullptr;
    const QString page = BuildTablesPage(query, client, &kept);
    return kept ? Kept_Bytes(page, kept->Bytes) : TerminalHttpServer::Page_Bytes(page);
}

// Leaves the named basket if there is one, refreshes the floor, shows a waiting kitchen notice,
// and otherwise returns the kept or newly rendered page. `keptAt` is set in that last case only,
// and points into m_tablesPages, so it must be used before the map changes.
QString ModuleTerminalServer::BuildTablesPage(const QString& query, const QString& client, Tables_Page_Kept** keptAt)
{
    const int user = HandheldPages::User_Key(
        HttpRequestRoute::Fixed_Value(query, QStringLiteral("USER="), 3, QStringLiteral("000")), int(m_users.size()));
    if (user < 0)
        return {};
    // Leaving an order page drops that table's basket.
    const auto cleared = HandheldPages::Table_Key(
        HttpRequestRoute::Fixed_Value(query, QStringLiteral("CLRBASKET="), 7, QString()), m_lounges);
    try {
        // A first index below 0 means that no known table was named, and then there is no basket
        // to leave.
        if (cleared.first >= 0) {
            const TerminalOrderLogic::Leave_Result left =
                m_logic.Leave_Table(m_lounges[size_t(cleared.first)].Tables[size_t(cleared.second)].Code,
                                    m_users.at(user).EMP_Sequence, true);
            // Leave_Table reports its failure in the result. Throwing it here gives it the same
            // log entry and empty page as a failure of Refresh_Floor.
            if (left.Status == TerminalOrderLogic::Leave_Outcome::Failed)
                throw DbError(left.Error);
        }
        Refresh_Floor();
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuildTablesPage"), 0, e.what());
        return {};
    }
    // PrintOrder runs after the reply to the order, so its notice waits here for the next tables
    // page asked for from the same address. Standing after the refresh, the notice is not used up
    // by a request that fails.
    if (const auto owed = m_kitchenOwed.find(client); owed != m_kitchenOwed.end()) {
        // The text is made before the entry is erased, because `owed` points into the map.
        const QString notice = KitchenWorkList::Owed_Text(*owed).simplified();
        m_kitchenOwed.erase(owed);
        return HandheldPages::Notice_Page(HttpRequestRoute::Fixed_Value(query, QStringLiteral("USER="), 3,
                                                                        QStringLiteral("000")),
                                          notice, m_scriptTag);
    }
    // Kept by user and address while the floor shows the same.
    const QString& userName = m_users.at(user).EMP_Name;
    // Taken after Refresh_Floor, which may empty the map and would leave an earlier reference
    // dangling. The first visit creates a blank entry here, and its empty page forces the
    // rendering below.
    Tables_Page_Kept& kept = m_tablesPages[QString::number(user) + QLatin1Char('/') + client];
    // The key holds the user's place, which can belong to someone else after a reload of the
    // users, so the name is compared as well. The script tag can change with InitializeServer.
    if (kept.Floor != m_floorGeneration || kept.Page.isEmpty() || kept.User_Name != userName
        || kept.Script_Tag != m_scriptTag) {
        kept.Page = HandheldPages::Tables_Page(user, userName, client, m_lounges, m_scriptTag);
        kept.Bytes.clear();
        kept.Floor = m_floorGeneration;
        kept.User_Name = userName;
        kept.Script_Tag = m_scriptTag;
    }
    if (keptAt)
        *keptAt = &kept;
    return kept.Page;
}

namespace {

// What the statuses and tables pages show of the floor.
bool Same_Floor_Shown(const ModuleLounges::Lounges& a, const ModuleLounges::Lounges& b)
{
    // The fields compared here have to match what the two pages print. A field added to a page but
    // not here would change on the floor without raising the generation, and the kept page would
    // go on showing its old value.
    for (int l = 0; l < ModuleLounges::kLoungeSlots; ++l) {
        const ModuleLounges::Lounge_Record& x = a[size_t(l)];
        const ModuleLounges::Lounge_Record& y = b[size_t(l)];
        if (x.Code != y.Code || x.Description != y.Description || x.Last_Table_Index != y.Last_Table_Index)
            return false;
        // Both codes are equal at this point, so an empty one means an unused slot on both floors,
        // and its tables need no comparison.
        if (x.Code.isEmpty())
            continue;
        // Last_Table_Index is itself a used place: with 4, the tables 0 to 4 are compared. The
        // second bound keeps the loop inside the array.
        for (int t = 0; t <= x.Last_Table_Index && t < ModuleLounges::kTableSlots; ++t) {
            const ModuleLounges::Table_Record& p = x.Tables[size_t(t)];
            const ModuleLounges::Table_Record& q = y.Tables[size_t(t)];
            if (p.Active_Order != q.Active_Order || p.Grand_Total != q.Grand_Total || p.Description != q.Description)
                return false;
        }
    }
    return true;
}

} // namespace

// Brings m_lounges up to date with as little work as possible: nothing for a later reader in the
// same batch, the kept bills applied again when the database has not changed, and a new read
// otherwise. m_floorGeneration goes up when the shown values differ, and the kept pages are
// checked against it. Callers handle DbError.
void ModuleTerminalServer::Refresh_Floor()
{
    // The requests of one batch all arrived before its first refresh: they share it.
    if (m_requestBatch != 0 && m_requestBatch == m_floorBatch)
        return;
    // The open bills are read again only when the database changed since they were read; the floor
    // is shared with the till's own screens, so they are set on it each time. A mark is kept only
    // with the bills read at it.
    const std::optional<Database::ContentMark> mark = m_db.contentMark();
    // A database that gives no mark has its bills read at every refresh. The mark was taken before
    // the read, so a change arriving between the two leads to one more read next time and is not
    // missed.
    if (!mark || mark != m_openBillsMark) {
        m_openBills = ModuleLounges::Read_Open_Bills(m_db);
        // Stored after the read has succeeded: if it throws, the old mark stays and the next
        // request tries again.
        m_openBillsMark = mark;
    }
    ModuleLounges::Apply_Open_Bills(*m_openBills, m_lounges);
    // Set once the bills are on the floor, so a refresh that failed is not shared with the rest of
    // its batch. A request without a batch stores 0, which nobody shares.
    m_floorBatch = m_requestBatch;
    // The pages show amounts written with the locale's decimal point. When that changes from ','
    // to '.', the kept pages are out of date although no bill has changed.
    const QString point = QLocale().decimalPoint();
    if (m_floorShown && point == m_floorPoint && Same_Floor_Shown(*m_floorShown, m_lounges))
        return;
    // Only the shown fields count; the pictures of the sketches stay shared.
    if (!m_floorShown)
        m_floorShown = std::make_unique<ModuleLounges::Lounges>();
    *m_floorShown = m_lounges;
    m_floorPoint = point;
    // This one step makes every kept page old. Each is rendered again when it is next asked for,
    // not here.
    ++m_floorGeneration;
    // Reached after the generation has risen, when all the entries would have to be rendered again
    // anyway, so emptying the map loses nothing of use.
    if (m_tablesPages.size() > 256) // addresses come and go
        m_tablesPages.clear();
}

QString ModuleTerminalServer::GetTablesStatuses()
{
    try {
        Refresh_Floor();
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("GetTablesStatuses"), 0, e.what());
        return {};
    }
    // The text is rendered again when the floor's generation has moved on since the last time, so
    // terminals polling a quiet floor share one text.
    if (m_statusesFloor != m_floorGeneration || m_statuses.isEmpty()) {
        m_statuses = HandheldPages::Table_Statuses(m_lounges);
        // These bytes belong to the old text. Kept_Bytes encodes the new one because it finds them
        // empty.
        m_statusesBytes.clear();
        m_statusesFloor = m_floorGeneration;
    }
    return m_statuses;
}

// Both places of `slot` and `user` are used as indexes without a test, so callers must have
// checked the keys first. The refresh can throw DbError, which is why the calls stand inside the
// callers' try blocks.
HandheldPages::Footer_Data ModuleTerminalServer::PrepareOrdersFooter(std::pair<int, int> slot, int user,
                                                                     const Money& basketTotal)
{
    // Done before the table is read, so the footer shows the bill as it is after any opening or
    // basket change of this request.
    Refresh_Floor();
    const ModuleLounges::Table_Record& t = m_lounges[size_t(slot.first)].Tables[size_t(slot.second)];
    HandheldPages::Footer_Data f;
    f.Table_Description = t.Description;
    f.Active_Order = t.Active_Order;
    f.Customer_Record_Type = t.Customer_Record_Type;
    f.Customer_Code = t.Customer_Code;
    f.Customer_Name = t.Customer_Name;
    f.Basket_Total = basketTotal;
    f.User_Name = m_users.at(user).EMP_Name;
    return f;
}

// Reads the user and table keys that most pages carry. Table_Code is filled in when both keys are
// valid, so callers test that one field and may then use User and Slot as indexes.
ModuleTerminalServer::Page_Keys ModuleTerminalServer::Read_Page_Keys(const QString& query) const
{
    Page_Keys k;
    k.User_Key = HttpRequestRoute::Fixed_Value(query, QStringLiteral("USER="), 3, QStringLiteral("000"));
    k.Table_Key = HttpRequestRoute::Fixed_Value(query, QStringLiteral("TABLE="), 7, QStringLiteral("000.000"));
    k.User = HandheldPages::User_Key(k.User_Key, int(m_users.size()));
    k.Slot = HandheldPages::Table_Key(k.Table_Key, m_lounges);
    if (k.User >= 0 && k.Slot.first >= 0)
        k.Table_Code = m_lounges[size_t(k.Slot.first)].Tables[size_t(k.Slot.second)].Code;
    return k;
}

// Has three results: nullopt when a key is wrong or the database failed, a page with Refusal set
// when the basket's bill is gone, or the pieces of the order page. The tiles are left out because
// they are the same for every table, and the two callers put them in as text or as bytes.
std::optional<ModuleTerminalServer::Items_Page> ModuleTerminalServer::Build_Items_Page(const QString& query,
                                                                                     const QString& client)
{
    const Page_Keys k = Read_Page_Keys(query);
    if (k.Table_Code.isEmpty())
        return std::nullopt;
    const bool toast = query.contains(QLatin1String("TOAST=1"));
    const qint32 waiter = m_users.at(k.User).EMP_Sequence;
    try {
        // PEEKORDER marks the step from the tables page into a table, where the bill is opened or
        // loaded into the basket. Without it the basket is shown as it stands, as after an item
        // was added.
        if (query.contains(QLatin1String("PEEKORDER"))) {
            const TerminalOrderLogic::Open_Result opened = m_logic.Open_Table(k.Table_Code, waiter, m_clock());
            if (opened.Status == TerminalOrderLogic::Open_Outcome::Failed)
                throw DbError(opened.Error);
            if (opened.Status == TerminalOrderLogic::Open_Outcome::Bill_Gone) {
                // The basket was left from a bill that is gone: emptied, never sent onto another.
                m_log(client, QStringLiteral("Sepet boşaltıldı, adisyonu kalmadı : \"")
                                  + m_lounges[size_t(k.Slot.first)].Tables[size_t(k.Slot.second)].Description
                                  + QStringLiteral("\" (") + QString::number(opened.Order) + QStringLiteral(")"));
                Items_Page refused;
                refused.Refusal = HandheldPages::Refusal_Page(
                    k.User_Key, k.Table_Key,
                    opened.Fate + QStringLiteral(" Bu masadaki sepetiniz boşaltıldı, sipariş sevk edilmedi.")
                        + Unsent_Text(opened.Unsent),
                    m_scriptTag);
                return refused;
            }
            // Two outcomes are worth a log line. Any other that got this far writes none and goes
            // on with the basket as it is.
            if (opened.Status == TerminalOrderLogic::Open_Outcome::Loaded
                || opened.Status == TerminalOrderLogic::Open_Outcome::Opened)
                m_log(client, (opened.Status == TerminalOrderLogic::Open_Outcome::Opened
                                   ? QStringLiteral("Adisyon açıldı : \"")
                                   : QStringLiteral("Adisyon düzenleniyor : \""))
                                  + opened.Table_Description + QStringLiteral("\" (") + QString::number(opened.Order)
                                  + QStringLiteral(")"));
        }
        // Read after Open_Table, which may have just filled the basket, so the total and the
        // changed mark belong to what the page shows.
        const TerminalOrderLogic::Basket_State basket = m_logic.Check_Basket(k.Table_Code, waiter);
        const HandheldPages::Footer_Data footer = PrepareOrdersFooter(k.Slot, k.User, basket.Total);
        Items_Page page;
        page.Head = HandheldPages::Order_Edit_Head(k.User_Key, k.Table_Key, basket.Changed, toast, m_scriptTag);
        // Escaped for script text, because these two keys are set into the gaps between the tile
        // chunks.
        page.User = HandheldPages::Js_Escape(k.User_Key);
        page.Table = HandheldPages::Js_Escape(k.Table_Key);
        page.Tail = HandheldPages::Order_Edit_Tail(footer);
        return page;
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuilItemsPage"), 0, e.what());
        return std::nullopt;
    }
}

QString ModuleTerminalServer::BuilItemsPage(const QString& query, const QString& client)
{
    const std::optional<Items_Page> built = Build_Items_Page(query, client);
    if (!built)
        return {};
    if (!built->Refusal.isEmpty())
        return built->Refusal;
    const Tiles_Cache& tiles = Item_Tiles();
    QString page;
    // An upper bound, so the text grows without being copied. Five chunks have four gaps, two for
    // each key, and 5 / 2 + 1 keeps room for three of each.
    page.reserve(built->Head.size() + tiles.Size + (tiles.Chunks.size() / 2 + 1) * (built->User.size() + built->Table.size())
                 + built->Tail.size());
    page += built->Head;
    for (qsizetype i = 0; i < tiles.Chunks.size(); ++i) {
        page += tiles.Chunks.at(i);
        // The gaps take turns: chunk 0, user, chunk 1, table, chunk 2. No key follows the last
        // chunk.
        if (i + 1 < tiles.Chunks.size())
            page += i % 2 == 0 ? built->User : built->Table;
    }
    page += built->Tail;
    return page;
}

// Builds the same page as BuilItemsPage, but as a list of encoded parts. The tiles are by far the
// shared part, so they are encoded once in Item_Tiles and just the head, keys and tail are encoded
// for each request.
TerminalHttpServer::Page_Reply ModuleTerminalServer::Items_Page_Reply(const QString& query, const QString& client,
                                                                      bool gzip)
{
    TerminalHttpServer::Page_Reply reply;
    const std::optional<Items_Page> built = Build_Items_Page(query, client);
    if (!built)
        return reply;
    if (!built->Refusal.isEmpty()) {
        reply.bytes = TerminalHttpServer::Page_Bytes(built->Refusal);
        return reply;
    }
    const Tiles_Cache& tiles = Item_Tiles();
    const QByteArray head = TerminalHttpServer::Page_Bytes(built->Head);
    const QByteArray user = TerminalHttpServer::Page_Bytes(built->User);
    const QByteArray table = TerminalHttpServer::Page_Bytes(built->Table);
    const QByteArray tail = TerminalHttpServer::Page_Bytes(built->Tail);
    // Set for the plain form as well as the compressed one, since the same address can be answered
    // with either, depending on what the client accepts.
    reply.varies = true;
    if (gzip) {
        if (GzipTemplate* shared = Tiles_Gzip()) {
            reply.parts = shared->Reply(head, {user, table}, tail);
            // An empty result means the template could not serve this reply. The page then goes
            // out plain below, and reply.gzip stays unset so that plain bytes are not announced as
            // compressed.
            if (!reply.parts.isEmpty()) {
                reply.gzip = true;
                return reply;
            }
        }
    }
    // The tiles go out from where they are kept, the keys between them.
    reply.parts.reserve(2 * tiles.Wire.size() + 1);
    reply.parts.append(head);
    // Three chunks give the head, three tile parts, two keys and the tail: seven parts, the 2n + 1
    // reserved above.
    for (qsizetype i = 0; i < tiles.Wire.size(); ++i) {
        // An empty chunk is left out, but the key after it is still sent: which key comes next
        // depends on `i`, not on the number of parts so far.
        if (!tiles.Wire.at(i).isEmpty())
            reply.parts.append(tiles.Wire.at(i));
        if (i + 1 < tiles.Wire.size())
            reply.parts.append(i % 2 == 0 ? user : table);
    }
    reply.parts.append(tail);
    return reply;
}

// Returns the compressed form of the kept tiles, or null when none could be made. The pointer
// belongs to m_tiles and ends with the next rebuilding of the tiles.
GzipTemplate* ModuleTerminalServer::Tiles_Gzip()
{
    // Called for its side effect: if the tiles are out of date they are rebuilt, and the old
    // template is dropped before the test below looks at it.
    Item_Tiles();
    if (!m_tiles.Gzip_Made) {
        // Noted before the attempt, so a null result is remembered too and is not tried again at
        // each request until the tiles change.
        m_tiles.Gzip_Made = true;
        // The keys between the chunks: the user's after an even one, the table's after an odd
        // one, of the widths their checks fix (User_Key, Table_Key).
        std::vector<int> kinds(size_t(std::max<qsizetype>(m_tiles.Wire.size() - 1, 0)));
        // Five chunks give the kinds 0, 1, 0, 1. Each is an index into the widths {3, 7}: a user
        // key such as 002 or a table key such as 000.000. The order must stay that of the two page
        // builders.
        for (size_t i = 0; i < kinds.size(); ++i)
            kinds[i] = int(i % 2);
        // None (no byte free to stand for the keys): the page goes plain, as to any client.
        m_tiles.Gzip = GzipTemplate::Make(m_tiles.Wire, kinds, {3, 7});
    }
    return m_tiles.Gzip.get();
}

// Keeps the item tiles as text and as encoded chunks, and rebuilds both when something they were
// made from has changed. The returned reference stays the same object, but its content is replaced
// by a later rebuilding.
const ModuleTerminalServer::Tiles_Cache& ModuleTerminalServer::Item_Tiles()
{
    const QString point = QLocale().decimalPoint();
    // The tiles depend on the item tree, the units and the decimal point of the locale. The first
    // two are followed by their revision numbers, so a change that does not raise its revision is
    // not noticed here.
    if (m_tiles.Tree != m_tree.Revision || m_tiles.Units != m_profile.Revision || m_tiles.Point != point
        || m_tiles.Chunks.isEmpty()) {
        m_tiles.Chunks = HandheldPages::Order_Edit_Tiles(m_tree, m_profile.Units);
        m_tiles.Tree = m_tree.Revision;
        m_tiles.Units = m_profile.Revision;
        m_tiles.Point = point;
        m_tiles.Size = 0;
        m_tiles.Wire.clear();
        m_tiles.Wire.reserve(m_tiles.Chunks.size());
        m_tiles.Wire_Size = 0;
        // The template was made from the old chunks. It has to go together with them, or
        // compressed and plain replies would show different tiles.
        m_tiles.Gzip.reset();
        m_tiles.Gzip_Made = false;
        for (const QString& chunk : std::as_const(m_tiles.Chunks)) {
            // Size counts characters, for the reserve in BuilItemsPage; Wire_Size counts encoded
            // bytes. The two can differ once the text is encoded.
            m_tiles.Size += chunk.size();
            m_tiles.Wire.append(TerminalHttpServer::Page_Bytes(chunk));
            m_tiles.Wire_Size += m_tiles.Wire.constLast().size();
        }
    }
    return m_tiles;
}

QString ModuleTerminalServer::BuilOpenItemPafe(const QString& query)
{
    const Page_Keys k = Read_Page_Keys(query);
    const QString itemKey = HttpRequestRoute::Fixed_Value(query, QStringLiteral("ITEM="), 7, QStringLiteral("000.000"));
    const auto at = HandheldPages::Item_Key(itemKey, m_tree);
    if (k.Table_Code.isEmpty() || at.first < 0)
        return {};
    const ModuleItemTree::Tree_Item& item = m_tree.Categories[size_t(at.first)].Items[size_t(at.second)];
    // An item can name a unit beyond the end of the list. With 10 units the places 0 to 9 are
    // read, and 10 gives a blank record instead of a read past the end.
    const ModuleLocalization::Unit_Record unit =
        item.Unit < m_profile.Units.size() ? m_profile.Units[item.Unit] : ModuleLocalization::Unit_Record{};
    try {
        // The footer needs the basket's total alone; the changed mark that Check_Basket also gives
        // is not used on this page.
        const HandheldPages::Footer_Data footer =
            PrepareOrdersFooter(k.Slot, k.User, m_logic.Check_Basket(k.Table_Code, m_users.at(k.User).EMP_Sequence).Total);
        return HandheldPages::Item_Page(itemKey, k.User_Key, k.Table_Key, item, unit, footer, m_scriptTag);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuilOpenItemPafe"), 0, e.what());
        return {};
    }
}

// Changes one basket row and answers with text for the page's script instead of a page. The waiter
// is passed in from the session because this query has no user key. A wrong key, an unknown
// operation or a row that was not changed gives an empty reply.
QString ModuleTerminalServer::BasketOperation(const QString& query, qint32 waiter)
{
    const QString op = HttpRequestRoute::Fixed_Value(query, QStringLiteral("OP="), 3, QStringLiteral("XXX"));
    const auto slot = HandheldPages::Table_Key(
        HttpRequestRoute::Fixed_Value(query, QStringLiteral("TABLE="), 7, QStringLiteral("000.000")), m_lounges);
    const QString nodeText = HttpRequestRoute::Fixed_Value(query, QStringLiteral("NODE="), 3, QStringLiteral("000"));
    // Any three digits name a row; the basket numbers are 16-bit but shown with three.
    const int node = HandheldPages::User_Key(nodeText, 1000);
    using Operation = TerminalOrderLogic::Row_Operation;
    // A missing OP reads as XXX, which matches none of the three and so ends in the refusal below.
    const std::optional<Operation> operation = op == QLatin1String("INC")   ? std::optional(Operation::Increase)
                                               : op == QLatin1String("DEC") ? std::optional(Operation::Decrease)
                                               : op == QLatin1String("DEL") ? std::optional(Operation::Delete)
                                                                            : std::nullopt;
    if (slot.first < 0 || node < 0 || !operation)
        return {};
    const QString code = m_lounges[size_t(slot.first)].Tables[size_t(slot.second)].Code;
    const TerminalOrderLogic::Row_Result r = m_logic.Change_Row(code, waiter, node, *operation);
    if (r.Status == TerminalOrderLogic::Row_Outcome::Failed) {
        WriteErrorLog(QStringLiteral("BasketOperation"), 0, r.Error);
        return {};
    }
    // A failure has been logged above. The remaining outcomes changed nothing, so they are
    // answered with an empty reply and no error entry.
    if (r.Status != TerminalOrderLogic::Row_Outcome::Changed)
        return {};
    const QString tab = QStringLiteral("\t");
    // Five fields divided by tabs: the word, the row as it was sent, its count, its total and the
    // basket's total. Raising row 003 to 2 gives QTY-UPDATED, 003, 2 and the two amounts; a
    // deleted row has 0 for its count and total.
    const QString reply = *operation == Operation::Delete
                              ? QStringLiteral("NOD-DELETED") + tab + nodeText + tab + QStringLiteral("0") + tab
                                    + QStringLiteral("0")
                              : QStringLiteral("QTY-UPDATED") + tab + nodeText + tab + QString::number(r.Count) + tab
                                    + HandheldPages::Amount_Text(r.Row_Total);
    return reply + tab + HandheldPages::Amount_Text(r.Basket_Total);
}

QString ModuleTerminalServer::AppendItemToBasket(const QString& rawQuery)
{
    // The browser may send decimal commas.
    QString query = rawQuery + QLatin1Char('&');
    // CNT=1,5 becomes CNT=1.5. The whole query is changed, so a comma inside PRP turns into a
    // point as well.
    query.replace(QLatin1Char(','), QLatin1Char('.'));
    const Page_Keys keys = Read_Page_Keys(query);
    const QString itemKey = HttpRequestRoute::Fixed_Value(query, QStringLiteral("ITM="), 7, QStringLiteral("000.000"));
    const auto at = HandheldPages::Item_Key(itemKey, m_tree);
    if (keys.Table_Code.isEmpty() || at.first < 0)
        return {};
    // Gives the text as sent, not a number. Add_Item judges it, and a refusal comes back with the
    // field and the reason for the message page.
    const auto number = [&query](const char* key) {
        return HttpRequestRoute::Variable_Value(query, QLatin1String(key), 64);
    };
    TerminalOrderLogic::Item_Entry entry;
    entry.Table_Code = keys.Table_Code;
    entry.Operator = m_users.at(keys.User).EMP_Sequence;
    // The item is taken from the tree by its checked key; the query supplies just the count,
    // options, portion and quantity.
    entry.Item = m_tree.Categories[size_t(at.first)].Items[size_t(at.second)];
    entry.Count = number("CNT=");
    entry.Options = HttpRequestRoute::Variable_Value(query, QStringLiteral("PRP="), 65);
    entry.Portion = number("PRT=");
    entry.Quantity = number("QTY=");
    const TerminalOrderLogic::Add_Result r = m_logic.Add_Item(entry);
    switch (r.Status) {
    case TerminalOrderLogic::Add_Outcome::Refused:
        // The message page; the basket stays as it was.
        return HandheldPages::Refusal_Page(keys.User_Key, keys.Table_Key,
                                           r.Field + QStringLiteral(" kabul edilmedi: ")
                                               + OutsideNumber::Refusal_Text(r.Why)
                                               + QStringLiteral(" Sepete bir şey eklenmedi."),
                                           m_scriptTag);
    case TerminalOrderLogic::Add_Outcome::Failed:
        WriteErrorLog(QStringLiteral("AppendItemToBasket"), 0, r.Error);
        return {};
    case TerminalOrderLogic::Add_Outcome::Added:
        break;
    }
    // The order page is built from a query made here, without PEEKORDER, so the bill is not opened
    // again over the basket that has just grown. The client can stay empty because
    // Build_Items_Page uses it for log lines of that opening alone.
    return BuilItemsPage(QStringLiteral("TOAST=1&USER=") + keys.User_Key + QStringLiteral("&TABLE=") + keys.Table_Key,
                         {});
}

QString ModuleTerminalServer::BuildOpenBasketPage(const QString& query)
{
    const Page_Keys k = Read_Page_Keys(query);
    if (k.Table_Code.isEmpty())
        return {};
    try {
        const qint32 waiter = m_users.at(k.User).EMP_Sequence;
        // The footer's total and the changed mark come from this check; the rows read next are for
        // the list and are not added up here.
        const TerminalOrderLogic::Basket_State basket = m_logic.Check_Basket(k.Table_Code, waiter);
        const std::vector<HandheldPages::Basket_Row> rows = m_logic.Basket_Rows(k.Table_Code, waiter);
        const HandheldPages::Footer_Data footer = PrepareOrdersFooter(k.Slot, k.User, basket.Total);
        return HandheldPages::Basket_Page(k.User_Key, k.Table_Key, basket.Changed, rows, footer, m_scriptTag);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuildOpenBasketPage"), 0, e.what());
        return {};
    }
}

// Puts work off until the current request has returned, through Defer when it is set and otherwise
// through the event loop. The tasks run later on state that may have changed, so they should carry
// copies of what they need.
void ModuleTerminalServer::Queue(std::function<void()> task)
{
    // The tasks hold a plain `this`. The weak pointer expires together with m_life, so a task that
    // comes up after the server is gone does nothing.
    std::weak_ptr<int> life = m_life;
    auto guarded = [life, task = std::move(task)] {
        if (life.lock())
            task();
    };
    if (m_services.Defer)
        m_services.Defer(std::move(guarded));
    else
        QTimer::singleShot(0, std::move(guarded));
}

// Picks the sentence that tells the waiter why the login page appears. An empty text means a login
// page without a notice.
QString ModuleTerminalServer::Logout_Notice(const QByteArray& cookie) const
{
    using Ending = HandheldLogin::Sessions::Ending;
    switch (m_sessions.Ended(cookie)) {
    case Ending::Replaced:
        return QStringLiteral("Bu kullanıcı başka bir el terminalinden giriş yaptı; bu terminalin oturumu kapandı. "
                              "Lütfen yeniden giriş yapın.");
    case Ending::Never_Given: {
        // A cookie of the shape this server gives, which this run never gave: it was given
        // before the server started again.
        bool hex = cookie.size() == 64;
        // The cast matters: std::isxdigit is undefined for a negative char. A missing cookie has
        // length 0, so it fails the length test above and gets no notice.
        for (const char c : cookie)
            hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        return hex ? QStringLiteral("El terminali sunucusu yeniden başlatıldı; oturum kapandı. Lütfen yeniden giriş "
                                    "yapın.")
                   : QString();
    }
    // These endings need no explanation here and fall through to the empty text.
    case Ending::Live:
    case Ending::Logged_Out:
    case Ending::Idle:
    case Ending::Password_Changed:
        break;
    }
    return {};
}

// Starts with a blank so that it can follow a finished sentence. The entries A and B give "
// Gönderilmeyen: A, B.", and an empty list adds nothing.
QString ModuleTerminalServer::Unsent_Text(const QStringList& unsent)
{
    return unsent.isEmpty() ? QString()
                            : QStringLiteral(" Gönderilmeyen: ") + unsent.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// Sends the basket as an order and sorts the result into four cases: a failure gives the empty
// page, an unknown outcome a warning page, a refused order a page with the reason, and a written
// one the tables page with the printing queued.
QString ModuleTerminalServer::ExecuteOrder(const QString& query, const QString& client)
{
    const Page_Keys k = Read_Page_Keys(query);
    if (k.Table_Code.isEmpty())
        return {};
    const QString description = m_lounges[size_t(k.Slot.first)].Tables[size_t(k.Slot.second)].Description;
    using Outcome = TerminalOrderLogic::Execute_Outcome;
    const TerminalOrderLogic::Execute_Result r = m_logic.Execute(k.Table_Code, m_users.at(k.User).EMP_Sequence, client);
    if (r.Status == Outcome::Failed) {
        WriteErrorLog(QStringLiteral("ExecuteOrder"), 0, r.Error);
        return {};
    }
    // Kept apart from Failed because the order may have been stored. The waiter is asked to look
    // at the bill, since sending the same items again could enter them twice.
    if (r.Status == Outcome::Unknown) {
        WriteErrorLog(QStringLiteral("ExecuteOrder"), 0, r.Error);
        m_log(client, QStringLiteral("Siparişin sevk edilip edilmediği bilinmiyor : \"") + description
                          + QStringLiteral("\" (") + QString::number(r.Order) + QStringLiteral(")"));
        // Found stored: the kitchen gets this save's part once, as after a plain execution.
        if (r.Found_Stored) {
            // Without Found_Stored nothing is printed here. If the order is found later, the
            // Found_Stored hook given in Set_Services queues the printing.
            const bool fiche = m_pos.AutoPrint_Terminal;
            Queue([this, r, fiche, client] { PrintOrder(r.Order, r.Order_Status, fiche, true, client, nullptr); });
        }
        return HandheldPages::Refusal_Page(
            k.User_Key, k.Table_Key,
            QStringLiteral("Veri tabanı bağlantısı sevk sırasında koptu; siparişin kaydedilip kaydedilmediği "
                           "bilinmiyor. Sipariş kaydedilmiş olabilir: lütfen masayı yeniden açıp adisyona bakın."),
            m_scriptTag);
    }
    if (r.Status != Outcome::Written) {
        // Nothing stored is overwritten. The same basket would be refused again: the waiter is
        // told what was not sent, and a bill still open here is in the basket as stored now.
        m_log(client, QStringLiteral("Sipariş sevk edilmedi : \"") + description + QStringLiteral("\" (")
                          + QString::number(r.Order) + QStringLiteral(")"));
        // The first reason that applies is shown, the most exact one first: the text of a line
        // conflict, then what became of the bill, an order already sent from this terminal, a
        // restart of the server, a change made elsewhere, and last that no open bill is left.
        QString reason = r.Status == Outcome::Line_Conflict ? r.Refusal
                         : !r.Fate.isEmpty()
                             ? r.Fate
                         : r.Sent_Meanwhile
                             ? QStringLiteral("Masanın adisyonu, sepet yüklendikten sonra bu terminalden sevk edildi; sonradan "
                                              "eklenenler için lütfen masayı yeniden açın.")
                         : r.Server_Restarted
                             ? QStringLiteral("El terminali sunucusu, sepet yüklendikten sonra yeniden başlatıldı; "
                                              "sepetin hangi adisyona göre hazırlandığı bilinmiyor.")
                             : r.Status == Outcome::Changed_Elsewhere
                                 ? QStringLiteral("Masanın adisyonu, sepet yüklendikten sonra başka bir terminalde "
                                                  "değiştirildi.")
                                 : QStringLiteral("Masanın açık adisyonu yok ya da adisyon kapatılmış.");
        reason += QStringLiteral(" Sipariş sevk edilmedi.") + Unsent_Text(r.Unsent);
        // Tells the waiter what the basket holds now: either the bill as stored, on which the
        // changes must be entered again, or nothing.
        reason += r.Reloaded ? QStringLiteral(" Sepette adisyonun kayıtlı hâli var; değişiklikleri yeniden giriniz.")
                             : QStringLiteral(" Sepet boşaltıldı.");
        return HandheldPages::Refusal_Page(k.User_Key, k.Table_Key, reason, m_scriptTag);
    }
    m_log(client, QStringLiteral("Sipariş sevk edildi : \"") + description + QStringLiteral("\" (")
                      + QString::number(r.Order) + QStringLiteral(")"));
    // Printing waits until the waiter has the reply, and no other terminal waits for it.
    const bool fiche = m_pos.AutoPrint_Terminal;
    // The task holds a copy of `r`, and with it the shared ownership of r.Kitchen. The bare
    // pointer passed to PrintOrder therefore stays valid until the printing is done.
    Queue([this, r, fiche, client] { PrintOrder(r.Order, r.Order_Status, fiche, true, client, r.Kitchen.get()); });
    // The query has no CLRBASKET, so this draws the tables page without leaving a basket.
    return BuildTablesPage(QStringLiteral("USER=") + k.User_Key, client);
}

// Prints the kitchen work orders and then the fiche, each if asked for and set up. It runs as a
// queued task, after the reply has been decided, so its results reach the waiter through the log
// and m_kitchenOwed. `kitchen` may be null, and then Work_Orders prepares its own comparison.
void ModuleTerminalServer::PrintOrder(qint32 order, int status, bool fiche, bool workOrders, const QString& client,
                                      const Prepared_Work_Orders* kitchen)
{
    const QString printing = QStringLiteral("PRINTING");
    const QString number = QString::number(order);
    m_log(printing, QStringLiteral("Print Step - 2"));
    try {
        if (workOrders && m_pos.Work_Order_Printing_Style > 0 && m_services.Printing.Work_Orders) {
            // A sheet no printer took is not said to be printed: it is owed, to the printers named.
            const std::optional<QStringList> owed = m_services.Printing.Work_Orders(order, status, kitchen);
            // An empty list means every sheet went out. A list with names and a nullopt are both
            // logged as not printed, the first with its printers.
            if (owed && owed->isEmpty())
                m_log(client, QStringLiteral("Atölye İş Emri Yazdırıldı (") + number + QStringLiteral(")"));
            else
                m_log(client, QStringLiteral("Atölye İş Emri yazdırılamadı (") + number + QStringLiteral(")")
                                  + (owed ? QStringLiteral(": ") + owed->join(QStringLiteral(", ")) : QString()));
            // Kept by address for BuildTablesPage, which shows it once. A nullopt names no
            // printer, so it leaves no notice.
            if (owed && !owed->isEmpty())
                m_kitchenOwed.insert(client, *owed);
        }
        // Orders with status 8 or 9 get no fiche even when one is asked for. Their work orders
        // have been dealt with above.
        if (!fiche || status == 8 || status == 9 || !m_services.Printing.Order_Fiche)
            return;
        m_log(printing, QStringLiteral("Print Step - 3"));
        m_log(printing, QStringLiteral("Print Step - 5"));
        m_services.Printing.Order_Fiche(order);
        m_log(printing, QStringLiteral("Print Step - 7"));
        m_log(client, QStringLiteral("Sipariş Fişi Yazdırıldı (") + number + QStringLiteral(")"));
    } catch (const DbError& e) {
        // Caught here because a queued task has no request left that could answer for it; the log
        // is where the failure ends up.
        WriteErrorLog(QStringLiteral("PrintOrder"), 0, e.what());
    }
}

// Looks up the table's open order and queues its fiche. The empty reply covers an unknown table, a
// table without an open order and a database failure.
QString ModuleTerminalServer::PrintOrderFiche(const QString& query, const QString& client)
{
    m_log(QStringLiteral("PRINTING"), QStringLiteral("Print Step - 1"));
    const auto slot = HandheldPages::Table_Key(
        HttpRequestRoute::Fixed_Value(query, QStringLiteral("TABLE="), 7, QStringLiteral("000.000")), m_lounges);
    if (slot.first < 0)
        return {};
    const QString code = m_lounges[size_t(slot.first)].Tables[size_t(slot.second)].Code;
    try {
        const std::optional<TerminalOrderLogic::Table_Order> open = m_logic.Open_Order(code);
        if (!open)
            return {};
        const qint32 order = open->Order;
        const int status = open->Status;
        // The fiche is asked for outright, so AutoPrint_Terminal is not consulted, and the work
        // orders are left out. The order and its status are copied now; the table is not looked up
        // again when the task runs.
        Queue([this, order, status, client] { PrintOrder(order, status, true, false, client); });
        // Says that the printing is queued, not that it has succeeded.
        return QStringLiteral("OK");
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("PrintOrderFiche"), 0, e.what());
        return {};
    }
}

// Builds the workshop's list of orders with the lines of one of them. It takes no user or table
// key, and Route_Page serves it without a session.
QString ModuleTerminalServer::BuildWorkShopListPage(const QString& query)
{
    // Digits only; anything else selects the oldest order, as no key does.
    const QString key = HttpRequestRoute::Variable_Value(query + QLatin1Char('&'), QStringLiteral("ORD="), 10);
    bool given = !key.isEmpty();
    // QChar::isDigit also accepts the digits of other scripts, so the second test narrows it to 0
    // to 9.
    for (const QChar c : key)
        given = given && c.isDigit() && c.unicode() < 128;
    // Ten digits can exceed the range: 9999999999 makes toInt clear `given` and return 0. The next
    // step turns that into -1, so it is not taken for order 0.
    qint32 selected = given ? key.toInt(&given) : -1;
    if (!given)
        selected = -1;
    try {
        const std::vector<HandheldPages::Kitchen_Order> orders = m_logic.Kitchen_Orders();
        // The first order of the list stands in when no usable key was given. With an empty list
        // `selected` stays -1, no lines are read and the page is built without any.
        if (selected < 0 && !orders.empty())
            selected = orders.front().Sequence;
        std::vector<HandheldPages::Kitchen_Line> lines;
        if (selected >= 0)
            lines = m_logic.Kitchen_Lines(selected);
        return HandheldPages::Kitchen_Page(orders, selected, lines, m_scriptTag);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuildWorkShopListPage"), 0, e.what());
        return {};
    }
}
