/*
 * Extends the sales fixture with a menu that exists both in the database and as the loaded tree in
 * ctx->Tree. SetUp adds the unit, category, items and options first and loads the tree last, so
 * the tree reflects them. Tests then reach an item by its sequence through treeItem, cat and idx,
 * and put finished order lines straight into ORDERS_D with storedLine.
 */
#pragma once

#include "LinePricing.h"
#include "ModuleItemTree.h"
#include "ModuleOrderHandler.h"
#include "SalesFixture.h"

// A small menu for the order lines list: PIZZA (pieces, three options with short-cuts), KEBAP
// (portions), PASTA (slices: a list without buttons), PEYNIR (weighed: a range without buttons).
class OrderLinesTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // lines below would run on a fixture that was not set up.
        if (IsSkipped())
            return;
        ModuleLocalization::Unit_Record kg;
        kg.DESC = QStringLiteral("Kg");
        kg.RANGE = QStringLiteral("0-999");
        // Parsed before push_back, which copies the record: parsing kg afterwards would not reach
        // the profile.
        ModuleLocalization::Parse_Unit_Range(kg);
        ctx->Profile.Units.push_back(kg);
        category(QStringLiteral(".002"), QStringLiteral("B"));
        const QString cat = QStringLiteral(".002");
        item({.sequence = 10, .code = QStringLiteral("PIZZA"), .category = cat});
        item({.sequence = 11, .code = QStringLiteral("KEBAP"), .category = cat, .unit = 1});
        item({.sequence = 12, .code = QStringLiteral("PASTA"), .category = cat, .unit = 2});
        item({.sequence = 13, .code = QStringLiteral("PEYNIR"), .category = cat, .price1 = 100, .unit = 3});
        option(10, 1, QStringLiteral("Büyük"), 3, 10);
        option(10, 2, QStringLiteral("Acılı"), 1, 1.5);
        option(10, 3, QStringLiteral("Peynirli"), 1, 2);
        ModuleItemTree::Load_Settings s;
        s.Profile = &ctx->Profile;
        ctx->Tree = ModuleItemTree::Load_Item_Tree(ctx->db(), s);
        // The short-cuts are set only on the loaded tree, so loading ctx->Tree again would lose
        // them. The loop relies on the options keeping the order above: B for "Büyük", A for
        // "Acılı", P for "Peynirli".
        auto& pizza = treeItem(10);
        pizza.ShortCut = QStringLiteral("PZ");
        const char* cuts[] = {"B", "A", "P"};
        for (int i = 0; i < 3; ++i)
            pizza.Properties[size_t(i)].ShortCut = QString::fromLatin1(cuts[i]);
    }

public:
    ModuleItemTree::Tree_Item& treeItem(int sequence)
    {
        // The sequence must be in the loaded tree: value() answers an unknown one with a default
        // pair, not an error.
        const auto at = ctx->Tree.By_Sequence.value(sequence);
        return ctx->Tree.Categories[size_t(at.first)].Items[size_t(at.second)];
    }
    int cat(int sequence) { return ctx->Tree.By_Sequence.value(sequence).first; }
    int idx(int sequence) { return ctx->Tree.By_Sequence.value(sequence).second; }

    // A stored line of an order: count, stored gross and status.
    // What the point of sale stores as the charged quantity (ORD_Qty_6) of the item's line.
    float chargedAs(int item, float qty1, float qty2)
    {
        // Read from ITEMS and not from the tree, so the item must be stored but need not be
        // loaded.
        const int unit = db().scalar(QStringLiteral("SELECT ITM_Unit FROM ITEMS WHERE ITM_Sequence = ?"), {item}).toInt();
        return LinePricing::Point_Of_Sale_Quantity(ModuleOrderHandler::Is_Portion_Unit(ctx->Profile, unit), qty1, qty2);
    }
    void storedLine(int order, int sub, int item, float qty2, const char* gross, int status = 0, float qty1 = 1)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                    "ORD_Item_Code, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6, ORD_Total_VAT, ORD_Total_Price, "
                                    "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, "
                                    "ORD_Promo_Sequence, ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, "
                                    "ORD_Promo_Price2, ORD_Unique_Identifier, ORD_Detail_Status, ORD_Discount_Ratio, "
                                    "ORD_Total_Discount) VALUES (?, ?, ?, 'X', ?, ?, ?, 0, ?, 10, 10, 8, ?, -1, '', "
                                    "0, 0, 0, ?, ?, 0, 0)"),
                     {order, sub, item, double(qty1), double(qty2), double(chargedAs(item, qty1, qty2)),
                      Money::fromString(QString::fromUtf8(gross)).toVariant(), B(true), 500 + sub, status});
    }
};
