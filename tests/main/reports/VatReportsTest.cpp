/*
 * Checks the two VAT reports: 410 lists VAT postings with their source document and account, and
 * 411 totals VAT per ratio. The tests write journal vouchers and stock fiches straight into the
 * database, run the report logic without a window and compare the formatted row texts. Both limits
 * of the period are inclusive.
 */
#include "JournalVoucher.h"
#include "ReportCentreLogic.h"
#include "ReportsFixture.h"

#include <QDateTime>

using ReportTable::Table;

namespace {

class VatReports : public ReportsFixture
{
protected:
    // A run that fails is recorded as a test failure and yields an empty table, so callers can go
    // on without checking for a missing one.
    Table run(int code, const QDate& min, const QDate& max)
    {
        ReportFilters f;
        f.code = code;
        f.min = min;
        f.max = max;
        ReportCentreLogic logic;
        auto r = logic.Run_Report(db(), f);
        EXPECT_EQ(r.status, ReportCentreLogic::Run_Result::Done) << r.message.toStdString();
        return r.table ? *r.table : Table{};
    }
    // Writes a voucher with a single line. The source and number name the document that report 410
    // looks up, and the default relevant type is what makes the line count as VAT.
    void vatLine(long voucher, const QDate& day, const char* source, long number, int credit, int debit,
                 const char* relevant = "TAX_ACCOUNT")
    {
        JournalVoucher::Head h;
        h.Sequence = voucher;
        h.Date = db().dialect().bindDate(day);
        h.Voucher_Type = QStringLiteral("X");
        h.Source_Record_Type = QString::fromLatin1(source);
        h.Source_Record_Sequence = number;
        JournalVoucher::Line l;
        l.Account = QStringLiteral("360");
        l.Credit = M(credit);
        l.Debit = M(debit);
        l.Relevant_Type = QString::fromLatin1(relevant);
        JournalVoucher::Write(db(), h, {l});
    }
    // A stock fiche at noon of its day, with (ratio, VAT, operand) lines.
    void fiche(long sequence, const QDate& day, long account, const std::vector<std::tuple<int, int, int>>& lines)
    {
        // Noon matters on the last day of a period: a limit compared as midnight of that day would
        // lose the fiche.
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date) "
                                    "VALUES (?, 1, ?, ?)"),
                     {qlonglong(sequence), qlonglong(account), db().dialect().bindDateTime(QDateTime(day, QTime(12, 0)))});
        int sub = 1;
        for (const auto& [ratio, vat, operand] : lines)
            db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_VAT_Ratio, "
                                        "STD_Total_VAT, STD_Operand) VALUES (?, ?, ?, ?, ?)"),
                         {qlonglong(sequence), sub++, ratio, M(vat).toVariant(), operand});
    }
    // Both column limits are inclusive: 1 to 4 gives mid(1, 4), which leaves out the running
    // number in column 0.
    static std::vector<QStringList> texts(const Table& t, int from, int to)
    {
        std::vector<QStringList> out;
        for (int r = 0; r < int(t.rows.size()); ++r)
            out.push_back(ReportTable::Row_Texts(t, r).mid(from, to - from + 1));
        return out;
    }
};

TEST_P(VatReports, PostingsNameTheirDocumentAndItsAccount)
{
    // A credit shows up in the calculated column and a debit in the deductible one, so this line
    // reads 11,00 and 0,00.
    vatLine(1, kDay, "ORDERS", 1, 11, 0);
    vatLine(2, kDay, "STOCKS", 50, 0, 4);
    vatLine(3, kDay, "STOCKS", 51, 2, 0);
    vatLine(4, kDay, "ORDERS", 77, 3, 0);                // an order that is gone
    vatLine(5, kDay.addDays(1), "ORDERS", 1, 100, 0);     // after the period
    vatLine(6, kDay, "ORDERS", 1, 50, 0, "CUSTOMER");   // not a VAT line
    // Report 410 takes its amounts from the vouchers, so these fiches need no lines. They only
    // supply the account: 102 resolves to a name, 0 leaves the cell empty.
    fiche(50, kDay, 102, {});
    fiche(51, kDay, 0, {});
    const Table t = run(410, kDay, kDay);
    EXPECT_EQ(t.title, QStringLiteral("KDV RAPORU (HESAPLANAN KDV / İNDİRİLECEK KDV)"));
    EXPECT_EQ(t.captions.mid(0, 5), (QStringList{"Sıra No", "Kaynak", "İlgi Hesap", "Hesaplanan KDV", "İndirilecek KDV"}));
    EXPECT_EQ(t.types.left(5), QStringLiteral("TTTCC"));
    EXPECT_EQ(t.sumFlags.mid(3, 2), (QStringList{"++", "++"}));
    // Vouchers 1 to 4 and the total row; vouchers 5 and 6 are left out. The total is 11 + 2 + 3 =
    // 16 calculated and 4 deductible.
    ASSERT_EQ(t.rows.size(), 5u);
    EXPECT_EQ(texts(t, 1, 4), (std::vector<QStringList>{{"Sipariş Fişi (1)", "M101 Ayşe", "11,00", "0,00"},
                                                        {"Stok Fişi (50)", "M102 Bora", "0,00", "4,00"},
                                                        {"Stok Fişi (51)", "", "2,00", "0,00"},
                                                        {"Sipariş Fişi (77)", "", "3,00", "0,00"},
                                                        {"", "", "16,00", "4,00"}}));
}

TEST_P(VatReports, TotalsPerRatioShowNegativesAsNoughtAndLeaveThemOut)
{
    // Ratio 8: 10 out, 4 in; ratio 18: 9 in; ratio 1: 2 out. The fiche of the last day counts whole.
    fiche(60, kDay, 0, {{8, 10, -1}, {8, 4, 1}, {18, 9, 1}});
    fiche(61, kDay.addDays(1), 0, {{1, 2, -1}});
    // Lies after the period; if it were counted, ratio 8 would show 506 instead of 6.
    fiche(62, kDay.addDays(5), 0, {{8, 500, -1}});
    const Table t = run(411, kDay, kDay.addDays(1));
    EXPECT_EQ(t.title, QStringLiteral("KDV TOPLAM RAPORU"));
    EXPECT_EQ(t.captions.mid(0, 4), (QStringList{"Sıra No", "ORAN", "Hesaplanan KDV", "İndirilecek KDV"}));
    // Each ratio is netted: 8 has 10 - 4 = 6 calculated, and the opposite -6 shows as nought. The
    // totals add the shown values, 2 + 6 = 8 and 9. Ratios sort as numbers, since as text 18 would
    // come before 8.
    EXPECT_EQ(texts(t, 1, 3), (std::vector<QStringList>{{"%1", "2,00", "0,00"},
                                                        {"%8", "6,00", "0,00"},
                                                        {"%18", "0,00", "9,00"},
                                                        {"", "8,00", "9,00"}}));
    // No stock lines in the period: the header only.
    EXPECT_TRUE(run(411, kDay.addDays(20), kDay.addDays(21)).rows.empty());
    EXPECT_EQ(run(411, kDay.addDays(20), kDay.addDays(21)).captions.mid(0, 4), t.captions.mid(0, 4));
}

ORDOLIN_ENGINE_TESTS(VatReports);

} // namespace
