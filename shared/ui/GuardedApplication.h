#pragma once

#include <QApplication>
#include <QString>
#include <functional>

class DbError;

// The programs' application object. A database failure that reaches the event loop (a window
// that reads while the server does not answer, and has no answer of its own for it) is logged
// and told in one box, and the program goes on; it is not ended. Other exceptions end it as
// before.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int& argc, char** argv);

    // One line of the program's log for each failure caught here.
    void setLog(std::function<void(const QString& text)> log) { m_log = std::move(log); }

    bool notify(QObject* receiver, QEvent* event) override;

    // The guard alone: runs `deliver`; a DbError goes to `failed` and gives false.
    static bool Deliver(const std::function<bool()>& deliver, const std::function<void(const DbError&)>& failed);

private:
    void failed(const DbError& e);

    std::function<void(const QString&)> m_log;
    bool m_telling = false; // a box is up or about to be: later failures are only logged
};
