/*
 * Builds the intake's settings from the program context and tracks which call window sits in which
 * slot. The settings are copied once, so later changes in the context do not reach an environment
 * already made, while logging and recounting use the live context. A slot number comes from
 * First_Free, is filled by Take and is emptied by ReleasePopupSlot.
 */
#include "ModuleCallManuplate.h"

#include "ModuleGeneral.h"
#include "ModulePreferences.h"
#include "PravikContext.h"

namespace ModuleCallManuplate {

Environment Environment_Of(PravikContext& ctx)
{
    Environment env;
    env.Call_Definition_Behavior = ctx.Decoded.Call_Definition_Behavior;
    env.Auto_Order_On_Call = ctx.Decoded.Auto_Order_On_Call;
    env.Defined_Call_Popup = ctx.Decoded.Defined_Call_Popup;
    env.Auto_Customer_Region = ModulePreferences::Get_Preference(ctx.Prefs, 114);
    env.Terminal_ID = ctx.Terminal_ID;
    env.Log = [&ctx](const QString& place, long number, const QString& text) {
        ModuleGeneral::Write_Log(ctx, place, number, text);
    };
    env.Refresh_Customer_Count = [&ctx] { ModuleGeneral::Refresh_Record_Counts(ctx, 2); };
    return env;
}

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
    // Overwrites whatever the slot held; the -1 of a full table was turned away above.
    m_slots[size_t(slot)] = {window, uniqueId};
}

void Call_Popup_Registry::ReleasePopupSlot(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    // Clears only the entry; the window itself is not closed.
    m_slots[size_t(slot)] = {};
}

QObject* Call_Popup_Registry::Find(const QString& uniqueId) const
{
    // A destroyed window leaves its identifier behind, so without the window test a stale slot
    // could hide a later live one.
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
    // Counted afresh, since a destroyed window empties its slot without a call here.
    int n = 0;
    for (const Slot& s : m_slots)
        n += s.window ? 1 : 0;
    return n;
}

} // namespace ModuleCallManuplate
