/*
 * Lists, loads, saves and deletes the dispatch groups in MDGROUPS. A group's region codes are
 * stored as one tab-separated text, which Save_MDGroups joins and Load_Group splits, so both must
 * keep the same separator. Saving and deleting each make their check and their write under one
 * TransactionScope.
 */
#include "MassDispatchGroupsLogic.h"

#include "Database.h"
#include "ModuleDBTreeSelector.h"
#include "ModuleSequencer.h"
#include "Texts.h"

#include <QSqlQuery>

namespace {

// Orders at 8 and above are delivered or cancelled.
constexpr int kClosedStatus = 8;

} // namespace

std::vector<MassDispatchGroupsLogic::Entry> MassDispatchGroupsLogic::Load_MDGroups_List()
{
    std::vector<Entry> out;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT MDG_Sequence, MDG_Description FROM MDGROUPS ORDER BY MDG_Sequence"));
    while (q.next())
        out.push_back({long(q.value(0).toLongLong()), Texts::rightTrimmed(q.value(1).toString())});
    return out;
}

std::vector<MassDispatchGroupsLogic::Node> MassDispatchGroupsLogic::Load_Region_List()
{
    return ModuleDBTreeSelector::Region_Tree(m_db, QStringLiteral("Güzergah Tanımları"));
}

std::optional<MassDispatchGroupsLogic::Group> MassDispatchGroupsLogic::Load_Group(long sequence)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT MDG_Description, MDG_Routing_Day, MDG_Routing_Regions FROM MDGROUPS "
                                            "WHERE MDG_Sequence = ?"),
                             {qlonglong(sequence)});
    if (!q.next())
        return std::nullopt;
    Group g;
    g.Description = Texts::rightTrimmed(q.value(0).toString());
    g.Routing_Day = q.value(1).toInt();
    const QString regions = q.value(2).toString();
    // Splitting an empty text would give a list with one empty code, so a group without regions
    // keeps an empty list.
    if (!regions.isEmpty())
        g.Region_Codes = regions.split(QLatin1Char('\t'));
    return g;
}

long MassDispatchGroupsLogic::Save_MDGroups(long sequence, const Group& group)
{
    // The order fits the SET columns and the tail of the INSERT columns, so the number is added
    // after it in one and before it in the other.
    const QVariantList fields{group.Description.left(kDescriptionLength), group.Routing_Day,
                              group.Region_Codes.join(QLatin1Char('\t'))};
    TransactionScope tx(m_db);
    // The test for a positive number comes first, so -1 goes on to a new number without a query.
    const bool exists = sequence > 0
        && m_db.query(QStringLiteral("SELECT MDG_Sequence FROM MDGROUPS WHERE MDG_Sequence = ?"), {qlonglong(sequence)}).next();
    if (exists) {
        m_db.execute(QStringLiteral("UPDATE MDGROUPS SET MDG_Description = ?, MDG_Routing_Day = ?, MDG_Routing_Regions = ? "
                                    "WHERE MDG_Sequence = ?"),
                     fields + QVariantList{qlonglong(sequence)});
    } else {
        // A number whose row has gone, say 12, is replaced by a fresh one, so the caller must go
        // on with the returned value.
        sequence = ModuleSequencer::Get_Sequence(m_db, QStringLiteral("MDG_Sequence"));
        m_db.execute(QStringLiteral("INSERT INTO MDGROUPS (MDG_Sequence, MDG_Description, MDG_Routing_Day, "
                                    "MDG_Routing_Regions) VALUES (?, ?, ?, ?)"),
                     QVariantList{qlonglong(sequence)} + fields);
    }
    tx.commit();
    return sequence;
}

MassDispatchGroupsLogic::Delete_Result MassDispatchGroupsLogic::Delete_MDGroup(long sequence)
{
    TransactionScope tx(m_db);
    // Looked up first, so a missing group is reported as Gone and not as Deleted.
    if (!m_db.query(QStringLiteral("SELECT MDG_Sequence FROM MDGROUPS WHERE MDG_Sequence = ?"), {qlonglong(sequence)}).next())
        return Delete_Result::Gone;
    // With one undispatched order at 0, one at 0 in dispatch 5 and one at 9, the count is 1 and
    // the group stays.
    const int open = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_MDP_Group = ? AND ORH_Status < ? "
                                                "AND ORH_MDP_Sequence = 0"),
                                 {qlonglong(sequence), kClosedStatus})
                         .toInt();
    if (open > 0)
        return Delete_Result::Open_Orders;
    m_db.execute(QStringLiteral("DELETE FROM MDGROUPS WHERE MDG_Sequence = ?"), {qlonglong(sequence)});
    tx.commit();
    return Delete_Result::Deleted;
}
