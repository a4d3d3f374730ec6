// The router with the uploads and the change cycle joined: what a login and a pass send.
#include "ZestroRouterFixture.h"
#include "ZestroSync.h"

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
        ZestroSync::Attach(router, std::move(sync));
        db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description, CAT_IsConsoleElement) "
                                    "VALUES ('001', 'K1', 'Izgara', 1)"));
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                    "ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included, ITM_IsPassive, ITM_Live_Status) "
                                    "VALUES (1, '001', 'U1', 'Köfte', 10.5, 8, 1, 0, 0)"));
        return router;
    }

    QList<long> newOrders;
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

} // namespace

ORDOLIN_ENGINE_TESTS(ZestroSyncTest);
