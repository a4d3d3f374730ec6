/*
 * Works out the texts of the new-call window and counts down to its closing. Set_FormData and
 * Set_Waiting both replace the texts for a call and end in Set_LineEvent, which adds the line
 * status and decides whether the countdown runs. Tick then advances Counter while Timer_Running is
 * set. The other methods leave Counter alone, so a later line event resumes the countdown from
 * where it stood.
 */
#include "NewCallLogic.h"

#include "CallLineEvents.h"
#include "Regional.h"
#include "Texts.h"

namespace {

using Texts::kCrLf;

} // namespace

QString NewCallLogic::Format_Balance(Money balance)
{
    // A zero balance is not below zero, so it takes the (B) form without the leading blank.
    if (balance < Money())
        return QLatin1Char(' ') + Regional::Plain_Amount(balance) + QStringLiteral(" (A)");
    return Regional::Plain_Amount(balance) + QStringLiteral(" (B)");
}

QString NewCallLogic::Short_Name(const QString& name)
{
    // A name of exactly 20 characters stays whole; one of 21 becomes 23 characters long with the
    // dots.
    if (name.size() > 20)
        return name.left(20) + QStringLiteral("...");
    return name;
}

void NewCallLogic::Set_FormData(int slot, const ModuleCallManuplate::Popup_Data& data,
                                const ModuleCallManuplate::Last_Caller& caller, const QString& formattedNumber,
                                const QTime& now)
{
    Slot = slot;
    Call = data.Call;
    Customer = data.Customer;
    Order = data.Order;
    Number_Text = formattedNumber;
    Name_Text = Short_Name(caller.Name);
    Address_Text = caller.Address;
    Balance_Text = Format_Balance(caller.Balance);
    // The missing order is tested before the call type, so even a repeat call without an order
    // gets the layout that offers to create one.
    if (data.Order <= 0) {
        Current_Layout = Layout::No_Order;
        Time_Line = now.toString(QStringLiteral("HH:mm")) + QStringLiteral(" Yeni Arama");
        Caption = QStringLiteral("Yeni Arama");
        Description = QStringLiteral("Yeni çağrı için otomatik sipariş oluşturulmuyor. Şimdi aşağıdaki butona basarak "
                                     "bu müşteri için yeni bir sipariş oluşturabilirsiniz.");
        Open_Caption.clear();
        Create_Caption = QStringLiteral("Yeni Sipariş Oluştur");
    } else if (data.Call_Type == ModuleCallManuplate::Repeat_Call) {
        Current_Layout = Layout::Repeat_Call;
        Time_Line = data.Time_Text + QStringLiteral(" Tekrar Arama");
        Caption = QStringLiteral("Tekrar Arama (Müşterinin bekleyen (açık) siparişi var)");
        Description = QStringLiteral("Bu müşterinin açık (bekleyen) siparişi var.") + kCrLf
            + QStringLiteral("butonları kullanarak mevcut siparişe ulaşabilir veya yeni bir sipariş daha "
                             "oluşturabilirsiniz.");
        Open_Caption = QStringLiteral("Mevcut Siparişi Aç");
        Create_Caption = QStringLiteral("Bir Sipariş Daha Oluştur");
    } else {
        Current_Layout = Layout::Order_Created;
        Time_Line = data.Time_Text;
        if (data.Call_Type == ModuleCallManuplate::Web_Order_Call)
            Time_Line += QStringLiteral(" Yeni IVR Sipariş");
        Caption = QStringLiteral("Yeni Arama");
        Description = QStringLiteral("Bu çağrı için yeni bir şipariş oluşturuldu.") + kCrLf
            + QStringLiteral("Butona basarak sipariş kaydına erişebilirsiniz.");
        Open_Caption = QStringLiteral("Sipariş Kaydını Aç");
        Create_Caption.clear();
    }
    // Set_LineEvent leaves Status_Line as it is when the event has no text, so the previous call's
    // status must be cleared first.
    Status_Line.clear();
    Set_LineEvent(data.Last_Status, data.Duration);
}

void NewCallLogic::Set_Waiting(int slot, const ModuleCallManuplate::Popup_Data& data, const QString& formattedNumber)
{
    Slot = slot;
    // Zero keys mark that no stored call, customer or order stands behind the window yet.
    Call = 0;
    Customer = 0;
    Order = 0;
    Current_Layout = Layout::Waiting;
    Number_Text = formattedNumber;
    Name_Text.clear();
    Address_Text.clear();
    Balance_Text.clear();
    Time_Line = data.Time_Text + QStringLiteral(" Yeni Arama");
    Caption = QStringLiteral("Yeni Arama");
    Description = QStringLiteral("Veri tabanına şu an ulaşılamıyor; bu arama saklandı ve ulaşılınca kaydedilecek.") + kCrLf
        + QStringLiteral("Arayanın bilgileri ve siparişi o zaman gösterilecek.");
    Open_Caption.clear();
    Create_Caption.clear();
    Status_Line.clear();
    Set_LineEvent(data.Last_Status, data.Duration);
}

void NewCallLogic::Set_LineEvent(const QString& event, long duration)
{
    // The countdown is switched on first and off again for ANSWER, so any event other than ANSWER
    // restarts a stopped countdown.
    Timer_Running = true;
    if (const QString status = CallLineEvents::Status_Text(event, qint32(duration)); !status.isEmpty())
        Status_Line = status;
    if (event == QLatin1String("ANSWER"))
        Timer_Running = false;
}

bool NewCallLogic::Tick()
{
    if (!Timer_Running)
        return false;
    ++Counter;
    // Counter 336 still returns false; the tick that makes it 337 returns true, after 337 x 200 ms
    // = 67.4 seconds of running time. Clearing Timer_Running makes later ticks return false, so
    // the close is reported once.
    if (Counter > kLastTick) {
        Timer_Running = false;
        return true;
    }
    return false;
}
