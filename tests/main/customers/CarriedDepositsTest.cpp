/*
 * Checks the carried-deposit grid of the customer card: the figures it shows, and when its edits
 * reach the IDEPOSITS table. Tests fill the tables through the fixture, load the grid for a
 * customer, type into cells with Set_Cell and save through the card. The grid remembers which
 * customer it was loaded for and whether it was touched, and both decide what a save writes.
 */
#include "CustomerPagesFixture.h"

namespace {

using D = CarriedDepositsLogic;

class CarriedDepositsTest : public CustomerPagesFixture
{
protected:
    void SetUp() override
    {
        CustomerPagesFixture::SetUp();
        // A skip in the base SetUp returns only from that call; without this check the inserts
        // would still run.
        if (IsSkipped())
            return;
        item(10, QStringLiteral("DAM"), QStringLiteral("Damacana 19 lt"), true);
        item(11, QStringLiteral("SU"), QStringLiteral("Su 0,5 lt"), false);
        storeCustomer(1, QStringLiteral("Ayşe"));
        storeCustomer(2, QStringLiteral("Mehmet"));
    }
    // Flattens each row to item, carried, sold: one row reads {10, 4.0, 0.0}, and an empty list
    // means the customer has no row.
    QVariantList stored(long customer)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT IDP_Item_Sequence, IDP_Carried_Deposit, IDP_Sold_Deposit FROM IDEPOSITS "
                                                "WHERE IDP_Customer_Sequence = ? ORDER BY IDP_Item_Sequence"),
                                 {qlonglong(customer)});
        QVariantList out;
        while (q.next())
            out << q.value(0).toLongLong() << q.value(1).toDouble() << q.value(2).toDouble();
        return out;
    }
};

struct FigureCase {
    double carried;
    double sent, back; // delivered lines; sent 0 means none
    const char* columns[3];
};

TEST_P(CarriedDepositsTest, SentEmptiesAndBalanceIncludeTheCarriedDeposit)
{
    // Carried is added to sent: 5 + 12 = 17, less 10 back, leaves 7. With nothing carried and
    // nothing delivered the cells show dashes.
    const FigureCase cases[] = {
        {5, 12, 10, {"17,000", "10,000", "7,000"}},
        {5, 0, 0, {"5,000", "0,000", "5,000"}}, // carried alone still shows on loan
        {0, 0, 0, {"-", "-", "-"}},
        {0, 4, 1, {"4,000", "1,000", "3,000"}},
    };
    long customer = 10;
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.carried * 100 + c.sent);
        // Keys start at 11, clear of the two customers of SetUp. Times ten plus 0 to 2 they give
        // order keys that cannot collide: 110 to 112, then 120 to 122.
        storeCustomer(++customer, QStringLiteral("K"));
        if (c.carried > 0)
            deposit(customer, 10, c.carried, 0);
        if (c.sent > 0) {
            order(customer * 10, customer, 8, today);
            line(customer * 10, 0, 10, c.sent, c.back);
            // Open and cancelled orders do not count.
            order(customer * 10 + 1, customer, 3, today);
            line(customer * 10 + 1, 0, 10, 100, 100);
            order(customer * 10 + 2, customer, 9, today);
            line(customer * 10 + 2, 0, 10, 100, 0);
        }
        D grid(db(), nullptr, QLocale(QLocale::Turkish, QLocale::Turkey));
        grid.Load_Carried_Deposits(customer);
        ASSERT_EQ(grid.rows().size(), 1u); // deposit items only
        EXPECT_EQ(grid.Cell_Text(0, D::Col_Item), QStringLiteral("DAM - Damacana 19 lt"));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(grid.Cell_Text(0, D::Col_Sent + k), QString::fromUtf8(c.columns[k])) << k;
    }
}

TEST_P(CarriedDepositsTest, ASoldDepositAloneIsKeptAndLettersCountZero)
{
    card->Load_Customer(1);
    card->Deposits.Load_Carried_Deposits(1);
    card->Deposits.Set_Cell(0, D::Col_Sold, QStringLiteral("3"));
    card->Deposits.Set_Cell(0, D::Col_Carried, QStringLiteral("beş"));
    EXPECT_TRUE(card->Deposits.Deposits_Touched);
    card->Mark_Changed();
    card->Save_Customer(1);
    EXPECT_EQ(stored(1), (QVariantList{10LL, 0.0, 3.0}));

    card->Load_Customer(1);
    card->Deposits.Load_Carried_Deposits(1);
    EXPECT_EQ(card->Deposits.Cell_Text(0, D::Col_Carried), QStringLiteral("0,000"));
    EXPECT_EQ(card->Deposits.Cell_Text(0, D::Col_Sold), QStringLiteral("3,000"));

    // Emptied again: the row goes.
    card->Deposits.Set_Cell(0, D::Col_Sold, QString());
    // No Mark_Changed before this save: the edit in the grid is enough for it to write. With
    // carried and sold both 0 the row is deleted, not kept as zeros.
    card->Save_Customer(1);
    EXPECT_TRUE(stored(1).isEmpty());
}

TEST_P(CarriedDepositsTest, AGridIsWrittenOnlyForTheCustomerItWasLoadedFor)
{
    deposit(1, 10, 4, 0);
    deposit(2, 10, 7, 1);
    card->Load_Customer(1);
    card->Deposits.Load_Carried_Deposits(1);
    card->Deposits.Set_Cell(0, D::Col_Carried, QStringLiteral("9"));
    // Customer 2 loaded without opening the page again: its save leaves both customers' rows.
    card->Load_Customer(2);
    // Loading another customer drops the touched flag, so the 9 typed for customer 1 is lost
    // rather than written to either one.
    EXPECT_FALSE(card->Deposits.Deposits_Touched);
    card->Mark_Changed();
    card->Save_Customer(2);
    EXPECT_EQ(stored(1), (QVariantList{10LL, 4.0, 0.0}));
    EXPECT_EQ(stored(2), (QVariantList{10LL, 7.0, 1.0}));

    // Loaded for 2 but saved as another key: nothing written there either.
    card->Deposits.Load_Carried_Deposits(2);
    card->Deposits.Set_Cell(0, D::Col_Carried, QStringLiteral("8"));
    // The grid belongs to customer 2, so this writes nothing and leaves the edit pending: the save
    // for 2 below still stores 8, with sold 1 unchanged.
    card->Deposits.Save_Carried_Deposits(1);
    EXPECT_EQ(stored(1), (QVariantList{10LL, 4.0, 0.0}));
    card->Save_Customer(2);
    EXPECT_EQ(stored(2), (QVariantList{10LL, 8.0, 1.0}));
}

TEST_P(CarriedDepositsTest, ACarriedDepositOfANewCardGoesToTheKeyOfItsFirstSave)
{
    card->Add_New_Customer();
    // The grid is loaded under key 0 of the unsaved card. The save must move it to the new key, or
    // the edit would be dropped as belonging to another customer.
    card->Deposits.Load_Carried_Deposits(card->Current_Sequence); // the page opened on the new card
    card->Deposits.Set_Cell(0, D::Col_Carried, QStringLiteral("2,5"));
    card->Text1[CustomerCardLogic::Box_Name] = QStringLiteral("Yeni");
    card->Mark_Changed();
    const long s = card->Save_Customer(card->Current_Sequence).Sequence;
    EXPECT_EQ(stored(s), (QVariantList{10LL, 2.5, 0.0}));
    EXPECT_EQ(card->Deposits.Deposits_Customer, s);

    // A cleared card forgets the grid.
    card->Init_FormFields();
    EXPECT_FALSE(card->Deposits.Is_Loaded());
    EXPECT_FALSE(card->Deposits.Deposits_Touched);
}

TEST_P(CarriedDepositsTest, UntouchedGridsAndOtherColumnsWriteNothing)
{
    deposit(1, 10, 4, 0);
    card->Load_Customer(1);
    card->Deposits.Load_Carried_Deposits(1);
    card->Deposits.Set_Cell(0, D::Col_Sent, QStringLiteral("99")); // not editable
    EXPECT_FALSE(card->Deposits.Deposits_Touched);
    // Removing the row behind the grid makes a write visible: saving the untouched grid would
    // bring the 4 back.
    db().execute(QStringLiteral("DELETE FROM IDEPOSITS"));
    card->Save_Customer(1);
    EXPECT_TRUE(stored(1).isEmpty());
}

ORDOLIN_ENGINE_TESTS(CarriedDepositsTest);

} // namespace
