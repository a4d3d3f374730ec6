#include "ServerWaitWindow.h"

#include "ServerWaitNotice.h"

#include <QApplication>
#include <QCloseEvent>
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
#include <sys/prctl.h>
#include <unistd.h>

ServerWaitWindow::ServerWaitWindow(int secondsLeft, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_secondsLeft(std::max(0, secondsLeft)), m_text(new QLabel(Text(m_secondsLeft), this)),
      m_cancel(new QPushButton(QStringLiteral("İptal"), this))
{
    setWindowTitle(QStringLiteral("Veri Tabanı"));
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
        ServerWaitNotice::Use_This_Program();
        return std::nullopt;
    }
    // Never outlives the program that waits.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int secondsLeft = argc >= 3 ? std::atoi(argv[2]) : 0;
    QApplication app(argc, argv);
    ServerWaitWindow window(secondsLeft);
    QTimer seconds;
    QObject::connect(&seconds, &QTimer::timeout, &window, [&window] { window.secondPassed(); });
    seconds.start(1000);
    // Ended at once: the waiting program reads the answer from the exit, and nothing is kept.
    ::_exit(window.exec());
}

QString ServerWaitWindow::Text(int secondsLeft)
{
    const QString text = QStringLiteral("Veri tabanı sunucusu yanıt vermiyor; bekleniyor…");
    return secondsLeft > 0 ? text + QStringLiteral(" (%1 sn)").arg(secondsLeft) : text;
}

int ServerWaitWindow::exec()
{
    QEventLoop loop;
    m_loop = &loop;
    // In the middle of the screen, where the waiting window's user looks.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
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
        m_text->setText(Text(--m_secondsLeft));
}

void ServerWaitWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_loop)
        m_loop->exit(0);
}
