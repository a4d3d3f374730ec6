/*
 * Checks the numbered field values prepared for printed forms, first as plain data and then
 * through the preview window that prints them to PDF. The first fixture seeds a fresh database and
 * a localization profile, and its tests compare what the preparation functions return by code and
 * row. The second builds on that seed, adds template files in a temporary folder, and follows a
 * document from its records through the window to the words found in the PDF. Expected texts
 * depend on the seeded keys, amounts and unit formats, so a change to the seed reaches tests in
 * both halves.
 */
#include "DocumentPreparation.h"
#include "FormPrintPreview.h"
#include "ModuleLocalization.h"
#include "PdfPrinters.h"
#include "PreferenceCatalogue.h"
#include "Regional.h"
#include "TestDatabase.h"
#include "UCPrintFormViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace PrintForms;

namespace {

// Orders and vouchers are dated kDay while the context's clock stands on the following day, so an
// expected 09.03.2026 must come from a record and 10.03.2026 from the clock.
const QDate kDay(2026, 3, 9);
const QDateTime kNow(QDate(2026, 3, 10), QTime(14, 5));

// The value of a code and row; "<none>" when it was not set.
QString valueOf(const std::vector<Field_Value>& values, int code, int row = 0)
{
    // The first match wins, so a code set twice for the same row would go unnoticed here.
    for (const Field_Value& v : values)
        if (v.Code == code && v.Row == row)
            return v.Value;
    // Keeps a field that was never set apart from one set to an empty text. Tests rely on both: a
    // receipt without a tax office expects "", while a row past the last line expects this marker.
    return QStringLiteral("<none>");
}

// One expected field. Row 0 holds the fields printed once per document; the repeated lines count
// from row 1.
struct Expected {
    int code, row;
    const char* value;
};

void expectValues(const std::vector<Field_Value>& values, std::initializer_list<Expected> cases)
{
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the streamed
    // code and row tell which one failed.
    for (const Expected& c : cases)
        EXPECT_EQ(valueOf(values, c.code, c.row), QString::fromUtf8(c.value)) << c.code << " row " << c.row;
}

// Gives each test its own seeded database and a context whose profile it may still change, since
// the context refers to m_profile by pointer.
class DocumentPreparationTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip inside the base SetUp only leaves that function, so without this check the
        // seeding below would go on against a database that was not set up.
        if (IsSkipped())
            return;
        m_profile.Currency_Symbol = QStringLiteral("TL");
        m_profile.Currency_Symbol_2 = QStringLiteral("Kr");
        m_profile.Units.resize(2);
        // The two formats differ in their decimals, which shows whose format was used: 1.5 prints
        // as "1,500" in unit 1, and 2.5 as "2,50" in unit 0.
        m_profile.Units[0].FORMAT = QStringLiteral("#0.00");
        m_profile.Units[1].FORMAT = QStringLiteral("#0.000");
        // Unit 1 is sold by portions.
        m_profile.Units[1].RANGE = QStringLiteral("0.5,1,1.5,2");
        // RANGE is only text until it is parsed, so the parse has to follow the assignment.
        ModuleLocalization::Parse_Unit_Range(m_profile.Units[1]);
        m_profile.Units[1].Has_Buttons = true;
        // A pointer to the member, not a copy: a unit that a test adds to m_profile later is seen
        // by the preparation functions as well.
        ctx.Profile = &m_profile;
        // Names exist for pay types 0 to 7. An order with pay method 8 or 9 therefore has no name
        // to show, and its slip is expected to print "--".
        for (int i = 0; i < 8; ++i)
            ctx.Pay_Type_Names[size_t(i)] = QStringLiteral("Ödeme %1").arg(i);
        ctx.Now = kNow;
        seed();
    }

    // The carried credit is fixed at 0 and the address and tax fields are the same for each
    // customer, so tests tell customers apart by code, name and balance.
    void customer(long seq, const QString& code, const QString& name, Money debit, Money credit, Money carriedDebit)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, "
                                    "CST_Invoice_Address, CST_Tax_Office, CST_Tax_Number, CST_Distinc_Address, "
                                    "CST_Path_Defination, CST_Total_Debit, CST_Total_Credit, CST_Carried_Debit, "
                                    "CST_Carried_Credit) VALUES (?, ?, ?, 'Fatura Adresi', 'Kadıköy', '123', "
                                    "'Açık Adres', 'Tarif', ?, ?, ?, 0)"),
                     {qlonglong(seq), code, name, debit.toVariant(), credit.toVariant(), carriedDebit.toVariant()});
    }

    // Each order is dated kDay at 9:05 with a stored total of 12.5 that is independent of its
    // lines. Tests that care about the total update the row afterwards.
    void order(long seq, long customer, int payMethod)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Action_Date, ORH_Order_Hour, "
                                    "ORH_Order_Minute, ORH_PayMethod, ORH_Porter_Employee, ORH_Order_Total, ORH_Note) "
                                    "VALUES (?, ?, ?, 9, 5, ?, 0, 12.5, 'Zil bozuk')"),
                     {qlonglong(seq), qlonglong(customer), db().dialect().bindDate(kDay), payMethod});
    }

    // Amounts come in as text and are parsed by Money, so they never pass through a double. The
    // VAT ratio is fixed at 18, while the VAT amount is whatever the caller gives; nothing here
    // checks one against the other.
    void line(long order, int sub, long item, const QString& code, double qty1, double qty2, const char* total,
              const char* vat)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                    "ORD_Item_Code, ORD_Qty_1, ORD_Qty_2, ORD_Total_Price, ORD_VAT_Ratio, ORD_Total_VAT) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, 18, ?)"),
                     {qlonglong(order), sub, qlonglong(item), code, qty1, qty2,
                      Money::fromString(QString::fromLatin1(total)).toVariant(),
                      Money::fromString(QString::fromLatin1(vat)).toVariant()});
    }

    // The source is the record the voucher arose from, and its meaning follows the type: an order
    // for ORDER_REALIZATION, a customer or employee for the payment types. It is separate from the
    // customer argument, which files the voucher under an account.
    void voucher(long seq, int sub, const QString& type, long source, const QString& statement, Money debit,
                 Money credit, long customer)
    {
        db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_Voucher_Type, "
                                    "VCH_Source_Record_Sequence, VCH_Statement, VCH_Debit, VCH_Credit, "
                                    "VCH_Relevant_Type, VCH_Relevant_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'CUSTOMER', ?)"),
                     {qlonglong(seq), sub, db().dialect().bindDate(kDay), type, qlonglong(source), statement,
                      debit.toVariant(), credit.toVariant(), qlonglong(customer)});
    }

    void seed()
    {
        // The three customers cover the balance cases: 10 owes 70, 11 has just a carried debit of
        // 25, and 12 has 50 debit against 80 credit, which makes minus 30.
        customer(10, QStringLiteral("A10"), QStringLiteral("Ali Veli"), Money::fromInt(70), Money(), Money());
        customer(11, QStringLiteral("A11"), QStringLiteral("Ayşe Öz"), Money(), Money(), Money::fromInt(25));
        customer(12, QStringLiteral("A12"), QStringLiteral("Çağrı İş"), Money::fromInt(50), Money::fromInt(80), Money());
        // Only customer 10 gets a telephone number, so a document for the others has to cope
        // without one.
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                    "VALUES (10, 1, '02161234567')"));
        // Ayran has a NULL user code. Its slip row is expected as "S2Ayran", the code stored on
        // the order line followed directly by the description, where Kebap shows "K1-Kebap".
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                    "VALUES (1, 'K1', 'Kebap', 1), (2, NULL, 'Ayran', 0)"));
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name) VALUES (7, 'Kurye Can')"));
        // Key 1201 is left out on purpose of the numbering test: the daily number is taken from
        // the distance between keys, not from counting the orders that exist.
        order(1200, 10, 0);
        order(1202, 10, 8);
        line(1202, 1, 1, QStringLiteral("S1"), 1.5, 2, "0.50", "0.08");
        // No ITEMS row has key 99, so this line stands for an item deleted after it was ordered.
        line(1202, 2, 99, QStringLiteral("X99"), 2.5, 1, "12.00", "1.83");
        line(1202, 3, 2, QStringLiteral("S2"), 1, 1, "3.00", "0.46");
        for (int i : {1, 2})
            db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, "
                                        "OPR_Sub_Sequence, OPR_Description) VALUES (1202, 1, ?, ?)"),
                         {i, i == 1 ? QStringLiteral("Acılı") : QStringLiteral("Soğansız")});
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Order_Sequence, CAL_Telekom_ID) "
                                    "VALUES (1, 1202, '05321112233')"));
    }

    // Must live as long as ctx, which points at it.
    ModuleLocalization::Localization m_profile;
    Preparation_Context ctx;
};

TEST_P(DocumentPreparationTest, OrderSlipLinesOptionsAndHeader)
{
    const Prepared_Values p = Order_Fiche_Values(db(), ctx, 1202);
    ASSERT_TRUE(p.Found);
    // The line total of 0.50 is expected as ",50" without a leading zero, while the VAT of 0.08
    // keeps it as "0,08". Pay method 8 gives "--", and the porter key 0 gives an empty text rather
    // than an unset field.
    expectValues(p.Values, {
        {407, 1, "K1-Kebap"},   {408, 1, "1,500"},         {409, 1, "2"},        {410, 1, ",50"},
        {421, 1, "%18"},        {422, 1, "0,08"},          {407, 2, "     -Acılı"}, {407, 3, "     -Soğansız"},
        // A deleted item: its stored code alone, the quantity in unit 0's format under "Adet".
        {407, 4, "X99"},        {408, 4, ""},  {409, 4, "2,50"},  {410, 4, "12,00"},    {407, 5, "S2Ayran"},
        {412, 0, "--"},         {414, 0, "3"},             {413, 0, "1202"},     {403, 0, "Ali Veli"},
        {404, 0, "02161234567"}, {402, 0, "09:05"},        {401, 0, "09.03.2026"}, {417, 0, ""},
        {415, 0, ""},           {419, 0, "Zil bozuk"},     {418, 0, "A10"},      {411, 0, "12,50"},
        {407, 6, "<none>"}});
}

// The main program's slip reads a weight as the weight, whether it was stored as the till's
// buttons store it (1 and 0,250) or as the measure of one piece (0,500 and 1), and a portion
// as the portion.
TEST_P(DocumentPreparationTest, OrderSlipReadsAWeightAndAPortionAsStored)
{
    ModuleLocalization::Unit_Record kg;
    kg.FORMAT = QStringLiteral("#0.000");
    kg.RANGE = QStringLiteral("0.05-100");
    ModuleLocalization::Parse_Unit_Range(kg);
    kg.Has_Buttons = true;
    // ITM_Unit is the position in this list. SetUp filled 0 and 1, so the new unit becomes 2, the
    // number the item below is stored with.
    m_profile.Units.push_back(kg);
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) "
                                "VALUES (3, 'P3', 'Peynir', 2)"));
    order(1203, 10, 0);
    // Two weights and one portion. 1 and 0.25 must read as 0,250, and 0.5 and 1 as 0,500, both
    // under 409 with 408 empty. The portion line uses item 1, whose unit lists its portions, so
    // 0.5 and 1 stay apart as "0,500" under 408 and "1" under 409.
    line(1203, 1, 3, QStringLiteral("P3"), 1, 0.25, "20.00", "3.05");
    line(1203, 2, 3, QStringLiteral("P3"), 0.5, 1, "40.00", "6.10");
    line(1203, 3, 1, QStringLiteral("K1"), 0.5, 1, "40.00", "6.10");
    const Prepared_Values p = Order_Fiche_Values(db(), ctx, 1203);
    ASSERT_TRUE(p.Found);
    expectValues(p.Values, {{408, 1, ""}, {409, 1, "0,250"}, {408, 2, ""}, {409, 2, "0,500"},
                            {408, 3, "0,500"}, {409, 3, "1"}});
}

TEST_P(DocumentPreparationTest, OrderSlipPayMethodAndMissingOrder)
{
    const Prepared_Values first = Order_Fiche_Values(db(), ctx, 1200);
    // Order 1200 has no lines, so row 1 is unset, yet the header is still prepared. It holds the
    // day's first key and therefore gets number 1.
    expectValues(first.Values, {{412, 0, "Ödeme 0"}, {414, 0, "1"}, {407, 1, "<none>"}});
    // The total keeps its two decimals, whole or below one.
    for (const auto& [stored, shown] : {std::pair{"39", "39,00"}, std::pair{"0.5", "0,50"}, std::pair{"1234.5", "1234,50"}}) {
        // Rewrites the same order each round, so the slip is prepared anew from the stored total.
        // 1234.5 becomes "1234,50" with no thousands separator, unlike the invoice, where 1000 is
        // expected as "1.000,00".
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Order_Total = ? WHERE ORH_Sequence = 1200"),
                     {Money::fromString(QString::fromLatin1(stored)).toVariant()});
        expectValues(Order_Fiche_Values(db(), ctx, 1200).Values, {{411, 0, shown}});
    }
    // An unknown order gives Found false and no values at all, whereas an order without lines is
    // still found.
    const Prepared_Values missing = Order_Fiche_Values(db(), ctx, 4242);
    EXPECT_FALSE(missing.Found);
    EXPECT_TRUE(missing.Values.empty());
}

// The slip's total is what the customer owes: the lines (VAT included) less the order-end
// discount, with the discount as a row of its own and the pay types the order was paid by. The
// order's net before VAT stays under 411 for the designs that print it.
TEST_P(DocumentPreparationTest, OrderSlipTotalIsWhatTheCustomerOwes)
{
    struct Payment {
        int type;
        const char* amount;
    };
    // Owed is the sum of the line totals less any payment of type 8, which is the discount. With
    // 300 and 108 on the lines and 18 of type 8, 408 - 18 gives 390,00 and a "-18,00" row. The
    // discount must not appear among the pay types.
    const struct {
        const char* name;
        const char* net; // ORH_Order_Total as the writer stored it, as the slip shows it
        std::vector<std::pair<const char*, const char*>> lines; // total, VAT (VAT included)
        std::vector<Payment> payments;
        // Used for the paid-by text only when no payment besides a discount exists. The split case
        // has method 1 but prints both payments; the last case has just a discount, so it falls
        // back to method 9, which has no name.
        int payMethod;
        const char* owed;
        // A single pay type prints its name alone. With several, each carries its amount, in order
        // of type: type 1 is inserted first below, yet "Ödeme 0" is expected first.
        const char* paidBy;
        const char* discountRow; // the amount of the row after the lines, nullptr for none
    } cases[] = {
        {"split payment", "1051,90", {{"1000.00", "90.91"}, {"160.00", "17.19"}}, {{1, "600"}, {0, "560"}}, 1,
         "1160,00", "Ödeme 0 560,00 / Ödeme 1 600,00", nullptr},
        {"order-end discount", "370,91", {{"300.00", "27.27"}, {"108.00", "9.82"}}, {{0, "390"}, {8, "18"}}, 0,
         "390,00", "Ödeme 0", "-18,00"},
        {"not collected yet", "40,26", {{"43.35", "3.09"}}, {}, 2, "43,35", "Ödeme 2", nullptr},
        {"a discount not yet collected, a pay method without a name", "33,41", {{"40.00", "3.64"}}, {{8, "3.25"}}, 9,
         "36,75", "--", "-3,25"},
    };
    long order = 1300;
    for (const auto& c : cases) {
        // Adds the case name to any failure inside this round, since the checks are the same for
        // each case.
        SCOPED_TRACE(c.name);
        ++order;
        // The local variable order hides the fixture's method of that name, so the call needs
        // this->.
        this->order(order, 10, c.payMethod);
        // The table holds the net as the slip shows it, so the comma becomes a dot before parsing:
        // "370,91" is stored as 370.91 and must come back unchanged under 411.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Order_Total = ? WHERE ORH_Sequence = ?"),
                     {Money::fromString(QString::fromLatin1(c.net).replace(QLatin1Char(','), QLatin1Char('.'))).toVariant(),
                      qlonglong(order)});
        int sub = 0;
        for (const auto& [total, vat] : c.lines)
            line(order, ++sub, 1, QStringLiteral("S1"), 1, 1, total, vat);
        for (const Payment& p : c.payments)
            db().execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) "
                                        "VALUES (?, ?, ?)"),
                         {qlonglong(order), p.type, Money::fromString(QString::fromLatin1(p.amount)).toVariant()});
        const Prepared_Values v = Order_Fiche_Values(db(), ctx, order);
        ASSERT_TRUE(v.Found);
        // These orders have no options, so each line takes exactly one row and the discount, if
        // there is one, lands right after the last. Two lines put it on row 3.
        const int after = sub + 1;
        expectValues(v.Values, {{423, 0, c.owed},
                                {424, 0, c.paidBy},
                                {411, 0, c.net},
                                {407, after, c.discountRow ? "Dip İskonto" : "<none>"},
                                {410, after, c.discountRow ? c.discountRow : "<none>"}});
    }
}

// The number is the order's key minus the day's first key, plus one: 1202 - 1200 + 1 = 3, although
// only two orders exist. A day without orders has no first key, and the result is then 1.
TEST_P(DocumentPreparationTest, DailyNumberCountsFromTheDaysFirstKey)
{
    EXPECT_EQ(Get_Daily_Order_Sequence(db(), kDay, 1202), 3);
    EXPECT_EQ(Get_Daily_Order_Sequence(db(), kDay, 1200), 1);
    EXPECT_EQ(Get_Daily_Order_Sequence(db(), kDay.addDays(1), 1500), 1);
}

// Unlike the slip, options get no label of their own, so the three lines give three labels. The
// telephone number is the one recorded with the call, not the customer's stored number that the
// slip shows.
TEST_P(DocumentPreparationTest, ItemLabelsOnePerLineWithNullsLeftOut)
{
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Porter_Employee = 7 WHERE ORH_Sequence = 1202"));
    const auto labels = Item_Label_Values(db(), ctx, 1202);
    // Fatal on purpose of the indexing below, which would read past the end if there were fewer
    // labels.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(valueOf(labels[0], 710), QStringLiteral("Kebap"));
    EXPECT_EQ(valueOf(labels[0], 709), QStringLiteral("05321112233"));
    EXPECT_EQ(valueOf(labels[0], 702), QStringLiteral("3"));
    EXPECT_EQ(valueOf(labels[0], 714), QStringLiteral("Kurye Can"));
    // The label writes the quantity without padding, where the slip prints the same 1.5 as
    // "1,500".
    EXPECT_EQ(valueOf(labels[0], 711), QStringLiteral("1,5"));
    EXPECT_EQ(valueOf(labels[1], 710), QStringLiteral("<none>")); // the deleted item
    EXPECT_EQ(valueOf(labels[1], 713), QStringLiteral("12,00"));
    // An order without lines: one label without line values.
    const auto bare = Item_Label_Values(db(), ctx, 1200);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(valueOf(bare[0], 701), QStringLiteral("1200"));
    EXPECT_EQ(valueOf(bare[0], 711), QStringLiteral("<none>"));
    // An unknown order gives no labels at all, which keeps it apart from an order without lines,
    // which gives one.
    EXPECT_TRUE(Item_Label_Values(db(), ctx, 4242).empty());
}

// The running balance starts at the carried debit, not at the customer's total debit. Customer 10
// has a total of 70 but nothing carried, so the rows run 0 + 100 = 100, then 100 - 60 = 40.
// Customer 11 starts from 25 and gets 125 and 65.
TEST_P(DocumentPreparationTest, AccountNoteRunsFromTheCarriedBalance)
{
    const struct {
        long customer;
        const char* phone;
        const char* first;
        const char* second;
    } cases[] = {
        {10, "02161234567", "100,00", "40,00"},
        // No telephone number and 25 carried: still a note.
        {11, "", "125,00", "65,00"},
    };
    for (const auto& c : cases) {
        // Multiplying the customer key by 100 keeps the voucher keys of the two cases apart: 1000
        // and 1001, then 1100 and 1101.
        voucher(c.customer * 100, 1, QStringLiteral("ORDER_REALIZATION"), 1202, QStringLiteral("Satış"),
                Money::fromInt(100), Money(), c.customer);
        voucher(c.customer * 100 + 1, 1, QStringLiteral("PAY_FROM_CUSTOMER"), c.customer, QStringLiteral("Tahsilat"),
                Money(), Money::fromInt(60), c.customer);
        const Prepared_Values p = Bill_Info_Values(db(), ctx, c.customer);
        ASSERT_TRUE(p.Found) << c.customer;
        EXPECT_EQ(valueOf(p.Values, 504), QString::fromUtf8(c.phone));
        EXPECT_EQ(valueOf(p.Values, 501), QStringLiteral("10.03.2026"));
        EXPECT_EQ(valueOf(p.Values, 502), QStringLiteral("14:05"));
        // A voucher of an order shows its date and the order's key instead of its stored
        // statement; the payment on row 2 keeps its statement.
        EXPECT_EQ(valueOf(p.Values, 507, 1), QStringLiteral("09.03.2026 . 1202"));
        EXPECT_EQ(valueOf(p.Values, 508, 1), QStringLiteral("100,00"));
        EXPECT_EQ(valueOf(p.Values, 509, 1), QStringLiteral("0,00"));
        EXPECT_EQ(valueOf(p.Values, 510, 1), QString::fromUtf8(c.first));
        EXPECT_EQ(valueOf(p.Values, 507, 2), QStringLiteral("Tahsilat"));
        EXPECT_EQ(valueOf(p.Values, 509, 2), QStringLiteral("60,00"));
        EXPECT_EQ(valueOf(p.Values, 510, 2), QString::fromUtf8(c.second));
        // The closing balance must equal the running balance of the last row.
        EXPECT_EQ(valueOf(p.Values, 511), QString::fromUtf8(c.second));
        EXPECT_EQ(valueOf(p.Values, 507, 3), QStringLiteral("<none>"));
    }
    EXPECT_FALSE(Bill_Info_Values(db(), ctx, 4242).Found);
}

// The voucher type decides where the party is looked up, and the source key alone says nothing.
// CASH_TRANSFER has source 10, which is also a customer's key, yet its name must stay empty.
// ORDER_REALIZATION goes from the order to that order's customer.
TEST_P(DocumentPreparationTest, PayReceiptPartyAmountAndWords)
{
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name) VALUES (8, 'Kasiyer Nur')"));
    const struct {
        const char* type;
        long source;
        const char* name;
        const char* office;
    } cases[] = {
        {"PAY_FROM_CUSTOMER", 10, "A10 Ali Veli", "Kadıköy"},
        {"PAY_TO_CUSTOMER", 12, "A12 Çağrı İş", "Kadıköy"},
        {"ORDER_REALIZATION", 1202, "A10 Ali Veli", "Kadıköy"},
        {"PAY_TO_EMPLOYEE", 8, "Kasiyer Nur", ""},
        {"PAY_FROM_EMPLOYEE", 9, "", ""},
        {"CASH_TRANSFER", 10, "", ""},
    };
    long seq = 900;
    for (const auto& c : cases) {
        ++seq;
        voucher(seq, 2, QString::fromLatin1(c.type), c.source, QStringLiteral("x"), Money(),
                Money::fromString(QStringLiteral("125.5")), 0);
        const Prepared_Values p = Pay_Receipt_Values(db(), ctx, seq, 2);
        ASSERT_TRUE(p.Found) << c.type;
        EXPECT_EQ(valueOf(p.Values, 301), QString::fromUtf8(c.name)) << c.type;
        EXPECT_EQ(valueOf(p.Values, 303), QString::fromUtf8(c.office)) << c.type;
        EXPECT_EQ(valueOf(p.Values, 305), QStringLiteral("09.03.2026"));
        EXPECT_EQ(valueOf(p.Values, 306), QStringLiteral("125,50"));
        // The words spell the whole part and the two decimals separately, each followed by its
        // currency symbol from the profile: 125 with the first and 50 with the second.
        EXPECT_EQ(valueOf(p.Values, 307), QStringLiteral("#YÜZYİRMİBEŞ#TL #ELLİ#Kr"));
    }
    // The voucher was stored with sub-sequence 2, so the same key with 1 must not be found: both
    // parts of the key count.
    const Prepared_Values missing = Pay_Receipt_Values(db(), ctx, seq, 1);
    EXPECT_FALSE(missing.Found);
    EXPECT_TRUE(missing.Values.empty());
}

TEST_P(DocumentPreparationTest, InvoiceBalanceTotalsAndGridRows)
{
    // The flag marks the rows that are printed. The heading and the total row are false, so the
    // single true row becomes row 1 although it stands second in the grid.
    std::vector<Invoice_Grid_Row> grid = {
        {false, {QStringLiteral("hdr")}},
        {true, {QString(), QStringLiteral("K1"), QStringLiteral("Kebap"), QStringLiteral("4"),
                QStringLiteral("11,80"), QString(), QStringLiteral("47,20"), QStringLiteral("Kg")}},
        {false, {QString(), QStringLiteral("TOPLAM")}},
    };
    const Invoice_Totals totals{Money::fromInt(1000), Money(), Money::fromInt(180),
                                Money::fromString(QStringLiteral("1180.5"))};
    // The balance is debit less credit, and a negative one is shown in parentheses: 50 - 80 = -30
    // becomes "(30,00)".
    const struct {
        long customer;
        const char* balance;
    } cases[] = {{10, "70,00"}, {12, "(30,00)"}};
    for (const auto& c : cases) {
        const Prepared_Values p = Invoice_Values(db(), ctx, c.customer, grid, totals, false);
        ASSERT_TRUE(p.Found);
        EXPECT_EQ(valueOf(p.Values, 120), QString::fromLatin1(c.balance));
    }
    const Prepared_Values p = Invoice_Values(db(), ctx, 10, grid, totals, false);
    expectValues(p.Values, {
        {112, 0, "1.000,00"}, {115, 0, "1.180,50"}, {116, 0, "#BİNYÜZSEKSEN#TL #ELLİ#Kr"}, {117, 0, "14:05"},
        {107, 1, "K1"}, {109, 1, "11,80"}, {110, 1, "4"}, {111, 1, "47,20"}, {118, 1, "Kg"}, {107, 2, "<none>"}});

    // With the last argument true the same input is returned under the 200 codes of the waybill,
    // and the invoice's balance and total are not set at all.
    const Prepared_Values w = Invoice_Values(db(), ctx, 10, grid, totals, true);
    expectValues(w.Values, {
        {201, 0, "Ali Veli"}, {212, 0, "14:05"}, {213, 1, "Kg"}, {120, 0, "<none>"}, {115, 0, "<none>"}});

    EXPECT_FALSE(Invoice_Values(db(), ctx, 4242, grid, totals, false).Found);
}

TEST_P(DocumentPreparationTest, MassDispatchWaybillSkipsMirrorLines)
{
    // The second record repeats the first with negated quantity and total and is flagged as a
    // mirror. It must neither print nor use up a row, so the third record is expected on row 2.
    db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Quantity, "
                                "STD_Unit_Price, STD_Total_Price, STD_IsMirror) VALUES "
                                "(700, 1, 1, 2, 11.8, 23.6, 0), (700, 2, 1, -2, 11.8, -23.6, 1), "
                                "(700, 3, 2, 1.5, 3, 4.5, 0)"));
    const Prepared_Values p = Mass_Dispatch_Waybill_Values(db(), ctx, 700);
    ASSERT_TRUE(p.Found);
    // There is no customer here, so the name is set but empty. The date is the context's clock,
    // and prices keep only the decimals they have, "11,8" rather than "11,80".
    expectValues(p.Values, {
        {201, 0, ""}, {205, 0, "10.03.2026"}, {207, 1, "K1"}, {209, 1, "11,8"}, {211, 1, "23,6"}, {208, 2, "Ayran"},
        {210, 2, "1,5"}, {207, 3, "<none>"}});
    EXPECT_FALSE(Mass_Dispatch_Waybill_Values(db(), ctx, 701).Found);
}

// GoogleTest runs TEST_P cases only for an instantiated suite, and a derived fixture is a suite of
// its own, so each of the two fixtures has its line.
ORDOLIN_ENGINE_TESTS(DocumentPreparationTest);

// The preview window over real template files, printed to PDF files.
class FormPrintPreviewTest : public DocumentPreparationTest
{
protected:
    void SetUp() override
    {
        DocumentPreparationTest::SetUp();
        // The base SetUp may have returned early on a skip, so the check is needed again before
        // any design is written.
        if (IsSkipped())
            return;
        // A fatal failure in SetUp keeps the test body from running, so no test opens a window
        // without its templates.
        ASSERT_TRUE(m_dir.isValid() && Write_Slot_Designs(m_dir.path(), m_settings));
    }

    // A window whose printers write into the test folder; `printers` watches them.
    std::unique_ptr<FormPrintPreview> window(Pdf_Printers*& printers)
    {
        auto owned = std::make_unique<Pdf_Printers>(m_dir.path(), QStringList{QStringLiteral("Mutfak")});
        // The raw pointer is taken before ownership moves to the window. It owns nothing, so use
        // it only while that window exists; a later call with the same variable makes it point at
        // the newer window's printers.
        printers = owned.get();
        auto w = std::make_unique<FormPrintPreview>(db(), ctx, m_settings, std::move(owned));
        w->viewer()->setSlipPrinters({QStringLiteral("Mutfak"), QString(), QString()});
        return w;
    }

    // The folder and the PDFs in it are deleted with the fixture, so their content has to be read
    // within the test.
    QTemporaryDir m_dir;
    FormPrintPreview::Settings m_settings;
};

TEST_P(FormPrintPreviewTest, AccountNotePrintsAndTheWindowCloses)
{
    voucher(1000, 1, QStringLiteral("ORDER_REALIZATION"), 1202, QStringLiteral("Satış"), Money::fromInt(100), Money(), 11);
    voucher(1001, 1, QStringLiteral("PAY_FROM_CUSTOMER"), 11, QStringLiteral("Tahsilat"), Money(), Money::fromInt(60), 11);
    Pdf_Printers* printers = nullptr;
    auto w = window(printers);
    w->Prepare_Bill_Info(11);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Hesap Pusulası"));
    EXPECT_EQ(w->viewer()->TemplateType(), 5);
    int written = 0;
    // The callback counts how often the window reports a printed document.
    w->Document_Printed = [&] { ++written; };
    w->show();
    ASSERT_TRUE(w->isVisible());
    w->viewer()->printButton()->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(written, 0); // nothing to write back for an account note
    // Checked before the list is indexed; a print that wrote no file would otherwise read past the
    // end.
    ASSERT_EQ(printers->files.size(), 1);
    const auto words = pdfWords(printers->files[0]);
    const Pdf_Word* name = findWord(words, QStringLiteral("Öz"));
    const Pdf_Word* first = findWord(words, QStringLiteral("125,00"));
    const Pdf_Word* payment = findWord(words, QStringLiteral("Tahsilat"));
    ASSERT_TRUE(name && first && payment);
    // yMin grows down the page, so the smaller value is the higher row.
    EXPECT_LT(first->yMin, payment->yMin); // the payment is the second row
    int sixtyFive = 0;
    for (const Pdf_Word& word : words)
        sixtyFive += word.text == QStringLiteral("65,00");
    EXPECT_EQ(sixtyFive, 2); // the running balance and the final one
}

TEST_P(FormPrintPreviewTest, OrderSlipRowsInPdfAndLabelsBySlotType)
{
    Pdf_Printers* printers = nullptr;
    auto w = window(printers);
    w->Order_Fiche_Selector(1202, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sipariş Fişi"));
    w->viewer()->Print();
    ASSERT_EQ(printers->files.size(), 1);
    const auto words = pdfWords(printers->files[0]);
    const Pdf_Word* rows[] = {findWord(words, QStringLiteral("K1-Kebap")), findWord(words, QStringLiteral("-Acılı")),
                              findWord(words, QStringLiteral("-Soğansız")), findWord(words, QStringLiteral("X99"))};
    for (const Pdf_Word* r : rows)
        ASSERT_TRUE(r);
    // Each row must lie more than one unit below the one before, so rows printed over each other
    // or in the wrong order fail.
    for (int i = 1; i < 4; ++i)
        EXPECT_GT(rows[i]->yMin, rows[i - 1]->yMin + 1) << i;
    EXPECT_TRUE(findWord(words, QStringLiteral(",50")));
    EXPECT_TRUE(findWord(words, QStringLiteral("--")));

    // Slot 5 holds an item label template: one label per line.
    auto labels = window(printers);
    labels->Order_Fiche_Selector(1202, 1);
    EXPECT_EQ(labels->windowTitle(), QStringLiteral("Ürün Etiketi"));
    EXPECT_EQ(labels->viewer()->logic().Labels().size(), 3u);
    // An index past the last slot prepares nothing.
    auto none = window(printers);
    none->Order_Fiche_Selector(1202, 4);
    EXPECT_TRUE(none->viewer()->logic().Values().empty());
}

TEST_P(FormPrintPreviewTest, MissingRecordsLeaveTheTemplateAlone)
{
    // The window takes its template before the record is looked up: the type is already 3 or 2
    // although nothing was found. The values stay empty, and there is nothing to write back.
    Pdf_Printers* printers = nullptr;
    auto w = window(printers);
    EXPECT_FALSE(w->Prepare_Pay_Receipt(4242, 1));
    EXPECT_EQ(w->viewer()->TemplateType(), 3);
    EXPECT_TRUE(w->viewer()->logic().Values().empty());
    w->Prepare_Irsaliye_MassDispatch(4242);
    EXPECT_EQ(w->viewer()->TemplateType(), 2);
    EXPECT_TRUE(w->viewer()->logic().Values().empty());
    EXPECT_FALSE(w->writeBack());
}

TEST_P(FormPrintPreviewTest, PrintedInvoiceCallsTheWriteBack)
{
    Pdf_Printers* printers = nullptr;
    auto w = window(printers);
    std::vector<Invoice_Grid_Row> grid = {{false, {}}, {true, {QString(), QStringLiteral("K1"), QStringLiteral("Kebap"),
                                                              QStringLiteral("2"), QStringLiteral("5,00"), QString(),
                                                              QStringLiteral("10,00"), QStringLiteral("Kg")}}};
    w->Prepare_Fatura(12, grid, {Money::fromInt(10), Money(), Money(), Money::fromInt(10)});
    EXPECT_TRUE(w->writeBack());
    int written = 0;
    w->Document_Printed = [&] { ++written; };
    w->show();
    w->viewer()->Print();
    // Exactly one call for one print, in contrast to the account note, where writeBack does not
    // apply and the callback stays silent.
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(w->isVisible());
    // value(0) gives an empty path when nothing was printed, so the test fails on the missing word
    // instead of on a bad index.
    const auto words = pdfWords(printers->files.value(0));
    EXPECT_TRUE(findWord(words, QStringLiteral("(30,00)")));
}

TEST_P(FormPrintPreviewTest, TheSeededSettingsFindTheTemplatesThatShip)
{
    // A new database's settings name the templates in the folder of the programs (this test's).
    ModulePreferences::Preferences prefs;
    // Turns the catalogue's defaults into cached preferences, as if they had been read from a new
    // database, and puts them in order of their sequence before decoding.
    for (const ModulePreferences::Catalogue_Entry& e :
         ModulePreferences::Preference_Catalogue(QStringLiteral("Paket Servis"), kDay))
        prefs.Preferences_Cache.push_back({e.number, e.description, e.value});
    std::sort(prefs.Preferences_Cache.begin(), prefs.Preferences_Cache.end(),
              [](const auto& a, const auto& b) { return a.PRF_Sequence < b.PRF_Sequence; });
    // Replaces the settings that SetUp wrote. The template paths are now built on the folder of
    // the running test program, so the templates have to be there for this test to pass.
    m_settings = ModulePreferences::Decode_Preferences(prefs, m_profile, false, QStringLiteral("KASA-1"),
                                                       QCoreApplication::applicationDirPath())
                     .Print_Document_Settings;

    Pdf_Printers* printers = nullptr;
    auto waybill = window(printers);
    // Order 4242 does not exist, which leaves only the loading of the template under test: the
    // right type and no problem text.
    waybill->Prepare_Irsaliye_MassDispatch(4242);
    EXPECT_EQ(waybill->viewer()->TemplateType(), 2);
    EXPECT_TRUE(waybill->viewer()->problemText().isEmpty()) << waybill->viewer()->problemText().toStdString();
    auto receipt = window(printers);
    receipt->Prepare_Pay_Receipt(4242, 1);
    EXPECT_EQ(receipt->viewer()->TemplateType(), 3);
    auto slip = window(printers);
    slip->Order_Fiche_Selector(1202, 0);
    EXPECT_EQ(slip->viewer()->TemplateType(), 4);
    EXPECT_EQ(slip->windowTitle(), QStringLiteral("Sipariş Fişi"));

    auto note = window(printers);
    note->Prepare_Bill_Info(10);
    EXPECT_EQ(note->viewer()->TemplateType(), 5);
    EXPECT_TRUE(note->viewer()->problemText().isEmpty());
    note->viewer()->Print();
    // Each window has printers of its own, and the variable now refers to those of the note, so
    // just this one file is counted.
    ASSERT_EQ(printers->files.size(), 1);
    const auto words = pdfWords(printers->files[0]);
    EXPECT_TRUE(findWord(words, QStringLiteral("PUSULASI"))); // the template's own title
    EXPECT_TRUE(findWord(words, QStringLiteral("Veli")));     // the customer

    // A slot whose file is gone says which file and where instead of an empty page.
    m_settings[1].Template_Path = m_dir.filePath(QStringLiteral("IRSALIYE.PVF"));
    auto missing = window(printers);
    missing->Prepare_Irsaliye_MassDispatch(4242);
    EXPECT_TRUE(missing->viewer()->problemText().startsWith(
        QStringLiteral("Basım şablonu bulunamadı: IRSALIYE.PVF\nKlasör: ") + QDir::toNativeSeparators(m_dir.path())))
        << missing->viewer()->problemText().toStdString();
}

ORDOLIN_ENGINE_TESTS(FormPrintPreviewTest);

} // namespace
