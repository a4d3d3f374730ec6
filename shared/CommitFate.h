#pragma once

#include <QVariant>

class Database;

// What became of a transaction whose COMMIT answer was lost, told by the server itself from the
// mark the transaction read of itself (SqlDialect::transactionMark). UI thread, the program's
// connection, read outside any transaction.
namespace CommitFate {

enum class Fate {
    Committed,  // stored: the steps after its commit are owed
    Aborted,    // nothing of it was stored
    Open,       // still running on the server, or the server did not answer, or the mark is
                // unknown to it: asked again later
};

// Asks the server; a failed read (the server still away) gives Open and throws nothing. A null
// mark (SQLite, or no mark read) gives Open.
Fate Of(Database& db, const QVariant& mark);

} // namespace CommitFate
