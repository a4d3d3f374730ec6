/*
 * Tests CaseEditLogic, which saves, loads and deletes case movements, against a real database. A
 * saved movement is expected as two mirrored voucher lines, and one with a customer also changes
 * that customer's totals and is announced. The fixture builds an editor whose hooks record
 * announcements and can break a run at a chosen statement. Tests make a movement(), pass it to the
 * editor and compare voucher lines, totals or a whole snapshot(). Totals, announcements and
 * statement counts carry over from step to step within a test.
 */
#include "BooksFixture.h"

#include "CaseEditLogic.h"
#include "Database.h"
#include "ModuleCheckIntegrations.h"
#include "ModuleSequencer.h"

#include <QSqlQuery>
#include <set>
#include <thread>

namespace {

const QDate kMoveDay(2026, 3, 10);
constexpr long kCaseAutoAccount = 3;

class CaseEditTest : public BooksFixture
{
protected:
    void SetUp() override
    {
        BooksFixture::SetUp();
        // On a skip `editor` stays null; resetting it in TearDown is harmless.
        if (IsSkipped())
            return;
        ModuleSequencer::Check_Sequencer(db());
        customer(kCaseAutoAccount);
        // Customer 12 starts with 10 carried debit and 4 carried credit. Expected totals in the
        // tests are these amounts plus the movements.
        customer(12, M("10"), M("4"));
        editor = makeEditor(db());
    }
    void TearDown() override
    {
        // The editor holds a plain pointer to the fixture's connection, so it goes before the base
        // class tears down.
        editor.reset();
        BooksFixture::TearDown();
    }
    std::unique_ptr<CaseEditLogic> makeEditor(Database& connection)
    {
        CaseEditLogic::Environment e;
        // Not owned: the connection must outlive the editor made here.
        e.Db = &connection;
        e.Books = env;
        // Announcements of the editor itself land in `announced`; those of the accounting code go
        // through `env` into `routes`.
        e.Message_Routing = [this](int code, long record, int, int) { announced.push_back({code, record}); };
        e.Auto_Assigned_Account = kCaseAutoAccount;
        // Counts the statements and throws at number `failAt`, as a database error would. With
        // `failAt` at 0 it only counts.
        e.Statement_Hook = [this](int statement) {
            ++statements;
            if (failAt > 0 && statement == failAt)
                throw DbError(QStringLiteral("kesildi"));
        };
        return std::make_unique<CaseEditLogic>(e);
    }
    CaseEditLogic::Movement movement(int op, const char* amount, long box = 0, long customerKey = 12, long employeeKey = 0)
    {
        CaseEditLogic::Movement m;
        // Each call uses up a fresh voucher number. To save over an existing voucher, a test
        // copies the earlier movement instead of calling this again.
        m.Voucher = editor->New_Voucher_Number();
        m.Date = kMoveDay;
        m.Box = box;
        m.Operation = op;
        m.Customer = customerKey;
        m.Employee = employeeKey;
        // The two trailing blanks are deliberate test input: the expected lines hold "Tahsilat"
        // without them.
        m.Statement = QStringLiteral("Tahsilat  ");
        m.Amount_Text = QString::fromUtf8(amount);
        return m;
    }
    Money totalCredit(long key)
    {
        return money(QStringLiteral("SELECT CST_Total_Credit FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(key)});
    }
    Money totalDebit(long key)
    {
        return money(QStringLiteral("SELECT CST_Total_Debit FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(key)});
    }
    // Everything a save or delete may touch, as text.
    QString snapshot()
    {
        QString out;
        // The fixed order makes equal contents give equal text, so two snapshots can be compared
        // as strings.
        QSqlQuery q = db().query(QStringLiteral("SELECT VCH_Sequence, VCH_Sub_Sequence, VCH_GL_Account, VCH_Debit, VCH_Credit, "
                                                "VCH_Relevant_ID FROM VOUCHERS ORDER BY 1, 2"));
        while (q.next())
            for (int c = 0; c < 6; ++c)
                out += q.value(c).toString() + QLatin1Char('|');
        q = db().query(QStringLiteral("SELECT CST_Sequence, CST_Total_Debit, CST_Total_Credit FROM CUSTOMERS ORDER BY 1"));
        while (q.next())
            out += q.value(0).toString() + QLatin1Char(':') + Money::fromVariant(q.value(1)).toString()
                   + QLatin1Char('/') + Money::fromVariant(q.value(2)).toString() + QLatin1Char(' ');
        // An operation left open in TRNSCONTROL would change this count, so a failed run that
        // cleans up the vouchers but not its bracket still shows.
        out += QString::number(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")));
        return out;
    }
    struct Source {
        QString type;
        long record;
        bool operator==(const Source&) const = default;
    };
    std::vector<Source> sources(long voucher)
    {
        std::vector<Source> out;
        QSqlQuery q = db().query(QStringLiteral("SELECT VCH_Source_Record_Type, VCH_Source_Record_Sequence FROM VOUCHERS "
                                                "WHERE VCH_Sequence = ? ORDER BY VCH_Sub_Sequence"),
                                 {qlonglong(voucher)});
        while (q.next())
            out.push_back({q.value(0).toString(), long(q.value(1).toLongLong())});
        return out;
    }

    std::unique_ptr<CaseEditLogic> editor;
    std::vector<Route> announced;
    // 0 means no failure. A test sets it just before the run it wants broken and sets it back
    // afterwards.
    int failAt = 0;
    // Grows with each hook call and is not reset by the editor; a test that reads it has to zero
    // it first.
    int statements = 0;
};

TEST_P(CaseEditTest, ACollectionFromACustomerWritesBothLinesAndItsTotals)
{
    CaseEditLogic::Movement m = movement(1, "50");
    m.Pay_Type = 2;
    ASSERT_TRUE(editor->Save_CaseRecord(m).ok());
    // The box is debited on account 100 and the customer credited on 120 by the same amount. The
    // last two values of each line are the operation, 1, and the pay type, 2, set above.
    const std::vector<Line> expected = {
        {1, "100", M("50"), M("0"), "Tahsilat", "CASE_DEBIT", "EMPLOYEE", 0, 1, 2},
        {2, "120", M("0"), M("50"), "Tahsilat", "CUSTOMER_CREDIT", "CUSTOMER", 12, 1, 2},
    };
    EXPECT_EQ(voucherLines(m.Voucher), expected);
    // The sources point across: the box line names customer 12, and the customer line names box 0.
    EXPECT_EQ(sources(m.Voucher), (std::vector<Source>{{"CASE", 12}, {"EMPLOYEE", 0}}));
    // 4 carried plus the 50 collected gives 54; the debit side stays at its carried 10.
    EXPECT_EQ(totalCredit(12), M("54"));
    EXPECT_EQ(totalDebit(12), M("10"));
    EXPECT_EQ(announced, (std::vector<Route>{{ModuleAccounting::kCustomerChanged, 12}}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), 0);
}

TEST_P(CaseEditTest, EveryOperationPostsItsTwoLines)
{
    struct Case {
        int op;
        long box;
        long employee;
        Line first, second;
        Source firstSource, secondSource;
    };
    // Operations 2, 3, 5 and 6 credit account 100 and 4 and 7 debit it; the second line takes the
    // opposite side. An employee's account is 100 with the number after a dot, padded to two
    // digits: 7 gives 100.07, while 1234 gives 100.1234.
    const Case cases[] = {
        {2, 4, 0, {1, "100", M("0"), M("8"), "Tahsilat", "CASE_CREDIT", "EMPLOYEE", 4, 2, 0},
         {2, "120", M("8"), M("0"), "Tahsilat", "CUSTOMER_DEBIT", "CUSTOMER", 12, 2, 0}, {"CASE", 12}, {"EMPLOYEE", 4}},
        {3, 0, 7, {1, "100", M("0"), M("8"), "Tahsilat", "CASE_CREDIT", "EMPLOYEE", 0, 3, 0},
         {2, "100.07", M("8"), M("0"), "Tahsilat", "CASE_DEBIT", "EMPLOYEE", 7, 3, 0}, {"CASE", 7}, {"EMPLOYEE", 7}},
        {4, 0, 1234, {1, "100", M("8"), M("0"), "Tahsilat", "CASE_DEBIT", "EMPLOYEE", 0, 4, 0},
         {2, "100.1234", M("0"), M("8"), "Tahsilat", "CASE_CREDIT", "EMPLOYEE", 1234, 4, 0}, {"CASE", 1234},
         {"EMPLOYEE", 1234}},
        // The employee selector is hidden for 05 to 07: whatever it holds is not stored.
        {5, 4, 9, {1, "100", M("0"), M("8"), "Tahsilat", "CASE_CREDIT", "EMPLOYEE", 4, 5, 0},
         {2, "632", M("8"), M("0"), "Tahsilat", "EXPENSE", "EXPENSE", 0, 5, 0}, {"CASE", 0}, {"EXPENSE", 0}},
        {6, 0, 9, {1, "100", M("0"), M("8"), "Tahsilat", "CASE_CREDIT", "EMPLOYEE", 0, 6, 0},
         {2, "999", M("8"), M("0"), "Tahsilat", "999", "999", 0, 6, 0}, {"CASE", 0}, {"OTHER", 0}},
        {7, 0, 9, {1, "100", M("8"), M("0"), "Tahsilat", "CASE_DEBIT", "EMPLOYEE", 0, 7, 0},
         {2, "999", M("0"), M("8"), "Tahsilat", "999", "999", 0, 7, 0}, {"CASE", 0}, {"OTHER", 0}},
    };
    for (const Case& c : cases) {
        // Customer 12 is passed for each operation, including those that have no use for it. So
        // the final debit of 18, 10 carried plus 8 from operation 2, also proves that the others
        // leave the customer alone.
        const CaseEditLogic::Movement m = movement(c.op, "8", c.box, 12, c.employee);
        ASSERT_TRUE(editor->Save_CaseRecord(m).ok()) << c.op;
        EXPECT_EQ(voucherLines(m.Voucher), (std::vector<Line>{c.first, c.second})) << c.op;
        EXPECT_EQ(sources(m.Voucher), (std::vector<Source>{c.firstSource, c.secondSource})) << c.op;
    }
    // Only 02 touched the customer.
    EXPECT_EQ(totalDebit(12), M("18"));
    // The list is not cleared between the cases, so a single entry stands for all six saves.
    EXPECT_EQ(announced.size(), 1u);
}

TEST_P(CaseEditTest, NoCustomerPostsToTheAutomaticAccountAndEmptyTextAndZeroAreSaved)
{
    // Customer 0 means none chosen, and the empty amount text counts as zero. The movement still
    // has to produce both lines, with the customer line on the automatic account.
    CaseEditLogic::Movement m = movement(1, "", 0, 0);
    m.Statement.clear();
    ASSERT_TRUE(editor->Save_CaseRecord(m).ok());
    const std::vector<Line> lines = voucherLines(m.Voucher);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].relevantId, kCaseAutoAccount);
    EXPECT_EQ(lines[1].credit, Money());
    EXPECT_EQ(lines[0].statement, QString());
}

TEST_P(CaseEditTest, AnAmountThatIsNotANumberIsRefusedAndNothingChanges)
{
    const CaseEditLogic::Movement first = movement(1, "30");
    ASSERT_TRUE(editor->Save_CaseRecord(first).ok());
    const QString before = snapshot();
    for (const char* bad : {"12a", "1,2,3", "abc", "1.2.3"}) {
        // The copy keeps the number of the voucher already saved. If a refused save had removed or
        // changed the old lines first, the snapshot would differ.
        CaseEditLogic::Movement again = first;
        again.Amount_Text = QString::fromUtf8(bad);
        const CaseEditLogic::Result r = editor->Save_CaseRecord(again);
        EXPECT_EQ(r.Status, CaseEditLogic::Outcome::Refused) << bad;
        EXPECT_EQ(r.Message, CaseEditLogic::kNotANumber) << bad;
        EXPECT_EQ(snapshot(), before) << bad;
    }
}

TEST_P(CaseEditTest, AmountsAndNumbersReadAndShow)
{
    struct AmountCase {
        const char* text;
        std::optional<Money> value;
    };
    // With a comma present the dot groups thousands, so "1.234,50" is 1234.5; a dot alone is the
    // decimal sign, so "12.5" stays 12.5. Outer blanks are ignored, and empty text is zero, not an
    // error.
    for (const AmountCase& c : std::initializer_list<AmountCase>{{"1.234,50", M("1234.5")}, {"1234,5", M("1234.5")},
                                                                 {" 12.5 ", M("12.5")}, {"", Money()},
                                                                 {"12a", std::nullopt}, {"1,2,3", std::nullopt}})
        EXPECT_EQ(CaseEditLogic::Parse_Amount(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(CaseEditLogic::Format_Amount(M("1234567.5")), QStringLiteral("1.234.567,50"));
    EXPECT_EQ(CaseEditLogic::Format_Amount(M("0")), QStringLiteral("0,00"));
    EXPECT_EQ(CaseEditLogic::Number_Text(7), QStringLiteral("007"));
    EXPECT_EQ(CaseEditLogic::Number_Text(1234, 1), QStringLiteral("1234.001"));
    const CaseEditLogic::Number n = CaseEditLogic::Parse_Number(QStringLiteral("1234.001"));
    EXPECT_EQ(n.Voucher, 1234);
    EXPECT_EQ(n.Line, 1);
    // Text without a dot names a voucher only, and its line reads as 0.
    EXPECT_EQ(CaseEditLogic::Parse_Number(QStringLiteral("012")).Line, 0);
}

TEST_P(CaseEditTest, TheBoxesOfferTheirOperations)
{
    // The list is one string of entries split by tabs, each starting with a two-digit code, a bar
    // and the label. Only the codes are compared here; the last check pins the full form of the
    // first entry.
    auto codes = [](int kind) {
        QStringList out;
        for (const QString& e : CaseEditLogic::Build_Operation_List(kind).split(QLatin1Char('\t')))
            out << e.left(2);
        return out;
    };
    EXPECT_EQ(codes(0), (QStringList{"00", "01", "02", "03", "04", "05", "06", "07"}));
    EXPECT_EQ(codes(1), (QStringList{"01", "02", "03", "04", "05", "06", "07"}));
    EXPECT_EQ(codes(2), (QStringList{"01", "02", "05"}));
    EXPECT_TRUE(CaseEditLogic::Build_Operation_List(1).startsWith(QStringLiteral("01|Cari Hesaptan Tahsilat\t")));
}

TEST_P(CaseEditTest, ANewNumberIsUsedUpWithoutWritingAnything)
{
    // The snapshot covers vouchers, customer totals and open operations but not the number
    // sequence itself, which is expected to move on.
    const QString before = snapshot();
    const long first = editor->New_Voucher_Number();
    const long second = editor->New_Voucher_Number();
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(snapshot(), before);
}

TEST_P(CaseEditTest, LoadedLinesAreEditableOnlyWhereTheBoxOwnsThem)
{
    const CaseEditLogic::Movement central = movement(3, "100.07", 0, 0, 7);
    ASSERT_TRUE(editor->Save_CaseRecord(central).ok());
    const CaseEditLogic::Movement inBox = movement(1, "5", 4);
    ASSERT_TRUE(editor->Save_CaseRecord(inBox).ok());
    const CaseEditLogic::Movement expense = movement(5, "5", 4);
    ASSERT_TRUE(editor->Save_CaseRecord(expense).ok());
    // An order's collection line.
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_GL_Account, "
                                "VCH_Relevant_Type, VCH_Relevant_ID, VCH_Source_Record_Type, VCH_Debit, VCH_Credit, "
                                "VCH_Case_Operation_ID) VALUES (900, 1, ?, '100', 'EMPLOYEE', 0, 'ORDER', 20, 0, 0)"),
                 {date(kMoveDay)});
    struct Case {
        long voucher;
        int line;
        bool editable;
        const char* amount;
    };
    const Case cases[] = {{central.Voucher, 1, true, "100,07"}, {central.Voucher, 2, false, "100,07"},
                          {inBox.Voucher, 1, true, "5,00"},     {expense.Voucher, 1, false, "5,00"},
                          {900, 1, false, "20,00"}};
    for (const Case& c : cases) {
        const std::optional<CaseEditLogic::Loaded> l = editor->Load_CaseRecord(c.voucher, c.line);
        ASSERT_TRUE(l) << c.voucher;
        EXPECT_EQ(l->Editable, c.editable) << c.voucher << "." << c.line;
        EXPECT_EQ(l->Amount_Text, QString::fromUtf8(c.amount)) << c.voucher;
        EXPECT_EQ(l->Date, kMoveDay) << c.voucher;
    }
    // Opened through its second line, the voucher still gives the employee and the operation it
    // was saved with.
    const std::optional<CaseEditLogic::Loaded> advance = editor->Load_CaseRecord(central.Voucher, 2);
    EXPECT_EQ(advance->Employee, 7);
    EXPECT_EQ(advance->Operation, 3);
    // The voucher has two lines, so asking for a third gives no value instead of an empty record.
    EXPECT_FALSE(editor->Load_CaseRecord(central.Voucher, 3));
    // The advance is a debit of 100.07 in employee 7's box.
    EXPECT_EQ(money(QStringLiteral("SELECT SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_GL_Account = '100.07' "
                                   "AND VCH_Relevant_Type = 'EMPLOYEE' AND VCH_Relevant_ID = 7")),
              M("100.07"));
}

TEST_P(CaseEditTest, OnlyTheAdministratorDeletesAndADeletionLowersTheCredit)
{
    const CaseEditLogic::Movement m = movement(1, "50");
    ASSERT_TRUE(editor->Save_CaseRecord(m).ok());
    const QString before = snapshot();
    // The second argument decides who may delete: 3 is refused with the administrator message, 0
    // goes through below.
    const CaseEditLogic::Result refused = editor->Delete_CaseRecord(m.Voucher, 3);
    EXPECT_EQ(refused.Status, CaseEditLogic::Outcome::Refused);
    EXPECT_EQ(refused.Message, CaseEditLogic::kAdminOnly);
    EXPECT_EQ(snapshot(), before);
    // The save has already announced customer 12. Without this the check below would see two
    // entries.
    announced.clear();
    ASSERT_TRUE(editor->Delete_CaseRecord(m.Voucher, 0).ok());
    EXPECT_TRUE(voucherLines(m.Voucher).empty());
    // The credit was 4 + 50 = 54; taking the 50 out leaves the carried 4, which a deletion must
    // not touch.
    EXPECT_EQ(totalCredit(12), M("4"));
    EXPECT_EQ(announced, (std::vector<Route>{{ModuleAccounting::kCustomerChanged, 12}}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")), 0);
}

TEST_P(CaseEditTest, AFailureAtAnyStatementLeavesTheBooksAsTheyWere)
{
    const CaseEditLogic::Movement first = movement(1, "50");
    // Same voucher number as `first`, but a payment of 70 in place of a collection of 50. Saving
    // it has to take back the old credit as well as add the new debit.
    CaseEditLogic::Movement changed = first;
    changed.Operation = 2;
    changed.Amount_Text = QStringLiteral("70");
    const CaseEditLogic::Movement expense = movement(5, "9");
    struct Step {
        const char* name;
        std::function<CaseEditLogic::Result()> run;
    };
    // The steps build on each other and must run in this order: the second changes what the first
    // saved, and the last two delete what the earlier ones left.
    const Step steps[] = {
        {"new", [&] { return editor->Save_CaseRecord(first); }},
        {"changed", [&] { return editor->Save_CaseRecord(changed); }},
        {"expense", [&] { return editor->Save_CaseRecord(expense); }},
        {"delete", [&] { return editor->Delete_CaseRecord(first.Voucher, 0); }},
        {"delete expense", [&] { return editor->Delete_CaseRecord(expense.Voucher, 0); }},
    };
    for (const Step& step : steps) {
        bool completed = false;
        // Breaks the step at statement 1, then 2, and so on until it gets through. A step of 6
        // statements fails for k = 1 to 6 and completes at k = 7. The limit of 50 ends the loop if
        // a step never completes.
        for (int k = 1; k < 50 && !completed; ++k) {
            const QString before = snapshot();
            announced.clear();
            failAt = k;
            statements = 0;
            const CaseEditLogic::Result r = step.run();
            // Reset at once, so that only the step itself can be broken.
            failAt = 0;
            if (r.ok()) {
                completed = true;
                // Every statement before this run was broken once.
                ASSERT_LT(statements, k) << step.name;
                // At least three statements must have been broken before the step got through.
                // Otherwise a hook that is never called would let the test pass without testing
                // anything.
                ASSERT_GT(k, 3) << step.name;
                break;
            }
            ASSERT_EQ(r.Status, CaseEditLogic::Outcome::Failed) << step.name << " at " << k;
            EXPECT_EQ(snapshot(), before) << step.name << " broken at statement " << k;
            // A change that was undone must not be announced either, or listeners would be told of
            // something the books do not hold.
            EXPECT_TRUE(announced.empty()) << step.name << " at " << k;
        }
        ASSERT_TRUE(completed) << step.name;
    }
    // Both vouchers are deleted by now, so the journal is empty and the totals are back at the
    // carried 4 and 10.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")), 0);
    EXPECT_EQ(totalCredit(12), M("4"));
    EXPECT_EQ(totalDebit(12), M("10"));
}

TEST_P(CaseEditTest, TwoWorkstationsSavingForOneCustomerKeepTheirNumbersAndTotals)
{
    constexpr int kEach = 8;
    // Each thread writes only to its own element, so these need no lock.
    std::vector<long> numbers[2];
    std::string failures[2];
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&, w] {
            try {
                // Each thread works on its own connection, as two separate workstations would.
                std::unique_ptr<Database> connection = testDb().openAnother();
                CaseEditLogic::Environment e;
                e.Db = connection.get();
                e.Books = env;
                // The fixture's callbacks append to shared vectors without a lock, so they are
                // taken out before two threads use the environment.
                e.Books.Message_Routing = {};
                e.Books.Write_Log = {};
                e.Auto_Assigned_Account = kCaseAutoAccount;
                CaseEditLogic station(e);
                for (int i = 0; i < kEach; ++i) {
                    CaseEditLogic::Movement m;
                    m.Voucher = station.New_Voucher_Number();
                    m.Date = kMoveDay;
                    m.Box = w;
                    // Even turns collect and odd turns pay, with amounts 1 to 8. Each station thus
                    // adds 1 + 3 + 5 + 7 = 16 to the credit and 2 + 4 + 6 + 8 = 20 to the debit.
                    m.Operation = i % 2 == 0 ? 1 : 2;
                    m.Customer = 12;
                    m.Amount_Text = QString::number(i + 1);
                    const CaseEditLogic::Result r = station.Save_CaseRecord(m);
                    if (!r.ok())
                        failures[w] += r.Message.toStdString() + "\n";
                    numbers[w].push_back(m.Voucher);
                }
            } catch (const std::exception& ex) {
                failures[w] = ex.what();
            }
        });
    // Both threads must have ended before their numbers and failures are read.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
    std::set<long> distinct(numbers[0].begin(), numbers[0].end());
    distinct.insert(numbers[1].begin(), numbers[1].end());
    // A number handed to both stations would appear once in the set and make it smaller than 16.
    EXPECT_EQ(distinct.size(), size_t(2 * kEach));
    // Two stations with 8 movements of two lines each give 32 rows.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")), 4 * kEach);
    const QString lines = QStringLiteral("FROM VOUCHERS WHERE VCH_Relevant_Type = 'CUSTOMER' AND VCH_Relevant_ID = 12");
    // Compares the stored total with the lines themselves. If one station overwrote the other's
    // total, its lines would still be there and the sums would differ. With every save done, the
    // debit is 10 + 40 = 50 and the credit 4 + 32 = 36.
    EXPECT_EQ(totalDebit(12), M("10") + money(QStringLiteral("SELECT SUM(VCH_Debit) ") + lines));
    EXPECT_EQ(totalCredit(12), M("4") + money(QStringLiteral("SELECT SUM(VCH_Credit) ") + lines));
}

} // namespace

ORDOLIN_ENGINE_TESTS(CaseEditTest);
