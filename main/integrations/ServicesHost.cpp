/*
 * Builds the router host and gives it four pages: SMS, mail, web ordering and FTP. For the first
 * three an environment is filled from the context, the page is made from it, and the page goes to
 * Host_Router together with the object that serves the event queue. The host is made first,
 * because the web page's callbacks report new orders and status changes back to it, and it writes
 * them to the queue. The clock, log and notice functions are shared by these routers.
 */
#include "ServicesHost.h"

#include "BooksEnvironment.h"
#include "DbError.h"
#include "InfoMessagesLogic.h"
#include "MailQueueService.h"
#include "MailRouterLogic.h"
#include "ModuleGeneral.h"
#include "ModuleKobiKom.h"
#include "ModuleLocalization.h"
#include "ModuleOrderManuplate.h"
#include "ModulePreferences.h"
#include "OrderKitchenSheets.h"
#include "PravikContext.h"
#include "UCRouter.h"
#include "UCRouterFTP.h"
#include "UCRouterInfoMessages.h"
#include "UCRouterMAIL.h"
#include "UCRouterZestro.h"
#include "ZestroRouterLogic.h"
#include "ZestroSync.h"

namespace ServicesHost {

namespace {

// The routers as the dispatch pass hands them events; each lives as long as its page.
class Sms_Service final : public QObject, public Queue_Service
{
public:
    // The page is the QObject parent and deletes the adapter with itself, so the reference to the
    // page needs no check.
    explicit Sms_Service(UCRouterInfoMessages& page) : QObject(&page), m_page(page) {}
    void AutoStart() override { m_page.AutoStart(); }
    // While the logic is not running, the SMS rows wait in the queue.
    bool Connected() override { return m_page.logic().Is_Running(); }
    void Route_Message(const Queue_Event& e) override
    {
        // Takes_Rows is not overridden, so this adapter sees the event alone and the dispatch pass
        // clears the SMS bit afterwards.
        m_page.Operate_Message_Queue(e.Code, qint32(e.Record), e.Old_Status, e.New_Status);
    }

private:
    UCRouterInfoMessages& m_page;
};

class Mail_Service final : public QObject, public Mail_Queue_Service
{
public:
    // The queue handling comes from Mail_Queue_Service, working on the page's logic; this class
    // adds just the ownership by the page.
    explicit Mail_Service(UCRouterMAIL& page) : QObject(&page), Mail_Queue_Service(page.logic()) {}
};

} // namespace

// The context is held by reference in the callbacks and its database by pointer, so both have to
// outlive the returned host. Without a parent the caller owns the host.
UCRouter* Make(PravikContext& ctx, Environment env, QWidget* parent)
{
    const auto log = [&ctx](const QString& place, long number, const QString& text) {
        ModuleGeneral::Write_Log(ctx, place, number, text);
    };
    const auto now = env.Now;
    // Wraps the caller's sink so that the routers can report without testing it: when no Notice
    // was given, the message is dropped.
    auto notice = [sink = env.Notice](quint8 type, quint8 id, const QString& caption, const QString& text) {
        if (sink)
            sink(type, id, caption, text);
    };

    RouterHost::Environment hostEnv;
    hostEnv.Db = &ctx.db();
    RouterHost::Settings& s = hostEnv.Switches;
    // The switches are copied once, so a setting changed in the context later does not alter this
    // structure.
    s.Web_Enabled = ctx.Decoded.Autostart_Sonexa;
    s.Sms_Enabled = ctx.Decoded.SMS_Information_Enabled;
    s.Mail_Enabled = ctx.Decoded.Autostart_Mail_Router;
    s.Run_As_Service = ctx.Decoded.Run_Zestro_As_Service;
    s.Order_Services_Instance = ctx.Is_Order_Services_Mode();
    s.MassDispatch_Mode = ctx.Decoded.MassDispatch_Mode;
    s.Terminal_ID = ctx.Terminal_ID;
    s.Services_Terminal_ID = ctx.Decoded.Services_Terminal_ID;
    s.Program_Folder = ctx.Program_Folder;
    hostEnv.Now = now;
    hostEnv.Log = log;
    auto* router = new UCRouter(hostEnv, parent);

    InfoMessagesLogic::Environment sms;
    sms.db = &ctx.db();
    sms.tempFolder = ctx.Temp_Folder;
    sms.phoneDisplayMask = ctx.Profile.Phone_Display_Mask;
    sms.phoneValidMasks = ctx.Profile.Phone_Valid_Masks;
    sms.orderServicesMode = ctx.Is_Order_Services_Mode();
    sms.gateway = ModuleKobiKom::Gateway_From_Settings(ctx.Settings, ctx.settingsGroup(), ctx.Data_Folder);
    sms.clock = now;
    sms.notice = notice;
    sms.log = log;
    auto* smsPage = new UCRouterInfoMessages(sms, ctx.Prefs);
    router->Host_Router(UCRouter::SmsPage, smsPage, new Sms_Service(*smsPage));

    MailRouterLogic::Environment mail;
    mail.db = &ctx.db();
    // The router's own array sets the count, so Pay_Type_List needs at least that many entries.
    for (size_t i = 0; i < mail.payTypeNames.size(); ++i)
        mail.payTypeNames[i] = ctx.Decoded.Pay_Type_List[i].Name;
    mail.phoneDisplayMask = ctx.Profile.Phone_Display_Mask;
    mail.phoneValidMasks = ctx.Profile.Phone_Valid_Masks;
    mail.orderServicesMode = ctx.Is_Order_Services_Mode();
    mail.notice = notice;
    mail.now = now;
    mail.log = log;
    auto* mailPage = new UCRouterMAIL(mail, ctx.Prefs);
    router->Host_Router(UCRouter::MailPage, mailPage, new Mail_Service(*mailPage));
    // The report is computed from the page's logic when it is asked for, not stored here. The
    // plain pointer holds as long as the page stays a child of the host.
    router->Set_Mail_State([mailPage] { return Mail_Router_Report(mailPage->logic()); });

    ZestroRouterLogic::Environment web;
    web.db = &ctx.db();
    web.server = ModulePreferences::Get_Preference(ctx.Prefs, 225);
    web.dataFolder = ctx.Data_Folder;
    web.interval = ctx.Decoded.Zestro_Interval;
    web.delaySeconds = ctx.Decoded.Zestro_Delay_Time;
    web.massDispatchMode = ctx.Decoded.MassDispatch_Mode;
    for (size_t i = 0; i < web.payTypeNames.size(); ++i)
        web.payTypeNames[i] = ctx.Decoded.Pay_Type_List[i].Name;
    web.phoneDisplayMask = ctx.Profile.Phone_Display_Mask;
    web.phoneValidMasks = ctx.Profile.Phone_Valid_Masks;
    web.now = now;
    // The web router reports a type and a text only; the id 0 and the fixed caption fill the
    // shared notice's other arguments.
    web.notice = [notice](int type, const QString& text) { notice(quint8(type), 0, QStringLiteral("Zestro"), text); };
    web.log = log;
    // The login that logged on is kept only where it was typed here: the rows as read at start
    // are never written back over what another program saved since, and a row saved elsewhere
    // that was typed here too is left as stored and logged.
    const std::vector<int> loginRows{220, 221, 222};
    // Used for the login shown at start and for the one typed later, so the two can be compared
    // row by row.
    const auto shownLogin = [](const ZestroRouterLogic::Login& l) {
        return QHash<int, QString>{{220, l.Member_Id}, {221, l.User_Name}, {222, l.Password}};
    };
    const ZestroRouterLogic::Login login{ModulePreferences::Get_Preference(ctx.Prefs, 220),
                                         ModulePreferences::Get_Preference(ctx.Prefs, 221),
                                         ModulePreferences::Get_Preference(ctx.Prefs, 222)};
    // The shared pointer lets the stored callback, and any copy of it, work on the same remembered
    // rows after Make has returned.
    auto kept = std::make_shared<ModulePreferences::Kept_Preference_Rows>(
        ModulePreferences::Preference_Rows(ctx.Prefs, loginRows), shownLogin(login), loginRows);
    web.saveLogin = [&ctx, kept, shownLogin, log](const ZestroRouterLogic::Login& typed) {
        try {
            const std::vector<int> clashes = kept->Save(ctx.db(), shownLogin(typed));
            // The returned row numbers are those that were not written. If 220 and 222 clash, the
            // log line names "220, 222".
            if (!clashes.empty()) {
                QStringList rows;
                for (int row : clashes)
                    rows << QString::number(row);
                log(QStringLiteral("Zestro Save_Login"), 0,
                    QStringLiteral("Giriş bilgileri kaydedilmedi: ayar satırları %1 başka bir yerde değiştirildi.")
                        .arg(rows.join(QStringLiteral(", "))));
            }
        } catch (const DbError& e) {
            // The exception stops here, so a database failure while saving the login costs a log
            // line and does not reach the web router.
            log(QStringLiteral("Zestro Save_Login"), 0, e.message());
        }
    };
    // The change goes through the host and not straight to another page, so the other routers
    // learn of it through the queue.
    web.orderStatusChanged = [router](qint32 order, int oldStatus, int newStatus) {
        router->host().Web_Status_Changed(order, oldStatus, newStatus);
    };
    auto* webPage = new UCRouterZestro(web, login, ctx.Decoded.Autostart_Sonexa);
    ZestroSync::Environment sync;
    const int style = ctx.Decoded.Application_Style_Index;
    sync.Application_Style_Index = style;
    sync.Orders = ModuleOrderManuplate::Creation_Context(ctx, &ctx.MDGroups);
    sync.Books = Books_Environment(ctx);
    sync.Quantity_Formula = ModuleLocalization::Style_Quantity_Formula(ctx.Profile, style);
    sync.Profile = &ctx.Profile;
    // A style index outside the list leaves the status names at their default instead of reading
    // past the end.
    if (style >= 0 && style < int(ctx.Profile.App_Styles.size()))
        sync.Status_Names = ctx.Profile.App_Styles[size_t(style)].OSTDESCS;
    sync.Undefined_Call_Region = ModulePreferences::Get_Preference(ctx.Prefs, 114);
    sync.Terminal_ID = ctx.Terminal_ID;
    // Web_New_Order queues the order with code 3 for the routers that are switched on.
    sync.New_Order_Received = [router](long order) { router->host().Web_New_Order(order); };
    sync.Order_Status_Changed = [router](long order, int oldStatus, int newStatus) {
        router->host().Web_Status_Changed(order, oldStatus, newStatus);
    };
    // A web change to a bill the kitchen was sent prints its sheet as the order editor's save
    // does; a print failure goes to the notices, never a dialog in the router's pass.
    KitchenWorkList::Hooks kitchenHooks;
    // The caption and the number the hook receives are dropped; the text goes out as type 0 with
    // id 0.
    kitchenHooks.Show_Message = [notice](const QString&, const QString& text, int) {
        notice(0, 0, QStringLiteral("Zestro"), text);
    };
    // The callbacks below share one object and keep it alive after Make returns; a plain local
    // would be gone by the first web change.
    auto kitchen = std::make_shared<OrderKitchenSheets>(ctx, std::move(kitchenHooks));
    sync.Kitchen_Changes = [kitchen](long order, bool cancelled) { kitchen->Send(order, cancelled); };
    // Prepare and Print give the synchroniser the sheet in two steps, where Send above takes the
    // order in one call.
    sync.Prepare_Kitchen = [kitchen](long order, bool cancelled) { return kitchen->Prepare(order, cancelled); };
    sync.Print_Kitchen = [kitchen](const Prepared_Work_Orders& sheet) { kitchen->Print(sheet); };
    // What the kitchen is owed goes out from the router's program too.
    kitchen->Start_Sweep();
    // The environment is moved away here, so it has to be complete by now. The logic gets it
    // before the host receives the page.
    ZestroSync::Attach(webPage->logic(), std::move(sync));
    // The web page is passed twice, as the page and as its own queue service, so it needs no
    // adapter.
    router->Host_Router(UCRouter::WebPage, webPage, webPage);

    UCRouterFTP::Values ftp;
    ftp.Address = ModulePreferences::Get_Preference(ctx.Prefs, 213);
    ftp.User_Name = ModulePreferences::Get_Preference(ctx.Prefs, 214);
    ftp.Password = ModulePreferences::Get_Preference(ctx.Prefs, 215);
    // Only the word TRUE, in any case, switches this on; an empty value or "1" leaves it off.
    ftp.Autostart =
        ModulePreferences::Get_Preference(ctx.Prefs, 216).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    // This page comes without a queue service, unlike the three above.
    router->Host_Router(UCRouter::FtpPage, new UCRouterFTP(&ctx.db(), ftp));
    return router;
}

} // namespace ServicesHost
