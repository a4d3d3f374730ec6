#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The notice a windowed program shows while a statement of its window thread waits on a silent
// server or for the embedded database's write turn: its window cannot paint meanwhile, so a
// process of its own (the same program started again with kFlag, see ServerWaitWindow) says
// which program waits and for what, and offers "İptal". One object is one such process, which
// answers the program that started it only. ServerWatch starts, looks after and ends it on its
// own thread for the server; WaitNotice on the waiting thread for the write turn. The command is
// set once for the whole process at its start; without one (no display, a tool, a test that did
// not set one) no notice is shown.
class ServerWaitNotice
{
public:
    // The first argument that makes a program the notice, and the exit code of its "İptal".
    static constexpr const char* kFlag = "--sunucu-bekleniyor";
    static constexpr int kCancelExit = 3;

    // What a notice says the program waits for; its word on the notice's command line.
    enum class Wait { Server, WriteTurn };
    static const char* Word(Wait what);

    // The notice of this program: itself with kFlag, when it runs under a display. `argv0`
    // names the program until Use_Program_Name says more.
    static void Use_This_Program(const char* argv0);
    // The program's name on its notices ("Tavlo HS").
    static void Use_Program_Name(const std::string& name);
    // The notice's command (a program and its first arguments; the seconds left of the bound,
    // the program's name and the word of what it waits for follow them). Empty: no notice.
    static void Use_Command(std::vector<std::string> command);
    // Whether a statement that waits on the calling thread shows a notice: a command is set and
    // the thread is the one of the windows.
    static bool Wanted();

    enum class State { Closed, Open, Cancelled };

    ServerWaitNotice() = default;
    ~ServerWaitNotice();
    ServerWaitNotice(const ServerWaitNotice&) = delete;
    ServerWaitNotice& operator=(const ServerWaitNotice&) = delete;

    // Starts the notice; false when it could not be started (it is then not tried again).
    bool start(int secondsLeft, Wait what);
    // Open while the process runs; Cancelled once after it ended through "İptal".
    State look();
    // Ends the process at once without waiting for it: one kill, cheap on any thread.
    void end();
    // Ends the process and waits until it is gone.
    void close();
    bool open() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};
