#include "ServerWaitNotice.h"
#include "ServerWaitWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The notice names the program that waits and what for, counts the bound's seconds down to
// none, stays above every window, and "İptal" ends it with the code its program reads as a
// cancel; closed otherwise, it cancels nothing.
TEST(ServerWaitWindowTest, NamesItsProgramAndWaitAndIptalEndsItWithTheCancelCode)
{
    struct Case {
        ServerWaitNotice::Wait what;
        const char* text;
    };
    const Case cases[] = {
        {ServerWaitNotice::Wait::Server, "Tavlo HS: Veri tabanı sunucusu yanıt vermiyor; bekleniyor…"},
        {ServerWaitNotice::Wait::WriteTurn,
         "Tavlo HS: Veri tabanı başka bir programın yazması yüzünden meşgul; yazma sırası bekleniyor…"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        ServerWaitWindow window(2, QStringLiteral("Tavlo HS"), c.what);
        EXPECT_EQ(window.textLabel()->text(), text + QStringLiteral(" (2 sn)"));
        EXPECT_EQ(window.cancelButton()->text(), QStringLiteral("İptal"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavlo HS — Veri Tabanı"));
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        window.secondPassed();
        EXPECT_EQ(window.textLabel()->text(), text + QStringLiteral(" (1 sn)"));
        window.secondPassed();
        window.secondPassed();
        EXPECT_EQ(window.textLabel()->text(), text);

        QTimer::singleShot(0, &window, [&] { window.cancelButton()->click(); });
        EXPECT_EQ(window.exec(), ServerWaitNotice::kCancelExit);
        EXPECT_FALSE(window.isVisible());
        QTimer::singleShot(0, &window, [&] { window.close(); });
        EXPECT_EQ(window.exec(), 0);
    }
}

// Notices of several programs at once stand apart: each place is clear of the others.
TEST(ServerWaitWindowTest, NoticesInTheirOwnPlacesDoNotCoverOneAnother)
{
    std::vector<QRect> places;
    for (int slot = 0; slot < 3; ++slot) {
        ServerWaitWindow window(5, QStringLiteral("Pravik"), ServerWaitNotice::Wait::Server);
        QTimer::singleShot(0, &window, [&] {
            places.push_back(window.geometry());
            window.close();
        });
        window.exec(slot);
    }
    ASSERT_EQ(places.size(), 3u);
    for (size_t i = 0; i < places.size(); ++i)
        for (size_t j = i + 1; j < places.size(); ++j)
            EXPECT_FALSE(places[i].intersects(places[j])) << i << " and " << j;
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
