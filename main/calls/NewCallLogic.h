#pragma once

#include "ModuleCallManuplate.h"
#include "Money.h"

#include <QString>
#include <QTime>

// What the new-call window shows and how it counts down, apart from the window FormNewCall.
// Pure; the window binds the texts to its labels and buttons and runs the timer.
class NewCallLogic
{
public:
    // The window's three layouts.
    // Waiting: a call not stored yet, shown from what is known without the database.
    enum class Layout { No_Order, Repeat_Call, Order_Created, Waiting };

    static constexpr int kTickMs = 200;
    static constexpr int kLastTick = 336;    // the window closes on the tick after this one
    static constexpr int kProgressStart = 368; // right end of the progress line at tick 0, pixels

    // Fills the texts (the caller values come from the intake's last-caller values); `now`
    // gives the time of the layout without an order.
    void Set_FormData(int slot, const ModuleCallManuplate::Popup_Data& data, const ModuleCallManuplate::Last_Caller& caller,
                      const QString& formattedNumber, const QTime& now);
    // A call that waits to be stored: its number, time and line status, what happens to it,
    // and no button (the caller and the order are known once it is stored).
    void Set_Waiting(int slot, const ModuleCallManuplate::Popup_Data& data, const QString& formattedNumber);
    // Shows a line event; the countdown runs again unless the call was answered.
    void Set_LineEvent(const QString& event, long duration);
    // One timer tick: true when the window closes now.
    bool Tick();

    // "#0.00 (B); #0.00 (A)" with the decimal comma: what the customer owes (B), what is owed
    // to the customer (A) after the blank that leads the negative section.
    static QString Format_Balance(Money balance);
    // The first 20 characters, "..." after a longer name.
    static QString Short_Name(const QString& name);

    int Slot = -1;
    long Call = 0;
    long Customer = 0;
    long Order = 0;
    int Counter = 0;
    bool Timer_Running = true;

    Layout Current_Layout = Layout::No_Order;
    QString Caption = QStringLiteral("Yeni Çağrı");
    QString Number_Text;
    QString Name_Text;
    QString Time_Line;
    QString Status_Line;
    QString Address_Text;
    QString Balance_Text;
    QString Description;
    // The open button ("Sipariş Kaydını Aç" / "Mevcut Siparişi Aç") and the create button
    // ("Yeni Sipariş Oluştur" / "Bir Sipariş Daha Oluştur"); empty when hidden.
    QString Open_Caption;
    QString Create_Caption;

    // Right end of the progress line.
    int Progress_End() const { return kProgressStart - Counter; }
};
