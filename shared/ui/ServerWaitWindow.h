#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QEventLoop;
class QLabel;
class QPushButton;

// The window of ServerWaitNotice: a program of its own, started while a statement of a window
// waits on a silent server, since that window cannot paint meanwhile. It says that the program
// waits, with the seconds left of the bound, stays above every window (a full-screen till
// included) and offers "İptal", which ends it with ServerWaitNotice::kCancelExit. The program
// that started it ends it when the statement ends. Used on the window thread.
class ServerWaitWindow : public QWidget
{
public:
    explicit ServerWaitWindow(int secondsLeft, QWidget* parent = nullptr);
    ~ServerWaitWindow() override;

    // First thing in a windowed program's main(): started as the notice, it shows this window
    // and gives the exit code; otherwise the program's own statements may show it from now on
    // (when it has a display) and nothing is given.
    static std::optional<int> Run_If_Asked(int& argc, char** argv);

    static QString Text(int secondsLeft);
    // Shows the window until "İptal" (kCancelExit) or until it is closed (0).
    int exec();
    // One second of the bound passed.
    void secondPassed();

    QLabel* textLabel() const { return m_text; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int m_secondsLeft;
    QLabel* m_text;
    QPushButton* m_cancel;
    QEventLoop* m_loop = nullptr;
};
