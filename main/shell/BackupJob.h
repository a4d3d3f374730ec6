#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;
namespace ModulePreferences {
struct Preferences;
}

// The database backup without its window: a dump of the database (SQLite by "VACUUM INTO",
// PostgreSQL by pg_dump), the print templates and the localisation profile, written into one
// ZIP archive in the chosen folder. The last backup's date and folder (preferences 11 and 12)
// are recorded only once the archive is complete.
class BackupJob
{
public:
    struct Setup {
        Database* db = nullptr;
        QString tempFolder;    // private temporary folder of the run
        QString programFolder; // where LOCAL.XML lives
        bool consoleMode = false;
        QString pgDumpProgram; // empty: "pg_dump" from the search path
    };

    struct Result {
        bool ok = false;
        QString message; // the text of the closing message box
    };

    explicit BackupJob(Setup setup) : m_setup(std::move(setup)) {}

    // "PRV-" (or "TV-" in the management console) + "yyyy-MM-dd-hhmm" + ".ARCH".
    static QString Archive_Name(bool consoleMode, const QDateTime& openedAt);
    static QString Dump_File_Name(const QDate& today);
    // The template file of a preference 301..310: its text before the first ";".
    static QString Template_Path(const QString& preferenceValue);
    // The location's text while no folder is chosen.
    static QString Location_Prompt();
    // "" for an existing folder, else the message box's text for that location.
    static QString Location_Message(const QString& location, bool chosen);

    // Files the archive takes after the dump, in order, those that exist.
    QStringList Archive_Sources(const ModulePreferences::Preferences& prefs) const;

    // Makes the dump and the archive `folder`/`archiveName`; on success records preferences
    // 11 (`now`) and 12 (`folder`). The temporary dump is removed either way. What an earlier
    // run that was killed left in `folder` and the temporary folder is removed first, unless
    // another backup is running.
    Result Run(const QString& folder, const QString& archiveName, const ModulePreferences::Preferences& prefs,
               const QDateTime& now);

    // The dump file of the last Run (gone once Run returns).
    QString Dump_Path(const QDate& today) const;

private:
    void removeLeftovers(const QString& folder) const;
    bool dumpSqlite(const QString& path, QString& error);
    bool dumpPostgres(const QString& path, QString& error);

    Setup m_setup;
};
