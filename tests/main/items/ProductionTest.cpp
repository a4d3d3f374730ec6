/*
 * Tests how producing or dismantling an item is booked as a pair of stock fiches, one for the
 * product and one for its recipe materials, both through ProductionLogic and through the
 * FormProduction window. Each database test starts from the three items and one recipe that SetUp
 * stores, enters an item and then a quantity, and reads STOCKS_H and STOCKS_D back after creating.
 * The item comes first, since it brings the recipe lines that the quantity then scales. Refusals
 * and broken statements must leave both tables without a new row.
 */
#include "FormProduction.h"
#include "ItemsFixture.h"
#include "ModuleSequencer.h"
#include "ProductionLogic.h"

#include "DbError.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>

namespace {

// Fixed, so that the expected header texts can spell out the action date.
const QDate kToday(2024, 5, 17);

class ProductionTest : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        // A skip in the base SetUp only ends that function, so the flag has to be tested here
        // before the first INSERT touches the database.
        if (IsSkipped())
            return;
        item(11, "UN", "10", 18, false, 0);
        item(12, "SUT", "4", 8, true, 0);
        item(20, "POGACA", "7.5", 8, true, 1);
        recipeLine(20, 1, 11, 0.25, 0.05);
        recipeLine(20, 2, 12, 1, 0);
    }
    // Stores an item with its price, VAT and production method; `method` is 0 for "Yok", 1 for
    // assembling and 2 for dismantling. The price goes through Money from text, so no binary
    // rounding enters it. The description becomes "Ürün " plus the code, which the window tests
    // expect in the item box.
    void item(long sequence, const char* code, const char* price, double ratio, bool included, int method)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                    "ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included, ITM_ProdMethod) "
                                    "VALUES (?, ?, ?, '.001', ?, ?, ?, ?)"),
                     {qlonglong(sequence), QString::fromLatin1(code), QStringLiteral("Ürün ") + QString::fromLatin1(code),
                      Money::fromString(QString::fromLatin1(price)).toVariant(), ratio, included ? 1 : 0, method});
    }
    // One material of an item's recipe. Both multipliers are amounts per unit of the product, and
    // the loss is added to the usage, not multiplied with it: 0.25 and 0.05 give 0.3, where a
    // factor would give 0.2625.
    void recipeLine(long item, int sub, long material, double usage, double loss, Database* on = nullptr)
    {
        (on ? *on : db()).execute(QStringLiteral("INSERT INTO IRECIPES (IRC_Item_Sequence, IRC_Sub_Sequence, IRC_Raw_Material, "
                                                 "IRC_Usage_Multiplier, IRC_Loss_Multiplier) VALUES (?, ?, ?, ?, ?)"),
                                  {qlonglong(item), sub, qlonglong(material), usage, loss});
    }
    // Takes another connection when a test plays a second workstation; otherwise the fixture's own
    // is used. The last value, 55, comes back as STH_Account in the headers the tests expect.
    ProductionLogic::Environment env(Database* on = nullptr)
    {
        return {on ? on : &db(), [] { return kToday; }, QLocale(QLocale::Turkish, QLocale::Turkey), 55};
    }
    // A fiche's header as "type account inlet outlet date net vat grand voucher".
    QString header(long key)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT STH_Type, STH_Account, STH_Inlet_WareHouse, STH_Outlet_WareHouse, "
                                                "STH_Action_Date, STH_Total_Net, STH_Total_VAT, STH_Grand_Total, "
                                                "STH_Voucher_Sequence, STH_WayBill_Number FROM STOCKS_H WHERE STH_Sequence = ?"),
                                 {qlonglong(key)});
        if (!q.next())
            return {};
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 '%10'")
            .arg(q.value(0).toInt()).arg(q.value(1).toLongLong()).arg(q.value(2).toInt()).arg(q.value(3).toInt())
            .arg(db().dialect().readDateTime(q.value(4)).toString(QStringLiteral("yyyy-MM-dd hh:mm")))
            .arg(Money::fromVariant(q.value(5)).toString()).arg(Money::fromVariant(q.value(6)).toString())
            .arg(Money::fromVariant(q.value(7)).toString()).arg(q.value(8).toInt()).arg(q.value(9).toString());
    }
    // A fiche's lines as "sub item code qty price total operand warehouse mirror".
    QStringList lines(long key)
    {
        // After the mirror flag come the VAT ratio and whether VAT is included. For example, "1 11
        // UN 0.6 10.0000 7.0800 -1 1 0 18 0" is 0.6 of UN at 10 leaving warehouse 1, costing 7.08
        // with 18 % VAT added.
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, STD_Quantity, "
                                                "STD_Unit_Price, STD_Total_Price, STD_Operand, STD_WareHouse, STD_IsMirror, "
                                                "STD_VAT_Ratio, STD_VAT_Included FROM STOCKS_D WHERE STD_Sequence = ? "
                                                "ORDER BY STD_Sub_Sequence"),
                                 {qlonglong(key)});
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11")
                       .arg(q.value(0).toInt()).arg(q.value(1).toLongLong()).arg(q.value(2).toString())
                       .arg(q.value(3).toDouble()).arg(Money::fromVariant(q.value(4)).toString())
                       .arg(Money::fromVariant(q.value(5)).toString()).arg(q.value(6).toInt()).arg(q.value(7).toInt())
                       .arg(q.value(8).toInt()).arg(q.value(9).toDouble()).arg(q.value(10).toInt());
        return out;
    }
    int fiches() { return count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H")); }
};

// Needs no database. Parsing returns the leading number, so "3x" gives 3, and text without one
// gives 0. A minus sign survives as -1; turning down quantities that are not positive is left to
// Can_Create.
TEST(ProductionQuantity, PointOrCommaAndOnlyAPositiveNumberCounts)
{
    struct Case {
        const char* text;
        float value;
    } cases[] = {{"2,5", 2.5f}, {"2.5", 2.5f}, {"2", 2}, {"0.000000", 0}, {"", 0}, {"abc", 0}, {"-1", -1},
                 {"3x", 3}, {" 1,25 ", 1.25f}, {"0", 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ProductionLogic::Parse_Quantity(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST_P(ProductionTest, AssemblingTwoWritesTheProductEntryAndTheMaterialsExit)
{
    ProductionLogic p(env());
    // The x after the code does not stop the lookup; the item box itself shows the description
    // behind the code.
    ASSERT_TRUE(p.Item_Text_Changed(QStringLiteral("POGACA x")));
    ASSERT_EQ(p.Lines.size(), 2u);
    p.Quantity_Text_Changed(QStringLiteral("2"));
    EXPECT_FLOAT_EQ(p.Lines[0].Quantity(), 0.3f);
    EXPECT_DOUBLE_EQ(p.Line_Quantity(p.Lines[0]), 0.6);
    // 0.6 × 10 = 6 before tax, and 18 % on top makes 7.08.
    EXPECT_EQ(p.Line_Cost(p.Lines[0]), Money::fromString(QStringLiteral("7.08")));
    EXPECT_EQ(p.Line_Cost(p.Lines[1]), Money::fromInt(8)); // VAT included: no VAT added
    ASSERT_TRUE(p.Can_Create());

    // Read before Create, this is the last key handed out, so the product must get the next one
    // and the materials the one after.
    const long before = ModuleSequencer::Get_Sequence(db(), QStringLiteral("STH_Sequence"));
    const auto out = p.Create();
    EXPECT_EQ(out.Product_Fiche, before + 1);
    EXPECT_EQ(out.Materials_Fiche, before + 2);
    // Type 2 fills the inlet warehouse (1) and leaves the outlet at 0, type 1 the reverse. Totals
    // and voucher stay 0 on both headers; the costs appear only on the materials' lines.
    EXPECT_EQ(header(out.Product_Fiche), QStringLiteral("2 55 1 0 2024-05-17 00:00 0.0000 0.0000 0.0000 0 ''"));
    EXPECT_EQ(header(out.Materials_Fiche), QStringLiteral("1 55 0 1 2024-05-17 00:00 0.0000 0.0000 0.0000 0 ''"));
    EXPECT_EQ(lines(out.Product_Fiche), (QStringList{"1 20 POGACA 2 7.5000 0.0000 1 1 0 8 1"}));
    EXPECT_EQ(lines(out.Materials_Fiche),
              (QStringList{"1 11 UN 0.6 10.0000 7.0800 -1 1 0 18 0", "2 12 SUT 2 4.0000 8.0000 -1 1 0 8 1"}));
}

// Runs both directions against the same recipe. Method 2 sends the product out (type 1, operand
// -1) and brings the materials in (type 2, operand 1); method 1 does the opposite.
TEST_P(ProductionTest, DismantlingGoesTheOtherWay)
{
    struct Case {
        int method;
        int productType, materialsType, productOperand;
    } cases[] = {{2, 1, 2, -1}, {1, 2, 1, 1}};
    for (const Case& c : cases) {
        db().execute(QStringLiteral("UPDATE ITEMS SET ITM_ProdMethod = ? WHERE ITM_Sequence = 20"), {c.method});
        // Built anew after the UPDATE, so the item is looked up with the method just stored.
        ProductionLogic p(env());
        ASSERT_TRUE(p.Item_Text_Changed(QStringLiteral("POGACA")));
        p.Quantity_Text_Changed(QStringLiteral("1"));
        const auto out = p.Create();
        EXPECT_EQ(count(QStringLiteral("SELECT STH_Type FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(out.Product_Fiche)}),
                  c.productType) << c.method;
        EXPECT_EQ(count(QStringLiteral("SELECT STH_Type FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(out.Materials_Fiche)}),
                  c.materialsType) << c.method;
        EXPECT_EQ(count(QStringLiteral("SELECT STD_Operand FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(out.Product_Fiche)}),
                  c.productOperand) << c.method;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D WHERE STD_Sequence = ? AND STD_Operand = ?"),
                        {qlonglong(out.Materials_Fiche), -c.productOperand}),
                  2) << c.method;
        EXPECT_EQ(count(QStringLiteral("SELECT STH_Inlet_WareHouse FROM STOCKS_H WHERE STH_Sequence = ?"),
                        {qlonglong(out.Product_Fiche)}),
                  c.productOperand > 0 ? 1 : 0) << c.method;
    }
}

// One logic object goes through all the attempts, so a refused quantity must not spoil the valid
// one at the end.
TEST_P(ProductionTest, BadQuantitiesCreateNothing)
{
    ProductionLogic p(env());
    EXPECT_FALSE(p.Item_Text_Changed(QStringLiteral("YOK")));
    EXPECT_FALSE(p.Can_Create());
    ASSERT_TRUE(p.Item_Text_Changed(QStringLiteral("POGACA")));
    for (const char* bad : {"abc", "0", "-2", ""}) {
        p.Quantity_Text_Changed(QString::fromLatin1(bad));
        EXPECT_FALSE(p.Can_Create()) << bad;
        // Create is called although Can_Create is false: it has to check for itself and return key
        // 0.
        EXPECT_EQ(p.Create().Product_Fiche, 0) << bad;
    }
    EXPECT_EQ(fiches(), 0);
    p.Quantity_Text_Changed(QStringLiteral("3"));
    const auto out = p.Create();
    EXPECT_EQ(lines(out.Product_Fiche).size(), 1);
    EXPECT_EQ(lines(out.Materials_Fiche).size(), 2);
}

// Without a recipe the product would only leave stock, and "Yok" names no direction: both are
// refused instead of being written as a dismantling.
TEST_P(ProductionTest, NoRecipeOrNoMethodIsRefusedAndWritesNothing)
{
    item(30, "CAY", "5", 8, false, 1);
    using R = ProductionLogic::Refusal;
    // The third case has neither recipe nor method and expects No_Recipe, so the missing recipe
    // takes precedence. POGACA has a recipe and fails only on its method.
    struct Case {
        const char* code;
        int method;
        R refusal;
    } cases[] = {{"CAY", 1, R::No_Recipe}, {"CAY", 2, R::No_Recipe}, {"CAY", 0, R::No_Recipe}, {"POGACA", 0, R::No_Method}};
    for (const Case& c : cases) {
        db().execute(QStringLiteral("UPDATE ITEMS SET ITM_ProdMethod = ? WHERE ITM_User_Code = ?"),
                     {c.method, QString::fromLatin1(c.code)});
        ProductionLogic p(env());
        ASSERT_TRUE(p.Item_Text_Changed(QString::fromLatin1(c.code)));
        p.Quantity_Text_Changed(QStringLiteral("2,5"));
        // Still true here: a missing recipe or method does not disable creation but is reported by
        // Create_Refusal, and Create has to honour it too.
        EXPECT_TRUE(p.Can_Create()) << c.code << " " << c.method;
        EXPECT_EQ(p.Create_Refusal(), c.refusal) << c.code << " " << c.method;
        const auto out = p.Create();
        EXPECT_EQ(out.Product_Fiche, 0) << c.code << " " << c.method;
        EXPECT_EQ(out.Materials_Fiche, 0) << c.code << " " << c.method;
        EXPECT_EQ(fiches(), 0) << c.code << " " << c.method;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")), 0) << c.code << " " << c.method;
    }
}

// Create writes five rows: product header, product line, materials header and two materials lines.
// Each case blocks one of them by occupying its key beforehand, and the rows written before it
// must disappear as well.
TEST_P(ProductionTest, AFailureAtAnyStatementLeavesNeitherFiche)
{
    // The row already there makes the statement that writes the same key fail.
    struct Case {
        const char* blocker;
        int offset; // from the last key handed out
        // 0 for a header, which has no sub-sequence and takes one bind value fewer.
        int sub;
    } cases[] = {
        {"INSERT INTO STOCKS_H (STH_Sequence, STH_Type) VALUES (?, 5)", 1, 0},
        {"INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence) VALUES (?, ?, 999)", 1, 1},
        {"INSERT INTO STOCKS_H (STH_Sequence, STH_Type) VALUES (?, 5)", 2, 0},
        {"INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence) VALUES (?, ?, 999)", 2, 1},
        {"INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence) VALUES (?, ?, 999)", 2, 2},
    };
    for (const Case& c : cases) {
        // Read again in each round, so the test does not depend on whether a failed Create gives
        // its keys back.
        const long last = ModuleSequencer::Get_Sequence(db(), QStringLiteral("STH_Sequence"));
        const long key = last + c.offset;
        QVariantList binds{qlonglong(key)};
        if (c.sub > 0)
            binds << c.sub;
        db().execute(QString::fromLatin1(c.blocker), binds);
        ProductionLogic p(env());
        ASSERT_TRUE(p.Item_Text_Changed(QStringLiteral("POGACA")));
        p.Quantity_Text_Changed(QStringLiteral("1"));
        EXPECT_THROW(p.Create(), DbError) << c.offset << " " << c.sub;
        // Type 5 and item 999 mark the blocker's own row, so whatever else is found under the two
        // keys was written by the failed Create.
        for (long k : {last + 1, last + 2}) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H WHERE STH_Sequence = ? AND STH_Type <> 5"),
                            {qlonglong(k)}),
                      0);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D WHERE STD_Sequence = ? AND STD_Item_Sequence <> 999"),
                            {qlonglong(k)}),
                      0);
        }
        db().execute(QStringLiteral("DELETE FROM STOCKS_H"));
        db().execute(QStringLiteral("DELETE FROM STOCKS_D"));
    }
}

// Two logic objects on two connections both load the product first and only then create, one after
// the other. Keys fixed while loading could collide here, so they have to be handed out during
// Create.
TEST_P(ProductionTest, TwoWorkstationsGetFourKeysAndTwoWholePairs)
{
    std::unique_ptr<Database> other = testDb().openAnother();
    ProductionLogic a(env());
    ProductionLogic b(env(other.get()));
    for (ProductionLogic* p : {&a, &b}) {
        ASSERT_TRUE(p->Item_Text_Changed(QStringLiteral("POGACA")));
        p->Quantity_Text_Changed(QStringLiteral("1"));
    }
    const auto first = a.Create();
    const auto second = b.Create();
    const QSet<long> keys{first.Product_Fiche, first.Materials_Fiche, second.Product_Fiche, second.Materials_Fiche};
    EXPECT_EQ(keys.size(), 4);
    EXPECT_EQ(fiches(), 4);
    for (const auto& out : {first, second}) {
        EXPECT_EQ(lines(out.Product_Fiche).size(), 1);
        EXPECT_EQ(lines(out.Materials_Fiche).size(), 2);
        EXPECT_LT(out.Product_Fiche, out.Materials_Fiche);
    }
}

// Follows the window from opening to closing. `listed` counts the callback passed to the window,
// which must run once for the creation.
TEST_P(ProductionTest, WindowEnablesCreateOnlyForAQuantityAndClosesAfterWriting)
{
    int listed = 0;
    FormProduction w(env(), [&listed] { ++listed; });
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Üretim"));
    EXPECT_EQ(w.createButton()->text(), QStringLiteral("Üretim Stok Fişi Oluştur"));
    EXPECT_FALSE(w.quantityBox()->isEnabled());
    EXPECT_FALSE(w.createButton()->isEnabled());
    w.itemBox()->setText(QStringLiteral("POGACA"));
    EXPECT_EQ(w.itemBox()->text(), QStringLiteral("POGACA Ürün POGACA"));
    EXPECT_TRUE(w.quantityBox()->isEnabled());
    ASSERT_EQ(w.grid()->rowCount(), 3); // two lines and the empty row
    struct Step {
        const char* text;
        bool enabled;
    } steps[] = {{"abc", false}, {"0", false}, {"-1", false}, {"2,5", true}};
    for (const Step& s : steps) {
        w.quantityBox()->setText(QString::fromLatin1(s.text));
        EXPECT_EQ(w.createButton()->isEnabled(), s.enabled) << s.text;
    }
    // 2.5 × 0.3 = 0.75, shown with six decimals and the Turkish comma.
    EXPECT_EQ(w.grid()->item(0, FormProduction::Col_Quantity)->text(), QStringLiteral("0,750000"));
    w.createButton()->click();
    EXPECT_EQ(listed, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(fiches(), 2);
}

// "Stok" -> "Üretim Fişi Oluştur" -> P01, 2,5: refused while P01 has no recipe and while its
// method is "Yok"; with "Birleştirme", P01 enters ANA DEPO and its raw material leaves it.
TEST_P(ProductionTest, WindowRefusesAProductWithoutRecipeOrMethodAndAssemblesOneWithThem)
{
    item(40, "P01", "12", 8, true, 0);
    int listed = 0;
    // The first step changes nothing and the second adds the recipe, which stays in the database,
    // so the refusal moves on from the recipe to the method.
    struct Step {
        const char* change; // run before the window opens
        const char* told;
    } steps[] = {
        {nullptr, "\"P01 Ürün P01\" ürününün üretim reçetesi yok; üretim fişi oluşturulmadı.\r\n"
                  "Hammaddelerini ürün kartının \"Üretim Reçetesi\" sayfasında girin."},
        {"INSERT INTO IRECIPES (IRC_Item_Sequence, IRC_Sub_Sequence, IRC_Raw_Material, IRC_Usage_Multiplier, "
         "IRC_Loss_Multiplier) VALUES (40, 1, 11, 0.2, 0)",
         "\"P01 Ürün P01\" ürününün üretim şekli seçilmemiş; üretim fişi oluşturulmadı.\r\n"
         "Ürün kartının \"Üretim Reçetesi\" sayfasında \"Birleştirme\" ya da \"Ayrıştırma\" seçin."},
    };
    for (const Step& s : steps) {
        if (s.change)
            db().execute(QString::fromUtf8(s.change));
        FormProduction w(env(), [&listed] { ++listed; });
        w.show();
        w.itemBox()->setText(QStringLiteral("P01"));
        w.quantityBox()->setText(QStringLiteral("2,5"));
        ASSERT_TRUE(w.createButton()->isEnabled());
        QString told;
        // Has to be queued before the click, because the click does not return until the box is
        // answered. Without a box `told` stays empty and the comparison below fails.
        Answer_Next_Box(QMessageBox::Ok, &told);
        w.createButton()->click();
        EXPECT_EQ(told, QString::fromUtf8(s.told));
        EXPECT_EQ(fiches(), 0);
        EXPECT_EQ(listed, 0);
        EXPECT_TRUE(w.isVisible());
    }
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_ProdMethod = 1 WHERE ITM_Sequence = 40"));
    FormProduction w(env(), [&listed] { ++listed; });
    w.show();
    w.itemBox()->setText(QStringLiteral("P01"));
    w.quantityBox()->setText(QStringLiteral("2,5"));
    w.createButton()->click();
    EXPECT_EQ(listed, 1);
    ASSERT_EQ(fiches(), 2);
    // The click returns no keys, so they are found through the lines; this works because each of
    // the two items stands on only one line in the table.
    const long product = count(QStringLiteral("SELECT STD_Sequence FROM STOCKS_D WHERE STD_Item_Sequence = 40"));
    const long materials = count(QStringLiteral("SELECT STD_Sequence FROM STOCKS_D WHERE STD_Item_Sequence = 11"));
    EXPECT_EQ(header(product), QStringLiteral("2 55 1 0 2024-05-17 00:00 0.0000 0.0000 0.0000 0 ''"));
    EXPECT_EQ(lines(product), (QStringList{"1 40 P01 2.5 12.0000 0.0000 1 1 0 8 1"}));
    EXPECT_EQ(header(materials), QStringLiteral("1 55 0 1 2024-05-17 00:00 0.0000 0.0000 0.0000 0 ''"));
    // 0.2 × 2.5 = 0.5 of UN; 0.5 × 10 = 5, and 5.90 with 18 % VAT.
    EXPECT_EQ(lines(materials), (QStringList{"1 11 UN 0.5 10.0000 5.9000 -1 1 0 18 0"}));
}

ORDOLIN_ENGINE_TESTS(ProductionTest);

} // namespace
