#pragma once
// The dine-out call bar without widgets: what a new call does (the unknown-number rule, the
// link to the customer's open order, the automatic order), the bar's order and removal writes,
// the hot sale, which action buttons the selected card shows and the close question.
//
// Writes CALLS and, through the order handler, ORDERS_H. A failing statement throws DbError;
// the writes of one new call are one transaction, so a failure leaves them all undone.

#include "ModuleCalls.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct TavloContext;

class CallBarLogic
{
public:
    // The open-order link reaches back this far from now.
    static constexpr int kOpenOrderMinutes = 120;
    static constexpr int kRemovedCallType = 6;
    static constexpr int kFurtherCallType = 5;

    CallBarLogic(TavloContext& ctx, ModuleCalls& calls, std::function<QDateTime()> clock = &QDateTime::currentDateTime);

    struct New_Call_Result {
        int index = -1;                 // the call's entry after the last load; -1 when not listed
        bool openCustomerWindow = false; // "USER" with an unknown caller: mode 0 for the call
        qint32 openOrder = -1;          // the order window to open for the call; -1 none
    };
    // A call row has just been stored: reloads the list and, with an operator logged on, runs
    // the unknown-number rule, the open-order link and the automatic order, then reloads (once
    // only when nobody is logged on or the call is not listed: nothing was written).
    New_Call_Result New_Call_Arrived(qint32 call);

    // The customer's newest order of today (action and target date) below status 4 taken
    // within the last two hours; -1 when none.
    qint32 Find_Open_Order(qint32 customer);
    // A new order of type 0 for the call's caller, stored on the call; -1 without the call row.
    qint32 Create_Call_Order(qint32 call);
    // Takes the card off the bar for good.
    void Remove_Call(qint32 call);
    // An order window closed: the whole list again, so that a card whose order was delivered,
    // cancelled or removed (an empty hot sale goes with its call) leaves the bar at once
    // instead of keeping its old contents until the next refresh. Gives the index the first
    // card that left had; -1 when every card stays.
    int Order_Window_Closed();

    // The bar's periodic look at what its cards show: when an order of a card was changed,
    // delivered, cancelled or removed by any program, the whole list again (as
    // Order_Window_Closed, whose index it gives); nullopt when every card's order is as shown.
    std::optional<int> Follow_Stored_Orders();

    struct Hot_Sale_Result {
        bool chooseCustomer = false; // the customer window in mode 4 picks the customer
        qint32 order = -1;
        qint32 call = -1;
    };
    // A hot sale: a type 6 order on the fast-sale account, or the customer window first.
    Hot_Sale_Result Hot_Sale();

    // The action buttons (3 to 11) the entry shows; none without an entry. Button 9 needs the
    // delivery-platform panel.
    static QList<int> Action_Buttons(const TavloContext& ctx, const Recent_Call_Record* entry, bool platformPanel);
    enum class Confirm_Result { Nothing_To_Do, Confirmed, Not_Confirmed, Unanswered };
    static constexpr char kConfirmUnanswered[] =
        "YemekSepeti.com'dan yanıt gelmedi: sipariş onayı platforma ulaşmış olabilir.\r\n\r\nSonuç bir sonraki "
        "sorguda öğrenilecek; onay ulaştıysa sipariş onaylandı olarak işaretlenecek.";
    // Button 9: an order below status 2 is confirmed (status 2) only when `send` (the platform
    // order id, 2) answers 1; the order stays as it was otherwise. Unanswered: `send` gave
    // PlatformPanel::kNoAnswer (the cashier stopped waiting; the panel finds out later).
    Confirm_Result Confirm_Platform_Order(qint32 order, const std::function<int(const QString&, int)>& send);
    // The close question naming the running services; none when nothing runs (close at once).
    static std::optional<QString> Close_Question(bool hostLinked, bool platformConnected);

private:
    // Links the call to the caller's open order or, without one, leaves only it on the bar
    // among the caller's calls without an order. Only older calls are marked: a newer one
    // another terminal is handling stays.
    qint32 Link_Open_Order(qint32 call, qint32 customer);

    TavloContext& m_ctx;
    ModuleCalls& m_calls;
    std::function<QDateTime()> m_clock;
};
