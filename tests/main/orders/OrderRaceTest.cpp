#include "OrderEditFixture.h"

#include "LockWaits.h"
#include "ModuleSequencer.h"
#include "StockEditLogic.h"
#include "Worker.h"

#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace {

// Work on a thread of its own, as another workstation does it; joined at the latest when dropped.
class RaceThread
{
public:
    explicit RaceThread(std::function<void()> work)
        : m_thread([this, work = std::move(work)] {
              try {
                  work();
              } catch (const std::exception& e) {
                  m_failure = e.what();
              }
              m_done = true;
          })
    {
    }
    ~RaceThread()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool done() const { return m_done; }
    // What went wrong there, empty when nothing did.
    std::string join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_failure;
    }

private:
    std::atomic<bool> m_done{false};
    std::string m_failure;
    std::thread m_thread; // last: it starts once the rest is made
};

// Several workstations saving orders and stock fiches at once, each through its own editor on
// its own connection: the customer's totals, the lines of one order, the closing of an order,
// and the keys of two kinds of save.
class OrderRaceTest : public OrderEditFixture
{
protected:
    void SetUp() override
    {
        OrderEditFixture::SetUp();
        if (IsSkipped())
            return;
        // The counters, as the programs' start-up check makes them.
        ModuleSequencer::Check_Sequencer(db());
        observer = testDb().openAnother();
    }
    void TearDown() override
    {
        observer.reset();
        OrderEditFixture::TearDown();
    }

    // An order editor of another workstation on a connection of its own: made, used and
    // dropped on one thread. It saves a closed order when asked.
    struct Workstation {
        std::unique_ptr<Database> connection;
        std::unique_ptr<OrderEditLogic> editor;
        qint64 backend = 0;
    };
    std::unique_ptr<Workstation> workstation(const QString& terminal)
    {
        auto w = std::make_unique<Workstation>();
        w->connection = testDb().openAnother();
        w->backend = LockWaits::backendOf(*w->connection);
        Database* connection = w->connection.get();
        w->editor = makeEditor(0, [&](OrderEditLogic::Environment& e) {
            e.Db = connection;
            e.Router = nullptr;
            e.Books.Write_Log = {};
            e.Terminal_ID = terminal;
            e.Statement_Hook = {};
        });
        w->editor->Ask.Save_Closed_Order = [] { return true; };
        return w;
    }
    // The fixture's workstation with an editor that runs `pause` once, at the first statement of
    // a save or deletion where `when` holds.
    std::unique_ptr<OrderEditLogic> pausingEditor(std::function<bool()> when, std::function<void()> pause)
    {
        auto paused = std::make_shared<bool>(false);
        return makeEditor(0, [&](OrderEditLogic::Environment& e) {
            e.Statement_Hook = [paused, when, pause](int) {
                if (!*paused && when()) {
                    *paused = true;
                    pause();
                }
            };
        });
    }
    std::unique_ptr<StockEditLogic> stockEditor(Database& connection)
    {
        StockEditLogic::Environment e;
        e.Db = &connection;
        e.Books = env;
        e.Books.Write_Log = {};
        e.Auto_Assigned_Account = kAutoAccount;
        e.Today = [] { return kNow.date(); };
        return std::make_unique<StockEditLogic>(e);
    }

    // A stored open order of a customer with one line, two of S11.
    long openOrder(long customer)
    {
        editor->Start_New_Order();
        editor->Header.Customer = customer;
        editor->Customer_Selected(customer);
        const int row = editor->Lines.Count();
        editor->Lines.Enter_Item(row, QStringLiteral("S11"));
        editor->Lines.Set_Quantity(row, 0, 2);
        const OrderEditLogic::Result r = editor->Save_Order();
        EXPECT_TRUE(r.ok()) << r.Message.toStdString();
        return editor->Current_Order();
    }
    static OrderEditLogic::Result deliver(OrderEditLogic& e, long order)
    {
        e.Load_Order(order);
        e.Header.Courier = 3;
        return e.Deliver();
    }
    // A new posted stock fiche (type 1) of an account with one line of S11.
    static StockEditLogic::Result newStockFiche(StockEditLogic& e, long account, float quantity)
    {
        e.Start_New_Fiche();
        e.Apply_Fiche_Type(1);
        e.Header.Account = account;
        e.Header.Warehouse_1 = 1;
        const int row = e.Lines.Count();
        e.Lines.Enter_Item(row, QStringLiteral("S11"));
        e.Lines.Set_Quantity(row, quantity);
        e.Mark_Changed();
        return e.Save_Stock();
    }
    // Appends a line of S11 whose first quantity tells it apart.
    static void appendLine(OrderEditLogic& e, float quantity)
    {
        const int row = e.Lines.Count();
        e.Lines.Enter_Item(row, QStringLiteral("S11"));
        e.Lines.Set_Quantity(row, 0, quantity);
        e.Mark_Changed();
    }

    // Whether the order's voucher is written, as the connection of the fixture's workstation
    // (inside its save) sees it; `andNoFiche`: and its stock fiche not yet.
    bool voucherWritten(long order, bool andNoFiche = false)
    {
        const QVariantList key{qlonglong(order)};
        return count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Source_Record_Type = 'ORDERS' "
                                    "AND VCH_Source_Record_Sequence = ?"),
                     key)
                   > 0
               && (!andNoFiche || count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Source_Order = ?"), key) == 0);
    }
    // Waits until the work of another thread waits for a lock that this test holds, or has
    // ended; true when it waits. On the server its backend is known once `started`; on SQLite
    // any writer waiting for the write turn is it (already while its connection opens).
    bool waitsForUs(const RaceThread& other, const std::atomic<qint64>& backend, const std::atomic<bool>& started)
    {
        const bool sqlite = testDb().engine() == Engine::Sqlite;
        bool waits = false;
        LockWaits::waitUntil(
            [&] { return (sqlite || started) && (waits = LockWaits::waiting(testDb(), *observer, backend)); },
            [&] { return other.done(); });
        return waits;
    }

    // A customer's totals are its carried values plus the sums of its journal lines.
    void expectTotalsMatchVouchers(long customer)
    {
        const QVariantList key{qlonglong(customer)};
        const QString sum = QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM VOUCHERS WHERE VCH_Relevant_Type = 'CUSTOMER' "
                                           "AND VCH_Relevant_ID = ?");
        const QString column = QStringLiteral("SELECT %1 FROM CUSTOMERS WHERE CST_Sequence = ?");
        auto side = [&](const char* total, const char* carried, const char* line) {
            return std::pair{money(column.arg(QLatin1String(total)), key).toString().toStdString(),
                             (money(column.arg(QLatin1String(carried)), key) + money(sum.arg(QLatin1String(line)), key))
                                 .toString()
                                 .toStdString()};
        };
        const auto [debit, journalDebit] = side("CST_Total_Debit", "CST_Carried_Debit", "VCH_Debit");
        EXPECT_EQ(debit, journalDebit);
        const auto [credit, journalCredit] = side("CST_Total_Credit", "CST_Carried_Credit", "VCH_Credit");
        EXPECT_EQ(credit, journalCredit);
        EXPECT_GT(money(sum.arg(QLatin1String("VCH_Debit")), key), Money());
    }
    // An order's header totals are the sums of its stored lines.
    void expectHeaderTotalsMatchLines(long order)
    {
        const QVariantList key{qlonglong(order)};
        auto text = [&](const char* sql) { return money(QLatin1String(sql), key).toString().toStdString(); };
        EXPECT_EQ(text("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?"),
                  text("SELECT SUM(ORD_Total_Price) FROM ORDERS_D WHERE ORD_Sequence = ?"));
        EXPECT_EQ(text("SELECT ORH_Order_VAT FROM ORDERS_H WHERE ORH_Sequence = ?"),
                  text("SELECT SUM(ORD_Total_VAT) FROM ORDERS_D WHERE ORD_Sequence = ?"));
    }
    // The first quantities of an order's stored lines; their numbers run 1, 2, … without gaps.
    std::multiset<int> storedQuantities(long order)
    {
        std::multiset<int> out;
        QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Qty_1 FROM ORDERS_D WHERE ORD_Sequence = ? "
                                                "ORDER BY ORD_Sub_Sequence"),
                                 {qlonglong(order)});
        int number = 0;
        while (q.next()) {
            EXPECT_EQ(q.value(0).toInt(), ++number);
            out.insert(q.value(1).toInt());
        }
        return out;
    }
    static std::multiset<int> shownQuantities(const OrderEditLogic& e)
    {
        std::multiset<int> out;
        for (const Order_Line& l : e.Lines.Lines())
            out.insert(int(l.Quantities[0]));
        return out;
    }

    std::unique_ptr<Database> observer; // looks at the other connections' lock waits
};

// Two workstations deliver orders of one customer, the second while the first holds its
// save's customer lock: the second waits for the first and sums after it, so the totals equal
// the journal. (Summing first, it stored a sum without the first's voucher.)
TEST_P(OrderRaceTest, DeliveriesOfOneCustomerInAForcedInterleavingKeepItsTotals)
{
    const long first = openOrder(5), second = openOrder(5);
    std::atomic<qint64> backend{0};
    std::atomic<bool> started{false};
    OrderEditLogic::Result theirs;
    std::unique_ptr<RaceThread> other;
    bool waited = false;
    auto mine = pausingEditor([&] { return voucherWritten(first); },
                              [&] {
                                  other = std::make_unique<RaceThread>([&] {
                                      auto w = workstation(QStringLiteral("KASA-2"));
                                      backend = w->backend;
                                      started = true;
                                      theirs = deliver(*w->editor, second);
                                  });
                                  waited = waitsForUs(*other, backend, started);
                              });
    const OrderEditLogic::Result r = deliver(*mine, first);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->join(), "");
    EXPECT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_TRUE(theirs.ok()) << theirs.Message.toStdString();
    EXPECT_TRUE(waited) << "the second delivery did not meet the first";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT VCH_Sequence) FROM VOUCHERS")), 2);
    expectTotalsMatchVouchers(5);
}

// Two workstations deliver six orders each of one customer at once, then save them all again:
// the totals equal the journal after every interleaving the machine happens to take.
TEST_P(OrderRaceTest, DeliveriesOfOneCustomerFromTwoWorkstationsAtOnceKeepItsTotals)
{
    constexpr int kOrders = 6;
    std::vector<long> orders[2];
    for (auto& list : orders)
        for (int i = 0; i < kOrders; ++i)
            list.push_back(openOrder(5));
    QStringList failures[2];
    {
        std::vector<std::unique_ptr<RaceThread>> threads;
        for (int w = 0; w < 2; ++w)
            threads.push_back(std::make_unique<RaceThread>([&, w] {
                auto ws = workstation(QStringLiteral("KASA-%1").arg(w + 2));
                for (int round = 0; round < 2; ++round)
                    for (long order : orders[w]) {
                        const OrderEditLogic::Result r = deliver(*ws->editor, order);
                        if (!r.ok())
                            failures[w] << r.Message;
                    }
            }));
        for (auto& t : threads)
            EXPECT_EQ(t->join(), "");
    }
    EXPECT_TRUE(failures[0].isEmpty()) << failures[0].join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(failures[1].isEmpty()) << failures[1].join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT VCH_Sequence) FROM VOUCHERS")), 2 * kOrders);
    expectTotalsMatchVouchers(5);
}

// Three workstations show one order and append five lines each, saving after each line: every
// line is stored once, numbered without gaps, the header totals are the lines', each window
// shows its own lines after its saves and the last to save shows them all.
TEST_P(OrderRaceTest, ThreeWorkstationsAppendLinesToOneOrderAtOnce)
{
    constexpr int kWorkstations = 3, kLines = 5;
    const long order = openOrder(5);
    QStringList failures[kWorkstations];
    std::multiset<int> shown[kWorkstations];
    {
        std::vector<std::unique_ptr<RaceThread>> threads;
        for (int w = 0; w < kWorkstations; ++w)
            threads.push_back(std::make_unique<RaceThread>([&, w] {
                auto ws = workstation(QStringLiteral("KASA-%1").arg(w + 2));
                ws->editor->Load_Order(order);
                for (int i = 0; i < kLines; ++i) {
                    appendLine(*ws->editor, float(100 * (w + 1) + i));
                    const OrderEditLogic::Result r = ws->editor->Save_Order();
                    if (!r.ok())
                        failures[w] << r.Message;
                }
                shown[w] = shownQuantities(*ws->editor);
            }));
        for (auto& t : threads)
            EXPECT_EQ(t->join(), "");
    }
    std::multiset<int> expected{2};
    for (int w = 0; w < kWorkstations; ++w) {
        EXPECT_TRUE(failures[w].isEmpty()) << failures[w].join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < kLines; ++i) {
            expected.insert(100 * (w + 1) + i);
            EXPECT_EQ(shown[w].count(100 * (w + 1) + i), 1u) << w << " " << i;
        }
    }
    EXPECT_EQ(storedQuantities(order), expected);
    expectHeaderTotalsMatchLines(order);
    size_t most = 0;
    for (const auto& s : shown)
        most = std::max(most, s.size());
    EXPECT_EQ(most, expected.size());
}

// An order that another workstation delivered or cancelled after this one loaded it: the save
// is refused with the Turkish message, also when this operator would save a closed order,
// nothing is written and nothing is announced, and the window keeps what was entered.
TEST_P(OrderRaceTest, ASaveOfAnOrderClosedElsewhereSinceItWasLoadedIsRefused)
{
    struct Case {
        const char* name;
        int status;
    };
    const Case cases[] = {{"delivered", 8}, {"cancelled", 9}};
    auto other = workstation(QStringLiteral("KASA-2"));
    for (const Case& c : cases) {
        const long order = openOrder(5);
        ASSERT_TRUE(editor->Load_Order(order));
        appendLine(*editor, 7);
        editor->Header.Note = QStringLiteral("değişti");
        editor->Ask.Save_Closed_Order = [] { return true; };
        other->editor->Load_Order(order);
        other->editor->Header.Status = c.status;
        other->editor->Header.Courier = 3;
        ASSERT_TRUE(other->editor->Save_Order().ok()) << c.name;
        const QString before = snapshot();
        events.clear();
        const OrderEditLogic::Result r = editor->Save_Order();
        EXPECT_EQ(r.Status, OrderEditLogic::Outcome::Refused) << c.name;
        EXPECT_EQ(r.Message, OrderEditLogic::kClosedElsewhereText) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
        EXPECT_TRUE(events.empty()) << c.name;
        EXPECT_EQ(shownQuantities(*editor), (std::multiset<int>{2, 7})) << c.name;
        EXPECT_EQ(editor->Header.Note, QStringLiteral("değişti")) << c.name;
    }
}

// Two workstations change lines of one order they both loaded: changes of different lines
// both stay; a line changed or deleted on one and changed or deleted on the other is refused
// to the later one with a message naming the line, which then shows the stored order.
TEST_P(OrderRaceTest, TwoWorkstationsChangingOneLineNeverOverwriteEachOther)
{
    enum class Act { Set5, Set6, Delete, Append };
    struct Case {
        const char* name;
        Act mine, theirs;
        bool refused;
        std::multiset<int> stored;
    };
    const Case cases[] = {
        {"both change the line", Act::Set5, Act::Set6, true, {6}},
        {"one changes, one deletes", Act::Set5, Act::Delete, true, {}},
        {"one deletes, one changes", Act::Delete, Act::Set6, true, {6}},
        {"both delete", Act::Delete, Act::Delete, false, {}},
        {"one appends, one changes", Act::Append, Act::Set6, false, {6, 7}},
        {"one deletes, one appends", Act::Delete, Act::Append, false, {7}},
    };
    auto other = workstation(QStringLiteral("KASA-2"));
    const auto act = [](OrderEditLogic& e, Act a) {
        switch (a) {
        case Act::Set5: e.Lines.Set_Quantity(0, 0, 5); break;
        case Act::Set6: e.Lines.Set_Quantity(0, 0, 6); break;
        case Act::Delete: e.Lines.Remove_Line(0); break;
        case Act::Append: appendLine(e, 7); return;
        }
        e.Mark_Changed();
    };
    for (const Case& c : cases) {
        const long order = openOrder(5);
        ASSERT_TRUE(editor->Load_Order(order));
        ASSERT_TRUE(other->editor->Load_Order(order));
        act(*other->editor, c.theirs);
        ASSERT_TRUE(other->editor->Save_Order().ok()) << c.name;
        act(*editor, c.mine);
        const QString before = snapshot();
        const OrderEditLogic::Result r = editor->Save_Order();
        if (c.refused) {
            EXPECT_EQ(r.Status, OrderEditLogic::Outcome::Refused) << c.name;
            EXPECT_TRUE(r.Message.contains(QStringLiteral("satırı"))) << c.name << r.Message.toStdString();
            EXPECT_EQ(snapshot(), before) << c.name;
        } else {
            EXPECT_TRUE(r.ok()) << c.name << r.Message.toStdString();
        }
        EXPECT_EQ(storedQuantities(order), c.stored) << c.name;
        EXPECT_EQ(shownQuantities(*editor), c.stored) << c.name;
        expectHeaderTotalsMatchLines(order);
    }
}

// One workstation saves a new line while another delivers the order it loaded before that
// line. Caught before the save has locked the order, the delivery goes first on the server and
// the save is refused; SQLite's save holds the database from its start, so the delivery waits
// for it. Caught while the save holds the order, the delivery waits on both engines. Either
// way nothing is lost: a line that was saved is delivered with the order.
TEST_P(OrderRaceTest, AWorkstationDeliversAnOrderWhileAnotherSavesALineOfIt)
{
    struct Case {
        const char* name;
        bool afterTheLine; // caught with the line written, else at the save's first statement
    };
    const Case cases[] = {{"before the order is locked", false}, {"while the order is locked", true}};
    const bool server = !db().dialect().oneWriterAtATime();
    for (const Case& c : cases) {
        const long order = openOrder(5);
        std::atomic<qint64> backend{0};
        std::atomic<bool> loaded{false}, go{false};
        OrderEditLogic::Result theirs;
        std::multiset<int> theyShow;
        RaceThread other([&] {
            auto w = workstation(QStringLiteral("KASA-2"));
            backend = w->backend;
            w->editor->Load_Order(order);
            loaded = true;
            LockWaits::waitUntil([&] { return go.load(); }, [] { return false; });
            w->editor->Header.Courier = 3;
            theirs = w->editor->Deliver();
            theyShow = shownQuantities(*w->editor);
        });
        LockWaits::waitUntil([&] { return loaded.load(); }, [&] { return other.done(); });
        bool theyFinished = false;
        auto mine = pausingEditor(
            [&] { return !c.afterTheLine || count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"),
                                                   {qlonglong(order)}) == 2; },
            [&] {
                go = true;
                waitsForUs(other, backend, loaded);
                theyFinished = other.done();
            });
        ASSERT_TRUE(mine->Load_Order(order));
        appendLine(*mine, 7);
        const OrderEditLogic::Result r = mine->Save_Order();
        go = true; // also when the save ended before its pause
        EXPECT_EQ(other.join(), "") << c.name;
        EXPECT_TRUE(theirs.ok()) << c.name << theirs.Message.toStdString();
        EXPECT_EQ(theyFinished, server && !c.afterTheLine) << c.name;
        const std::multiset<int> lines = theyFinished ? std::multiset<int>{2} : std::multiset<int>{2, 7};
        if (theyFinished) {
            EXPECT_EQ(r.Status, OrderEditLogic::Outcome::Refused) << c.name;
            EXPECT_EQ(r.Message, OrderEditLogic::kClosedElsewhereText) << c.name;
        } else {
            EXPECT_TRUE(r.ok()) << c.name << r.Message.toStdString();
        }
        EXPECT_EQ(storedQuantities(order), lines) << c.name;
        EXPECT_EQ(theyShow, lines) << c.name;
        EXPECT_EQ(count(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(order)}), 8);
        // The delivery posted every stored line.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Source_Record_Type = 'ORDERS' "
                                       "AND VCH_Source_Record_Sequence = ? AND VCH_Line_Type = 'FIRM_SALES'"),
                        {qlonglong(order)}),
                  int(lines.size()))
            << c.name;
        expectHeaderTotalsMatchLines(order);
    }
    expectTotalsMatchVouchers(5);
}

// An order delivery holds its voucher number and has no fiche number yet while a stock fiche
// save of another customer takes a fiche number and then a voucher number: neither waits for
// the other's keys (the fiche save ends while the delivery is held, on the server) and no
// deadlock is broken, so neither save runs again.
TEST_P(OrderRaceTest, AnOrderDeliveryAndAStockFicheSaveTakeTheirKeysWithoutDeadlock)
{
    const long order = openOrder(5);
    std::atomic<qint64> backend{0};
    std::atomic<bool> started{false};
    StockEditLogic::Result theirs;
    int theirRetries = -1;
    std::unique_ptr<RaceThread> other;
    bool finishedWhileHeld = false;
    auto mine = pausingEditor([&] { return voucherWritten(order, true); },
                              [&] {
                                  other = std::make_unique<RaceThread>([&] {
                                      std::unique_ptr<Database> connection = testDb().openAnother();
                                      backend = LockWaits::backendOf(*connection);
                                      started = true;
                                      auto fiches = stockEditor(*connection);
                                      theirs = newStockFiche(*fiches, 6, 3);
                                      theirRetries = connection->transactionsRetried();
                                  });
                                  waitsForUs(*other, backend, started);
                                  finishedWhileHeld = other->done();
                              });
    const OrderEditLogic::Result r = deliver(*mine, order);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->join(), "");
    EXPECT_TRUE(r.ok()) << r.Message.toStdString();
    EXPECT_TRUE(theirs.ok()) << theirs.Message.toStdString();
    EXPECT_EQ(db().transactionsRetried(), 0);
    EXPECT_EQ(theirRetries, 0);
    EXPECT_EQ(finishedWhileHeld, !db().dialect().oneWriterAtATime());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Voucher_Sequence > 0")), 2);
}

// Order deliveries and stock fiche saves of one customer from two workstations at once: every
// save commits at its first run, and the customer's totals equal the journal.
TEST_P(OrderRaceTest, OrderDeliveriesAndStockFicheSavesRacingAllCommit)
{
    constexpr int kEach = 8;
    std::vector<long> orders;
    for (int i = 0; i < kEach; ++i)
        orders.push_back(openOrder(5));
    QStringList failures;
    std::atomic<int> retries{0};
    {
        RaceThread deliveries([&] {
            auto ws = workstation(QStringLiteral("KASA-2"));
            for (long order : orders)
                if (const OrderEditLogic::Result r = deliver(*ws->editor, order); !r.ok())
                    failures << r.Message;
            retries += ws->connection->transactionsRetried();
        });
        std::unique_ptr<Database> connection = testDb().openAnother();
        auto fiches = stockEditor(*connection);
        QStringList mine;
        for (int i = 0; i < kEach; ++i)
            if (const StockEditLogic::Result r = newStockFiche(*fiches, 5, float(i + 1)); !r.ok())
                mine << r.Message;
        retries += connection->transactionsRetried();
        EXPECT_EQ(deliveries.join(), "");
        failures << mine;
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT VCH_Sequence) FROM VOUCHERS")), 2 * kEach);
    expectTotalsMatchVouchers(5);
}

// Two programs at once, each delivering its own orders of one customer, posting stock fiches of
// that customer and appending lines to one shared order: every save goes through, every line
// is stored once, and the totals are the journal's and the lines'.
TEST_P(OrderRaceTest, TwoProgramsDeliverPostAndAppendAtOnce)
{
    constexpr int kEach = 5;
    const long shared = openOrder(5);
    QStringList orders[2];
    for (auto& list : orders)
        for (int i = 0; i < kEach; ++i)
            list << QString::number(openOrder(5));
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int w = 0; w < 2; ++w)
        programs.push_back(Worker::startProgram(QStringLiteral(ORDER_WORKER),
                                                {QStringLiteral("race"), Worker::databaseArg(testDb()),
                                                 QString::number(w + 1), QString::number(shared),
                                                 orders[w].join(QLatin1Char(','))}));
    for (auto& p : programs) {
        ASSERT_TRUE(p->waitForFinished(300000)) << "a program did not finish";
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        EXPECT_TRUE(p->readAllStandardOutput().startsWith("DONE"));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence <> ? AND ORH_Status = 8 "
                                   "AND ORH_Voucher_Sequence > 0"),
                    {qlonglong(shared)}),
              2 * kEach);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Type = 1 AND STH_Account = 5 "
                                   "AND STH_Voucher_Sequence > 0")),
              2 * kEach);
    std::multiset<int> expected{2};
    for (int w = 1; w <= 2; ++w)
        for (int i = 0; i < kEach; ++i)
            expected.insert(1000 * w + i);
    EXPECT_EQ(storedQuantities(shared), expected);
    expectHeaderTotalsMatchLines(shared);
    expectTotalsMatchVouchers(5);
}

ORDOLIN_ENGINE_TESTS(OrderRaceTest);

} // namespace
