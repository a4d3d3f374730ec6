/*
 * Checks how the order editor fills and guards an order's header: the stage list text, the
 * proposed target date and hour window, the route or courier that follows from the customer, and
 * what clearing resets. The parameterised cases share the fixture's editor and clock. A case that
 * needs other settings builds a new editor and puts it in the fixture's place. Most steps continue
 * from the state the previous ones left, so the order of calls within a case matters.
 */
#include "CountedOrders.h"
#include "OrderEditFixture.h"

namespace {

class OrderEditHeaderTest : public OrderEditFixture
{
protected:
    // The fixture's defaults go in first and change runs last, so a caller can override any of
    // them. The clock captures this and reads now at each call, so the editor must not be used
    // after the fixture is gone.
    std::unique_ptr<OrderEditLogic> editorWith(const std::function<void(OrderEditLogic::Environment&)>& change)
    {
        OrderEditLogic::Environment e;
        e.Db = &db();
        e.Books = env;
        e.Router = this;
        e.Auto_Assigned_Account = kAutoAccount;
        e.Now = [this] { return now; };
        change(e);
        return std::make_unique<OrderEditLogic>(e);
    }
};

TEST(OrderEditStage, AMergedBillReadsItsMergeReasonNotACancellation)
{
    const QString list = QStringLiteral("0|Yeni Sipariş\t8|Teslim Edildi\t9|İptal Edildi");
    const QString merged = CountedOrders::Merge_Reason(QStringLiteral("MASA 1"));
    // Only entry 9 is ever rewritten, and only when the order itself has status 9 and its reason
    // has the merge form. Blanks after the reason do not matter, and a list without an entry 9
    // gets one appended after a tab.
    const struct {
        const char* name;
        QString list;
        int status;
        QString reason;
        QString expected;
    } cases[] = {
        {"merged", list, 9, merged + QStringLiteral("  "),
         QStringLiteral("0|Yeni Sipariş\t8|Teslim Edildi\t9|MASA 1 adisyonuna birleştirildi")},
        {"cancelled", list, 9, QStringLiteral("müşteri vazgeçti"), list},
        {"delivered, reason left over", list, 8, merged, list},
        {"no text for the cancelled status", QStringLiteral("0|Yeni Sipariş"), 9, merged,
         QStringLiteral("0|Yeni Sipariş\t9|MASA 1 adisyonuna birleştirildi")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrderEditLogic::Stage_List(c.list, c.status, c.reason), c.expected) << c.name;
}

TEST_P(OrderEditHeaderTest, TheTargetIsProposedFromTheActionDateAndOrderTime)
{
    // Without the automatic target time the moment stays; at 23 the window is "23-24".
    editor->Start_New_Order();
    EXPECT_EQ(editor->Header.Target_Date, QDate(2026, 4, 30));
    EXPECT_EQ(editor->Header.Target_Window_Text, QStringLiteral("23-24"));
    EXPECT_FALSE(editor->Target_Is_Stale());

    // One hour after 23:50 on 30 April is 00:50 on 1 May, so both the date and the window must
    // move past midnight.
    ModulePreferences::Target_Time_Offset_Record offset;
    offset.Enabled = true;
    offset.Hours = 1;
    editor = editorWith([&](OrderEditLogic::Environment& e) { e.Target_Time_Offset = offset; });
    editor->Start_New_Order();
    EXPECT_EQ(editor->Header.Target_Date, QDate(2026, 5, 1));
    EXPECT_EQ(editor->Header.Target_Window_Text, QStringLiteral("00-01"));
    EXPECT_FALSE(editor->Target_Is_Stale());
    editor->Header.Order_Time_Text = QStringLiteral("10:15");
    // Editing the order time does not move the target by itself; it stays stale until
    // Propose_Target runs.
    EXPECT_TRUE(editor->Target_Is_Stale());
    editor->Propose_Target();
    // 10:15 plus one hour is 11:15. The date returns to 30 April because the proposal starts from
    // the action date, not from the previous target.
    EXPECT_EQ(editor->Header.Target_Date, QDate(2026, 4, 30));
    EXPECT_EQ(editor->Header.Target_Window_Text, QStringLiteral("11-12"));
    EXPECT_FALSE(editor->Target_Is_Stale());
    // An invalid order time proposes nothing.
    editor->Header.Order_Time_Text = QStringLiteral("24:30");
    editor->Propose_Target();
    EXPECT_EQ(editor->Header.Target_Window_Text, QStringLiteral("11-12"));
}

TEST_P(OrderEditHeaderTest, DispatchGroupModeTakesTheRegionsNextRoute)
{
    ModuleMDGroups::MDGroups_Caches groups;
    // 30 April 2026 is a Thursday: with a lead of one day the Friday route serves R1.
    groups.MDGroups_Cache.push_back({4, QStringLiteral("Kuzey"), 5, {QStringLiteral("R1")}});
    editor = editorWith([&](OrderEditLogic::Environment& e) {
        e.MassDispatch_Mode = true;
        e.MDGroups = &groups;
    });
    editor->Start_New_Order();
    editor->Customer_Selected(5);
    EXPECT_EQ(editor->Header.Dispatch_Group, 4);
    EXPECT_EQ(editor->Header.Target_Date, QDate(2026, 5, 1));
    // Customer 5 would otherwise bring courier 3; the route takes that place, and the courier
    // selector stays closed while a dispatch group is set.
    EXPECT_EQ(editor->Header.Courier, 0);
    EXPECT_FALSE(editor->Courier_Selector_Enabled());
    editor->Header.Dispatch_Group = 0;
    EXPECT_TRUE(editor->Courier_Selector_Enabled());

    // A region without a route: today, proposed again.
    editor->Customer_Selected(6);
    EXPECT_EQ(editor->Header.Dispatch_Group, 0);
    EXPECT_EQ(editor->Header.Target_Date, QDate(2026, 4, 30));
}

TEST_P(OrderEditHeaderTest, CourierOfTheRegionAndTheStatusRules)
{
    editor->Start_New_Order();
    editor->Customer_Selected(5);
    EXPECT_EQ(editor->Header.Courier, 3);
    EXPECT_EQ(editor->Header.Delivery_Address, QStringLiteral("Çiçek Sokak 5"));
    EXPECT_EQ(editor->Header.Address_Description, QStringLiteral("Köşedeki bina"));
    editor->Header.Status = 1;
    editor->Courier_Chosen(7);
    EXPECT_EQ(editor->Header.Courier, 7);
    // Changing the courier from 3 to 7 takes status 1 back to 0, while the change back to 3 below
    // leaves status 3 alone.
    EXPECT_EQ(editor->Header.Status, 0);
    editor->Header.Status = 3;
    editor->Courier_Chosen(3);
    EXPECT_EQ(editor->Header.Status, 3);

    // A delivered order: both selectors closed after loading.
    editor->Header.Status = 8;
    ASSERT_TRUE(editor->Save_Order().ok());
    ASSERT_TRUE(editor->Load_Order(editor->Current_Order()));
    EXPECT_FALSE(editor->Courier_Selector_Enabled());
    EXPECT_FALSE(editor->Dispatch_Selector_Enabled());
}

TEST_P(OrderEditHeaderTest, ClearingEmptiesTheEditorButKeepsThePayMethod)
{
    enterTypicalOrder();
    editor->Header.Pay_Method = 2;
    editor->Header.Collected = true;
    editor->Mark_Changed();
    // Proves there was something to clear, so the zero below can only come from Clear_Fields.
    ASSERT_EQ(editor->Edit_State(), 2);

    editor->Clear_Fields();
    EXPECT_EQ(editor->Edit_State(), 0);
    EXPECT_EQ(editor->Current_Order(), 0);
    // Nothing loaded is -1 because 0 is a real status, the new order.
    EXPECT_EQ(editor->Loaded_Status(), -1);
    EXPECT_EQ(editor->Shown_Customer(), -1);
    EXPECT_FALSE(editor->New_Order_In_Progress());
    EXPECT_EQ(editor->Lines.Count(), 0);
    EXPECT_EQ(editor->Header.Customer, 0);
    EXPECT_TRUE(editor->Header.Note.isEmpty());
    EXPECT_FALSE(editor->Header.Collected);
    EXPECT_EQ(editor->Header.Pay_Method, 2);
    EXPECT_EQ(editor->Header.Pieces_Text, QStringLiteral("1"));
    EXPECT_EQ(editor->Header.Action_Date, kNow.date());
    EXPECT_EQ(editor->Header.Order_Time_Text, QStringLiteral("23:50"));
    EXPECT_EQ(editor->Header.Target_Window_Text, QStringLiteral("23-24"));
    // An empty editor does not track changes.
    editor->Mark_Changed();
    EXPECT_EQ(editor->Edit_State(), 0);
}

ORDOLIN_ENGINE_TESTS(OrderEditHeaderTest);

} // namespace
