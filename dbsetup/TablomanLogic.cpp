#include "TablomanLogic.h"

#include "Database.h"
#include "ModuleDBConvert.h"
#include "ProgramEnd.h"
#include "SchemaBuilder.h"
#include "TableTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QRandomGenerator>

namespace {

const QString kMainGroup = QStringLiteral("Ordolin/Vovuv Edozaz");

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
    host = text;
    port = -1;
    QString portText;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0 || (close + 1 < text.size() && text[close + 1] != QLatin1Char(':')))
            return fail(QStringLiteral("Sunucu adı okunamadı."));
        host = text.mid(1, close - 1);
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
        QStringLiteral("WORKSHOPLIST"),
    };
    return tables;
}

const QStringList& TablomanLogic::programGroups()
{
    static const QStringList groups = {QStringLiteral("Ordolin/Tavlo"), kMainGroup};
    return groups;
}

TablomanLogic::TablomanLogic(QString sourcePath, SettingsStore settings)
    : TablomanLogic(std::move(sourcePath), std::move(settings), Names())
{
}

TablomanLogic::TablomanLogic(QString sourcePath, SettingsStore settings, Names names)
    : m_sourcePath(std::move(sourcePath)), m_settings(std::move(settings)), m_names(std::move(names))
{
}

TablomanLogic::~TablomanLogic() = default;

QString TablomanLogic::defaultServerName()
{
    return QHostInfo::localHostName().left(64);
}

QString TablomanLogic::sourceDatabasePath(const SettingsStore& settings, const QString& toolFolder)
{
    const QString set = settings.value(kMainGroup, QStringLiteral("ORDOLIN Database")).trimmed();
    return set.isEmpty() ? QDir(toolFolder).filePath(QStringLiteral("ORDOLIN.MDB")) : set;
}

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
    m_admin.reset();
    ConnectionSettings login;
    if (!splitServer(server, login.host, login.port, error))
        return false;
    m_login = login;
    try {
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

bool TablomanLogic::Database_Exists(QString* error)
{
    m_ready = false;
    if (!m_admin)
        return false;
    try {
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

TablomanLogic::Step TablomanLogic::Create_Database()
{
    Step out;
    if (!m_admin)
        return out;
    const QString password = randomPassword();
    bool roleMade = false;
    bool databaseMade = false;
    auto statement = [&](const QString& form, const QVariantList& values) {
        // The server quotes the names and the password literal itself.
        return m_admin->scalar(QStringLiteral("SELECT format(?, ") + QStringList(values.size(), QStringLiteral("?::text")).join(QStringLiteral(", "))
                                   + QLatin1Char(')'),
                               QVariantList{form} + values)
            .toString();
    };
    try {
        m_admin->execute(statement(QStringLiteral("CREATE ROLE %I LOGIN PASSWORD %L"), {m_names.role, password}));
        roleMade = true;
        m_admin->execute(statement(QStringLiteral("CREATE DATABASE %I OWNER %I"), {m_names.database, m_names.role}));
        databaseMade = true;
        {
            // As the owner, so that the programs, which log in as that role, own what they upgrade.
            std::unique_ptr<Database> owner = Database::open(serverSettings(m_names.database, m_names.role, password));
            SchemaBuilder::createDatabase(*owner);
        }
        m_databaseName = m_names.database;
        m_rolePassword = password;
        m_created = true;
        m_ready = true;
        out.ok = true;
    } catch (const DbError& e) {
        m_rolePassword = password;
        out.message = masked(e.message());
        m_rolePassword.clear();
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

std::unique_ptr<Database> TablomanLogic::openTarget()
{
    // Long copies must not meet the statement time-out.
    std::unique_ptr<Database> db = Database::open(serverSettings(m_databaseName, m_login.user, m_login.password), 0);
    const QString owner = db->scalar(QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()"))
                              .toString();
    if (!owner.isEmpty() && owner != db->scalar(QStringLiteral("SELECT current_user")).toString()) {
        // Tables the upgrade adds belong to the owner, like the others.
        const QString set = db->scalar(QStringLiteral("SELECT format('SET ROLE %I', ?::text)"), {owner}).toString();
        db->execute(set);
    }
    return db;
}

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

TablomanLogic::Step TablomanLogic::Transfer()
{
    Step out;
    if (!m_admin || !m_ready)
        return out;
    if (!QFileInfo(m_sourcePath).isFile()) {
        out.message = QStringLiteral("Yerel veri tabanı dosyası bulunamadı: %1").arg(m_sourcePath);
        return out;
    }
    try {
        std::unique_ptr<Database> target = openTarget();
        ModuleDBConvert::Upgrade_Database(*target, QLatin1StringView(ModuleDBConvert::kUpgradeAnyway));
        std::unique_ptr<Database> source = Database::open(ConnectionSettings::embedded(m_sourcePath));
        TableTransfer::copyTables(*source, *target, transferTables());
        out.ok = true;
    } catch (const DbError& e) {
        out.message = masked(e.message());
    } catch (const ProgramEnd& e) {
        out.message = masked(e.text());
    }
    return out;
}

QStringList TablomanLogic::Groups_Without_Record() const
{
    QStringList out;
    for (const QString& group : programGroups())
        if (m_settings.groupExists(group) && m_settings.value(group, QLatin1StringView(kConnectionValue)).trimmed().isEmpty())
            out << group;
    return out;
}

bool TablomanLogic::Check_Role_Password(const QString& password, QString* error)
{
    try {
        Database::open(serverSettings(m_databaseName, m_names.role, password));
        m_rolePassword = password;
        return true;
    } catch (const DbError& e) {
        if (error) {
            const QString keep = m_rolePassword;
            m_rolePassword = password;
            *error = masked(e.message());
            m_rolePassword = keep;
        }
        return false;
    }
}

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

QStringList TablomanLogic::Write_Connection_Records()
{
    QStringList written;
    if (m_rolePassword.isEmpty() || !m_ready)
        return written;
    const QString record = connectionRecord();
    for (const QString& group : Groups_Without_Record())
        if (m_settings.setValue(group, QLatin1StringView(kConnectionValue), record))
            written << group;
    return written;
}
