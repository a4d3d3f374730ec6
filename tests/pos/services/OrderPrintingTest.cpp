// The order fiche and the item labels: the values the fiche is filled with, read from the
// database on both engines, and what reaches the printers of a private CUPS server.
#include "OrderPrintingFixture.h"
#include "PrintedPdf.h"

#include <QImage>
#include <QPainter>

namespace {

using Values = std::vector<std::tuple<int, int, QString>>;

// The values of the codes asked for, in the order they were set.
Values valuesOf(const TemplatePrinting& e, std::initializer_list<int> codes)
{
    // Each tuple is code, row and value. Because the order of setting is kept, comparing two lists
    // also checks the sequence in which the fiche filled them.
    Values out;
    for (const PrintForms::Field_Value& v : e.Values())
        if (std::find(codes.begin(), codes.end(), v.Code) != codes.end())
            out.emplace_back(v.Code, v.Row, v.Value);
    return out;
}

// Gives the first value set for the code, whatever its row. The "<yok>" marker keeps a code that
// was never set apart from one set to an empty string, a difference the total and courier checks
// rely on.
QString valueOf(const TemplatePrinting& e, int code)
{
    for (const PrintForms::Field_Value& v : e.Values())
        if (v.Code == code)
            return v.Value;
    return QStringLiteral("<yok>");
}

} // namespace

// Rows are not line numbers: options and promotions push later lines down. The expected lists name
// each row, so a wrong order, a skipped row or an extra one fails the comparison.
TEST_P(OrderPrintingTest, LinesOptionsAndPromotionsTakeTheirRows)
{
    item({.sequence = 11, .code = QStringLiteral("A"), .unit = 0});
    item({.sequence = 12, .code = QStringLiteral("B"), .unit = 1});
    item({.sequence = 13, .code = QStringLiteral("C"), .unit = 5});
    customer(1, QStringLiteral("Ayşe Çınar"));
    header({.sequence = 40});
    line(40, {1, 11, 1, 2, 30, 2.22});
    line(40, {2, 12, 1.5, 2, 45.5, 3.37});
    // Options are stored as 2, 1, 3 but expected in the order of their sub sequence: "Soğansız" on
    // row 3, then "Acılı" on row 4. The third holds only spaces and takes no row.
    lineOption(40, 2, 2, QStringLiteral("Acılı"));
    lineOption(40, 2, 1, QStringLiteral("Soğansız"));
    lineOption(40, 2, 3, QStringLiteral("   "));
    header({.sequence = 41});
    // Promotion sequence 0 counts as a promotion here; lines without one carry the default of -1.
    // Item 99 of the next line is never inserted, so only its stored code K99 is left to print.
    line(41, {1, 13, 0.25, 3, 12, 0.89, 0, QStringLiteral("2 Al 1 Öde")});
    line(41, {2, 99, 1, 2, 0.5, 0.04});

    printing->Prepare_Order_Fiche(40);
    ASSERT_TRUE(printing->Prepared());
    // Unit 0 leaves the portion empty and shows the count alone, while unit 1 shows 1,5 as the
    // portion and 2 as the count. An empty QString equals a null one, so QString() matches either.
    const Values lines40 = {
        {407, 1, QStringLiteral("Ürün A")},       {408, 1, QString()},     {409, 1, QStringLiteral("2")},
        {410, 1, QStringLiteral("30,00")},        {421, 1, QStringLiteral("8%")}, {422, 1, QStringLiteral("2,22")},
        {407, 2, QStringLiteral("Ürün B")},       {408, 2, QStringLiteral("1,5")}, {409, 2, QStringLiteral("2")},
        {410, 2, QStringLiteral("45,50")},        {421, 2, QStringLiteral("8%")}, {422, 2, QStringLiteral("3,37")},
        {407, 3, QStringLiteral("     -Soğansız")}, {407, 4, QStringLiteral("     -Acılı")},
    };
    EXPECT_EQ(valuesOf(printing->Engine(), {407, 408, 409, 410, 421, 422}), lines40);
    // 30 + 45.5 = 75.5; the VAT amounts are not added on top.
    EXPECT_EQ(valueOf(printing->Engine(), 411), QStringLiteral("75,50"));

    // The promotion takes the row after its line; a unit the profile does not have is no
    // portion: its amount (0,25 × 3) shows under "Adet"; a line whose item is gone shows its
    // code in the format of unit 0, and "#.00" drops the lone zero.
    printing->Prepare_Order_Fiche(41);
    ASSERT_TRUE(printing->Prepared());
    // The same printing object has just prepared order 40, so this exact match also proves that
    // its values were cleared. The second line lands on row 3 because the promotion took row 2.
    const Values lines41 = {
        {407, 1, QStringLiteral("Ürün C")},   {408, 1, QString()},              {409, 1, QStringLiteral("0,750")},
        {410, 1, QStringLiteral("12,00")},    {421, 1, QStringLiteral("8%")},   {422, 1, QStringLiteral("0,89")},
        {407, 2, QStringLiteral("     -2 Al 1 Öde")},
        {407, 3, QStringLiteral("K99")},      {408, 3, QString()},              {409, 3, QStringLiteral("2")},
        {410, 3, QStringLiteral(",50")},      {421, 3, QStringLiteral("8%")},   {422, 3, QStringLiteral("0,04")},
    };
    EXPECT_EQ(valuesOf(printing->Engine(), {407, 408, 409, 410, 421, 422}), lines41);
    // 12 + 0.5 = 12.5.
    EXPECT_EQ(valueOf(printing->Engine(), 411), QStringLiteral("12,50"));
}

// The slip reads a line as it is stored: a portion under "Por." and its count under "Adet", a
// weight under "Adet" in its unit's format, whether a writer stored it as the till's buttons do
// (1 and the weight) or as a measure of one piece (the weight and 1).
TEST_P(OrderPrintingTest, APortionAndAWeightPrintAsTheyAreStored)
{
    ModuleLocalization::Unit_Record kg;
    kg.DESC = QStringLiteral("Kilogram");
    kg.FORMAT = QStringLiteral("#0.000");
    kg.RANGE = QStringLiteral("0.05-100");
    // The record has to be complete before push_back, which stores a copy: later changes to kg
    // would not reach the profile.
    ModuleLocalization::Parse_Unit_Range(kg);
    kg.Has_Buttons = true;
    kg.Buttons = {{QStringLiteral("250 g"), 0.25}, {QStringLiteral("500 g"), 0.5}};
    ctx->Profile.Units.push_back(kg);
    // An item refers to its unit by position in the profile, so the new unit's number is the last
    // index.
    const int kgUnit = int(ctx->Profile.Units.size()) - 1;
    item({.sequence = 21, .code = QStringLiteral("LAHMACUN"), .unit = 1});
    item({.sequence = 22, .code = QStringLiteral("PEYNIR"), .unit = kgUnit});
    customer(1, QStringLiteral("Masa 3"));
    header({.sequence = 60});
    struct Case {
        const char* name;
        int item;
        double qty1, qty2;
        const char* portion;
        const char* count;
    };
    // For the kilogram item the count is the product of both quantities, so 1 × 0.25 gives 0,250
    // and 0.25 × 2 gives 0,500, and the portion stays empty. For LAHMACUN the two are shown apart:
    // 1.5 and 2 print as 1,5 and 2.
    const Case cases[] = {
        {"Yarım", 21, 0.5, 1, "0,5", "1"},
        {"Tam", 21, 1, 1, "1,0", "1"},
        {"1,5 twice", 21, 1.5, 2, "1,5", "2"},
        {"Duble", 21, 2, 1, "2,0", "1"},
        {"250 g by the till's button", 22, 1, 0.25, "", "0,250"},
        {"500 g by the till's button", 22, 1, 0.5, "", "0,500"},
        {"500 g as one piece's measure", 22, 0.5, 1, "", "0,500"},
        {"two pieces of 250 g", 22, 0.25, 2, "", "0,500"},
    };
    int sub = 0;
    // Price and VAT are the same for all lines, as only codes 408 and 409 are compared.
    for (const Case& c : cases)
        line(60, {++sub, c.item, c.qty1, c.qty2, 10, 0.74});
    printing->Prepare_Order_Fiche(60);
    ASSERT_TRUE(printing->Prepared());
    // No line has options or a promotion, so the case at position n must appear on row n.
    Values want;
    int row = 0;
    for (const Case& c : cases) {
        ++row;
        want.emplace_back(408, row, QString::fromUtf8(c.portion));
        want.emplace_back(409, row, QString::fromUtf8(c.count));
    }
    EXPECT_EQ(valuesOf(printing->Engine(), {408, 409}), want);
}

// Covers the values that stand once on the fiche and so have row 0. The rows come from the order,
// its customer, its calls and the courier's employee record, each with a different value so that a
// mix-up shows.
TEST_P(OrderPrintingTest, HeaderValues)
{
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Unique_Identifier) VALUES (5, 'Kurye Ali', 5)"));
    customer(1, QStringLiteral("Ayşe Çınar"), QStringLiteral("02161234567"));
    customer(2, QStringLiteral("Veli"));
    // Earlier orders of the day make this the third.
    header({.sequence = 48, .customer = 2});
    header({.sequence = 49, .customer = 2});
    // Orders 48 and 49 belong to another customer, yet they count towards 414: the day's number
    // runs over all customers.
    header({.sequence = 50, .customer = 1, .pay = 7, .courier = 5});
    // The type 1 call is inserted first and has the higher sequence, but the number must come from
    // the type 0 call. The customer's own 0216 number must not appear either.
    call(3, 50, 1, QStringLiteral("05329998877"));
    call(2, 50, 0, QStringLiteral("05321234567"));

    printing->Prepare_Order_Fiche(50);
    ASSERT_TRUE(printing->Prepared());
    // 404 drops the leading 0 and groups the rest, so 05321234567 becomes (532) 123 45 67. Code
    // 412 stands last because the list follows the order of setting, not the code numbers.
    const Values expected = {
        {401, 0, QStringLiteral("09.03.2026")},   {402, 0, QStringLiteral("09:05")},
        {403, 0, QStringLiteral("Ayşe Çınar")},   {404, 0, QStringLiteral("(532) 123 45 67")},
        {405, 0, QStringLiteral("Çamlık Sk. 3")}, {406, 0, QStringLiteral("Kapı yanı")},
        {413, 0, QStringLiteral("50")},           {414, 0, QStringLiteral("3")},
        {415, 0, QStringLiteral("10.03.2026")},   {416, 0, QStringLiteral("13:00")},
        {417, 0, QStringLiteral("Kurye Ali")},    {418, 0, QStringLiteral("AB1")},
        {419, 0, QStringLiteral("Zil bozuk")},    {412, 0, QStringLiteral("Yemek Kartı")},
    };
    EXPECT_EQ(valuesOf(printing->Engine(), {401, 402, 403, 404, 405, 406, 412, 413, 414, 415, 416, 417, 418, 419}),
              expected);
    // No lines: no total.
    EXPECT_EQ(valueOf(printing->Engine(), 411), QStringLiteral("<yok>"));
}

// The number, the payment type and the courier, case by case.
TEST_P(OrderPrintingTest, NumberPaymentAndCourierCases)
{
    customer(1, QStringLiteral("Numaralı"), QStringLiteral("02161234567"));
    customer(2, QStringLiteral("Numarasız"));
    struct Case {
        const char* name;
        int customer;
        int callType; // -1: no call
        const char* callNumber;
        int pay;
        const char* phone;
        const char* payName;
    };
    // The number is looked for in two steps: a type 0 call that has one wins, otherwise the
    // customer's stored number is taken, and with neither the field is empty. Types 8, 9 and -1
    // print "--" instead of a name, so a payment type outside the usual range must not break the
    // fiche.
    const Case cases[] = {
        {"a caller's number of a type 0 call", 1, 0, "05321234567", 0, "(532) 123 45 67", "Nakit"},
        {"another call type takes the customer's number", 1, 3, "05321234567", 7, "(216) 123 45 67", "Yemek Kartı"},
        {"a type 0 call without a number", 1, 0, "", 8, "(216) 123 45 67", "--"},
        {"no call and no number", 2, -1, "", 9, "", "--"},
        {"a negative payment type", 2, -1, "", -1, "", "--"},
    };
    int order = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new order for each case, 61 to 65, keeps one case's call from being found by the next.
        header({.sequence = ++order, .customer = c.customer, .pay = c.pay});
        if (c.callType >= 0)
            call(order, order, c.callType, QString::fromUtf8(c.callNumber));
        printing->Prepare_Order_Fiche(order);
        // ASSERT leaves the whole test, not just this round of the loop; the trace above names the
        // case that stopped it.
        ASSERT_TRUE(printing->Prepared());
        EXPECT_EQ(valueOf(printing->Engine(), 404), QString::fromUtf8(c.phone));
        EXPECT_EQ(valueOf(printing->Engine(), 412), QString::fromUtf8(c.payName));
        // Employee 0, the seeded administrator, is no courier.
        EXPECT_EQ(valueOf(printing->Engine(), 417), QString());
    }
}

// What the customer owes: the lines (VAT included) less the order-end discount, which takes a
// row of its own, and the pay types the order was paid by. 411 stays the lines' sum.
TEST_P(OrderPrintingTest, TotalIsWhatTheCustomerOwes)
{
    // The fixture names only types 0 and 7, and the split payment needs a second name to print.
    ctx->POS.Pay_Type_List[1].Name = QStringLiteral("Kredi Kartı");
    item({.sequence = 11, .code = QStringLiteral("A")});
    customer(1, QStringLiteral("Ayşe Çınar"));
    // Split payment: 1000 + 160 = 1160, and the types print in number order, 0 before 1, although
    // type 1 is stored first. Discount: type 8 is taken off rather than listed as a payment, so
    // 408 - 18 = 390, and the single type left prints without its amount. With no payments stored,
    // the full sum is owed and the name comes from the header's payment method.
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> lines; // total, VAT
        std::vector<std::pair<int, double>> payments;
        int payMethod;
        const char* lines411;
        const char* owed;
        const char* paidBy;
        const char* discountRow;
    } cases[] = {
        {"split payment", {{1000, 90.91}, {160, 17.19}}, {{1, 600}, {0, 560}}, 1, "1160,00", "1160,00",
         "Nakit 560,00 / Kredi Kartı 600,00", nullptr},
        {"order-end discount", {{300, 27.27}, {108, 9.82}}, {{0, 390}, {8, 18}}, 0, "408,00", "390,00", "Nakit",
         "-18,00"},
        {"not collected yet", {{43.35, 3.09}}, {}, 7, "43,35", "43,35", "Yemek Kartı", nullptr},
    };
    int order = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        header({.sequence = ++order, .pay = c.payMethod});
        int sub = 0;
        // After this loop sub holds the number of lines, which the discount check below uses as
        // the last line's row.
        for (const auto& [total, vat] : c.lines)
            line(order, {++sub, 11, 0, 1, total, vat});
        for (const auto& [type, amount] : c.payments)
            db().execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) "
                                        "VALUES (?, ?, ?)"),
                         {order, type, amount});
        printing->Prepare_Order_Fiche(order);
        ASSERT_TRUE(printing->Prepared());
        EXPECT_EQ(valueOf(printing->Engine(), 411), QString::fromUtf8(c.lines411));
        EXPECT_EQ(valueOf(printing->Engine(), 423), QString::fromUtf8(c.owed));
        EXPECT_EQ(valueOf(printing->Engine(), 424), QString::fromUtf8(c.paidBy));
        // The discount takes the first row after the lines, row 3 for two lines, with its name in
        // 407 and the negative amount in 410.
        const Values discount = c.discountRow ? Values{{407, sub + 1, QStringLiteral("Dip İskonto")},
                                                       {410, sub + 1, QString::fromUtf8(c.discountRow)}}
                                              : Values{};
        // Collects whatever stands below the last line, so a case without a discount fails if a
        // stray row appears there.
        Values after;
        for (const auto& v : valuesOf(printing->Engine(), {407, 410}))
            if (std::get<1>(v) > sub)
                after.push_back(v);
        EXPECT_EQ(after, discount);
    }
}

// Prepared() means that the template loaded and the reads succeeded, not that the order exists. A
// missing order is therefore no error: the fiche is ready, has no values, and nothing is logged.
TEST_P(OrderPrintingTest, AnOrderThatIsNotStoredGivesAnEmptyPreparedFiche)
{
    printing->Prepare_Order_Fiche(777);
    EXPECT_TRUE(printing->Prepared());
    EXPECT_TRUE(printing->Engine().Values().empty());
    EXPECT_EQ(errorLog(), QString());
}

// A missing or cut template, or a failing read, leaves the fiche unprepared: nothing is shown
// or printed. Only the failing read writes an error line.
TEST_P(OrderPrintingTest, FailuresLeaveTheFicheUnprepared)
{
    customer(1, QStringLiteral("Ayşe"));
    header({.sequence = 40});
    line(40, {1, 11, 0, 1, 10, 0.74});
    // A good fiche comes first so that each failure below has something to clear; values left over
    // from it would otherwise be shown or printed as the new order's.
    printing->Prepare_Order_Fiche(40);
    ASSERT_TRUE(printing->Prepared());

    struct Case {
        const char* name;
        QString templatePath;
        bool dropOptions;
        bool logged;
    };
    // The failing read must stay last: its dropped table is gone for the rest of the test, and the
    // log it writes would spoil the empty-log check of the others. The array is built before the
    // loop changes the context, so this last entry still holds the path of the good template.
    const Case cases[] = {
        {"a missing template", QDir(testDb().folder()).filePath(QStringLiteral("YOK.PVF")), false, false},
        {"a cut template", writeTemplate(QStringLiteral("KESIK.PVF"), false), false, false},
        {"a failing read", ctx->POS.Order_Fiche_Template, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->POS.Order_Fiche_Template = c.templatePath;
        if (c.dropOptions)
            db().execute(QStringLiteral("DROP TABLE OPROPERTIES"));
        printing->Prepare_Order_Fiche(40);
        EXPECT_FALSE(printing->Prepared());
        EXPECT_TRUE(printing->Engine().Values().empty());
        // Both output paths have to refuse an unprepared fiche on their own: printing reports 0
        // printers and showing returns false.
        EXPECT_EQ(printing->Print_Order_Fiche(QStringLiteral("Kasa")), 0);
        QImage canvas(10, 10, QImage::Format_RGB32);
        // Declared after the image, so the painter is destroyed before the canvas it paints on.
        QPainter painter(&canvas);
        EXPECT_FALSE(printing->Show_Order_Fiche(painter, 1));
        EXPECT_EQ(!errorLog().isEmpty(), c.logged);
    }
    // Read after all printing and showing attempts, so the single line end also shows that those
    // refusals logged nothing. The time comes from the fixture's clock, 08:05:30, printed without
    // seconds.
    const QString log = errorLog();
    EXPECT_TRUE(log.startsWith(QStringLiteral("09.03.2026  08:05Funct : PrintOrder\t\t   Error : '"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), 1);
}

// The log callback is set from the start, but it is called only while ctx->Server_Running is true.
// The flag is looked at on each call, so switching it on needs no new printing object.
TEST_P(OrderPrintingTest, PrintStepsGoToTheServerLogWhileTheServerRuns)
{
    customer(1, QStringLiteral("Ayşe"));
    header({.sequence = 40});
    QStringList events;
    printing->Set_Server_Log([&](const QString& event, const QString& text) { events << event + QLatin1Char('|') + text; });

    printing->Prepare_Order_Fiche(40);
    EXPECT_TRUE(events.isEmpty());

    ctx->Server_Running = true;
    printing->Prepare_Order_Fiche(40);
    // Step 4A reports whether the template loaded, along with its path; 4B follows once the fiche
    // has been filled.
    EXPECT_EQ(events, QStringList({QStringLiteral("PRINTING|Print Step - 4A - True ") + ctx->POS.Order_Fiche_Template,
                                   QStringLiteral("PRINTING|Print Step - 4B")}));
    events.clear();
    ctx->POS.Order_Fiche_Template = QDir(testDb().folder()).filePath(QStringLiteral("YOK.PVF"));
    printing->Prepare_Order_Fiche(40);
    // With no template the preparation stops after 4A, so 4B must be absent.
    EXPECT_EQ(events, QStringList({QStringLiteral("PRINTING|Print Step - 4A - False ") + ctx->POS.Order_Fiche_Template}));
}

// Follows one fiche through real queues. The return value is the number of printers it went to,
// and the job lists of the server are compared with it after each call, so a count that does not
// match what was sent is noticed.
TEST_P(OrderPrintingCupsTest, PredefinedPrintsOnEachInstalledSlipPrinter)
{
    AppSocketPeer kasa, bar;
    ASSERT_EQ(cups->addQueue(QStringLiteral("Kasa"), kasa.deviceUri()), QString());
    ASSERT_EQ(cups->addQueue(QStringLiteral("Bar"), bar.deviceUri()), QString());
    // "Mutfak" has no queue on the server. It stands between the two real printers to show that a
    // missing one is passed over without ending the run, which makes the result 2 and not 3.
    ctx->POS.Order_Slip_Printers = {QStringLiteral("Kasa"), QStringLiteral("Mutfak"), QStringLiteral("Bar")};
    item({.sequence = 11, .code = QStringLiteral("A")});
    customer(1, QStringLiteral("Ayşe Çınar"));
    // Payment type 8 prints as "--", which is looked for in the printed text below.
    header({.sequence = 40, .customer = 1, .pay = 8});
    line(40, {1, 11, 1, 2, 30, 2.22});
    lineOption(40, 1, 1, QStringLiteral("Acılı"));

    // Nothing is printed before the fiche is prepared.
    EXPECT_EQ(printing->Print_Order_Fiche(QLatin1String(clsOrderPrinting::kPredefined)), 0);
    printing->Prepare_Order_Fiche(40);
    ASSERT_TRUE(printing->Prepared());
    EXPECT_EQ(printing->Print_Order_Fiche(QLatin1String(clsOrderPrinting::kPredefined)), 2);
    // Jobs reach the peer some time after the print call returns, so jobs() may be read only after
    // this wait. The end of the CUPS log is printed if none arrives.
    ASSERT_TRUE(kasa.waitForJobs(1)) << cups->log().right(3000).toStdString();
    ASSERT_TRUE(bar.waitForJobs(1)) << cups->log().right(3000).toStdString();
    for (AppSocketPeer* peer : {&kasa, &bar}) {
        const QString text = PrintedPdf::text(peer->jobs().first());
        EXPECT_TRUE(text.contains(QStringLiteral("Ayşe Çınar"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("-Acılı"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("--"))) << text.toStdString();
    }
    EXPECT_EQ(cups->jobIds(QStringLiteral("Kasa")).size(), 1);
    EXPECT_EQ(cups->jobIds(QStringLiteral("Bar")).size(), 1);

    // A name prints on that printer alone; an unknown name or "no printer" prints nothing.
    EXPECT_EQ(printing->Print_Order_Fiche(QStringLiteral("Bar  ")), 1);
    EXPECT_EQ(printing->Print_Order_Fiche(QStringLiteral("Mutfak")), 0);
    EXPECT_EQ(printing->Print_Order_Fiche(QStringLiteral("Seçilmedi")), 0);
    // The peer counts jobs since the start of the test: one from the predefined run and one from
    // this call.
    ASSERT_TRUE(bar.waitForJobs(2));
    EXPECT_EQ(cups->jobIds(QStringLiteral("Kasa")).size(), 1);
    EXPECT_EQ(cups->jobIds(QStringLiteral("Bar")).size(), 2);

    // A cut template leaves the fiche unprepared: the printers get nothing more.
    ctx->POS.Order_Fiche_Template = writeTemplate(QStringLiteral("KESIK.PVF"), false);
    printing->Prepare_Order_Fiche(40);
    EXPECT_EQ(printing->Print_Order_Fiche(QLatin1String(clsOrderPrinting::kPredefined)), 0);
    EXPECT_EQ(printing->Print_Order_Fiche(QStringLiteral("Bar")), 0);
    // A job that must not come cannot be waited for, so the server's own job lists are checked:
    // still one and two.
    EXPECT_EQ(cups->jobIds(QStringLiteral("Kasa")).size(), 1);
    EXPECT_EQ(cups->jobIds(QStringLiteral("Bar")).size(), 2);
}

// The shipped slip on paper: what the customer owes under "Toplam", the discount's row and how
// the order was paid, read back from the job.
TEST_P(OrderPrintingCupsTest, ShippedSlipPrintsWhatTheCustomerOwes)
{
    AppSocketPeer kasa;
    ASSERT_EQ(cups->addQueue(QStringLiteral("Kasa"), kasa.deviceUri()), QString());
    const QString path = QDir(testDb().folder()).filePath(QStringLiteral("SIPARIS_FISI.PVF"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PrintTemplate::Write(PrintTemplate::Default_Design(4)));
    }
    ctx->POS.Order_Fiche_Template = path;
    ctx->POS.Pay_Type_List[1].Name = QStringLiteral("Kredi Kartı");
    item({.sequence = 11, .code = QStringLiteral("A")});
    customer(1, QStringLiteral("Ayşe Çınar"));
    // The header says type 0 alone, but the stored payments decide what is printed: both types,
    // with their amounts.
    header({.sequence = 40, .pay = 0});
    line(40, {1, 11, 0, 1, 300, 27.27});
    line(40, {2, 11, 0, 1, 108, 9.82});
    // The lines add up to 300 + 108 = 408. Type 8 takes off 18, and the 390 left equals the two
    // real payments, 200 + 190.
    db().execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) "
                                "VALUES (40, 0, 200), (40, 1, 190), (40, 8, 18)"));
    printing->Prepare_Order_Fiche(40);
    ASSERT_TRUE(printing->Prepared());
    EXPECT_EQ(printing->Print_Order_Fiche(QStringLiteral("Kasa")), 1);
    ASSERT_TRUE(kasa.waitForJobs(1)) << cups->log().right(3000).toStdString();
    // simplified() turns each run of spaces and line breaks into one space, so a label and its
    // amount can be matched as one string wherever the PDF puts the gap.
    const QString text = PrintedPdf::text(kasa.jobs().first()).simplified();
    for (const char* shown : {"Toplam : 390,00", "Dip İskonto", "-18,00", "Nakit 200,00 / Kredi Kartı 190,00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << " in " << text.toStdString();
    // The lines' sum before the discount is not the total printed.
    EXPECT_FALSE(text.contains(QStringLiteral("408,00"))) << text.toStdString();
}

// The count of a line is its number of labels, each sent as a job of its own. Settings that name
// no usable printer come first, while the queue is still empty, so that a job sent by mistake
// would show.
TEST_P(OrderPrintingCupsTest, OneLabelJobPerPiece)
{
    AppSocketPeer etiket;
    ASSERT_EQ(cups->addQueue(QStringLiteral("Etiket"), etiket.deviceUri()), QString());
    item({.sequence = 11, .code = QStringLiteral("A")});
    item({.sequence = 12, .code = QStringLiteral("B")});
    customer(1, QStringLiteral("Ayşe Çınar"));
    header({.sequence = 40, .grand = 42.5});
    line(40, {1, 11, 0, 3, 30, 2.22});
    // A count of 0 gives no label, so the order makes 3 + 0 + 2 = 5.
    line(40, {2, 12, 0, 0, 12.5, 0.93});
    line(40, {3, 99, 0, 2, 0, 0}); // its item is gone: labelled with the code the line kept

    struct Case {
        const char* name;
        const char* printer;
        int labels;
    };
    const Case none[] = {{"no label printer", "NONE", 0}, {"blank", "", 0}, {"not installed", "Yok", 0}};
    for (const Case& c : none) {
        SCOPED_TRACE(c.name);
        ctx->Profile.Label_Printer_Name = QString::fromUtf8(c.printer);
        EXPECT_EQ(printing->Print_Item_Labes(40), c.labels);
    }
    EXPECT_TRUE(cups->jobIds(QStringLiteral("Etiket")).isEmpty());

    ctx->Profile.Label_Printer_Name = QStringLiteral("Etiket");
    EXPECT_EQ(printing->Print_Item_Labes(40), 5);
    ASSERT_TRUE(etiket.waitForJobs(5)) << cups->log().right(3000).toStdString();
    EXPECT_EQ(cups->jobIds(QStringLiteral("Etiket")).size(), 5);
    struct Label {
        int line, piece, of;
        const char* item;
    };
    // The third line keeps its number 3 although the second prints nothing. The last entry expects
    // "SIP/SR:40 / 3 - ETK:2/2 - (42,50)".
    const Label labels[] = {{1, 1, 3, "Ürün A"}, {1, 2, 3, "Ürün A"}, {1, 3, 3, "Ürün A"}, {3, 1, 2, "K99"}, {3, 2, 2, "K99"}};
    for (int i = 0; i < 5; ++i) {
        const Label& l = labels[i];
        SCOPED_TRACE(i);
        // Job i is compared with label i, so the labels must also arrive in line and piece order.
        const QByteArray pdf = etiket.jobs().at(i);
        EXPECT_EQ(PrintedPdf::pageCount(pdf), 1);
        const QString text = PrintedPdf::text(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("SIP/SR:40 / %1 - ETK:%2/%3 - (42,50)").arg(l.line).arg(l.piece).arg(l.of)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Ayşe Çınar")));
        EXPECT_TRUE(text.contains(QStringLiteral("Çamlık Sk. 3")));
        EXPECT_TRUE(text.contains(QString::fromUtf8(l.item))) << text.toStdString();
    }
    // An empty 8-point line above, the order's line at 12 points, the rest at 10.
    const QList<PrintedPdf::Word> words = PrintedPdf::words(etiket.jobs().first());
    // A word that is not found gives a null rectangle, which the ASSERT_FALSE checks below catch
    // before any height is divided.
    const auto word = [&](const QString& text) {
        const auto it = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.text == text; });
        return it == words.end() ? QRectF() : it->box;
    };
    const QRectF order = word(QStringLiteral("SIP/SR:40"));
    const QRectF name = word(QStringLiteral("Ayşe"));
    ASSERT_FALSE(order.isNull());
    ASSERT_FALSE(name.isNull());
    // 12 points over 10 points is 1.2; the tolerance leaves room for the way word boxes are
    // measured.
    EXPECT_NEAR(order.height() / name.height(), 1.2, 0.05);
    EXPECT_GT(order.top(), 5.0); // points
    // Positions grow downwards, so the name must start below the end of the order's line.
    EXPECT_GT(name.top(), order.bottom());
}

// A TEST_P body runs only for a suite that has been instantiated, and the derived fixture is a
// suite of its own, so each class needs its own line here.
ORDOLIN_ENGINE_TESTS(OrderPrintingTest);
ORDOLIN_ENGINE_TESTS(OrderPrintingCupsTest);
