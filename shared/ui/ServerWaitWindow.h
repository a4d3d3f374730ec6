#pragma once

#include "ServerWaitNotice.h"

#include <QString>
#include <QWidget>
#include <optional>

class QEventLoop;
class QLabel;
class QPushButton;

// The window of ServerWaitNotice: a program of its own, started while a statement of a window
// waits on a silent server or for the write turn, since that window cannot paint meanwhile. It
// names the program that waits and what for, with the seconds left of the bound, stays above
// every window (a full-screen till included) and offers "İptal", which ends it with
// ServerWaitNotice::kCancelExit: only the program that started it reads that. The program ends
// it when the statement ends. Notices of several programs at once each take a free place (a
// slot held by a lock while the notice lives), so none hides another. Used on the window thread.
class ServerWaitWindow : public QWidget
{
public:
    ServerWaitWindow(int secondsLeft, const QString& program, ServerWaitNotice::Wait what, QWidget* parent = nullptr);
    ~ServerWaitWindow() override;

    // First thing in a windowed program's main(): started as the notice, it shows this window
    // and gives the exit code; otherwise the program's own statements may show it from now on
    // (when it has a display) and nothing is given.
    static std::optional<int> Run_If_Asked(int& argc, char** argv);

    static QString Text(int secondsLeft, const QString& program, ServerWaitNotice::Wait what);
    static QString Title(const QString& program);
    // Shows the window at the place of `slot` (0: the middle of the screen, the next ones below
    // and above it in turn) until "İptal" (kCancelExit) or until it is closed (0).
    int exec(int slot = 0);
    // One second of the bound passed.
    void secondPassed();

    QLabel* textLabel() const { return m_text; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int m_secondsLeft;
    QString m_program;
    ServerWaitNotice::Wait m_what;
    QLabel* m_text;
    QPushButton* m_cancel;
    QEventLoop* m_loop = nullptr;
};
