/*
 * Checks the VAT reports 410, 411 and 412 and the cash reports 401, 402 and 403 against a small
 * set of books. The fixtures write journal vouchers and stock fiches to the database,
 * ReportCentreLogic::Run_Report turns a ReportFilters into a Table, and the tests compare its
 * displayed texts, captions and row roles. Two tests follow the cash book further, through the
 * report file into the viewer and on to the workbook. The expected amounts depend on the vouchers
 * that SetUp writes, so a change there moves the totals of several tests.
 */
#include "JournalVoucher.h"
#include "ModuleViewer.h"
#include "ReportCentreLogic.h"
#include "ReportGridModel.h"
#include "ReportHandOff.h"
#include "ReportModel.h"
#include "ReportWorkers.h"
#include "ReportsFixture.h"
#include "ViewerHandOff.h"

#include <QDateTime>
#include <QTemporaryDir>

using ReportTable::Table;

namespace {

// Base of both groups of tests: helpers that write books in a compact form and run one report on
// them. The database and the sample customers, items and orders come from ReportsFixture.
class CashAndVatReports : public ReportsFixture
{
protected:
    // Runs a report and gives a copy of its table. A run that yields no table records a failure
    // and gives an empty one. The two keys read "00" differently: for the box it means box 0, with
    // "XX" for all boxes, while for the operation it means all operations.
    Table run(int code, const QDate& min, const QDate& max, const char* box = "XX", const char* operation = "00")
    {
        ReportFilters f;
        f.code = code;
        f.min = min;
        f.max = max;
        f.cashBoxKey = QString::fromLatin1(box);
        f.operationKey = QString::fromLatin1(operation);
        // The position is the pay type's number: 0 is Nakit and 1 is Kredi Kartı. A number beyond
        // the list, such as 9, is shown as "?".
        f.payTypeNames = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı")};
        ReportCentreLogic logic;
        auto r = logic.Run_Report(db(), f);
        EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Done) << r.message.toStdString();
        return r.table ? *r.table : Table{};
    }
    // The less frequent parts of a voucher line. Tests fill it by position, so the order of the
    // members matters: {"ORDER_REALIZATION", "ORDERS", 1, "EMPLOYEE", 5, 1, 1} is order 1, box 5,
    // operation 1, pay type 1.
    struct Journal {
        const char* voucherType = "X";
        const char* source = "";
        long number = 0;
        const char* relevant = "TAX_ACCOUNT";
        long relevantId = 0;
        int operation = 0;
        int payType = 0;
    };
    // Writes a voucher with a single line on account 100. Credit comes before debit, both in
    // hundredths: 0, 5000 is a debit of 50,00. In the cash book the debit is the money coming in.
    // The voucher number also goes into the statement, so a report row can be traced back to its
    // voucher.
    void line(long voucher, const QDate& day, int credit100, int debit100, const Journal& j)
    {
        JournalVoucher::Head h;
        h.Sequence = voucher;
        h.Date = db().dialect().bindDate(day);
        h.Voucher_Type = QString::fromLatin1(j.voucherType);
        h.Source_Record_Type = QString::fromLatin1(j.source);
        h.Source_Record_Sequence = j.number;
        JournalVoucher::Line l;
        l.Account = QStringLiteral("100");
        // Multiplied before dividing, because 50 / 100 in whole numbers would lose the half unit
        // of the expense in CashReports.
        l.Credit = Money::fromUnits(credit100 * Money::kScale / 100);
        l.Debit = Money::fromUnits(debit100 * Money::kScale / 100);
        l.Statement = QStringLiteral("Satır %1").arg(voucher);
        l.Relevant_Type = QString::fromLatin1(j.relevant);
        l.Relevant_ID = j.relevantId;
        l.Operation = j.operation;
        l.Payment_Type = j.payType;
        JournalVoucher::Write(db(), h, {l});
    }
    // Takes whole units, unlike line(), and scales them to hundredths: 11 becomes 1100 and is
    // shown as 11,00. A credit lands under Hesaplanan KDV, a debit under İndirilecek KDV.
    void vatLine(long voucher, const QDate& day, const char* source, long number, int credit, int debit,
                 const char* relevant = "TAX_ACCOUNT")
    {
        line(voucher, day, credit * 100, debit * 100, {"X", source, number, relevant});
    }
    // A stock fiche at noon of its day, with (ratio, VAT, operand) lines.
    void fiche(long sequence, const QDate& day, long account, const std::vector<std::tuple<int, int, int>>& lines)
    {
        // The head goes in with a time of day, so a report that compared it with the bare last
        // date of its period would lose the fiches of that day. An empty list of lines leaves a
        // head alone.
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date) "
                                    "VALUES (?, 1, ?, ?)"),
                     {qlonglong(sequence), qlonglong(account), db().dialect().bindDateTime(QDateTime(day, QTime(12, 0)))});
        int sub = 1;
        // Operand -1 counts as output and 1 as input VAT in the totals per ratio. The lines are
        // numbered from 1 within their fiche.
        for (const auto& [ratio, vat, operand] : lines)
            db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_VAT_Ratio, "
                                        "STD_Total_VAT, STD_Operand) VALUES (?, ?, ?, ?, ?)"),
                         {qlonglong(sequence), sub++, ratio, M(vat).toVariant(), operand});
    }
    // Gives the columns from and to, both included, of every row, with the totals row among them:
    // 1 and 4 become mid(1, 4), the columns 1, 2, 3 and 4.
    static std::vector<QStringList> texts(const Table& t, int from, int to)
    {
        std::vector<QStringList> out;
        for (int r = 0; r < int(t.rows.size()); ++r)
            out.push_back(ReportTable::Row_Texts(t, r).mid(from, to - from + 1));
        return out;
    }
};

TEST_P(CashAndVatReports, PostingsNameTheirDocumentAndItsAccount)
{
    // Four of the six vouchers belong in the report; the day and the relevant type shut out the
    // other two. Their large amounts, 100 and 50, would show at once in a total of 16.
    vatLine(1, kDay, "ORDERS", 1, 11, 0);
    vatLine(2, kDay, "STOCKS", 50, 0, 4);
    vatLine(3, kDay, "STOCKS", 51, 2, 0);
    vatLine(4, kDay, "ORDERS", 77, 3, 0);                // an order that is gone
    vatLine(5, kDay.addDays(1), "ORDERS", 1, 100, 0);     // after the period
    vatLine(6, kDay, "ORDERS", 1, 50, 0, "CUSTOMER");   // not a VAT line
    // Heads without lines are enough: the amounts come from the vouchers, and the fiche supplies
    // just the account. Account 0 leads to no customer, so the name stays blank.
    fiche(50, kDay, 102, {});
    fiche(51, kDay, 0, {});
    const Table t = run(410, kDay, kDay);
    EXPECT_EQ(t.title, QStringLiteral("KDV RAPORU (HESAPLANAN KDV / İNDİRİLECEK KDV)"));
    EXPECT_EQ(t.captions.mid(0, 5), (QStringList{"Sıra No", "Kaynak", "İlgi Hesap", "Hesaplanan KDV", "İndirilecek KDV"}));
    EXPECT_EQ(t.types.left(5), QStringLiteral("TTTCC"));
    EXPECT_EQ(t.sumFlags.mid(3, 2), (QStringList{"++", "++"}));
    // Four postings and the totals row. Output VAT adds up to 11 + 2 + 3 = 16 and input VAT to 4.
    // The posting of the vanished order still counts, with a blank account.
    ASSERT_EQ(t.rows.size(), 5u);
    EXPECT_EQ(texts(t, 1, 4), (std::vector<QStringList>{{"Sipariş Fişi (1)", "M101 Ayşe", "11,00", "0,00"},
                                                        {"Stok Fişi (50)", "M102 Bora", "0,00", "4,00"},
                                                        {"Stok Fişi (51)", "", "2,00", "0,00"},
                                                        {"Sipariş Fişi (77)", "", "3,00", "0,00"},
                                                        {"", "", "16,00", "4,00"}}));
}

TEST_P(CashAndVatReports, TotalsPerRatioShowNegativesAsNoughtAndLeaveThemOut)
{
    // Ratio 8: 10 out, 4 in; ratio 18: 9 in; ratio 1: 2 out. The fiche of the last day counts whole.
    fiche(60, kDay, 0, {{8, 10, -1}, {8, 4, 1}, {18, 9, 1}});
    fiche(61, kDay.addDays(1), 0, {{1, 2, -1}});
    // Lies after the period; its 500 would stand out in the row of ratio 8.
    fiche(62, kDay.addDays(5), 0, {{8, 500, -1}});
    const Table t = run(411, kDay, kDay.addDays(1));
    EXPECT_EQ(t.title, QStringLiteral("KDV TOPLAM RAPORU"));
    EXPECT_EQ(t.captions.mid(0, 4), (QStringList{"Sıra No", "ORAN", "Hesaplanan KDV", "İndirilecek KDV"}));
    // Each ratio shows its net amount on one side: ratio 8 has 10 - 4 = 6 to pay, and ratio 18 has
    // 0 - 9 = -9, shown as 0,00. The totals add the displayed amounts, 2 + 6 = 8 and 9. Ratios are
    // sorted as numbers; as text, 18 would come before 8.
    EXPECT_EQ(texts(t, 1, 3), (std::vector<QStringList>{{"%1", "2,00", "0,00"},
                                                        {"%8", "6,00", "0,00"},
                                                        {"%18", "0,00", "9,00"},
                                                        {"", "8,00", "9,00"}}));
    // No stock lines in the period: the header only.
    EXPECT_TRUE(run(411, kDay.addDays(20), kDay.addDays(21)).rows.empty());
    // An empty result still has to carry its captions, so that the grid can show the header.
    EXPECT_EQ(run(411, kDay.addDays(20), kDay.addDays(21)).captions.mid(0, 4), t.captions.mid(0, 4));
}

TEST_P(CashAndVatReports, SalesPerRatioOfDeliveredOrdersPerItem)
{
    // Ratios met: 8 (twice on item 1), 18 and 1; Kola sells nothing.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_VAT_Ratio = 8, ITM_Vat_Ratio2 = 8 WHERE ITM_Sequence = 1"));
    // Ratio columns appear in the order in which they are first met: item 1 brings 8, item 2
    // brings 18 and 1, item 3 nothing new. That gives 8, 18, 1 and not a sorted row.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_VAT_Ratio = 18, ITM_Vat_Ratio2 = 1 WHERE ITM_Sequence = 2"));
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_VAT_Ratio = 8, ITM_Vat_Ratio2 = 18 WHERE ITM_Sequence = 3"));
    // The order lines carry a ratio of their own, set here to agree with the first ratio of the
    // items. Ratio 1 is on no order line, so its column stays at 0,00.
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_VAT_Ratio = 8 WHERE ORD_Item_Sequence <> 2"));
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_VAT_Ratio = 18 WHERE ORD_Item_Sequence = 2"));
    struct Case {
        QList<bool> checks;
        QStringList captions;
        QStringList rows;
    };
    // The third check switches the VAT columns, as the last two cases show. The first two checks
    // are set together here: with both on, the sales columns appear and Kola, which sold nothing,
    // is left out; with both off, the sales columns go and Kola is listed.
    const Case cases[] = {
        {{true, true, true},
         {"S.No", "Ürün", "%8 Sat.", "%18 Sat.", "%1 Sat.", "%8 Kdv", "%18 Kdv", "%1 Kdv", ""},
         {"1|A1 Ayran|0,00|20,00|0,00|0,00|2,00|0,00|", "2|P1 Pide|135,00|0,00|0,00|15,00|0,00|0,00|",
          "|TOPLAM|135,00|20,00|0,00|15,00|2,00|0,00| -"}},
        {{false, false, true},
         {"S.No", "Ürün", "%8 Kdv", "%18 Kdv", "%1 Kdv", ""},
         {"1|A1 Ayran|0,00|2,00|0,00|", "2|K1 Kola|0,00|0,00|0,00|", "3|P1 Pide|15,00|0,00|0,00|",
          "|TOPLAM|15,00|2,00|0,00| -"}},
        {{false, false, false}, {"S.No", "Ürün", ""}, {"1|A1 Ayran|", "2|K1 Kola|", "3|P1 Pide|", "|TOPLAM| -"}},
    };
    for (const Case& c : cases) {
        ReportFilters f;
        f.code = 412;
        f.min = f.max = kDay;
        f.checks = c.checks;
        ReportCentreLogic logic;
        const auto r = logic.Run_Report(db(), f);
        ASSERT_EQ(r.status, ReportCentreLogic::Run_Result::Done) << r.message.toStdString();
        EXPECT_EQ(r.table->captions, c.captions);
        QStringList rows;
        // Writes a row as one text and marks those kept out of the report file with " -". The
        // totals row ends in "| -" because its last column is empty.
        for (int row = 0; row < int(r.table->rows.size()); ++row)
            rows << ReportTable::Row_Texts(*r.table, row).join(QLatin1Char('|'))
                        + (r.table->rows[size_t(row)].exported ? "" : " -");
        EXPECT_EQ(rows, c.rows);
    }
    // More ratios than columns: refused with a message.
    for (int k = 0; k < 17; ++k)
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_VAT_Ratio, ITM_Vat_Ratio2) "
                                    "VALUES (?, ?, ?, ?)"),
                     {100 + k, QStringLiteral("Z%1").arg(k), 30 + k, 30 + k});
    ReportFilters f;
    f.code = 412;
    ReportCentreLogic logic;
    const auto refused = logic.Run_Report(db(), f);
    EXPECT_EQ(refused.status, ReportCentreLogic::Run_Result::Refused);
    // The refusal also asks for the grid to be cleared, so the figures of an earlier run do not
    // stay under the new choice.
    EXPECT_TRUE(refused.clearGrid);
    EXPECT_FALSE(refused.message.isEmpty());
}

// Box 0 and box 5 carry 100 and 40; in the period a courier's order collection (box 5), an
// advance to employee 6, an expense of 0.50 with an unknown pay type and a collection from a customer.
class CashReports : public CashAndVatReports
{
protected:
    void SetUp() override
    {
        CashAndVatReports::SetUp();
        // A skip in the base SetUp returns from that function alone. Without this check the
        // inserts below would run although the test was skipped.
        if (IsSkipped())
            return;
        // The EMPLOYEE number names the box here: 0 for this line and 5 for the next. Both lie
        // before kDay, so they count as carried over and not as movements of the period.
        line(1, kDay.addDays(-1), 0, 10000, {"CASE_DEBIT", "", 0, "EMPLOYEE", 0, 7});
        line(2, kDay.addDays(-5), 0, 4000, {"CASE_DEBIT", "", 0, "EMPLOYEE", 5, 7});
        line(10, kDay, 0, 5000, {"ORDER_REALIZATION", "ORDERS", 1, "EMPLOYEE", 5, 1, 1});
        // Source record 6 names the employee who gets the advance, while the money leaves box 0.
        // The cash book shows that employee as the account, "Ali (Personel)".
        line(11, kDay, 3000, 0, {"PAY_TO_EMPLOYEE", "CASE", 6, "EMPLOYEE", 0, 3, 0});
        line(12, kDay, 50, 0, {"EXPENSE_PAY", "CASE", 0, "EMPLOYEE", 0, 5, 9});
        line(13, kDay, 0, 2000, {"PAY_FROM_CUSTOMER", "CASE", 101, "EMPLOYEE", 0, 1, 0});
        // One day after the period used by the tests below. It must stay out of their figures, but
        // is part of what a later period carries over.
        line(14, kDay.addDays(1), 0, 999900, {"CASE_DEBIT", "", 0, "EMPLOYEE", 0, 7});
        // Not an EMPLOYEE line and so in no box; 7.777,00 would be obvious in any total.
        line(15, kDay, 0, 777700, {"X", "", 0, "CUSTOMER", 0, 1});
        // Order-end discounts that older books posted as box lines (pay type 8): in no box, no
        // report of the boxes counts them.
        line(16, kDay, 0, 1100, {"ORDER_REALIZATION", "ORDERS", 1, "EMPLOYEE", 5, 1, 8});
        // Had these two lines been counted, the 50,00 of box 5 would become 61,00 and the 100,00
        // carried by box 0 would become 111,00.
        line(17, kDay.addDays(-1), 0, 1100, {"ORDER_REALIZATION", "ORDERS", 1, "EMPLOYEE", 0, 1, 8});
    }
    static std::vector<QStringList> summaries(const Table& t)
    {
        // Columns 4 to 6 of the last four rows: caption, debit and credit. In a table of fewer
        // than four rows the unsigned subtraction wraps round, the loop does not run and the
        // result is empty.
        std::vector<QStringList> out;
        for (size_t r = t.rows.size() - 4; r < t.rows.size(); ++r) {
            EXPECT_TRUE(t.rows[r].exported);
            out.push_back(ReportTable::Row_Texts(t, int(r)).mid(4, 3));
        }
        return out;
    }
};

TEST_P(CashReports, CashBookCarriesTheChosenBoxAndShowsItsNames)
{
    struct Case {
        const char* box;
        std::vector<QStringList> lines; // columns 5 to 10
        std::vector<QStringList> summary;
    };
    // The balance is carried debit plus the period's debit, less the credits: 40 + 50 = 90 for box
    // 5, 100 + 20 - 30,50 = 89,50 for box 0, and 140 + 70 - 30,50 = 179,50 for both. The balance
    // of "XX" is therefore the sum of the other two.
    const Case cases[] = {
        {"05",
         {{"50,00", "-", "Sipariş Tahsilatı", "Kredi Kartı", "1", "M101 Ayşe"}},
         {{"DÖNEM TOPLAMI (10.03.2026-10.03.2026)", "50,00", "0,00"},
          {"DEVREDEN TOPLAM (ÖNCEKİ DÖNEMLER)", "40,00", "0,00"},
          {"KÜMÜLATİF TOPLAM", "90,00", "0,00"},
          {"BAKİYE", "90,00", ""}}},
        {"00",
         {{"-", "30,00", "Personele Avans Ödemesi", "Nakit", "", "Ali (Personel)"},
          {"-", "0,50", "Genel Gider Ödemesi", "?", "", ""},
          {"20,00", "-", "Müşteriden Tahsilat", "Nakit", "", ""}},
         {{"DÖNEM TOPLAMI (10.03.2026-10.03.2026)", "20,00", "30,50"},
          {"DEVREDEN TOPLAM (ÖNCEKİ DÖNEMLER)", "100,00", "0,00"},
          {"KÜMÜLATİF TOPLAM", "120,00", "30,50"},
          {"BAKİYE", "89,50", ""}}},
        {"XX",
         {{"50,00", "-", "Sipariş Tahsilatı", "Kredi Kartı", "1", "M101 Ayşe"},
          {"-", "30,00", "Personele Avans Ödemesi", "Nakit", "", "Ali (Personel)"},
          {"-", "0,50", "Genel Gider Ödemesi", "?", "", ""},
          {"20,00", "-", "Müşteriden Tahsilat", "Nakit", "", ""}},
         {{"DÖNEM TOPLAMI (10.03.2026-10.03.2026)", "70,00", "30,50"},
          {"DEVREDEN TOPLAM (ÖNCEKİ DÖNEMLER)", "140,00", "0,00"},
          {"KÜMÜLATİF TOPLAM", "210,00", "30,50"},
          {"BAKİYE", "179,50", ""}}},
    };
    for (const Case& c : cases) {
        const Table t = run(401, kDay, kDay, c.box);
        EXPECT_EQ(t.title, QStringLiteral("KASA DEFTERİ"));
        EXPECT_EQ(t.types.left(11), QStringLiteral("TDNTTCCTTTT")) << c.box;
        // These columns are marked differently from the "++" of the VAT report. Their totals row
        // stays blank, and the viewer does not total them either.
        EXPECT_EQ(t.sumFlags.mid(5, 2), (QStringList{"??", "??"})) << c.box;
        std::vector<QStringList> got;
        for (size_t r = 0; r < c.lines.size(); ++r)
            got.push_back(ReportTable::Row_Texts(t, int(r)).mid(5, 6));
        EXPECT_EQ(got, c.lines) << c.box;
        // The filler's totals row keeps its amounts blank: the summary rows hold them.
        const int totals = int(c.lines.size());
        // One totals row and four summary rows follow the lines: box 5 with its single line has 1
        // + 5 = 6 rows.
        ASSERT_EQ(t.rows.size(), c.lines.size() + 5) << c.box;
        EXPECT_EQ(t.rows[size_t(totals)].role, ReportTable::RowRole::Totals);
        EXPECT_EQ(ReportTable::Row_Texts(t, totals).mid(5, 2), (QStringList{"", ""}));
        EXPECT_EQ(summaries(t), c.summary) << c.box;
    }
    // A period without lines: the summary rows, the balance being the carried one.
    const Table empty = run(401, kDay.addDays(2), kDay.addDays(3), "00");
    EXPECT_EQ(empty.captions.mid(0, 11),
              (QStringList{"Sıra No", "Tarih", "Sr.No", "St.No", "Açıklama", "Borç", "Alacak", "İşlem", "İşl.Şek.",
                           "İlg.Sip.", "İlg.Cari Hesap"}));
    // Everything before the period is carried over, including the 9.999,00 of the day after kDay:
    // 100 + 20 - 30,50 + 9.999 = 10.088,50.
    EXPECT_EQ(summaries(empty).back(), (QStringList{"BAKİYE", "10.088,50", ""}));
}

// The cash book's file as the viewer reads it: the lines and the four summary rows, each once,
// and no column that the viewer would total, so no amount is counted twice.
TEST_P(CashReports, CashBookFileHoldsTheSummaryRowsOnceAndNothingTotalledTwice)
{
    QTemporaryDir dir;
    for (const char* box : {"XX", "05"}) {
        const Table t = run(401, kDay, kDay, box);
        const QString path = dir.filePath(QStringLiteral("RAPTEMP_%1.TXT").arg(QLatin1String(box)));
        QString error;
        // Takes the way of the real hand-off: the table becomes a report grid, the grid a file,
        // and the viewer reads that file back.
        ASSERT_TRUE(ReportFile::Write_Report_File(path, ReportHandOff::Build_Report_File(ReportGridModel::To_Report_Grid(t)),
                                                  &error))
            << error.toStdString();
        ReportModel viewer;
        ASSERT_TRUE(viewer.Load_Report_File(path).ok()) << box;
        EXPECT_EQ(viewer.Report_Titles[0], QStringLiteral("KASA DEFTERİ"));
        EXPECT_EQ(viewer.Column_Headers.mid(4, 3), (QStringList{"Açıklama", "Borç", "Alacak"}));
        // The summary rows are ordinary rows in the file. If the viewer totalled a column, it
        // would add them to the lines they already sum up.
        for (int c = 0; c < int(viewer.Column_Totals.size()); ++c)
            EXPECT_FALSE(viewer.Column_Totals[c]) << box << " column " << c;
        // Every exported row of the grid comes back once, in order; the filler's totals row stays out.
        QStringList expected, got;
        // The comparison covers the first eleven columns, which are the ones with captions of
        // their own in this report.
        for (int r = 0; r < int(t.rows.size()); ++r)
            if (t.rows[size_t(r)].exported)
                expected << ReportTable::Row_Texts(t, r).mid(0, 11).join(QLatin1Char('|'));
        // The viewer counts its rows from 1 up to and including Row_Count, the table from 0.
        for (qint64 r = 1; r <= viewer.Row_Count(); ++r)
            got << viewer.Row(r).mid(0, 11).join(QLatin1Char('|'));
        EXPECT_EQ(got, expected) << box;
        const char* const summaries[] = {"DÖNEM TOPLAMI (10.03.2026-10.03.2026)", "DEVREDEN TOPLAM (ÖNCEKİ DÖNEMLER)",
                                         "KÜMÜLATİF TOPLAM", "BAKİYE"};
        for (const char* caption : summaries) {
            // The comparison gives 0 or 1, so the sum is the number of rows with this caption. A
            // missing row fails just as a doubled one does.
            int times = 0;
            for (qint64 r = 1; r <= viewer.Row_Count(); ++r)
                times += viewer.Row(r).value(4) == QString::fromUtf8(caption);
            EXPECT_EQ(times, 1) << box << " " << caption;
        }
        // QByteArrayView compares the characters; == on the two plain pointers would compare
        // addresses.
        EXPECT_EQ(viewer.Row(viewer.Row_Count()).mid(4, 3), (QStringList{"BAKİYE", box == QByteArrayView("XX") ? "179,50" : "90,00", ""}));
    }
}

// The cash book's day is a date all the way: typed as a number the viewer printed 10.03.2026 as
// "10.032.026" and the workbook held 10032026.
TEST_P(CashReports, CashBookDayIsADateOnThePageAndInTheWorkbook)
{
    const Table t = run(401, kDay, kDay, "05");
    QTemporaryDir dir;
    ReportModel viewer;
    // Sends the table through the viewer to a workbook in one step. The viewer is filled on the
    // way, and the result holds the workbook's rows, with the captions in row 0 and the first line
    // in row 1.
    const auto rows = Hand_Off_And_Export(t, dir.path(), viewer);
    EXPECT_EQ(viewer.Column_Kinds[1], ReportModel::kKindDate);
    EXPECT_EQ(ModuleViewer::Format_Field(viewer.Row(1)[1], viewer.Column_Formats[1], Regional::Turkish()),
              QStringLiteral("10.03.2026"));
    ASSERT_GE(rows.size(), 2);
    // The cell has to hold a real date. A text that merely looks like one would not equal this
    // value.
    EXPECT_EQ(rows[1].value(1), QVariant(QDate(2026, 3, 10)));
    EXPECT_EQ(rows[1].value(5), QVariant(50.0)); // Borç, a number
    // The summary rows keep their texts in the date column's neighbours.
    EXPECT_EQ(rows.back().value(4), QVariant(QStringLiteral("BAKİYE")));
}

TEST_P(CashReports, MovementsOfOneOrEveryOperation)
{
    struct Case {
        const char* box;
        const char* operation;
        std::vector<QStringList> rows; // columns 2 to 6
    };
    // Box and operation narrow the same lines. Operation 1 finds vouchers 10 and 13 but not the
    // discount in voucher 16, which has that operation too. Box 5 has nothing for operation 3,
    // since the advance was paid from box 0.
    const Case cases[] = {
        {"XX", "01",
         {{"10", "Cari Hesaptan Tahsilat", "Satır 10", "50,00", "0,00"},
          {"13", "Cari Hesaptan Tahsilat", "Satır 13", "20,00", "0,00"}}},
        {"00", "00",
         {{"11", "Pers.Verilen Avans", "Satır 11", "0,00", "30,00"},
          {"12", "Genel Gider Öd.(Masraf)", "Satır 12", "0,00", "0,50"},
          {"13", "Cari Hesaptan Tahsilat", "Satır 13", "20,00", "0,00"}}},
        {"05", "03", {}},
    };
    for (const Case& c : cases) {
        const Table t = run(402, kDay, kDay, c.box, c.operation);
        EXPECT_EQ(t.title, QStringLiteral("KASA HAREKET RAPORU"));
        std::vector<QStringList> got;
        // The totals row is passed over by its role, so an empty list means that no movement was
        // found.
        for (int r = 0; r < int(t.rows.size()); ++r)
            if (t.rows[size_t(r)].role == ReportTable::RowRole::Data)
                got.push_back(ReportTable::Row_Texts(t, r).mid(2, 5));
        EXPECT_EQ(got, c.rows) << c.box << " " << c.operation;
    }
    // An operation without a name is shown as its number, not as a blank.
    EXPECT_EQ(ReportWorkers::Cash_Operation_Name(9), QStringLiteral("9"));
}

TEST_P(CashReports, DaySummaryOfBoxesPayTypesCustomersAndOrders)
{
    // Customer 101's lines cancel out, 102 owes 5; customer 103 has none in the period.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = 0"));
    // Debit and credit are equal, so customer 101 is listed with 0,00: movement within the period
    // decides, not the balance. Customer 103 has a line after the period alone and must be
    // missing.
    line(20, kDay, 1000, 1000, {"X", "", 0, "CUSTOMER", 101});
    line(21, kDay, 0, 500, {"X", "", 0, "CUSTOMER", 102});
    line(22, kDay.addDays(3), 0, 900, {"X", "", 0, "CUSTOMER", 103});
    ReportFilters f;
    f.code = 403;
    f.min = f.max = kDay;
    f.payTypeNames = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı")};
    // Switches on the customer balances and the order summary; the end of the test turns both off
    // again.
    f.checks = {true, true};
    ReportCentreLogic logic;
    const auto r = logic.Run_Report(db(), f);
    ASSERT_EQ(r.status, ReportCentreLogic::Run_Result::Done);
    const Table& t = *r.table;
    EXPECT_EQ(t.captions, (QStringList{"AÇIKLAMA", "Kayıt Sayısı", "Toplam"}));
    EXPECT_EQ(t.types, QStringLiteral("TTC"));
    QStringList got;
    for (int row = 0; row < int(t.rows.size()); ++row)
        got << ReportTable::Row_Texts(t, row).join(QLatin1Char('|')) + (t.rows[size_t(row)].exported ? "" : " -");
    // Boxes and pay types split the same collections, so both sections total 70,00 from two lines.
    // The advance and the expense of box 0 are not collections and are left out of its 20,00. The
    // numbering runs on from the boxes to the pay types, which therefore start at 4.
    const QStringList expected = {
        "||", "KASA TOPLAMLARI||",
        "1. Merkez Kasa|1|20,00", "2. Ali|1|50,00", "3. Ali|0|0,00", "TOPLAM|2|70,00",
        "||", "||", "TAHSİLAT DAĞILIMI||",
        "4. Nakit|1|20,00", "5. Kredi Kartı|1|50,00", "TOPLAM TAHSİLAT|2|70,00",
        "||", "||", "||", "GÜNLÜK CARİ BAKİYELER||", "M101 Ayşe||0,00", "M102 Bora||5,00", "TOPLAM||5,00",
        "||", "||", "SİPARİŞ ÖZETİ||"};
    // Nine order rows follow the expected part, six figures and three blanks. The check comes
    // first so that the cuts below do not work on a table that is too short.
    ASSERT_GE(got.size(), expected.size() + 9) << got.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(got.mid(0, expected.size()), expected);
    const QStringList orders = got.mid(expected.size());
    // Keeps caption and count and drops the amount. The counts belong together: 5 orders are 1
    // waiting, 3 delivered, 0 collected and 1 cancelled.
    auto counts = [&orders] {
        QStringList out;
        for (const QString& row : orders)
            out << row.section(QLatin1Char('|'), 0, 1);
        return out;
    };
    EXPECT_EQ(counts(), (QStringList{"1. Tüm Siparişler|5", "2. Bekleyen Siparişler|1", "3. Teslim Edilmiş Siparişler|3",
                                     "4. Tahsil Edilmiş Siparişler|0", "5. Tahsilat Bakiyesi (3 - 4)|",
                                     "6. İptal Edilmiş Siparişler|1", "|", "|", "|"}));
    // The closing blank rows stay out of the report file.
    EXPECT_EQ(orders.mid(6), (QStringList{"|| -", "|| -", "|| -"}));
    // Without the two sections the grid ends with the collections' total.
    f.checks = {false, false};
    // The filters are unchanged except for the checks, so the sections before the switched ones
    // have to stay as they were.
    const auto bare = logic.Run_Report(db(), f);
    EXPECT_EQ(ReportTable::Row_Texts(*bare.table, int(bare.table->rows.size()) - 1).join(QLatin1Char('|')),
              QStringLiteral("TOPLAM TAHSİLAT|2|70,00"));
}

// TEST_P bodies do not run until their suite is instantiated. CashReports inherits the helpers but
// is a suite of its own, so it needs its own line and does not repeat the tests of its base.
ORDOLIN_ENGINE_TESTS(CashAndVatReports);
ORDOLIN_ENGINE_TESTS(CashReports);

} // namespace
