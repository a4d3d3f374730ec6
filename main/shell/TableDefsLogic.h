#pragma once

#include <QString>
#include <optional>
#include <vector>

class Database;
class QSqlQuery;

// The lounges and tables of the dine-in floor (TABLEDEFS): lounges "001".."999" on level 1,
// tables "LLL.TTT" on level 2 under their lounge. QtCore/QtSql only; the connection's thread.
// Database failures throw DbError.
class TableDefsLogic
{
public:
    struct Row {
        QString code;
        int level = 0;
        QString ownerCode;
        QString userCode;
        QString description;
        int uniqueIdentifier = 0;
        int activeOrder = 0;
    };

    struct New_Result {
        std::optional<Row> row; // empty when refused
        QString refusal;        // Turkish text for the operator
    };

    enum class Delete_Result { Deleted, Missing, Open_Order };

    explicit TableDefsLogic(Database& db) : m_db(db) {}

    // The text of a tree node: the description, preceded by the user code and "." when there is one.
    static QString Node_Text(const QString& userCode, const QString& description);
    // The next sibling number: one more than the largest three-digit number of the sibling
    // codes (the number follows `ownerCode` and "." for tables); 1 with no sibling.
    static int Next_Number(const std::vector<QString>& siblingCodes, const QString& ownerCode);
    // The highest sibling number a code can carry.
    static constexpr int kMaxSiblings = 999;

    // Children of a node: lounges under "" (level 1), a lounge's tables (level 2), in code order.
    std::vector<Row> children(const QString& ownerCode, int level);
    std::optional<Row> row(const QString& code);

    // Adds a lounge (owner "") or a table of a lounge with its default texts at once. Code and
    // identifier are taken and the row inserted under the database's write lock, so that two
    // workstations never get the same code. Refused past the 999th sibling.
    New_Result Add_New(const QString& ownerCode);
    // Writes the user code (first 50 characters) and the description (first 255).
    void Update_TableDef(const QString& code, const QString& userCode, const QString& description);
    // Deletes a table, or a lounge with its tables; refused while a table holds an open order.
    Delete_Result Delete(const QString& code);

private:
    Row read(QSqlQuery& q) const;

    Database& m_db;
};
