#pragma once

#include "ConnectionSettings.h"
#include "SettingsStore.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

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
        bool roleExists = false; // creation refused: the role is there and was not to be reused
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
    const Names& names() const { return m_names; }

    // Whether the programs' database exists, in any letter case; remembers its real name.
    // False with `error` set when the server cannot be asked.
    bool Database_Exists(QString* error = nullptr);
    bool databaseReady() const { return m_ready; }
    bool createdThisRun() const { return m_created; }

    // Creates the role (login only, a random password), the database owned by it and, on a
    // connection as that role, the whole schema with its first rows. Any failure drops what
    // this call made. A role of that name already on the server is refused (Step::roleExists,
    // with what to do) unless `reuseRole`: then it owns the new database and, once the
    // database is whole, gets a new random password and the right to log in.
    Step Create_Database(bool reuseRole = false);

    // Whether the server database holds rows that a transfer would replace. False with
    // `error` set when it cannot be read.
    bool Has_Existing_Rows(QString* error = nullptr);
    // Upgrades the server database, then replaces the rows of every copied table by those of the
    // embedded file, all in one server transaction. On failure the tables are as they were and
    // the database stays marked as not filled (Transfer_Pending). The role of a database never
    // filled gets a new password when this run does not know the one it was made with.
    Step Transfer();
    bool transferredThisRun() const { return m_transferred; }
    bool transferTried() const { return m_transferTried; }
    // True while the server database holds no completed copy: made by this tool and never
    // filled, or its last transfer failed. The programs are not pointed at such a database.
    // False with `error` set when it cannot be read.
    bool Transfer_Pending(QString* error = nullptr);

    // What one program opens at its next start, read as the program reads it.
    struct ProgramRecord {
        enum class State {
            Missing,   // no record: the embedded file
            Elsewhere, // a record of another server, database or role
            Unreadable,
            Here,      // this server's database, as the programs' role
        };
        QString group;   // "Ordolin/Tavlo"
        QString program; // "Tavlo", "Pravik"
        State state = State::Missing;
    };
    std::vector<ProgramRecord> Program_Records() const;
    // The groups whose program does not point at this database, in programGroups() order;
    // a group that does not exist yet is among them (programs started beside their database
    // have none).
    QStringList Groups_Not_Pointing() const;
    // Whether the role's password is known (made in this run, read from a program's record or
    // checked by a login). It is never shown: it goes only into the records.
    bool rolePasswordKnown() const { return !m_rolePassword.isEmpty(); }
    // Takes the role's password from a record that already points here, when a login with it
    // works.
    bool Read_Role_Password_From_Settings();
    // Logs in as the role with `password`; keeps it when the login works.
    bool Check_Role_Password(const QString& password, QString* error = nullptr);
    // Writes the record into each group of Groups_Not_Pointing, creating the group; returns
    // the groups written. Needs the role's password.
    QStringList Write_Connection_Records();
    // Reads each program's record back the way the program does at its start and logs in with
    // it. Returns one line per program that would not open this database; empty when both do.
    QStringList Verify_Connection_Records() const;
    // Write_Connection_Records, then Verify_Connection_Records; when either fails, each group is
    // put back as it was (a group made for the record is removed again), so that the programs
    // keep opening what they opened before. The message lists what went wrong, per program.
    Step Point_Programs();
    // The record: libpq keywords with every value quoted. Holds the password.
    QString connectionRecord() const;
    QString settingsFilePath() const { return m_settings.filePath(); }

private:
    ConnectionSettings serverSettings(const QString& database, const QString& user, const QString& password) const;
    // A connection to the programs' database with the administrator's login, working as the
    // database's owner. Throws DbError.
    std::unique_ptr<Database> openTarget();
    QString masked(const QString& text) const;
    // Whether `s` names this server's database and the programs' role.
    bool pointsHere(const ConnectionSettings& s) const;
    // The database's note "not filled" on or off, in `db`'s transaction when it has one.
    QString pendingStatement(Database& db, bool pending) const;

    QString m_sourcePath;
    SettingsStore m_settings;
    Names m_names;
    std::unique_ptr<Database> m_admin;
    ConnectionSettings m_login;
    QString m_databaseName; // as the server holds it
    QString m_rolePassword;
    bool m_ready = false;
    bool m_created = false;
    bool m_transferred = false;
    bool m_transferTried = false;
};
