/*
 * Checks the import of items from a sheet, in a mode that adds items and one that updates them.
 * Records picks the mapped cells of each row, Check_Data marks faulty rows and finds the item
 * keys, Fill_Import_Records turns both into typed records, and Import_Records writes them. A
 * mapping ties the steps together: its index is the field, its value the sheet column, and -1
 * means not mapped. The first tests need no database and fix how cells are read; the later ones
 * follow rows into ITEMS and check that a failed import leaves nothing behind.
 */
#include "CustomerCardFixture.h"
#include "DbError.h"
#include "FormImport3Logic.h"
#include "Money.h"

namespace {

using ItemImp = FormImport3Logic;
using ItemMode = ItemImp::Mode;

Money itemMoney(const char* text)
{
    return Money::fromString(QString::fromLatin1(text));
}

// Sheet columns: A code, B description, C price 1, D price 3, E VAT, F VAT included, G unit.
QList<int> addMapping()
{
    // Fields start as not mapped, so price 2 and the others not set below fall back to their reset
    // values. Prices lie in a row from Field_Price_1, which makes + 2 the third price.
    QList<int> mapping(ItemImp::kAddFields, -1);
    mapping[ItemImp::Field_Code] = 0;
    mapping[ItemImp::Field_Description] = 1;
    mapping[ItemImp::Field_Price_1] = 2;
    mapping[ItemImp::Field_Price_1 + 2] = 3;
    mapping[ItemImp::Field_VAT_Ratio] = 4;
    mapping[ItemImp::Field_VAT_Included] = 5;
    mapping[ItemImp::Field_Unit] = 6;
    return mapping;
}

QList<int> updateMapping()
{
    // The update fields are the first kUpdateFields of the add fields, so the same indices serve
    // both modes. VAT and unit are not among those mapped here.
    QList<int> mapping(ItemImp::kUpdateFields, -1);
    mapping[ItemImp::Field_Code] = 0;
    mapping[ItemImp::Field_Description] = 1;
    mapping[ItemImp::Field_Price_1] = 2;
    mapping[ItemImp::Field_Price_1 + 2] = 3;
    return mapping;
}

class FormImport3Test : public CustomerCardFixture
{
protected:
    int items() { return count(QStringLiteral("SELECT COUNT(*) FROM ITEMS")); }

    // Live status 2 and unit 1 differ from the 0 that a new item gets in these tests, so an update
    // that reset them would show.
    void storeItem(int key, const QString& code, const QString& description, const char* price1, const char* price3)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Total_Inlet, "
                                    "ITM_Total_Outlet, ITM_Price_Rank_1, ITM_Price_Rank_3, ITM_Live_Status, ITM_Unit) "
                                    "VALUES (?, ?, ?, 0, 0, ?, ?, 2, 1)"),
                     {key, code, description, itemMoney(price1).toVariant(), itemMoney(price3).toVariant()});
    }

    // The records of a sheet as the import writes them; the check must pass.
    QList<ItemImp::Item_Record> checked(ItemImp& logic, ItemMode mode, const QList<QStringList>& sheet, const QList<int>& mapping)
    {
        QList<QStringList> records = ItemImp::Records(sheet, mapping);
        QList<ItemImp::Row_Check> checks;
        QList<long> keys;
        EXPECT_TRUE(logic.Check_Data(mode, records, mapping, checks, keys));
        return ItemImp::Fill_Import_Records(records, mapping, keys);
    }

    // The problems of the rows of a sheet, after the check.
    QList<ItemImp::Row_Problem> problems(ItemMode mode, const QList<QStringList>& sheet, const QList<int>& mapping)
    {
        // The second argument is the number of units: with 2, the units 0 and 1 are known and 2 is
        // not.
        ItemImp logic(db(), 2);
        QList<QStringList> records = ItemImp::Records(sheet, mapping);
        QList<ItemImp::Row_Check> checks;
        QList<long> keys;
        // The result is ignored on purpose, since most sheets passed here are meant to fail; the
        // problems of the rows are what counts.
        logic.Check_Data(mode, records, mapping, checks, keys);
        QList<ItemImp::Row_Problem> out;
        for (const ItemImp::Row_Check& c : checks)
            out << c.problem;
        return out;
    }
};

TEST(FormImport3, NumbersOfTheSheetCells)
{
    // Reading stops at the first character that does not fit, so "8,5" gives 8 and "%18" gives 0.
    // Halves go to the even neighbour: 8.5 becomes 8, 9.5 becomes 10 and -2.5 becomes -2.
    const struct {
        const char* text;
        double rounded;
    } leading[] = {{"18", 18}, {"8.5", 8}, {"9.5", 10}, {"8,5", 8}, {"%18", 0}, {"", 0}, {"  7", 7}, {"-2.5", -2}, {"12abc", 12}};
    for (const auto& c : leading)
        EXPECT_DOUBLE_EQ(ItemImp::Rounded_Leading_Number(QString::fromLatin1(c.text)), c.rounded) << c.text;

    // A price needs the whole cell to be a number, with a comma for decimals and dots between
    // thousands: "1.234,5" is 1234.5, while "12,5x" is refused although it starts with a number.
    // -1 stands for a price not given, so a cell holding "-1" reads the same.
    const struct {
        const char* text;
        const char* price;
    } prices[] = {{"12,50", "12.5"}, {"-0,5", "-0.5"}, {"", "-1"},          {"on iki", "-1"},
                  {" 7 ", "7"},      {"-3", "-3"},     {"1.234,5", "1234.5"}, {"12,5x", "-1"}};
    for (const auto& c : prices)
        EXPECT_EQ(ItemImp::Price(QString::fromUtf8(c.text)), itemMoney(c.price)) << c.text;

    EXPECT_FALSE(ItemImp::Has_Text(QStringLiteral(" \t\r\n")));
    EXPECT_TRUE(ItemImp::Has_Text(QStringLiteral(" ç")));
}

TEST(FormImport3, FieldsOfTheTwoModesAndTheMappingCheck)
{
    // The unit list is put into the caption as it is, including its trailing separator.
    const QStringList add = ItemImp::Field_Captions(ItemMode::Add, QStringLiteral("0=Adet, 1=Kg, "));
    ASSERT_EQ(add.size(), ItemImp::kAddFields);
    EXPECT_EQ(add[ItemImp::Field_Price_1 + 5], QStringLiteral("Fiyat #6"));
    EXPECT_EQ(add[ItemImp::Field_Unit], QStringLiteral("Birimi (0=Adet, 1=Kg, )"));
    EXPECT_EQ(add[ItemImp::Field_Deposit], QStringLiteral("Depozitolu (0=H,1=E)"));
    // Shows that the update fields are a prefix of the add fields, on which the shared indices in
    // the two mappings rest.
    EXPECT_EQ(ItemImp::Field_Captions(ItemMode::Update, QString()), add.mid(0, ItemImp::kUpdateFields));

    QList<int> none(ItemImp::kUpdateFields, -1);
    QList<int> priceOnly = none;
    priceOnly[ItemImp::Field_Price_1] = 2;
    QList<int> codeOnly = priceOnly;
    codeOnly[ItemImp::Field_Code] = 0;
    const struct {
        // The cases build on each other and show the order of the checks: an empty mapping is
        // reported first, then a missing code, then a missing description. A mapped price alone is
        // not enough.
        QList<int> mapping;
        ItemImp::Mapping_Check result;
    } cases[] = {{none, ItemImp::Mapping_Check::Nothing_Mapped},
                 {priceOnly, ItemImp::Mapping_Check::Code_Not_Mapped},
                 {codeOnly, ItemImp::Mapping_Check::Name_Not_Mapped},
                 {updateMapping(), ItemImp::Mapping_Check::Passed}};
    for (const auto& c : cases)
        EXPECT_EQ(ItemImp::Check_Field_Mapping(c.mapping), c.result);
}

TEST(FormImport3, RecordsTakeTheMappedCellsOrTheirResetValues)
{
    QList<int> mapping(ItemImp::kAddFields, -1);
    mapping[ItemImp::Field_Code] = 0;
    mapping[ItemImp::Field_Description] = 1;
    mapping[ItemImp::Field_VAT_Included] = 2;
    mapping[ItemImp::Field_Deposit] = 3;
    // Both flags compare the exact text. VAT counts as included only for "0" and an item has a
    // deposit only for "1"; blank cells and forms such as "00" or "01" give false.
    const struct {
        const char* included;
        bool vatIncluded;
        const char* deposit;
        bool isDeposit;
    } cases[] = {{"0", true, "1", true}, {"1", false, "0", false}, {"", false, "", false}, {"00", false, "01", false}};
    for (const auto& c : cases) {
        const QList<QStringList> records = ItemImp::Records(
            {{QStringLiteral("K"), QStringLiteral("Ürün"), QString::fromLatin1(c.included), QString::fromLatin1(c.deposit)}}, mapping);
        // The key list needs one entry for each record, and -1 marks an item that is not stored
        // yet.
        const ItemImp::Item_Record item = ItemImp::Fill_Import_Records(records, mapping, {-1})[0];
        EXPECT_EQ(item.vatIncluded, c.vatIncluded) << c.included;
        EXPECT_EQ(item.deposit, c.isDeposit) << c.deposit;
        // Prices and unit are not mapped here, so they show the reset values: -1 for a price not
        // given and 0 for the first unit.
        EXPECT_EQ(item.prices[0], Money::fromInt(-1));
        EXPECT_EQ(item.unit, 0);
        EXPECT_EQ(item.key, -1);
    }
}

TEST_P(FormImport3Test, RowsAreMarkedByTheChecksInTurn)
{
    // The stored code "12" serves both modes: it is a conflict when adding and a match when
    // updating.
    storeItem(901, QStringLiteral("12"), QStringLiteral("Var olan"), "5", "6");
    using P = ItemImp::Row_Problem;
    // Makes a row of seven cells in the column order of addMapping, leaving both prices and the
    // VAT flag blank, so that only the cells under test can cause a problem.
    auto row = [](const char* code, const char* description = "Tanım", const char* vat = "", const char* unit = "") {
        return QStringList{QString::fromUtf8(code), QString::fromUtf8(description), QString(), QString(), QString::fromLatin1(vat),
                           QString(), QString::fromLatin1(unit)};
    };
    const struct {
        ItemMode mode;
        QList<QStringList> sheet;
        QList<P> expected;
    } cases[] = {
        // "ab12" cleans to the stored "12"; codes of lower-case letters only become blank.
        {ItemMode::Add, {row("ab12"), row("K1"), row("x y")}, {P::Code_Exists, P::None, P::None}},
        {ItemMode::Update, {row("ab12"), row("K1")}, {P::None, P::Code_Unknown}},
        // Rows 2 and 5 repeat, rows 4 and 6 are blank.
        {ItemMode::Add,
         {row("A1"), row("A2"), row("A3"), row(""), row("A2"), row("abc")},
         {P::None, P::None, P::None, P::Blank_Code, P::Duplicate_Code, P::Blank_Code}},
        {ItemMode::Add, {row("D1", "   "), row("D2", "\t"), row("D3", "x")}, {P::Blank_Description, P::Blank_Description, P::None}},
        {ItemMode::Add,
         {row("V1", "x", "70000"), row("V2", "x", "18", "1"), row("V3", "x", "", "2"), row("V4", "x", "", "-1"), row("V5", "x", "8,5", "1.4")},
         {P::VAT_Out_Of_Range, P::None, P::Unit_Unknown, P::Unit_Unknown, P::None}},
        // A unit written as a name is no number; a blank cell is the first unit.
        {ItemMode::Add,
         {row("N1", "x", "", "kg"), row("N2", "x", "", "Adet"), row("N3", "x", "", "  "), row("N4", "x", "", "1 kutu"),
          row("N5", "x", "", ".5"), row("N6", "x", "", "-")},
         {P::Unit_Not_Number, P::Unit_Not_Number, P::None, P::None, P::None, P::Unit_Not_Number}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(problems(c.mode, c.sheet, addMapping()), c.expected) << c.sheet[0][0].toStdString();

    // The code has 51 characters and the description 256. These rows have two cells although the
    // mapping points to column 6, so a short row must be read as if the missing cells were blank.
    const QList<P> tooLong =
        problems(ItemMode::Add, {{QString(51, QLatin1Char('C')), QStringLiteral("x")}, {QStringLiteral("L2"), QString(256, QLatin1Char('x'))}},
                 addMapping());
    EXPECT_EQ(tooLong, (QList<P>{P::Text_Too_Long, P::Text_Too_Long}));
}

// A price the money columns cannot hold marks its row, naming the field, and nothing is written;
// a cell that is no number stays a price not given.
TEST_P(FormImport3Test, PricesBeyondTheMoneyColumnsMarkTheirRow)
{
    using P = ItemImp::Row_Problem;
    // The second case, 99.999.999,9999, still passes. "yok" is a price not given and raises no
    // problem, whereas "inf" and "nan" count as out of range. The last column names the offending
    // price field, or is -1 when there is none.
    const struct {
        const char* price1;
        const char* price3;
        P problem;
        int field;
    } cases[] = {
        {"12,50", "", P::None, -1},
        {"99.999.999,9999", "0", P::None, -1},
        {"-0,5", "yok", P::None, -1},
        {"1e30", "", P::Price_Out_Of_Range, ItemImp::Field_Price_1},
        {"1.000.000.000", "", P::Price_Out_Of_Range, ItemImp::Field_Price_1},
        {"-1e30", "", P::Price_Out_Of_Range, ItemImp::Field_Price_1},
        {"5", "inf", P::Price_Out_Of_Range, ItemImp::Field_Price_1 + 2},
        {"5", "nan", P::Price_Out_Of_Range, ItemImp::Field_Price_1 + 2},
    };
    const int before = items();
    for (const auto& c : cases) {
        ItemImp logic(db(), 2);
        QList<QStringList> records = ItemImp::Records(
            {{QStringLiteral("F1"), QStringLiteral("Fiyat"), QString::fromLatin1(c.price1), QString::fromLatin1(c.price3)}},
            addMapping());
        QList<ItemImp::Row_Check> checks;
        QList<long> keys;
        // The check passes as a whole only if no row has a problem.
        EXPECT_EQ(logic.Check_Data(ItemMode::Add, records, addMapping(), checks, keys), c.problem == P::None) << c.price1;
        ASSERT_EQ(checks.size(), 1);
        EXPECT_EQ(checks[0].problem, c.problem) << c.price1 << " " << c.price3;
        if (c.problem != P::None)
            EXPECT_EQ(checks[0].field, c.field) << c.price1;
        // Read past the check all the same, such a price is never stored.
        const QList<ItemImp::Item_Record> filled = ItemImp::Fill_Import_Records(records, addMapping(), keys);
        // The bound is the same value as the largest price accepted in the cases above.
        for (const Money& price : filled[0].prices)
            EXPECT_LE(price, Money::fromString(QStringLiteral("99999999.9999"))) << c.price1;
    }
    EXPECT_EQ(items(), before);
}

TEST_P(FormImport3Test, AddModeWritesNewItems)
{
    // With no categories stored, the new items are expected under ".001"; the end of the test adds
    // a fixed category to see them go there instead.
    db().execute(QStringLiteral("DELETE FROM CATEGORIES"));
    const int before = items();
    // Three units, so that unit 2 of the first row is known; two would refuse it.
    ItemImp logic(db(), 3);
    // The first row gives usable values, the second mostly ones that fall back: "yok" and "-1" are
    // both prices not given, "%18" reads as 0, "00" is not the exact "0" that includes VAT, and
    // the blank unit is the first one.
    const QList<QStringList> sheet{
        {QStringLiteral("ab-7"), QStringLiteral("Çiğ köfte dürüm"), QStringLiteral("12,50"), QStringLiteral("-0,5"), QStringLiteral("9.5"),
         QStringLiteral("0"), QStringLiteral("2")},
        {QStringLiteral("K2"), QStringLiteral("Ayran"), QStringLiteral("yok"), QStringLiteral("-1"), QStringLiteral("%18"),
         QStringLiteral("00"), QString()},
    };
    const ItemImp::Import_Result result = logic.Import_Records(checked(logic, ItemMode::Add, sheet, addMapping()));
    ASSERT_EQ(result.failure, ItemImp::Import_Failure::None) << result.detail.toStdString();
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(items(), before + 2);

    // The code "ab-7" loses its lower-case letters on the way, so the item is found as "-7".
    QSqlQuery q = db().query(QStringLiteral("SELECT ITM_Description, ITM_Category_Code, ITM_Price_Rank_1, ITM_Price_Rank_2, "
                                            "ITM_Price_Rank_3, ITM_VAT_Ratio, ITM_VAT_Included, ITM_Unit, ITM_Live_Status, "
                                            "ITM_Deposit_Type, ITM_GL_Account_600 FROM ITEMS WHERE ITM_User_Code = ?"),
                             {QStringLiteral("-7")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Çiğ köfte dürüm"));
    // Trimmed so that padding from the column does not matter.
    EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral(".001"));
    EXPECT_EQ(Money::fromVariant(q.value(2)), itemMoney("12.5"));
    EXPECT_TRUE(Money::fromVariant(q.value(3)).isZero()); // not mapped
    // A small negative price is stored as it is, unlike the -1 for a price not given.
    EXPECT_EQ(Money::fromVariant(q.value(4)), itemMoney("-0.5"));
    // The 9.5 of the sheet, rounded to the even 10.
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 10);
    EXPECT_EQ(q.value(6).toInt(), 1);
    EXPECT_EQ(q.value(7).toInt(), 2);
    EXPECT_EQ(q.value(8).toInt(), 0);
    EXPECT_EQ(q.value(9).toInt(), 0);
    EXPECT_EQ(q.value(10).toString(), QStringLiteral("0"));

    q = db().query(QStringLiteral("SELECT ITM_Price_Rank_1, ITM_Price_Rank_3, ITM_VAT_Ratio, ITM_VAT_Included, ITM_Unit FROM ITEMS "
                                  "WHERE ITM_User_Code = ?"),
                   {QStringLiteral("K2")});
    ASSERT_TRUE(q.next());
    // A price not given is stored as zero in a new item, never as the internal -1.
    EXPECT_TRUE(Money::fromVariant(q.value(0)).isZero());
    EXPECT_TRUE(Money::fromVariant(q.value(1)).isZero());
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 0);
    EXPECT_EQ(q.value(3).toInt(), 0);
    EXPECT_EQ(q.value(4).toInt(), 0);

    // A fixed category takes the new items.
    db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, CAT_Description, CAT_Fix) "
                                "VALUES ('.002', 1, '', 'S', 'Sabit', 1)"));
    // The row has a code and a description only; its other mapped columns do not exist in the
    // sheet.
    ASSERT_EQ(logic.Import_Records(checked(logic, ItemMode::Add, {{QStringLiteral("K3"), QStringLiteral("Su")}}, addMapping())).failure,
              ItemImp::Import_Failure::None);
    EXPECT_EQ(value(QStringLiteral("SELECT ITM_Category_Code FROM ITEMS WHERE ITM_User_Code = 'K3'")).toString().trimmed(),
              QStringLiteral(".002"));
}

TEST_P(FormImport3Test, UpdateModeChangesOnlyTheGivenValues)
{
    storeItem(901, QStringLiteral("U1"), QStringLiteral("Eski tanım"), "5", "6");
    storeItem(902, QStringLiteral("U2"), QStringLiteral("İkinci"), "7", "8");
    const int before = items();
    ItemImp logic(db(), 2);
    // The blank price 3 of U1 must leave the stored 6 alone, and the -2 of U2 must leave the 7.
    const QList<QStringList> sheet{{QStringLiteral("U1"), QStringLiteral("Yeni tanım"), QStringLiteral("12,50"), QString()},
                                   {QStringLiteral("U2"), QStringLiteral(" "), QStringLiteral("-2"), QStringLiteral("3")}};
    // The second row's blank description stops the check; the text is taken as it is here.
    QList<QStringList> records = ItemImp::Records(sheet, updateMapping());
    QList<ItemImp::Row_Check> checks;
    QList<long> keys;
    EXPECT_FALSE(logic.Check_Data(ItemMode::Update, records, updateMapping(), checks, keys));
    // The keys are filled in for both rows even though the check failed, which lets the test carry
    // on from here.
    EXPECT_EQ(keys, (QList<long>{901, 902}));
    QList<ItemImp::Item_Record> update = ItemImp::Fill_Import_Records(records, updateMapping(), keys);
    // An empty description means not given, so the stored text should stay.
    update[1].description.clear();

    const ItemImp::Import_Result result = logic.Import_Records(update);
    ASSERT_EQ(result.failure, ItemImp::Import_Failure::None) << result.detail.toStdString();
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(items(), before);
    const struct {
        int key;
        const char* description;
        const char* price1;
        const char* price3;
    } expected[] = {{901, "Yeni tanım", "12.5", "6"}, {902, "İkinci", "7", "3"}};
    for (const auto& e : expected) {
        QSqlQuery q = db().query(QStringLiteral("SELECT ITM_Description, ITM_Price_Rank_1, ITM_Price_Rank_3, ITM_Live_Status, ITM_Unit "
                                                "FROM ITEMS WHERE ITM_Sequence = ?"),
                                 {e.key});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(e.description));
        EXPECT_EQ(Money::fromVariant(q.value(1)), itemMoney(e.price1)) << e.key;
        EXPECT_EQ(Money::fromVariant(q.value(2)), itemMoney(e.price3)) << e.key;
        // Live status and unit are outside the update and keep the values from storeItem.
        EXPECT_EQ(q.value(3).toInt(), 2);
        EXPECT_EQ(q.value(4).toInt(), 1);
    }

    // An item deleted since the check is added anew.
    db().execute(QStringLiteral("DELETE FROM ITEMS WHERE ITM_Sequence = 901"));
    // The record still carries key 901. As no such row is left, it is counted as added, not
    // updated, and nothing is lost.
    ASSERT_EQ(logic.Import_Records({update[0]}).added, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ITM_Description FROM ITEMS WHERE ITM_User_Code = 'U1'")).toString(), QStringLiteral("Yeni tanım"));
}

TEST_P(FormImport3Test, AFailureAtAnyWriteLeavesTheDatabaseAsBefore)
{
    storeItem(901, QStringLiteral("U1"), QStringLiteral("Eski"), "5", "6");
    const QList<QStringList> addSheet{{QStringLiteral("F1"), QStringLiteral("Bir"), QStringLiteral("1")},
                                      {QStringLiteral("F2"), QStringLiteral("İki"), QStringLiteral("2")}};
    const QList<QStringList> updateSheet{{QStringLiteral("U1"), QStringLiteral("Yeni"), QStringLiteral("9")}};
    // Each item takes one write, so the two new items need 2 and the single update needs 1.
    const struct {
        ItemMode mode;
        QList<QStringList> sheet;
        QList<int> mapping;
        int writes;
    } cases[] = {{ItemMode::Add, addSheet, addMapping(), 2}, {ItemMode::Update, updateSheet, updateMapping(), 1}};
    for (const auto& c : cases) {
        // Counted anew for each case, because the successful run at the end of the add case leaves
        // its items stored.
        const int before = items();
        const QString description = value(QStringLiteral("SELECT ITM_Description FROM ITEMS WHERE ITM_Sequence = 901")).toString();
        for (int failAt = 1; failAt <= c.writes; ++failAt) {
            int statement = 0;
            ItemImp logic(db(), 2, [&] {
                if (++statement == failAt)
                    throw DbError(QStringLiteral("kesildi"));
            });
            // The sheet is checked again in each round. In add mode this would fail with
            // Code_Exists if an earlier round had left an item behind.
            const ItemImp::Import_Result result = logic.Import_Records(checked(logic, c.mode, c.sheet, c.mapping));
            EXPECT_EQ(result.failure, ItemImp::Import_Failure::Database) << failAt;
            // The text of the thrown error reaches the caller in the result, and the exception
            // itself does not escape.
            EXPECT_EQ(result.detail, QStringLiteral("kesildi"));
            EXPECT_EQ(items(), before) << failAt;
            // An update does not change the number of items, so the description is compared too.
            EXPECT_EQ(value(QStringLiteral("SELECT ITM_Description FROM ITEMS WHERE ITM_Sequence = 901")).toString(), description);
        }
        // The count of writes is right: one more lets the import through.
        int statement = 0;
        ItemImp logic(db(), 2, [&] { ++statement; });
        ASSERT_EQ(logic.Import_Records(checked(logic, c.mode, c.sheet, c.mapping)).failure, ItemImp::Import_Failure::None);
        EXPECT_EQ(statement, c.writes);
    }
}

TEST_P(FormImport3Test, ACodeStoredByAnotherWorkstationAfterTheCheckStopsTheImport)
{
    const QList<QStringList> sheet{{QStringLiteral("W1"), QStringLiteral("Bir")}, {QStringLiteral("W2"), QStringLiteral("İki")}};
    ItemImp here(db(), 2);
    // The records are checked while both codes are still free, so only the import itself can
    // notice the conflict that follows.
    const QList<ItemImp::Item_Record> records = checked(here, ItemMode::Add, sheet, addMapping());

    auto other = testDb().openAnother();
    ItemImp there(*other, 2);
    // Stores W2 through a second connection, between the check and the import of the first.
    ASSERT_EQ(there.Import_Records(checked(there, ItemMode::Add, {sheet[1]}, addMapping())).failure, ItemImp::Import_Failure::None);

    const ItemImp::Import_Result ours = here.Import_Records(records);
    EXPECT_EQ(ours.failure, ItemImp::Import_Failure::Code_Exists);
    EXPECT_EQ(ours.code, QStringLiteral("W2"));
    // The conflict is in the second row, but the first is not kept either: the import is all or
    // nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEMS WHERE ITM_User_Code = 'W1'")), 0);
}

ORDOLIN_ENGINE_TESTS(FormImport3Test);

} // namespace
