#pragma once

#include "ConnectionSettings.h"
#include "SettingsStore.h"

#include <QString>
#include <QStringList>
#include <memory>

class Database;

// The work of the set-up tool without its windows: the administrator's login to a PostgreSQL
// server, the creation of the programs' database with its owner role, the copy of the
// embedded database into it and the connection record of the programs. One object per run,
// used on the thread that made it. No method throws: each step gives its outcome, with the
// server's own words on failure (passwords masked).
class TablomanLogic
{
public:
    // The names the tool creates and looks for; tests give names of their own.
    struct Names {
        QString database = QStringLiteral("ordolin");
        QString role = QStringLiteral("prvuser");
    };

    struct Step {
        bool ok = false;
        QString message; // what went wrong, for the box; empty on success
    };

    // The tables copied, in their order.
    static const QStringList& transferTables();
    // The settings groups that receive the connection record, in their order.
    static const QStringList& programGroups();
    // The setting that holds the record in each group.
    static constexpr char kConnectionValue[] = "SQL Server Connection String";

    // `sourcePath`: the embedded database to copy. `settings`: the programs' settings file.
    TablomanLogic(QString sourcePath, SettingsStore settings);
    TablomanLogic(QString sourcePath, SettingsStore settings, Names names);
    ~TablomanLogic();
    TablomanLogic(const TablomanLogic&) = delete;
    TablomanLogic& operator=(const TablomanLogic&) = delete;

    // The computer name cut to 64 characters: the server field's preset.
    static QString defaultServerName();
    // The embedded database of the programs: the main program's "ORDOLIN Database" setting,
    // else "ORDOLIN.MDB" in `toolFolder`.
    static QString sourceDatabasePath(const SettingsStore& settings, const QString& toolFolder);

    // Opens the administrator connection. `server` is "host" or "host:port"; each field goes to
    // the driver as a value of its own. On failure returns false and says why in `error`.
    bool Connect_Server(const QString& server, const QString& user, const QString& password, QString* error = nullptr);
    bool connected() const { return m_admin != nullptr; }

    // Whether the programs' database exists, in any letter case; remembers its real name.
    // False with `error` set when the server cannot be asked.
    bool Database_Exists(QString* error = nullptr);
    bool databaseReady() const { return m_ready; }
    bool createdThisRun() const { return m_created; }

    // Creates the role (login only, a random password), the database owned by it and, on a
    // connection as that role, the whole schema with its first rows. Any failure drops what
    // this call made.
    Step Create_Database();

    // Whether the server database holds rows that a transfer would replace. False with
    // `error` set when it cannot be read.
    bool Has_Existing_Rows(QString* error = nullptr);
    // Upgrades the server database, then replaces the rows of every copied table by those of the
    // embedded file, all in one server transaction. On failure the tables are as they were.
    Step Transfer();

    // The groups that exist and hold no connection record yet.
    QStringList Groups_Without_Record() const;
    // Whether the role's password is known (made in this run, or checked by a login).
    bool rolePasswordKnown() const { return !m_rolePassword.isEmpty(); }
    // Logs in as the role with `password`; keeps it when the login works.
    bool Check_Role_Password(const QString& password, QString* error = nullptr);
    // Writes the record into each group of Groups_Without_Record; returns the groups written.
    // Needs the role's password.
    QStringList Write_Connection_Records();
    // The record: libpq keywords with every value quoted.
    QString connectionRecord() const;

private:
    ConnectionSettings serverSettings(const QString& database, const QString& user, const QString& password) const;
    // A connection to the programs' database with the administrator's login, working as the
    // database's owner. Throws DbError.
    std::unique_ptr<Database> openTarget();
    QString masked(const QString& text) const;

    QString m_sourcePath;
    SettingsStore m_settings;
    Names m_names;
    std::unique_ptr<Database> m_admin;
    ConnectionSettings m_login;
    QString m_databaseName; // as the server holds it
    QString m_rolePassword;
    bool m_ready = false;
    bool m_created = false;
};
