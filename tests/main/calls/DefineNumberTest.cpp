/*
 * Tests the window that decides what happens to a call whose number belongs to no customer or to
 * several. A test stores customers and orders, lets the intake look up and store a call, opens a
 * DefineNumberLogic on that call and makes a choice. The effects are then read from the CALLS,
 * CLIDATA and CUSTOMERS rows and from what the fixture's fakes recorded. Close comes last, because
 * routing and list rebuilding depend on whether the call was bound and an order attached.
 */
#include "CustomerCardLogic.h"
#include "DefineNumberLogic.h"
#include "IntakeFixture.h"

namespace {

using namespace ModuleCallManuplate;

class DefineNumberTest : public IntakeFixture
{
protected:
    void SetUp() override
    {
        // Both settings must be in place before the base SetUp, which copies them into the
        // intake's environment.
        behavior = QStringLiteral("USER");
        popups = false;
        IntakeFixture::SetUp();
        if (IsSkipped())
            return;
        CustomerCardLogic::Environment env;
        env.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
        env.Phone_Valid_Masks = {QStringLiteral("0XXXXXXXXXX"), QStringLiteral("XXXXXXXXXX")};
        env.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
        card = std::make_unique<CustomerCardLogic>(db(), env);
    }

    // Opens the logic as the program would: a free popup slot is taken with a window object first,
    // then the call, slot and kind are handed over. common selects the list of customers sharing
    // the number instead of the three choices.
    std::unique_ptr<DefineNumberLogic> window(long call, bool common)
    {
        DefineNumberLogic::Host host;
        // The angle brackets show in the caption that the text went through the host's formatter.
        host.Format_Number = [](const QString& n) { return QStringLiteral("<%1>").arg(n.trimmed()); };
        // Read when the logic asks, so a test may change editMode after the window exists.
        host.Order_List_In_Edit_Mode = [this] { return editMode; };
        // The same counter is raised by FakeWindows::Build_CallList, so it covers rebuilds asked
        // for by the intake too.
        host.Build_CallList = [this] { ++callListBuilds; };
        host.Prepare_Order_List = [this] { ++orderListBuilds; };
        auto w = std::make_unique<DefineNumberLogic>(*intake, host);
        const int slot = intake->Popups.First_Free();
        intake->Popups.Take(slot, newWindow(), QString());
        w->Set_Parameter(call, slot, common);
        return w;
    }

    // Lists a customer's numbers as sub-sequence and number, for example 0:5550000000, so that one
    // comparison checks both position and content.
    QStringList numbersOf(long customer)
    {
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT CLI_Sub_Sequence, CLI_Phone_Number FROM CLIDATA "
                                                "WHERE CLI_Customer_Sequence = ? ORDER BY CLI_Sub_Sequence"),
                                 {qlonglong(customer)});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }

    bool editMode = false;
    int orderListBuilds = 0;
    std::unique_ptr<CustomerCardLogic> card;
};

TEST_P(DefineNumberTest, AnUnknownNumberOffersTheThreeChoices)
{
    const long call = intake->Lookup_And_Store_Call(record(QStringLiteral("5550000000")), false, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].kind, 'D');
    EXPECT_FALSE(opened[0].duplicated);
    auto w = window(call, false);
    EXPECT_EQ(w->Caption, QStringLiteral("Tanımsız Numara : <5550000000>"));
    EXPECT_EQ(w->Heading, QStringLiteral("Tanımsız Telefon Numarası :"));
    EXPECT_EQ(w->Explanation, QStringLiteral("Bu telefon numarası, veri tabanınızda yer alan müşteri kayıtlarından "
                                             "hiçbirinde tanımlı değil."));
    ASSERT_EQ(w->Entries.size(), 3u);
    EXPECT_EQ(w->Entries[0].Kind, DefineNumberLogic::Existing_Customer);
    EXPECT_EQ(w->Entries[0].Title, QStringLiteral("Bu mevcut bir kişiye ait yeni bir telefon numarasıdır"));
    EXPECT_EQ(w->Entries[1].Kind, DefineNumberLogic::New_Customer);
    EXPECT_EQ(w->Entries[1].Subtitle, QStringLiteral("Yeni bir kişi (müşteri) kaydı eklemek için buraya tıklayın."));
    EXPECT_EQ(w->Entries[2].Kind, DefineNumberLogic::Do_Not_Save);
    EXPECT_EQ(w->Entries[2].Title, QStringLiteral("Bu telefon numarasını kaydetmek istemiyorum"));

    // Leaving without a choice routes the unknown call and frees the slot.
    const int slot = w->Slot;
    w->Close();
    // Route 1 carries the call's sequence. Comparing the whole vector also proves that nothing
    // else was routed.
    EXPECT_EQ(routes, (std::vector<Route>{{1, call}}));
    EXPECT_EQ(callListBuilds, 1);
    EXPECT_EQ(intake->Popups.Window(slot), nullptr);
}

TEST_P(DefineNumberTest, ASharedNumberListsEveryOneOfItsCustomers)
{
    const QString shared = QStringLiteral("5559876543");
    // Six customers share one number, more than the three entries an unknown number offers.
    for (long k = 1; k <= 6; ++k)
        storeCustomer(100 + k, QStringLiteral("Ortak %1").arg(k), {shared});
    const long call = intake->Lookup_And_Store_Call(record(shared), false, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].duplicated);
    auto w = window(call, true);
    EXPECT_EQ(w->Heading, QStringLiteral("Mükerrer Telefon Numarası :"));
    ASSERT_EQ(w->Entries.size(), 6u);
    for (long k = 1; k <= 6; ++k) {
        const auto& e = w->Entries[size_t(k - 1)];
        EXPECT_EQ(e.Kind, DefineNumberLogic::Common_Customer);
        EXPECT_EQ(e.Sequence, 100 + k);
        // For k = 1 this is K101 Ortak 1: the subscriber code and name written by storeCustomer.
        EXPECT_EQ(e.Title, QStringLiteral("K%1 Ortak %2").arg(100 + k).arg(k));
        EXPECT_EQ(e.Subtitle, QStringLiteral("Adres %1").arg(100 + k));
    }
}

TEST_P(DefineNumberTest, ChoosingACustomerOfASharedNumberUsesItsOpenOrderAndForcesThePopup)
{
    const QString shared = QStringLiteral("5559876543");
    storeCustomer(201, QStringLiteral("Ali"), {shared});
    storeCustomer(202, QStringLiteral("Veli"), {shared});
    storeOrder(70, 202, 2, now.date());
    // Two calls from the same number, but the choice is made for the second one; the first must
    // stay without a customer.
    const long first = intake->Lookup_And_Store_Call(record(shared), false, 0);
    const long second = intake->Lookup_And_Store_Call(record(shared), false, 0);
    // Drops the windows recorded during the two lookups, so that the count below covers just the
    // effect of the choice.
    opened.clear();
    auto w = window(second, true);
    w->Choose_Common(202);
    EXPECT_TRUE(w->Call_Bound);
    EXPECT_TRUE(w->Order_Attached);
    EXPECT_EQ(callValue(second, "CAL_Caller_Customer").toLongLong(), 202);
    EXPECT_EQ(callValue(second, "CAL_Order_Sequence").toLongLong(), 70);
    EXPECT_EQ(callValue(second, "CAL_Call_Type").toInt(), 5);
    ASSERT_EQ(opened.size(), 1u); // pop-ups are off in the settings
    EXPECT_EQ(opened[0].kind, 'P');
    EXPECT_EQ(callValue(first, "CAL_Caller_Customer").toLongLong(), 0);
    // The number already belonged to this customer and must not be stored a second time.
    EXPECT_EQ(numbersOf(202), QStringList{QStringLiteral("0:") + shared});
    w->Close();
    EXPECT_EQ(orderListBuilds, 1);
    // With an order attached, closing sends route 3 with the order's sequence, not route 1 with
    // the call's.
    EXPECT_EQ(routes, (std::vector<Route>{{3, 70}}));

    // Without an open order and without an automatic order: order 0 and, as the binding
    // writes it then, type 5; no forced pop-up.
    opened.clear();
    auto other = window(first, true);
    other->Choose_Common(201);
    EXPECT_EQ(callValue(first, "CAL_Call_Type").toInt(), 5);
    EXPECT_EQ(callValue(first, "CAL_Order_Sequence").toLongLong(), 0);
    EXPECT_TRUE(opened.empty());
}

TEST_P(DefineNumberTest, AddingTheNumberToACustomerStoresTheNextSubSequenceAndTellsTheWebService)
{
    const QString number = QStringLiteral("5550000000");
    storeCustomer(301, QStringLiteral("Hiç numarası yok"), {});
    // Seven numbers take sub-sequences 0 to 6, leaving one free place on the card.
    storeCustomer(302, QStringLiteral("Yedi numara"),
                  {QStringLiteral("5320000001"), QStringLiteral("5320000002"), QStringLiteral("5320000003"),
                   QStringLiteral("5320000004"), QStringLiteral("5320000005"), QStringLiteral("5320000006"),
                   QStringLiteral("5320000007")});
    // Two calls wait for the same unknown number; adding it to a customer must bind the earlier
    // one as well, unlike a choice among customers sharing a number.
    const long a = intake->Lookup_And_Store_Call(record(number), false, 0);
    const long earlier = intake->Lookup_And_Store_Call(record(number), false, 0);
    routes.clear();

    auto w = window(a, false);
    // The result has three forms: no value when no customer was given, an empty text on success,
    // and a message when the card refuses the number.
    EXPECT_EQ(w->Add_To_Existing(0, *card), std::nullopt);
    EXPECT_FALSE(w->Call_Bound);
    const auto done = w->Add_To_Existing(301, *card);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(*done, QString());
    EXPECT_EQ(numbersOf(301), QStringList{QStringLiteral("0:") + number});
    // storeCustomer writes live status 1, so 0 shows that adding the number changed it.
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Live_Status FROM CUSTOMERS WHERE CST_Sequence = 301")).toInt(), 0);
    // Route 21 carries the customer's sequence, not the call's.
    EXPECT_EQ(routes, (std::vector<Route>{{21, 301}}));
    EXPECT_EQ(callValue(a, "CAL_Caller_Customer").toLongLong(), 301);
    EXPECT_EQ(callValue(a, "CAL_Call_Type").toInt(), 5); // no order asked for: order 0, type 5
    EXPECT_EQ(callValue(earlier, "CAL_Caller_Customer").toLongLong(), 301);
    EXPECT_TRUE(w->Call_Bound);
    w->Close();
    // The call is bound and has no order, so closing adds no further route.
    EXPECT_EQ(routes.size(), 1u);

    const long b = intake->Lookup_And_Store_Call(record(QStringLiteral("5551111111")), false, 0);
    auto second = window(b, false);
    ASSERT_TRUE(second->Add_To_Existing(302, *card).has_value());
    // The next sub-sequence after 0 to 6 is 7.
    EXPECT_EQ(numbersOf(302).last(), QStringLiteral("7:5551111111"));

    // An eighth number fills the card; a ninth is refused with the card's message.
    const long c = intake->Lookup_And_Store_Call(record(QStringLiteral("5552222222")), false, 0);
    // The card now holds eight numbers. A refusal must leave no trace: no ninth number, no
    // binding, no route and no customer on the call.
    auto third = window(c, false);
    routes.clear();
    const auto refused = third->Add_To_Existing(302, *card);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->startsWith(QStringLiteral("Bir hesap kartına en fazla 8 telefon numarası girilebilir.")))
        << refused->toStdString();
    EXPECT_EQ(numbersOf(302).size(), 8);
    EXPECT_FALSE(third->Call_Bound);
    EXPECT_TRUE(routes.empty());
    EXPECT_EQ(callValue(c, "CAL_Caller_Customer").toLongLong(), 0);
}

TEST_P(DefineNumberTest, AnOpenOrderOfTodayIsLinkedWhenTheNumberIsAdded)
{
    storeCustomer(401, QStringLiteral("Açık siparişli"), {});
    // An order of today with status 1 counts as open, so the call gets order 80 although no
    // automatic order is configured.
    storeOrder(80, 401, 1, now.date());
    const long call = intake->Lookup_And_Store_Call(record(QStringLiteral("5553333333")), false, 0);
    auto w = window(call, false);
    ASSERT_TRUE(w->Add_To_Existing(401, *card).has_value());
    EXPECT_EQ(callValue(call, "CAL_Order_Sequence").toLongLong(), 80);
    EXPECT_EQ(callValue(call, "CAL_Call_Type").toInt(), 5);
    EXPECT_TRUE(w->Order_Attached);
}

TEST_P(DefineNumberTest, ANewCustomerGetsTheCallAndTheSettingDecidesTheOrder)
{
    autoOrder = true;
    // The intake built in SetUp copied the old setting, so it has to be built again for autoOrder
    // to count.
    makeIntake();
    const long call = intake->Lookup_And_Store_Call(record(QStringLiteral("5554444444")), false, 0);
    // Stored after the lookup, so the call was still unknown when it came in, as when the user has
    // just saved a new card.
    storeCustomer(501, QStringLiteral("Yeni kayıt"), {QStringLiteral("5554444444")});
    auto w = window(call, false);
    editMode = true;
    w->Bind_New_Customer(501);
    EXPECT_EQ(callValue(call, "CAL_Caller_Customer").toLongLong(), 501);
    // 9001 is the first key FakeOrders hands out, so the order was newly made. Such a call keeps
    // type 0, where linking an existing order gives 5.
    EXPECT_EQ(callValue(call, "CAL_Order_Sequence").toLongLong(), 9001);
    EXPECT_EQ(callValue(call, "CAL_Call_Type").toInt(), 0);
    EXPECT_TRUE(w->Order_Attached);
    w->Close();
    EXPECT_EQ(callListBuilds, 0); // the order list is being edited
    EXPECT_EQ(orderListBuilds, 0);
}

TEST_P(DefineNumberTest, ACallWithoutARowLeavesTheWindowEmpty)
{
    // No CALLS row has this sequence. The window then has no entries and a general caption, yet
    // closing it still routes the sequence it was given.
    auto w = window(4242, false);
    EXPECT_TRUE(w->Entries.empty());
    EXPECT_EQ(w->Caption, QStringLiteral("Bilinmeyen Numara"));
    w->Close();
    EXPECT_EQ(routes, (std::vector<Route>{{1, 4242}}));
}

ORDOLIN_ENGINE_TESTS(DefineNumberTest);

} // namespace
