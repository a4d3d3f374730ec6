/*
 * Decides which slot of a fixed table a window goes into and records who holds it. The calls run
 * in the order Choose, then Take with the slot of an Open answer, then Release. Choosing changes
 * nothing in the table, so two choices without a Take between them can name the same free slot.
 */
#include "WindowSlots.h"

#include <vector>

namespace WindowSlots {

namespace {

// The last slot that `shows` what is asked for, else the first `free` one.
template <class Table, class Shows, class Free>
Slot_Choice choose(const Table& table, Shows shows, Free free)
{
    // The whole table is searched for a match before a free slot is considered, so a free slot 0
    // never wins over a match in slot 5.
    int match = -1;
    for (int i = 0; i < int(table.size()); ++i)
        if (shows(table[size_t(i)]))
            match = i;
    if (match >= 0)
        return {Outcome::Focus, match};
    for (int i = 0; i < int(table.size()); ++i)
        if (free(table[size_t(i)]))
            return {Outcome::Open, i};
    // No match and nothing free: the default choice, Full with slot -1, which the Take functions
    // ignore.
    return {};
}

} // namespace

Slot_Choice Choose_Order_Slot(const Order_Windows& table, qint32 orderSequence)
{
    // An order slot is free by its number alone, so an Open answer may name a slot that still
    // holds a hidden window.
    return choose(
        table, [&](const Order_Window_Slot& s) { return s.window && s.Order_Sequence == orderSequence; },
        [](const Order_Window_Slot& s) { return s.Order_Sequence == -1; });
}

void Take_Order_Slot(Order_Windows& table, int slot, QObject* window, qint32 orderSequence, qint32 callSequence,
                     QObject* source)
{
    if (slot < 0 || slot >= kOrderSlots)
        return;
    table[slot] = {window, orderSequence, callSequence, source};
}

QObject* Release_Order_Slot(Order_Windows& table, int slot)
{
    if (slot < 0 || slot >= kOrderSlots)
        return nullptr;
    // Read before the field is cleared below, as the caller gets it back.
    QObject* source = table[slot].Source_Window;
    table[slot].Order_Sequence = -1;
    table[slot].Call_Sequence = -1;
    table[slot].Source_Window = nullptr;
    return source;
}

std::vector<int> Order_Slots_Showing(const Order_Windows& table, qint32 orderSequence)
{
    std::vector<int> out;
    for (int i = 0; i < kOrderSlots; ++i)
        if (table[i].window && table[i].Order_Sequence == orderSequence)
            out.push_back(i);
    return out;
}

Slot_Choice Choose_Customer_Slot(const Customer_Windows& table, Customer_Key key)
{
    // Here a null window marks the free slot, so the release has to clear the pointer along with
    // the key.
    return choose(
        table, [&](const Customer_Window_Slot& s) { return s.window && s.Key == key; },
        [](const Customer_Window_Slot& s) { return !s.window; });
}

void Take_Customer_Slot(Customer_Windows& table, int slot, QObject* window, Customer_Key key)
{
    if (slot < 0 || slot >= kCustomerSlots)
        return;
    table[slot] = {window, key};
}

void Release_Customer_Slot(Customer_Windows& table, int slot)
{
    if (slot < 0 || slot >= kCustomerSlots)
        return;
    table[slot] = {};
}

QString Full_Message(bool orderWindows)
{
    return orderWindows
        ? QStringLiteral("Aynı anda en fazla %1 sipariş penceresi açılabilir. Lütfen önce açık bir siparişi kapatın.")
              .arg(kOrderSlots)
        : QStringLiteral("Aynı anda en fazla %1 müşteri penceresi açılabilir. Lütfen önce açık bir müşteri penceresini kapatın.")
              .arg(kCustomerSlots);
}

} // namespace WindowSlots
