/*
 * Checks how warehouses are numbered, renamed and deleted, working on the logic class directly
 * with no window. Saving with -1 asks for a new number, while saving with an existing number
 * renames that warehouse. Rows are also written by plain SQL, to make gaps in the numbering and
 * references that must block a deletion.
 */
#include "TestDatabase.h"
#include "WareHouseDefinationsLogic.h"

class WareHouseTest : public NewDatabaseTest
{
protected:
    // Reads the numbers back through a new logic object, in the order the list gives them, so
    // comparisons check the order too.
    std::vector<long> sequences()
    {
        std::vector<long> out;
        for (const auto& e : WareHouseDefinationsLogic(db()).Load_WareHouse_List())
            out.push_back(e.Sequence);
        return out;
    }
};

TEST_P(WareHouseTest, NewNumbersAreTheLargestPlusOne)
{
    WareHouseDefinationsLogic logic(db());
    const auto fresh = logic.Load_WareHouse_List();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].Sequence, 1);
    EXPECT_EQ(fresh[0].Description, QStringLiteral("ANA DEPO"));

    // Leaves a gap at 3 and 4. The next number is 5 + 1 = 6, so gaps are not filled.
    db().execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description) VALUES (2, 'B'), (5, 'E')"));
    EXPECT_EQ(logic.Save_WareHouse(-1, QStringLiteral("Soğuk Oda")), 6);
    EXPECT_EQ(logic.Description(6), QStringLiteral("Soğuk Oda"));
    EXPECT_EQ(logic.Delete_WareHouse(6), WareHouseDefinationsLogic::Delete_Outcome::Deleted);
    // With 6 deleted the largest is 5 again, so 6 is given out a second time.
    EXPECT_EQ(logic.Save_WareHouse(-1, QStringLiteral("Yeni")), 6);
    // An existing warehouse keeps its number; a name is stored with its first 50 characters.
    EXPECT_EQ(logic.Save_WareHouse(2, QString(80, QChar(u'ş'))), 2);
    EXPECT_EQ(logic.Description(2), QString(50, QChar(u'ş')));
    EXPECT_EQ(sequences(), (std::vector<long>{1, 2, 5, 6}));

    // With no rows there is no largest number, and counting starts at 1.
    db().execute(QStringLiteral("DELETE FROM WAREHOUSES"));
    EXPECT_EQ(logic.Save_WareHouse(-1, QStringLiteral("İlk")), 1);
}

TEST_P(WareHouseTest, TheMainAndReferencedWarehousesStay)
{
    WareHouseDefinationsLogic logic(db());
    EXPECT_EQ(WareHouseDefinationsLogic::kMainWarehouseText, QStringLiteral("'Ana Depo'  silinemez"));
    // Renaming the main warehouse is allowed but does not lift its protection, which goes by the
    // number 1.
    logic.Save_WareHouse(1, QStringLiteral("Merkez"));
    EXPECT_EQ(logic.Delete_WareHouse(1), WareHouseDefinationsLogic::Delete_Outcome::Main_Warehouse);
    for (int k = 2; k <= 6; ++k)
        logic.Save_WareHouse(-1, QStringLiteral("D%1").arg(k));
    // Each reference holds a different warehouse: a stock line holds 2, a fiche's inlet 3, another
    // fiche's outlet 4 and an employee 5. Only 6 stays free to delete.
    db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_WareHouse, STD_Operand) "
                                "VALUES (1, 1, 2, 1)"));
    db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Inlet_WareHouse, STH_Outlet_WareHouse) "
                                "VALUES (1, 9, 3, 1), (2, 1, 0, 4)"));
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Associated_Warehouse) VALUES (8, 'K', 5)"));
    for (long w : {2, 3, 4, 5})
        EXPECT_EQ(logic.Delete_WareHouse(w), WareHouseDefinationsLogic::Delete_Outcome::In_Use) << w;
    EXPECT_EQ(logic.Delete_WareHouse(6), WareHouseDefinationsLogic::Delete_Outcome::Deleted);
    EXPECT_EQ(sequences(), (std::vector<long>{1, 2, 3, 4, 5}));
    EXPECT_EQ(WareHouseDefinationsLogic::Delete_Question(QStringLiteral("Bar")),
              QStringLiteral("\"Bar\"\r\nDepo Tanımı silinecektir. Onaylıyor musunuz"));
}

ORDOLIN_ENGINE_TESTS(WareHouseTest);
