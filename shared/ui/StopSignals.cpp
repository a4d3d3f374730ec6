#include "StopSignals.h"

#include "StopRequest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace StopSignals {

namespace {

int g_pipe[2] = {-1, -1};
std::function<void()> g_close;
bool g_closing = false;
bool g_closeRan = false;
bool g_inExec = false; // the main loop runs: Exec() was called

void noted(int)
{
    const int saved = errno;
    StopRequest::Note();
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// As the window's close button: a box takes its escape answer; a dialog that ignores the close
// (one that must be answered by a button) is rejected, which no caller reads as "yes".
void answer(QWidget* window)
{
    window->close();
    if (window->isVisible())
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
}

// While the program closes, a window that asks a person something is answered as it shows.
class Answerer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->isModal())
                QTimer::singleShot(0, widget, [widget] { answer(widget); });
        }
        return false;
    }
};

// The program's own close, or else quit(): every window closed as by its close button.
void runClose()
{
    if (g_closeRan)
        return;
    g_closeRan = true;
    if (g_close)
        g_close();
    else
        QCoreApplication::quit();
}

// From the main loop, once the answered windows' own loops returned to their callers (which go
// on as after a "no"); a loop of another wait still under way is looked at again a little later.
// A start still under way (its own event processing) goes on to Exec(), which closes then: the
// program's close needs what the start makes.
void closeFromMainLoop()
{
    if (!g_inExec)
        return;
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(50, qApp, closeFromMainLoop);
        return;
    }
    runClose();
    QCoreApplication::exit(0);
}

void stop()
{
    if (g_closing)
        return;
    g_closing = true;
    qApp->installEventFilter(new Answerer(qApp));
    // The innermost first; one that stays up ends the answering.
    for (QWidget* waiting = QApplication::activeModalWidget(); waiting; waiting = QApplication::activeModalWidget()) {
        const QPointer<QWidget> before = waiting;
        answer(waiting);
        if (before && before == QApplication::activeModalWidget())
            break;
    }
    QTimer::singleShot(0, qApp, closeFromMainLoop);
}

} // namespace

void Install(std::function<void()> close)
{
    if (g_pipe[0] >= 0)
        return;
    g_close = std::move(close);
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        qWarning("Durdurma sinyalleri karşılanamıyor: iç boru açılamadı (%d).", errno);
        return;
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        stop();
    });
    struct sigaction action {};
    action.sa_handler = noted;
    sigemptyset(&action.sa_mask);
    // A system call that the signal interrupts goes on: the close runs from the event loop.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

bool Requested()
{
    return StopRequest::Noted();
}

int Exec()
{
    // A stop seen before the loop (in the start's own event processing, or not yet read) has
    // no loop to end: the close runs here.
    if (Requested()) {
        g_closing = true;
        runClose();
        return 0;
    }
    g_inExec = true;
    return QApplication::exec();
}

} // namespace StopSignals
