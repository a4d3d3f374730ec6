/*
 * Carries out the steps behind the set-up windows: logging in to the server, finding or creating
 * the database and its role, filling it from the embedded file, and writing the connection records
 * of both programs. Connect_Server comes first, since the other server steps use m_login and
 * m_admin; Database_Exists or Create_Database then sets m_databaseName and m_ready. A note stored
 * as the database's comment marks an unfinished copy, and no record is written while it stands.
 * The record is built from m_rolePassword, which comes from creation, from Transfer or from a
 * password that has been tried.
 */
#include "TablomanLogic.h"

#include "AppContext.h"
#include "Database.h"
#include "ModuleDBConvert.h"
#include "ModuleGeneral.h"
#include "ProgramEnd.h"
#include "SchemaBuilder.h"
#include "TableTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QRandomGenerator>

namespace {

const QString kMainGroup = QStringLiteral("Ordolin/Vovuv Edozaz");
const QString kPosGroup = QStringLiteral("Ordolin/Tavlo");

// The database's comment while it holds no completed copy. Kept on the server, so that a later
// run on another workstation sees it too; the copy's own transaction removes it.
const QString kPendingNote = QStringLiteral("Tabloman: kayıtların aktarımı tamamlanmadı");

QString programOf(const QString& group)
{
    return group == kMainGroup ? QStringLiteral("Pravik") : QStringLiteral("Tavlo");
}

// None: the group has no connection text. Unreadable: it has one, but it does not parse as a
// server connection. Server: it parsed.
enum class Read { None, Unreadable, Server };

// Reads a group's record the way the programs do at their start (ModuleGeneral).
Read readAsProgram(const SettingsStore& settings, const QString& group, ConnectionSettings& out)
{
    AppContext ctx;
    // The branch is the group without its first part: "Ordolin/Tavlo" gives "Tavlo".
    ctx.Registry_Branch = group.section(QLatin1Char('/'), 1);
    ctx.Settings = settings;
    if (!ModuleGeneral::Read_SQL_Connection_String(ctx))
        return Read::None;
    out = ConnectionSettings();
    return ConnectionSettings::parseServer(ctx.SQL_Connection_String, out) ? Read::Server : Read::Unreadable;
}

// One statement with names and literals quoted by the server itself.
QString formatted(Database& db, const QString& form, const QVariantList& values)
{
    return db.scalar(QStringLiteral("SELECT format(?, ") + QStringList(values.size(), QStringLiteral("?::text")).join(QStringLiteral(", "))
                         + QLatin1Char(')'),
                     QVariantList{form} + values)
        .toString();
}

// 32 characters drawn from the system's random source. The alphabet leaves out the look-alikes I,
// O, l, 0 and 1, and the "- 1" keeps the closing zero of the array from being drawn.
QString randomPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString out;
    for (int i = 0; i < 32; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return out;
}

// "host", "host:port" or "[v6 address]:port".
bool splitServer(const QString& server, QString& host, int& port, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString text = server.trimmed();
    // Start values for a text without a port: the whole text is the host and -1 stands for "no
    // port given".
    host = text;
    port = -1;
    QString portText;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0 || (close + 1 < text.size() && text[close + 1] != QLatin1Char(':')))
            return fail(QStringLiteral("Sunucu adı okunamadı."));
        host = text.mid(1, close - 1);
        // In "[::1]:5433" the bracket closes at index 4, so the host is the 3 characters from
        // index 1 and the port starts at index 6. An address with several colons and no brackets,
        // such as ::1, matches neither branch and stays a host without a port.
        if (close + 1 < text.size())
            portText = text.mid(close + 2);
    } else if (text.count(QLatin1Char(':')) == 1) {
        host = text.section(QLatin1Char(':'), 0, 0);
        portText = text.section(QLatin1Char(':'), 1);
    }
    if (!portText.isNull()) {
        bool ok = false;
        port = portText.toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            return fail(QStringLiteral("Geçersiz port numarası: %1").arg(portText));
    }
    return true;
}

} // namespace

// Each name must be in the schema catalogue, or copyTables refuses the whole transfer. A table not
// listed here is neither emptied nor filled.
const QStringList& TablomanLogic::transferTables()
{
    static const QStringList tables = {
        QStringLiteral("CALLS"),       QStringLiteral("CATEGORIES"),  QStringLiteral("CLIDATA"),      QStringLiteral("CROSSREFS"),
        QStringLiteral("CSTEXTADDR"),  QStringLiteral("CUSTOMERS"),   QStringLiteral("EMPLOYEES"),    QStringLiteral("TVTBASKET"),
        QStringLiteral("FILEARCHIVE"), QStringLiteral("IDEPOSITS"),   QStringLiteral("IPROPERTIES"),  QStringLiteral("IRECIPES"),
        QStringLiteral("ITEMS"),       QStringLiteral("MASSDISPATCHS"), QStringLiteral("MDGROUPS"),   QStringLiteral("MSGQUEUE"),
        QStringLiteral("OPAYMENTS"),   QStringLiteral("OPROPERTIES"), QStringLiteral("ORDERS_D"),     QStringLiteral("ORDERS_H"),
        QStringLiteral("PORTDEFS"),    QStringLiteral("PREFERENCES"), QStringLiteral("PROMOTIONS"),   QStringLiteral("REGIONS"),
        QStringLiteral("RESERVATIONS"), QStringLiteral("SCHEDULES"),  QStringLiteral("STOCKS_D"),     QStringLiteral("STOCKS_H"),
        QStringLiteral("TABLEDEFS"),   QStringLiteral("TRNSCONTROL"), QStringLiteral("VOUCHERS"),     QStringLiteral("WAREHOUSES"),
        QStringLiteral("WORKSHOPLIST"), QStringLiteral("WORKSHOPOWED"),
    };
    return tables;
}

// Also the order in which records are checked, searched for a password and reported.
const QStringList& TablomanLogic::programGroups()
{
    static const QStringList groups = {kPosGroup, kMainGroup};
    return groups;
}

TablomanLogic::TablomanLogic(QString sourcePath, SettingsStore settings)
    : TablomanLogic(std::move(sourcePath), std::move(settings), Names())
{
}

// Opens nothing; the first connection is made by Connect_Server.
TablomanLogic::TablomanLogic(QString sourcePath, SettingsStore settings, Names names)
    : m_sourcePath(std::move(sourcePath)), m_settings(std::move(settings)), m_names(std::move(names))
{
}

TablomanLogic::~TablomanLogic() = default;

QString TablomanLogic::defaultServerName()
{
    return QHostInfo::localHostName().left(64);
}

// A path set in the main program's group wins; a missing or blank one falls back to ORDOLIN.MDB in
// the tool's folder.
QString TablomanLogic::sourceDatabasePath(const SettingsStore& settings, const QString& toolFolder)
{
    const QString set = settings.value(kMainGroup, QStringLiteral("ORDOLIN Database")).trimmed();
    return set.isEmpty() ? QDir(toolFolder).filePath(QStringLiteral("ORDOLIN.MDB")) : set;
}

// Knows only the passwords that m_rolePassword and m_login hold at the time of the call. Failure
// paths therefore put the password just tried into one of them before calling it, and take it out
// afterwards.
QString TablomanLogic::masked(const QString& text) const
{
    QString out = maskPassword(text);
    // The server never quotes a password back; this only guards against one that it might.
    // Very short ones are left, as masking them would garble the message's words.
    for (const QString& secret : {m_rolePassword, m_login.password})
        if (secret.size() >= 4)
            out.replace(secret, QStringLiteral("***"));
    return out;
}

// Host and port come from the login, so the connections built here differ only in database, user
// and password.
ConnectionSettings TablomanLogic::serverSettings(const QString& database, const QString& user, const QString& password) const
{
    ConnectionSettings s;
    s.kind = ConnectionSettings::Kind::Server;
    s.host = m_login.host;
    s.port = m_login.port;
    s.databaseName = database;
    s.user = user;
    s.password = password;
    return s;
}

bool TablomanLogic::Connect_Server(const QString& server, const QString& user, const QString& password, QString* error)
{
    // Dropped before anything can fail: after a failed login m_admin is null, and the steps that
    // check it do nothing.
    m_admin.reset();
    ConnectionSettings login;
    if (!splitServer(server, login.host, login.port, error))
        return false;
    // Must be set before the opening below, as serverSettings takes host and port from it.
    m_login = login;
    try {
        // Logs in to the "postgres" database, since the programs' own one may not exist yet.
        m_admin = Database::open(serverSettings(QStringLiteral("postgres"), user, password));
        m_login.user = user;
        m_login.password = password;
        return true;
    } catch (const DbError& e) {
        m_login.password = password;
        if (error)
            *error = masked(e.message());
        m_login.password.clear();
        return false;
    }
}

// False means either "not there" or "could not ask"; `error` is filled only in the second case.
bool TablomanLogic::Database_Exists(QString* error)
{
    m_ready = false;
    if (!m_admin)
        return false;
    try {
        // Upper and lower case are ignored, but an exact match sorts first, as true comes before
        // false in descending order: looking for "Shop" with both "shop" and "Shop" present finds
        // "Shop". The spelling found is kept in m_databaseName for the later steps.
        const QVariant name = m_admin->scalar(QStringLiteral("SELECT datname FROM pg_database WHERE lower(datname) = lower(?) "
                                                             "ORDER BY datname = ? DESC LIMIT 1"),
                                              {m_names.database, m_names.database});
        if (!name.isValid())
            return false;
        m_databaseName = name.toString();
        m_ready = true;
        return true;
    } catch (const DbError& e) {
        if (error)
            *error = masked(e.message());
        return false;
    }
}

// CREATE DATABASE cannot run inside a transaction, so the undoing is done by hand: roleMade and
// databaseMade record what this call has created, and a failure drops just that. The members that
// publish the new password and readiness are set once all steps have succeeded.
TablomanLogic::Step TablomanLogic::Create_Database(bool reuseRole)
{
    Step out;
    if (!m_admin)
        return out;
    const QString password = randomPassword();
    bool roleMade = false;
    bool databaseMade = false;
    // The server quotes the names and the password literal itself.
    auto statement = [&](const QString& form, const QVariantList& values) { return formatted(*m_admin, form, values); };
    try {
        const bool roleExists =
            m_admin->exists(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {m_names.role});
        // Nothing has been changed yet at this point. The caller learns from roleExists that it
        // may ask the user and call again with reuseRole set.
        if (roleExists && !reuseRole) {
            out.roleExists = true;
            out.message = QStringLiteral("Sunucuda \"%1\" kullanıcısı (rolü) zaten var; veri tabanı bu kullanıcıya ait olarak "
                                         "yaratılır.\nKullanıcının parolasının yenilenmesine izin verin ya da kullanıcıyı "
                                         "sunucudan silip (DROP ROLE %1) yeniden deneyin.")
                              .arg(m_names.role);
            return out;
        }
        if (!roleExists) {
            m_admin->execute(statement(QStringLiteral("CREATE ROLE %I LOGIN PASSWORD %L"), {m_names.role, password}));
            roleMade = true;
        }
        m_admin->execute(statement(QStringLiteral("CREATE DATABASE %I OWNER %I"), {m_names.database, m_names.role}));
        databaseMade = true;
        {
            // As the owner, so that the programs, which log in as that role, own what they
            // upgrade. A role that was there keeps its password until the database is whole:
            // the administrator acts as that role meanwhile.
            std::unique_ptr<Database> owner =
                roleMade ? Database::open(serverSettings(m_names.database, m_names.role, password))
                         : Database::open(serverSettings(m_names.database, m_login.user, m_login.password));
            // Without this the new tables would belong to the administrator and not to the role
            // the programs use.
            if (!roleMade)
                owner->execute(formatted(*owner, QStringLiteral("SET ROLE %I"), {m_names.role}));
            SchemaBuilder::createDatabase(*owner);
            // Set before the next statement, because pendingStatement names the database through
            // this member.
            m_databaseName = m_names.database;
            // Empty until a transfer fills it: no program is pointed at it before.
            owner->execute(pendingStatement(*owner, true));
        }
        // LOGIN is given again, because a role that was already there may have been made without
        // it.
        if (!roleMade)
            m_admin->execute(statement(QStringLiteral("ALTER ROLE %I LOGIN PASSWORD %L"), {m_names.role, password}));
        m_rolePassword = password;
        m_created = true;
        m_ready = true;
        out.ok = true;
    } catch (const DbError& e) {
        // Held only while masked() runs, so that the new password cannot appear in the message.
        m_rolePassword = password;
        out.message = masked(e.message());
        m_rolePassword.clear();
        // The database goes first, because a role that still owns one cannot be dropped; FORCE
        // ends sessions still open on it. An error in here is swallowed, and the message of the
        // first failure stays.
        try {
            if (databaseMade)
                m_admin->execute(statement(QStringLiteral("DROP DATABASE %I WITH (FORCE)"), {m_names.database}));
            if (roleMade)
                m_admin->execute(statement(QStringLiteral("DROP ROLE %I"), {m_names.role}));
        } catch (const DbError&) {
        }
    }
    return out;
}

// A new connection on each call, logged in as the administrator and then acting as the database's
// owner. m_databaseName must be set.
std::unique_ptr<Database> TablomanLogic::openTarget()
{
    // Long copies must not meet the statement time-out.
    std::unique_ptr<Database> db = Database::open(serverSettings(m_databaseName, m_login.user, m_login.password), 0);
    const QString owner = db->scalar(QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()"))
                              .toString();
    // No switch is needed when the login already is the owner.
    if (!owner.isEmpty() && owner != db->scalar(QStringLiteral("SELECT current_user")).toString()) {
        // Tables the upgrade adds belong to the owner, like the others.
        const QString set = db->scalar(QStringLiteral("SELECT format('SET ROLE %I', ?::text)"), {owner}).toString();
        db->execute(set);
    }
    return db;
}

// One row in one of these five tables is enough for true. A failure also returns false, so the
// caller has to look at `error` to tell it from an empty database.
bool TablomanLogic::Has_Existing_Rows(QString* error)
{
    try {
        std::unique_ptr<Database> db = openTarget();
        for (const char* table : {"CUSTOMERS", "ITEMS", "ORDERS_H", "STOCKS_H", "VOUCHERS"}) {
            if (db->tableExists(QLatin1StringView(table))
                && db->exists(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1StringView(table))))
                return true;
        }
        return false;
    } catch (const DbError& e) {
        if (error)
            *error = masked(e.message());
        return false;
    }
}

// Only builds the text; the caller chooses where it runs. COMMENT takes part in transactions,
// which lets Transfer clear the note together with the copied rows.
QString TablomanLogic::pendingStatement(Database& db, bool pending) const
{
    return pending ? formatted(db, QStringLiteral("COMMENT ON DATABASE %I IS %L"), {m_databaseName, kPendingNote})
                   : formatted(db, QStringLiteral("COMMENT ON DATABASE %I IS NULL"), {m_databaseName});
}

TablomanLogic::Step TablomanLogic::Transfer()
{
    Step out;
    if (!m_admin || !m_ready)
        return out;
    // Set before the file check, so a run without a source file counts as tried too.
    m_transferTried = true;
    // Checked before the server is touched: a wrong path neither changes the role's password nor
    // marks the database as unfinished.
    if (!QFileInfo(m_sourcePath).isFile()) {
        out.message = QStringLiteral("Yerel veri tabanı dosyası bulunamadı: %1").arg(m_sourcePath);
        return out;
    }
    try {
        // A database never filled is used by no program, so nobody holds its role's password:
        // when this run does not know it (made by an earlier run), the role gets a new one.
        if (m_rolePassword.isEmpty() && Transfer_Pending()) {
            const QString password = randomPassword();
            // The password is remembered only after the server has accepted it, so a failed ALTER
            // ROLE leaves m_rolePassword empty.
            m_admin->execute(formatted(*m_admin, QStringLiteral("ALTER ROLE %I PASSWORD %L"), {m_names.role, password}));
            m_rolePassword = password;
        }
        std::unique_ptr<Database> target = openTarget();
        // Marked first and on its own: a copy that stops halfway, or a run that is killed,
        // leaves a database that no program is pointed at later.
        target->execute(pendingStatement(*target, true));
        // Comes before the copy, because COPY names its columns and fails on one that the target
        // table does not have yet.
        ModuleDBConvert::Upgrade_Database(*target, QLatin1StringView(ModuleDBConvert::kUpgradeAnyway));
        std::unique_ptr<Database> source = Database::open(ConnectionSettings::embedded(m_sourcePath));
        // The statement that clears the note is built before copyTables opens its transaction and
        // is run as its last one. If the copy fails, the note set above stays.
        TableTransfer::copyTables(*source, *target, transferTables(), pendingStatement(*target, false));
        m_transferred = true;
        out.ok = true;
    } catch (const DbError& e) {
        out.message = masked(e.message());
    } catch (const ProgramEnd& e) {
        out.message = masked(e.text());
    }
    return out;
}

// When the server cannot be asked, the answer is true: doubt counts as unfinished, and
// Write_Connection_Records then writes nothing.
bool TablomanLogic::Transfer_Pending(QString* error)
{
    if (!m_admin || !m_ready)
        return false;
    try {
        const QVariant note = m_admin->scalar(
            QStringLiteral("SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = ?"), {m_databaseName});
        // The whole text is compared, and a database without a comment gives an empty string.
        // Changing the wording of kPendingNote would make databases marked with the old text look
        // complete.
        return note.toString() == kPendingNote;
    } catch (const DbError& e) {
        if (error)
            *error = masked(e.message());
        return true;
    }
}

// The host is compared as written, apart from case, so a name and its numeric address count as
// different servers. The password plays no part; Check_Role_Password and Verify_Connection_Records
// test that by logging in.
bool TablomanLogic::pointsHere(const ConnectionSettings& s) const
{
    return s.host.compare(m_login.host, Qt::CaseInsensitive) == 0 && s.port == m_login.port && s.databaseName == m_databaseName
        && s.user == m_names.role;
}

// Reads the settings anew on each call, so a call after writing shows the new state.
std::vector<TablomanLogic::ProgramRecord> TablomanLogic::Program_Records() const
{
    std::vector<ProgramRecord> out;
    for (const QString& group : programGroups()) {
        ProgramRecord r;
        r.group = group;
        r.program = programOf(group);
        ConnectionSettings s;
        switch (readAsProgram(m_settings, group, s)) {
        case Read::None: r.state = ProgramRecord::State::Missing; break;
        case Read::Unreadable: r.state = ProgramRecord::State::Unreadable; break;
        case Read::Server: r.state = pointsHere(s) ? ProgramRecord::State::Here : ProgramRecord::State::Elsewhere; break;
        }
        out.push_back(r);
    }
    return out;
}

// A missing, an unreadable and a foreign record all count as not pointing here.
QStringList TablomanLogic::Groups_Not_Pointing() const
{
    QStringList out;
    for (const ProgramRecord& r : Program_Records())
        if (r.state != ProgramRecord::State::Here)
            out << r.group;
    return out;
}

// Stops at the first record whose password really logs in; Check_Role_Password then stores it. The
// test for pointsHere comes before the login, so a password recorded for another database is not
// tried on this one.
bool TablomanLogic::Read_Role_Password_From_Settings()
{
    for (const QString& group : programGroups()) {
        ConnectionSettings s;
        if (readAsProgram(m_settings, group, s) == Read::Server && pointsHere(s) && !s.password.isEmpty() && Check_Role_Password(s.password))
            return true;
    }
    return false;
}

bool TablomanLogic::Check_Role_Password(const QString& password, QString* error)
{
    try {
        // The connection is dropped at once: that it opens without an error is the whole test.
        Database::open(serverSettings(m_databaseName, m_names.role, password));
        m_rolePassword = password;
        return true;
    } catch (const DbError& e) {
        if (error) {
            // The rejected password takes the place of the stored one just while the message is
            // masked; the stored one, perhaps still valid, is then put back.
            const QString keep = m_rolePassword;
            m_rolePassword = password;
            *error = masked(e.message());
            m_rolePassword = keep;
        }
        return false;
    }
}

// An empty host, or a port that was not given (-1), is left out altogether. Values that could hold
// spaces or quotes go through quoteKeywordValue, so that the text can be taken apart again.
QString TablomanLogic::connectionRecord() const
{
    QStringList parts;
    if (!m_login.host.isEmpty())
        parts << QStringLiteral("host=") + quoteKeywordValue(m_login.host);
    if (m_login.port > 0)
        parts << QStringLiteral("port=%1").arg(m_login.port);
    parts << QStringLiteral("dbname=") + quoteKeywordValue(m_databaseName);
    parts << QStringLiteral("user=") + quoteKeywordValue(m_names.role);
    parts << QStringLiteral("password=") + quoteKeywordValue(m_rolePassword);
    return parts.join(QLatin1Char(' '));
}

// Returns the groups really written. The list is also empty when the role's password is unknown,
// no database is ready or the copy is unfinished. Groups that already point here keep their record
// as it is.
QStringList TablomanLogic::Write_Connection_Records()
{
    QStringList written;
    if (m_rolePassword.isEmpty() || !m_ready || Transfer_Pending())
        return written;
    const QString record = connectionRecord();
    for (const QString& group : Groups_Not_Pointing())
        if (m_settings.setValue(group, QLatin1StringView(kConnectionValue), record))
            written << group;
    return written;
}

// Moves both programs or neither: it writes the records, tests them, and on a problem puts the
// former values back.
TablomanLogic::Step TablomanLogic::Point_Programs()
{
    Step out;
    struct Before {
        QString group;
        bool had;
        QString value;
    };
    // Taken before writing. `had` separates a value that was absent from one that was empty, so
    // the way back can remove the first and restore the second.
    std::vector<Before> before;
    const QStringList groups = Groups_Not_Pointing();
    for (const QString& group : groups)
        before.push_back({group, m_settings.contains(group, QLatin1StringView(kConnectionValue)),
                          m_settings.value(group, QLatin1StringView(kConnectionValue))});
    const QStringList written = Write_Connection_Records();
    QStringList problems;
    // Two groups to write and one written gives 1 against 2, a problem. When both already point
    // here it is 0 against 0, and the check below decides alone.
    if (written.size() != groups.size())
        problems << QStringLiteral("Bağlantı kaydı ayar dosyasına yazılamadı: %1").arg(m_settings.filePath());
    problems << Verify_Connection_Records();
    if (problems.isEmpty()) {
        out.ok = true;
        return out;
    }
    // Groups written without trouble are restored too, as one program on the server and the other
    // on its old database would split the records.
    for (const Before& b : before)
        if (b.had)
            m_settings.setValue(b.group, QLatin1StringView(kConnectionValue), b.value);
        else
            m_settings.remove(b.group, QLatin1StringView(kConnectionValue));
    out.message = problems.join(QLatin1Char('\n'));
    return out;
}

// Checks both programs, including one whose record was there before this run, and adds one line
// for each that fails. An empty list therefore means success.
QStringList TablomanLogic::Verify_Connection_Records() const
{
    QStringList out;
    for (const QString& group : programGroups()) {
        const QString program = programOf(group);
        ConnectionSettings s;
        if (readAsProgram(m_settings, group, s) != Read::Server) {
            out << QStringLiteral("%1: ayar dosyasında okunabilir bir bağlantı kaydı yok.").arg(program);
            continue;
        }
        if (!pointsHere(s)) {
            out << QStringLiteral("%1: bağlantı kaydı başka bir veri tabanını gösteriyor (%2).").arg(program, maskPassword(s.connectionString));
            continue;
        }
        try {
            // Logs in with the record as read back from the settings, not with the values in
            // memory, so a wrong password or a text damaged in writing shows here.
            Database::open(s);
        } catch (const DbError& e) {
            out << QStringLiteral("%1: bağlantı kaydı ile sunucuya bağlanılamadı: %2").arg(program, masked(e.message()));
        }
    }
    return out;
}
