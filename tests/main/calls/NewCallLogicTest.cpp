/*
 * Pins the texts, layouts and countdown of the call pop-up's logic as plain values, with no widget
 * or database. The two formatting functions are static and are fed straight from the tests. The
 * other tests build a NewCallLogic, fill it through Set_Waiting or Set_FormData or leave it at its
 * defaults, send it line events and ticks, and read its fields back. Status and countdown carry
 * over from one event to the next, so the order of calls matters there.
 */
#include "NewCallLogic.h"

#include <gtest/gtest.h>

namespace {

using ModuleCallManuplate::Popup_Data;

TEST(NewCallLogicTest, BalanceShowsWhoOwesWithoutASign)
{
    struct Case {
        long long units;
        const char* shown;
    };
    // Money holds 10000 units to the whole, so 125000 shows as 12,50. A negative amount swaps its
    // minus for a leading space and takes (A); zero goes with the positive amounts as (B).
    // Rounding to two places works on the size of the amount: 1234,5678 gives 1234,57 and -0,005
    // gives 0,01, not 0,00.
    const Case cases[] = {
        {-125000, " 12,50 (A)"},
        {0, "0,00 (B)"},
        {125000, "12,50 (B)"},
        {12345678, "1234,57 (B)"},
        {-50, " 0,01 (A)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewCallLogic::Format_Balance(Money::fromUnits(c.units)), QString::fromUtf8(c.shown)) << c.units;
}

TEST(NewCallLogicTest, LongNamesAreCutAfterTwentyCharacters)
{
    // 21 characters go in, so just the last one is dropped before the dots. Each Turkish letter
    // counts as one character, which a cut by UTF-8 bytes would break.
    EXPECT_EQ(NewCallLogic::Short_Name(QStringLiteral("Çağrı Şükrü Öztürkoğl")), QStringLiteral("Çağrı Şükrü Öztürkoğ..."));
    EXPECT_EQ(NewCallLogic::Short_Name(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY")), QStringLiteral("ABCDEFGHIJKLMNOPQRST..."));
    // Exactly 20 characters is the boundary: the name stays whole and gets no dots.
    EXPECT_EQ(NewCallLogic::Short_Name(QStringLiteral("ABCDEFGHIJKLMNOPQRST")), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
}

// A call that waits to be stored shows its number, time and line status, says what happens to
// it, and offers no button; a stored call's data turns it into the usual layout.
TEST(NewCallLogicTest, AWaitingCallShowsWhatIsKnownWithoutTheDatabase)
{
    NewCallLogic logic;
    Popup_Data data;
    data.Number = QStringLiteral("5321234567");
    data.Unique_Id = QStringLiteral("C-1");
    data.Time_Text = QStringLiteral("09:08");
    data.Last_Status = QStringLiteral("RING");
    // Number_Text comes from the third argument, already formatted, and not from data.Number.
    logic.Set_Waiting(4, data, QStringLiteral("(532) 123 45 67"));
    EXPECT_EQ(logic.Current_Layout, NewCallLogic::Layout::Waiting);
    EXPECT_EQ(logic.Slot, 4);
    EXPECT_EQ(logic.Call, 0);
    EXPECT_EQ(logic.Number_Text, QStringLiteral("(532) 123 45 67"));
    EXPECT_EQ(logic.Time_Line, QStringLiteral("09:08 Yeni Arama"));
    EXPECT_EQ(logic.Caption, QStringLiteral("Yeni Arama"));
    EXPECT_EQ(logic.Status_Line, QStringLiteral("ÇALIYOR"));
    EXPECT_TRUE(logic.Description.startsWith(QStringLiteral("Veri tabanına şu an ulaşılamıyor")));
    EXPECT_TRUE(logic.Name_Text.isEmpty());
    EXPECT_TRUE(logic.Balance_Text.isEmpty());
    EXPECT_TRUE(logic.Open_Caption.isEmpty());
    EXPECT_TRUE(logic.Create_Caption.isEmpty());
    EXPECT_TRUE(logic.Timer_Running);
    logic.Set_LineEvent(QStringLiteral("ANSWER"), 0);
    EXPECT_EQ(logic.Status_Line, QStringLiteral("CEVAPLANDI"));
    EXPECT_FALSE(logic.Timer_Running);
}

TEST(NewCallLogicTest, TheThreeLayoutsFollowOrderAndCallType)
{
    struct Case {
        long order;
        int type;
        NewCallLogic::Layout layout;
        const char* timeLine;
        const char* caption;
        const char* open;
        const char* create;
    };
    // An order of 0 or below counts as none, whatever the call type: -1 with type 5 is still
    // No_Order. With order 44, type 5 gives Repeat_Call and the other types here give
    // Order_Created, where type 6 only adds words to the time line. An empty open or create text
    // stands for a button that is not offered.
    const Case cases[] = {
        {0, 0, NewCallLogic::Layout::No_Order, "14:05 Yeni Arama", "Yeni Arama", "", "Yeni Sipariş Oluştur"},
        {-1, 5, NewCallLogic::Layout::No_Order, "14:05 Yeni Arama", "Yeni Arama", "", "Yeni Sipariş Oluştur"},
        {44, 5, NewCallLogic::Layout::Repeat_Call, "09:07 Tekrar Arama",
         "Tekrar Arama (Müşterinin bekleyen (açık) siparişi var)", "Mevcut Siparişi Aç", "Bir Sipariş Daha Oluştur"},
        {44, 0, NewCallLogic::Layout::Order_Created, "09:07", "Yeni Arama", "Sipariş Kaydını Aç", ""},
        {44, 6, NewCallLogic::Layout::Order_Created, "09:07 Yeni IVR Sipariş", "Yeni Arama", "Sipariş Kaydını Aç", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeLine);
        NewCallLogic logic;
        Popup_Data data;
        data.Number = QStringLiteral("5321234567");
        data.Customer = 7;
        data.Order = c.order;
        data.Call = 3;
        data.Call_Type = c.type;
        data.Time_Text = QStringLiteral("09:07");
        // Two times are passed in: 14:05:59 as the clock and 09:07 as the call's own. Only the
        // No_Order rows show the clock, with its seconds cut off and not rounded up to 14:06.
        logic.Set_FormData(12, data, {7, QStringLiteral("Ayşe"), QStringLiteral("Sahil Yolu 3"), Money::fromInt(-2)},
                           QStringLiteral("0532 123 45 67"), QTime(14, 5, 59));
        EXPECT_EQ(logic.Current_Layout, c.layout);
        EXPECT_EQ(logic.Time_Line, QString::fromUtf8(c.timeLine));
        EXPECT_EQ(logic.Caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(logic.Open_Caption, QString::fromUtf8(c.open));
        EXPECT_EQ(logic.Create_Caption, QString::fromUtf8(c.create));
        EXPECT_EQ(logic.Number_Text, QStringLiteral("0532 123 45 67"));
        EXPECT_EQ(logic.Balance_Text, QStringLiteral(" 2,00 (A)"));
        EXPECT_EQ(logic.Slot, 12);
    }
}

TEST(NewCallLogicTest, LineEventsSetTheStatusAndAnAnswerHoldsTheCountdown)
{
    struct Case {
        const char* event;
        long duration;
        const char* status;
    };
    // The duration shows as minutes and seconds: 125 is 2 * 60 + 5, so 02:05. Minutes run on past
    // 59, so 3605 gives 60:05 and no hour part.
    const Case cases[] = {
        {"RING", 0, "ÇALIYOR"},
        {"ANSWER", 0, "CEVAPLANDI"},
        {"BYE", 125, "TAMAMLANDI (02:05)"},
        {"BYE", 3605, "TAMAMLANDI (60:05)"},
        {"REJECT", 0, "CEVAPSIZ"},
        {"CANCEL", 0, "CEVAPSIZ"},
        {"UNKNOWN", 0, "CEVAPSIZ"}, // keeps what it showed
        {"", 0, "CEVAPSIZ"},
    };
    // One object goes through all the rows, so the last two expect CEVAPSIZ only because CANCEL
    // left it there. Reordering the table changes what they must expect.
    NewCallLogic logic;
    for (const Case& c : cases) {
        logic.Set_LineEvent(QString::fromLatin1(c.event), c.duration);
        EXPECT_EQ(logic.Status_Line, QString::fromUtf8(c.status)) << c.event;
    }

    // The countdown: about 67 seconds of 200 ms ticks, held while answered, resumed by BYE.
    NewCallLogic countdown;
    for (int k = 0; k < 100; ++k)
        ASSERT_FALSE(countdown.Tick());
    EXPECT_EQ(countdown.Progress_End(), 268);
    countdown.Set_LineEvent(QStringLiteral("ANSWER"), 0);
    // A held tick returns false and leaves Counter alone, so it still reads 100 after these 1000
    // calls.
    for (int k = 0; k < 1000; ++k)
        ASSERT_FALSE(countdown.Tick());
    EXPECT_EQ(countdown.Counter, 100);
    countdown.Set_LineEvent(QStringLiteral("BYE"), 30);
    int ticks = 0;
    // The tick that returns true is not counted in ticks. 100 before the hold, 236 here and that
    // last one make 337, which at 200 ms each is about 67 seconds.
    while (!countdown.Tick())
        ++ticks;
    EXPECT_EQ(ticks, 236);
    EXPECT_FALSE(countdown.Timer_Running);
}

} // namespace
