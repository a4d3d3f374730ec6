#pragma once

#include "ConnectionSettings.h"
#include "Database.h"

#include <memory>

// The child processes of the multi-program tests open the test's database from the argument
// that Worker::databaseArg gives them: "sqlite:<file>" or "pg:<connection string>", whose host
// and user come from the PG* variables that the child inherits. Throws DbError.
namespace Worker {

inline std::unique_ptr<Database> openDatabase(const QString& location)
{
    ConnectionSettings s;
    if (location.startsWith(QLatin1String("sqlite:"))) {
        s = ConnectionSettings::embedded(location.mid(7));
    } else {
        QString error;
        if (!ConnectionSettings::parseServer(location.mid(3), s, &error))
            throw DbError(error);
    }
    return Database::open(s);
}

} // namespace Worker
