// A child process for the settings tests that need two programs on one database at once.
//   addtables <db> <lounge> <count>   adds that many tables to the lounge, printing each code
// The database is "sqlite:<file>" or "pg:<connection string>".
#include "TableDefsLogic.h"
#include "WorkerDatabase.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 || args[1] != QLatin1String("addtables"))
        return 2;
    try {
        auto db = Worker::openDatabase(args[2]);
        TableDefsLogic logic(*db);
        for (int i = 0; i < args[4].toInt(); ++i) {
            const auto r = logic.Add_New(args[3]);
            if (!r.row)
                return 3;
            std::printf("%s\n", r.row->code.toUtf8().constData());
            std::fflush(stdout);
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
