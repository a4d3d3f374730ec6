#include "WriterTurn.h"

#include "PrivateFiles.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr off_t kEntrance = 0;
constexpr off_t kTurn = 1;

// The pause between two looks at a held lock: short at first, as most writes are short,
// then longer so that a long transaction is not polled too often.
constexpr double kFirstPauseUs = 200;
constexpr double kLongestPauseUs = 2000;
constexpr double kPauseGrowth = 1.25;

enum class Lock { Had, Held, Broken };

// One try at an open-file-description lock: never the process-wide kind, which any close of
// the same file by this program would drop.
Lock setLock(int fd, short type, off_t start, off_t length)
{
    struct flock l = {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    l.l_pid = 0;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &l) == 0)
            return Lock::Had;
        if (errno == EAGAIN || errno == EACCES)
            return Lock::Held;
        if (errno != EINTR)
            return Lock::Broken;
    }
}

void unlock(int fd, off_t start)
{
    setLock(fd, F_UNLCK, start, 1);
}

} // namespace

namespace {

thread_local std::chrono::milliseconds t_shortWait{-1};
thread_local std::uint64_t t_refusals = 0;

} // namespace

ShortTurnWait::ShortTurnWait(std::chrono::milliseconds wait) : m_outer(t_shortWait), m_refusals(t_refusals)
{
    t_shortWait = std::max(wait, std::chrono::milliseconds(0));
}

ShortTurnWait::~ShortTurnWait()
{
    t_shortWait = m_outer;
}

bool ShortTurnWait::refused() const
{
    return t_refusals != m_refusals;
}

std::chrono::milliseconds ShortTurnWait::current()
{
    return t_shortWait;
}

void ShortTurnWait::noteRefused()
{
    ++t_refusals;
}

WriterTurn::WriterTurn(const QString& databasePath)
{
    if (databasePath.isEmpty() || databasePath == QLatin1String(":memory:"))
        return;
    const QByteArray side = QFile::encodeName(sideFile(databasePath));
    do {
        m_fd = ::open(side.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (m_fd < 0 && errno == EINTR);
    // Left by an older version under a looser mode: private like the database beside it.
    PrivateFiles::Tighten(m_fd);
    // Programs started together pause differently, so that they do not look in step.
    m_random = std::uint32_t(::getpid()) * 2654435761u ^ std::uint32_t(reinterpret_cast<std::uintptr_t>(this))
        ^ std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
    if (m_random == 0)
        m_random = 1;
}

WriterTurn::~WriterTurn()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString WriterTurn::sideFile(const QString& databasePath)
{
    return databasePath + QStringLiteral("-turn");
}

bool WriterTurn::acquire(std::chrono::milliseconds wait, const std::function<bool()>& stop)
{
    if (m_held || m_fd < 0)
        return true;
    // Nobody at the entrance and nobody writing: both at once, then the entrance back.
    switch (setLock(m_fd, F_WRLCK, kEntrance, 2)) {
    case Lock::Had:
        unlock(m_fd, kEntrance);
        m_held = true;
        return true;
    case Lock::Broken:
        giveUp();
        return true;
    case Lock::Held:
        break;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    if (!waitFor(kEntrance, 1, deadline, stop))
        return m_fd < 0;
    // The entrance is ours: the next turn is ours too, whoever asks meanwhile.
    if (!waitFor(kTurn, 1, deadline, stop)) {
        if (m_fd >= 0)
            unlock(m_fd, kEntrance);
        return m_fd < 0;
    }
    unlock(m_fd, kEntrance);
    m_held = true;
    return true;
}

void WriterTurn::release()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_fd >= 0)
        unlock(m_fd, kTurn);
}

bool WriterTurn::waitFor(std::int64_t start, std::int64_t length, std::chrono::steady_clock::time_point deadline,
                         const std::function<bool()>& stop)
{
    double step = kFirstPauseUs;
    for (;;) {
        switch (setLock(m_fd, F_WRLCK, off_t(start), off_t(length))) {
        case Lock::Had:
            return true;
        case Lock::Broken:
            giveUp();
            return false;
        case Lock::Held:
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || (stop && stop()))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        const std::chrono::microseconds nap = std::min(pause(step), std::max(left, std::chrono::microseconds(1)));
        struct timespec ts;
        ts.tv_sec = time_t(nap.count() / 1000000);
        ts.tv_nsec = long(nap.count() % 1000000) * 1000;
        ::nanosleep(&ts, nullptr);
    }
}

std::chrono::microseconds WriterTurn::pause(double& step)
{
    // xorshift32: a quarter of jitter either way.
    m_random ^= m_random << 13;
    m_random ^= m_random >> 17;
    m_random ^= m_random << 5;
    const double jitter = 0.75 + 0.5 * double(m_random % 1024) / 1024.0;
    const auto out = std::chrono::microseconds(std::int64_t(step * jitter));
    step = std::min(step * kPauseGrowth, kLongestPauseUs);
    return out;
}

void WriterTurn::giveUp()
{
    ::close(m_fd);
    m_fd = -1;
    m_held = false;
}
