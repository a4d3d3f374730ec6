/*
 * Checks saving, listing and deleting mass dispatch groups, and the region tree offered for them,
 * on a database. Most calls go through the one logic object that a test shares between its steps,
 * while order rows and fixed groups are written directly with SQL, so the logic has to read state
 * it did not create. The expected values are then read back through the logic or, where the stored
 * form matters, from the table itself.
 */
#include "Database.h"
#include "MassDispatchGroupsLogic.h"
#include "OrderRows.h"
#include "TestDatabase.h"

namespace {

using Group = MassDispatchGroupsLogic::Group;
using Delete_Result = MassDispatchGroupsLogic::Delete_Result;

class MassDispatchGroupsTest : public NewDatabaseTest
{
protected:
    // Built on first use and then kept, so successive calls within a test go through the same
    // object and would show any state it held over from an earlier call.
    MassDispatchGroupsLogic& logic()
    {
        if (!m_logic)
            m_logic = std::make_unique<MassDispatchGroupsLogic>(db());
        return *m_logic;
    }
    // Passing -1 as the number asks for a new group and returns the number it was given. Saving
    // under an existing number, as a later test does, returns that same number.
    long add(const QString& description, int day = 0, QStringList regions = {})
    {
        return logic().Save_MDGroups(-1, {description, day, regions});
    }
    // Keeps the order of the list, so comparisons with it check the sorting as well as the
    // contents.
    std::vector<long> numbers()
    {
        std::vector<long> out;
        for (const auto& e : logic().Load_MDGroups_List())
            out.push_back(e.Sequence);
        return out;
    }
    // The group and the dispatch number are set by a second statement, which needs the row to
    // exist already.
    void order(long sequence, long group, int status, long dispatch)
    {
        Write_Order_Row(db(), {sequence, 0, QDate(2026, 3, 10), status, {}});
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_MDP_Group = ?, ORH_MDP_Sequence = ? WHERE ORH_Sequence = ?"),
                     {qlonglong(group), qlonglong(dispatch), qlonglong(sequence)});
    }

private:
    std::unique_ptr<MassDispatchGroupsLogic> m_logic;
};

TEST_P(MassDispatchGroupsTest, NumbersStartAtOneAndAreNeverGivenTwice)
{
    EXPECT_EQ(add(QStringLiteral("Kuzey")), 1);
    EXPECT_EQ(add(QStringLiteral("Güney")), 2);
    // Deleting the highest number is the telling case: with just 1 left in the table, taking the
    // largest number plus one would hand out 2 again.
    ASSERT_EQ(logic().Delete_MDGroup(2), Delete_Result::Deleted);
    // An order that still names 2 must not join the next new route.
    EXPECT_EQ(add(QStringLiteral("Doğu")), 3);
    EXPECT_EQ(numbers(), (std::vector<long>{1, 3}));
    EXPECT_EQ(logic().Load_MDGroups_List().back().Description, QStringLiteral("Doğu"));
}

TEST_P(MassDispatchGroupsTest, SavesAndReadsBackTheFields)
{
    // The limit counts characters, not bytes: this letter takes two bytes in UTF-8, yet 64 of the
    // 70 are kept.
    const QString seventy = QStringLiteral("Ç").repeated(70);
    const long n = add(seventy, 3, {QStringLiteral("001"), QStringLiteral("001001")});
    auto g = logic().Load_Group(n);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Description, seventy.left(64));
    EXPECT_EQ(g->Routing_Day, 3);
    EXPECT_EQ(g->Region_Codes, (QStringList{QStringLiteral("001"), QStringLiteral("001001")}));
    // The codes share one column, joined by a tab. The query needs no condition because the table
    // holds a single row here.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MDG_Routing_Regions FROM MDGROUPS")).toString(),
              QStringLiteral("001\t001001"));

    // Saving under its number changes the row in place; no region stores "".
    EXPECT_EQ(logic().Save_MDGroups(n, {QStringLiteral("Batı"), 0, {}}), n);
    g = logic().Load_Group(n);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Description, QStringLiteral("Batı"));
    EXPECT_EQ(g->Routing_Day, 0);
    EXPECT_TRUE(g->Region_Codes.isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MDG_Routing_Regions FROM MDGROUPS")).toString(), QString());
    EXPECT_EQ(numbers(), (std::vector<long>{n}));
    EXPECT_FALSE(logic().Load_Group(n + 1));
}

TEST_P(MassDispatchGroupsTest, DeleteIsRefusedOnlyWhileOpenUndispatchedOrdersNameTheGroup)
{
    // Refusal takes all three together: the order names group 1, its status is neither 8 nor 9,
    // and its dispatch number is 0. Each of the last four cases breaks one of these.
    struct Case {
        const char* name;
        long group;
        int status;
        long dispatch;
        Delete_Result result;
    };
    const Case cases[] = {
        {"new order", 1, 0, 0, Delete_Result::Open_Orders},
        {"order on its way", 1, 5, 0, Delete_Result::Open_Orders},
        {"delivered", 1, 8, 0, Delete_Result::Deleted},
        {"cancelled", 1, 9, 0, Delete_Result::Deleted},
        {"already dispatched", 1, 0, 4, Delete_Result::Deleted},
        {"another group", 2, 0, 0, Delete_Result::Deleted},
    };
    long sequence = 100;
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
        db().execute(QStringLiteral("DELETE FROM MDGROUPS"));
        db().execute(QStringLiteral("INSERT INTO MDGROUPS (MDG_Sequence, MDG_Description, MDG_Routing_Day, "
                                    "MDG_Routing_Regions) VALUES (1, 'A', 0, ''), (2, 'B', 0, '')"));
        order(++sequence, c.group, c.status, c.dispatch);
        EXPECT_EQ(logic().Delete_MDGroup(1), c.result) << c.name;
        const bool kept = c.result != Delete_Result::Deleted;
        EXPECT_EQ(numbers(), kept ? (std::vector<long>{1, 2}) : (std::vector<long>{2})) << c.name;
    }
    // Relies on the last case having deleted group 1. A case added at the end that refuses the
    // deletion would change this result.
    EXPECT_EQ(logic().Delete_MDGroup(1), Delete_Result::Gone);
}

TEST_P(MassDispatchGroupsTest, RegionTreeHasTheRouteRoot)
{
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, RGN_Description) "
                                "VALUES ('001', 1, '', 'K', 'Kadıköy'), ('001001', 2, '001', '', 'Moda')"));
    const auto nodes = logic().Load_Region_List();
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes[0].text, QStringLiteral("Güzergah Tanımları"));
    auto find = [&](const char* code) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].code == QLatin1String(code))
                return int(i);
        return -1;
    };
    // A missing code gives -1 and the root sits at 0, so the check for at least 1 rules out both.
    // Parents are positions in the list, not region codes, which is why a parent has to come
    // before its child.
    const int parent = find("001"), child = find("001001");
    ASSERT_GE(parent, 1);
    ASSERT_GT(child, parent);
    EXPECT_EQ(nodes[size_t(parent)].parent, 0);
    EXPECT_EQ(nodes[size_t(child)].parent, parent);
}

ORDOLIN_ENGINE_TESTS(MassDispatchGroupsTest);

} // namespace
