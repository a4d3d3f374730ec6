// The handheld's baskets and their execution without a server: each operation's named
// outcome, on both engines.
#include "DbError.h"
#include "DineInLogic.h"
#include "ModuleLounges.h"
#include "TavloContext.h"
#include "TerminalOrderLogic.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace {

using Logic = TerminalOrderLogic;

// Tables 101 and 102 in lounge "Bahçe"; Adana (7, portions, two options) and Ayran (8); a
// floor on another connection opens the bills.
class TerminalOrderLogicTest : public NewDatabaseTest
{
protected:
    // Builds the same menu twice, in the in-memory tree the logic reads and in the ITEMS and
    // IPROPERTIES tables, so both must be changed together. The logic is started last because it
    // is handed the tree and the profile that are filled above it.
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so this one has to
        // return by itself before it touches db().
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Level, TBL_Owner_Code) VALUES "
                                    "('001', 'Bahçe', 1, ''), ('101', 'Masa 1', 2, '001'), ('102', 'Masa 2', 2, '001')"));
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Program_Password, EMP_Is_User) "
                                    "VALUES (3, 'ali', 'x', 1)"));
        // The floor has its own context, its own connection and another operator (1) than the
        // handheld's 3, so a bill it opens reaches the logic through the database and not through
        // shared state.
        floor = std::make_unique<TavloContext>();
        floor->DB_Connection = testDb().openAnother();
        floor->Terminal_ID = QStringLiteral("KASA1");
        floor->Current_Operator.EMP_Sequence = 1;

        // A unit of two portion buttons (Yarım 0.5, Tam 1) beside the plain one.
        ModuleLocalization::Unit_Record halves;
        halves.Has_Buttons = true;
        halves.Range_Low = halves.Range_High = -999;
        // Emptied first so that the two buttons pushed below are the only ones, whatever a default
        // record holds.
        halves.Buttons.clear();
        for (const auto& [index, name, value] : {std::tuple{0, "Yarım", 0.5}, std::tuple{1, "Tam", 1.0}}) {
            halves.Buttons.push_back({QString::fromUtf8(name), value});
            // Range_Values is filled by the same index as Buttons: 0.5 at 0 and 1.0 at 1. Item
            // prices follow that order too.
            halves.Range_Values[size_t(index)] = value;
        }
        // An item's Unit is a position in this list: 0 gives Ayran the plain unit, 1 gives Adana
        // the two portion buttons.
        profile.Units = {ModuleLocalization::Unit_Record{}, halves};
        // The two prices stand in the order of the portion buttons, so Adana costs 5 as Yarım and
        // 10 as Tam. Ayran has no such buttons and carries 4 in both places.
        const struct {
            qint32 sequence;
            const char* code;
            const char* name;
            int unit;
            const char* prices[2];
            QStringList options;
        } menu[] = {{7, "K7", "Adana", 1, {"5", "10"}, {QStringLiteral("Acılı"), QStringLiteral("Soğansız")}},
                    {8, "A8", "Ayran", 0, {"4", "4"}, {}}};
        tree.Categories.resize(1);
        for (const auto& m : menu) {
            ModuleItemTree::Tree_Item item;
            item.Sequence = m.sequence;
            item.User_Code = QString::fromLatin1(m.code);
            item.Description = QString::fromUtf8(m.name);
            item.Unit = m.unit;
            for (size_t p = 0; p < 2; ++p)
                item.Prices[p] = Money::fromString(QString::fromLatin1(m.prices[p]));
            // Options are counted from 0 here but stored with IPR_Sub_Sequence from 1, so "Acılı"
            // is 1 and "Soğansız" is 2.
            for (qsizetype o = 0; o < m.options.size(); ++o) {
                item.Properties.emplace_back();
                item.Properties.back().Description = m.options[o];
                // The second option names a stock link, as a side dish would.
                db().execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                            "IPR_Procedure, IPR_PriceOrRatio, IPR_Stock_Link) VALUES (?, ?, ?, 0, 0, ?)"),
                             {m.sequence, int(o) + 1, m.options[o], o == 1 ? 41 : 0});
            }
            db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                        "VALUES (?, ?, ?, ?)"),
                         {m.sequence, item.User_Code, item.Description, m.unit});
            // Must run before the push_back below: the size at this moment is the index the item
            // is about to get, which makes Adana {0, 0} and Ayran {0, 1}.
            tree.By_Sequence.insert(m.sequence, {0, int(tree.Categories[0].Items.size())});
            tree.Categories[0].Items.push_back(item);
        }
        startLogic();
    }
    // The server's logic, as at a (re)start: it knows no basket loaded before.
    void startLogic()
    {
        // Replaces only the object. Rows in TBLBASKET, the bills and the fixture's settings stay,
        // and that is what makes a second call look like a server restart with baskets still
        // stored.
        logic = std::make_unique<Logic>(db(), tree, profile, pos);
        Logic::Services services;
        // The bill maker works on the floor's connection, not on db(). A logic without this
        // service cannot open a bill on a free table.
        services.Open_Table_Bill = [this](const QString& code, const QDateTime& at) {
            const DineInLogic::Opened_Bill bill = DineInLogic::Open_Table_Bill(*floor, code, at);
            return Logic::Opened_Bill{bill.Order, bill.Created};
        };
        // Counts the calls of the hook and throws at the chosen one. The count is raised before it
        // is compared, so the first call is already 1 and a failAt of 0 matches none. The count is
        // not reset by startLogic().
        services.Statement_Hook = [this] {
            if (++statements == failAt)
                throw DbError(QStringLiteral("kesildi"));
        };
        logic->Set_Services(std::move(services));
    }
    void TearDown() override
    {
        // The logic goes first because its bill maker uses the floor, and both go before the base
        // class takes the database down. After a skipped SetUp the two pointers are null and the
        // resets do nothing.
        logic.reset();
        floor.reset();
        NewDatabaseTest::TearDown();
    }

    // The first argument is an index into the category, 0 for Adana and 1 for Ayran, not the
    // sequence 7 or 8. The figures are passed as text, as a terminal sends them, so a test can
    // hand in malformed ones. Table 101 and operator 3 are fixed.
    Logic::Item_Entry entry(int item, const char* count, const char* portion = "1", const char* options = "",
                            const char* quantity = "1")
    {
        Logic::Item_Entry e;
        e.Table_Code = QStringLiteral("101");
        e.Operator = 3;
        e.Item = tree.Categories[0].Items[size_t(item)];
        e.Count = QString::fromLatin1(count);
        e.Portion = QString::fromLatin1(portion);
        e.Options = QString::fromLatin1(options);
        e.Quantity = QString::fromLatin1(quantity);
        return e;
    }
    // A result that does not convert to a number reads as 0, so a SUM over no lines compares as 0
    // as well.
    int count(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds).toInt(); }
    // Counts the rows of all tables and operators together, so a test that uses it relies on there
    // being no basket besides its own.
    int basketRows() { return count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")); }
    // A bill on Masa 1 with one line (Adana, Tam) sent, and the basket loaded from it again.
    qint32 sentAndLoaded()
    {
        // These checks are EXPECT and not ASSERT because a function that returns a value cannot
        // use ASSERT. Opened also demands that table 101 is free, so a loop that calls this helper
        // has to free the table after each case.
        EXPECT_EQ(logic->Open_Table(QStringLiteral("101"), 3, now).Status, Logic::Open_Outcome::Opened);
        EXPECT_EQ(logic->Add_Item(entry(0, "1")).Status, Logic::Add_Outcome::Added);
        const Logic::Execute_Result sent = logic->Execute(QStringLiteral("101"), 3, QStringLiteral("10.0.0.5"));
        EXPECT_EQ(sent.Status, Logic::Execute_Outcome::Written);
        // The send has emptied the basket and the table still has its bill, so opening now loads
        // the stored line back instead of making a new bill.
        EXPECT_EQ(logic->Open_Table(QStringLiteral("101"), 3, now).Status, Logic::Open_Outcome::Loaded);
        return sent.Order;
    }

    ModuleItemTree::Item_Tree tree;
    ModuleLocalization::Localization profile;
    TavloPreferences::POS_Settings pos;
    std::unique_ptr<TavloContext> floor;
    std::unique_ptr<Logic> logic;
    // A fixed moment, so no outcome depends on the clock of the machine.
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
    int statements = 0;
    int failAt = 0;
};

TEST_P(TerminalOrderLogicTest, OpeningATableTellsWhatTheBasketHolds)
{
    // A table no floor knows, and a free table without a bill maker, keep an empty basket.
    EXPECT_EQ(logic->Open_Table(QStringLiteral("999"), 3, now).Status, Logic::Open_Outcome::No_Order);
    // Built without Set_Services. Table 102 is known and free, so the absent bill maker is the one
    // reason left for No_Order.
    Logic bare(db(), tree, profile, pos);
    EXPECT_EQ(bare.Open_Table(QStringLiteral("102"), 3, now).Status, Logic::Open_Outcome::No_Order);

    const Logic::Open_Result opened = logic->Open_Table(QStringLiteral("101"), 3, now);
    ASSERT_EQ(opened.Status, Logic::Open_Outcome::Opened);
    EXPECT_GT(opened.Order, 0);
    EXPECT_EQ(opened.Table_Description, QStringLiteral("Masa 1"));
    ASSERT_EQ(logic->Add_Item(entry(1, "2")).Status, Logic::Add_Outcome::Added);
    // The unsent Ayran row makes the second opening keep the basket instead of loading the bill
    // over it, and the row count of 1 shows that nothing was dropped or doubled.
    EXPECT_EQ(logic->Open_Table(QStringLiteral("101"), 3, now).Status, Logic::Open_Outcome::Kept_Changes);
    EXPECT_EQ(basketRows(), 1);
    // Leaving the untouched bill removes it; the table is free again.
    EXPECT_EQ(logic->Leave_Table(QStringLiteral("101"), 3, true).Status, Logic::Leave_Outcome::Left);
    EXPECT_EQ(basketRows(), 0);
    // The bill was never sent, so leaving has to delete its header as well as the basket row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence = ?"), {opened.Order}), 0);
}

TEST_P(TerminalOrderLogicTest, NumbersFromTheTerminalAreRefusedBeforeAnythingIsStored)
{
    // One entry as the terminal would send it, with the field and the reason the refusal must
    // name. With a null field the entry must be stored, and `why` is not compared.
    struct Case {
        const char* name;
        int item;
        const char* count;
        const char* portion;
        const char* options;
        const char* quantity;
        const char* field; // null: added
        OutsideNumber::Refusal why;
    };
    using R = OutsideNumber::Refusal;
    // Each refused case spoils one value and leaves the others valid, so the named field is
    // unambiguous. 0.7 is a proper number but matches neither 0.5 nor 1, hence Out_Of_Range and
    // not Not_A_Number. The portion "x" is refused for Adana, whose unit has buttons, yet accepted
    // for Ayran in the last case, where the portion is not used.
    const Case cases[] = {
        {"count not a number", 1, "abc", "1", "", "1", "Adet", R::Not_A_Number},
        {"count empty", 1, " ", "1", "", "1", "Adet", R::Empty},
        {"count in exponent form", 1, "1e3", "1", "", "1", "Adet", R::Not_A_Number},
        {"count past the column", 1, "99999999999", "1", "", "1", "Adet", R::Out_Of_Range},
        {"option mark not 0 or 1", 0, "1", "1", "012", "1", "Seçenekler", R::Not_A_Number},
        {"too many option marks", 0, "1", "1", "00000000000000000000000000000000000000000000000000000000000000000", "1",
         "Seçenekler", R::Not_A_Number},
        {"portion no button offers", 0, "1", "0.7", "", "1", "Porsiyon", R::Out_Of_Range},
        {"portion not a number", 0, "1", "x", "", "1", "Porsiyon", R::Not_A_Number},
        {"quantity negative", 1, "1", "1", "", "-1", "Miktar", R::Out_Of_Range},
        {"quantity with four decimals", 1, "1", "1", "", "1.0001", "Miktar", R::Too_Many_Decimals},
        {"half portion", 0, "2", "0.5", "11", "1", nullptr, R::None},
        {"measured amount", 1, "1", "x", "", "1.5", nullptr, R::None},
    };
    // The table is opened once and all cases share its basket, which is why `added` runs on from
    // case to case.
    ASSERT_EQ(logic->Open_Table(QStringLiteral("101"), 3, now).Status, Logic::Open_Outcome::Opened);
    int added = 0;
    for (const Case& c : cases) {
        const Logic::Add_Result r =
            logic->Add_Item(entry(c.item, c.count, c.portion, c.options, c.quantity));
        if (c.field) {
            EXPECT_EQ(r.Status, Logic::Add_Outcome::Refused) << c.name;
            EXPECT_EQ(r.Field, QString::fromUtf8(c.field)) << c.name;
            EXPECT_EQ(r.Why, c.why) << c.name;
        } else {
            EXPECT_EQ(r.Status, Logic::Add_Outcome::Added) << c.name;
            ++added;
        }
        // Checked after each case and not once at the end, so a refused entry that still left a
        // row is reported under its own name.
        EXPECT_EQ(basketRows(), added) << c.name;
    }
    const std::vector<HandheldPages::Basket_Row> rows = logic->Basket_Rows(QStringLiteral("101"), 3);
    ASSERT_EQ(rows.size(), 2u);
    // Two half portions at the Yarım price: 2 x 5 = 10. The marks "11" switch on both options, and
    // the price stays as it is.
    EXPECT_EQ(rows[0].Total_Price, Money::fromString(QStringLiteral("10")));
    EXPECT_EQ(rows[0].Option_Names, (QStringList{QStringLiteral("Acılı"), QStringLiteral("Soğansız")}));
    // One Ayran with a quantity of 1.5 at 4 gives 6, so the whole basket comes to 10 + 6 = 16.
    EXPECT_EQ(rows[1].Total_Price, Money::fromString(QStringLiteral("6")));
    EXPECT_EQ(logic->Check_Basket(QStringLiteral("101"), 3).Total, Money::fromString(QStringLiteral("16")));
}

TEST_P(TerminalOrderLogicTest, RowOperationsOnMissingRowsWriteNothing)
{
    ASSERT_EQ(logic->Open_Table(QStringLiteral("101"), 3, now).Status, Logic::Open_Outcome::Opened);
    ASSERT_EQ(logic->Add_Item(entry(1, "2")).Status, Logic::Add_Outcome::Added);
    // The basket holds row 1 only. Row 5 is missing from a basket that exists, and table 999 has
    // no basket at all; both must give the same answer for each operation.
    for (const Logic::Row_Operation op : {Logic::Row_Operation::Increase, Logic::Row_Operation::Decrease,
                                          Logic::Row_Operation::Delete}) {
        EXPECT_EQ(logic->Change_Row(QStringLiteral("101"), 3, 5, op).Status, Logic::Row_Outcome::No_Row);
        EXPECT_EQ(logic->Change_Row(QStringLiteral("999"), 3, 1, op).Status, Logic::Row_Outcome::No_Row);
    }
    // The row still counts 2 when this starts, so the raise gives 3, and 3 x 4 = 12. With a single
    // row, the row total and the basket total are equal.
    const Logic::Row_Result up = logic->Change_Row(QStringLiteral("101"), 3, 1, Logic::Row_Operation::Increase);
    ASSERT_EQ(up.Status, Logic::Row_Outcome::Changed);
    EXPECT_EQ(up.Count, 3);
    EXPECT_EQ(up.Row_Total, Money::fromString(QStringLiteral("12")));
    EXPECT_EQ(up.Basket_Total, Money::fromString(QStringLiteral("12")));
    const Logic::Row_Result gone = logic->Change_Row(QStringLiteral("101"), 3, 1, Logic::Row_Operation::Delete);
    ASSERT_EQ(gone.Status, Logic::Row_Outcome::Changed);
    EXPECT_EQ(gone.Basket_Total, Money());
    EXPECT_TRUE(logic->Basket_Rows(QStringLiteral("101"), 3).empty());
}

TEST_P(TerminalOrderLogicTest, ExecutionOutcomes)
{
    // The state each case must leave behind. An empty `fate` means the result names none, which
    // holds for the outcomes other than Closed.
    struct Case {
        const char* name;
        const char* table;
        const char* change; // on another connection after the basket was loaded and changed
        Logic::Execute_Outcome outcome;
        const char* fate; // where the basket's bill went
        int basket;       // rows left in the basket: the stored bill loaded again, or none
    };
    using O = Logic::Execute_Outcome;
    // Each change has one placeholder, bound to the order just loaded. The unknown table leaves
    // the basket of 101 alone, so its row remains. In the conflict case the basket goes from 1 to
    // 2 while the stored line goes to 7, so neither count can simply replace the other.
    const Case cases[] = {
        {"unknown table", "999", nullptr, O::No_Order, "", 1},
        {"table freed", "101", "UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Active_Order = ?", O::No_Order, "", 0},
        {"bill closed", "101", "UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = ?", O::Closed,
         "Adisyon bu arada başka bir terminalde kapatıldı.", 0},
        {"bill cancelled", "101", "UPDATE ORDERS_H SET ORH_Status = 9 WHERE ORH_Sequence = ?", O::Closed,
         "Adisyon bu arada başka bir terminalde iptal edildi.", 0},
        {"bill gone", "101", "DELETE FROM ORDERS_H WHERE ORH_Sequence = ?", O::Closed, "Adisyon bu arada silindi.", 0},
        {"line changed on both", "101", "UPDATE ORDERS_D SET ORD_Qty_2 = 7, ORD_Qty_6 = 7 WHERE ORD_Sequence = ?",
         O::Line_Conflict, "",
         1},
        {"sent", "101", nullptr, O::Written, "", 0},
    };
    for (const Case& c : cases) {
        const qint32 order = sentAndLoaded();
        // The raise gives the basket something of its own to lose: the line was loaded with 1 and
        // now holds 2.
        ASSERT_EQ(logic->Change_Row(QStringLiteral("101"), 3, 1, Logic::Row_Operation::Increase).Status,
                  Logic::Row_Outcome::Changed)
            << c.name;
        if (c.change)
            testDb().openAnother()->execute(QString::fromLatin1(c.change), {order});
        const Logic::Execute_Result r = logic->Execute(QString::fromLatin1(c.table), 3, QStringLiteral("10.0.0.5"));
        EXPECT_EQ(r.Status, c.outcome) << c.name;
        EXPECT_TRUE(r.Error.isEmpty()) << c.name;
        // Compares two booleans, so it also fails when the item is named in a refusal other than
        // the line conflict.
        EXPECT_EQ(r.Refusal.contains(QStringLiteral("Adana")), c.outcome == O::Line_Conflict) << c.name;
        EXPECT_EQ(r.Fate, QString::fromUtf8(c.fate)) << c.name;
        // What the refused basket changed and was not sent (one more Adana); the line changed on both
        // is shown as stored.
        if (c.outcome != O::Written && c.table == QLatin1String("101"))
            EXPECT_EQ(r.Unsent, QStringList{QStringLiteral("1 x Adana (1)")}) << c.name;
        EXPECT_EQ(r.Reloaded, c.outcome == O::Line_Conflict) << c.name;
        EXPECT_EQ(basketRows(), c.basket) << c.name;
        // The conflicting row comes back with the stored 7, not with the basket's 2 and not with a
        // sum of both.
        if (c.outcome == O::Line_Conflict)
            EXPECT_EQ(count(QStringLiteral("SELECT TBS_Quantity_2 FROM TBLBASKET")), 7) << c.name;
        if (c.outcome == O::Written) {
            // The line goes into the bill it was loaded from: no new order is made, and the stored
            // count becomes 1 + 1 = 2.
            EXPECT_EQ(r.Order, order);
            EXPECT_EQ(r.Order_Status, 2);
            EXPECT_EQ(count(QStringLiteral("SELECT ORD_Qty_2 FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 2);
        }
        // The next case starts on a free table.
        logic->Leave_Table(QStringLiteral("101"), 3, true);
        // Without a WHERE, both updates reach all bills and tables, whatever the case left behind.
        // sentAndLoaded() expects Opened and would otherwise meet the old bill.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
    }
}

// A refused basket names what it changed, not the counts it holds: a raise by its steps, a
// deleted line as deleted, a new line by its count.
TEST_P(TerminalOrderLogicTest, ARefusedBasketNamesItsOwnChange)
{
    using Op = Logic::Row_Operation;
    // `item` stands last because it has a default, so the cases that add Ayran or add nothing can
    // leave it out.
    struct Case {
        const char* name;
        std::vector<Op> steps; // on the loaded Adana line (1 x Tam)
        const char* added;     // a count of `item` added, or none
        QStringList unsent;
        int item = 1;          // Ayran; 0: the loaded Adana, Tam, added again and merged into its row
    };
    // The expected text is the difference from the loaded count of 1. Two raises and one lowering
    // give 1 + 2 - 1 = 2, which is one more than loaded, so "1 x Adana (1)". The deleted line is
    // given with the count it was loaded with.
    const Case cases[] = {
        {"raised once", {Op::Increase}, nullptr, {QStringLiteral("1 x Adana (1)")}},
        {"raised twice", {Op::Increase, Op::Increase}, nullptr, {QStringLiteral("2 x Adana (1)")}},
        {"raised and lowered", {Op::Increase, Op::Increase, Op::Decrease}, nullptr, {QStringLiteral("1 x Adana (1)")}},
        {"deleted", {Op::Delete}, nullptr, {QStringLiteral("1 x Adana (1) silinen")}},
        {"a new line", {}, "3", {QStringLiteral("3 x Ayran")}},
        {"raised and a new line", {Op::Increase}, "1", {QStringLiteral("1 x Adana (1)"), QStringLiteral("1 x Ayran")}},
        {"raised by adding it again", {}, "2", {QStringLiteral("2 x Adana (1)")}, 0},
    };
    // Refused as closed elsewhere, or as kept over a server restart (the server no longer knows
    // what the basket loaded: the bill's lines as stored tell it).
    for (const bool restarted : {false, true})
        for (const Case& c : cases) {
            // Names the case and the round in each failure below, including those raised inside
            // sentAndLoaded().
            SCOPED_TRACE(std::string(c.name) + (restarted ? ", after a restart" : ""));
            const qint32 order = sentAndLoaded();
            // Merging is on only for the case that adds Adana again. It is switched off at the end
            // of the loop body, so the next sentAndLoaded() runs with the usual setting.
            pos.Merge_Order_Items = c.item == 0;
            for (const Op op : c.steps)
                ASSERT_EQ(logic->Change_Row(QStringLiteral("101"), 3, 1, op).Status, Logic::Row_Outcome::Changed);
            if (c.added)
                ASSERT_EQ(logic->Add_Item(entry(c.item, c.added)).Status, Logic::Add_Outcome::Added);
            // Comes after the basket was changed, so the new logic has seen neither the load nor
            // the steps. In the other round the logic stays and the bill is closed behind its back
            // on another connection.
            if (restarted)
                startLogic();
            else
                testDb().openAnother()->execute(
                    QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = ?"), {order});
            const Logic::Execute_Result r = logic->Execute(QStringLiteral("101"), 3, QStringLiteral("10.0.0.5"));
            EXPECT_EQ(r.Status, restarted ? Logic::Execute_Outcome::Changed_Elsewhere : Logic::Execute_Outcome::Closed);
            EXPECT_EQ(r.Server_Restarted, restarted);
            // The same list is expected in both rounds: the way the loaded state is found again
            // must not change what the waiter is told.
            EXPECT_EQ(r.Unsent, c.unsent);
            logic->Leave_Table(QStringLiteral("101"), 3, true);
            // After a restart the bill itself is still open, so the table has to be released from
            // it here for the next case to get a new one.
            db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
            pos.Merge_Order_Items = false;
        }
}

// A page kept in the browser after the basket was sent adds to a basket no table was opened
// for: the waiter is told the bill went meanwhile, not that the server started again; once the
// table is opened again its basket is sent as usual.
TEST_P(TerminalOrderLogicTest, ABasketAddedToAfterItWasSentIsRefusedAsSentMeanwhile)
{
    ASSERT_EQ(logic->Open_Table(QStringLiteral("101"), 3, now).Status, Logic::Open_Outcome::Opened);
    ASSERT_EQ(logic->Add_Item(entry(1, "2")).Status, Logic::Add_Outcome::Added);
    const Logic::Execute_Result sent = logic->Execute(QStringLiteral("101"), 3, QStringLiteral("10.0.0.5"));
    ASSERT_EQ(sent.Status, Logic::Execute_Outcome::Written);

    // Added without opening the table again. The entry is accepted, and the refusal comes only
    // when the basket is executed.
    ASSERT_EQ(logic->Add_Item(entry(1, "1")).Status, Logic::Add_Outcome::Added);
    const Logic::Execute_Result late = logic->Execute(QStringLiteral("101"), 3, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(late.Status, Logic::Execute_Outcome::Changed_Elsewhere);
    EXPECT_TRUE(late.Sent_Meanwhile);
    EXPECT_FALSE(late.Server_Restarted);
    EXPECT_EQ(late.Unsent, QStringList{QStringLiteral("1 x Ayran")});
    // Still the 2 of the first send. A sum of 3 would mean the late Ayran had been written in
    // spite of the refusal.
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {sent.Order}), 2);

    // Opened again (the refusal already loaded the bill): the next basket goes out.
    ASSERT_EQ(logic->Open_Table(QStringLiteral("101"), 3, now).Status, Logic::Open_Outcome::Loaded);
    ASSERT_EQ(logic->Add_Item(entry(1, "1")).Status, Logic::Add_Outcome::Added);
    EXPECT_EQ(logic->Execute(QStringLiteral("101"), 3, QStringLiteral("10.0.0.5")).Status,
              Logic::Execute_Outcome::Written);
    // The sum is taken over the lines of the bill, so it does not matter whether the second send
    // added a line or raised the first: 2 + 1 = 3. The Ayran refused before is not in it.
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {sent.Order}), 3);

    // A server started since knows nothing it sent: that basket is one kept over a restart.
    ASSERT_EQ(logic->Add_Item(entry(1, "1")).Status, Logic::Add_Outcome::Added);
    // The steps are those of the late basket above except for this restart, so it alone must turn
    // the two flags round.
    startLogic();
    const Logic::Execute_Result restarted = logic->Execute(QStringLiteral("101"), 3, QStringLiteral("10.0.0.5"));
    EXPECT_TRUE(restarted.Server_Restarted);
    EXPECT_FALSE(restarted.Sent_Meanwhile);
}

TEST_P(TerminalOrderLogicTest, ABasketNotLoadedFromTheTablesBillIsNotWritten)
{
    // Another terminal's bill on the table: this one never loaded a basket from it.
    const DineInLogic::Opened_Bill bill = DineInLogic::Open_Table_Bill(*floor, QStringLiteral("101"), now);
    // Proves that the table was free and that the floor made this bill, so the refusal below
    // cannot come from an older order.
    ASSERT_TRUE(bill.Created);
    // Run without Open_Table and with an empty basket: the missing load is enough for a refusal.
    const Logic::Execute_Result r = logic->Execute(QStringLiteral("101"), 3, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(r.Status, Logic::Execute_Outcome::Changed_Elsewhere);
    // Never having loaded the bill must not be taken for a restart, although in both cases the
    // logic knows of no load. The result still names the other terminal's order.
    EXPECT_FALSE(r.Server_Restarted);
    EXPECT_EQ(r.Order, bill.Order);
}

TEST_P(TerminalOrderLogicTest, AFailingStatementComesBackAsFailedWithNothingWritten)
{
    const qint32 order = sentAndLoaded();
    ASSERT_EQ(logic->Add_Item(entry(1, "1")).Status, Logic::Add_Outcome::Added);
    // Asks the database anew at each call, so the same check serves before the failure, after it
    // and after the retry.
    const auto lines = [&] { return count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}); };
    ASSERT_EQ(lines(), 1);
    // The steps so far may already have moved the counter. Starting from 0 makes failAt count the
    // hook calls of the Execute below, and the sixth one throws.
    statements = 0;
    failAt = 6;
    const Logic::Execute_Result r = logic->Execute(QStringLiteral("101"), 3, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(r.Status, Logic::Execute_Outcome::Failed);
    // The text thrown by the hook must reach the result, which shows that this failure and no
    // other one ended the execution.
    EXPECT_TRUE(r.Error.contains(QStringLiteral("kesildi"))) << r.Error.toStdString();
    EXPECT_EQ(lines(), 1);
    // Both the loaded Adana and the new Ayran must survive the failure, or there would be nothing
    // left to send again.
    EXPECT_EQ(basketRows(), 2);
    // The basket stays loaded from its bill: the next try writes it.
    failAt = 0;
    // Sent without opening the table again, so a failed try must not cost the basket its tie to
    // the bill. The line count then goes from 1 to 2.
    EXPECT_EQ(logic->Execute(QStringLiteral("101"), 3, QStringLiteral("10.0.0.5")).Status, Logic::Execute_Outcome::Written);
    EXPECT_EQ(lines(), 2);
}

} // namespace

// TEST_P bodies do not run until their suite is instantiated, so without this line none of the
// tests above would be executed.
ORDOLIN_ENGINE_TESTS(TerminalOrderLogicTest);
