#include "ModuleCallManuplate.h"

#include "ModuleGeneral.h"

namespace ModuleCallManuplate {

QString Clean_Number(const QString& number)
{
    return ModuleGeneral::Phone_Digits(number);
}

// ---- Registry --------------------------------------------------------------------------------

int Call_Popup_Registry::First_Free() const
{
    for (int k = 0; k < kSlots; ++k)
        if (!m_slots[size_t(k)].window)
            return k;
    return -1;
}

void Call_Popup_Registry::Take(int slot, QObject* window, const QString& uniqueId)
{
    if (slot < 0 || slot >= kSlots)
        return;
    m_slots[size_t(slot)] = {window, uniqueId};
}

void Call_Popup_Registry::ReleasePopupSlot(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    m_slots[size_t(slot)] = {};
}

QObject* Call_Popup_Registry::Find(const QString& uniqueId) const
{
    for (const Slot& s : m_slots)
        if (s.window && s.uniqueId == uniqueId)
            return s.window;
    return nullptr;
}

QObject* Call_Popup_Registry::Window(int slot) const
{
    return slot >= 0 && slot < kSlots ? m_slots[size_t(slot)].window.data() : nullptr;
}

int Call_Popup_Registry::Open_Count() const
{
    int n = 0;
    for (const Slot& s : m_slots)
        n += s.window ? 1 : 0;
    return n;
}

} // namespace ModuleCallManuplate
