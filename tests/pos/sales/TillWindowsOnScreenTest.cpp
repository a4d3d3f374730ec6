// Every top-level window of the point of sale, started as its entry does on a new database, opens
// whole within the free area of a 1024 x 768 screen (the program's ScreenFit at work), on both
// engines.
#include "Database.h"
#include "FormCustomerManager.h"
#include "FormDebuger.h"
#include "FormDialog.h"
#include "FormDineIn.h"
#include "FormDineOut.h"
#include "FormHttpServer.h"
#include "FormPrintOrderFiche.h"
#include "FormPrintingMessage.h"
#include "FormSearchOrder.h"
#include "FormSplash.h"
#include "FormTableOperations.h"
#include "PosHome.h"
#include "ScreenFit.h"
#include "TavloShell.h"
#include "TickByHand.h"
#include "UCKeyboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Builds a started context, the screen fitter and the shell for each test, so the table in the
// test can make a window the way the program does.
class TillWindowsOnScreenTest : public PosHomeTest
{
protected:
    void SetUp() override
    {
        PosHomeTest::SetUp();
        if (IsSkipped())
            return;
        // A failure recorded inside startedContext() does not leave this function by itself, so it
        // is checked before anything is built on *m_ctx.
        m_ctx = startedContext();
        if (HasFailure())
            return;
        // Installed before the shell and before the first window is made, so that no window opens
        // without it.
        m_fit.reset(ScreenFit::Install());
        m_shell = std::make_unique<TavloShell>(*m_ctx);
    }
    void TearDown() override
    {
        // The shell was built on a reference to the context, so it goes first and the context
        // last. After a skipped SetUp the pointers are null and the resets do nothing.
        m_shell.reset();
        m_fit.reset();
        m_ctx.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<TavloContext> m_ctx;
    std::unique_ptr<TavloShell> m_shell;
    std::unique_ptr<ScreenFit> m_fit;
};

TEST_P(TillWindowsOnScreenTest, EveryWindowOpensWithinTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The test program runs on an offscreen screen of exactly that size.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));

    TavloContext& ctx = *m_ctx;
    TavloShell& shell = *m_shell;
    // Each window is made by a function rather than up front, so it is constructed only when its
    // turn comes and the earlier ones are already gone.
    const struct {
        const char* name;
        std::function<QWidget*()> make;
        // True for windows that the shell hands out and keeps. The loop must not delete those,
        // while it deletes those made with new.
        bool shellOwned = false;
    } windows[] = {
        {"start splash", [&]() -> QWidget* { return shell.Show_Start_Splash(); }, true},
        {"call bar", [&]() -> QWidget* {
             auto* w = new FormDineOut(shell);
             Tick_By_Hand(w->showHideTimer());
             Tick_By_Hand(w->hostTimer());
             Tick_By_Hand(w->followTimer());
             return w;
         }},
        {"dine-in floor", [&]() -> QWidget* {
             auto* w = new FormDineIn(shell);
             Tick_By_Hand(w->timer());
             return w;
         }},
        {"call simulator", [&]() -> QWidget* { return new FormDebuger(ctx); }},
        {"order search", [&]() -> QWidget* { return new FormSearchOrder(shell); }},
        {"table operations", [&]() -> QWidget* { return new FormTableOperations(shell); }},
        {"customer window", [&]() -> QWidget* { return new FormCustomerManager(shell, {}); }},
        {"order slip preview", [&]() -> QWidget* { return new FormPrintOrderFiche(ctx); }},
        {"handheld server", [&]() -> QWidget* {
             TerminalHttpServer::Limits limits;
             // By socket convention port 0 asks the system for a free port, so the test does not
             // depend on one fixed number.
             limits.port = 0;
             return new FormHttpServer(ctx, limits);
         }},
        {"touch message", [&]() -> QWidget* { return new FormDialog(ctx.Icon_Folder); }},
        {"touch keyboard", [&]() -> QWidget* { return new FormKeyboard(ctx.Icon_Folder); }},
        {"printing message", [&]() -> QWidget* { return new FormPrintingMessage(ctx.Icon_Folder); }},
        // Last: the lock disables whatever is open.
        {"PIN panel", [&]() -> QWidget* {
             shell.Lock_Screen();
             return shell.splash();
         }, true},
    };
    for (const auto& c : windows) {
        SCOPED_TRACE(c.name);
        // The pointer turns null if the window is destroyed elsewhere, and deleting null does
        // nothing.
        QPointer<QWidget> w = c.make();
        ASSERT_TRUE(w);
        w->show();
        // Lets the show and any move or resize it brings be handled before the position is
        // measured.
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->isVisible());
        // The frame counts too: a title bar above the top edge fails even if the content fits.
        EXPECT_TRUE(area.contains(w->frameGeometry()))
            << w->metaObject()->className() << " " << w->x() << "," << w->y() << " " << w->width() << "x"
            << w->height();
        if (!c.shellOwned) {
            w->hide();
            delete w.data();
        }
        QCoreApplication::processEvents();
    }
}

ORDOLIN_ENGINE_TESTS(TillWindowsOnScreenTest);

} // namespace
