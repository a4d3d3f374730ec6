/*
 * Adapts the intake's order-creation interface to the order and scheduler modules, handing each
 * call on with the context and offset stored at construction.
 */
#include "CallOrderCreation.h"

#include "ModuleScheduler.h"

Call_Order_Creation::Call_Order_Creation(ModuleOrderManuplate::Order_Creation_Context context,
                                         ModulePreferences::Target_Time_Offset_Record offset)
    : m_context(std::move(context)), m_offset(offset)
{
}

long Call_Order_Creation::Global_Add_New_Order(long customer, const QDate& actionDate, const QDateTime& targetDate,
                                               int hour, int minute, int courier, int orderType,
                                               const QString& tableCode, long commonSequence, bool defaultLines)
{
    // Only the day of the target goes on from here; its time of day is dropped, and the hour and
    // minute arguments carry the time instead.
    QDate target = targetDate.date();
    long common = commonSequence;
    return ModuleOrderManuplate::Global_Add_New_Order(m_context, customer, actionDate, target, hour, minute, courier,
                                                      orderType, tableCode, common, defaultLines);
}

QDateTime Call_Order_Creation::Shift_Business_Date(const QDateTime& when)
{
    return ModuleScheduler::Shift_Business_Date(m_offset, when);
}
