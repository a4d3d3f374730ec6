/*
 * Keeps the tree of regions stored in the REGIONS table: reads it, numbers and adds nodes, deletes
 * them and writes the detail panel back. A row's place in the tree is its code, level and owner
 * code; the panel fields are display texts, formatted on reading and turned back into numbers on
 * writing. Adding and deleting test and write inside one locked transaction, and a return before
 * the commit leaves the table as it was. The flag given at construction picks the column behind
 * the owner field, for reading and for writing alike.
 */
#include "RegionDefinationsLogic.h"

#include "CustomerCardLogic.h"
#include "Database.h"
#include "Regional.h"
#include "Texts.h"

#include <QHash>
#include <QSqlQuery>

namespace {
using Texts::kCrLf;
// Add_Region and Delete_Region must name the same lock. With two different names a child could be
// added under a region while that region is being deleted.
const QString kLock = QStringLiteral("REGIONS");
} // namespace

RegionDefinationsLogic::RegionDefinationsLogic(Database& db, bool dispatchGroups) : m_db(db), m_dispatchGroups(dispatchGroups) {}

std::vector<RegionDefinationsLogic::Node> RegionDefinationsLogic::Load_Region_List()
{
    return ModuleDBTreeSelector::Region_Tree(m_db, QStringLiteral("Bölge Tanımları"));
}

std::optional<RegionDefinationsLogic::Fields> RegionDefinationsLogic::Show_Region(const QString& code)
{
    if (code.trimmed().isEmpty())
        return std::nullopt;
    // The values are read by position below, so a column added to this list must go at the end or
    // the indexes must move with it.
    QSqlQuery q = m_db.query(QStringLiteral(
        "SELECT RGN_User_Code, RGN_Description, RGN_Minimal_Order, RGN_Owner_Employee, RGN_MDP_Group, RGN_Price_Range, "
        "RGN_Default_Item, RGN_LiveID, RGN_Prefered FROM REGIONS WHERE RGN_Code = ?"),
        {code});
    if (!q.next())
        return std::nullopt;
    Fields f;
    // Pads with zeros up to the width and does not cut longer numbers: 7 with width 3 gives "007",
    // 12 with width 4 gives "0012". The selector keys have this form, as the defaults "000" and
    // "0000" in Fields show.
    auto digits = [](qlonglong v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    f.User_Code = Texts::rightTrimmed(q.value(0).toString());
    f.Description = Texts::rightTrimmed(q.value(1).toString());
    f.Minimal_Order = CustomerCardLogic::Format_Amount(Money::fromVariant(q.value(2)), Regional::Turkish());
    // Both columns are selected, the employee at 3 and the group at 4, so the query stays the same
    // for either setting.
    f.Owner = digits(q.value(m_dispatchGroups ? 4 : 3).toLongLong(), 3);
    f.Price_Range = QString::number(q.value(5).toInt());
    f.Default_Item = digits(q.value(6).toLongLong(), 4);
    f.LiveID = Texts::rightTrimmed(q.value(7).toString());
    f.Prefered = q.value(8).toInt() != 0;
    return f;
}

std::optional<QString> RegionDefinationsLogic::Next_Child_Code(const QString& ownerCode)
{
    // Finds direct children; a grandchild has another owner code and does not count towards the
    // number.
    QSqlQuery q = m_db.query(QStringLiteral("SELECT RGN_Code FROM REGIONS WHERE RGN_Owner_Code = ?"), {ownerCode});
    QStringList children;
    while (q.next())
        children << q.value(0).toString();
    return ModuleDBTreeSelector::Next_Child_Code(ownerCode, children);
}

std::optional<RegionDefinationsLogic::Added> RegionDefinationsLogic::Add_Region(const QString& parentCode)
{
    TransactionScope tx(m_db, kLock);
    Added added;
    QString owner = QStringLiteral(""); // empty, not NULL: top regions are found by it
    // Without a parent the owner stays empty and the level keeps its default of 1. A child of a
    // level 2 region gets level 3.
    if (!parentCode.isEmpty()) {
        QSqlQuery p = m_db.query(QStringLiteral("SELECT RGN_Code, RGN_Level FROM REGIONS WHERE RGN_Code = ?"), {parentCode});
        if (!p.next())
            return std::nullopt;
        owner = Texts::rightTrimmed(p.value(0).toString());
        added.Level = p.value(1).toInt() + 1;
    }
    // Must run inside the transaction opened above: the number is free only as long as no one else
    // can insert under the same owner.
    const std::optional<QString> code = Next_Child_Code(owner);
    if (!code)
        return std::nullopt;
    added.Code = *code;
    // RGN_MDP_Group and RGN_Default_Item are not set here. If they come back as NULL, Show_Region
    // reads them as 0 and shows "000" and "0000".
    m_db.execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, RGN_Description, "
                                "RGN_Owner_Employee, RGN_Price_Range, RGN_Minimal_Order, RGN_Fix, RGN_LiveID, RGN_Prefered) "
                                "VALUES (?, ?, ?, '', ?, 0, 0, 0, 0, '', 0)"),
                 {added.Code, added.Level, owner, QStringLiteral("Yeni Bölge")});
    tx.commit();
    return added;
}

QString RegionDefinationsLogic::Delete_Refusal(const QString& code)
{
    // The tests run in a fixed order and the first that applies gives the message: fixed root,
    // then child regions, then customers.
    const QVariant fix = m_db.scalar(QStringLiteral("SELECT RGN_Fix FROM REGIONS WHERE RGN_Code = ?"), {code});
    if (fix.isValid() && fix.toInt() != 0)
        return QStringLiteral("Kök bölge kaydı silinemez");
    if (m_db.exists(QStringLiteral("SELECT RGN_Code FROM REGIONS WHERE RGN_Owner_Code = ?"), {code}))
        return QStringLiteral("Bölge kaydının alt bölgeleri mevcut.") + kCrLf + QStringLiteral("Öncelikle alt bölgeler silinmeli.");
    // The region itself or any region below it.
    if (m_db.exists(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE ") + SqlDialect::likeClause(QStringLiteral("CST_Region_Code")),
                    {SqlDialect::likePattern(code, false, true)}))
        return QStringLiteral("Bölge kaydı veya altbölgelerinde mevcut müşteri kayıtları bulundu.") + kCrLf
            + QStringLiteral("Bölge kaydı silinemez.");
    return {};
}

QString RegionDefinationsLogic::Delete_Region(const QString& code)
{
    // The lock is taken before the test, so a child added in the meantime is seen. On a refusal
    // the scope ends without a commit.
    TransactionScope tx(m_db, kLock);
    const QString refusal = Delete_Refusal(code);
    if (!refusal.isEmpty())
        return refusal;
    m_db.execute(QStringLiteral("DELETE FROM REGIONS WHERE RGN_Code = ?"), {code});
    tx.commit();
    return {};
}

void RegionDefinationsLogic::Update_Region(const QString& code, const Fields& f)
{
    const std::optional<Money> minimal = CustomerCardLogic::Parse_Amount(f.Minimal_Order, Regional::Turkish());
    // A column name cannot be a bound parameter, so one of two literals is spliced into the
    // statement. The column not chosen keeps its stored value.
    const QString ownerColumn = m_dispatchGroups ? QStringLiteral("RGN_MDP_Group") : QStringLiteral("RGN_Owner_Employee");
    // Texts are cut to 50, 255 and 64 characters before they are bound. The selector keys go back
    // to numbers, so "007" is stored as 7.
    m_db.execute(QStringLiteral("UPDATE REGIONS SET RGN_User_Code = ?, RGN_Description = ?, RGN_Minimal_Order = ?, RGN_LiveID = ?, ")
                     + ownerColumn
                     + QStringLiteral(" = ?, RGN_Price_Range = ?, RGN_Default_Item = ?, RGN_Prefered = ? WHERE RGN_Code = ?"),
                 {f.User_Code.left(50), f.Description.left(255), minimal.value_or(Money()).toVariant(), f.LiveID.left(64),
                  f.Owner.toInt(), f.Price_Range.toInt(), f.Default_Item.toLongLong(), SqlDialect::bindBool(f.Prefered), code});
}
