// A stop signal in the midst of a person's question, in the window thread's loops: the question
// gets the answer of its close button (the cautious one), a dialog that ignores its close is
// rejected, a question asked while the program closes is answered too, and the program's own
// close runs once, from the main loop after the answered windows' loops returned; the loop ends
// with 0. The stop stays for the whole process: each case runs in a process of its own.
#include "StopSignals.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A box that only its own buttons close, as the point of sale's touch boxes.
class ButtonsOnlyDialog : public QDialog
{
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(StopSignalsWindows, AStopAnswersTheQuestionsAndRunsTheProgramsCloseOnceFromTheMainLoop)
{
    if (StopSignals::Requested())
        GTEST_SKIP() << "a stop came earlier in this process";
    QWidget main;
    main.show();
    int closes = 0;
    int closeLoopLevel = -1;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QMessageBox::StandardButton askedWhileClosing = QMessageBox::Yes;
    int buttonsOnly = -1;
    StopSignals::Install([&] {
        ++closes;
        closeLoopLevel = QThread::currentThread()->loopLevel();
        askedWhileClosing = QMessageBox::question(&main, QStringLiteral("Kapat"), QStringLiteral("Kaydedilsin mi?"));
        main.close();
    });
    QTimer::singleShot(0, &main, [&] {
        ButtonsOnlyDialog dialog;
        QTimer::singleShot(0, &dialog, [&] {
            // The stop comes while the innermost loop, the question's, runs.
            QTimer::singleShot(0, [] { std::raise(SIGTERM); });
            answer = QMessageBox::question(&main, QStringLiteral("Soru"), QStringLiteral("Emin misiniz?"));
        });
        buttonsOnly = dialog.exec();
    });
    EXPECT_EQ(StopSignals::Exec(), 0);
    EXPECT_TRUE(StopSignals::Requested());
    EXPECT_EQ(answer, QMessageBox::No);
    EXPECT_EQ(buttonsOnly, QDialog::Rejected);
    EXPECT_EQ(askedWhileClosing, QMessageBox::No);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(closeLoopLevel, 1) << "the close runs from the main loop";
    EXPECT_FALSE(main.isVisible());
}

} // namespace

namespace {

// A stop while another wait runs its own loop (a peer's answer, the updater's pause): the close
// waits for that loop to end by itself, and runs from the main loop.
TEST(StopSignalsWindows, TheCloseWaitsForAnotherLoopToEnd)
{
    if (StopSignals::Requested())
        GTEST_SKIP() << "a stop came earlier in this process";
    QWidget main;
    main.show();
    int closeLoopLevel = -1;
    bool waitEnded = false;
    StopSignals::Install([&] {
        closeLoopLevel = QThread::currentThread()->loopLevel();
        main.close();
    });
    QTimer::singleShot(0, &main, [&] {
        QEventLoop wait;
        // The wait ends after some turns of its own loop, whatever the stop does.
        int turns = 0;
        std::function<void()> turn = [&] {
            if (++turns == 50)
                wait.quit();
            else
                QTimer::singleShot(0, &wait, turn);
        };
        std::raise(SIGTERM);
        QTimer::singleShot(0, &wait, turn);
        wait.exec();
        waitEnded = turns == 50;
    });
    EXPECT_EQ(StopSignals::Exec(), 0);
    EXPECT_TRUE(waitEnded) << "the wait was not cut short";
    EXPECT_EQ(closeLoopLevel, 1) << "the close runs from the main loop";
}

} // namespace
