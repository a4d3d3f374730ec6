#include "ModuleTerminalServer.h"

#include "Database.h"
#include "DbError.h"
#include "HandheldPages.h"
#include "TerminalServerLog.h"

#include <QFile>
#include <QSqlQuery>

ModuleTerminalServer::ModuleTerminalServer(Database& db, ModuleLounges::Lounges& lounges,
                                           const ModuleItemTree::Item_Tree& tree,
                                           const ModuleLocalization::Localization& profile, QString iconFolder,
                                           QString errorLogFolder, Log log, Clock clock)
    : m_db(db), m_lounges(lounges), m_tree(tree), m_profile(profile), m_iconFolder(std::move(iconFolder)), m_errorLogFolder(std::move(errorLogFolder)),
      m_log(std::move(log)), m_clock(std::move(clock))
{
}

void ModuleTerminalServer::InitializeServer()
{
    m_users.clear();
    m_scriptTag.clear();
    try {
        QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Sequence, EMP_Name, EMP_Program_Password FROM EMPLOYEES "
                                                "WHERE EMP_Is_User = ")
                                 + m_db.dialect().sqlTrue() + QStringLiteral(" ORDER BY EMP_Sequence"));
        while (q.next())
            m_users.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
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

void ModuleTerminalServer::WriteErrorLog(const QString& procedure, long number, const QString& description)
{
    TerminalServerLog::Write_Error_Log(m_errorLogFolder,
                                       TerminalServerLog::Error_Line(m_clock(), procedure, number, description));
}

bool ModuleTerminalServer::Logged_In(const HttpRequestRoute::Route& route,
                                     const TerminalHttpServer::Client_Request& request) const
{
    const int user = m_sessions.User_Of(request.cookie);
    if (user < 0 || user >= m_users.size())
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
        return {}; // the kitchen display is not served by this version
    // Every other page needs the cookie of the user its query names.
    if (!Logged_In(route, request))
        return {HandheldPages::Login_Page(false, m_scriptTag), {}};
    if (c == QLatin1String("/GETTABLESTATUSES"))
        return {GetTablesStatuses(), {}};
    if (c == QLatin1String("/TABLESELECT"))
        return {BuildTablesPage(route.query, request.client), {}};
    if (c == QLatin1String("/ORDEREDIT"))
        return {BuilItemsPage(route.query), {}};
    if (c == QLatin1String("/OPENITEM"))
        return {BuilOpenItemPafe(route.query), {}};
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
    const int user = HandheldLogin::Find_User(m_users, name, password);
    if (user < 0) {
        m_attempts.Failed(client, now);
        return {HandheldPages::Login_Page(true, m_scriptTag), {}};
    }
    m_attempts.Succeeded(client);
    const QByteArray cookie = m_sessions.Open(user, client);
    m_log(client, QStringLiteral("Operatör \"") + name + QStringLiteral("\" oturum açtı"));
    return {HandheldPages::Login_Reply(name, user, m_scriptTag), cookie};
}

QString ModuleTerminalServer::BuildTablesPage(const QString& query, const QString& client)
{
    const int user = HandheldPages::User_Key(
        HttpRequestRoute::Fixed_Value(query, QStringLiteral("USER="), 3, QStringLiteral("000")), int(m_users.size()));
    if (user < 0)
        return {};
    try {
        ModuleLounges::Refresh_Table_States(m_db, m_lounges);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuildTablesPage"), 0, e.what());
        return {};
    }
    return HandheldPages::Tables_Page(user, m_users.at(user).EMP_Name, client, m_lounges, m_scriptTag);
}

QString ModuleTerminalServer::GetTablesStatuses()
{
    try {
        ModuleLounges::Refresh_Table_States(m_db, m_lounges);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("GetTablesStatuses"), 0, e.what());
        return {};
    }
    return HandheldPages::Table_Statuses(m_lounges);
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
    ModuleLounges::Refresh_Table_States(m_db, m_lounges);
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

QString ModuleTerminalServer::BuilItemsPage(const QString& query)
{
    const QString userKey = HttpRequestRoute::Fixed_Value(query, QStringLiteral("USER="), 3, QStringLiteral("000"));
    const QString tableKey = HttpRequestRoute::Fixed_Value(query, QStringLiteral("TABLE="), 7, QStringLiteral("000.000"));
    const int user = HandheldPages::User_Key(userKey, int(m_users.size()));
    const auto slot = HandheldPages::Table_Key(tableKey, m_lounges);
    if (user < 0 || slot.first < 0)
        return {};
    const bool toast = query.contains(QLatin1String("TOAST=1"));
    try {
        const QString code = m_lounges[size_t(slot.first)].Tables[size_t(slot.second)].Code;
        const Basket_State basket = CheckBasket(code);
        const HandheldPages::Footer_Data footer = PrepareOrdersFooter(slot, user, basket.Total);
        return HandheldPages::Order_Edit_Page(userKey, tableKey, basket.Changed, toast, m_tree, m_profile.Units, footer,
                                              m_scriptTag);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuilItemsPage"), 0, e.what());
        return {};
    }
}

QString ModuleTerminalServer::BuilOpenItemPafe(const QString& query)
{
    const QString userKey = HttpRequestRoute::Fixed_Value(query, QStringLiteral("USER="), 3, QStringLiteral("000"));
    const QString tableKey = HttpRequestRoute::Fixed_Value(query, QStringLiteral("TABLE="), 7, QStringLiteral("000.000"));
    const QString itemKey = HttpRequestRoute::Fixed_Value(query, QStringLiteral("ITEM="), 7, QStringLiteral("000.000"));
    const int user = HandheldPages::User_Key(userKey, int(m_users.size()));
    const auto slot = HandheldPages::Table_Key(tableKey, m_lounges);
    const auto at = HandheldPages::Item_Key(itemKey, m_tree);
    if (user < 0 || slot.first < 0 || at.first < 0)
        return {};
    const ModuleItemTree::Tree_Item& item = m_tree.Categories[size_t(at.first)].Items[size_t(at.second)];
    const ModuleLocalization::Unit_Record unit =
        item.Unit < m_profile.Units.size() ? m_profile.Units[item.Unit] : ModuleLocalization::Unit_Record{};
    try {
        const QString code = m_lounges[size_t(slot.first)].Tables[size_t(slot.second)].Code;
        const HandheldPages::Footer_Data footer = PrepareOrdersFooter(slot, user, CheckBasket(code).Total);
        return HandheldPages::Item_Page(itemKey, userKey, tableKey, item, unit, footer, m_scriptTag);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("BuilOpenItemPafe"), 0, e.what());
        return {};
    }
}
