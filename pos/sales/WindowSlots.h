#pragma once

#include <QString>
#include <array>
#include <utility>
#include <vector>

class QObject;

// The fixed tables of order and customer windows of a terminal: an order or a customer that
// already has a window is brought to the front instead of getting a second one. Pure
// bookkeeping; the windows themselves are opaque pointers owned by their hosts.
namespace WindowSlots {

constexpr int kOrderSlots = 22;
constexpr int kCustomerSlots = 32;

struct Order_Window_Slot {
    QObject* window = nullptr;     // kept (hidden) after the order closes, reused by the next
    qint32 Order_Sequence = -1;    // -1: the slot is free
    qint32 Call_Sequence = -1;
    QObject* Source_Window = nullptr;
};
using Order_Windows = std::array<Order_Window_Slot, kOrderSlots>;

// A customer window serves one (mode, node) pair: the mode of the window and the customer,
// call or table it serves. The pair itself is the key, so no two pairs can meet.
struct Customer_Key {
    int Mode = -1;
    qint64 Node = -1;
    bool operator==(const Customer_Key&) const = default;
};
struct Customer_Window_Slot {
    QObject* window = nullptr; // nullptr: the slot is free
    Customer_Key Key;
};
using Customer_Windows = std::array<Customer_Window_Slot, kCustomerSlots>;

enum class Outcome { Focus, Open, Full };
struct Slot_Choice {
    Outcome outcome = Outcome::Full;
    int slot = -1; // the slot to focus or to open in; -1 when full
};

// Where an order goes: the slot whose window shows it (the last one when several do), else
// the first free slot, else Full.
Slot_Choice Choose_Order_Slot(const Order_Windows& table, qint32 orderSequence);
// Takes the slot for an order (the window stays as given).
void Take_Order_Slot(Order_Windows& table, int slot, QObject* window, qint32 orderSequence, qint32 callSequence,
                     QObject* source);
// Frees the slot (its window is kept for reuse) and gives back the source window it had.
QObject* Release_Order_Slot(Order_Windows& table, int slot);
// The slots whose window shows that order.
std::vector<int> Order_Slots_Showing(const Order_Windows& table, qint32 orderSequence);

Slot_Choice Choose_Customer_Slot(const Customer_Windows& table, Customer_Key key);
void Take_Customer_Slot(Customer_Windows& table, int slot, QObject* window, Customer_Key key);
void Release_Customer_Slot(Customer_Windows& table, int slot);

// The touch message shown when every slot of a table is taken.
QString Full_Message(bool orderWindows);

} // namespace WindowSlots
