// The one rule of a bill saved from several places, without a database: what a save keeps,
// writes, deletes and refuses, and how the stored rows are renumbered.
#include "BillLines.h"

#include <gtest/gtest.h>

namespace {

using namespace BillLines;

// Rows as identifier plus a version: equal versions are equal rows.
struct Row {
    qint32 id;
    int version;
};

struct Case {
    const char* name;
    std::vector<Row> loaded, stored;
    std::vector<Window_Line> window;
    // Expected: rows in their new order as "k<stored index>" (kept) or "w<line>" (written), the
    // dropped stored rows, the conflict kinds, and whether other rows were met.
    std::vector<std::string> rows;
    std::vector<int> dropped;
    std::vector<Conflict_Kind> conflicts;
    bool othersMet;
};

TEST(BillLines, PlansTheDifferenceOnWhatIsStoredNow)
{
    using K = Conflict_Kind;
    const Case cases[] = {
        {"nothing changed anywhere", {{1, 0}, {2, 0}}, {{1, 0}, {2, 0}}, {{0, false}, {1, false}}, {"k0", "k1"}, {}, {}, false},
        {"a line added here", {{1, 0}}, {{1, 0}}, {{0, false}, {-1, true}}, {"k0", "w1"}, {}, {}, false},
        {"a line changed here", {{1, 0}, {2, 0}}, {{1, 0}, {2, 0}}, {{0, true}, {1, false}}, {"w0", "k1"}, {0}, {}, false},
        {"a line removed here", {{1, 0}, {2, 0}}, {{1, 0}, {2, 0}}, {{1, false}}, {"k1"}, {0}, {}, false},
        {"a line added elsewhere follows the stored line before it", {{1, 0}}, {{1, 0}, {7, 0}}, {{0, false}, {-1, true}},
         {"k0", "k1", "w1"}, {}, {}, true},
        {"a line merged elsewhere stays where its line stood", {{1, 0}, {2, 0}}, {{9, 0}, {2, 0}},
         {{0, false}, {1, false}}, {"k0", "k1"}, {}, {}, true},
        {"a line added elsewhere first stays first", {{1, 0}}, {{7, 0}, {1, 0}}, {{0, true}}, {"k0", "w0"}, {1}, {}, true},
        {"a line changed elsewhere is kept as stored", {{1, 0}}, {{1, 1}}, {{0, false}}, {"k0"}, {}, {}, true},
        {"a line removed elsewhere stays removed", {{1, 0}, {2, 0}}, {{2, 0}}, {{0, false}, {1, false}}, {"k0"}, {}, {}, true},
        {"removed on both sides", {{1, 0}, {2, 0}}, {{2, 0}}, {{1, false}}, {"k0"}, {}, {}, false},
        {"changed on both sides", {{1, 0}}, {{1, 1}}, {{0, true}}, {}, {}, {K::Changed_Both}, false},
        {"changed here, removed elsewhere", {{1, 0}}, {}, {{0, true}}, {}, {}, {K::Removed_Elsewhere}, false},
        {"removed here, changed elsewhere", {{1, 0}}, {{1, 1}}, {}, {}, {}, {K::Changed_Elsewhere}, false},
        {"a line moved up here", {{1, 0}, {2, 0}}, {{1, 0}, {2, 0}}, {{1, false}, {0, false}}, {"k1", "k0"}, {}, {}, false},
        // Old rows that share an identifier are told apart by their rank among equals.
        {"shared identifiers", {{0, 0}, {0, 1}}, {{0, 0}, {0, 2}}, {{0, true}, {1, false}}, {"w0", "k1"}, {0}, {}, true},
        {"a loaded row claimed twice is a copy", {{1, 0}}, {{1, 0}}, {{0, false}, {0, false}}, {"k0", "w1"}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        for (const Row& r : c.loaded)
            in.Loaded.push_back(r.id);
        for (const Row& r : c.stored)
            in.Stored.push_back(r.id);
        in.Window = c.window;
        in.Stored_Is_Loaded = [&](size_t j, size_t li) { return c.stored[j].version == c.loaded[li].version; };
        const Plan plan = Plan_Save(in);
        std::vector<std::string> rows;
        for (const Entry& e : plan.Rows)
            rows.push_back((e.Keep ? "k" : "w") + std::to_string(e.Keep ? e.Stored : e.Line));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(plan.Dropped, c.dropped);
        std::vector<Conflict_Kind> kinds;
        for (const Conflict& k : plan.Conflicts)
            kinds.push_back(k.Kind);
        EXPECT_EQ(kinds, c.conflicts);
        EXPECT_EQ(plan.Refused(), !c.conflicts.empty());
        if (!plan.Refused())
            EXPECT_EQ(plan.Others_Met, c.othersMet);
    }
}

// A row merged into another under a new identifier elsewhere: removing the loaded one here is
// refused instead of being taken as removed on both sides.
TEST(BillLines, ARowReplacedElsewhereIsNotRemovedAgain)
{
    Input in;
    in.Loaded = {1, 2};
    in.Stored = {9, 2}; // 1 merged into 9 elsewhere
    in.Window = {{1, false}};
    in.Stored_Is_Loaded = [](size_t j, size_t li) { return j == 1 && li == 1; };
    in.May_Replace = [](size_t j, size_t li) { return j == 0 && li == 0; };
    const Plan plan = Plan_Save(in);
    ASSERT_TRUE(plan.Refused());
    EXPECT_EQ(plan.Conflicts[0].Kind, Conflict_Kind::Changed_Elsewhere);
    EXPECT_EQ(plan.Conflicts[0].Loaded, 0);
    const QString text = Conflict_Message(plan.Conflicts[0], QStringLiteral("Lahmacun "));
    EXPECT_TRUE(text.startsWith(QStringLiteral("\"Lahmacun\" satırı"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Hiçbir şey kaydedilmedi")));
}

// The stored rows reach their new numbers through negative ones; dropped rows go first.
TEST(BillLines, ApplyDeletesAndRenumbersThroughNegativeNumbers)
{
    Plan plan;
    plan.Rows = {{false, -1, 0}, {true, 2, 1}, {true, 0, 2}};
    plan.Dropped = {1};
    std::vector<std::string> run;
    Apply_Plan(plan, {1, 2, 3}, 42, [&](const QString& sql, const QVariantList& binds) {
        QStringList b;
        for (const QVariant& v : binds)
            b << v.toString();
        run.push_back(sql.section(QLatin1Char(' '), 0, 1).toStdString() + " " + b.join(QLatin1Char(',')).toStdString());
    });
    const std::vector<std::string> expected = {
        "DELETE FROM 42,2", "DELETE FROM 42,2",       // stored row 1 (number 2) and its options
        "UPDATE ORDERS_D -2,42,3", "UPDATE OPROPERTIES -2,42,3", // stored row 2 to number 2
        "UPDATE ORDERS_D -3,42,1", "UPDATE OPROPERTIES -3,42,1", // stored row 0 to number 3
        "UPDATE ORDERS_D 42", "UPDATE OPROPERTIES 42"};
    EXPECT_EQ(run, expected);
}

} // namespace
