#pragma once

#include <QString>
#include <QStringList>

class Database;

// The copy of tables from the embedded database into the server's, column by name, through the
// server's bulk copy. Used on the thread of both connections.
namespace TableTransfer {

// Reads `tables` from `source` in one read transaction and, in one server transaction on
// `target`, empties them all and fills them again; then sets the identity counters past the
// largest key. A table missing in the source stays empty. Throws DbError when anything fails,
// and the server's tables are then as they were; a row the server refuses is named by table,
// key and column in the message. `beforeCommit`, when not empty, is one more statement of the
// same transaction, run last: what it records holds only when the whole copy does.
void copyTables(Database& source, Database& target, const QStringList& tables, const QString& beforeCommit = {});

// One value in the server's copy text form: \N for NULL, pictures in hex, text with its
// backslashes, tabs and line ends escaped. `type` is the catalogue's column type.
QByteArray copyField(const QVariant& value, int type);

} // namespace TableTransfer
