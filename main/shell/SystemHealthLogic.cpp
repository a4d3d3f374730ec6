/*
 * Turns the reported link, router and database states into service rows, three icons and a list of
 * notices. Display_Health_Status is the periodic entry: it sets the rows, derives the icons,
 * raises or clears the alarms and posts the start-up notices once. Every notice goes through
 * Show_System_Message, which may open the info page and start the countdown that Tick_Counter runs
 * down. Until the start-up hold ends, notices are collected without opening the page. Layout_Cards
 * must run before Close_Box_At can find a notice, as it stores the close box positions. Changes
 * reach the widget through the two optional callbacks.
 */
#include "SystemHealthLogic.h"

#include "AppContext.h"
#include "Database.h"
#include "ModulePreferences.h"
#include "Regional.h"

#include <algorithm>

namespace {

const char* const kServiceNames[SystemHealthLogic::kServices] = {
    "Ordolin", "Hostrel", "Zestro", "E-posta Yönlendirici", "Web Dinleyici", "SMS Bilgilendirme",
};

constexpr int kBlinkWrap = 32000;
constexpr int kMinBodyHeight = 84;
constexpr int kCardGap = 29;

const QString kPlace = QStringLiteral("Display_Health_Status()");

bool odd(int n)
{
    return n % 2 != 0;
}

} // namespace

QString SystemHealthLogic::Service_Name(int row)
{
    return row >= 0 && row < kServices ? QString::fromUtf8(kServiceNames[row]) : QString();
}

QString SystemHealthLogic::State_Text(int state)
{
    switch (state) {
    case Not_Running:
        return QStringLiteral("Bağlantı yok /Çalışmıyor");
    case Not_Started:
        return QStringLiteral("Başlatılmadı");
    case Running:
        return QStringLiteral("Bağlı Çalışıyor");
    default:
        return QStringLiteral("Durum Bilinmiyor");
    }
}

QString SystemHealthLogic::Service_Text(int row) const
{
    if (row < 0 || row >= kServices)
        return {};
    // A detail text, when there is one, takes the place of the state's standard text.
    return m_details[size_t(row)].isEmpty() ? State_Text(m_states[size_t(row)]) : m_details[size_t(row)];
}

SystemHealthLogic::Settings SystemHealthLogic::From_Context(const AppContext& ctx)
{
    Settings s;
    // The services count as running here only on the terminal whose ID the preferences name.
    s.Runs_Services = ctx.Terminal_ID == ctx.Decoded.Services_Terminal_ID;
    s.Autostart_Sonexa = ctx.Decoded.Autostart_Sonexa;
    s.Run_Zestro_As_Service = ctx.Decoded.Run_Zestro_As_Service;
    s.SMS_Information_Enabled = ctx.Decoded.SMS_Information_Enabled;
    s.Last_Backup = ModulePreferences::Get_Preference(ctx.Prefs, 11);
    return s;
}

// The recovery timer's clock looks up m_env through `this` at each call, so it follows the
// injected clock; the object cannot be copied, which keeps that pointer valid for its owner.
SystemHealthLogic::SystemHealthLogic(Settings settings, Environment env)
    : m_settings(std::move(settings)), m_env(std::move(env)), m_recovery([this] {
          return m_env.Now ? m_env.Now() : QDateTime::currentDateTime();
      })
{
}

QDate SystemHealthLogic::today() const
{
    return (m_env.Now ? m_env.Now() : QDateTime::currentDateTime()).date();
}

void SystemHealthLogic::log(const QString& text) const
{
    if (m_env.Write_Log)
        m_env.Write_Log(kPlace, 0, text);
}

void SystemHealthLogic::noticesChanged()
{
    if (Notices_Changed)
        Notices_Changed();
}

void SystemHealthLogic::setPage(bool open)
{
    // Page_Changed is called on a real change only, so callers may open an open page or close a
    // closed one freely.
    if (m_pageOpen == open)
        return;
    m_pageOpen = open;
    if (Page_Changed)
        Page_Changed();
}

// ---- Redraw ---------------------------------------------------------------------------------

void SystemHealthLogic::Display_Health_Status(const Link_State& link, bool webOrderingConnected,
                                              const Message_Router::Router_Report& mail, const QString& webSlowness)
{
    const bool servicesHere = m_settings.Runs_Services && !m_settings.Run_Zestro_As_Service;
    auto& s = m_states;
    // Without the host link nothing can be said of the device, so its row reads Unknown rather
    // than Not_Running.
    s[0] = link.Host_Link_Connected ? (link.Host_Device_Plugged ? Running : Not_Running) : Unknown;
    s[1] = link.Host_Link_Connected ? Running : Not_Running;
    s[2] = servicesHere && m_settings.Autostart_Sonexa ? (webOrderingConnected ? Running : Not_Running) : Not_Started;
    // The mail router reports its own state (the old panel always showed it as not started).
    using Report = Message_Router::Router_Report;
    // The details are cleared on every redraw; otherwise an old failure text would hide the state
    // of a service that has recovered.
    m_details.fill(QString());
    // Running but slow or owing an upload, or not connected and trying its login again.
    if (s[2] == Running || s[2] == Not_Running)
        m_details[2] = webSlowness;
    // Off, or services that do not run here, reads as not started. Any other kind than Running
    // counts as not running, which makes the services icon blink.
    s[3] = !servicesHere || mail.kind == Report::Off ? Not_Started
           : mail.kind == Report::Running            ? Running
                                                     : Not_Running;
    if (s[3] == Not_Running) // the failure reads " Hata (number) : description"
        m_details[3] = mail.kind == Report::Stopped ? QStringLiteral("Durduruldu") : mail.failure.trimmed();
    s[4] = Not_Started;
    s[5] = servicesHere && m_settings.SMS_Information_Enabled ? Running : Not_Started;

    // The counter moves once per redraw and its parity drives the blinking; the wrap keeps it from
    // growing without end.
    m_blink = m_blink >= kBlinkWrap ? 0 : m_blink + 1;
    const Icon blinking = odd(m_blink) ? Icon::Disabled : Icon::Error;

    if (s[0] == Running && s[1] == Running) {
        m_schema.detection = Icon::Ok;
        // The flag, not the list, tells whether the alarm was raised. A user who closes the notice
        // by hand does not get it again until both rows have run and one has failed anew.
        if (m_alarmPosted) {
            m_alarmPosted = false;
            Clear_System_Message(Call_Detection_Alarm);
        }
    } else {
        m_schema.detection = blinking;
        if (!m_alarmPosted) {
            m_alarmPosted = true;
            Show_System_Message(Error, Call_Detection_Alarm, QStringLiteral("Hostrel / Ordolin"),
                                QStringLiteral("Çağrı tanımlama sistemi araçları Hostrel ve/veya Ordolin bağlı ve "
                                               "çalışır durumda değil. Çağrılar algılanamıyor."));
        }
    }

    // Rows 0 and 1 belong to the detection icon, so the count starts at row 2. With nothing
    // started the icon is grey; one failing service makes it blink even beside running ones; a mix
    // of running and not started is Ok.
    const bool nothingStarted = std::all_of(s.begin() + 2, s.end(), [](int v) { return v == Not_Started || v == Unknown; });
    const bool oneFailing = std::any_of(s.begin() + 2, s.end(), [](int v) { return v == Not_Running; });
    m_schema.services = nothingStarted ? Icon::Disabled : oneFailing ? blinking : Icon::Ok;

    // The database is checked before the notice icon is set, so a new database alarm counts in
    // this redraw. The start-up notices follow the icon and count from the next one.
    checkDatabase();
    // Even counts give Error here as in `blinking`, so the icons turn red in the same redraws.
    m_schema.notices = m_notices.empty() || odd(m_blink) ? Icon::Ok : Icon::Error;

    if (!m_startNoticesPosted) {
        // Set before posting, so that a callback which redraws cannot post the notices a second
        // time.
        m_startNoticesPosted = true;
        postStartNotices();
    }
}

QString SystemHealthLogic::Backup_Reminder_Text(const QDate& lastBackup)
{
    return QStringLiteral("Veri tabanınız, ") + Regional::Short_Date(lastBackup)
           + QStringLiteral(" tarihinden beri yedeklenmiyor. Veri tabanınızı en geç bir hafta aralıkla yedeklemeniz "
                            "tavsiye edilir. Yedekleme için 'Araçlar' menüsünde bulunan 'Veri Tabanı Yedekleme' "
                            "fonksiyonunu kullanabilirsiniz.");
}

QString SystemHealthLogic::Due_Schedules_Text(long count)
{
    return QStringLiteral("Bu gün için hazırlanmayı bekleyen toplam ") + QString::number(count)
           + QStringLiteral(" adet çizelgeli siparişiniz var. Araçlar menüsünde bulunan 'Çizelge (Periyodik Sipariş) "
                            "Oluşturma' fonksiyonu ile siparişlerinizi oluşturmayı unutmayın.");
}

QString SystemHealthLogic::Forward_Orders_Text(long count)
{
    return QStringLiteral("Bu gün için hazırlanmayı bekleyen toplam ") + QString::number(count)
           + QStringLiteral(" adet ileri teslim tarihli siparişiniz var. Sipariş listesini 'Hedef Teslim Listesi' "
                            "seçeneği ile oluşturup söz konusu siparişleri listeleyebilirsiniz.");
}

// Counts the orders below status 8 that are due on the given day and were entered for a later date
// than their action date. The caller must have checked m_env.Db; a null result counts as 0.
long SystemHealthLogic::forwardOrderCount(const QDate& day)
{
    const QVariant count = m_env.Db->scalar(QStringLiteral("SELECT COUNT(ORH_Sequence) AS CNT FROM ORDERS_H "
                                                           "WHERE ORH_Status < 8 "
                                                           "AND   ORH_Target_Date > ORH_Action_Date "
                                                           "AND   ORH_Target_Date = ?"),
                                            {m_env.Db->dialect().bindDate(day)});
    return count.isNull() ? 0 : long(count.toLongLong());
}

void SystemHealthLogic::checkDatabase()
{
    if (!m_env.Db)
        return;
    try {
        m_env.Db->scalar(QStringLiteral("SELECT 1"));
    } catch (const DbError& e) {
        // Log line and notice come only when the state changes: repeated failures stay silent
        // until the query has succeeded once, which clears the alarm and arms it again.
        if (!m_databaseAlarm) {
            m_databaseAlarm = true;
            log(e.detail().isEmpty() ? e.message() : e.message() + QLatin1Char(' ') + e.detail());
            Show_System_Message(Error, Database_Alarm, QStringLiteral("Veri Tabanı"), e.message(), true);
        }
        return;
    }
    if (m_databaseAlarm) {
        m_databaseAlarm = false;
        log(QStringLiteral("Veri tabanı yeniden yanıt veriyor."));
        Clear_System_Message(Database_Alarm);
    }
}

void SystemHealthLogic::postStartNotices()
{
    const QDate day = today();

    const QDateTime lastBackup = ModulePreferences::Preference_Date_Value(m_settings.Last_Backup);
    // A backup of 1 March is 7 days old on 8 March and brings no reminder; on 9 March it is 8 days
    // old and does. A stored value that is no valid date brings none either.
    if (lastBackup.isValid() && lastBackup.date().daysTo(day) >= 8)
        Show_System_Message(Warning, Backup_Reminder, QStringLiteral("Yedekleme Uyarısı"),
                            Backup_Reminder_Text(lastBackup.date()), true);

    // The redraw runs inside the timer tick: a failing count is logged and its notice skipped.
    if (m_env.Count_Due_Schedules) {
        try {
            const long due = m_env.Count_Due_Schedules(day);
            if (due > 0)
                Show_System_Message(Information, Due_Schedules, QStringLiteral("Bekleyen Çizelgeli Siparişler"),
                                    Due_Schedules_Text(due), true);
        } catch (const DbError& e) {
            log(e.message());
        }
    }

    // This count has its own try block, so a failure in the schedule count above does not suppress
    // it.
    if (m_env.Db) {
        try {
            const long forward = forwardOrderCount(day);
            if (forward > 0)
                Show_System_Message(Information, Other, QStringLiteral("İleri Teslim Tarihli Siparişler"),
                                    Forward_Orders_Text(forward), true);
        } catch (const DbError& e) {
            log(e.message());
        }
    }
}

// ---- Ticks ----------------------------------------------------------------------------------

bool SystemHealthLogic::Check_Transactions()
{
    // Without a database the recovery timer is not called, so such ticks do not count towards its
    // next pass.
    if (!m_env.Db)
        return false;
    try {
        return m_recovery.Check_Transactions(*m_env.Db, m_env.Books, [this](const QString& text) {
            if (m_env.Write_Log)
                m_env.Write_Log(QStringLiteral("Recover_Operations()"), 0, text);
        });
    } catch (const DbError& e) {
        if (m_env.Write_Log)
            m_env.Write_Log(QStringLiteral("Check_Transactions()"), 0, e.message());
        return false;
    }
}

void SystemHealthLogic::Tick_Counter()
{
    // A countdown at 0 is idle. From 10, nine ticks only count down and the tenth acts: the first
    // countdown to run out ends the start-up hold and leaves the page as it is, later ones close
    // the page.
    if (m_countdown <= 0)
        return;
    if (--m_countdown > 0)
        return;
    if (m_hold)
        m_hold = false;
    else
        setPage(false);
}

// ---- Notices --------------------------------------------------------------------------------

bool SystemHealthLogic::Show_System_Message(quint8 type, quint8 id, const QString& caption, const QString& message,
                                            bool showAtOnce)
{
    // Making room before the insertion keeps the list at 65 at most. New notices go to the end, so
    // the first match is the oldest; should every entry be the alarm, the first one goes.
    if (int(m_notices.size()) >= kMaxNotices) {
        // The list keeps its last 65; the alarm stays while call detection is down.
        auto oldest = std::find_if(m_notices.begin(), m_notices.end(),
                                   [](const Notice& n) { return n.id != Call_Detection_Alarm; });
        m_notices.erase(oldest == m_notices.end() ? m_notices.begin() : oldest);
    }
    // The close box keeps its default of -1, so Close_Box_At passes over this notice until the
    // next layout.
    m_notices.push_back({type, id, caption, message});
    noticesChanged();
    // The notice is already in the list here; the result tells only whether the page was opened
    // for it.
    if (m_hold || !showAtOnce)
        return false;
    setPage(true);
    m_countdown = kCountdownTicks;
    return true;
}

void SystemHealthLogic::Clear_System_Message(quint8 id)
{
    m_notices.erase(std::remove_if(m_notices.begin(), m_notices.end(), [id](const Notice& n) { return n.id == id; }),
                    m_notices.end());
    noticesChanged();
}

void SystemHealthLogic::Clear_System_Message_by_Index(int index)
{
    if (index < 0 || index >= int(m_notices.size()))
        return;
    // Later notices move up by one, so an index taken before this call no longer fits them.
    m_notices.erase(m_notices.begin() + index);
    noticesChanged();
}

// ---- Info page ------------------------------------------------------------------------------

void SystemHealthLogic::Open_Info_Page()
{
    setPage(true);
    // Set even when the page is already open, so another click gives it ten more ticks.
    m_countdown = kCountdownTicks;
}

void SystemHealthLogic::Close_Info_Page()
{
    // The countdown runs on; when it ends, closing the closed page again has no effect.
    setPage(false);
}

void SystemHealthLogic::Focus_Lost()
{
    setPage(false);
    m_countdown = 0;
    // The hold ends with the first countdown; a stopped one must not keep it for the run.
    m_hold = false;
}

// ---- Notice list layout ---------------------------------------------------------------------

QStringList SystemHealthLogic::Wrap_Text(const QString& text, int maxWidth, const Width_Of& width)
{
    QStringList lines;
    QString line;
    for (const QChar ch : text) {
        line += ch;
        // At one unit per character and a width of 5, "ab cdefgh" gives "ab ", "cdefg" and "h".
        // The size test keeps a single character wider than the line from looping forever: with
        // two or more, each cut takes at least one off. Blanks stay at the end of their line, even
        // one that is itself too wide.
        while (line.size() > 1 && width(line) > maxWidth) {
            const qsizetype blank = line.lastIndexOf(u' ');
            // After the last blank; a run without one is broken where it stands.
            const qsizetype cut = blank >= 0 ? blank + 1 : line.size() - 1;
            lines << line.left(cut);
            line = line.mid(cut);
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

std::vector<SystemHealthLogic::Card> SystemHealthLogic::Layout_Cards(const Width_Of& width, int& listHeight)
{
    std::vector<Card> cards;
    cards.reserve(m_notices.size());
    int top = 0;
    listHeight = 0;
    for (Notice& n : m_notices) {
        Card c;
        c.top = top;
        c.lines = Wrap_Text(n.message, kWrapWidth, width);
        // Three lines need 3 * 16 + 32 = 80 and are raised to 84; four need 96. An empty message
        // has no lines and also gets 84.
        c.bodyHeight = std::max(kMinBodyHeight, int(c.lines.size()) * kLineHeight + 32);
        n.closeLeft = kCloseBoxLeft;
        n.closeTop = top + 1;
        listHeight = top + c.bodyHeight + 28;
        // The next card starts one pixel below the height just reported: after a first card of 84
        // the list is 112 high and the second top is 113.
        top += c.bodyHeight + kCardGap;
        cards.push_back(std::move(c));
    }
    return cards;
}

int SystemHealthLogic::Close_Box_At(int x, int y) const
{
    for (int i = 0; i < int(m_notices.size()); ++i) {
        const Notice& n = m_notices[i];
        if (n.closeLeft < 0)
            continue;
        // Positions come from the last layout, so after a notice is removed the cards must be laid
        // out again before a point is tested. With both edges included, x matches from 308 to 332.
        if (x >= n.closeLeft && x <= n.closeLeft + kCloseBoxSize && y >= n.closeTop && y <= n.closeTop + kCloseBoxSize)
            return i;
    }
    return -1;
}
