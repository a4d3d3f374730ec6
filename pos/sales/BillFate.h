#pragma once

#include <QString>
#include <QtGlobal>

class Database;

// Where a bill went that a terminal still shows: closed, cancelled, merged into another
// table's bill, moved to another table or gone. Reads only; throws DbError. Any thread, the
// caller's connection.
namespace BillFate {

struct Fate {
    bool Open = false;  // still open (status below 8) and on `table`
    int Status = -1;    // -1: no such order
    QString Sentence;   // Turkish, for the operator: "Adisyon bu arada MASA 5 adisyonuna birleştirildi."
};

// `table`: the table code the terminal loaded the bill from (empty for a bill of no table).
Fate Read(Database& db, qint32 order, const QString& table);

} // namespace BillFate
