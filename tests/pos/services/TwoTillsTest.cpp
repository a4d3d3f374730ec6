// Two tills on one table bill, on both engines: for every pair of actions, taken on bills both
// tills loaded, in both orders, the stored bill is what a person expects or the later action
// is refused with nothing lost, and the kitchen receives every change exactly once. The same
// for the handheld's waiters beside the tills: a portion stored alike by every writer, each
// waiter's own basket, and baskets and windows whose bill went elsewhere. And the main
// program's order editor and the web ordering service's changes as writers more of the same bill.
#include "KitchenCooked.h"
#include "LinePricing.h"
#include "ModuleWorkShopList.h"
#include "OrderEditLogic.h"
#include "OrderKitchenSheets.h"
#include "OrderWindowFixture.h"
#include "PlatformPanelLogic.h"
#include "PortionLines.h"
#include "PrintLayoutSupport.h"
#include "PrintTemplate.h"
#include "TableOperations.h"
#include "TemplatePrinting.h"
#include "TerminalOrderLogic.h"
#include "ZestroChanges.h"
#include "ZestroOrders.h"
#include "ZestroUploadedLines.h"
#include "clsOrderPrinting.h"

#include <cmath>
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

// The handheld server's order logic on a connection of its own, over the tills' menu; its
// kitchen sheets are kept with the tills'.
class HandheldBesideTillsTest : public TwoTillsTest
{
protected:
    void SetUp() override
    {
        TwoTillsTest::SetUp();
        if (IsSkipped())
            return;
        hh = second();
        // The handheld's page offers the portion unit's buttons.
        hh.ctx->Profile.Units[1].Buttons = {{QStringLiteral("Yarım"), 0.5}, {QStringLiteral("Tam"), 1},
                                            {QStringLiteral("1,5"), 1.5}, {QStringLiteral("Duble"), 2}};
        hhKitchen = std::make_unique<KitchenPrinting>(*hh.ctx, printed);
        startServer();
    }
    // The server's order logic as a start makes it: nothing held in memory.
    void startServer()
    {
        logic = std::make_unique<TerminalOrderLogic>(hh.ctx->db(), hh.ctx->Tree, hh.ctx->Profile, hh.ctx->POS);
        TerminalOrderLogic::Services services;
        services.Prepare_Work_Orders = [this](qint32 order, bool cancelled) {
            return hhKitchen->Prepare_Work_Orders(order, cancelled);
        };
        logic->Set_Services(std::move(services));
    }
    void TearDown() override
    {
        logic.reset();
        hhKitchen.reset();
        hh = {};
        TwoTillsTest::TearDown();
    }

    // A new bill on the table, as its active one.
    qint32 tableBill(const QString& table = QStringLiteral("M3"))
    {
        const qint32 order = newOrder(1, 0, table);
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = ? WHERE TBL_Code = ?"), {order, table});
        return order;
    }
    TerminalOrderLogic::Item_Entry entry(qint32 waiter, int item, const char* count, const char* portion,
                                         const char* quantity = "1")
    {
        TerminalOrderLogic::Item_Entry e;
        e.Table_Code = QStringLiteral("M3");
        e.Operator = waiter;
        e.Item = treeItem(item);
        e.Count = QString::fromLatin1(count);
        e.Portion = QString::fromLatin1(portion);
        e.Quantity = QString::fromLatin1(quantity);
        return e;
    }
    // An execution, its kitchen sheet printed as the server prints it.
    TerminalOrderLogic::Execute_Result send(qint32 waiter)
    {
        TerminalOrderLogic::Execute_Result r = logic->Execute(QStringLiteral("M3"), waiter, QStringLiteral("10.0.0.5"));
        if (const auto* sheet = dynamic_cast<const Work_Order_Sheet*>(r.Kitchen.get()))
            printed.push_back(*sheet);
        return r;
    }
    struct Line {
        int item;
        float qty1, qty2, qty6;
        Money unit, total;
        float vatRatio;
        Money vat;
        bool operator==(const Line&) const = default;
        Stored_Line common() const { return {item, qty1, qty2, qty6, unit, total}; }
    };
    std::vector<Line> StoredLines(qint32 order)
    {
        std::vector<Line> out;
        QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6, ORD_Unit_Price, "
                                                "ORD_Total_Price, ORD_VAT_Ratio, ORD_Total_VAT FROM ORDERS_D "
                                                "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                                 {order});
        while (q.next())
            out.push_back({q.value(0).toInt(), q.value(1).toFloat(), q.value(2).toFloat(), q.value(3).toFloat(),
                           Money::fromVariant(q.value(4)), Money::fromVariant(q.value(5)), q.value(6).toFloat(),
                           Money::fromVariant(q.value(7))});
        return out;
    }
    // The kitchen replayed with the portion: (item, count, portion) of every line it holds.
    std::multiset<std::tuple<int, float, float>> Kitchen_Portions() const
    {
        std::map<std::pair<qint32, qint32>, std::tuple<int, float, float>> lines;
        for (const Work_Order_Sheet& sheet : printed)
            for (const Work_Order_Sheet::Row& r : sheet.Rows) {
                const auto key = std::make_pair(sheet.Order, r.Unique_Identifier);
                if (r.Added)
                    lines[key] = {r.Item_Sequence, r.Quantity, r.Portion};
                else if (r.Canceled)
                    lines.erase(key);
                else if (r.Qty_Changed)
                    std::get<1>(lines[key]) += r.Change;
            }
        std::multiset<std::tuple<int, float, float>> out;
        for (const auto& [key, line] : lines)
            out.insert(line);
        return out;
    }
    std::multiset<std::tuple<int, float, float>> Stored_Portions(qint32 order)
    {
        std::multiset<std::tuple<int, float, float>> out;
        for (const Line& l : StoredLines(order))
            out.insert({l.item, l.qty2, l.qty1});
        return out;
    }

    // The other till closes the bill it shows for its whole total in cash: what was collected.
    Money Collect_At_Other_Till()
    {
        const auto close = Checkout_If(Act::Close, *b.lines, b.ctx->db());
        EXPECT_EQ(b.window->Close_Paid_Order(*close).Status, Outcome::Saved);
        Money collected;
        for (const Money& m : CheckoutStore::Read_Payments(db(), bill))
            collected += m;
        return collected;
    }

    // A platform order of one product, sold once, for Ayşe Yılmaz in Moda; a joker at the item's price.
    static ModuleYemekSepeti::Platform_Order Platform_Order_Of(const QString& id, const QString& code,
                                                               const QString& name, Money price, bool joker)
    {
        ModuleYemekSepeti::Platform_Order o;
        o.Id = id;
        o.MessageId = o.Id;
        o.CustomerId = QStringLiteral("77");
        o.CustomerName = QStringLiteral("Ayşe Yılmaz");
        o.Address = QStringLiteral("Moda");
        ModuleYemekSepeti::Platform_Order_Product product;
        product.Id = code;
        product.Name = name;
        product.Joker = joker;
        product.Price = joker ? Money() : price;
        product.Quantity = 1;
        product.OrderIndex = QStringLiteral("1");
        o.Products = {product, ModuleYemekSepeti::Platform_Order_Product()};
        o.Options = {ModuleYemekSepeti::Platform_Order_Option()};
        return o;
    }

    Workstation hh;
    std::unique_ptr<KitchenPrinting> hhKitchen;
    std::unique_ptr<TerminalOrderLogic> logic;
};

TEST_P(HandheldBesideTillsTest, APortionIsStoredAlikeByEveryWriterAndCollectedAsStored)
{
    // KEBAP (11) is sold by portions; each portion has the price of its rank. A table's bill takes
    // the eat-in VAT (the profile's second ratio, 18 %), included in the price. The platform sells
    // whole portions ("Tam") only, at its own price or as a joker at the item's price.
    db().execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                "CRF_Internal_SubSequence) VALUES (1, 'PK', 11, 0)"));
    ModuleYemekSepeti::Client platform{ModuleYemekSepeti::Service{}};
    PlatformPanelLogic importer(*ctx, platform);
    enum class Writer { Till, Handheld, Platform, Platform_Joker };
    const char* names[] = {" at the till", " on the handheld", " from the platform", " from the platform as a joker"};
    int imported = 0;
    for (const Portion_Case& p : kPortionCases) {
        const Money price = ModuleOrderHandler::Portion_Price(treeItem(11), p.portion, ctx->Profile);
        const Stored_Line want = Portion_Row(11, p.portion, price);
        // The VAT part of a price that includes 18 %, to the cent.
        const Money vat = Money::fromString(QString::number(std::round(price.toDouble() * 18 / 118 * 100) / 100, 'f', 2));
        std::vector<Writer> writers{Writer::Till, Writer::Handheld};
        if (p.portion == 1.0f)
            writers.insert(writers.end(), {Writer::Platform, Writer::Platform_Joker});
        for (const Writer writer : writers) {
            SCOPED_TRACE(std::string(p.name) + names[int(writer)]);
            printed.clear();
            db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
            qint32 order = 0;
            Source source = Source::Dine_In;
            if (writer == Writer::Till) {
                order = tableBill();
                open(*main.window, order, Source::Dine_In);
                main.lines->AddToOrderList(cat(11), idx(11), 1, p.portion);
                ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
            } else if (writer == Writer::Handheld) {
                order = tableBill();
                ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 5, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
                ASSERT_EQ(logic->Add_Item(entry(5, 11, "1", p.sent)).Status, TerminalOrderLogic::Add_Outcome::Added);
                ASSERT_EQ(send(5).Status, TerminalOrderLogic::Execute_Outcome::Written);
            } else {
                platform.Received_Platform_Order =
                    Platform_Order_Of(QStringLiteral("PORSIYON-%1").arg(++imported), QStringLiteral("PK"),
                                      QStringLiteral("Kebap"), price, writer == Writer::Platform_Joker);
                order = importer.Import_Platform_Order();
                ASSERT_GT(order, 0);
                // Accepted at the till: the kitchen gets the order.
                mine->Print_Work_Orders(order, false, false, mine->Prepare_Work_Orders(order, false).get());
                source = Source::Dine_Out;
            }
            const auto stored = StoredLines(order);
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_EQ(stored[0].common(), want);
            if (source == Source::Dine_In) {
                EXPECT_EQ(stored[0].vatRatio, 18.0f);
                EXPECT_EQ(stored[0].vat, vat);
            }
            EXPECT_EQ(storedGrand(order), price);
            EXPECT_EQ(Kitchen_Portions(), Stored_Portions(order));

            // Another till shows and collects what is stored.
            open(*b.window, order, source);
            ASSERT_EQ(b.lines->Line_Count(), 1);
            EXPECT_EQ(b.lines->lines()[0].Qty_1, p.portion);
            EXPECT_EQ(b.lines->lines()[0].Qty_2, 1.0f);
            EXPECT_EQ(b.lines->GrandTotal(), price);
            bill = order;
            EXPECT_EQ(Collect_At_Other_Till(), price);
            EXPECT_EQ(status(order), 8);
            EXPECT_EQ(StoredLines(order), stored);
        }
    }
}

TEST_P(HandheldBesideTillsTest, AnItemPricedBeforeVatCostsTheSameOnTheHandheldAsAtTheTill)
{
    // PIZZA (10) priced without VAT on every terminal's menu: the VAT ratio makes the total.
    for (ModuleItemTree::Item_Tree* tree : {&ctx->Tree, &b.ctx->Tree, &hh.ctx->Tree}) {
        const auto at = tree->By_Sequence.value(10);
        tree->Categories[size_t(at.first)].Items[size_t(at.second)].VAT_Included = false;
    }
    // Two at 10,00 under the eat-in ratio (18 %), whoever writes them.
    const Line want{10, 1, 2, 2, Money::fromString(QStringLiteral("10")), Money::fromString(QStringLiteral("23.6")), 18,
                    Money::fromString(QStringLiteral("3.6"))};
    for (const bool handheld : {false, true}) {
        SCOPED_TRACE(handheld ? "on the handheld" : "at the till");
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
        const qint32 order = tableBill();
        if (!handheld) {
            open(*main.window, order, Source::Dine_In);
            add(*main.lines, 10, 2);
            ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
        } else {
            ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 5, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
            ASSERT_EQ(logic->Add_Item(entry(5, 10, "1", "")).Status, TerminalOrderLogic::Add_Outcome::Added);
            const std::vector<HandheldPages::Basket_Row> rows = logic->Basket_Rows(QStringLiteral("M3"), 5);
            ASSERT_EQ(rows.size(), 1u);
            // The basket shows what the execution will store.
            const TerminalOrderLogic::Row_Result up =
                logic->Change_Row(QStringLiteral("M3"), 5, rows[0].Sub_Sequence, TerminalOrderLogic::Row_Operation::Increase);
            ASSERT_EQ(up.Status, TerminalOrderLogic::Row_Outcome::Changed);
            EXPECT_EQ(up.Row_Total, want.total);
            EXPECT_EQ(up.Basket_Total, want.total);
            ASSERT_EQ(send(5).Status, TerminalOrderLogic::Execute_Outcome::Written);
        }
        EXPECT_EQ(StoredLines(order), std::vector<Line>{want});
        EXPECT_EQ(storedGrand(order), want.total);
    }
}

TEST_P(HandheldBesideTillsTest, ABasketKeptOverAServerRestartIsNeverSentToAnyBill)
{
    // The basket's bill is known to the running server only: after a restart its unsent rows
    // cannot be compared with any bill, whether the bill is still the table's or another one is.
    for (const bool newBill : {false, true}) {
        SCOPED_TRACE(newBill ? "the bill closed and a new one opened" : "the same bill");
        printed.clear();
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
        bill = tableBill();
        open(*main.window, bill, Source::Dine_In);
        add(*main.lines, 10);
        ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
        ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 5, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
        ASSERT_EQ(logic->Add_Item(entry(5, 12, "1", "1")).Status, TerminalOrderLogic::Add_Outcome::Added);
        startServer();
        qint32 active = bill;
        if (newBill) {
            open(*main.window, bill, Source::Dine_In);
            const auto close = Checkout_If(Act::Close, *main.lines, db());
            ASSERT_EQ(main.window->Close_Paid_Order(*close).Status, Outcome::Saved);
            active = tableBill();
        }
        const std::vector<Line> before = StoredLines(bill);
        printed.clear();
        // The waiter finds the basket as left, and its execution writes nothing anywhere.
        EXPECT_EQ(logic->Open_Table(QStringLiteral("M3"), 5, kNow).Status, TerminalOrderLogic::Open_Outcome::Kept_Changes);
        const TerminalOrderLogic::Execute_Result r = send(5);
        EXPECT_EQ(r.Status, TerminalOrderLogic::Execute_Outcome::Changed_Elsewhere);
        EXPECT_TRUE(r.Server_Restarted); // the waiter is told why
        EXPECT_EQ(r.Unsent, QStringList{QStringLiteral("1 x ") + treeItem(12).Description});
        EXPECT_EQ(StoredLines(bill), before);
        if (newBill)
            EXPECT_TRUE(StoredLines(active).empty());
        EXPECT_TRUE(printed.empty());
        // The basket now holds the table's bill as stored, to be entered anew.
        EXPECT_TRUE(r.Reloaded);
        EXPECT_EQ(logic->Basket_Rows(QStringLiteral("M3"), 5).size(), StoredLines(active).size());
        logic->Leave_Table(QStringLiteral("M3"), 5, false);
    }
}

TEST_P(HandheldBesideTillsTest, ALineTheTillCannotPriceKeepsItsCountAndAPricedOneIsPricedAgain)
{
    // A platform order's lines as imported: item 10 (on the menu) and item 99 (not on the menu),
    // each 3 × 10,00 with Qty_1 1.
    bill = tableBill();
    for (const auto& [sub, item] : {std::pair{1, 10}, std::pair{2, 99}})
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                    "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, "
                                    "ORD_Total_VAT, ORD_Total_Price, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, ORD_Qty_4, "
                                    "ORD_Qty_5, ORD_Qty_6, ORD_Promo_Sequence, ORD_Detail_Status, ORD_Unique_Identifier, "
                                    "ORD_Total_Discount) VALUES (?, ?, ?, 'X', 10, 10, 8, ?, 2.22, 30, 1, 3, 0, 0, 0, 3, -1, "
                                    "0, ?, 0)"),
                     {bill, sub, item, SqlDialect::bindBool(true), 900 + sub});
    open(*main.window, bill, Source::Dine_In);
    ASSERT_EQ(main.lines->Line_Count(), 2);
    main.lines->Select_Line(1);
    EXPECT_FALSE(main.lines->Button_Action(0));
    EXPECT_FALSE(main.lines->Button_Action(1));
    EXPECT_EQ(main.lines->lines()[1].Qty_2, 3.0f);
    EXPECT_EQ(main.lines->lines()[1].Gross_Amount, Money::fromString(QStringLiteral("30")));
    main.lines->Select_Line(0);
    EXPECT_TRUE(main.lines->Button_Action(0));
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    const std::vector<Line> stored = StoredLines(bill);
    ASSERT_EQ(stored.size(), 2u);
    // The priced line: 4 × its unit price, its columns agreeing; the other as it came.
    EXPECT_EQ(stored[0].qty2, 4.0f);
    EXPECT_EQ(stored[0].qty6, 4.0f);
    EXPECT_EQ(stored[0].total, Money::fromString(QStringLiteral("40")));
    EXPECT_EQ(stored[1], (Line{99, 1, 3, 3, Money::fromString(QStringLiteral("10")), Money::fromString(QStringLiteral("30")),
                               8, Money::fromString(QStringLiteral("2.22"))}));
    // Opened again, each shows the count it is charged for.
    open(*b.window, bill, Source::Dine_In);
    EXPECT_EQ(b.lines->lines()[0].Qty_2, 4.0f);
    EXPECT_EQ(b.lines->lines()[1].Qty_2, 3.0f);
}

TEST_P(HandheldBesideTillsTest, TwoWaitersOnOneTableEachSendTheirOwnLines)
{
    // The till's bill with PIZZA (10); waiter 5 adds PASTA (12), waiter 6 a portion of KEBAP (11)
    // and one more PIZZA; 6 sends first.
    bill = tableBill();
    open(*main.window, bill, Source::Dine_In);
    add(*main.lines, 10);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    using O = TerminalOrderLogic::Execute_Outcome;
    ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 5, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
    ASSERT_EQ(logic->Add_Item(entry(5, 12, "1", "1", "2")).Status, TerminalOrderLogic::Add_Outcome::Added);
    ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 6, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
    ASSERT_EQ(logic->Add_Item(entry(6, 11, "1", "1.5")).Status, TerminalOrderLogic::Add_Outcome::Added);
    EXPECT_EQ(logic->Basket_Rows(QStringLiteral("M3"), 5).size(), 2u);
    EXPECT_EQ(logic->Basket_Rows(QStringLiteral("M3"), 6).size(), 2u);
    // Waiter 6 also counts the till's pizza up.
    const int pizzaRow = logic->Basket_Rows(QStringLiteral("M3"), 6).front().Sub_Sequence;
    ASSERT_EQ(logic->Change_Row(QStringLiteral("M3"), 6, pizzaRow, TerminalOrderLogic::Row_Operation::Increase).Status,
              TerminalOrderLogic::Row_Outcome::Changed);

    const size_t before = printed.size();
    const TerminalOrderLogic::Execute_Result six = send(6);
    ASSERT_EQ(six.Status, O::Written);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Operator FROM ORDERS_H WHERE ORH_Sequence = ?"), {bill}).toInt(), 6);
    // Waiter 5's pasta stays in 5's basket: not sent by 6, nor under 6's name.
    EXPECT_EQ(Stored(bill), (Bill{{10, 2}, {11, 1}}));
    ASSERT_EQ(printed.size(), before + 1);
    for (const Work_Order_Sheet::Row& r : printed.back().Rows)
        EXPECT_NE(r.Item_Sequence, 12);
    EXPECT_EQ(logic->Basket_Rows(QStringLiteral("M3"), 5).size(), 2u);
    EXPECT_TRUE(logic->Check_Basket(QStringLiteral("M3"), 5).Changed);

    const TerminalOrderLogic::Execute_Result five = send(5);
    ASSERT_EQ(five.Status, O::Written);
    EXPECT_TRUE(five.Unsent.isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Operator FROM ORDERS_H WHERE ORH_Sequence = ?"), {bill}).toInt(), 5);
    // Each line once, the other waiter's kept as sent.
    EXPECT_EQ(Stored(bill), (Bill{{10, 2}, {11, 1}, {12, 1}}));
    ASSERT_EQ(printed.size(), before + 2);
    for (const Work_Order_Sheet::Row& r : printed.back().Rows)
        EXPECT_TRUE(r.Item_Sequence == 12 || !(r.Added || r.Qty_Changed || r.Canceled)) << r.Item_Sequence;
    EXPECT_EQ(Kitchen_Portions(), Stored_Portions(bill));
    EXPECT_EQ(storedGrand(bill), linesGrand(bill));

    // Both count the pizza up from what they loaded: the later one is told, and shown the bill as
    // stored, with what it did not send.
    ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 5, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
    ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 6, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
    for (const qint32 waiter : {5, 6}) {
        const int row = logic->Basket_Rows(QStringLiteral("M3"), waiter).front().Sub_Sequence;
        ASSERT_EQ(logic->Change_Row(QStringLiteral("M3"), waiter, row, TerminalOrderLogic::Row_Operation::Increase).Status,
                  TerminalOrderLogic::Row_Outcome::Changed);
    }
    ASSERT_EQ(send(6).Status, O::Written);
    const TerminalOrderLogic::Execute_Result late = send(5);
    EXPECT_EQ(late.Status, O::Line_Conflict);
    EXPECT_TRUE(late.Reloaded);
    // What waiter 5 added, not the count the basket held.
    EXPECT_EQ(late.Unsent, QStringList{QStringLiteral("1 x ") + treeItem(10).Description});
    EXPECT_EQ(Stored(bill), (Bill{{10, 3}, {11, 1}, {12, 1}}));
    EXPECT_FALSE(logic->Check_Basket(QStringLiteral("M3"), 5).Changed);
    EXPECT_EQ(logic->Basket_Rows(QStringLiteral("M3"), 5).size(), 3u);
    EXPECT_EQ(logic->Basket_Rows(QStringLiteral("M3"), 5).front().Quantity_2, 3.0);
    // Sending again no longer loops on the refusal.
    EXPECT_EQ(send(5).Status, O::Written);
    EXPECT_EQ(Stored(bill), (Bill{{10, 3}, {11, 1}, {12, 1}}));
    EXPECT_EQ(Kitchen_Portions(), Stored_Portions(bill));
}

// A merge, by a tap at the till or by the handheld, reaches the kitchen as the raise it is: the
// line keeps its identifier and the sheet lists it once as "MIK: +1", never as a cancellation
// and a new line.
TEST_P(HandheldBesideTillsTest, AMergeIsSentToTheKitchenAsARaise)
{
    bill = tableBill();
    open(*main.window, bill, Source::Dine_In);
    add(*main.lines, 10);
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    const qint32 id =
        db().scalar(QStringLiteral("SELECT ORD_Unique_Identifier FROM ORDERS_D WHERE ORD_Sequence = ?"), {bill}).toInt();
    const auto onlyARaise = [&](const char* by) {
        SCOPED_TRACE(by);
        ASSERT_FALSE(printed.empty());
        int listed = 0;
        for (const Work_Order_Sheet::Row& r : printed.back().Rows) {
            if (!(r.Added || r.Canceled || r.Qty_Changed || r.Property_Changed))
                continue;
            ++listed;
            EXPECT_EQ(r.Item_Sequence, 10);
            EXPECT_EQ(r.Unique_Identifier, id);
            EXPECT_FALSE(r.Added);
            EXPECT_FALSE(r.Canceled);
            EXPECT_TRUE(r.Qty_Changed);
            EXPECT_EQ(r.Change, 1.0f);
        }
        EXPECT_EQ(listed, 1);
    };

    open(*main.window, bill, Source::Dine_In);
    add(*main.lines, 10);
    ASSERT_EQ(main.lines->Line_Count(), 1);
    const size_t before = printed.size();
    ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
    ASSERT_EQ(printed.size(), before + 1);
    onlyARaise("a tap at the till");

    ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 5, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
    ASSERT_EQ(logic->Add_Item(entry(5, 10, "1", "1")).Status, TerminalOrderLogic::Add_Outcome::Added);
    ASSERT_EQ(logic->Basket_Rows(QStringLiteral("M3"), 5).size(), 1u);
    ASSERT_EQ(send(5).Status, TerminalOrderLogic::Execute_Outcome::Written);
    ASSERT_EQ(printed.size(), before + 2);
    onlyARaise("the handheld");

    EXPECT_EQ(Stored(bill), (Bill{{10, 3}}));
    EXPECT_EQ(Kitchen_Portions(), Stored_Portions(bill));
}

TEST_P(HandheldBesideTillsTest, ABasketOrAWindowWhoseBillWentElsewhereSaysWhere)
{
    enum class Went { Moved, Merged, Closed };
    const struct {
        const char* name;
        Went went;
        const char* sentence;
    } cases[] = {{"moved", Went::Moved, "Adisyon bu arada M5 masasına taşındı."},
                 {"merged", Went::Merged, "Adisyon bu arada M4 adisyonuna birleştirildi."},
                 {"closed", Went::Closed, "Adisyon bu arada başka bir terminalde kapatıldı."}};
    for (const auto& c : cases)
        for (const bool executing : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (executing ? ", then sent" : ", then opened again"));
            db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
            bill = tableBill();
            other = tableBill(QStringLiteral("M4"));
            open(*main.window, bill, Source::Dine_In);
            add(*main.lines, 10);
            ASSERT_EQ(main.window->Save_Order(false, false).Status, Outcome::Saved);
            open(*main.window, bill, Source::Dine_In);
            ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 5, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
            ASSERT_EQ(logic->Add_Item(entry(5, 12, "1", "1")).Status, TerminalOrderLogic::Add_Outcome::Added);
            add(*main.lines, 10);
            switch (c.went) {
            case Went::Moved:
                ASSERT_EQ(TableOperations::Move_Table_Bill(b.ctx->db(), QStringLiteral("M3"), QStringLiteral("M5")),
                          TableOperations::Outcome::Done);
                break;
            case Went::Merged:
                ASSERT_EQ(TableOperations::Merge_Table_Bills(b.ctx->db(), QStringLiteral("M4"), QStringLiteral("M3")),
                          TableOperations::Outcome::Done);
                break;
            case Went::Closed:
                b.ctx->db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = ?"), {bill});
                break;
            }
            const std::vector<Line> stored = StoredLines(bill);
            if (executing) {
                const TerminalOrderLogic::Execute_Result r = send(5);
                EXPECT_NE(r.Status, TerminalOrderLogic::Execute_Outcome::Written);
                EXPECT_EQ(r.Fate, QString::fromUtf8(c.sentence));
                EXPECT_FALSE(r.Reloaded);
                EXPECT_EQ(r.Unsent, QStringList{QStringLiteral("1 x ") + treeItem(12).Description});
            } else {
                const TerminalOrderLogic::Open_Result r = logic->Open_Table(QStringLiteral("M3"), 5, kNow);
                EXPECT_EQ(r.Status, TerminalOrderLogic::Open_Outcome::Bill_Gone);
                EXPECT_EQ(r.Fate, QString::fromUtf8(c.sentence));
                EXPECT_EQ(r.Unsent, QStringList{QStringLiteral("1 x ") + treeItem(12).Description});
            }
            // The basket is emptied, not offered again on the table; nothing was written.
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")).toInt(), 0);
            EXPECT_EQ(StoredLines(bill), stored);
            // The till that still shows the bill is refused, says where it went and shows it
            // stored, read-only, without the payment.
            if (c.went != Went::Moved) {
                const OrderWindowLogic::Result r = main.window->Save_Order(false, false);
                EXPECT_EQ(r.Status, Outcome::Closed_Elsewhere);
                EXPECT_EQ(r.Error, QString::fromUtf8(c.sentence));
                EXPECT_GE(main.window->current().Status, 8);
                EXPECT_FALSE(main.window->Checkout_Enabled(main.lines->GrandTotal()));
                EXPECT_FALSE(main.lines->editable());
                EXPECT_EQ(main.lines->Line_Count(), 1);
                // Read-only from now on: a change and a save again write nothing.
                add(*main.lines, 10);
                EXPECT_EQ(main.window->Save_Order(false, false).Status, Outcome::Closed_Elsewhere);
                EXPECT_EQ(StoredLines(bill), stored);
            }
            logic->Leave_Table(QStringLiteral("M3"), 5, false);
        }
}

// The main program's order editor beside the tills and the handheld, on a connection of its
// own, in the delivery style (one quantity, "Miktar"); its saves reach the kitchen through the
// main program's work list, kept with the tills' sheets.
class EveryWriterOneBillTest : public HandheldBesideTillsTest
{
protected:
    void SetUp() override
    {
        HandheldBesideTillsTest::SetUp();
        if (IsSkipped())
            return;
        // Each add is a line of its own (a merge is tested above).
        for (TavloContext* c : {ctx.get(), b.ctx.get(), hh.ctx.get()})
            c->POS.Merge_Order_Items = false;
        ed = second();
        ed.ctx->Terminal_ID = QStringLiteral("PRAVIK");
        ed.ctx->Decoded.Work_Order_Printing_Style = 1;
        ed.ctx->Decoded.Work_Order_Printer = QStringLiteral("Mutfak");
        ed.ctx->Profile.Units[1].Buttons = hh.ctx->Profile.Units[1].Buttons;
        sheets = std::make_unique<OrderKitchenSheets>(*ed.ctx, KitchenWorkList::Hooks{});
        OrderEditLogic::Environment e;
        e.Db = &ed.ctx->db();
        e.Terminal_ID = ed.ctx->Terminal_ID;
        e.Now = [] { return kNow; };
        e.Lines.Quantity_Formula = QStringLiteral("Q=1");
        e.Lines.Profile = &ed.ctx->Profile;
        e.Kitchen_Changes = [this](long order, bool cancelled) {
            Kitchen_Take_Owed(sheets->Work_List(), ed.ctx->db(), qint32(order), printed);
            if (const auto sheet = sheets->Work_List().Prepare_Sent_Changes(qint32(order), cancelled))
                Kitchen_Take(sheets->Work_List(), ed.ctx->db(), *sheet, printed);
        };
        // Wired as the main program wires them: the sheet compared in the save's (or the web
        // change's) transaction, owed with it, and taken by the printer after the commit.
        e.Prepare_Kitchen = [this](long order, bool cancelled) { return sheets->Prepare(order, cancelled); };
        e.Print_Kitchen = [this](const Prepared_Work_Orders& sheet) {
            Kitchen_Take(sheets->Work_List(), ed.ctx->db(), dynamic_cast<const Work_Order_Sheet&>(sheet), printed);
        };
        editor = std::make_unique<OrderEditLogic>(e);
        editor->Ask.Confirm_Delete = [](const QString&) { return true; };
        // The web ordering service's changes come in on the main program's connection; their
        // kitchen sheets go out as the editor's do.
        web.db = &ed.ctx->db();
        web.Now = [] { return kNow; };
        web.Orders.db = web.db;
        web.Quantity_Formula = e.Lines.Quantity_Formula;
        web.Profile = &ed.ctx->Profile;
        web.Terminal_ID = ed.ctx->Terminal_ID;
        web.Log = [](const QString& place, const QString& text) {
            ADD_FAILURE() << place.toStdString() << ": " << text.toStdString();
        };
        web.Kitchen_Changes = e.Kitchen_Changes;
        web.Prepare_Kitchen = e.Prepare_Kitchen;
        web.Print_Kitchen = e.Print_Kitchen;
    }
    void TearDown() override
    {
        editor.reset();
        sheets.reset();
        ed = {};
        HandheldBesideTillsTest::TearDown();
    }

    // Every writer reads each stored line as its portion, count and amount; the header is the
    // lines' sum and the kitchen holds the stored lines.
    void Every_Writer_Reads(qint32 order, Source source = Source::Dine_In)
    {
        const std::vector<Line> stored = StoredLines(order);
        Money sum;
        for (const Line& l : stored)
            sum += l.total;
        EXPECT_EQ(storedGrand(order), sum);
        EXPECT_EQ(Kitchen_Portions(), Stored_Portions(order));

        open(*b.window, order, source);
        ASSERT_EQ(size_t(b.lines->Line_Count()), stored.size());
        ASSERT_TRUE(editor->Load_Order(order));
        ASSERT_EQ(size_t(editor->Lines.Count()), stored.size());
        // A handheld reads table bills only.
        const bool table = source == Source::Dine_In;
        std::vector<HandheldPages::Basket_Row> rows;
        if (table) {
            ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 9, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
            rows = logic->Basket_Rows(QStringLiteral("M3"), 9);
            ASSERT_EQ(rows.size(), stored.size());
        }
        for (size_t i = 0; i < stored.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            const Line& l = stored[i];
            const auto& till = b.lines->lines()[i];
            EXPECT_EQ(till.Item.Sequence, l.item);
            EXPECT_FLOAT_EQ(till.Qty_1, l.qty1);
            EXPECT_FLOAT_EQ(till.Qty_2, l.qty2);
            EXPECT_EQ(till.Gross_Amount, l.total);
            if (table) {
                EXPECT_FLOAT_EQ(float(rows[i].Quantity_1), l.qty1);
                EXPECT_FLOAT_EQ(float(rows[i].Quantity_2), l.qty2);
                EXPECT_EQ(rows[i].Total_Price, l.total);
            }
            const OrderEditLines& lines = editor->Lines;
            const int count = lines.Shown_Column(int(i), OrderQuantities::Shown_Quantity::First);
            ASSERT_GE(count, 0);
            EXPECT_FLOAT_EQ(lines.Line(int(i)).Quantities[size_t(count)], l.qty2);
            EXPECT_FLOAT_EQ(lines.Line(int(i)).Quantities[0], l.qty1);
            EXPECT_EQ(lines.Line(int(i)).Total, l.total);
            EXPECT_GE(l.total, Money());
        }
        EXPECT_EQ(b.lines->GrandTotal(), sum);
        EXPECT_EQ(editor->Lines.Total(), sum);
        if (table)
            logic->Leave_Table(QStringLiteral("M3"), 9, false);
    }

    enum class Action { Add, Plus, Count, Delete, Reprice };

    // The editor loads the bill, takes the action on stored line `line` and saves. An add enters
    // `item` (of portion `portion` when sold by portions) with `count`; a count sets 5; a reprice
    // moves the customer's region to the second rank and the card to 10 %.
    void Edit_In_Editor(qint32 order, Action action, int line, int item, const char* portion, float count,
                        qint32 customer)
    {
        ASSERT_TRUE(editor->Load_Order(order));
        OrderEditLines& lines = editor->Lines;
        switch (action) {
        case Action::Add: {
            const int row = lines.Enter_Item(lines.Count(), treeItem(item).User_Code);
            ASSERT_GE(row, 0);
            if (item == 11)
                ASSERT_TRUE(lines.Set_Portion_Text(row, QString::fromUtf8(portion)));
            lines.Set_Quantity(row, lines.Shown_Column(row, OrderQuantities::Shown_Quantity::First), count);
            break;
        }
        case Action::Plus:
        case Action::Count: {
            const int column = lines.Shown_Column(line, OrderQuantities::Shown_Quantity::First);
            const float now = lines.Line(line).Quantities[size_t(column)];
            lines.Set_Quantity(line, column, action == Action::Plus ? now + 1 : 5);
            break;
        }
        case Action::Delete:
            lines.Remove_Line(line);
            break;
        case Action::Reprice:
            db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Price_Range = 1 WHERE RGN_Code = 'R9'"));
            db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 10 WHERE CST_Sequence = ?"), {customer});
            editor->Customer_Selected(editor->Header.Customer);
            break;
        }
        editor->Mark_Changed();
        const OrderEditLogic::Result r = editor->Save_Order();
        ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    }
    // The counts the stored lines should have after the action (`added` by an add), and the
    // stored lines checked against them: every line of `item` and `portion`.
    void Expect_Counts(qint32 order, std::vector<float>& counts, Action action, size_t at, float added, int item,
                       float portion)
    {
        switch (action) {
        case Action::Add: counts.push_back(added); break;
        case Action::Plus: counts[at] += 1; break;
        case Action::Count: counts[at] = 5; break;
        case Action::Delete: counts.erase(counts.begin() + std::ptrdiff_t(at)); break;
        case Action::Reprice: break;
        }
        const std::vector<Line> stored = StoredLines(order);
        ASSERT_EQ(stored.size(), counts.size());
        for (size_t i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(stored[i].item, item);
            EXPECT_FLOAT_EQ(stored[i].qty1, portion);
            EXPECT_FLOAT_EQ(stored[i].qty2, counts[i]);
            EXPECT_FLOAT_EQ(stored[i].qty6, chargedAs(item, portion, counts[i]));
        }
    }

    // The web ordering service changes the bill it was last given: an upload records its lines
    // (each line's nine fields are its stored columns), then a change comes back with line
    // `line` raised by one or set to 5 or left out, or a line of `item` and `portion` added with
    // `count`. A changed or added line is priced as the service prices it: the price of one unit
    // by its quantity, with the line's discount ratio.
    void Change_On_The_Web(qint32 order, Action action, int line, int item, float portion, float count)
    {
        Database& wdb = *web.db;
        ZestroUploadedLines::Record_Stored(wdb, order);
        struct Sent {
            int sub = 0, item = 0;
            Money vat, total, discount, unit;
            float q1 = 0, q2 = 0, q3 = 0, vatRatio = 0;
            int ratio = 0;
            bool included = true;
        };
        std::vector<Sent> sent;
        QSqlQuery q = wdb.query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Total_VAT, ORD_Total_Price, "
                                               "ORD_Total_Discount, ORD_Unit_Price, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, "
                                               "ORD_VAT_Ratio, ORD_Discount_Ratio, ORD_VAT_Included FROM ORDERS_D "
                                               "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                                {order});
        while (q.next())
            sent.push_back({q.value(0).toInt(), q.value(1).toInt(), Money::fromVariant(q.value(2)),
                            Money::fromVariant(q.value(3)), Money::fromVariant(q.value(4)), Money::fromVariant(q.value(5)),
                            q.value(6).toFloat(), q.value(7).toFloat(), q.value(8).toFloat(), q.value(9).toFloat(),
                            q.value(10).toInt(), SqlDialect::readBool(q.value(11))});
        const auto price = [this](Sent& s) {
            LinePricing::Line_Input in;
            in.Unit_Price = s.unit;
            in.Quantity = chargedAs(s.item, s.q1, s.q2);
            in.Ratio_Discount = true;
            in.Discount_Ratio = s.ratio;
            in.VAT_Ratio = s.vatRatio;
            in.VAT_Included = s.included;
            const LinePricing::Line_Amounts a = LinePricing::Price_Line(in, LinePricing::Rule_Set::Point_Of_Sale);
            s.total = a.Total;
            s.vat = a.VAT;
            s.discount = a.Discount;
        };
        const size_t at = size_t(line);
        switch (action) {
        case Action::Add: {
            const ModuleItemTree::Tree_Item& t = treeItem(item);
            Sent s;
            s.sub = sent.empty() ? 1 : sent.back().sub + 1;
            s.item = item;
            s.unit = ModuleOrderHandler::Portion_Price(t, portion, ctx->Profile);
            s.q1 = portion;
            s.q2 = count;
            s.vatRatio = float(t.VAT_Ratio);
            s.included = t.VAT_Included;
            price(s);
            sent.push_back(s);
            break;
        }
        case Action::Plus:
        case Action::Count:
            ASSERT_LT(at, sent.size());
            sent[at].q2 = action == Action::Plus ? sent[at].q2 + 1 : 5;
            price(sent[at]);
            break;
        case Action::Delete:
            ASSERT_LT(at, sent.size());
            sent.erase(sent.begin() + std::ptrdiff_t(at));
            break;
        case Action::Reprice:
            FAIL() << "the service reprices nothing";
        }
        const auto number = [](double v) { return QString::number(v, 'f', 2); };
        QString details;
        for (const Sent& s : sent)
            details += QStringLiteral("[%1,%2,%3,%4,%5,%6,%7,%8,%9]")
                           .arg(s.sub)
                           .arg(s.item)
                           .arg(ZestroOrders::Two_Decimals(s.vat), ZestroOrders::Two_Decimals(s.total), number(s.q1),
                                number(s.q2), number(s.q3), ZestroOrders::Two_Decimals(s.discount))
                           .arg(s.ratio);
        const size_t sheetsBefore = printed.size();
        const float before = action == Action::Plus || action == Action::Count ? StoredLines(order)[at].qty2 : 0;
        const ZestroChanges::Order_Change_Outcome outcome = ZestroChanges::Apply_Order_Change(
            web, QStringLiteral("{CHANGED-ORDER:(%1)&DET-CHANGED:(1)&ORD-DTLS:(%2)}").arg(order).arg(details));
        ASSERT_EQ(outcome.Status, ZestroChanges::Order_Change_Outcome::Applied);
        // One sheet; a raised or counted line is the same line to the cook ("MIK: +n"), the
        // others are shown unchanged.
        ASSERT_EQ(printed.size(), sheetsBefore + 1);
        if (action == Action::Plus || action == Action::Count) {
            std::vector<Work_Order_Sheet::Row> changed;
            for (const Work_Order_Sheet::Row& r : printed.back().Rows)
                if (r.Added || r.Canceled || r.Qty_Changed || r.Property_Changed)
                    changed.push_back(r);
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_TRUE(changed[0].Qty_Changed && !changed[0].Added && !changed[0].Canceled);
            EXPECT_FLOAT_EQ(changed[0].Change, sent[at].q2 - before);
        }
    }

    Workstation ed;
    std::unique_ptr<OrderKitchenSheets> sheets;
    std::unique_ptr<OrderEditLogic> editor;
    ZestroChanges::Context web;
};

// Every writer that can act on a table bill (two tills, a handheld, the main program's editor,
// a change from the web ordering service) × every kind of line (a piece, each portion, a
// weighed one) × every action (add, "+1", a count changed in the editor or on the web, a delete,
// a reprice at a rank change with a 10 % customer): after each
// step every other writer reads the same quantity and amount, the header is the lines' sum, the
// kitchen's sheets replayed are the stored lines, and the till collects what is stored.
TEST_P(EveryWriterOneBillTest, EveryWriterEveryLineEveryAction)
{
    struct Kind {
        const char* name;
        int item;
        float portion; // a piece's and a weighed line's is 1
        float count;   // as added
        const char* sent; // the handheld's portion
    };
    const Kind kinds[] = {
        {"piece", 10, 1, 1, ""},     {"Yarım", 11, 0.5f, 1, "0.5"}, {"Tam", 11, 1, 1, "1"},
        {"1,5", 11, 1.5f, 1, "1.5"}, {"Duble", 11, 2, 1, "2"},      {"weighed", 13, 1, 0.75f, ""},
    };
    enum class Writer { Till, Other_Till, Handheld, Editor, Web };
    struct Step {
        Writer writer;
        Action action;
        int line; // 0-based, as stored
    };
    // One bill per kind, each step on what the last one stored.
    const Step steps[] = {
        {Writer::Till, Action::Add, 0},      {Writer::Handheld, Action::Plus, 0}, {Writer::Other_Till, Action::Plus, 0},
        {Writer::Editor, Action::Count, 0},  {Writer::Till, Action::Plus, 0},     {Writer::Handheld, Action::Add, 1},
        {Writer::Editor, Action::Add, 2},    {Writer::Editor, Action::Plus, 1},   {Writer::Handheld, Action::Plus, 2},
        {Writer::Editor, Action::Delete, 1}, {Writer::Editor, Action::Reprice, 0}, {Writer::Other_Till, Action::Plus, 0},
        {Writer::Handheld, Action::Plus, 1}, {Writer::Till, Action::Delete, 1},   {Writer::Editor, Action::Count, 0},
        {Writer::Web, Action::Plus, 0},      {Writer::Web, Action::Add, 1},       {Writer::Till, Action::Plus, 1},
        {Writer::Web, Action::Count, 1},     {Writer::Handheld, Action::Plus, 1}, {Writer::Editor, Action::Plus, 0},
        {Writer::Web, Action::Plus, 1},      {Writer::Web, Action::Delete, 0},    {Writer::Other_Till, Action::Plus, 0},
    };
    const char* writers[] = {"till", "other till", "handheld", "editor", "web"};
    const char* actions[] = {"add", "+1", "count", "delete", "reprice"};
    const qint32 tableCustomer = ModuleTavlo::Get_Table_Customer(*ctx, QStringLiteral("M3"), kNow.date());
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Description, RGN_Price_Range, "
                                "RGN_Default_Item, RGN_Owner_Employee, RGN_MDP_Group) VALUES ('R9', 0, 'Bahçe', 0, 0, 0, 0)"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Region_Code = 'R9', CST_Discount_Ratio_1 = 0 WHERE CST_Sequence = ?"),
                 {tableCustomer});
    for (const Kind& k : kinds) {
        db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Price_Range = 0 WHERE RGN_Code = 'R9'"));
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Discount_Ratio_1 = 0 WHERE CST_Sequence = ?"), {tableCustomer});
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
        printed.clear();
        bill = tableBill();
        std::vector<float> counts; // the expected count of each stored line
        int n = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(k.name) + ", step " + std::to_string(++n) + ": " + writers[int(s.writer)] + " " +
                         actions[int(s.action)]);
            const size_t at = size_t(s.line);
            switch (s.writer) {
            case Writer::Till:
            case Writer::Other_Till: {
                Attached a = attach(s.writer == Writer::Till ? *ctx : *b.ctx);
                open(*a.window, bill, Source::Dine_In);
                if (s.action == Action::Add) {
                    a.lines->AddToOrderList(cat(k.item), idx(k.item), k.count, k.portion);
                } else {
                    a.lines->Select_Line(s.line);
                    ASSERT_TRUE(a.lines->Button_Action(s.action == Action::Plus ? 0 : 5));
                }
                ASSERT_EQ(a.window->Save_Order(false, false).Status, Outcome::Saved);
                break;
            }
            case Writer::Handheld: {
                ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 5, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
                if (s.action == Action::Add) {
                    const QString count = k.item == 13 ? QStringLiteral("0.75") : QStringLiteral("1");
                    ASSERT_EQ(logic->Add_Item(entry(5, k.item, count.toLatin1().constData(), k.sent)).Status,
                              TerminalOrderLogic::Add_Outcome::Added);
                } else {
                    const int row = logic->Basket_Rows(QStringLiteral("M3"), 5)[at].Sub_Sequence;
                    ASSERT_EQ(logic->Change_Row(QStringLiteral("M3"), 5, row,
                                                s.action == Action::Plus ? TerminalOrderLogic::Row_Operation::Increase
                                                                         : TerminalOrderLogic::Row_Operation::Delete)
                                  .Status,
                              TerminalOrderLogic::Row_Outcome::Changed);
                }
                ASSERT_EQ(send(5).Status, TerminalOrderLogic::Execute_Outcome::Written);
                break;
            }
            case Writer::Editor:
                ASSERT_NO_FATAL_FAILURE(Edit_In_Editor(bill, s.action, s.line, k.item, k.name, k.count, tableCustomer));
                break;
            case Writer::Web:
                ASSERT_NO_FATAL_FAILURE(Change_On_The_Web(bill, s.action, s.line, k.item, k.portion, k.count));
                break;
            }
            ASSERT_NO_FATAL_FAILURE(Expect_Counts(bill, counts, s.action, at, k.count, k.item, k.portion));
            Every_Writer_Reads(bill);
        }
        // Another till collects what is stored.
        open(*b.window, bill, Source::Dine_In);
        const Money grand = storedGrand(bill);
        EXPECT_EQ(b.lines->GrandTotal(), grand);
        EXPECT_EQ(Collect_At_Other_Till(), grand);
        EXPECT_EQ(storedGrand(bill), grand);
    }
}

// A bill the platform made (a piece and a whole portion, the only one it sells), confirmed and
// sent to the kitchen, acted on by the main program's editor (a count, "+1", an add, a delete, a
// reprice) and by a till ("+1"):
// after each step a till and the editor read the same quantity and amount, the header is the
// lines' sum, the kitchen's sheets replayed are the stored lines, and a till collects what is
// stored.
TEST_P(EveryWriterOneBillTest, APlatformOrderChangedInTheEditorReadsAlikeEverywhere)
{
    db().execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                "CRF_Internal_SubSequence) VALUES (1, 'PP', 10, 0), (1, 'PK', 11, 0)"));
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Description, RGN_Price_Range, "
                                "RGN_Default_Item, RGN_Owner_Employee, RGN_MDP_Group) VALUES ('R9', 0, 'Bahçe', 0, 0, 0, 0)"));
    ModuleYemekSepeti::Client platform{ModuleYemekSepeti::Service{}};
    PlatformPanelLogic importer(*ctx, platform);
    struct Kind {
        const char* name;
        int item;
        const char* code;
    };
    const Kind kinds[] = {{"piece", 10, "PP"}, {"Tam", 11, "PK"}};
    struct Step {
        bool till; // else the editor
        Action action;
        int line; // 0-based, as stored
    };
    const Step steps[] = {
        {false, Action::Count, 0},  {true, Action::Plus, 0},     {false, Action::Plus, 0},
        {false, Action::Add, 1},    {true, Action::Plus, 1},     {false, Action::Delete, 0},
        {false, Action::Reprice, 0}, {true, Action::Plus, 0},    {false, Action::Count, 0},
    };
    const char* actions[] = {"add", "+1", "count", "delete", "reprice"};
    int imported = 0;
    for (const Kind& k : kinds) {
        db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Price_Range = 0 WHERE RGN_Code = 'R9'"));
        printed.clear();
        const Money price = ModuleOrderHandler::Portion_Price(treeItem(k.item), 1, ctx->Profile);
        platform.Received_Platform_Order = Platform_Order_Of(QStringLiteral("HER-YAZAN-%1").arg(++imported),
                                                             QString::fromLatin1(k.code), QString::fromLatin1(k.name),
                                                             price, false);
        bill = importer.Import_Platform_Order();
        ASSERT_GT(bill, 0);
        // Confirmed at the till: status 2, and the kitchen gets the order.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 2 WHERE ORH_Sequence = ?"), {bill});
        mine->Print_Work_Orders(bill, false, false, mine->Prepare_Work_Orders(bill, false).get());
        const qint32 customer =
            db().scalar(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {bill}).toInt();
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Region_Code = 'R9', CST_Discount_Ratio_1 = 0 "
                                    "WHERE CST_Sequence = ?"),
                     {customer});
        std::vector<float> counts{1};
        {
            SCOPED_TRACE(std::string(k.name) + ", imported");
            Every_Writer_Reads(bill, Source::Dine_Out);
        }
        int n = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(k.name) + ", step " + std::to_string(++n) + (s.till ? ": till " : ": editor ") +
                         actions[int(s.action)]);
            const size_t at = size_t(s.line);
            if (s.till) {
                Attached a = attach(*ctx);
                open(*a.window, bill, Source::Dine_Out);
                a.lines->Select_Line(s.line);
                ASSERT_TRUE(a.lines->Button_Action(0));
                ASSERT_EQ(a.window->Save_Order(false, false).Status, Outcome::Saved);
            } else {
                ASSERT_NO_FATAL_FAILURE(Edit_In_Editor(bill, s.action, s.line, k.item, k.name, 1, customer));
            }
            ASSERT_NO_FATAL_FAILURE(Expect_Counts(bill, counts, s.action, at, 1, k.item, 1));
            Every_Writer_Reads(bill, Source::Dine_Out);
        }
        // Another till collects what is stored.
        open(*b.window, bill, Source::Dine_Out);
        const Money grand = storedGrand(bill);
        EXPECT_EQ(b.lines->GrandTotal(), grand);
        EXPECT_EQ(Collect_At_Other_Till(), grand);
        EXPECT_EQ(storedGrand(bill), grand);
    }
}

// "Yarım", "1,5", "Duble" and a weight of 250 g (a unit of quick buttons, as the shipped
// kilogram), each bill written by one writer: the till's slip, the till's line list and the
// kitchen's sheet read the portion as the portion and the weight as the weight, and every writer
// stores the weight one way (1 and the amount).
TEST_P(EveryWriterOneBillTest, APortionAndAWeightReadAlikeOnTheSlipTheListAndTheKitchen)
{
    for (TavloContext* c : {ctx.get(), b.ctx.get(), hh.ctx.get(), ed.ctx.get()}) {
        ModuleLocalization::Unit_Record& kg = c->Profile.Units[3];
        kg.Has_Buttons = true;
        kg.Buttons = {{QStringLiteral("250 g"), 0.25}, {QStringLiteral("500 g"), 0.5}};
        kg.FORMAT = QStringLiteral("#0.000");
        c->Profile.Units[1].FORMAT = QStringLiteral("#0.0");
        c->Profile.Units[0].FORMAT = QStringLiteral("#0");
    }
    // A slip of the line columns only.
    PrintTemplate::Template t;
    t.Form_Type = 4;
    t.Fields.fill(PrintTemplate::Empty_Field());
    const int codes[] = {401, 407, 408, 409};
    for (size_t i = 0; i < std::size(codes); ++i)
        t.Fields[i] = textField(codes[i], 40, 10 + 20 * int(i), 20, 30);
    const QString slipPath = QDir(testDb().folder()).filePath(QStringLiteral("SIPARIS.PVF"));
    {
        QFile f(slipPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PrintTemplate::Write(t));
    }
    ctx->POS.Order_Fiche_Template = slipPath;
    clsOrderPrinting slip(*ctx);
    slip.Set_Wait_Ms(0);
    TemplatePrinting sheetEngine;
    ModuleWorkShopList kitchen(*ctx, sheetEngine);

    struct Kind {
        int item;
        const char* caption; // the editor's "Porsiyon/Ölçü"
        float portion;       // the till's and the handheld's portion, or the weight
    };
    const Kind kinds[] = {{11, "Yarım", 0.5f}, {11, "1,5", 1.5f}, {11, "Duble", 2}, {13, "0,250", 0.25f}};
    using Texts = std::vector<std::pair<QString, QString>>;
    const Texts want = {{QString(), QStringLiteral("1")},
                        {QStringLiteral("0,5"), QStringLiteral("1")},
                        {QStringLiteral("1,5"), QStringLiteral("1")},
                        {QStringLiteral("2,0"), QStringLiteral("1")},
                        {QString(), QStringLiteral("0,250")}};
    enum class Writer { Till, Handheld, Editor, Web };
    const char* names[] = {"till", "handheld", "editor", "web"};
    for (const Writer writer : {Writer::Till, Writer::Handheld, Writer::Editor, Writer::Web}) {
        SCOPED_TRACE(names[int(writer)]);
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
        printed.clear();
        bill = tableBill();
        {
            // The bill's first line, a piece, sent to the kitchen by the till: the kitchen then
            // follows every writer's change.
            Attached a = attach(*ctx);
            open(*a.window, bill, Source::Dine_In);
            a.lines->AddToOrderList(cat(10), idx(10), 1, 1);
            ASSERT_EQ(a.window->Save_Order(false, false).Status, Outcome::Saved);
        }
        switch (writer) {
        case Writer::Till: {
            Attached a = attach(*ctx);
            open(*a.window, bill, Source::Dine_In);
            // A portion button gives (1, portion); a weight's button gives (amount, 1).
            for (const Kind& k : kinds)
                k.item == 11 ? a.lines->AddToOrderList(cat(11), idx(11), 1, k.portion)
                             : a.lines->AddToOrderList(cat(13), idx(13), k.portion, 1);
            ASSERT_EQ(a.window->Save_Order(false, false).Status, Outcome::Saved);
            break;
        }
        case Writer::Handheld: {
            ASSERT_EQ(logic->Open_Table(QStringLiteral("M3"), 5, kNow).Status, TerminalOrderLogic::Open_Outcome::Loaded);
            for (const Kind& k : kinds) {
                const QByteArray value = QByteArray::number(double(k.portion));
                // The weight as the measured amount of one piece.
                const auto e = k.item == 11 ? entry(5, 11, "1", value.constData())
                                            : entry(5, 13, "1", "0", value.constData());
                ASSERT_EQ(logic->Add_Item(e).Status, TerminalOrderLogic::Add_Outcome::Added);
            }
            ASSERT_EQ(send(5).Status, TerminalOrderLogic::Execute_Outcome::Written);
            break;
        }
        case Writer::Editor: {
            ASSERT_TRUE(editor->Load_Order(bill));
            OrderEditLines& lines = editor->Lines;
            for (const Kind& k : kinds) {
                const int row = lines.Enter_Item(lines.Count(), treeItem(k.item).User_Code);
                ASSERT_GE(row, 0);
                ASSERT_TRUE(lines.Set_Portion_Text(row, QString::fromUtf8(k.caption)));
            }
            editor->Mark_Changed();
            const OrderEditLogic::Result r = editor->Save_Order();
            ASSERT_TRUE(r.ok()) << r.Message.toStdString();
            // Opened again, the weight's "Porsiyon/Ölçü" still takes a value.
            ASSERT_TRUE(editor->Load_Order(bill));
            EXPECT_GE(lines.Shown_Column(4, OrderQuantities::Shown_Quantity::Portion), 0);
            EXPECT_FLOAT_EQ(lines.Line(4).Quantities[size_t(lines.Shown_Column(4, OrderQuantities::Shown_Quantity::First))],
                            0.25f);
            break;
        }
        case Writer::Web:
            for (size_t i = 0; i < std::size(kinds); ++i)
                ASSERT_NO_FATAL_FAILURE(
                    Change_On_The_Web(bill, Action::Add, int(i) + 1, kinds[i].item, kinds[i].portion, 1));
            break;
        }
        const std::vector<Line> stored = StoredLines(bill);
        ASSERT_EQ(stored.size(), std::size(kinds) + 1);
        EXPECT_FLOAT_EQ(stored[4].qty1, 1);
        EXPECT_FLOAT_EQ(stored[4].qty2, 0.25f);
        EXPECT_FLOAT_EQ(stored[4].qty6, 0.25f);

        // The slip.
        slip.Prepare_Order_Fiche(bill);
        ASSERT_TRUE(slip.Prepared());
        std::map<int, std::pair<QString, QString>> slipRows;
        for (const PrintForms::Field_Value& v : slip.Engine().Values()) {
            if (v.Code == 408)
                slipRows[v.Row].first = v.Value;
            else if (v.Code == 409)
                slipRows[v.Row].second = v.Value;
        }
        Texts slipTexts;
        for (const auto& [row, texts] : slipRows)
            slipTexts.push_back(texts);
        EXPECT_EQ(slipTexts, want);

        // The till's line list, and its pieces: one a line.
        open(*b.window, bill, Source::Dine_In);
        ASSERT_EQ(b.lines->Line_Count(), 5);
        Texts listed;
        for (int i = 0; i < 5; ++i) {
            const OrderQuantities::Shown_Columns c = b.lines->Quantity_Texts(b.lines->lines()[size_t(i)]);
            listed.emplace_back(c.Portion, c.Quantity);
        }
        EXPECT_EQ(listed, want);
        EXPECT_EQ(b.lines->PiecesCount(), 5);

        // The kitchen's sheets, every new line as the cook reads it.
        Texts cooked;
        for (const Work_Order_Sheet& sheet : printed) {
            sheetEngine.Initialize_Values_List();
            ASSERT_TRUE(kitchen.Fill_Work_Order(sheet, ModuleWorkShopList::kNoCategoryFilter));
            std::map<int, std::pair<QString, QString>> rows;
            for (const PrintForms::Field_Value& v : sheetEngine.Values()) {
                if (v.Code == 608)
                    rows[v.Row].first = v.Value;
                else if (v.Code == 609)
                    rows[v.Row].second = v.Value;
            }
            for (const auto& [row, texts] : rows)
                cooked.push_back(texts);
        }
        EXPECT_EQ(cooked, want);
    }
}

ORDOLIN_ENGINE_TESTS(TwoTillsTest);
ORDOLIN_ENGINE_TESTS(HandheldBesideTillsTest);
ORDOLIN_ENGINE_TESTS(EveryWriterOneBillTest);

} // namespace
