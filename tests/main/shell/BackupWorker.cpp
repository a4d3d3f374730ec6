// A child process for the backup tests that kill a backup while it runs.
//   backup <db> <temp folder> <program folder> <target folder>
// prints "START" once the database is open, then runs one backup and prints "DONE" or
// "FAILED <message>". The database is "sqlite:<file>" or "pg:<connection string>".
#include "BackupJob.h"
#include "ModulePreferences.h"
#include "WorkerDatabase.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6 || args[1] != QLatin1String("backup"))
        return 2;
    try {
        auto db = Worker::openDatabase(args[2]);
        ModulePreferences::Preferences prefs;
        ModulePreferences::Load_Preferences(*db, prefs);
        std::printf("START\n");
        std::fflush(stdout);
        const QDateTime now = QDateTime::currentDateTime();
        const BackupJob::Result r = BackupJob({db.get(), args[3], args[4], false, QString()})
                                        .Run(args[5], BackupJob::Archive_Name(false, now), prefs, now);
        std::printf(r.ok ? "DONE\n" : "FAILED %s\n", r.message.toUtf8().constData());
        return r.ok ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
