#pragma once

#include "ModuleCallManuplate.h"
#include "ModuleOrderManuplate.h"
#include "ModulePreferences.h"

// The intake's automatic orders made by the program's order creation, inside the intake's
// transaction, with the target time moved by the configured offset.
class Call_Order_Creation : public ModuleCallManuplate::Order_Creation
{
public:
    Call_Order_Creation(ModuleOrderManuplate::Order_Creation_Context context,
                        ModulePreferences::Target_Time_Offset_Record offset);

    long Global_Add_New_Order(long customer, const QDate& actionDate, const QDateTime& targetDate, int hour, int minute,
                              int courier, int orderType, const QString& tableCode, long commonSequence,
                              bool defaultLines) override;
    QDateTime Shift_Business_Date(const QDateTime& when) override;

private:
    ModuleOrderManuplate::Order_Creation_Context m_context;
    ModulePreferences::Target_Time_Offset_Record m_offset;
};
