#include "ServerWaitWindow.h"

#include "ModuleWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Places for notices shown at once; more share the last ones.
constexpr int kSlots = 8;

// The first place no other notice of this user holds: a lock on a file of the private temporary
// folder, held until this process ends (the system gives it back however it ends).
int takeSlot()
{
    const QString folder = ModuleWindows::Get_Temp_Folder();
    if (folder.isEmpty())
        return 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("notice-%1.lock").arg(slot)));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return slot; // the descriptor stays open with its lock
        ::close(fd);
    }
    return kSlots - 1;
}

} // namespace

ServerWaitWindow::ServerWaitWindow(int secondsLeft, const QString& program, ServerWaitNotice::Wait what, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_secondsLeft(std::max(0, secondsLeft)), m_program(program), m_what(what),
      m_text(new QLabel(Text(m_secondsLeft, m_program, m_what), this)), m_cancel(new QPushButton(QStringLiteral("İptal"), this))
{
    setWindowTitle(Title(m_program));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_loop)
            m_loop->exit(ServerWaitNotice::kCancelExit);
    });
}

ServerWaitWindow::~ServerWaitWindow() = default;

std::optional<int> ServerWaitWindow::Run_If_Asked(int& argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], ServerWaitNotice::kFlag) != 0) {
        ServerWaitNotice::Use_This_Program(argc >= 1 ? argv[0] : nullptr);
        return std::nullopt;
    }
    // Never outlives the program that waits.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int secondsLeft = argc >= 3 ? std::atoi(argv[2]) : 0;
    const QString program = argc >= 4 ? QString::fromUtf8(argv[3]) : QString();
    const ServerWaitNotice::Wait what = argc >= 5 && std::strcmp(argv[4], ServerWaitNotice::Word(ServerWaitNotice::Wait::WriteTurn)) == 0
        ? ServerWaitNotice::Wait::WriteTurn
        : ServerWaitNotice::Wait::Server;
    const int slot = takeSlot();
    QApplication app(argc, argv);
    ServerWaitWindow window(secondsLeft, program, what);
    QTimer seconds;
    QObject::connect(&seconds, &QTimer::timeout, &window, [&window] { window.secondPassed(); });
    seconds.start(1000);
    // Ended at once: the waiting program reads the answer from the exit, and nothing is kept.
    ::_exit(window.exec(slot));
}

QString ServerWaitWindow::Text(int secondsLeft, const QString& program, ServerWaitNotice::Wait what)
{
    QString text = what == ServerWaitNotice::Wait::WriteTurn
        ? QStringLiteral("Veri tabanı başka bir programın yazması yüzünden meşgul; yazma sırası bekleniyor…")
        : QStringLiteral("Veri tabanı sunucusu yanıt vermiyor; bekleniyor…");
    if (!program.isEmpty())
        text = program + QStringLiteral(": ") + text;
    return secondsLeft > 0 ? text + QStringLiteral(" (%1 sn)").arg(secondsLeft) : text;
}

QString ServerWaitWindow::Title(const QString& program)
{
    return program.isEmpty() ? QStringLiteral("Veri Tabanı") : program + QStringLiteral(" — Veri Tabanı");
}

int ServerWaitWindow::exec(int slot)
{
    QEventLoop loop;
    m_loop = &loop;
    // In the middle of the screen, where the waiting window's user looks; the notices of other
    // programs below and above it in turn, each a title bar's height apart more than its own.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const int step = height() + 48;
        const int turn = slot % 2 == 1 ? (slot + 1) / 2 : -(slot / 2);
        QPoint place = area.center() - rect().center() + QPoint(0, turn * step);
        place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() - height())));
        move(place);
    }
    show();
    raise();
    activateWindow();
    const int code = loop.exec();
    m_loop = nullptr;
    hide();
    return code;
}

void ServerWaitWindow::secondPassed()
{
    if (m_secondsLeft > 0)
        m_text->setText(Text(--m_secondsLeft, m_program, m_what));
}

void ServerWaitWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_loop)
        m_loop->exit(0);
}
