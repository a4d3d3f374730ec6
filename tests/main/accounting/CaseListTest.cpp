/*
 * Checks the cash box listing of CaseListLogic against vouchers in a test database, along with the
 * tree of boxes and the parsing of its keys. The fixture's movement() writes vouchers through
 * JournalVoucher::Write, Load_Case_List reads them back as a Listing, and summary() and lines()
 * cut the grid rows down to the cells a test compares. A range listing frames its lines with a
 * carried row, a day total and a balance, while a search goes through one box whatever the date.
 * The expected texts are Turkish with a decimal comma, so a changed number format fails here too.
 */
#include "BooksFixture.h"

#include "CaseListLogic.h"
#include "Database.h"
#include "JournalVoucher.h"

namespace {

using namespace CaseListLogic;

const QDate kFrom(2026, 3, 10);
const QDate kTo(2026, 3, 14);

class CaseListTest : public BooksFixture
{
protected:
    // A cash movement: one line per (box, debit, credit, pay type), all of one voucher.
    struct Box_Line {
        long box;
        const char* debit;
        const char* credit;
        int payType = 0;
        const char* statement = "Hareket";
    };
    // The box goes into Relevant_ID and the pay type into Payment_Type, the two things a range
    // listing filters by. The voucher type and the source go into the head and together decide
    // which counterpart a line shows.
    void movement(long voucher, const QDate& day, const char* type, long source, const std::vector<Box_Line>& lines)
    {
        JournalVoucher::Head head;
        head.Sequence = voucher;
        head.Date = date(day);
        head.Voucher_Type = QString::fromUtf8(type);
        head.Source_Record_Type = QStringLiteral("CASE");
        head.Source_Record_Sequence = source;
        std::vector<JournalVoucher::Line> out;
        for (const Box_Line& l : lines) {
            JournalVoucher::Line j;
            j.Account = QStringLiteral("100");
            j.Debit = M(l.debit);
            j.Credit = M(l.credit);
            j.Statement = QString::fromUtf8(l.statement);
            j.Line_Type = QStringLiteral("EMPLOYEE_DEBIT");
            j.Relevant_Type = QStringLiteral("EMPLOYEE");
            j.Relevant_ID = l.box;
            j.Payment_Type = l.payType;
            out.push_back(j);
        }
        JournalVoucher::Write(db(), head, out);
    }
    static QStringList summary(const Grid_Row& r) { return {r.cells[3], r.cells[4], r.cells[5]}; }
    // The texts of columns 2, 3 and 6 of the listed lines.
    static std::vector<QStringList> lines(const Listing& l)
    {
        // Each entry has four texts: voucher and line number, statement, counterpart, and from
        // cell 8 the counterpart's number.
        std::vector<QStringList> out;
        for (const Grid_Row& r : l.rows)
            if (r.kind == Row_Kind::Line)
                out.push_back({r.cells[2], r.cells[3], r.cells[6], r.cells[8]});
        return out;
    }
};

TEST_P(CaseListTest, AnEmptyBoxShowsZerosAndADash)
{
    const Listing l = Load_Case_List(db(), kListRange, 5, kFrom, kTo, QStringLiteral("X"));
    ASSERT_EQ(l.rows.size(), 5u);
    const Row_Kind kinds[] = {Row_Kind::Carried, Row_Kind::Spacer, Row_Kind::Spacer, Row_Kind::Day_Total,
                              Row_Kind::Balance};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(l.rows[i].kind, kinds[i]) << i;
    EXPECT_EQ(summary(l.rows[0]), (QStringList{"DEVREDEN", "0,00", "0,00"}));
    EXPECT_EQ(summary(l.rows[3]), (QStringList{"GÜN TOPLAMI", "0,00", "0,00"}));
    EXPECT_EQ(summary(l.rows[4]), (QStringList{"BAKİYE", "-", "-"}));
    EXPECT_EQ(l.countText, QStringLiteral(" Hiç bir kayıt listelenmedi."));
}

TEST_P(CaseListTest, PayTypesCarryAndListOnlyTheirLinesAndTheBalanceAddsUp)
{
    // For box 0 and pay code X, 1000 + 50 is carried and the range adds 20 + 0.5 debit and 1300
    // credit. The balance is 1070.50 - 1300 = -229.50 and stands as a positive figure in the
    // credit cell. The 999 belongs to box 3 and the 7 falls after kTo, so neither may enter a sum.
    movement(1, kFrom.addDays(-3), "CASE_DEBIT", 0, {{0, "1000", "0", 0}, {0, "50", "0", 1}});
    movement(2, kFrom, "CASE_CREDIT", 0, {{0, "0", "1300", 0}, {0, "20", "0", 1}});
    movement(3, kTo, "CASE_DEBIT", 0, {{0, "0.5", "0", 2}, {3, "999", "0", 0}});
    movement(4, kTo.addDays(1), "CASE_DEBIT", 0, {{0, "7", "0", 0}});
    struct Case {
        const char* pay;
        QStringList carried, day, balance;
        int lines;
    };
    // X takes every pay type, a digit only its own. The balance changes sides with its sign: code
    // 0 gives 1000 - 1300, shown as 300,00 credit, and code 1 gives 50 + 20, shown as 70,00 debit.
    // Code 5 has no lines and shows dashes.
    const Case cases[] = {
        {"X", {"DEVREDEN", "1.050,00", "0,00"}, {"GÜN TOPLAMI", "20,50", "1.300,00"}, {"BAKİYE", "", "229,50"}, 3},
        {"0", {"DEVREDEN", "1.000,00", "0,00"}, {"GÜN TOPLAMI", "0,00", "1.300,00"}, {"BAKİYE", "", "300,00"}, 1},
        {"1", {"DEVREDEN", "50,00", "0,00"}, {"GÜN TOPLAMI", "20,00", "0,00"}, {"BAKİYE", "70,00", ""}, 1},
        {"2", {"DEVREDEN", "0,00", "0,00"}, {"GÜN TOPLAMI", "0,50", "0,00"}, {"BAKİYE", "0,50", ""}, 1},
        {"5", {"DEVREDEN", "0,00", "0,00"}, {"GÜN TOPLAMI", "0,00", "0,00"}, {"BAKİYE", "-", "-"}, 0},
    };
    for (const Case& c : cases) {
        const Listing l = Load_Case_List(db(), kListRange, 0, kFrom, kTo, QString::fromUtf8(c.pay));
        const size_t n = l.rows.size();
        EXPECT_EQ(summary(l.rows[0]), c.carried) << c.pay;
        EXPECT_EQ(summary(l.rows[n - 2]), c.day) << c.pay;
        EXPECT_EQ(summary(l.rows[n - 1]), c.balance) << c.pay;
        EXPECT_EQ(l.lines, c.lines) << c.pay;
        EXPECT_EQ(l.balance(), (l.carriedDebit + l.dayDebit) - (l.carriedCredit + l.dayCredit));
    }
    const Listing all = Load_Case_List(db(), kListRange, 0, kFrom, kTo, QStringLiteral("X"));
    EXPECT_EQ(all.countText, QStringLiteral("3 Kayıt Listelendi."));
    // Rows 0 and 1 are the carried row and a spacer, so row 2 is the 1300 credit of voucher 2 and
    // row 3 its 20 debit. debitAbove is set for row 3 although the running balance there is still
    // 1050 - 1300 + 20 = -230.
    EXPECT_EQ(all.rows[2].cells[1], QStringLiteral("10.03.2026"));
    EXPECT_EQ(all.rows[2].cells[7], QStringLiteral("00002.0001"));
    EXPECT_FALSE(all.rows[2].debitAbove);
    EXPECT_TRUE(all.rows[3].debitAbove);
}

TEST_P(CaseListTest, LinesShowTheirCounterparts)
{
    customer(12);
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = 'A12' WHERE CST_Sequence = 12"));
    employee(4, 0);
    employee(7, 0);
    item(11);
    // A courier's collection of a delivered order of customer 12.
    order(40, 12, kTo, 0, {{11, M("118"), M("18")}}, 4, true, M("118"));
    payment(40, 0, M("118"));
    saveOrder(40, 8);
    // Source 12 means customer 12 here because of the voucher type. Voucher 902 has the same
    // source but is an EXPENSE_PAY, and its counterpart stays empty.
    movement(900, kTo, "PAY_FROM_CUSTOMER", 12, {{4, "25", "0"}});
    // An advance to employee 7: the paying box and the employee's own one.
    movement(901, kTo, "PAY_TO_EMPLOYEE", 7, {{4, "0", "100.07"}, {7, "100.07", "0"}});
    movement(902, kTo, "EXPENSE_PAY", 12, {{4, "0", "3"}});
    movement(903, kTo, "PAY_TO_CUSTOMER", 99, {{4, "0", "1"}});

    const Listing courier = Load_Case_List(db(), kListRange, 4, kFrom, kTo, QStringLiteral("X"));
    const std::vector<QStringList> got = lines(courier);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0][2], QStringLiteral("A12 Müşteri 12"));
    EXPECT_EQ(got[0][3], QStringLiteral("12"));
    EXPECT_EQ(got[1], (QStringList{"900.01", "Hareket", "A12 Müşteri 12", "12"}));
    EXPECT_EQ(got[2], (QStringList{"901.01", "Hareket", "7 Kurye 7", "7"}));
    EXPECT_EQ(got[3], (QStringList{"902.01", "Hareket", "", ""}));
    EXPECT_EQ(got[4], (QStringList{"903.01", "Hareket", "", ""})); // no customer 99

    // The number after the dot is the line's place in the voucher, not in the listing: box 7 sees
    // a single line, yet it is 901.02.
    const Listing own = Load_Case_List(db(), kListRange, 7, kFrom, kTo, QStringLiteral("X"));
    EXPECT_EQ(lines(own), (std::vector<QStringList>{{"901.02", "Hareket", "7 Kurye 7", "7"}}));
    EXPECT_EQ(summary(own.rows.back()), (QStringList{"BAKİYE", "100,07", ""}));
}

TEST_P(CaseListTest, SearchesMatchTheTextExactlyWithTurkishFolding)
{
    const char* statements[] = {"%10 indirim", "a_b", "axb", "O'Brien", "İstanbul", "istanbul", "Istanbul", "100 TL"};
    long voucher = 1;
    for (const char* s : statements)
        movement(voucher++, kFrom, "CASE_DEBIT", 0, {{0, "1", "0", 0, s}});
    movement(voucher++, kFrom, "CASE_DEBIT", 0, {{6, "1", "0", 0, "a_b"}}); // another box
    struct Case {
        const char* text;
        QStringList found;
    };
    const Case cases[] = {
        {"%", {"%10 indirim"}},
        {"_", {"a_b"}},
        {"'", {"O'Brien"}},
        {"İ", {"%10 indirim", "O'Brien", "İstanbul", "istanbul"}},
        {"ist", {"İstanbul", "istanbul"}},
        {"ISTANBUL", {"Istanbul"}},
        {"10", {"%10 indirim", "100 TL"}},
    };
    for (const Case& c : cases) {
        // All the statements lie on kFrom while the range passed is kTo to kTo, so a search that
        // used the dates would find nothing.
        const Listing l = Load_Case_List(db(), kListSearch, 0, kTo, kTo, QStringLiteral("X"), QString::fromUtf8(c.text));
        QStringList found;
        for (const QStringList& row : lines(l))
            found << row[1];
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST_P(CaseListTest, ASearchListsThe200OldestLinesWhateverTheirDate)
{
    // The dates rise with the number, from 299 days before kFrom for voucher 1 to 95 days before
    // it for voucher 205, so the oldest 200 are vouchers 1 to 200.
    for (long v = 1; v <= 205; ++v)
        movement(v, kFrom.addDays(-300 + int(v)), "CASE_DEBIT", 0, {{0, "1", "0", 3, "Kira"}});
    // The lines have pay type 3, yet pay code 1 is passed: a search does not filter by it.
    const Listing l = Load_Case_List(db(), kListSearch, 0, kTo, kTo, QStringLiteral("1"), QStringLiteral("kira"));
    EXPECT_EQ(l.lines, kSearchLimit);
    const std::vector<QStringList> got = lines(l);
    EXPECT_EQ(got.front()[0], QStringLiteral("001.01"));
    EXPECT_EQ(got.back()[0], QStringLiteral("200.01"));
}

TEST_P(CaseListTest, TheTreeReachesEveryEmployeesBox)
{
    employee(3, 0);
    employee(1234, 0);
    const std::vector<Tree_Node> tree = Case_Tree(db(), env.Pay_Type_Names);
    QStringList keys;
    for (const Tree_Node& n : tree)
        keys << n.key;
    // Box numbers are padded to three digits and longer ones kept whole, so 3 gives D.003 and 1234
    // gives D.1234. Box 0 is listed although no employee 0 was made.
    EXPECT_EQ(keys, (QStringList{"H.X", "D.000.X", "D.000.0", "D.000.1", "D.000.2", "H.Y", "D.003.X", "D.003.0",
                                 "D.003.1", "D.003.2", "D.1234.X", "D.1234.0", "D.1234.1", "D.1234.2"}));
    EXPECT_EQ(tree[1].text, QStringLiteral("Kasa (Merkez Kasa)"));
    EXPECT_TRUE(tree[1].bold);
    EXPECT_EQ(tree[10].text, QStringLiteral("Kurye 1234"));
    EXPECT_EQ(tree[11].text, QStringLiteral("Nakit"));
    EXPECT_EQ(tree[11].parent, QStringLiteral("D.1234.X"));
}

ORDOLIN_ENGINE_TESTS(CaseListTest);

TEST(CaseListKeys, KeysAndRowKeysParse)
{
    struct Case {
        const char* key;
        bool isBox;
        long box;
        const char* pay;
    };
    // Only a D prefix with a numeric middle part makes a box, and 007 reads as 7. The others,
    // headings included, give box 0 and pay code X, so isBox is what tells them from the real box
    // 0.
    const Case cases[] = {
        {"D.000.X", true, 0, "X"},   {"D.007.3", true, 7, "3"}, {"D.1234.X", true, 1234, "X"},
        {"H.X", false, 0, "X"},      {"H.Y", false, 0, "X"},     {"D.abc.X", false, 0, "X"},
        {"", false, 0, "X"},
    };
    for (const Case& c : cases) {
        const Selection s = Parse_Key(QString::fromUtf8(c.key));
        EXPECT_EQ(s.isBox, c.isBox) << c.key;
        EXPECT_EQ(s.box, c.box) << c.key;
        EXPECT_EQ(s.payCode, QString::fromUtf8(c.pay)) << c.key;
    }
    EXPECT_EQ(Box_Key(1234, QStringLiteral("X")), QStringLiteral("D.1234.X"));
    struct Row_Case {
        const char* hidden;
        long voucher;
        int line;
    };
    // Both numbers must be above zero: 00012.0000 has a good first half but still gives 0 and 0,
    // not half a key. Fewer digits than the padded form are accepted.
    const Row_Case rows[] = {{"00012.0003", 12, 3}, {"1234.0001", 1234, 1}, {"", 0, 0}, {"00000.0001", 0, 0}, {"00012.0000", 0, 0}};
    for (const Row_Case& r : rows) {
        const Row_Key k = Parse_Row_Key(QString::fromUtf8(r.hidden));
        EXPECT_EQ(k.voucher, r.voucher) << r.hidden;
        EXPECT_EQ(k.line, r.line) << r.hidden;
    }
}

} // namespace
