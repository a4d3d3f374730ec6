// Two tills on one table bill, on both engines: for every pair of actions, taken on bills both
// tills loaded, in both orders, the stored bill is what a person expects or the later action
// is refused with nothing lost, and the kitchen receives every change exactly once.
#include "ModuleWorkShopList.h"
#include "OrderWindowFixture.h"
#include "TableOperations.h"
#include "TemplatePrinting.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace {

using Outcome = OrderWindowLogic::Outcome;
using Source = OrderWindowLogic::Source;

// One till's printing: the kitchen comparison of each save, kept as the sheet it prints.
class KitchenPrinting : public OrderPrinting
{
public:
    KitchenPrinting(TavloContext& ctx, std::vector<Work_Order_Sheet>& printed)
        : m_module(ctx, m_engine), m_printed(printed)
    {
    }
    std::shared_ptr<const Prepared_Work_Orders> Prepare_Work_Orders(qint32 order, bool cancelled) override
    {
        return m_module.Prepare_Work_Orders(order, cancelled);
    }
    void Print_Work_Orders(qint32 order, bool cancelled, bool, const Prepared_Work_Orders* prepared) override
    {
        if (const auto* sheet = dynamic_cast<const Work_Order_Sheet*>(prepared))
            m_printed.push_back(*sheet);
        else
            m_printed.push_back(m_module.Read_Sheet(order, cancelled));
    }
    void Print_Order_Fiche(qint32) override {}
    void Preview_Order_Fiche(qint32) override {}
    void Print_Item_Labels(qint32) override {}

private:
    TemplatePrinting m_engine;
    ModuleWorkShopList m_module;
    std::vector<Work_Order_Sheet>& m_printed;
};

enum class Act { Add, Plus, Tap, Delete, Move, Merge, Close };
const char* Name(Act a)
{
    static const char* names[] = {"add", "+1", "tap", "delete", "move", "merge", "close"};
    return names[int(a)];
}
bool Touches_First_Line(Act a)
{
    return a == Act::Plus || a == Act::Tap || a == Act::Delete;
}
bool Changes_Lines(Act a)
{
    return a != Act::Move && a != Act::Close;
}

using Bill = std::multiset<std::pair<int, int>>; // item, count

class TwoTillsTest : public OrderWindowTest
{
protected:
    void SetUp() override
    {
        OrderWindowTest::SetUp();
        if (IsSkipped())
            return;
        ctx->POS.Merge_Order_Items = true;
        ctx->POS.Work_Order_Printing_Style = 1;
        for (const char* table : {"M4", "M5"})
            db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Active_Order) "
                                        "VALUES (?, ?, 0)"),
                         {QLatin1String(table), QLatin1String(table)});
        mine = std::make_unique<KitchenPrinting>(*ctx, printed);
        ctx->Order_Printing = mine.get();
        b = second();
        theirs = std::make_unique<KitchenPrinting>(*b.ctx, printed);
        b.ctx->Order_Printing = theirs.get();
    }
    void TearDown() override
    {
        b = {};
        theirs.reset();
        if (ctx)
            ctx->Order_Printing = &printing;
        mine.reset();
        OrderWindowTest::TearDown();
    }

    // A table bill with lines of items 10 and 11 on M3, and one with item 13 on M4, both sent to
    // the kitchen; the first is open on both tills.
    void Prepare_Bills()
    {
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
        bill = newOrder(1, 0, QStringLiteral("M3"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = ? WHERE TBL_Code = 'M3'"), {bill});
        open(*main.window, bill, Source::Dine_In);
        add(*main.lines, 10);
        add(*main.lines, 11);
        ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
        other = newOrder(1, 0, QStringLiteral("M4"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = ? WHERE TBL_Code = 'M4'"), {other});
        open(*main.window, other, Source::Dine_In);
        add(*main.lines, 13);
        ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
        open(*main.window, bill, Source::Dine_In);
        open(*b.window, bill, Source::Dine_In);
    }

    // One till's action on the bill it loaded; floor actions act on the table the till shows.
    Outcome Do(Act act, OrderLinesLogic& lines, OrderWindowLogic& window, Database& connection,
               const std::optional<CheckoutLogic::Close_Result>& close)
    {
        switch (act) {
        case Act::Add:
            add(lines, 12);
            break;
        case Act::Plus:
            lines.Select_Line(0);
            lines.Button_Action(0);
            break;
        case Act::Tap:
            add(lines, 10);
            break;
        case Act::Delete:
            lines.Select_Line(0);
            lines.Button_Action(5);
            break;
        case Act::Move:
            return TableOperations::Move_Table_Bill(connection, QStringLiteral("M3"), QStringLiteral("M5"))
                           == TableOperations::Outcome::Done
                       ? Outcome::Saved
                       : Outcome::Order_Missing;
        case Act::Merge:
            return TableOperations::Merge_Table_Bills(connection, QStringLiteral("M3"), QStringLiteral("M4"))
                           == TableOperations::Outcome::Done
                       ? Outcome::Saved
                       : Outcome::Order_Missing;
        case Act::Close:
            return window.Close_Paid_Order(*close).Status;
        }
        return window.Save_Order(false, false).Status;
    }

    // The bill after an action that went through.
    static void Apply(Act act, Bill& bill)
    {
        const auto first = std::find_if(bill.begin(), bill.end(), [](const auto& l) { return l.first == 10; });
        switch (act) {
        case Act::Add: bill.insert({12, 1}); break;
        case Act::Plus:
        case Act::Tap:
            if (first != bill.end()) {
                const int count = first->second;
                bill.erase(first);
                bill.insert({10, count + 1});
            }
            break;
        case Act::Delete:
            if (first != bill.end())
                bill.erase(first);
            break;
        case Act::Merge: bill.insert({13, 1}); break;
        case Act::Move:
        case Act::Close: break;
        }
    }

    // What the second action comes to after the first went through.
    static Outcome Expected_Second(Act first, Act second)
    {
        const bool floorAct = second == Act::Move || second == Act::Merge;
        if (first == Act::Close)
            return floorAct ? Outcome::Order_Missing : Outcome::Closed_Elsewhere;
        if (floorAct)
            // The bill has left the table the second till shows, or the other bill is gone.
            return (first == Act::Move || (first == Act::Merge && second == Act::Merge)) ? Outcome::Order_Missing
                                                                                          : Outcome::Saved;
        if (second == Act::Close)
            return Changes_Lines(first) ? Outcome::Changed_Elsewhere : Outcome::Saved;
        if (Touches_First_Line(first) && Touches_First_Line(second)
            && !(first == Act::Delete && second == Act::Delete))
            return Outcome::Line_Conflict;
        return Outcome::Saved;
    }

    // The checkout a till accepts for the whole bill it shows, begun before either action.
    std::optional<CheckoutLogic::Close_Result> Checkout_If(Act act, OrderLinesLogic& lines, Database& connection)
    {
        if (act != Act::Close)
            return std::nullopt;
        const QString total = lines.GrandTotal().toString(2).replace(QLatin1Char('.'), QLatin1Char(','));
        return checkout(connection, bill, lines.GrandTotal(), {{0, total}});
    }

    Bill Stored(qint32 order)
    {
        Bill out;
        QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_2 FROM ORDERS_D WHERE ORD_Sequence = ?"),
                                 {order});
        while (q.next())
            out.insert({q.value(0).toInt(), int(q.value(1).toDouble())});
        return out;
    }
    // What the kitchen was told, replayed: every line it was sent and not told to cancel.
    Bill Kitchen() const
    {
        std::map<std::pair<qint32, qint32>, std::pair<int, double>> lines; // (order, id) -> item, count
        for (const Work_Order_Sheet& sheet : printed)
            for (const Work_Order_Sheet::Row& r : sheet.Rows) {
                const auto key = std::make_pair(sheet.Order, r.Unique_Identifier);
                if (r.Added)
                    lines[key] = {r.Item_Sequence, r.Quantity};
                else if (r.Canceled)
                    lines.erase(key);
                else if (r.Qty_Changed)
                    lines[key].second += r.Change;
            }
        Bill out;
        for (const auto& [key, line] : lines)
            out.insert({line.first, int(line.second)});
        return out;
    }

    std::vector<Work_Order_Sheet> printed;
    std::unique_ptr<KitchenPrinting> mine, theirs;
    Workstation b;
    qint32 bill = 0, other = 0;
};

TEST_P(TwoTillsTest, EveryPairOfActionsOnOneBillKeepsTheBillAndTheKitchenRight)
{
    const Act acts[] = {Act::Add, Act::Plus, Act::Tap, Act::Delete, Act::Move, Act::Merge, Act::Close};
    for (const Act first : acts)
        for (const Act second : acts) {
            SCOPED_TRACE(std::string(Name(first)) + " then " + Name(second));
            printed.clear();
            Prepare_Bills();
            if (HasFatalFailure())
                return;
            const auto closeA = Checkout_If(first, *main.lines, db());
            const auto closeB = Checkout_If(second, *b.lines, b.ctx->db());
            Bill expected{{10, 1}, {11, 1}};
            EXPECT_EQ(Do(first, *main.lines, *main.window, db(), closeA), Outcome::Saved);
            Apply(first, expected);
            const Outcome want = Expected_Second(first, second);
            const Outcome got = Do(second, *b.lines, *b.window, b.ctx->db(), closeB);
            EXPECT_EQ(int(got), int(want));
            if (got == Outcome::Saved)
                Apply(second, expected);
            EXPECT_EQ(Stored(bill), expected);
            EXPECT_EQ(storedGrand(bill), linesGrand(bill));
            // A refused save shows the bill as stored now.
            if (got == Outcome::Line_Conflict) {
                Bill shown;
                for (int i = 0; i < b.lines->Line_Count(); ++i)
                    shown.insert({b.lines->lines()[size_t(i)].Item.Sequence, int(b.lines->lines()[size_t(i)].Qty_2)});
                EXPECT_EQ(shown, expected);
            }
            // The bill stays named by the table that holds it.
            const QString table = db().scalar(QStringLiteral("SELECT ORH_Table_Code FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                              {bill})
                                      .toString()
                                      .trimmed();
            if (status(bill) < 8)
                EXPECT_EQ(db().scalar(QStringLiteral("SELECT TBL_Active_Order FROM TABLEDEFS WHERE TBL_Code = ?"), {table})
                              .toInt(),
                          bill);
            // The kitchen has each line once: the bill's lines, and the other bill's while it stands.
            Bill cooked = expected;
            if (status(other) < 9)
                cooked.insert({13, 1});
            EXPECT_EQ(Kitchen(), cooked);
        }
}

ORDOLIN_ENGINE_TESTS(TwoTillsTest);

} // namespace
