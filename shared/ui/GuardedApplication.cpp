/*
 * Catches a DbError thrown while an event is delivered, so that the event loop carries on. Each
 * event passes through notify, which runs the base delivery inside Deliver; a caught failure goes
 * to failed, which logs it at once and shows it later in a box.
 */
#include "GuardedApplication.h"

#include "DbError.h"
#include "ModuleGeneral.h"
#include "ScreenFit.h"

#include <QMessageBox>
#include <QTimer>

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Every window of the programs opens whole within the screen.
    ScreenFit::Install();
}

bool GuardedApplication::Deliver(const std::function<bool()>& deliver, const std::function<void(const DbError&)>& failed)
{
    try {
        return deliver();
    } catch (const DbError& e) {
        failed(e);
        return false;
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    return Deliver([&] { return QApplication::notify(receiver, event); }, [this](const DbError& e) { failed(e); });
}

void GuardedApplication::failed(const DbError& e)
{
    if (m_log)
        m_log(e.detail().isEmpty() ? e.message() : e.message() + QLatin1Char(' ') + e.detail());
    // The box runs an event loop of its own, so more failures can arrive while it is open; they
    // end here, already logged.
    if (m_telling)
        return;
    m_telling = true;
    // Told after the event that failed has unwound, never from within it.
    QTimer::singleShot(0, this, [this, text = e.message()] {
        QMessageBox::warning(activeWindow(), QString::fromUtf8(ModuleGeneral::kStartupFailureTitle), text);
        m_telling = false;
    });
}
