#include "ModuleTerminalServer.h"

#include "BillLines.h"

#include "Database.h"
#include "DbError.h"
#include "HandheldPages.h"
#include "LineIdentifiers.h"
#include "OutsideNumber.h"
#include "TableOperations.h"
#include "TerminalServerLog.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <algorithm>

ModuleTerminalServer::ModuleTerminalServer(Database& db, ModuleLounges::Lounges& lounges,
                                           const ModuleItemTree::Item_Tree& tree,
                                           const ModuleLocalization::Localization& profile,
                                           const TavloPreferences::POS_Settings& pos, QString iconFolder,
                                           QString errorLogFolder, Log log, Clock clock)
    : m_db(db), m_lounges(lounges), m_tree(tree), m_profile(profile), m_pos(pos), m_iconFolder(std::move(iconFolder)), m_errorLogFolder(std::move(errorLogFolder)),
      m_log(std::move(log)), m_clock(std::move(clock))
{
}

void ModuleTerminalServer::InitializeServer()
{
    m_users.clear();
    m_scriptTag.clear();
    try {
        m_users = Load_Users();
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("InitializeServer"), 0, e.what());
    }
    QFile script(m_iconFolder + QStringLiteral("TvtRes-Scripts.js"));
    if (!script.open(QIODevice::ReadOnly)) {
        WriteErrorLog(QStringLiteral("InitializeServer"), 53, script.errorString());
        return;
    }
    m_scriptTag = QStringLiteral("<script language='JavaScript' charset='Windows-1254' src='TvtRes-Scripts.js'></script>");
}

QList<HandheldLogin::Terminal_User> ModuleTerminalServer::Load_Users()
{
    QList<HandheldLogin::Terminal_User> users;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Sequence, EMP_Name, EMP_Program_Password FROM EMPLOYEES "
                                            "WHERE EMP_Is_User = ")
                             + m_db.dialect().sqlTrue() + QStringLiteral(" ORDER BY EMP_Sequence"));
    while (q.next())
        users.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return users;
}

void ModuleTerminalServer::WriteErrorLog(const QString& procedure, long number, const QString& description)
{
    TerminalServerLog::Write_Error_Log(m_errorLogFolder,
                                       TerminalServerLog::Error_Line(m_clock(), procedure, number, description));
}

bool ModuleTerminalServer::Logged_In(const HttpRequestRoute::Route& route,
                                     const TerminalHttpServer::Client_Request& request)
{
    const HandheldLogin::Sessions::Session* session =
        m_sessions.Use(request.cookie, request.client, m_clock(), m_sessionIdleSeconds);
    if (!session)
        return false;
    const qint32 employee = session->employee;
    // The stored password decides at every request: a change in the back office ends the
    // sessions made with the old one, and a user no longer allowed in ends them too.
    QVariant stored;
    try {
        stored = m_db.scalar(QStringLiteral("SELECT EMP_Program_Password FROM EMPLOYEES WHERE EMP_Sequence = ? "
                                            "AND EMP_Is_User = ")
                                 + m_db.dialect().sqlTrue(),
                             {employee});
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("Logged_In"), 0, e.what());
        return false;
    }
    if (!stored.isValid() || HandheldLogin::Sessions::Password_Digest(stored.toString()) != session->password) {
        m_sessions.End_Employee(employee);
        m_log(request.client, QStringLiteral("Operatörün şifresi değişti ya da kullanıcılığı kalktı: oturumları kapatıldı"));
        return false;
    }
    int user = -1;
    for (qsizetype i = 0; i < m_users.size() && user < 0; ++i)
        if (m_users.at(i).EMP_Sequence == employee)
            user = int(i);
    if (user < 0)
        return false;
    // These read no USER; every other page reads it, with "000" when it is missing.
    static const QStringList withoutUser = {QStringLiteral("/GETTABLESTATUSES"), QStringLiteral("/PRINTFICHE"),
                                            QStringLiteral("/BASKETOPERATION")};
    if (withoutUser.contains(route.command))
        return true;
    const QString key = HttpRequestRoute::Fixed_Value(route.query, QStringLiteral("USER="), 3, QStringLiteral("000"));
    return HandheldPages::User_Key(key, int(m_users.size())) == user;
}

TerminalHttpServer::Page_Reply ModuleTerminalServer::Handle(const HttpRequestRoute::Route& route,
                                                            const TerminalHttpServer::Client_Request& request)
{
    return Serve(route, request, false);
}

TerminalHttpServer::Page_Reply ModuleTerminalServer::Handle_Wire(const HttpRequestRoute::Route& route,
                                                                 const TerminalHttpServer::Client_Request& request)
{
    return Serve(route, request, true);
}

bool ModuleTerminalServer::Reads_Floor_Only(const HttpRequestRoute::Route& route)
{
    const QString& c = route.command;
    if (c == QLatin1String("/GETTABLESTATUSES") || c == QLatin1String("/OPENITEM"))
        return true;
    if (c == QLatin1String("/TABLESELECT"))
        return !route.query.contains(QLatin1String("CLRBASKET"));
    if (c == QLatin1String("/ORDEREDIT"))
        return !route.query.contains(QLatin1String("PEEKORDER"));
    return false;
}

TerminalHttpServer::Page_Reply ModuleTerminalServer::Serve(const HttpRequestRoute::Route& route,
                                                           const TerminalHttpServer::Client_Request& request, bool wire)
{
    // A request that may write ends the batch's shared floor, before and after it.
    const bool readsOnly = Reads_Floor_Only(route);
    if (!readsOnly)
        m_floorBatch = 0;
    m_requestBatch = request.batch;
    TerminalHttpServer::Page_Reply reply = Route_Page(route, request, wire);
    if (!readsOnly)
        m_floorBatch = 0;
    m_requestBatch = 0; // work queued after the reply reads the floor afresh
    return reply;
}

TerminalHttpServer::Page_Reply ModuleTerminalServer::Route_Page(const HttpRequestRoute::Route& route,
                                                                const TerminalHttpServer::Client_Request& request,
                                                                bool wire)
{
    const QString& c = route.command;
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
    if (!Logged_In(route, request))
        return {HandheldPages::Login_Page(false, m_scriptTag), {}};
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
        return {BasketOperation(route.query), {}};
    if (c == QLatin1String("/ORDEREDIT")) {
        if (wire)
            return {{}, {}, Items_Page_Bytes(route.query, request.client)};
        return {BuilItemsPage(route.query, request.client), {}};
    }
    if (c == QLatin1String("/OPENITEM"))
        return {BuilOpenItemPafe(route.query), {}};
    if (c == QLatin1String("/EXECUTEORDER"))
        return {ExecuteOrder(route.query, request.client), {}};
    if (c == QLatin1String("/PRINTFICHE"))
        return {PrintOrderFiche(route.query, request.client), {}};
    return {};
}

TerminalHttpServer::Page_Reply ModuleTerminalServer::CheckLogin(const QString& query, const QString& client)
{
    // Neither the query nor the typed values are logged: they hold the password.
    const QDateTime now = m_clock();
    if (!m_attempts.Allowed(client, now)) {
        m_log(client, QStringLiteral("Çok sayıda hatalı giriş: oturum açma geri çevrildi"));
        return {HandheldPages::Login_Page(true, m_scriptTag), {}};
    }
    const QString q = query.endsWith(QLatin1Char('&')) ? query : query + QLatin1Char('&');
    const QString name =
        HandheldLogin::Decode_Form_Value(HttpRequestRoute::Variable_Value(q, QStringLiteral("UNAME="), 100));
    const QString password =
        HandheldLogin::Decode_Form_Value(HttpRequestRoute::Variable_Value(q, QStringLiteral("UPASS="), 100));
    // Read at each login: a password or user changed in the back office counts at once.
    try {
        m_users = Load_Users();
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("CheckLogin"), 0, e.what());
        return {HandheldPages::Login_Page(true, m_scriptTag), {}};
    }
    const int user = HandheldLogin::Find_User(m_users, name, password);
    if (user < 0) {
        m_attempts.Failed(client, now);
        return {HandheldPages::Login_Page(true, m_scriptTag), {}};
    }
    m_attempts.Succeeded(client);
    const HandheldLogin::Terminal_User& found = m_users.at(user);
    const QByteArray cookie =
        m_sessions.Open(found.EMP_Sequence, found.EMP_Program_Password, client, now, m_sessionIdleSeconds);
    m_log(client, QStringLiteral("Operatör \"") + name + QStringLiteral("\" oturum açtı"));
    return {HandheldPages::Login_Reply(name, user, m_scriptTag), cookie};
}

QByteArray ModuleTerminalServer::Kept_Bytes(const QString& page, QByteArray& bytes)
{
    if (page.isEmpty())
        return {};
    if (bytes.isEmpty())
        bytes = TerminalHttpServer::Page_Bytes(page);
    return bytes;
}

QByteArray ModuleTerminalServer::Kept_Tables_Bytes(const QString& query, const QString& client)
{
    Tables_Page_Kept* kept = nullptr;
    const QString page = BuildTablesPage(query, client, &kept);
    return kept ? Kept_Bytes(page, kept->Bytes) : TerminalHttpServer::Page_Bytes(page);
}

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
        if (cleared.first >= 0)
            ClearBAsketAndOrder(m_lounges[size_t(cleared.first)].Tables[size_t(cleared.second)].Code, true);
        Refresh_Floor();
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuildTablesPage"), 0, e.what());
        return {};
    }
    // Kept by user and address while the floor shows the same.
    const QString& userName = m_users.at(user).EMP_Name;
    Tables_Page_Kept& kept = m_tablesPages[QString::number(user) + QLatin1Char('/') + client];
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
    for (int l = 0; l < ModuleLounges::kLoungeSlots; ++l) {
        const ModuleLounges::Lounge_Record& x = a[size_t(l)];
        const ModuleLounges::Lounge_Record& y = b[size_t(l)];
        if (x.Code != y.Code || x.Description != y.Description || x.Last_Table_Index != y.Last_Table_Index)
            return false;
        if (x.Code.isEmpty())
            continue;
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

void ModuleTerminalServer::Refresh_Floor()
{
    // The requests of one batch all arrived before its first refresh: they share it.
    if (m_requestBatch != 0 && m_requestBatch == m_floorBatch)
        return;
    ModuleLounges::Refresh_Table_States(m_db, m_lounges);
    m_floorBatch = m_requestBatch;
    const QString point = QLocale().decimalPoint();
    if (m_floorShown && point == m_floorPoint && Same_Floor_Shown(*m_floorShown, m_lounges))
        return;
    // Only the shown fields count; the pictures of the sketches stay shared.
    if (!m_floorShown)
        m_floorShown = std::make_unique<ModuleLounges::Lounges>();
    *m_floorShown = m_lounges;
    m_floorPoint = point;
    ++m_floorGeneration;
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
    if (m_statusesFloor != m_floorGeneration || m_statuses.isEmpty()) {
        m_statuses = HandheldPages::Table_Statuses(m_lounges);
        m_statusesBytes.clear();
        m_statusesFloor = m_floorGeneration;
    }
    return m_statuses;
}

ModuleTerminalServer::Basket_State ModuleTerminalServer::CheckBasket(const QString& tableCode)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT SUM(TBS_Total_Price) AS GTOT, SUM(TBS_Record_Changed) AS TCHN "
                                            "FROM TBLBASKET WHERE TBS_Table_Code = ?"),
                             {tableCode});
    Basket_State state;
    if (q.next()) {
        if (!q.value(0).isNull())
            state.Total = Money::fromVariant(q.value(0)).roundHalfEven2();
        state.Changed = q.value(1).toLongLong() > 0;
    }
    return state;
}

HandheldPages::Footer_Data ModuleTerminalServer::PrepareOrdersFooter(std::pair<int, int> slot, int user,
                                                                     const Money& basketTotal)
{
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

std::optional<ModuleTerminalServer::Items_Page> ModuleTerminalServer::Build_Items_Page(const QString& query,
                                                                                     const QString& client)
{
    const Page_Keys k = Read_Page_Keys(query);
    if (k.Table_Code.isEmpty())
        return std::nullopt;
    const bool toast = query.contains(QLatin1String("TOAST=1"));
    try {
        if (query.contains(QLatin1String("PEEKORDER")))
            PeekOrder(k.Table_Code, client);
        const Basket_State basket = CheckBasket(k.Table_Code);
        const HandheldPages::Footer_Data footer = PrepareOrdersFooter(k.Slot, k.User, basket.Total);
        Items_Page page;
        page.Head = HandheldPages::Order_Edit_Head(k.User_Key, k.Table_Key, basket.Changed, toast, m_scriptTag);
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
    const Tiles_Cache& tiles = Item_Tiles();
    QString page;
    page.reserve(built->Head.size() + tiles.Size + (tiles.Chunks.size() / 2 + 1) * (built->User.size() + built->Table.size())
                 + built->Tail.size());
    page += built->Head;
    for (qsizetype i = 0; i < tiles.Chunks.size(); ++i) {
        page += tiles.Chunks.at(i);
        if (i + 1 < tiles.Chunks.size())
            page += i % 2 == 0 ? built->User : built->Table;
    }
    page += built->Tail;
    return page;
}

QByteArray ModuleTerminalServer::Items_Page_Bytes(const QString& query, const QString& client)
{
    const std::optional<Items_Page> built = Build_Items_Page(query, client);
    if (!built)
        return {};
    const Tiles_Cache& tiles = Item_Tiles();
    const QByteArray head = TerminalHttpServer::Page_Bytes(built->Head);
    const QByteArray user = TerminalHttpServer::Page_Bytes(built->User);
    const QByteArray table = TerminalHttpServer::Page_Bytes(built->Table);
    const QByteArray tail = TerminalHttpServer::Page_Bytes(built->Tail);
    QByteArray bytes;
    bytes.reserve(head.size() + tiles.Wire_Size + (tiles.Wire.size() / 2 + 1) * (user.size() + table.size()) + tail.size());
    bytes += head;
    for (qsizetype i = 0; i < tiles.Wire.size(); ++i) {
        bytes += tiles.Wire.at(i);
        if (i + 1 < tiles.Wire.size())
            bytes += i % 2 == 0 ? user : table;
    }
    bytes += tail;
    return bytes;
}

const ModuleTerminalServer::Tiles_Cache& ModuleTerminalServer::Item_Tiles()
{
    const QString point = QLocale().decimalPoint();
    if (m_tiles.Categories != m_tree.Categories.data() || m_tiles.Category_Count != m_tree.Categories.size()
        || m_tiles.Item_Count != m_tree.Item_Loaded_Count || m_tiles.Units != m_profile.Units.data()
        || m_tiles.Unit_Count != m_profile.Units.size() || m_tiles.Point != point || m_tiles.Chunks.isEmpty()) {
        m_tiles.Chunks = HandheldPages::Order_Edit_Tiles(m_tree, m_profile.Units);
        m_tiles.Categories = m_tree.Categories.data();
        m_tiles.Category_Count = m_tree.Categories.size();
        m_tiles.Item_Count = m_tree.Item_Loaded_Count;
        m_tiles.Units = m_profile.Units.data();
        m_tiles.Unit_Count = m_profile.Units.size();
        m_tiles.Point = point;
        m_tiles.Size = 0;
        m_tiles.Wire.clear();
        m_tiles.Wire.reserve(m_tiles.Chunks.size());
        m_tiles.Wire_Size = 0;
        for (const QString& chunk : std::as_const(m_tiles.Chunks)) {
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
    const ModuleLocalization::Unit_Record unit =
        item.Unit < m_profile.Units.size() ? m_profile.Units[item.Unit] : ModuleLocalization::Unit_Record{};
    try {
        const HandheldPages::Footer_Data footer = PrepareOrdersFooter(k.Slot, k.User, CheckBasket(k.Table_Code).Total);
        return HandheldPages::Item_Page(itemKey, k.User_Key, k.Table_Key, item, unit, footer, m_scriptTag);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuilOpenItemPafe"), 0, e.what());
        return {};
    }
}

qint16 ModuleTerminalServer::Table_Discount_Ratio(const QString& tableCode)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CST_Discount_Ratio_1 FROM TABLEDEFS "
                                            "INNER JOIN ORDERS_H ON ORH_Sequence = TBL_Active_Order "
                                            "INNER JOIN CUSTOMERS ON CST_Sequence = ORH_Customer WHERE TBL_Code = ?"),
                             {tableCode});
    return q.next() ? qint16(q.value(0).toInt()) : qint16(0);
}

QString ModuleTerminalServer::BasketOperation(const QString& query)
{
    const QString op = HttpRequestRoute::Fixed_Value(query, QStringLiteral("OP="), 3, QStringLiteral("XXX"));
    const auto slot = HandheldPages::Table_Key(
        HttpRequestRoute::Fixed_Value(query, QStringLiteral("TABLE="), 7, QStringLiteral("000.000")), m_lounges);
    const QString nodeText = HttpRequestRoute::Fixed_Value(query, QStringLiteral("NODE="), 3, QStringLiteral("000"));
    // Any three digits name a row; the basket numbers are 16-bit but shown with three.
    const int node = HandheldPages::User_Key(nodeText, 1000);
    const bool count = op == QLatin1String("INC") || op == QLatin1String("DEC");
    if (slot.first < 0 || node < 0 || (!count && op != QLatin1String("DEL")))
        return {};
    const QString code = m_lounges[size_t(slot.first)].Tables[size_t(slot.second)].Code;
    const QString tab = QStringLiteral("\t");
    try {
        TransactionScope tx(m_db);
        QString reply;
        if (count) {
            QSqlQuery q = m_db.query(QStringLiteral("SELECT TBS_Item_Sequence, TBS_Quantity_1, TBS_Quantity_2, "
                                                    "TBS_Unit_Price, TBS_Price_In_Parameter, TBS_Property_Checks "
                                                    "FROM TBLBASKET WHERE TBS_Table_Code = ? AND TBS_Sub_Sequence = ?"),
                                     {code, node});
            if (!q.next())
                return {};
            ModuleOrderHandler::Order_Line line;
            ModuleOrderHandler::Clear_Order_Line(line);
            if (const ModuleItemTree::Tree_Item* item = FindItemNode(q.value(0).toInt()))
                line.Item = *item;
            else
                line.Item.Sequence = -1;
            line.VAT_Ratio = line.Item.VAT_Ratio;
            line.VAT_Included = line.Item.VAT_Included;
            line.Qty_1 = q.value(1).toFloat();
            line.Qty_2 = q.value(2).toFloat();
            line.Unit_Price = Money::fromVariant(q.value(3));
            line.List_Price = Money::fromVariant(q.value(4));
            const QString checks = q.value(5).toString();
            line.Option_Flags.assign(size_t(line.Item.Option_Count()), false);
            for (int k = 0; k < line.Item.Option_Count() && k < checks.size(); ++k)
                line.Option_Flags[size_t(k)] = checks.at(k) == QLatin1Char('1');
            line.Discount_Ratio = Table_Discount_Ratio(code);
            if (op == QLatin1String("INC")) {
                // A count never grows past the quantity column's range: the row stays as it is.
                if (double(line.Qty_2) + 1 <= OutsideNumber::Quantity.High)
                    line.Qty_2 += 1;
            } else if (line.Qty_2 > 1) {
                line.Qty_2 -= 1;
            }
            ModuleOrderHandler::Calculate_Order_Line(line, m_profile);
            m_db.execute(QStringLiteral("UPDATE TBLBASKET SET TBS_Quantity_1 = ?, TBS_Quantity_2 = ?, TBS_Total_Net = ?, "
                                        "TBS_Total_Vat = ?, TBS_Discount_Ratio = ?, TBS_Total_Discount = ?, "
                                        "TBS_Total_Price = ?, TBS_Record_Changed = 1 "
                                        "WHERE TBS_Table_Code = ? AND TBS_Sub_Sequence = ?"),
                         {double(line.Qty_1), double(line.Qty_2), line.Net_Amount.toVariant(),
                          line.VAT_Amount.toVariant(), line.Discount_Ratio, line.Discount_Amount.toVariant(),
                          line.Gross_Amount.toVariant(), code, node});
            reply = QStringLiteral("QTY-UPDATED") + tab + nodeText + tab + QString::number(line.Qty_2) + tab
                    + HandheldPages::Amount_Text(line.Gross_Amount);
        } else {
            // A row that is not there is not reported deleted: the page would drop a row it still shows.
            if (m_db.execute(QStringLiteral("UPDATE TBLBASKET SET TBS_Total_Price = 0, TBS_Record_Changed = 1, "
                                            "TBS_Record_Deleted = ")
                                 + m_db.dialect().sqlTrue()
                                 + QStringLiteral(" WHERE TBS_Table_Code = ? AND TBS_Sub_Sequence = ?"),
                             {code, node})
                < 1)
                return {};
            reply = QStringLiteral("NOD-DELETED") + tab + nodeText + tab + QStringLiteral("0") + tab + QStringLiteral("0");
        }
        reply += tab + HandheldPages::Amount_Text(CheckBasket(code).Total);
        tx.commit();
        return reply;
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BasketOperation"), 0, e.what());
        return {};
    }
}

QString ModuleTerminalServer::AppendItemToBasket(const QString& rawQuery)
{
    // The browser may send decimal commas.
    QString query = rawQuery + QLatin1Char('&');
    query.replace(QLatin1Char(','), QLatin1Char('.'));
    const Page_Keys keys = Read_Page_Keys(query);
    const QString itemKey = HttpRequestRoute::Fixed_Value(query, QStringLiteral("ITM="), 7, QStringLiteral("000.000"));
    const QString prp = HttpRequestRoute::Variable_Value(query, QStringLiteral("PRP="), 65);
    const auto at = HandheldPages::Item_Key(itemKey, m_tree);
    if (keys.Table_Code.isEmpty() || at.first < 0)
        return {};
    // Every number of the query is checked before anything is stored: a count, a measured
    // amount or a portion that is no plain decimal in the quantity column's range is refused
    // with the message page, and the basket stays as it was.
    const auto refused = [&](const QString& what, OutsideNumber::Refusal why) {
        return HandheldPages::Refusal_Page(keys.User_Key, keys.Table_Key,
                                           what + QStringLiteral(" kabul edilmedi: ") + OutsideNumber::Refusal_Text(why)
                                               + QStringLiteral(" Sepete bir şey eklenmedi."),
                                           m_scriptTag);
    };
    const auto number = [&query](const char* key) {
        return HttpRequestRoute::Variable_Value(query, QLatin1String(key), 64);
    };
    const OutsideNumber::Reading cnt = OutsideNumber::Read(number("CNT="), OutsideNumber::Quantity);
    if (!cnt.ok())
        return refused(QStringLiteral("Adet"), cnt.refusal);
    // The option marks are stored as sent: one "0" or "1" for each option, nothing else.
    if (prp.size() > 64 || std::any_of(prp.cbegin(), prp.cend(), [](QChar c) { return c != u'0' && c != u'1'; }))
        return refused(QStringLiteral("Seçenekler"), OutsideNumber::Refusal::Not_A_Number);
    const QString checks = prp.leftJustified(64, QLatin1Char('0'), true);
    ModuleOrderHandler::Order_Line line;
    ModuleOrderHandler::Clear_Order_Line(line);
    line.Item = m_tree.Categories[size_t(at.first)].Items[size_t(at.second)];
    line.VAT_Ratio = line.Item.VAT_Ratio;
    line.VAT_Included = line.Item.VAT_Included;
    const ModuleLocalization::Unit_Record* unit =
        line.Item.Unit < m_profile.Units.size() ? &m_profile.Units[line.Item.Unit] : nullptr;
    if (unit && unit->Has_Buttons && !unit->Is_Range) {
        const OutsideNumber::Reading prt =
            OutsideNumber::Read(number("PRT="), {0, OutsideNumber::Quantity.High, 4, false});
        if (!prt.ok())
            return refused(QStringLiteral("Porsiyon"), prt.refusal);
        int button = -1;
        for (size_t b = 0; b < unit->Buttons.size() && b < 6 && button < 0; ++b)
            if (unit->Buttons[b].VALUE == prt.value)
                button = int(b);
        // A portion no button offers would be a free line: refused.
        if (button < 0)
            return refused(QStringLiteral("Porsiyon"), OutsideNumber::Refusal::Out_Of_Range);
        line.Qty_1 = float(unit->Range_Values[size_t(button)]);
        line.Unit_Price = line.Item.Prices[size_t(button)];
    } else {
        const OutsideNumber::Reading qty = OutsideNumber::Read(number("QTY="), OutsideNumber::Quantity);
        if (!qty.ok())
            return refused(QStringLiteral("Miktar"), qty.refusal);
        line.Qty_1 = float(qty.value);
        line.Unit_Price = line.Item.Prices[0];
    }
    line.List_Price = line.Unit_Price;
    line.Qty_2 = float(cnt.value);
    const int options = line.Item.Option_Count();
    line.Option_Flags.assign(size_t(options), false);
    for (int k = 0; k < options && k < checks.size(); ++k)
        line.Option_Flags[size_t(k)] = checks.at(k) == QLatin1Char('1');
    const QString& code = keys.Table_Code;
    try {
        TransactionScope tx(m_db);
        int sub = -1;
        if (m_pos.Merge_Order_Items) {
            QSqlQuery q = m_db.query(QStringLiteral("SELECT TBS_Sub_Sequence, TBS_Quantity_2 FROM TBLBASKET "
                                                    "WHERE TBS_Table_Code = ? AND TBS_Item_Sequence = ? "
                                                    "AND TBS_Quantity_1 = ? AND TBS_Property_Checks = ? "
                                                    "AND TBS_Record_Deleted = ")
                                         + m_db.dialect().sqlFalse(),
                                     {code, line.Item.Sequence, double(line.Qty_1), checks});
            if (q.next()) {
                sub = q.value(0).toInt();
                // Merged counts stay inside the column's range as well.
                const OutsideNumber::Reading merged =
                    OutsideNumber::Check(double(line.Qty_2) + q.value(1).toDouble(), {0, OutsideNumber::Quantity.High, 6, true});
                if (!merged.ok())
                    return refused(QStringLiteral("Adet"), merged.refusal);
                line.Qty_2 += q.value(1).toFloat();
            }
        }
        line.Discount_Ratio = Table_Discount_Ratio(code);
        ModuleOrderHandler::Calculate_Order_Line(line, m_profile);
        SaveToBasket(line, sub, code, m_users.at(keys.User).EMP_Sequence, checks);
        tx.commit();
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("AppendItemToBasket"), 0, e.what());
        return {};
    }
    return BuilItemsPage(QStringLiteral("TOAST=1&USER=") + keys.User_Key + QStringLiteral("&TABLE=") + keys.Table_Key,
                         {});
}

void ModuleTerminalServer::SaveToBasket(const ModuleOrderHandler::Order_Line& line, int sub, const QString& tableCode,
                                        qint32 op, const QString& checks)
{
    if (sub < 0) {
        QSqlQuery q = m_db.query(QStringLiteral("SELECT MAX(TBS_Sub_Sequence) FROM TBLBASKET WHERE TBS_Table_Code = ?"),
                                 {tableCode});
        sub = q.next() && !q.value(0).isNull() ? q.value(0).toInt() + 1 : 1;
    } else {
        m_db.execute(QStringLiteral("DELETE FROM TBLBASKET WHERE TBS_Table_Code = ? AND TBS_Sub_Sequence = ?"),
                     {tableCode, sub});
    }
    m_db.execute(QStringLiteral("INSERT INTO TBLBASKET (TBS_Table_Code, TBS_Order_Sequence, TBS_Sub_Sequence, "
                                "TBS_Operator, TBS_Item_Sequence, TBS_Item_Code, TBS_VAT_Included, TBS_VAT_Ratio, "
                                "TBS_Price_In_Parameter, TBS_Unit_Price, TBS_Quantity_1, TBS_Quantity_2, TBS_Total_Net, "
                                "TBS_Total_Vat, TBS_Total_Discount, TBS_Total_Price, TBS_Discount_Ratio, "
                                "TBS_Property_Checks, TBS_Unique_Identifier, TBS_Promo_Sequence, TBS_Promo_Name, "
                                "TBS_Promo_Type, TBS_Promo_Price1, TBS_Promo_Price2, TBS_Detail_Status, "
                                "TBS_Record_Changed, TBS_Record_Deleted) VALUES (?, -1, ?, ?, ?, ?, ")
                     + (line.VAT_Included ? m_db.dialect().sqlTrue() : m_db.dialect().sqlFalse())
                     + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1, '', 0, 0, 0, 0, 1, ")
                     + m_db.dialect().sqlFalse() + QStringLiteral(")"),
                 {tableCode, sub, op, line.Item.Sequence, line.Item.User_Code, double(line.VAT_Ratio),
                  line.List_Price.toVariant(), line.Unit_Price.toVariant(), double(line.Qty_1), double(line.Qty_2),
                  line.Net_Amount.toVariant(), line.VAT_Amount.toVariant(), line.Discount_Amount.toVariant(),
                  line.Gross_Amount.toVariant(), line.Discount_Ratio, checks,
                  LineIdentifiers::Next_Line_Identifier()});
}

const ModuleItemTree::Tree_Item* ModuleTerminalServer::FindItemNode(qint32 sequence) const
{
    const auto at = m_tree.By_Sequence.constFind(sequence);
    return at == m_tree.By_Sequence.constEnd() ? nullptr : &m_tree.Categories[size_t(at->first)].Items[size_t(at->second)];
}

QString ModuleTerminalServer::BuildOpenBasketPage(const QString& query)
{
    const Page_Keys k = Read_Page_Keys(query);
    if (k.Table_Code.isEmpty())
        return {};
    try {
        const Basket_State basket = CheckBasket(k.Table_Code);
        QSqlQuery q = m_db.query(QStringLiteral("SELECT TBS_Sub_Sequence, TBS_Item_Sequence, ITM_User_Code, "
                                                "ITM_Description, TBS_Quantity_1, TBS_Quantity_2, TBS_Total_Price, "
                                                "TBS_Property_Checks FROM TBLBASKET "
                                                "LEFT JOIN ITEMS ON ITM_Sequence = TBS_Item_Sequence "
                                                "WHERE TBS_Table_Code = ? AND TBS_Record_Deleted = ")
                                     + m_db.dialect().sqlFalse() + QStringLiteral(" ORDER BY TBS_Sub_Sequence"),
                                 {k.Table_Code});
        std::vector<HandheldPages::Basket_Row> rows;
        while (q.next()) {
            HandheldPages::Basket_Row row;
            row.Sub_Sequence = q.value(0).toInt();
            row.Item_Sequence = q.value(1).toInt();
            row.Item_Code = q.value(2).toString();
            row.Item_Description = q.value(3).toString();
            row.Quantity_1 = q.value(4).toDouble();
            row.Quantity_2 = q.value(5).toDouble();
            row.Total_Price = Money::fromVariant(q.value(6));
            const QString checks = q.value(7).toString();
            if (const ModuleItemTree::Tree_Item* item = FindItemNode(row.Item_Sequence)) {
                for (int k = 0; k < item->Option_Count() && k < checks.size(); ++k)
                    if (checks.at(k) == QLatin1Char('1'))
                        row.Option_Names << item->Properties[size_t(k)].Description;
                if (item->Unit < m_profile.Units.size())
                    row.Quantity_Format = m_profile.Units[item->Unit].FORMAT;
            }
            rows.push_back(row);
        }
        const HandheldPages::Footer_Data footer = PrepareOrdersFooter(k.Slot, k.User, basket.Total);
        return HandheldPages::Basket_Page(k.User_Key, k.Table_Key, basket.Changed, rows, footer, m_scriptTag);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuildOpenBasketPage"), 0, e.what());
        return {};
    }
}

void ModuleTerminalServer::ClearBAsketAndOrder(const QString& tableCode, bool alsoOrder)
{
    // Under the floor's lock, as a bill is opened: the floor never sees a table named by a bill
    // that is going.
    TransactionScope tx(m_db, alsoOrder ? QString::fromLatin1(TableOperations::kFloorLock) : QString());
    m_db.execute(QStringLiteral("DELETE FROM TBLBASKET WHERE TBS_Table_Code = ?"), {tableCode});
    const auto opened = m_opened.constFind(tableCode);
    if (alsoOrder && opened != m_opened.constEnd()) {
        const qint32 order = opened->Order;
        const QVariant status = m_db.scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?")
                                                + m_db.dialect().rowLockClause(),
                                            {order});
        // Only a bill never sent, still named by the table and with the lines it was made with.
        if (status.isValid() && status.toInt() == 0 && TableOperations::Stored_Active_Order(m_db, tableCode) == order
            && Order_Lines_Fingerprint(order) == opened->Lines) {
            m_db.execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ?"), {order});
            m_db.execute(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {order});
            m_db.execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
            m_db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Code = ? AND "
                                        "TBL_Active_Order = ?"),
                         {tableCode, order});
        }
    }
    tx.commit();
    m_loaded.remove(tableCode);
    if (alsoOrder)
        m_opened.remove(tableCode);
}

std::vector<ModuleTerminalServer::Line_Print> ModuleTerminalServer::Line_Prints(qint32 order)
{
    std::vector<Line_Print> out;
    QHash<int, size_t> bySub;
    QSqlQuery d = m_db.query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                            "ORD_Unique_Identifier, ORD_Qty_1, ORD_Qty_2, ORD_Unit_Price, "
                                            "ORD_Total_Price, ORD_Total_Discount, ORD_Detail_Status FROM ORDERS_D "
                                            "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence, ORD_Unique_Identifier"),
                             {order});
    while (d.next()) {
        Line_Print p{d.value(0).toInt(), d.value(3).toInt(), d.value(1).toInt(), {}};
        for (int i = 1; i < 10; ++i)
            p.Text += d.value(i).toString() + QLatin1Char('\t');
        bySub.insert(p.Sub, out.size());
        out.push_back(std::move(p));
    }
    d.finish();
    QSqlQuery o = m_db.query(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Sub_Sequence, OPR_Property_Index, "
                                            "OPR_Description FROM OPROPERTIES WHERE OPR_Order_Sequence = ? "
                                            "ORDER BY OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                             {order});
    while (o.next()) {
        const auto at = bySub.constFind(o.value(0).toInt());
        if (at == bySub.cend())
            continue;
        QString& text = out[*at].Text;
        text += QLatin1Char('\n');
        for (int i = 1; i < 4; ++i)
            text += o.value(i).toString() + QLatin1Char('\t');
    }
    return out;
}

QString ModuleTerminalServer::Order_Lines_Fingerprint(qint32 order)
{
    QString text;
    for (const Line_Print& p : Line_Prints(order))
        text += QString::number(p.Sub) + QLatin1Char('\t') + p.Text + QLatin1Char('\n');
    return text;
}

void ModuleTerminalServer::PeekOrder(const QString& tableCode, const QString& client)
{
    // Another visit to the table must not drop what was added and not yet sent.
    if (CheckBasket(tableCode).Changed)
        return;
    bool created = false;
    if (m_services.Open_Table_Bill) {
        // A free table (no bill, or a closed or missing one) gets its bill as the floor makes it.
        const qint32 active = TableOperations::Stored_Active_Order(m_db, tableCode);
        const int status = active > 0 ? TableOperations::Order_Status(m_db, active) : -1;
        if (active == 0 || (active > 0 && (status < 0 || status >= 8))) {
            const Services::Opened_Bill bill = m_services.Open_Table_Bill(tableCode, m_clock());
            if (bill.Created && bill.Order > 0) {
                created = true;
                m_opened.insert(tableCode, {bill.Order, Order_Lines_Fingerprint(bill.Order), {}});
            }
        }
    }
    TransactionScope tx(m_db);
    if (CheckBasket(tableCode).Changed)
        return;
    QSqlQuery h = m_db.query(QStringLiteral("SELECT TBL_Active_Order, TBL_Description, ORH_Porter_Employee FROM TABLEDEFS "
                                            "INNER JOIN ORDERS_H ON ORH_Sequence = TBL_Active_Order WHERE TBL_Code = ?"),
                             {tableCode});
    m_db.execute(QStringLiteral("DELETE FROM TBLBASKET WHERE TBS_Table_Code = ?"), {tableCode});
    if (!h.next() || h.value(0).toInt() < 1) {
        tx.commit();
        m_loaded.remove(tableCode);
        return;
    }
    const qint32 order = h.value(0).toInt();
    const QString description = h.value(1).toString();
    const qint32 porter = h.value(2).toInt();
    QHash<int, QString> checks;
    QSqlQuery o = m_db.query(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Property_Index FROM OPROPERTIES "
                                            "WHERE OPR_Order_Sequence = ?"),
                             {order});
    while (o.next()) {
        const int index = o.value(1).toInt();
        if (index < 1 || index > 64)
            throw DbError(QStringLiteral("Seçenek sırası 64'ü aşıyor"));
        QString& text = checks[o.value(0).toInt()];
        if (text.isEmpty())
            text = QString(64, QLatin1Char('0'));
        text[index - 1] = QLatin1Char('1');
    }
    QSqlQuery d = m_db.query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, ORD_VAT_Included, "
                                            "ORD_VAT_Ratio, ORD_Price_In_Parameter, ORD_Unit_Price, ORD_Qty_1, ORD_Qty_2, "
                                            "ORD_Total_Price, ORD_Total_VAT, ORD_Discount_Ratio, ORD_Total_Discount, "
                                            "ORD_Promo_Sequence, ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, "
                                            "ORD_Promo_Price2, ORD_Detail_Status, ORD_Unique_Identifier FROM ORDERS_D "
                                            "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                             {order});
    // Read whole before writing: the engine's cursor is not kept across other statements.
    std::vector<QSqlRecord> lines;
    while (d.next())
        lines.push_back(d.record());
    for (const QSqlRecord& line : lines) {
        const auto v = [&line](int i) { return line.value(i); };
        const int sub = v(0).toInt();
        const QString lineChecks = checks.value(sub, QString(64, QLatin1Char('0')));
        const Money total = Money::fromVariant(v(9));
        const Money vat = Money::fromVariant(v(10));
        m_db.execute(QStringLiteral("INSERT INTO TBLBASKET (TBS_Table_Code, TBS_Order_Sequence, TBS_Sub_Sequence, "
                                    "TBS_Operator, TBS_Item_Sequence, TBS_Item_Code, TBS_VAT_Included, TBS_VAT_Ratio, "
                                    "TBS_Price_In_Parameter, TBS_Unit_Price, TBS_Quantity_1, TBS_Quantity_2, "
                                    "TBS_Total_Net, TBS_Total_Vat, TBS_Total_Discount, TBS_Total_Price, "
                                    "TBS_Discount_Ratio, TBS_Property_Checks, TBS_Unique_Identifier, TBS_Promo_Sequence, "
                                    "TBS_Promo_Name, TBS_Promo_Type, TBS_Promo_Price1, TBS_Promo_Price2, "
                                    "TBS_Detail_Status, TBS_Record_Changed, TBS_Record_Deleted) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ")
                         + (v(3).toBool() ? m_db.dialect().sqlTrue() : m_db.dialect().sqlFalse())
                         + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ")
                         + m_db.dialect().sqlFalse() + QStringLiteral(")"),
                     {tableCode, order, sub, porter, v(1), v(2), v(4), v(5), v(6),
                      v(7), v(8), (total - vat).toVariant(), vat.toVariant(), v(12),
                      total.toVariant(), v(11), lineChecks, v(19), v(13), v(14), v(15),
                      v(16), v(17), v(18)});
    }
    std::vector<Line_Print> loadedRows = Line_Prints(order);
    tx.commit();
    m_loaded.insert(tableCode, {order, QString(), std::move(loadedRows)});
    m_log(client, (created ? QStringLiteral("Adisyon açıldı : \"") : QStringLiteral("Adisyon düzenleniyor : \""))
                      + description + QStringLiteral("\" (") + QString::number(order) + QStringLiteral(")"));
}

void ModuleTerminalServer::Hook() const
{
    if (m_services.Statement_Hook)
        m_services.Statement_Hook();
}

void ModuleTerminalServer::Queue(std::function<void()> task)
{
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

QString ModuleTerminalServer::ExecuteOrder(const QString& query, const QString& client)
{
    const Page_Keys k = Read_Page_Keys(query);
    if (k.Table_Code.isEmpty())
        return {};
    const QString description = m_lounges[size_t(k.Slot.first)].Tables[size_t(k.Slot.second)].Description;
    Poke_Result r;
    try {
        r = PokeOrder(k.Table_Code, m_users.at(k.User).EMP_Sequence, client);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("ExecuteOrder"), 0, e.what());
        return {};
    }
    if (r.Outcome != Poke_Outcome::Written) {
        // The basket stays: nothing the waiter entered is lost, nothing stored is overwritten.
        m_log(client, QStringLiteral("Sipariş sevk edilmedi : \"") + description + QStringLiteral("\" (")
                          + QString::number(r.Order) + QStringLiteral(")"));
        const QString reason =
            !r.Refusal.isEmpty() ? r.Refusal + QStringLiteral(" Sepet saklandı. Sepeti boşaltıp masayı yeniden açınız.")
            : r.Outcome == Poke_Outcome::Changed_Elsewhere
                ? QStringLiteral("Masanın adisyonu, sepet yüklendikten sonra başka bir terminalde değiştirildi. "
                                 "Sipariş sevk edilmedi, sepet saklandı. Sepeti boşaltıp masayı yeniden açınız.")
                : QStringLiteral("Masanın açık adisyonu yok ya da adisyon kapatılmış. Sipariş sevk edilmedi, sepet "
                                 "saklandı.");
        return HandheldPages::Refusal_Page(k.User_Key, k.Table_Key, reason, m_scriptTag);
    }
    m_loaded.remove(k.Table_Code);
    m_opened.remove(k.Table_Code);
    m_log(client, QStringLiteral("Sipariş sevk edildi : \"") + description + QStringLiteral("\" (")
                      + QString::number(r.Order) + QStringLiteral(")"));
    // Printing waits until the waiter has the reply, and no other terminal waits for it.
    const bool fiche = m_pos.AutoPrint_Terminal;
    Queue([this, r, fiche, client] { PrintOrder(r.Order, r.Status, fiche, true, client, r.Kitchen.get()); });
    return BuildTablesPage(QStringLiteral("USER=") + k.User_Key, client);
}

ModuleTerminalServer::Poke_Result ModuleTerminalServer::PokeOrder(const QString& tableCode, qint32 user,
                                                                  const QString& client)
{
    Poke_Result r;
    TransactionScope tx(m_db);
    Hook();
    const QVariant active =
        m_db.scalar(QStringLiteral("SELECT TBL_Active_Order FROM TABLEDEFS WHERE TBL_Code = ?"), {tableCode});
    r.Order = active.isValid() && active.toInt() > 0 ? active.toInt() : -1;
    if (r.Order < 0)
        return r;
    // The header row stays locked until the commit: the point of sale saves under the same lock.
    Hook();
    const QVariant stored = m_db.scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?")
                                            + m_db.dialect().rowLockClause(),
                                        {r.Order});
    if (!stored.isValid() || stored.toInt() >= 8) {
        r.Outcome = Poke_Outcome::Closed;
        return r;
    }
    Hook();
    const auto loaded = m_loaded.constFind(tableCode);
    if (loaded == m_loaded.constEnd() || loaded->Order != r.Order) {
        r.Outcome = Poke_Outcome::Changed_Elsewhere;
        return r;
    }
    Hook();
    const std::vector<Line_Print> storedLines = Line_Prints(r.Order);
    // The basket as this terminal left it: rows loaded from the order keep their number.
    struct Basket_Row {
        int Sub;
        bool Changed, Deleted;
    };
    std::vector<Basket_Row> basket;
    Hook();
    m_db.forEachRow(QStringLiteral("SELECT TBS_Sub_Sequence, TBS_Record_Changed, TBS_Record_Deleted FROM TBLBASKET "
                                   "WHERE TBS_Table_Code = ? ORDER BY TBS_Sub_Sequence"),
                    {tableCode}, [&](const QSqlQuery& q) {
                        basket.push_back({q.value(0).toInt(), q.value(1).toInt() != 0, SqlDialect::readBool(q.value(2))});
                    });
    const std::vector<Line_Print>& before = loaded->Rows;
    QHash<int, int> loadedAt;
    for (size_t i = 0; i < before.size(); ++i)
        loadedAt.insert(before[i].Sub, int(i));
    BillLines::Input in;
    for (const Line_Print& p : before)
        in.Loaded.push_back(p.Identifier);
    for (const Line_Print& p : storedLines)
        in.Stored.push_back(p.Identifier);
    std::vector<int> windowSubs;
    for (const Basket_Row& b : basket) {
        if (b.Deleted)
            continue;
        const int li = loadedAt.value(b.Sub, -1);
        in.Window.push_back({li, b.Changed || li < 0});
        windowSubs.push_back(b.Sub);
    }
    in.Stored_Is_Loaded = [&](size_t j, size_t li) { return storedLines[j].Text == before[li].Text; };
    in.May_Replace = [&](size_t j, size_t li) { return storedLines[j].Item == before[li].Item; };
    const BillLines::Plan plan = BillLines::Plan_Save(in);
    if (plan.Refused()) {
        const BillLines::Conflict& c = plan.Conflicts.front();
        qint32 item = before[size_t(c.Loaded)].Item;
        if (c.Line >= 0) {
            const QVariant v = m_db.scalar(QStringLiteral("SELECT TBS_Item_Sequence FROM TBLBASKET WHERE TBS_Table_Code = ? "
                                                          "AND TBS_Sub_Sequence = ?"),
                                           {tableCode, windowSubs[size_t(c.Line)]});
            item = v.toInt();
        }
        const ModuleItemTree::Tree_Item* node = FindItemNode(item);
        r.Outcome = Poke_Outcome::Changed_Elsewhere;
        r.Refusal = BillLines::Conflict_Message(c, node ? node->Description : QString::number(item));
        return r;
    }
    std::vector<int> storedSubs;
    for (const Line_Print& p : storedLines)
        storedSubs.push_back(p.Sub);
    BillLines::Apply_Plan(plan, storedSubs, r.Order, [&](const QString& sql, const QVariantList& binds) {
        Hook();
        m_db.execute(sql, binds);
    });
    // The basket's new and changed rows at their numbers, with their options.
    for (size_t i = 0; i < plan.Rows.size(); ++i) {
        const BillLines::Entry& e = plan.Rows[i];
        if (e.Keep)
            continue;
        const int number = int(i) + 1;
        const int sub = windowSubs[size_t(e.Line)];
        Hook();
        m_db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                    "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, "
                                    "ORD_Total_Price, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, ORD_Qty_4, ORD_Qty_5, ORD_Qty_6, "
                                    "ORD_Promo_Sequence, ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, ORD_Promo_Price2, "
                                    "ORD_Unique_Identifier, ORD_Detail_Status, ORD_Total_Discount, ORD_Discount_Ratio) "
                                    "SELECT ?, ?, TBS_Item_Sequence, TBS_Item_Code, "
                                    "TBS_Unit_Price, TBS_Price_In_Parameter, TBS_VAT_Ratio, TBS_VAT_Included, TBS_Total_Vat, "
                                    "TBS_Total_Price, TBS_Quantity_1, TBS_Quantity_2, 0, 0, 0, "
                                    "TBS_Quantity_1 * TBS_Quantity_2, TBS_Promo_Sequence, TBS_Promo_Name, TBS_Promo_Type, "
                                    "TBS_Promo_Price1, TBS_Promo_Price2, TBS_Unique_Identifier, TBS_Detail_Status, "
                                    "TBS_Total_Discount, TBS_Discount_Ratio FROM TBLBASKET WHERE TBS_Table_Code = ? "
                                    "AND TBS_Sub_Sequence = ?"),
                     {r.Order, number, tableCode, sub});
        SaveOrderProperties(tableCode, sub, r.Order, number);
    }
    Hook();
    Money price, vat;
    {
        QSqlQuery q = m_db.query(QStringLiteral("SELECT SUM(ORD_Total_Price), SUM(ORD_Total_VAT) FROM ORDERS_D "
                                                "WHERE ORD_Sequence = ?"),
                                 {r.Order});
        if (q.next()) {
            if (!q.value(0).isNull())
                price = Money::fromVariant(q.value(0));
            if (!q.value(1).isNull())
                vat = Money::fromVariant(q.value(1));
        }
    }
    r.Status = stored.toInt() == 0 ? 2 : stored.toInt();
    Hook();
    m_db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ?, ORH_Order_Total = ?, ORH_Order_VAT = ?, "
                                "ORH_Grand_Total = ?, ORH_Porter_Employee = ?, ORH_Operator = ?, ORH_Terminal = ? "
                                "WHERE ORH_Sequence = ?"),
                 {r.Status, (price - vat).toVariant(), vat.toVariant(), price.toVariant(), user, user, client, r.Order});
    Hook();
    m_db.execute(QStringLiteral("DELETE FROM TBLBASKET WHERE TBS_Table_Code = ?"), {tableCode});
    // The kitchen's part is this save's, compared before another terminal can save again.
    if (m_pos.Work_Order_Printing_Style > 0 && m_services.Printing.Prepare_Work_Orders) {
        Hook();
        r.Kitchen = m_services.Printing.Prepare_Work_Orders(r.Order, r.Status == 9);
    }
    tx.commit();
    r.Outcome = Poke_Outcome::Written;
    return r;
}

void ModuleTerminalServer::SaveOrderProperties(const QString& tableCode, int basketSub, qint32 order, int line)
{
    Hook();
    QSqlQuery q = m_db.query(QStringLiteral("SELECT TBS_Property_Checks, IPR_Sub_Sequence, IPR_Description, IPR_Procedure, "
                                            "IPR_PriceOrRatio, IPR_Stock_Link "
                                            "FROM TBLBASKET INNER JOIN IPROPERTIES ON IPR_Item_Sequence = TBS_Item_Sequence "
                                            "WHERE TBS_Table_Code = ? AND TBS_Sub_Sequence = ? ORDER BY IPR_Sub_Sequence"),
                             {tableCode, basketSub});
    // Read whole before writing: the engine's cursor is not kept across other statements.
    std::vector<QSqlRecord> rows;
    while (q.next())
        rows.push_back(q.record());
    q.finish();
    int k = 0;
    int chosen = 0;
    for (const QSqlRecord& row : rows) {
        const QString checks = row.value(0).toString();
        ++k;
        if (k > checks.size() || checks.at(k - 1) != QLatin1Char('1'))
            continue;
        Hook();
        m_db.execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                    "OPR_Property_Index, OPR_Description, OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {order, line, ++chosen, row.value(1), row.value(2), row.value(3), row.value(4), row.value(5)});
    }
}

void ModuleTerminalServer::PrintOrder(qint32 order, int status, bool fiche, bool workOrders, const QString& client,
                                      const Prepared_Work_Orders* kitchen)
{
    const QString printing = QStringLiteral("PRINTING");
    const QString number = QString::number(order);
    m_log(printing, QStringLiteral("Print Step - 2"));
    try {
        if (workOrders && m_pos.Work_Order_Printing_Style > 0 && m_services.Printing.Work_Orders) {
            m_services.Printing.Work_Orders(order, status, kitchen);
            m_log(client, QStringLiteral("Atölye İş Emri Yazdırıldı (") + number + QStringLiteral(")"));
        }
        if (!fiche || status == 8 || status == 9 || !m_services.Printing.Order_Fiche)
            return;
        m_log(printing, QStringLiteral("Print Step - 3"));
        m_log(printing, QStringLiteral("Print Step - 5"));
        m_services.Printing.Order_Fiche(order);
        m_log(printing, QStringLiteral("Print Step - 7"));
        m_log(client, QStringLiteral("Sipariş Fişi Yazdırıldı (") + number + QStringLiteral(")"));
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("PrintOrder"), 0, e.what());
    }
}

QString ModuleTerminalServer::PrintOrderFiche(const QString& query, const QString& client)
{
    m_log(QStringLiteral("PRINTING"), QStringLiteral("Print Step - 1"));
    const auto slot = HandheldPages::Table_Key(
        HttpRequestRoute::Fixed_Value(query, QStringLiteral("TABLE="), 7, QStringLiteral("000.000")), m_lounges);
    if (slot.first < 0)
        return {};
    const QString code = m_lounges[size_t(slot.first)].Tables[size_t(slot.second)].Code;
    try {
        QSqlQuery q = m_db.query(QStringLiteral("SELECT ORH_Sequence, ORH_Status FROM TABLEDEFS INNER JOIN ORDERS_H ON "
                                                "ORH_Sequence = TBL_Active_Order WHERE TBL_Code = ?"),
                                 {code});
        if (!q.next())
            return {};
        const qint32 order = q.value(0).toInt();
        const int status = q.value(1).toInt();
        Queue([this, order, status, client] { PrintOrder(order, status, true, false, client); });
        return QStringLiteral("OK");
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("PrintOrderFiche"), 0, e.what());
        return {};
    }
}

QString ModuleTerminalServer::BuildWorkShopListPage(const QString& query)
{
    // Digits only; anything else selects the oldest order, as no key does.
    const QString key = HttpRequestRoute::Variable_Value(query + QLatin1Char('&'), QStringLiteral("ORD="), 10);
    bool given = !key.isEmpty();
    for (const QChar c : key)
        given = given && c.isDigit() && c.unicode() < 128;
    qint32 selected = given ? key.toInt(&given) : -1;
    if (!given)
        selected = -1;
    try {
        std::vector<HandheldPages::Kitchen_Order> orders;
        QSqlQuery q = m_db.query(QStringLiteral("SELECT ORH_Sequence, ORH_Type, ORH_Order_Hour, ORH_Order_Minute, "
                                                "TBL_Description FROM ORDERS_H LEFT JOIN TABLEDEFS ON "
                                                "TBL_Code = ORH_Table_Code WHERE ORH_Status = 2 ORDER BY ORH_Sequence"));
        while (q.next())
            orders.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                              q.value(4).toString()});
        q.finish();
        if (selected < 0 && !orders.empty())
            selected = orders.front().Sequence;
        std::vector<HandheldPages::Kitchen_Line> lines;
        if (selected >= 0) {
            QHash<int, QStringList> options;
            QSqlQuery o = m_db.query(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Description FROM OPROPERTIES "
                                                    "WHERE OPR_Order_Sequence = ? ORDER BY OPR_OrdLine_Sequence, "
                                                    "OPR_Sub_Sequence"),
                                     {selected});
            while (o.next())
                options[o.value(0).toInt()] << o.value(1).toString().trimmed();
            o.finish();
            QSqlQuery d = m_db.query(QStringLiteral("SELECT ORD_Sub_Sequence, ITM_Description, ORD_Item_Code, ITM_Unit, "
                                                    "ORD_Qty_1, ORD_Qty_2, ITM_Sequence, ORD_Qty_6 FROM ORDERS_D LEFT JOIN ITEMS ON "
                                                    "ITM_Sequence = ORD_Item_Sequence WHERE ORD_Sequence = ? "
                                                    "ORDER BY ORD_Sub_Sequence"),
                                     {selected});
            while (d.next()) {
                HandheldPages::Kitchen_Line line;
                // An item deleted since shows the code the line kept.
                const bool known = !d.value(6).isNull();
                line.Description = known ? d.value(1).toString() : d.value(2).toString();
                const int unit = d.value(3).toInt();
                if (known && unit >= 0 && size_t(unit) < m_profile.Units.size())
                    line.Portion_Unit = m_profile.Units[size_t(unit)].Has_Buttons && !m_profile.Units[size_t(unit)].Is_Range;
                const float qty1 = d.value(4).toFloat(), qty2 = d.value(5).toFloat();
                const OrderQuantities::Point_Of_Sale_Entry shown = ModuleOrderHandler::Stored_Quantities(
                    m_profile, known ? unit : 0, qty1, qty2, d.value(7));
                line.Quantity_1 = double(shown.Qty_1);
                line.Quantity_2 = double(shown.Qty_2);
                line.Options = options.value(d.value(0).toInt());
                lines.push_back(line);
            }
        }
        return HandheldPages::Kitchen_Page(orders, selected, lines, m_scriptTag);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuildWorkShopListPage"), 0, e.what());
        return {};
    }
}
