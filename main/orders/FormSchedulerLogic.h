#pragma once

#include "ModuleOrderManuplate.h"
#include "ModulePreferences.h"
#include "ModuleScheduler.h"
#include "ScheduleTexts.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace ModuleLocalization {
struct Localization;
}

// The periodic-order dialog without its window: the due list of a processing date, the
// parameters of the run (order and delivery time, courier or dispatch group) and the run
// itself, driven by the one step button. QtCore/QtSql only.
class FormSchedulerLogic
{
public:
    struct Environment {
        ModuleOrderManuplate::Order_Creation_Context Creation; // connection, terminal, modes
        ModulePreferences::Target_Time_Offset_Record Target_Offset;
        bool Console_Mode = false;
        // The selector's entries: couriers, or dispatch groups in dispatch-group mode.
        QString Selector_Source;
        QString Selector_First_Code;
        const ModuleLocalization::Localization* Profile = nullptr; // units; none: "--"
        // The period text of a line (period, timing).
        std::function<QString(int period, int timing)> Describe = ScheduleTexts::Describe;
        std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    };

    enum class Step { Due_List, Parameters, Running, Done, Closed };

    // One row of the due list, as shown.
    struct Due_Row {
        QString Number;
        QString Customer; // code "-" name; equal neighbours merge
        QString Item;
        QString Quantity;
        QString Period;
        QString Last_Order;  // "--" when none
        QString Last_Action; // "--" when none
    };

    explicit FormSchedulerLogic(Environment env);
    const Environment& environment() const { return m_env; }

    // Proposes the dates, chooses "each customer's own" and reads the list due today.
    void Load();

    static QString Status_Nothing_Due();
    QString Status_Text() const;
    QString Button_Caption() const;
    bool Button_Enabled() const { return m_buttonEnabled; }
    Step Current_Step() const { return m_step; }
    std::vector<Due_Row> Due_Rows() const;
    long Due_Count() const { return long(m_state.Due_Schedules.size()); }

    // The texts of the date boxes.
    QString Order_Date_Text() const { return m_orderText; }
    QString Delivery_Date_Text() const { return m_deliveryText; }
    QString Processing_Date_Text() const { return m_processingText; }
    QString Created_Orders_Text() const { return m_createdText; }

    // A new processing date: a date reads the list again (true); anything else keeps it.
    bool Set_Processing_Date(const QString& text);
    // The order and delivery boxes: the button is enabled exactly when the box holds a date.
    void Set_Order_Date(const QString& text);
    void Set_Delivery_Date(const QString& text);

    // The three choices: 0 none, 1 the chosen entry for all, 2 each customer's own.
    std::array<QString, 3> Choice_Captions() const;
    void Choose(int choice);
    int Choice() const { return m_choice; }
    bool Selector_Enabled() const { return m_choice == 1; }
    bool Delivery_Date_Enabled() const { return m_choice != 2; }
    // The value handed to the run: 0, -1 or the selector's key as a number.
    long Courier_Value(const QString& selectorValue) const;

    // What the step button does now.
    enum class Action { Show_Parameters, Run, Close };
    // Moves to the next step and tells the window what to do; Run enters the running step,
    // after which the window calls Run().
    Action Press();
    // Makes the orders; the callbacks report progress and each created order (the created
    // orders' text grows by ", " and the number).
    std::vector<long> Run(const QString& selectorValue, const ModuleScheduler::Run_Callbacks& callbacks = {});
    // Empties the due list.
    void Unload();

    // "dd.MM.yyyy" with an optional "HH:mm" (or "HH:mm:ss"); also "d.M.yyyy".
    static std::optional<QDateTime> Parse_Date(const QString& text);
    static QString Date_Time_Text(const QDateTime& when);

private:
    void readDue(const QDate& day);

    Environment m_env;
    ModuleScheduler::Scheduler_State m_state;
    Step m_step = Step::Due_List;
    QString m_orderText;
    QString m_deliveryText;
    QString m_processingText;
    QString m_createdText;
    int m_choice = 2;
    bool m_buttonEnabled = true;
};
