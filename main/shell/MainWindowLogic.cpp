/*
 * Holds the main window's decisions as plain functions and three small state classes, with no
 * widget involved. Inputs_Of gathers rights and preferences from the context, and the panel, menu
 * and sub-menu functions derive from that one struct what is shown and enabled. Slider_State,
 * Panel_Switch and Main_Timer keep the state between mouse events, panel changes and ticks.
 * Effects on the outside go through hooks, which are tested before use so that a caller may leave
 * them empty; the update check alone writes to the database.
 */
#include "MainWindowLogic.h"

#include "DbError.h"
#include "ModulePreferences.h"
#include "PravikContext.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace MainWindowLogic {

// The captions stand in the order of the Panel enum, so a new panel needs its caption at the same
// position. A number outside the enum gives an empty string.
QString Panel_Caption(int panel)
{
    static const char* const captions[kPanels] = {
        "Çağrılar", "Siparişler", "Stok", "Kasa", "Cari Hesaplar", "Rapor ve Analizler", "Toplu Sevkiyat",
        "Otomasyon Servisleri", "Tanımlar ve Ayarlar"};
    return panel >= 0 && panel < kPanels ? QString::fromUtf8(captions[panel]) : QString();
}

// Takes a snapshot: a right or preference changed in the context later has no effect on panels and
// menus until this is called again.
Panel_Inputs Inputs_Of(const PravikContext& ctx)
{
    Panel_Inputs in;
    in.Rights = ctx.Module_Rights;
    in.Console = ctx.Is_Console_Mode;
    in.MassDispatch_Mode = ctx.Decoded.MassDispatch_Mode;
    in.Terminal_ID = ctx.Terminal_ID;
    in.Services_Terminal_ID = ctx.Decoded.Services_Terminal_ID;
    in.Autostart_Sonexa = ctx.Decoded.Autostart_Sonexa;
    in.Run_Zestro_As_Service = ctx.Decoded.Run_Zestro_As_Service;
    in.Autostart_Mail_Router = ctx.Decoded.Autostart_Mail_Router;
    return in;
}

// Rights and panels are numbered differently: from Stock on, the right's number is the panel's
// plus one, so Stock (2) needs right 3 and Settings (8) needs right 9. The calls panel stays off
// whatever the rights say.
Panel_Set Enabled_Panels(const Panel_Inputs& in)
{
    const auto& r = in.Rights;
    Panel_Set p{};
    p[Calls] = false;
    p[Orders] = r[1];
    p[Stock] = r[3];
    p[Cash] = r[4];
    p[Customers] = r[5];
    p[Reports] = r[6];
    p[MassDispatch] = in.MassDispatch_Mode && r[7];
    // Needs the right, the normal mode, the terminal named for the services, and at least one
    // service this program has to start itself. With Autostart_Sonexa and Run_Zestro_As_Service
    // both set, the first reason falls away and only Autostart_Mail_Router can still enable the
    // panel.
    p[Services] = r[8] && !in.Console && in.Terminal_ID == in.Services_Terminal_ID &&
                  ((in.Autostart_Sonexa && !in.Run_Zestro_As_Service) || in.Autostart_Mail_Router);
    p[Settings] = r[9];
    return p;
}

// The result 0 is the calls panel's number, which Enabled_Panels leaves off, so for its sets 0
// means that no panel below Settings is enabled. An operator with the settings right alone gets 0
// too.
int Start_Panel(const Panel_Set& enabled)
{
    for (int i = 0; i < Settings; ++i)
        if (enabled[size_t(i)])
            return i;
    return 0;
}

QString Period_Caption(int tab, int period)
{
    static const char* const captions[2][6] = {
        {"     Son 1 Saat", "     Son 4 Saat", "     Bugün (Tüm gün)", "     Son 2 Gün", "     Son 7 Gün", "     Son 30 Gün"},
        {"     Sonraki 1 Saat", "     Sonraki 4 Saat", "     Bugün (Tüm gün)", "     Sonraki 2 Gün", "     Sonraki 7 Gün",
         "     Sonraki 30 Gün"},
    };
    if (tab < 0 || tab > 1 || period < 0 || period > 5)
        return QString();
    return QString::fromUtf8(captions[tab][period]);
}

// Only buttons 0 and 3 start a group. The empty text for the others is what tells
// MainSubMenus::Build to add no header.
QString Period_Group_Caption(int tab, int period)
{
    if (tab < 0 || tab > 1)
        return QString();
    if (period == 0)
        return QStringLiteral("Bu gün");
    if (period == 3)
        return tab == 0 ? QStringLiteral("Önceki günler") : QStringLiteral("Sonraki günler");
    return QString();
}

// The index names the button's slot in its panel, the target is what its command receives, and the
// two often differ: stock button 4 has target 0, settings button 0 has target 5. Indexes must stay
// below MainSubMenus::kButtons and be unique within a panel, because the widgets are stored by
// them.
std::vector<Sub_Menu_Button> Sub_Menu(int panel, const Panel_Inputs& in)
{
    auto button = [](const char* group, const char* caption, int index, int target, bool shown = true,
                     bool enabled = true) {
        return Sub_Menu_Button{QString::fromUtf8(group), QString::fromUtf8(caption), index, target, shown, enabled};
    };
    // The periods of the stock, cash and dispatch panels.
    auto periods = [&button] {
        return std::vector<Sub_Menu_Button>{button("İşlem Tarih Aralığı", "      Bugün", 0, 0),
                                            button("", "      Son 2 gün", 1, 1), button("", "      Son 7 gün", 2, 2),
                                            button("", "      Son 30 gün", 3, 3)};
    };
    switch (panel) {
    case Orders: {
        std::vector<Sub_Menu_Button> b;
        for (int p = 0; p < 6; ++p)
            b.push_back({Period_Group_Caption(0, p), Period_Caption(0, p), p, p, true, true});
        return b;
    }
    case Stock: {
        std::vector<Sub_Menu_Button> b = periods();
        b.push_back(button("Fatura ve İrsaliye", "     İrsaliye Dökümü", 4, 0, true, true));
        b.push_back(button("", "     Fatura Dökümü", 5, 1, true, true));
        b.push_back(button("", "     Üretim Fişi Oluştur", 6, 6, true, true));
        return b;
    }
    case Cash:
    case MassDispatch: return periods();
    // Both states come from the menu rules, so a button cannot differ from its menu entry. In
    // console mode the scheduler button is still returned, only marked as not shown.
    case Customers: {
        const Menu_State message = Menu_Entry_State(Menu_Entry::Send_Message, in);
        const Menu_State scheduler = Menu_Entry_State(Menu_Entry::Scheduler, in);
        // Button 3 is hidden for good.
        return {button("Sipariş Vermeyenler", "     Son 30+ gündür", 0, 0),
                button("", "     Son 60+ gündür", 1, 1),
                button("", "     Hiç Vermeyenler", 2, 2),
                button("Dökümler", "     Hesap Pusulası", 4, 4),
                button("Yardımcı Uygulamalar", "     Toplu SMS ve E-Posta", 5, 5, message.visible, message.enabled),
                button("", "     Çizelgeli Siparişler", 6, 6, scheduler.visible, scheduler.enabled)};
    }
    case Services:
        return {button("Otomasyon Servisleri", "      Zestro Entegrasyonu", 0, 0),
                button("", "      E-Mail Sip.Yönlendirme", 1, 1),
                button("", "      Web Sit.Entegrasyonu", 2, 2),
                button("", "      SMS Bilgi.Mesajları", 3, 3)};
    // Entries of another mode are returned as hidden instead of being left out, so the numbers of
    // the buttons after them do not shift.
    case Settings:
        return {button("Tanımlamalar", "Ürün ve Hizmet Tanımları", 0, 5),
                button("", "Çalışanlar ve Araçlar", 1, 0),
                button("", "Ambar ve Depo Tanımları", 2, 6),
                button("", "Salon ve Masa Tanımları", 3, 3, in.Console),
                button("Kategoriler", "Bölgeler ve Müşt.Kategorileri", 4, 1),
                button("", "Ürün/Hizmet Departmanları", 5, 2),
                button("", "Toplu Sevkiyat Grupları", 6, 7, in.MassDispatch_Mode),
                button("Ayarlar ve Tercihler", "Ayarlar ve Tercihler", 7, 4)};
    default: return {};
    }
}

std::vector<Sub_Menu_Button> Call_History_Menu()
{
    return {{QStringLiteral("Bu gün"), QStringLiteral("     Son 1 saat"), 0, 0, true, true},
            {QString(), QStringLiteral("     Son 4 saat"), 1, 1, true, true},
            {QString(), QStringLiteral("     Bugün (Tüm gün)"), 2, 2, true, true},
            {QStringLiteral("Önceki günler"), QStringLiteral("      Son 2 gün"), 3, 3, true, true}};
}

bool Sub_Menu_Recolours(int panel)
{
    // The call-history pop-up's buttons are the calls panel's.
    return panel == Calls || panel == Orders || panel == Stock || panel == Cash || panel == MassDispatch;
}

// Stock buttons from 4 on are commands, not periods, so the marker stays beside the period the
// list still shows.
bool Sub_Menu_Marks(int panel, int index)
{
    if (panel == Customers)
        return false;
    return panel != Stock || index <= 3;
}

// Today counts as one of the days, so the offset is one less than the caption's number. Button 2
// ("Son 7 gün") on 10 March gives 4 to 10 March, seven days with both ends.
DateRangeLogic::Range Period_Range(int button, const QDate& today)
{
    static const int back[4] = {0, 1, 6, 29};
    if (button < 0 || button > 3)
        return {};
    return {today.addDays(-back[button]), today};
}

// The first value is visibility, the second whether the entry is enabled. Rights only grey an
// entry; hiding depends on the mode alone: Scheduler is hidden in console mode, Sketch outside it.
Menu_State Menu_Entry_State(Menu_Entry entry, const Panel_Inputs& in)
{
    const auto& r = in.Rights;
    switch (entry) {
    case Menu_Entry::Scheduler: return {!in.Console, r[1]};
    case Menu_Entry::Send_Message: return {true, r[5] || r[8]};
    case Menu_Entry::Designer: return {true, r[9]};
    case Menu_Entry::Sketch: return {in.Console, r[9]};
    case Menu_Entry::Updater: return {true, r[9]};
    case Menu_Entry::Backup: return {true, r[9]};
    case Menu_Entry::Import_Customers_Excel:
    case Menu_Entry::Import_Customers_Xml:
    case Menu_Entry::Import_Customers_VCard: return {true, r[5]};
    case Menu_Entry::Import_Items_Excel: return {true, r[3]};
    case Menu_Entry::Export_Orders: return {true, r[1]};
    case Menu_Entry::Export_Categories: return {true, r[9]};
    }
    return {};
}

// A screen 1000 pixels high gives a ratio of 0.15. The lower bound of 1 prevents a division by
// zero.
Slider_State::Slider_State(int screenHeight) : m_ratio(150.0 / std::max(1, screenHeight)) {}

// A press in the toggle strip changes nothing here; Mouse_Up decides on the toggle from the cursor
// state that the last Mouse_Move left.
void Slider_State::Mouse_Down(int x)
{
    if (x > kToggleWidth) {
        m_dragging = true;
        m_sizing = true;
    }
}

// The ratio changes only during a drag and only when y differs from the last event, so sideways
// movement causes no new layout. In a container 1000 pixels high, y = 300 gives 0.3, while y = 700
// is held at 0.4.
bool Slider_State::Mouse_Move(int x, int y, int containerHeight)
{
    m_sizing = x > kToggleWidth;
    bool moved = false;
    if (m_dragging && y != m_lastY && containerHeight > 0) {
        m_ratio = std::clamp(double(y) / containerHeight, kMinRatio, kMaxRatio);
        moved = true;
    }
    // Remembered without a drag as well, so that the first move after a press is compared with the
    // cursor's latest height.
    m_lastY = y;
    return moved;
}

bool Slider_State::Mouse_Up()
{
    m_dragging = false;
    if (m_sizing)
        return false;
    m_expanded = !m_expanded;
    return true;
}

// Only expands; collapsing is left to Mouse_Up.
bool Slider_State::Container_Mouse_Up(int x)
{
    if (m_expanded || x >= kContainerToggleWidth)
        return false;
    m_expanded = true;
    return true;
}

// With 1200 x 800 pixels, the left column expanded, ratio 0.2 and the calls shown, the right side
// runs from x = 266 to 1132 (1200 - 64 - 4). The strip is 160 high, the grip lies at 166 and the
// detail area starts at 176 with a height of 624. Without the calls the detail area starts at 0.
// The lower bounds of 0 keep a small container from producing negative sizes.
Window_Layout Layout_Window(const QSize& container, bool leftExpanded, double callsRatio, bool callsShown)
{
    const int w = container.width();
    const int h = container.height();
    Window_Layout l;
    const int right = leftExpanded ? 266 : 86;
    const int stripHeight = int(std::lround(callsRatio * h));
    const int end = w - kMonitorReserve - 4;
    l.Calls = QRect(right, 1, std::max(0, end - right), stripHeight);
    // The slider starts 14 pixels left of the right side in both states, so 252 and 72 must change
    // together with 266 and 86.
    const int sliderLeft = leftExpanded ? 252 : 72;
    l.Slider = QRect(sliderLeft, 0, std::max(0, w - sliderLeft), h);
    l.Grip_Top = l.Calls.top() + stripHeight + 5;
    const int detailTop = callsShown ? stripHeight + 16 : 0;
    l.Detail = QRect(right, detailTop, std::max(0, end - right), std::max(0, h - detailTop));
    l.Health = QRect(6, 5, 605, std::max(0, h - 10));
    l.History = QRect(right + 7, l.Calls.top() + 22, 260, 190);
    return l;
}

// Only the top edge is raised. For a pop-up whose top is at 200, a cursor above it at y = 170
// keeps it open and one at y = 150 closes it. Without this margin, a click on the link would close
// the pop-up by focus loss before the link could toggle it.
bool History_Closes_On_Focus_Out(const QRect& popup, const QPoint& cursor)
{
    return !popup.adjusted(0, -40, 0, 0).contains(cursor);
}

// Leaving Settings cannot be refused: the restart question only decides between restarting and
// clearing the change mark. After a Yes the mark stays, so if the restart fails the question comes
// again on the next leave. For panels 1 to 4 only Cancel stops the switch and keeps the current
// panel; saving is left to the hook.
bool Panel_Switch::Switch_To(int panel)
{
    if (m_current == Settings) {
        if (m_hooks.Settings_Changed && m_hooks.Settings_Changed()) {
            if (m_hooks.Ask_Restart && m_hooks.Ask_Restart()) {
                if (m_hooks.Restart)
                    m_hooks.Restart();
            } else if (m_hooks.Clear_Settings_Changed) {
                m_hooks.Clear_Settings_Changed();
            }
        }
    } else if (m_current >= Orders && m_current <= Customers && m_hooks.Query_Save) {
        if (m_hooks.Query_Save(m_current) == kAnswerCancel)
            return false;
    }
    m_current = panel;
    return true;
}

Main_Timer::Main_Timer(bool console, bool servicesRight, Hooks hooks)
    : m_console(console), m_servicesRight(servicesRight), m_hooks(std::move(hooks))
{
}

// The interval is recorded even without a hook, so Interval() reports what was last asked for.
void Main_Timer::setInterval(int ms)
{
    m_interval = ms;
    if (m_hooks.Set_Interval)
        m_hooks.Set_Interval(ms);
}

void Main_Timer::Start()
{
    setInterval(kFirstInterval);
}

// The deferred start runs before the regular work, so the first tick shows or hides the health
// panel before its status is displayed. The first tick then does the same work as later ones.
Main_Timer::Tick_Result Main_Timer::Tick()
{
    Tick_Result result;
    if (m_firstTickPending) {
        deferredStart();
        result.Deferred_Start = true;
    }
    if (m_hooks.Display_Health_Status)
        m_hooks.Display_Health_Status();
    if (m_hooks.Check_Transactions)
        result.Recovered = m_hooks.Check_Transactions();
    if (m_hooks.Tick_Counter)
        m_hooks.Tick_Counter();
    return result;
}

void Main_Timer::deferredStart()
{
    // Cleared first: a tick that slips in while the start lets events run must not repeat it.
    m_firstTickPending = false;
    // Replaces the longer first interval, so the ticks come every 1000 ms from here on.
    setInterval(kInterval);
    if (m_hooks.Show_Health_Panel)
        m_hooks.Show_Health_Panel(!m_console);
    if (!m_console && m_hooks.Open_Client_Port)
        m_hooks.Open_Client_Port();
    // The client port is opened before the routers start, and the splash closes last, so it stays
    // up until these steps are done.
    if (m_servicesRight && !m_console && m_hooks.Start_Routers)
        m_hooks.Start_Routers();
    if (m_hooks.Close_Splash)
        m_hooks.Close_Splash();
}

// The parameters take the new status before the old, while Routing_Call holds the old one first.
// Route_Order_Event(OrderStatusChanged, 42, 3, 2) therefore gives {11, 42, 2, 3}. The other events
// drop both statuses and send zeros.
Routing_Call Route_Order_Event(Order_List_Event event, long order, int newStatus, int oldStatus)
{
    switch (event) {
    case Order_List_Event::NewOrderAdded: return {3, order, 0, 0};
    case Order_List_Event::OrderUpdated: return {4, order, 0, 0};
    case Order_List_Event::OrderDeleted: return {5, order, 0, 0};
    case Order_List_Event::OrderStatusChanged: return {11, order, oldStatus, newStatus};
    }
    return {};
}

// Only joins folder and name; whether the program exists shows when Restart_Program tries to start
// it.
QString Restart_Program_Path(const PravikContext& ctx)
{
    return QDir(ctx.Program_Folder)
        .filePath(ctx.Is_Console_Mode ? QStringLiteral("TavloConsole") : QStringLiteral("Pravik"));
}

QString Restart_Failure_Text(const QString& program)
{
    return QStringLiteral("Program yeniden başlatılamadı:\n%1").arg(program);
}

QString Updater_Failure_Text()
{
    return QStringLiteral("Güncelleme programı başlatılamadı. Program açık kalıyor.");
}

// The order matters: this program ends only after the new one has started, so a failed start
// leaves the operator with a running program and a report. An empty Start hook counts as a
// failure.
bool Restart_Program(const PravikContext& ctx, const Program_Start& start)
{
    const QString program = Restart_Program_Path(ctx);
    if (start.Start && start.Start(program, {QStringLiteral("RESTART")})) {
        if (start.End_Program)
            start.End_Program();
        return true;
    }
    if (start.Report)
        start.Report(Restart_Failure_Text(program));
    return false;
}

bool Run_Updater(const Program_Start& start)
{
    if (start.Start_Updater && start.Start_Updater()) {
        if (start.End_Program)
            start.End_Program();
        return true;
    }
    if (start.Report)
        start.Report(Updater_Failure_Text());
    return false;
}

QString Restart_Question_Title()
{
    return QStringLiteral("Pravik Sipariş Takibi");
}

QString Restart_Question_Text()
{
    return QStringLiteral("Parametreler ve Ayarlar Değişti.\r\n\r\n"
                          "Yeni parametrelerin geçerli olabilmesi için programı yeniden başlatmanız gerekmektedir.\r\n\r\n"
                          "Programı şimdi yeniden başlatmak ister misiniz?");
}

QString New_Version_Caption()
{
    return QStringLiteral("Yeni versiyon yayımlandı");
}

QString New_Version_Text()
{
    return QStringLiteral("Güncellem alanında programın yeni bir sürümü bulundu. 'Otomatik Program Güncelleme' ile "
                          "yeni versiyonu bilgisayarınıza indirebilirsiniz.");
}

// An offered build returns before the preference is written, so its stored date stays as it was.
// The try block also covers the two callbacks, but only a DbError is swallowed; another exception
// reaches the caller.
void Check_For_Update(Database* db, const std::function<bool()>& newerBuildOffered,
                      const std::function<void(quint8, quint8, const QString&, const QString&)>& post,
                      const QDateTime& now)
{
    try {
        if (newerBuildOffered && newerBuildOffered()) {
            if (post)
                post(2, 0, New_Version_Caption(), New_Version_Text());
            return;
        }
        // The time is cut to midnight, so the preference records only the day: a check on 10 March
        // at 14:35 is stored as 10 March 00:00.
        ModulePreferences::Set_Preference(db, kUpdateCheckPreference,
                                          ModulePreferences::Preference_Date_Text(QDateTime(now.date(), QTime(0, 0))));
    } catch (const DbError&) {
        // The check never stops the window.
    }
}

} // namespace MainWindowLogic
