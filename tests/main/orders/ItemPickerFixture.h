#pragma once

#include "Database.h"
#include "TestDatabase.h"

#include <QString>
#include <QStringList>

// A fresh database per engine with a small menu. Beside the seeded root category (not a
// console element, so hidden with everything under it):
//   .002  YMK.Yemekler            K1 Kebap 1234.50, P1 Pide 12.50 (2 options), Z9 passive
//   .002.001  Tatlılar            T1 Künefe (3 options, stored out of order)
//   .002.002  passive             X1 Gizli, and below it .002.002.001 with X2
//   .003  Boş                     no items
//   .004  level 2 without owner   X3
//   .005  not a console element   N1 Ayran, S1 Sıcak Süt, Y1 "Yüzde%50 Menü_A", A1 "Ali'nin Dürümü"
//   .001.001  under the hidden root, console element: X4
class ItemPickerFixture : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        category(".001.001", 2, ".001", "", "Gizli Alt");
        category(".002", 1, "", "YMK", "Yemekler");
        category(".002.001", 2, ".002", "", "Tatlılar");
        category(".002.002", 2, ".002", "", "Kapalı", true);
        category(".002.002.001", 3, ".002.002", "", "Kapalı Alt");
        category(".003", 1, "", "", "Boş");
        category(".004", 2, "", "", "Sahipsiz");
        category(".005", 1, "", "", "Kasada Yok", false, false);
        item(1, ".002", "P1", "Pide", 12.5);
        item(2, ".002", "K1", "Kebap", 1234.5);
        item(3, ".002", "Z9", "Eski Pide", 1, true);
        item(4, ".002.001", "T1", "Künefe", 45);
        item(5, ".002.002", "X1", "Gizli", 1);
        item(6, ".002.002.001", "X2", "Gizli İki", 1);
        item(7, ".004", "X3", "Sahipsiz Ürün", 1);
        item(8, ".005", "N1", "Ayran", 5);
        item(9, ".005", "S1", "Sıcak Süt", 6);
        item(10, ".005", "Y1", "Yüzde%50 Menü_A", 7);
        item(11, ".005", "A1", "Ali'nin Dürümü", 8);
        item(12, ".001.001", "X4", "Kök Altı", 1);
        option(1, 1, "Acılı");
        option(1, 2, "Kaşarlı");
        option(4, 3, "Dondurmalı");
        option(4, 1, "Sade");
        option(4, 2, "Cevizli");
    }

    void category(const char* code, int level, const char* owner, const char* userCode, const char* description,
                  bool passive = false, bool console = true)
    {
        db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, "
                                    "CAT_Description, CAT_Fix, CAT_IsPassive, CAT_WOPrinter, CAT_IsConsoleElement) "
                                    "VALUES (?, ?, ?, ?, ?, 0, ?, '', ?)"),
                     {QString::fromUtf8(code), level, QString::fromUtf8(owner), QString::fromUtf8(userCode),
                      QString::fromUtf8(description), passive ? 1 : 0, console ? 1 : 0});
    }
    void item(long sequence, const char* categoryCode, const char* code, const char* description, double price,
              bool passive = false)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                    "ITM_Price_Rank_1, ITM_IsPassive) VALUES (?, ?, ?, ?, ?, ?)"),
                     {qlonglong(sequence), QString::fromUtf8(categoryCode), QString::fromUtf8(code),
                      QString::fromUtf8(description), price, passive ? 1 : 0});
    }
    void option(long itemSequence, int subSequence, const QString& description)
    {
        db().execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description) "
                                    "VALUES (?, ?, ?)"),
                     {qlonglong(itemSequence), subSequence, description});
    }
    void option(long itemSequence, int subSequence, const char* description)
    {
        option(itemSequence, subSequence, QString::fromUtf8(description));
    }
};
