/*
 * Runs the region maintenance logic against a test database and checks both what it returns and
 * what it leaves in REGIONS. Rows that a test needs beforehand are inserted with plain SQL by the
 * region() helper, so the logic under test never prepares its own input. The tests cover the
 * numbering of new child codes, the refusal of deletes, the saving and showing of one region's
 * fields, and the building of the tree. Codes are paths of three-digit parts, so .001.007 is child
 * 7 of .001 and has level 2.
 */
#include "CustomerPagesFixture.h"
#include "RegionDefinationsLogic.h"

namespace {

using R = RegionDefinationsLogic;

class RegionDefinationsTest : public CustomerPagesFixture
{
protected:
    // Inserts the row exactly as given, without checking that level and owner agree with the code;
    // the tree test relies on this to store a region with a wrong level. The fixed owner employee
    // 4 and group 6 differ, so a test can tell which of the two columns an update has touched.
    void region(const QString& code, int level, const QString& owner, const QString& description = QStringLiteral("B"),
                const QString& userCode = QString())
    {
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, RGN_Description, "
                                    "RGN_Fix, RGN_Owner_Employee, RGN_MDP_Group) VALUES (?, ?, ?, ?, ?, 0, 4, 6)"),
                     {code, level, owner, userCode, description});
    }
    int regions() { return count(QStringLiteral("SELECT COUNT(*) FROM REGIONS")); }
};

TEST_P(RegionDefinationsTest, ChildCodesFollowTheLargestNumber)
{
    R logic(db(), false);
    // The rows go in out of order and with gaps. The next code must come from the largest number
    // (10, so 11), not from the row count or the last insert.
    region(QStringLiteral(".001.007"), 2, QStringLiteral(".001"));
    region(QStringLiteral(".001.010"), 2, QStringLiteral(".001"));
    region(QStringLiteral(".001.001"), 2, QStringLiteral(".001"));

    const auto added = logic.Add_Region(QStringLiteral(".001"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Code, QStringLiteral(".001.011"));
    EXPECT_EQ(added->Level, 2);
    EXPECT_EQ(value(QStringLiteral("SELECT RGN_Description FROM REGIONS WHERE RGN_Code = ?"), {added->Code}).toString(),
              QStringLiteral("Yeni Bölge"));
    EXPECT_EQ(value(QStringLiteral("SELECT RGN_Owner_Code FROM REGIONS WHERE RGN_Code = ?"), {added->Code}).toString(),
              QStringLiteral(".001"));

    // Deleting the largest frees its number again; a smaller one stays unused.
    EXPECT_EQ(logic.Delete_Region(QStringLiteral(".001.011")), QString());
    // With .001.011 deleted the largest number is 10 again, so 11 is given out a second time.
    // Deleting .001.001 afterwards changes nothing, because the largest is then 11 and the next
    // code is .001.012.
    EXPECT_EQ(logic.Add_Region(QStringLiteral(".001"))->Code, QStringLiteral(".001.011"));
    EXPECT_EQ(logic.Delete_Region(QStringLiteral(".001.001")), QString());
    EXPECT_EQ(logic.Next_Child_Code(QStringLiteral(".001")), QStringLiteral(".001.012"));

    // A child of a child, and a top region beside the seeded root.
    const auto grandChild = logic.Add_Region(QStringLiteral(".001.007"));
    EXPECT_EQ(grandChild->Code, QStringLiteral(".001.007.001"));
    EXPECT_EQ(grandChild->Level, 3);
    // An empty owner asks for a top region. The seeded root already holds .001, so the new one
    // gets .002 and level 1.
    const auto top = logic.Add_Region(QString());
    EXPECT_EQ(top->Code, QStringLiteral(".002"));
    EXPECT_EQ(top->Level, 1);
    // A null and an empty QString compare equal, so this holds whether the owner column contains
    // NULL or an empty text.
    EXPECT_EQ(value(QStringLiteral("SELECT RGN_Owner_Code FROM REGIONS WHERE RGN_Code = '.002'")).toString(), QString());
}

TEST_P(RegionDefinationsTest, TheFirstRegionOfAnEmptyTreeIsOne)
{
    // Removes the seeded root as well, so numbering starts from nothing and the first top region
    // takes .001 itself.
    db().execute(QStringLiteral("DELETE FROM REGIONS"));
    R logic(db(), false);
    EXPECT_EQ(logic.Add_Region(QString())->Code, QStringLiteral(".001"));
    EXPECT_EQ(logic.Add_Region(QStringLiteral(".001"))->Code, QStringLiteral(".001.001"));
}

TEST_P(RegionDefinationsTest, AThousandthChildIsRefused)
{
    R logic(db(), false);
    // One row is enough to exhaust the owner, since numbering looks at the largest number and not
    // at how many children exist. After 999 the next number would need four digits, which the
    // three-digit parts of a code can't hold.
    region(QStringLiteral(".001.999"), 2, QStringLiteral(".001"));
    const int before = regions();
    // Both calls report the full owner with an empty result instead of an exception, and
    // Add_Region must not have inserted a row before noticing it.
    EXPECT_FALSE(logic.Next_Child_Code(QStringLiteral(".001")));
    EXPECT_FALSE(logic.Add_Region(QStringLiteral(".001")));
    EXPECT_EQ(regions(), before);
}

TEST_P(RegionDefinationsTest, RefusedDeletesDeleteNothing)
{
    R logic(db(), false);
    region(QStringLiteral(".001.002"), 2, QStringLiteral(".001"));
    region(QStringLiteral(".001.002.001"), 3, QStringLiteral(".001.002"));
    region(QStringLiteral(".001.003"), 2, QStringLiteral(".001"));
    region(QStringLiteral(".001.004"), 2, QStringLiteral(".001"));
    storeCustomer(1, QStringLiteral("A"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Region_Code = '.001.003' WHERE CST_Sequence = 1"));
    // Each region is refused for a different reason. The root .001 has children too, yet the root
    // message is expected, so that test must come before the one for sub-regions.
    const struct {
        const char* code;
        const char* refusal;
    } cases[] = {
        {".001", "Kök bölge kaydı silinemez"},
        {".001.002", "Bölge kaydının alt bölgeleri mevcut.\r\nÖncelikle alt bölgeler silinmeli."},
        {".001.003", "Bölge kaydı veya altbölgelerinde mevcut müşteri kayıtları bulundu.\r\nBölge kaydı silinemez."},
    };
    const int before = regions();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Delete_Refusal only asks, while Delete_Region asks and then acts. Both must give the
        // same text, and the row count must stay the same after the refused delete.
        EXPECT_EQ(logic.Delete_Refusal(QString::fromUtf8(c.code)), QString::fromUtf8(c.refusal));
        EXPECT_EQ(logic.Delete_Region(QString::fromUtf8(c.code)), QString::fromUtf8(c.refusal));
        EXPECT_EQ(regions(), before);
    }
    // A customer in a sub-region keeps its parent too, once the sub-region has no children.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Region_Code = '.001.002.001' WHERE CST_Sequence = 1"));
    // This region is a leaf, so only the customer just moved into it can cause the refusal.
    EXPECT_EQ(logic.Delete_Refusal(QStringLiteral(".001.002.001")),
              QStringLiteral("Bölge kaydı veya altbölgelerinde mevcut müşteri kayıtları bulundu.\r\nBölge kaydı silinemez."));
    // .001.004 has neither children nor customers. An empty string means the delete was done, and
    // exactly one row is gone.
    EXPECT_EQ(logic.Delete_Region(QStringLiteral(".001.004")), QString());
    EXPECT_EQ(regions(), before - 1);
}

TEST_P(RegionDefinationsTest, AFailingRefusalTestStopsTheDelete)
{
    R logic(db(), false);
    region(QStringLiteral(".001.002"), 2, QStringLiteral(".001"));
    // Without its table the search for customers fails. The error must reach the caller; if it
    // were taken as "no customers found", the region would be deleted.
    db().execute(QStringLiteral("ALTER TABLE CUSTOMERS RENAME TO CUSTOMERS_AWAY"));
    EXPECT_THROW(logic.Delete_Region(QStringLiteral(".001.002")), DbError);
    // EXPECT_THROW doesn't end the test on failure, so the table gets its name back in either
    // case.
    db().execute(QStringLiteral("ALTER TABLE CUSTOMERS_AWAY RENAME TO CUSTOMERS"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM REGIONS WHERE RGN_Code = '.001.002'")), 1);
}

TEST_P(RegionDefinationsTest, TheOwnerGoesToTheColumnOfTheModeAndLettersSaveZero)
{
    region(QStringLiteral(".001.002"), 2, QStringLiteral(".001"));
    R::Fields f;
    f.User_Code = QStringLiteral("K1");
    f.Description = QStringLiteral("Kuzey'in Yakası");
    // Letters are not refused: the minimal order is saved as 0 and shown again as 0,00.
    f.Minimal_Order = QStringLiteral("yüz");
    f.Owner = QStringLiteral("007");
    f.Price_Range = QStringLiteral("3");
    f.Default_Item = QStringLiteral("0012");
    // Both passes update the same row, so their order matters. In dispatch mode owner 7 goes to
    // the group and the employee keeps the helper's 4. The second pass writes 7 to the employee,
    // while the group still holds the 7 of the first pass and not the helper's 6.
    const struct {
        bool dispatch;
        int employee, group;
    } cases[] = {{true, 4, 7}, {false, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dispatch);
        R logic(db(), c.dispatch);
        logic.Update_Region(QStringLiteral(".001.002"), f);
        QSqlQuery q = db().query(QStringLiteral("SELECT RGN_Owner_Employee, RGN_MDP_Group, RGN_Minimal_Order, RGN_Price_Range, "
                                                "RGN_Default_Item, RGN_Description FROM REGIONS WHERE RGN_Code = '.001.002'"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.employee);
        EXPECT_EQ(q.value(1).toInt(), c.group);
        EXPECT_EQ(q.value(2).toDouble(), 0.0);
        EXPECT_EQ(q.value(3).toInt(), 3);
        EXPECT_EQ(q.value(4).toInt(), 12);
        EXPECT_EQ(q.value(5).toString(), QStringLiteral("Kuzey'in Yakası"));
        const auto shown = logic.Show_Region(QStringLiteral(".001.002"));
        ASSERT_TRUE(shown);
        // The columns hold plain numbers, and showing them pads with zeros: owner 7 becomes 007
        // and item 12 becomes 0012.
        EXPECT_EQ(shown->Owner, QStringLiteral("007"));
        EXPECT_EQ(shown->Minimal_Order, QStringLiteral("0,00"));
        EXPECT_EQ(shown->Default_Item, QStringLiteral("0012"));
    }
    // The point groups thousands and the comma starts the decimals, so this is 1250.5 and comes
    // back with two decimals as 1.250,50.
    f.Minimal_Order = QStringLiteral("1.250,5");
    R(db(), false).Update_Region(QStringLiteral(".001.002"), f);
    EXPECT_EQ(R(db(), false).Show_Region(QStringLiteral(".001.002"))->Minimal_Order, QStringLiteral("1.250,50"));
}

TEST_P(RegionDefinationsTest, TheTreeNestsRegionsByOwnerAndLevel)
{
    region(QStringLiteral(".001.002"), 2, QStringLiteral(".001"), QStringLiteral("Sahil"), QStringLiteral("S"));
    region(QStringLiteral(".001.002.001"), 3, QStringLiteral(".001.002"), QStringLiteral("Liman"));
    region(QStringLiteral(".001.003"), 2, QStringLiteral(".001"), QStringLiteral("Merkez"));
    region(QStringLiteral(".001.009"), 5, QStringLiteral(".001"), QStringLiteral("Kayıp")); // wrong level: not shown
    const std::vector<R::Node> nodes = R(db(), false).Load_Region_List();
    QStringList shown;
    for (const R::Node& n : nodes)
        shown << QStringLiteral("%1:%2").arg(n.text, n.parent < 0 ? QStringLiteral("-") : nodes[size_t(n.parent)].code);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Bölge Tanımları:-"), QStringLiteral("STD.000.Tüm Bölgeler:"),
                                  QStringLiteral("S.Sahil:.001"), QStringLiteral("Liman:.001.002"),
                                  QStringLiteral("Merkez:.001")}));
}

ORDOLIN_ENGINE_TESTS(RegionDefinationsTest);

} // namespace
