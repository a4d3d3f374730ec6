#include "MoneyOf.h"
#include "StockFixture.h"

#include <QSqlQuery>

namespace {

struct AmountCase {
    float quantity;
    const char* price;
    float ratio;
    const char* vat;
    const char* total;
};

// Half-cent ties go up (towards +∞ for negative amounts); the VAT is taken to four decimals
// before the cents, so a float ratio a hair below the decimal does not turn a tie down.
const AmountCase kAmounts[] = {
    {3, "1.25", 18, "0.68", "4.43"},      // 0.675 rounds up
    {1.5f, "1.333", 18, "0.36", "2.36"},  // net 1.9995 is kept
    {-1, "0.006", 0, "0", "-0.01"},       // the integer part is taken downwards
    {1, "1.5625", 8, "0.13", "1.69"},     // VAT 0.125: 0.08 in single precision lies below
    {2, "0.3125", 20, "0.13", "0.76"},    // VAT 0.125, total 0.755
    {1, "0.0125", 100, "0.01", "0.02"},   // the total adds the rounded VAT
    {1, "0.045", 0, "0", "0.05"},
    {-1, "0.005", 0, "0", "0"},           // -0.005 goes up to 0.00
    {-1, "0.015", 0, "0", "-0.01"},
    {-2, "1.25", 18, "-0.45", "-2.95"},   // VAT -0.45, total -2.95
    {0, "9.99", 18, "0", "0"},
};

} // namespace

TEST(StockLineAmounts, RoundHalfUpToCentsAfterFourDecimals)
{
    for (const AmountCase& c : kAmounts) {
        const Stock_Line_Amounts a = Calculate_Stock_Line(c.quantity, M(c.price), c.ratio);
        EXPECT_EQ(a.VAT, M(c.vat)) << c.quantity << " x " << c.price << " @ " << c.ratio;
        EXPECT_EQ(a.Total, M(c.total)) << c.quantity << " x " << c.price << " @ " << c.ratio;
    }
}

class StockLinesTest : public StockFixture
{
protected:
    struct Stored {
        int sub;
        long item;
        double quantity;
        Money vat;
        Money total;
        int operand;
        long warehouse;
        bool mirror;
        qint32 identifier;
    };
    std::vector<Stored> stored(long fiche)
    {
        std::vector<Stored> out;
        QSqlQuery q = db().query(QStringLiteral("SELECT STD_Sub_Sequence, STD_Item_Sequence, STD_Quantity, STD_Total_VAT, "
                                                "STD_Total_Price, STD_Operand, STD_WareHouse, STD_IsMirror, "
                                                "STD_Unique_Identifier FROM STOCKS_D WHERE STD_Sequence = ? "
                                                "ORDER BY STD_Sub_Sequence"),
                                 {qlonglong(fiche)});
        while (q.next())
            out.push_back({q.value(0).toInt(), long(q.value(1).toLongLong()), q.value(2).toDouble(),
                           Money::fromVariant(q.value(3)), Money::fromVariant(q.value(4)), q.value(5).toInt(),
                           long(q.value(6).toLongLong()), SqlDialect::readBool(q.value(7)), qint32(q.value(8).toLongLong())});
        return out;
    }
};

// The amounts as stored on each engine, and the header's net as the sum of total − VAT.
TEST_P(StockLinesTest, StoredAmountsAndHeaderTotals)
{
    const auto r = newFiche(1, {{"S11", 3}, {"S12", 1.5f}});
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    const std::vector<Stored> lines = stored(r.Key);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].vat, M("0.68"));
    EXPECT_EQ(lines[0].total, M("4.43"));
    EXPECT_EQ(lines[1].vat, M("0.36"));
    EXPECT_EQ(lines[1].total, M("2.36"));
    EXPECT_DOUBLE_EQ(lines[1].quantity, 1.5);
    const QVariantList key = {qlonglong(r.Key)};
    EXPECT_EQ(money(QStringLiteral("SELECT STH_Total_Net FROM STOCKS_H WHERE STH_Sequence = ?"), key), M("5.75"));
    EXPECT_EQ(money(QStringLiteral("SELECT STH_Total_VAT FROM STOCKS_H WHERE STH_Sequence = ?"), key), M("1.04"));
    EXPECT_EQ(money(QStringLiteral("SELECT STH_Grand_Total FROM STOCKS_H WHERE STH_Sequence = ?"), key), M("6.79"));
}

TEST_P(StockLinesTest, ATransferOfThreeLinesWritesPairsAndMovesStock)
{
    const auto r = newFiche(9, {{"S11", 2}, {"S12", 3}, {"S13", 0.5f}}, 5, 1, 2);
    ASSERT_TRUE(r.ok()) << r.Message.toStdString();
    const std::vector<Stored> lines = stored(r.Key);
    ASSERT_EQ(lines.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        const bool mirror = k % 2 == 1;
        EXPECT_EQ(lines[k].sub, int(k) + 1);
        EXPECT_EQ(lines[k].operand, mirror ? 1 : -1) << k;
        EXPECT_EQ(lines[k].warehouse, mirror ? 2 : 1) << k;
        EXPECT_EQ(lines[k].mirror, mirror) << k;
        if (mirror) {
            EXPECT_EQ(lines[k].item, lines[k - 1].item);
            EXPECT_EQ(lines[k].total, lines[k - 1].total);
            EXPECT_EQ(lines[k].identifier, lines[k - 1].identifier);
        }
    }
    // The goods enter warehouse 2: the header's inlet.
    EXPECT_EQ(value(QStringLiteral("SELECT STH_Inlet_WareHouse FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(r.Key)}).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT STH_Outlet_WareHouse FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(r.Key)}).toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(11, 1), -2);
    EXPECT_DOUBLE_EQ(stock(11, 2), 2);
    EXPECT_DOUBLE_EQ(stock(13, 1), -0.5);
    EXPECT_DOUBLE_EQ(stock(13, 2), 0.5);
    // The mirrors do not count twice in the header.
    EXPECT_EQ(money(QStringLiteral("SELECT STH_Grand_Total FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(r.Key)}),
              editor->Lines.Total());

    ASSERT_TRUE(editor->Load_Stock(r.Key));
    EXPECT_EQ(editor->Lines.Count(), 3);
    EXPECT_EQ(editor->Header.Warehouse_1, 1);
    EXPECT_EQ(editor->Header.Warehouse_2, 2);
    // Saved again unchanged, the movement keeps its direction.
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Stock().ok());
    EXPECT_DOUBLE_EQ(stock(11, 1), -2);
    EXPECT_DOUBLE_EQ(stock(11, 2), 2);
    EXPECT_EQ(rows("STOCKS_D"), 6);
}

TEST_P(StockLinesTest, EntryByCodeKeepsOrReplacesTheLine)
{
    editor->Start_New_Fiche();
    StockDetailLogic& lines = editor->Lines;
    EXPECT_FALSE(lines.Enter_Item(0, QStringLiteral("YOK")));
    EXPECT_EQ(lines.Count(), 0);
    ASSERT_TRUE(lines.Enter_Item(0, QStringLiteral("S11 eski metin")));
    EXPECT_EQ(lines.Line(0).Quantity, 1.0f);
    EXPECT_EQ(lines.Line(0).Unit_Price, M("1.25"));
    lines.Set_Quantity(0, 4);
    lines.Set_Unit_Price(0, M("2"));
    const qint32 id = lines.Line(0).Identifier;
    // The same item changes nothing; a code of no item leaves the line as it was.
    ASSERT_TRUE(lines.Enter_Item(0, QStringLiteral("S11")));
    EXPECT_FALSE(lines.Enter_Item(0, QStringLiteral("S99")));
    EXPECT_EQ(lines.Line(0).Unit_Price, M("2"));
    EXPECT_EQ(lines.Line(0).Identifier, id);
    // Another item takes its own price and a new identifier and keeps the quantity.
    ASSERT_TRUE(lines.Enter_Item(0, QStringLiteral("S13")));
    EXPECT_EQ(lines.Line(0).Item, 13);
    EXPECT_EQ(lines.Line(0).Unit_Price, M("10"));
    EXPECT_EQ(lines.Line(0).Quantity, 4.0f);
    EXPECT_EQ(lines.Line(0).Total, M("43.20"));
    // The picker's code starts with "I".
    EXPECT_FALSE(lines.Item_Selected_By_List(1, QStringLiteral("S12")));
    EXPECT_TRUE(lines.Item_Selected_By_List(1, QStringLiteral("IS12")));
    EXPECT_EQ(lines.Count(), 2);
}

TEST_P(StockLinesTest, TheVatIndexRereadsEveryRatio)
{
    editor->Start_New_Fiche();
    editor->Apply_Fiche_Type(2);
    StockDetailLogic& lines = editor->Lines;
    lines.Enter_Item(0, QStringLiteral("S11"));
    lines.Enter_Item(1, QStringLiteral("S13"));
    EXPECT_EQ(lines.Line(0).VAT_Ratio, 8.0f);
    EXPECT_EQ(lines.Line(1).VAT_Ratio, 18.0f);
    EXPECT_EQ(lines.Line(1).VAT, M("1.80"));
    editor->Apply_Fiche_Type(1);
    EXPECT_EQ(lines.Line(0).VAT_Ratio, 18.0f);
    EXPECT_EQ(lines.Line(1).VAT_Ratio, 8.0f);
    EXPECT_EQ(lines.Line(1).VAT, M("0.80"));
    EXPECT_EQ(lines.Total(), M("1.48") + M("10.80"));
}

// A loaded fiche's lines take the items' current texts and the ratio of the fiche type's VAT
// index, read again at every load; a read-only sales fiche shows what is stored.
TEST_P(StockLinesTest, ALoadReadsTheItemsAsTheyAreNow)
{
    const auto in = newFiche(2, {{"S11", 2}, {"S13", 1}}); // purchase ratios: 8 and 18
    const auto out = newFiche(1, {{"S11", 2}, {"S13", 1}}); // sales ratios: 18 and 8
    ASSERT_TRUE(in.ok() && out.ok());
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Unit = 3, ITM_Description = 'Yeni Ad' WHERE ITM_Sequence = 13"));
    struct Case {
        long key;
        float ratio11, ratio13;
        const char* vat13;
    };
    for (int round = 0; round < 2; ++round) {
        const Case cases[] = {{in.Key, round ? 1.0f : 8.0f, 18, "1.80"}, {out.Key, 18, 8, "0.80"}};
        for (const Case& c : cases) {
            ASSERT_TRUE(editor->Load_Stock(c.key));
            ASSERT_EQ(editor->Lines.Count(), 2);
            EXPECT_EQ(editor->Lines.Line(0).VAT_Ratio, c.ratio11) << c.key;
            EXPECT_EQ(editor->Lines.Line(1).VAT_Ratio, c.ratio13) << c.key;
            EXPECT_EQ(editor->Lines.Line(1).VAT, M(c.vat13)) << c.key;
            EXPECT_EQ(editor->Lines.Line(1).Description, QStringLiteral("Yeni Ad"));
            EXPECT_EQ(editor->Lines.Line(1).Unit, 3);
            EXPECT_EQ(editor->Lines.Line(1).Item_Code, QStringLiteral("S13"));
            EXPECT_EQ(editor->Lines.Line(0).Quantity, 2.0f);
            EXPECT_EQ(editor->Lines.Line(0).Operand, c.key == in.Key ? 1 : -1);
            // Loading then applying the same type reads nothing again and changes nothing.
            const Money total = editor->Lines.Total();
            editor->Apply_Fiche_Type(editor->Header.Type);
            EXPECT_EQ(editor->Lines.Total(), total);
        }
        // A second purchase ratio changed since: the next load reads it.
        db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Vat_Ratio2 = 1 WHERE ITM_Sequence = 11"));
    }
    db().execute(QStringLiteral("UPDATE STOCKS_H SET STH_Type = 0 WHERE STH_Sequence = ?"), {qlonglong(out.Key)});
    db().execute(QStringLiteral("UPDATE STOCKS_D SET STD_VAT_Ratio = 50, STD_Total_VAT = 5 WHERE STD_Sequence = ? "
                                "AND STD_Item_Sequence = 13"),
                 {qlonglong(out.Key)});
    ASSERT_TRUE(editor->Load_Stock(out.Key));
    EXPECT_TRUE(editor->Read_Only());
    EXPECT_EQ(editor->Lines.Line(1).VAT, M("5"));
    EXPECT_EQ(editor->Lines.Line(1).Description, QStringLiteral("Yeni Ad"));
}

TEST_P(StockLinesTest, DefaultLinesAreTheItemsFlaggedForOrders)
{
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Order_Default = 1 WHERE ITM_Sequence IN (12, 13)"));
    editor->Start_New_Fiche();
    ASSERT_EQ(editor->Lines.Count(), 2);
    EXPECT_EQ(editor->Lines.Line(0).Item, 12);
    EXPECT_EQ(editor->Lines.Line(1).Quantity, 1.0f);
    EXPECT_EQ(editor->Lines.Line(1).Total, M("10.80"));
    EXPECT_NE(editor->Lines.Line(0).Identifier, editor->Lines.Line(1).Identifier);
}

// Ticked lines of a read-only sales fiche are pasted into a new fiche with their identifiers,
// recalculated at the new fiche's ratios.
TEST_P(StockLinesTest, CopiedLinesPasteIntoAnotherFiche)
{
    db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, STH_Grand_Total, "
                                "STH_Outlet_WareHouse, STH_Inlet_WareHouse, STH_Voucher_Sequence) VALUES (70, 0, 5, ?, 0, 1, 0, 0)"),
                 {date(kToday)});
    db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, "
                                "STD_Quantity, STD_Unit_Price, STD_VAT_Ratio, STD_VAT_Included, STD_Total_VAT, STD_Total_Price, "
                                "STD_Operand, STD_WareHouse, STD_IsMirror, STD_Unique_Identifier) VALUES "
                                "(70, 1, 13, 'S13', 2, 10, 50, 0, 10, 30, -1, 1, 0, 4242), "
                                "(70, 2, 11, 'S11', 1, 1.25, 18, 0, 0.23, 1.48, -1, 1, 0, 4343)"));
    ASSERT_TRUE(editor->Load_Stock(70));
    EXPECT_TRUE(editor->Read_Only());
    EXPECT_EQ(editor->Lines.Line(0).Total, M("30")); // shown as stored
    editor->Lines.Set_Ticked(0, true);
    editor->Lines.Copy_Checked_Lines();
    EXPECT_FALSE(editor->Lines.Can_Paste());
    editor->Start_New_Fiche();
    ASSERT_TRUE(editor->Lines.Can_Paste());
    editor->Lines.Paste_Lines();
    ASSERT_EQ(editor->Lines.Count(), 1);
    EXPECT_EQ(editor->Lines.Line(0).Identifier, 4242);
    EXPECT_EQ(editor->Lines.Line(0).VAT_Ratio, 8.0f);
    EXPECT_EQ(editor->Lines.Line(0).Total, M("21.60"));
    EXPECT_FALSE(editor->Lines.Line(0).Ticked);
}

// A line whose item was deleted keeps its item key, code, ratio, VAT, total and identifier
// through a later save; a line stored for no item (-1) keeps its key.
TEST_P(StockLinesTest, ALineOfADeletedItemIsWrittenBackUnchanged)
{
    const auto r = newFiche(2, {{"S12", 3}, {"S13", 1}});
    ASSERT_TRUE(r.ok());
    db().execute(QStringLiteral("UPDATE STOCKS_D SET STD_VAT_Ratio = 7.5, STD_Total_VAT = 0.31 WHERE STD_Item_Sequence = 12"));
    db().execute(QStringLiteral("DELETE FROM ITEMS WHERE ITM_Sequence = 12"));
    const auto before = stored(r.Key);
    ASSERT_TRUE(editor->Load_Stock(r.Key));
    ASSERT_EQ(editor->Lines.Count(), 2);
    EXPECT_TRUE(editor->Lines.Line(0).Orphan);
    editor->Lines.Set_Quantity(0, 9); // not editable
    editor->Lines.Set_Quantity(1, 2);
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Stock().ok());
    const auto after = stored(r.Key);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].item, 12);
    EXPECT_DOUBLE_EQ(after[0].quantity, 3);
    EXPECT_EQ(after[0].vat, before[0].vat);
    EXPECT_EQ(after[0].total, before[0].total);
    EXPECT_EQ(after[0].identifier, before[0].identifier);
    EXPECT_EQ(value(QStringLiteral("SELECT STD_Item_Code FROM STOCKS_D WHERE STD_Sequence = ? AND STD_Sub_Sequence = 1"),
                    {qlonglong(r.Key)}).toString(), QStringLiteral("S12"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT STD_VAT_Ratio FROM STOCKS_D WHERE STD_Sequence = ? AND STD_Sub_Sequence = 1"),
                           {qlonglong(r.Key)}).toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(after[1].quantity, 2);

    db().execute(QStringLiteral("UPDATE STOCKS_D SET STD_Item_Sequence = -1 WHERE STD_Sub_Sequence = 2"));
    ASSERT_TRUE(editor->Load_Stock(r.Key));
    EXPECT_EQ(editor->Lines.Line(1).Item, -1);
    editor->Mark_Changed();
    ASSERT_TRUE(editor->Save_Stock().ok());
    EXPECT_EQ(stored(r.Key)[1].item, -1);
}

ORDOLIN_ENGINE_TESTS(StockLinesTest);
