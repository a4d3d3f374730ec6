/*
 * Runs TableDefsLogic against a real TABLEDEFS table and checks how new codes and identifiers are
 * numbered, what an edit stores, when a deletion is refused and whether two processes adding at
 * once can collide. Tests insert starting rows through the fixture, then let the logic object work
 * on the same database. The numbering and text rules are tested apart, on plain values, with no
 * database. The other tests take the engine as their parameter.
 */
#include "TableDefsLogic.h"
#include "TestDatabase.h"

#include <QProcess>

namespace {

class TableDefsTest : public NewDatabaseTest
{
protected:
    // Writes the row directly, so a test can set up codes and identifiers that Add_New would not
    // have reached by itself. A non-zero activeOrder makes the table count as having an open
    // order.
    void add(const QString& code, int level, const QString& owner, int identifier, int activeOrder = 0)
    {
        db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Level, TBL_Owner_Code, TBL_User_Code, TBL_Description, "
                                    "TBL_Unique_Identifier, TBL_Active_Order, TBL_Table_Left, TBL_Table_Right, TBL_Table_Top, "
                                    "TBL_Table_Bottom) VALUES (?, ?, ?, '', 'x', ?, ?, -1, -1, -1, -1)"),
                     {code, level, owner, identifier, activeOrder});
    }
    int count() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM TABLEDEFS")).toInt(); }
};

TEST(TableDefsRules, NumberingAndNodeText)
{
    // The result is one above the highest last segment, so gaps are not filled: 001 and 012 give
    // 13. Sibling order does not matter (100 before 099 gives 101), a trailing space is tolerated,
    // and no siblings gives 1.
    struct Case {
        std::vector<QString> siblings;
        const char* owner;
        int next;
    } cases[] = {
        {{}, "", 1},
        {{QStringLiteral("001"), QStringLiteral("012")}, "", 13},
        {{QStringLiteral("012.001"), QStringLiteral("012.004 ")}, "012", 5},
        {{}, "012", 1},
        {{QStringLiteral("100"), QStringLiteral("099")}, "", 101},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableDefsLogic::Next_Number(c.siblings, QString::fromUtf8(c.owner)), c.next) << c.owner;
    // With an empty user code the dot goes too. Trailing spaces are cut from both parts before
    // joining.
    EXPECT_EQ(TableDefsLogic::Node_Text(QString(), QStringLiteral("Bahçe")), QStringLiteral("Bahçe"));
    EXPECT_EQ(TableDefsLogic::Node_Text(QStringLiteral("B1 "), QStringLiteral("Bahçe ")), QStringLiteral("B1.Bahçe"));
}

TEST_P(TableDefsTest, NewLoungesAndTables)
{
    TableDefsLogic l(db());
    EXPECT_TRUE(l.children(QString(), 1).empty());
    // An empty owner asks for a lounge at level 1; a lounge's code as owner asks for a table at
    // level 2.
    const auto first = l.Add_New(QString());
    ASSERT_TRUE(first.row.has_value());
    EXPECT_EQ(first.row->code, QStringLiteral("001"));
    EXPECT_EQ(first.row->uniqueIdentifier, 1);
    EXPECT_EQ(first.row->description, QStringLiteral("Yeni Salon"));
    const auto table = l.Add_New(QStringLiteral("001"));
    ASSERT_TRUE(table.row.has_value());
    EXPECT_EQ(table.row->code, QStringLiteral("001.001"));
    EXPECT_EQ(table.row->uniqueIdentifier, 1001);
    EXPECT_EQ(table.row->level, 2);
    EXPECT_EQ(table.row->description, QStringLiteral("Yeni Masa"));

    // Codes and identifiers are out of step here on purpose. The identifier follows the highest
    // one among the siblings, not the code: table 012.005 gets 12007 + 1 = 12008, and lounge 013
    // gets 2 + 1 = 3.
    add(QStringLiteral("012"), 1, QStringLiteral(""), 2);
    add(QStringLiteral("012.001"), 2, QStringLiteral("012"), 12001);
    add(QStringLiteral("012.004"), 2, QStringLiteral("012"), 12007);
    struct Case {
        const char* owner;
        const char* code;
        int identifier;
    } cases[] = {{"012", "012.005", 12008}, {"", "013", 3}};
    for (const Case& c : cases) {
        const auto r = l.Add_New(QString::fromUtf8(c.owner));
        ASSERT_TRUE(r.row.has_value()) << c.code;
        EXPECT_EQ(r.row->code, QString::fromUtf8(c.code));
        EXPECT_EQ(r.row->uniqueIdentifier, c.identifier) << c.code;
    }
    // The row is there at once, with an unplaced rectangle.
    EXPECT_TRUE(db().exists(QStringLiteral("SELECT TBL_Code FROM TABLEDEFS WHERE TBL_Code = '013' AND TBL_Table_Left = -1")));
    l.Update_TableDef(QStringLiteral("013"), QStringLiteral("T"), QString(300, QLatin1Char('x')));
    const auto updated = l.row(QStringLiteral("013"));
    EXPECT_EQ(updated->userCode, QStringLiteral("T"));
    // The 300 characters passed in are cut to 255 when stored.
    EXPECT_EQ(updated->description.size(), 255);
    const auto lounges = l.children(QString(), 1);
    ASSERT_EQ(lounges.size(), 3u);
    EXPECT_EQ(lounges[2].code, QStringLiteral("013"));
    EXPECT_EQ(l.children(QStringLiteral("012"), 2).size(), 3u);
}

// A code segment has three digits, so 999 is the last number at either level. Add_New then returns
// no row but a refusal text, even though lower numbers are free, and inserts nothing.
TEST_P(TableDefsTest, ThousandthSiblingIsRefused)
{
    add(QStringLiteral("999"), 1, QStringLiteral(""), 1);
    add(QStringLiteral("999.999"), 2, QStringLiteral("999"), 999999);
    TableDefsLogic l(db());
    const int before = count();
    for (const char* owner : {"", "999"}) {
        const auto r = l.Add_New(QString::fromUtf8(owner));
        EXPECT_FALSE(r.row.has_value()) << owner;
        EXPECT_FALSE(r.refusal.isEmpty()) << owner;
    }
    EXPECT_EQ(count(), before);
}

TEST_P(TableDefsTest, DeleteKeepsOpenOrdersAndTakesTablesWithTheLounge)
{
    add(QStringLiteral("001"), 1, QStringLiteral(""), 1);
    add(QStringLiteral("001.001"), 2, QStringLiteral("001"), 1001, 55);
    add(QStringLiteral("001.002"), 2, QStringLiteral("001"), 1002);
    add(QStringLiteral("002"), 1, QStringLiteral(""), 2);
    add(QStringLiteral("002.001"), 2, QStringLiteral("002"), 2001);
    TableDefsLogic l(db());
    // The cases run in order on shared rows, starting from five. Lounge 001 is refused because its
    // table 001.001 holds order 55. Deleting 002 removes two rows, itself and 002.001, so a second
    // attempt finds it missing.
    struct Case {
        const char* code;
        TableDefsLogic::Delete_Result result;
        int left;
    } cases[] = {
        {"001.001", TableDefsLogic::Delete_Result::Open_Order, 5},
        {"001", TableDefsLogic::Delete_Result::Open_Order, 5},
        {"001.002", TableDefsLogic::Delete_Result::Deleted, 4},
        {"002", TableDefsLogic::Delete_Result::Deleted, 2},
        {"002", TableDefsLogic::Delete_Result::Missing, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(l.Delete(QString::fromUtf8(c.code)), c.result) << c.code;
        EXPECT_EQ(count(), c.left) << c.code;
    }
    // A later lounge "002" does not bring old tables back.
    const auto again = l.Add_New(QString());
    // Only lounge 001 is left, so the freed code 002 is handed out again. A table left behind
    // under that code would show up as a child of the new lounge.
    ASSERT_TRUE(again.row.has_value());
    EXPECT_EQ(again.row->code, QStringLiteral("002"));
    EXPECT_TRUE(l.children(QStringLiteral("002"), 2).empty());
}

TEST_P(TableDefsTest, TwoProcessesAddingToOneLoungeGetDistinctCodes)
{
    add(QStringLiteral("001"), 1, QStringLiteral(""), 1);
    // The workers are separate processes and cannot share this connection, so they get the engine
    // prefix and connection string as an argument.
    const QString location =
        (GetParam() == Engine::Sqlite ? QStringLiteral("sqlite:") : QStringLiteral("pg:")) + testDb().connectionString();
    constexpr int kEach = 15;
    std::vector<std::unique_ptr<QProcess>> workers;
    // Both workers are started before either is waited for, so that their inserts can overlap.
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(SETTINGS_WORKER), {QStringLiteral("addtables"), location, QStringLiteral("001"), QString::number(kEach)});
        workers.push_back(std::move(p));
    }
    QStringList codes;
    for (auto& p : workers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        codes += QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The first count shows that every insert was reported, 2 * 15 = 30 codes; the same count
    // after removing duplicates shows that no code was given twice.
    EXPECT_EQ(codes.size(), 2 * kEach);
    codes.removeDuplicates();
    EXPECT_EQ(codes.size(), 2 * kEach);
    // Identifiers are numbered separately from codes, so they need their own check. The level
    // filter leaves out the lounge.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT TBL_Unique_Identifier) FROM TABLEDEFS WHERE TBL_Level = 2")).toInt(),
              2 * kEach);
}

ORDOLIN_ENGINE_TESTS(TableDefsTest);

} // namespace
