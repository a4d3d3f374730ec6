/*
 * Reads, adds, updates and deletes rows of a tree kept in the TABLEDEFS table, in which a child's
 * code starts with the code of its owner. The row queries share one column list, and read() turns
 * a result into a Row by position. Adding and deleting first read the rows they depend on and then
 * write inside one TransactionScope; a path that returns early does not reach its commit.
 */
#include "TableDefsLogic.h"

#include "Database.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>

namespace {
// The order of these columns is a contract with read(), which takes values 0 to 6 by position: a
// column moved or added here has to move there too.
const QString kColumns = QStringLiteral("TBL_Code, TBL_Level, TBL_Owner_Code, TBL_User_Code, TBL_Description, "
                                        "TBL_Unique_Identifier, TBL_Active_Order");
}

// User code "A1" and description "Bahçe" give "A1.Bahçe". Trimming comes before the test, so
// padding alone does not count as a user code.
QString TableDefsLogic::Node_Text(const QString& userCode, const QString& description)
{
    const QString code = Texts::rightTrimmed(userCode);
    const QString text = Texts::rightTrimmed(description);
    return code.isEmpty() ? text : code + QLatin1Char('.') + text;
}

int TableDefsLogic::Next_Number(const std::vector<QString>& siblingCodes, const QString& ownerCode)
{
    // Skips the owner's code and the point: for owner "002" start is 4, so "002.015" yields "015",
    // which is 15.
    const int start = ownerCode.isEmpty() ? 0 : int(ownerCode.size()) + 1;
    int largest = 0;
    // Text that is no number converts to 0 and cannot raise the maximum. Gaps are not filled: 001
    // and 003 give 4.
    for (const QString& code : siblingCodes)
        largest = std::max(largest, Texts::rightTrimmed(code).mid(start, 3).toInt());
    return largest + 1;
}

TableDefsLogic::Row TableDefsLogic::read(QSqlQuery& q) const
{
    // The values follow the member order of Row, so a member added in the middle of the struct
    // would shift them.
    return {Texts::rightTrimmed(q.value(0).toString()), q.value(1).toInt(), Texts::rightTrimmed(q.value(2).toString()),
            Texts::rightTrimmed(q.value(3).toString()), Texts::rightTrimmed(q.value(4).toString()), q.value(5).toInt(),
            q.value(6).toInt()};
}

// Sorting the codes as text also sorts them by number, because Add_New pads each number to three
// digits.
std::vector<TableDefsLogic::Row> TableDefsLogic::children(const QString& ownerCode, int level)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ") + kColumns
                                 + QStringLiteral(" FROM TABLEDEFS WHERE TBL_Owner_Code = ? AND TBL_Level = ? ORDER BY TBL_Code"),
                             {Texts::bound(ownerCode), level});
    std::vector<Row> rows;
    while (q.next())
        rows.push_back(read(q));
    return rows;
}

std::optional<TableDefsLogic::Row> TableDefsLogic::row(const QString& code)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM TABLEDEFS WHERE TBL_Code = ?"),
                             {code});
    if (!q.next())
        return std::nullopt;
    return read(q);
}

TableDefsLogic::New_Result TableDefsLogic::Add_New(const QString& ownerCode)
{
    TransactionScope tx(m_db, QStringLiteral("TABLEDEFS"));
    int level = 1;
    QString description = QStringLiteral("Yeni Salon");
    if (!ownerCode.isEmpty()) {
        const auto owner = row(ownerCode);
        if (!owner)
            return {std::nullopt, QStringLiteral("Salon kaydı bulunamadı.")};
        level = owner->level + 1;
        description = QStringLiteral("Yeni Masa");
    }
    std::vector<QString> siblings;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT TBL_Code FROM TABLEDEFS WHERE TBL_Owner_Code = ?"), {Texts::bound(ownerCode)});
    while (q.next())
        siblings.push_back(q.value(0).toString());
    const int number = Next_Number(siblings, ownerCode);
    // The code has three digits: a thousandth sibling would collide with another code.
    if (number > kMaxSiblings)
        return {std::nullopt, ownerCode.isEmpty() ? QStringLiteral("En fazla 999 salon tanımlanabilir.")
                                                  : QStringLiteral("Bir salonda en fazla 999 masa tanımlanabilir.")};
    // Pads 7 to "007", which under lounge "002" becomes "002.007". Next_Number relies on this
    // width.
    const QString digits = QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    Row r;
    r.code = ownerCode.isEmpty() ? digits : ownerCode + QLatin1Char('.') + digits;
    r.level = level;
    r.ownerCode = Texts::bound(ownerCode);
    r.description = description;
    const QVariant largest = m_db.scalar(
        QStringLiteral("SELECT MAX(TBL_Unique_Identifier) AS MXS FROM TABLEDEFS WHERE TBL_Owner_Code = ?"), {r.ownerCode});
    // MAX over no rows is NULL. The first table of lounge "002" then gets 2 * 1000 + 1 = 2001, and
    // the first lounge gets 1, since an empty code converts to 0.
    r.uniqueIdentifier = largest.isNull() || !largest.isValid() ? ownerCode.toInt() * 1000 + 1 : largest.toInt() + 1;
    m_db.execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Level, TBL_Owner_Code, TBL_User_Code, TBL_Description, "
                                "TBL_Unique_Identifier, TBL_Active_Order, TBL_Table_Left, TBL_Table_Right, TBL_Table_Top, "
                                "TBL_Table_Bottom) VALUES (?, ?, ?, '', ?, ?, 0, -1, -1, -1, -1)"),
                 {r.code, r.level, r.ownerCode, r.description, r.uniqueIdentifier});
    tx.commit();
    return {r, QString()};
}

void TableDefsLogic::Update_TableDef(const QString& code, const QString& userCode, const QString& description)
{
    // An unknown code matches no row: nothing changes and the caller is not told.
    m_db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_User_Code = ?, TBL_Description = ? WHERE TBL_Code = ?"),
                 {Texts::bound(userCode.left(50)), Texts::bound(description.left(255)), code});
}

TableDefsLogic::Delete_Result TableDefsLogic::Delete(const QString& code)
{
    TransactionScope tx(m_db, QStringLiteral("TABLEDEFS"));
    // The level is needed as well as the existence: the order check and the first DELETE look for
    // children one level deeper. One child with an open order refuses the whole deletion.
    const auto target = row(code);
    if (!target)
        return Delete_Result::Missing;
    // The point of sale keeps a table's open order in its row: never pull it away.
    if (m_db.exists(QStringLiteral("SELECT TBL_Code FROM TABLEDEFS WHERE (TBL_Code = ? OR (TBL_Owner_Code = ? AND TBL_Level = ?)) "
                                   "AND TBL_Active_Order > 0"),
                    {code, code, target->level + 1}))
        return Delete_Result::Open_Order;
    // A lounge goes with its tables, else they would reappear under a later lounge of its code.
    m_db.execute(QStringLiteral("DELETE FROM TABLEDEFS WHERE TBL_Owner_Code = ? AND TBL_Level = ?"), {code, target->level + 1});
    m_db.execute(QStringLiteral("DELETE FROM TABLEDEFS WHERE TBL_Code = ?"), {code});
    tx.commit();
    return Delete_Result::Deleted;
}
