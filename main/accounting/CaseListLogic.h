#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class Database;

// The cash book's logic: the tree of cash boxes with their keys, and the listing of a box's
// journal lines framed by the carried, day and balance rows. Values are bound; database errors
// throw DbError. QtCore/QtSql only, on the thread that owns the connection.
namespace CaseListLogic {

inline constexpr int kListRange = 0;
inline constexpr int kListSearch = 99;
inline constexpr int kSearchLimit = 200;
inline constexpr int kColumns = 9;

// A node of the tree; `parent` is the key of the node it hangs under (empty for the root).
struct Tree_Node {
    QString text;
    QString key;
    QString parent;
    bool bold = false;
};

// "Kasalar", the central box and the employees' boxes, each with one node per named pay type
// 0 to 7. Employees are read from the database.
std::vector<Tree_Node> Case_Tree(Database& db, const std::array<QString, 9>& payTypeNames);

// The key of a box node: "D.", the box in at least three digits, "." and the pay type code.
QString Box_Key(long box, const QString& payCode);

// What a key selects. Keys are split at their dots, so boxes above 999 are reached too.
struct Selection {
    bool isBox = false;
    long box = 0;
    QString payCode = QStringLiteral("X"); // "X" for all pay types, or "0" to "7"
};
Selection Parse_Key(const QString& key);

enum class Row_Kind { Carried, Spacer, Line, Day_Total, Balance };

struct Grid_Row {
    Row_Kind kind = Row_Kind::Line;
    QStringList cells;       // the nine columns
    bool debitAbove = false; // lines: the debit exceeds the credit (picture of column 0)
};

struct Listing {
    std::vector<Grid_Row> rows; // DEVREDEN, spacer, lines, spacer, GÜN TOPLAMI, BAKİYE
    int lines = 0;
    QString countText; // the record count label
    Money carriedDebit, carriedCredit, dayDebit, dayCredit;
    Money balance() const { return (carriedDebit + dayDebit) - (carriedCredit + dayCredit); }
};

// Mode 0 lists the box's lines of the range (of one pay type unless "X"); mode 99 the 200
// oldest lines of the box whose statement holds `search` (case folded the Turkish way), with
// no date or pay type condition.
Listing Load_Case_List(Database& db, int mode, long box, const QDate& from, const QDate& to,
                       const QString& payCode, const QString& search = QString());

// A grid row's voucher and line from hidden column 7 ("00012.0003"); zeros for other rows.
struct Row_Key {
    long voucher = 0;
    int line = 0;
};
Row_Key Parse_Row_Key(const QString& hidden);

} // namespace CaseListLogic
