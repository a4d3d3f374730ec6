#include "ServerWaitNotice.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::mutex g_commandMutex;
std::shared_ptr<const std::vector<std::string>> g_command;
std::string g_name;
std::atomic<bool> g_used{false};

bool set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

const char* ServerWaitNotice::Word(Wait what)
{
    return what == Wait::WriteTurn ? "yazma" : "sunucu";
}

void ServerWaitNotice::Use_Program_Name(const std::string& name)
{
    const std::lock_guard lock(g_commandMutex);
    g_name = name;
}

void ServerWaitNotice::Use_This_Program(const char* argv0)
{
    // The name it was started under: the run modes of one program are links of other names.
    const std::string started = argv0 ? argv0 : "";
    const std::size_t slash = started.find_last_of('/');
    Use_Program_Name(slash == std::string::npos ? started : started.substr(slash + 1));
    // A program without a display, or drawing off the screen, has nobody to show it to.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string drawing = platform ? platform : "";
    if ((!set("DISPLAY") && !set("WAYLAND_DISPLAY")) || drawing == "offscreen" || drawing == "minimal") {
        Use_Command({});
        return;
    }
    Use_Command({"/proc/self/exe", kFlag});
}

void ServerWaitNotice::Use_Command(std::vector<std::string> command)
{
    const std::lock_guard lock(g_commandMutex);
    g_used = !command.empty();
    g_command = command.empty() ? nullptr : std::make_shared<const std::vector<std::string>>(std::move(command));
}

bool ServerWaitNotice::Wanted()
{
    if (!g_used.load(std::memory_order_relaxed))
        return false;
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

ServerWaitNotice::~ServerWaitNotice()
{
    close();
}

bool ServerWaitNotice::start(int secondsLeft, Wait what)
{
    close();
    std::shared_ptr<const std::vector<std::string>> command;
    std::string name;
    {
        const std::lock_guard lock(g_commandMutex);
        command = g_command;
        name = g_name;
    }
    if (!command)
        return false;
    // /proc/self/exe names this program even when it was started through a link or a path that
    // is gone since.
    std::vector<std::string> words = *command;
    words.push_back(std::to_string(std::max(0, secondsLeft)));
    words.push_back(name);
    words.push_back(Word(what));
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    // The notice holds none of the program's files or sockets (a listening port, the database).
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0)
        return false;
    m_pid = pid;
    return true;
}

ServerWaitNotice::State ServerWaitNotice::look()
{
    if (m_pid <= 0)
        return State::Closed;
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == 0)
        return State::Open;
    m_pid = -1;
    if (done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == kCancelExit)
        return State::Cancelled;
    return State::Closed;
}

void ServerWaitNotice::end()
{
    // Not reaped yet, so the number still names this process.
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

void ServerWaitNotice::close()
{
    if (m_pid <= 0)
        return;
    end();
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}
