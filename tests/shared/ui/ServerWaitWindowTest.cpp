#include "ServerWaitNotice.h"
#include "ServerWaitWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The notice says that the program waits, counts the bound's seconds down to none, stays above
// every window, and "İptal" ends it with the code its program reads as a cancel; closed otherwise,
// it cancels nothing.
TEST(ServerWaitWindowTest, SaysThatItWaitsAndIptalEndsItWithTheCancelCode)
{
    ServerWaitWindow window(2);
    EXPECT_EQ(window.textLabel()->text(), QStringLiteral("Veri tabanı sunucusu yanıt vermiyor; bekleniyor… (2 sn)"));
    EXPECT_EQ(window.cancelButton()->text(), QStringLiteral("İptal"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Veri Tabanı"));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window.secondPassed();
    EXPECT_EQ(window.textLabel()->text(), QStringLiteral("Veri tabanı sunucusu yanıt vermiyor; bekleniyor… (1 sn)"));
    window.secondPassed();
    window.secondPassed();
    EXPECT_EQ(window.textLabel()->text(), QStringLiteral("Veri tabanı sunucusu yanıt vermiyor; bekleniyor…"));

    QTimer::singleShot(0, &window, [&] { window.cancelButton()->click(); });
    EXPECT_EQ(window.exec(), ServerWaitNotice::kCancelExit);
    EXPECT_FALSE(window.isVisible());
    QTimer::singleShot(0, &window, [&] { window.close(); });
    EXPECT_EQ(window.exec(), 0);
}

// A program started without the notice's flag goes on as itself; under no display it shows no
// notice.
TEST(ServerWaitWindowTest, AProgramStartedAsItselfGoesOnAndShowsNoNoticeWithoutADisplay)
{
    char program[] = "Pravik";
    char* argv[] = {program, nullptr};
    int argc = 1;
    EXPECT_FALSE(ServerWaitWindow::Run_If_Asked(argc, argv).has_value());
    // The tests draw off the screen.
    EXPECT_FALSE(ServerWaitNotice::Wanted());
}

} // namespace
