// A child process for the settings tests that need two programs on one database at once.
//   addtables <db> <lounge> <count>   adds that many tables to the lounge, printing each code
// The database is "sqlite:<file>" or "pg:<connection string>".
#include "Database.h"
#include "TableDefsLogic.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 || args[1] != QLatin1String("addtables"))
        return 2;
    try {
        ConnectionSettings s;
        if (args[2].startsWith(QLatin1String("sqlite:"))) {
            s = ConnectionSettings::embedded(args[2].mid(7));
        } else {
            QString error;
            if (!ConnectionSettings::parseServer(args[2].mid(3), s, &error))
                throw DbError(error);
        }
        auto db = Database::open(s);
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
