// The router with the uploads and the change cycle joined: what a login and a pass send.
#include "ZestroRouterFixture.h"
#include "ZestroSync.h"
#include "ZestroUploadedLines.h"

namespace {

class ZestroSyncTest : public ZestroRouterFixture
{
protected:
    ZestroRouterLogic& joined(int interval = 1)
    {
        ZestroRouterLogic::Environment e = environment();
        e.interval = interval;
        ZestroRouterLogic& router = makeLogic(std::move(e));
        ZestroSync::Environment sync;
        sync.Orders.db = &db();
        sync.New_Order_Received = [this](long order) { newOrders << order; };
        profile.Units.resize(1); // a unit the tills sell, no portions
        sync.Profile = &profile;
        sync.Kitchen_Changes = [this](long order, bool cancelled) {
            kitchen << QStringLiteral("%1 %2").arg(order).arg(cancelled);
        };
        ZestroSync::Attach(router, std::move(sync));
        db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description, CAT_IsConsoleElement) "
                                    "VALUES ('001', 'K1', 'Izgara', 1)"));
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                    "ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included, ITM_IsPassive, ITM_Live_Status) "
                                    "VALUES (1, '001', 'U1', 'Köfte', 10.5, 8, 1, 0, 0)"));
        return router;
    }

    QList<long> newOrders;
    ModuleLocalization::Localization profile;
    QStringList kitchen;
};

TEST_P(ZestroSyncTest, LoginUploadsThenEveryPassAsksForChanges)
{
    ZestroRouterLogic& router = joined();
    ASSERT_TRUE(connectLogic());
    EXPECT_TRUE(router.Connected());
    // Not in Migrate_Mode: no customers go up.
    EXPECT_EQ(verbs(), QStringList({QStringLiteral("LOGIN"), QStringLiteral("SETAPITYPE"), QStringLiteral("CLRITM"),
                                    QStringLiteral("LDYITM")}));
    EXPECT_EQ(peer.exchanges[1].fields.value(QStringLiteral("sx_sequence")), QStringLiteral("12"));

    peer.exchanges.clear();
    router.Tick();
    router.Tick();
    EXPECT_TRUE(verbs().contains(QStringLiteral("GETCHANGES"))) << qPrintable(verbs().join(u' '));
    EXPECT_FALSE(verbs().contains(QStringLiteral("LOGIN")));
}

TEST_P(ZestroSyncTest, RefusedLoginUploadsNothing)
{
    joined();
    peer.password = QStringLiteral("başka");
    EXPECT_FALSE(connectLogic());
    EXPECT_EQ(verbs(), QStringList{QStringLiteral("LOGIN")});
}

// A change of a bill the service was given, through the router's pass: the received line (the
// nine fields as the upload sent them) is read by the tills' rule, keeps its identifier, and the
// kitchen's sheet of the order is asked for once.
TEST_P(ZestroSyncTest, AChangeOfAnUploadedBillIsReadAsTheTillsReadItAndReachesTheKitchen)
{
    ZestroRouterLogic& router = joined();
    order(70, 2);
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Unit_Price, "
                                "ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, ORD_Total_Price, ORD_Qty_1, ORD_Qty_2, "
                                "ORD_Qty_6, ORD_Unique_Identifier) VALUES (70, 1, 1, 10.5, 8, 1, 1.56, 21, 1, 2, 2, 7001)"));
    ZestroUploadedLines::Record_Stored(db(), 70);
    ASSERT_TRUE(connectLogic());
    peer.pendingChanges = {QStringLiteral("{CHANGED-ORDER:(70)&DET-CHANGED:(1)&ORD-DTLS:([1,1,2.33,31.50,1,3,0,0,0])}")};
    router.Tick();
    router.Tick();
    EXPECT_TRUE(peer.pendingChanges.isEmpty());
    QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Qty_1, ORD_Qty_2, ORD_Qty_6, ORD_Unit_Price, ORD_Unique_Identifier "
                                            "FROM ORDERS_D WHERE ORD_Sequence = 70"));
    ASSERT_TRUE(q.next());
    EXPECT_FLOAT_EQ(q.value(0).toFloat(), 1);
    EXPECT_FLOAT_EQ(q.value(1).toFloat(), 3);
    EXPECT_FLOAT_EQ(q.value(2).toFloat(), 3);
    EXPECT_EQ(Money::fromVariant(q.value(3)), Money::fromString(QStringLiteral("10.50")));
    EXPECT_EQ(q.value(4).toInt(), 7001);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(kitchen, QStringList{QStringLiteral("70 0")});
}

// The lines last uploaded are one thing to the upload and to the change cycle: what an upload
// of an order records is what the next change's check finds, so the service's change applies;
// a line changed here since makes the check refuse it until the lines go up again.
TEST_P(ZestroSyncTest, TheUploadsRecordAndTheChangesCheckAgreeOnTheLinesLastUploaded)
{
    ZestroRouterLogic& router = joined();
    ASSERT_TRUE(connectLogic());
    order(80);
    line(80, 1, 1, 2, 2);
    line(80, 2, 1, 1, 1);
    EXPECT_FALSE(ZestroUploadedLines::Recorded(db(), 80));
    EXPECT_FALSE(ZestroUploadedLines::Stored_Are_Uploaded(db(), 80)); // never given to the service
    ASSERT_TRUE(router.orders().OperasteRequestOrder({3, 80, 0}));
    EXPECT_EQ(ZestroUploadedLines::Recorded(db(), 80), ZestroUploadedLines::Stored_Digest(db(), 80));
    EXPECT_TRUE(ZestroUploadedLines::Stored_Are_Uploaded(db(), 80));

    const auto lineCount = [this] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 80")).toInt();
    };
    // The service drops line 2: applied, and what it holds now is recorded.
    peer.pendingChanges = {QStringLiteral("{CHANGED-ORDER:(80)&DET-CHANGED:(1)&ORD-DTLS:([1,1,1.50,19.99,2,0,0,0,0])}")};
    router.Tick();
    router.Tick();
    EXPECT_TRUE(peer.pendingChanges.isEmpty());
    EXPECT_EQ(lineCount(), 1);
    EXPECT_TRUE(ZestroUploadedLines::Stored_Are_Uploaded(db(), 80));

    // A line added here: the service's next change of the lines is refused, nothing changes.
    line(80, 3, 1, 1, 1);
    EXPECT_FALSE(ZestroUploadedLines::Stored_Are_Uploaded(db(), 80));
    const QString dropAll = QStringLiteral("{CHANGED-ORDER:(80)&DET-CHANGED:(1)&ORD-DTLS:([1,1,1.50,19.99,2,0,0,0,0])}");
    peer.pendingChanges = {dropAll};
    router.Tick();
    router.Tick();
    EXPECT_EQ(lineCount(), 2);
    // Uploaded again, the same change applies.
    ASSERT_TRUE(router.orders().OperasteRequestOrder({3, 80, 0}));
    EXPECT_TRUE(ZestroUploadedLines::Stored_Are_Uploaded(db(), 80));
    peer.pendingChanges = {dropAll};
    router.Tick();
    router.Tick();
    EXPECT_EQ(lineCount(), 1);
}

// Through the router's passes: a change whose line list is cut is refused at every pass, and
// its refusal is logged once, with the peer's NUL escaped; nothing of the order changes.
TEST_P(ZestroSyncTest, AChangeRefusedAtEveryPassIsLoggedOnce)
{
    ZestroRouterLogic& router = joined();
    order(90);
    line(90, 1, 1, 2, 2);
    ZestroUploadedLines::Record_Stored(db(), 90);
    ASSERT_TRUE(connectLogic());
    const QString change = QStringLiteral("{CHANGED-ORDER:(90)&DET-CHANGED:(1)&ORD-DTLS:([1,1,1.50,19.99,2,0,0,0,0]")
                           + QChar(0) + QStringLiteral("[2,1,1.50,19.99,2,0,0,0,0)}");
    peer.pendingChanges = {change};
    logLines.clear();
    for (int pass = 0; pass < 3; ++pass) {
        router.Tick();
        router.Tick();
    }
    EXPECT_EQ(peer.pendingChanges, QStringList{change});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 90")).toInt(), 1);
    ASSERT_EQ(logLines.size(), 1) << logLines.join(u'\n').toStdString();
    EXPECT_TRUE(logLines[0].startsWith(QStringLiteral("Manuplate_Order_String() Değişiklik alınmadı, sipariş satırı geçersiz: "
                                                      "\"\\x00[2,1,1.50,19.99,2,0,0,0,0\"")))
        << logLines[0].toStdString();
    EXPECT_TRUE(kitchen.isEmpty());
}

} // namespace

ORDOLIN_ENGINE_TESTS(ZestroSyncTest);
