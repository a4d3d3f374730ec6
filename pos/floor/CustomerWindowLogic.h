#pragma once

#include "ModuleTavloRecords.h"

#include <QDateTime>
#include <QString>
#include <functional>

struct TavloContext;

// The customer window without its widgets: its mode and the writes of its OK. Each write runs
// in one transaction (nested in the caller's when the window also saves the card) and throws
// DbError with nothing written; the courier's SMS goes out only after the commit. The window
// keeps the order and call it made itself, so another window's load cannot take them away.
// UI thread, the context's connection.
class CustomerWindowLogic
{
public:
    enum Mode {
        Unknown_Number = 0,
        New_Customer = 1,
        Update_Customer = 2,
        Common_Number = 3,
        Fast_Sale = 4,
        Table_Bill = 5,
        Assign_Table_Customer = 6,
        New_For_Order = 9,
        New_For_Common = 10,
        Assign_Courier_Mode = 20,
    };

    explicit CustomerWindowLogic(TavloContext& ctx);
    void Set_Clock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The key of the customer-window table: mode × 1000000 + node.
    static qint64 Window_Key(int mode, qint32 node) { return qint64(mode) * 1000000 + node; }

    // Binds the window. For modes 0 and 3 `callerNumber` (and for mode 0 the call's address
    // and order) come from the recent-call entry; mode 0 looks up the number's known owner.
    void Set_Form_Parameters(int mode, qint32 node, int callIndex, const QString& tableCode,
                             const QString& callerNumber = {}, const QString& deliveryAddress = {},
                             qint32 callOrder = 0);

    int mode() const { return m_mode; }
    qint32 node() const { return m_node; }
    int callIndex() const { return m_callIndex; }
    const QString& tableCode() const { return m_tableCode; }
    const QString& callerNumber() const { return m_number; }
    const QString& deliveryAddress() const { return m_address; }
    qint32 knownOwner() const { return m_owner; }
    // The order and call this window made (-1 until one is made).
    qint32 createdOrder() const { return m_createdOrder; }
    qint32 createdCall() const { return m_createdCall; }
    bool defaultLinesAdded() const { return m_defaultLines; }

    // "Yeni": the mode kept and the working mode by the button's tag ("AddNewCustomer" 9,
    // "CommonNumber" 10, else unchanged). OK of the working mode puts the kept one back.
    void New_Pressed(const QString& tag);
    void Restore_Mode() { m_mode = m_keptMode; }

    // Mode 0 on activation: a number another terminal has given to a customer meanwhile links
    // the call to that owner. True when it did (the window then closes).
    bool Link_Known_Owner();

    // The OK of mode 0: the number added to the customer (not twice), the call linked and the
    // call's order given the customer. `numberOnCard`: the card already holds the number.
    void Define_Number(qint32 customer, bool numberOnCard);
    // The call row's customer set; its order, -1 without a row.
    qint32 Link_Call_To_Customer(qint32 call, qint32 customer);
    // Mode 3: the call and its order given the customer.
    void Assign_To_Call_Order(qint32 customer);
    // Mode 6: the table's open order given the customer.
    void Assign_To_Table_Bill(qint32 customer);
    // The order's lines priced again with the customer's discount ratio (discount amount 0),
    // merged with what the order stores under its lock, and the header's customer, loyalty id
    // and totals. A missing customer or order changes nothing.
    void Assign_Customer_To_Order(qint32 order, qint32 customer);
    // Choice 0 without a customer (the table's own, or the fast-sale one), 1 and 2 for
    // `customer`; -1 makes nothing. A customer of 0 or less for 1 and 2 makes nothing. A table
    // bill is stored on its table; a table taken meanwhile gives its open bill.
    void Create_Order_For_Choice(int choice, qint32 customer);
    // The first customer holding the loyalty id, -1 when none.
    qint32 Find_Customer_By_Card(const QString& code);
    // Mode 20: the order's courier and status 4; the old status to the SMS after the commit.
    void Assign_Courier(qint32 employee);

    // Who is told when the window closes, by the mode in force.
    enum class Opener { None, Define_Number, Edit_Customer, Common_Number, Dine_Out_Order, Dine_In_Order };
    Opener Notify_Target() const;

    // Called before each statement of the writes; tests make one throw.
    std::function<void()> Statement_Hook;

private:
    void Hook() const;
    qint32 Link_Call(qint32 call, qint32 customer);
    void Assign_Order(qint32 order, qint32 customer);

    TavloContext& m_ctx;
    std::function<QDateTime()> m_now;
    int m_mode = -1;
    int m_keptMode = -1;
    qint32 m_node = 0;
    int m_callIndex = -1;
    QString m_tableCode;
    QString m_number;
    QString m_address;
    qint32 m_callOrder = 0;
    qint32 m_owner = -1;
    qint32 m_createdOrder = -1;
    qint32 m_createdCall = -1;
    bool m_defaultLines = false;
};
