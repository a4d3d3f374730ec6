/*
 * Builds the contexts the upload and change functions work on and registers those functions on the
 * router as callbacks. Attach only registers and sends nothing itself. The callbacks share one
 * copy of the settings, while the router's state and the accounts are looked up anew at each run,
 * so a later login or mode change reaches the next step without attaching again.
 */
#include "ZestroSync.h"

#include "ModuleZestro.h"
#include "ZestroChanges.h"
#include "ZestroRouterLogic.h"
#include "ZestroUploads.h"

#include <QSet>
#include <memory>

namespace ZestroSync {

namespace {

// The member number: the firm's record, the first of the login's accounts.
qint32 member()
{
    // front() needs a non-empty list, so without accounts the member number is 0.
    const QList<ZestroWire::Service_Account_Record>& accounts = ModuleZestro::Service_Accounts();
    return accounts.isEmpty() ? 0 : accounts.front().Sequence;
}

ZestroUploads::Context uploads(ZestroRouterLogic& router, const Environment& env)
{
    // The hooks hold the router by reference, so the context must not outlive it; the steps below
    // build one for a single call and drop it.
    ZestroUploads::Context c;
    c.db = &router.db();
    c.transport = &router.transport();
    c.Member = member();
    c.Application_Style_Index = env.Application_Style_Index;
    c.Today = [&router] { return router.environment().now().date(); };
    c.Log = [&router](const QString& place, const QString& text) {
        if (router.environment().log)
            router.environment().log(place, 0, text);
    };
    c.Set_List = [&router](const QString& text, long order, const QString& customer) {
        router.Set_List(text, qint32(order), customer);
    };
    return c;
}

} // namespace

// Call it once per router: a second call would append the connect and pass steps again, though it
// would replace the customer step.
void Attach(ZestroRouterLogic& router, Environment env)
{
    // A std::function may be copied; through the shared pointer each copy of a step still reads
    // the same settings, which live until the last step is gone.
    const auto shared = std::make_shared<Environment>(std::move(env));
    router.Add_Connect_Step({QStringLiteral("Giriş tamamlandı"), false, [shared](ZestroRouterLogic& r) {
                                 ZestroUploads::SetApiType(uploads(r, *shared));
                             }});
    router.Add_Connect_Step({QStringLiteral("Ürünler yükleniyor"), false, [shared](ZestroRouterLogic& r) {
                                 ZestroUploads::UploadItemRecords(uploads(r, *shared));
                             }});
    // The flag true marks the step as migrateOnly; the two steps above pass false.
    router.Add_Connect_Step({QStringLiteral("Hesaplar yükleniyor"), true, [shared](ZestroRouterLogic& r) {
                                 ZestroUploads::UploadCustomersRecords(uploads(r, *shared));
                             }});
    // Outside Migrate_Mode there is nothing to send, and true reports the event as done.
    router.Set_Customer_Step([shared](ZestroRouterLogic& r, qint32) {
        if (!r.Migrate_Mode())
            return true;
        ZestroUploads::UploadCustomersRecords(uploads(r, *shared));
        return true;
    });
    // Kept across passes: a change refused at every pass is logged once.
    const auto refusals = std::make_shared<QSet<QByteArray>>();
    router.Add_Pass_Step([shared, refusals](ZestroRouterLogic& r) {
        ZestroChanges::Context c;
        c.db = &r.db();
        c.transport = &r.transport();
        c.Member = member();
        c.Service_Accounts = ModuleZestro::Service_Accounts();
        c.Migrate_Mode = r.Migrate_Mode();
        c.Now = r.environment().now;
        c.Orders = shared->Orders;
        // Set after the copy from the shared settings, so the caller's db and Today are
        // overwritten: orders use the router's database and the date of this pass, which moves on
        // after midnight.
        c.Orders.db = &r.db();
        c.Orders.Today = r.environment().now().date();
        c.Books = shared->Books;
        c.Quantity_Formula = shared->Quantity_Formula;
        c.Profile = shared->Profile;
        c.Status_Names = shared->Status_Names;
        c.Undefined_Call_Region = shared->Undefined_Call_Region;
        c.Terminal_ID = shared->Terminal_ID;
        c.Log = [&r](const QString& place, const QString& text) {
            if (r.environment().log)
                r.environment().log(place, 0, text);
        };
        c.Set_List = [&r](const QString& text, long order, const QString& customer) {
            r.Set_List(text, qint32(order), customer);
        };
        c.Notice = [&r](const QString& text) { r.Show_Router_Message(0, text); };
        c.Line_Received = [&r] { r.Count_Received_Packet(); };
        c.Statistics_Changed = [&r] { r.Mark_Statistics_Dirty(); };
        c.New_Order_Received = shared->New_Order_Received;
        c.Order_Status_Changed = shared->Order_Status_Changed;
        c.Kitchen_Changes = shared->Kitchen_Changes;
        // The context gets a bare pointer; the lambda's own shared pointer keeps the set alive
        // between passes.
        c.Refusals_Logged = refusals.get();
        c.Prepare_Kitchen = shared->Prepare_Kitchen;
        c.Print_Kitchen = shared->Print_Kitchen;
        ZestroChanges::Poll_Changes(c);
    });
}

} // namespace ZestroSync
