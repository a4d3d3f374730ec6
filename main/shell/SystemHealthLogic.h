#pragma once

#include "MessageRouter.h"
#include "ModuleCheckIntegrations.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

struct AppContext;
class Database;

// The health and notice panel without its widget: the notice list, the state of the six
// services, the schema's icons, the call-detection alarm, the hold and countdown of the info
// page, the start-up notices and the tick counter of the journal's recovery pass.
// Needs QtCore/QtSql only; every call comes on the thread that owns the connection.
class SystemHealthLogic
{
public:
    // Notice types and the colours they are drawn in.
    enum Notice_Type : quint8 { Error = 0, Warning = 1, Information = 2 };
    // Identifiers by which notices are removed; every other notice carries 0.
    enum Notice_Id : quint8 {
        Other = 0,
        Due_Schedules = 3,
        Call_Detection_Alarm = 128,
        Backup_Reminder = 129,
        Database_Alarm = 130
    };

    struct Notice {
        quint8 type = Information;
        quint8 id = Other;
        QString caption;
        QString message;
        // Where the card's close box was last drawn (its top left, list coordinates); -1 before.
        int closeLeft = -1;
        int closeTop = -1;
    };

    static constexpr int kMaxNotices = 65;
    static constexpr int kCountdownTicks = 10;

    // Service rows: 0 the caller-ID device, 1 the caller-ID host program, 2 the web ordering
    // router, 3 the mail router, 4 the web listener, 5 the SMS status messages.
    static constexpr int kServices = 6;
    enum Service_State : int { Not_Running = -1, Not_Started = 0, Running = 1, Unknown = 2 };
    static QString Service_Name(int row);
    static QString State_Text(int state);
    // The text under a service's name: its state's, or what the router said of itself (a
    // stopped or failing mail router).
    QString Service_Text(int row) const;

    enum class Icon { Ok, Disabled, Error };
    struct Schema {
        Icon detection = Icon::Ok; // icon 1, call detection
        Icon services = Icon::Ok;  // icon 2, automation services
        Icon notices = Icon::Ok;   // icon 3; with Error the notice count is written over it
    };

    // What the run fixes at start-up.
    struct Settings {
        bool Runs_Services = false;          // this workstation is the one of preference 200
        bool Autostart_Sonexa = false;       // preference 223
        bool Run_Zestro_As_Service = false;  // preference 227
        bool SMS_Information_Enabled = false; // preference 900
        QString Last_Backup;                 // preference 11 as stored
    };
    static Settings From_Context(const AppContext& ctx);

    // What the panel needs of the program; tests put their own clock and counters in.
    struct Environment {
        std::function<QDateTime()> Now; // the current time; the machine's clock when empty
        Database* Db = nullptr;         // the forward-dated orders and the recovery pass
        // The number of schedules due on a day; throws DbError on failure. Without it no
        // notice of due schedules is posted.
        std::function<long(const QDate&)> Count_Due_Schedules;
        ModuleCheckIntegrations::Recovery_Books* Books = nullptr;
        // The program log (place, number, text).
        std::function<void(const QString&, long, const QString&)> Write_Log;
    };

    // The link to the caller-ID host as its call list reports it.
    struct Link_State {
        bool Host_Link_Connected = false;
        bool Host_Device_Plugged = false;
    };

    SystemHealthLogic(Settings settings, Environment env);
    SystemHealthLogic(const SystemHealthLogic&) = delete;
    SystemHealthLogic& operator=(const SystemHealthLogic&) = delete;

    // ---- Operations of the main window ----

    // Works out the service states and the schema, raises or removes the call-detection
    // alarm and, on the first call, posts the start-up notices. A start-up notice whose
    // query fails is logged and skipped. The database is asked once (which opens a lost
    // connection again): while it does not answer an error notice says why and the notice
    // icon blinks red; it goes, with a log line, once the database answers again.
    // The mail router's row follows what the router reports: running, stopped by hand, or
    // failing with its last failure; "not started" when it never started or runs elsewhere.
    // The web router's row says `webSlowness` under its name while it runs or fails (not while it
    // is not started) and the text is set.
    void Display_Health_Status(const Link_State& link, bool webOrderingConnected,
                               const Message_Router::Router_Report& mail = {}, const QString& webSlowness = {});
    // One timer tick of the recovery pass: it runs on the 601st call and every 601st after.
    // Returns true when it ran. A failing pass is logged.
    bool Check_Transactions();
    // The countdown of an info page opened at once or by a click.
    void Tick_Counter();

    // ---- Notices ----

    // Adds a notice after the last one. A full list drops its oldest notice other than the
    // call-detection alarm first. Opens the info page for ten ticks when `showAtOnce` is set
    // and the start-up hold is over; returns true then.
    bool Show_System_Message(quint8 type, quint8 id, const QString& caption, const QString& message,
                             bool showAtOnce = false);
    // Removes every notice with this identifier.
    void Clear_System_Message(quint8 id);
    // Removes the notice at this position; nothing for a position outside the list.
    void Clear_System_Message_by_Index(int index);

    // ---- The info page ----

    // A click on the schema: the page opens with a countdown of ten ticks.
    void Open_Info_Page();
    // A click on the page or a double-click on the list.
    void Close_Info_Page();
    // The panel lost the focus: the page closes and the countdown stops.
    void Focus_Lost();

    // ---- Drawing the notice list ----

    using Width_Of = std::function<int(const QString&)>;
    static constexpr int kWrapWidth = 315;
    static constexpr int kLineHeight = 16;
    // Breaks a message into lines at most `maxWidth` wide: after the last blank that fits,
    // or inside a run without blanks that is wider than a line by itself.
    static QStringList Wrap_Text(const QString& text, int maxWidth, const Width_Of& width);

    struct Card {
        int top = 0;        // list coordinates
        int bodyHeight = 0; // the wrapped text's height plus 32, at least 84
        QStringList lines;
    };
    static constexpr int kCloseBoxLeft = 308;
    static constexpr int kCloseBoxSize = 24;
    // Lays the cards out oldest first, stores each close box in its notice and gives the
    // height the list needs.
    std::vector<Card> Layout_Cards(const Width_Of& width, int& listHeight);
    // The notice whose close box holds the point (edges included); -1 for none.
    int Close_Box_At(int x, int y) const;

    // ---- State ----

    const std::vector<Notice>& Notices() const { return m_notices; }
    const std::array<int, kServices>& Service_States() const { return m_states; }
    const Schema& schema() const { return m_schema; }
    bool Info_Page_Open() const { return m_pageOpen; }
    bool Hold() const { return m_hold; }
    int Countdown() const { return m_countdown; }
    bool Alarm_Posted() const { return m_alarmPosted; }
    bool Database_Alarm_Posted() const { return m_databaseAlarm; }

    // Called after the notice list or the page changed, so that the widget redraws.
    std::function<void()> Notices_Changed;
    std::function<void()> Page_Changed;

    // The texts of the panel's own notices.
    static QString Backup_Reminder_Text(const QDate& lastBackup);
    static QString Due_Schedules_Text(long count);
    static QString Forward_Orders_Text(long count);

private:
    QDate today() const;
    void log(const QString& text) const;
    void noticesChanged();
    void setPage(bool open);
    void postStartNotices();
    long forwardOrderCount(const QDate& day);
    void checkDatabase();

    Settings m_settings;
    Environment m_env;
    ModuleCheckIntegrations::Recovery_Timer m_recovery;
    std::vector<Notice> m_notices;
    std::array<int, kServices> m_states{};
    std::array<QString, kServices> m_details; // empty: the state's own text
    Schema m_schema;
    bool m_pageOpen = false;
    bool m_hold = true;
    int m_countdown = kCountdownTicks;
    bool m_alarmPosted = false;
    bool m_databaseAlarm = false;
    bool m_startNoticesPosted = false;
    int m_blink = 0;
};
