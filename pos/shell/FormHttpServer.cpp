#include "FormHttpServer.h"

#include "DineInLogic.h"
#include "FormDineIn.h"
#include "ModuleTavlo.h"
#include "ModuleTerminalServer.h"
#include "TavloContext.h"
#include "TavloOrderPrinting.h"
#include "TavloShell.h"
#include "TerminalHttpServer.h"
#include "TerminalServerLog.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QNetworkInterface>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The tray pictures: plain, running, not running.
QIcon Flash_Icon(const QColor& colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(QPen(QColor(0, 64, 64), 2));
    painter.drawEllipse(3, 3, 26, 26);
    return QIcon(pixmap);
}

QString First_Network_Address()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return {};
}

} // namespace

FormHttpServer::FormHttpServer(TavloContext& ctx, const TerminalHttpServer::Limits& limits, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
    setObjectName(QStringLiteral("FormHttpServer"));
    setWindowTitle(QStringLiteral("Tavlo Terminal Server"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    m_log = new QLabel(this);
    m_log->setObjectName(QStringLiteral("lblLog"));
    m_log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_log->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_log->setContextMenuPolicy(Qt::CustomContextMenu);
    // Long or many log lines are cut at the window's edge; they never grow the window.
    m_log->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_logStyle = QStringLiteral("border: 2px solid rgb(128,204,204); padding: 6px;");
    m_log->setStyleSheet(m_logStyle);
    layout->addWidget(m_log);
    placeAtRightEdge();

    auto* clearMenu = new QMenu(this);
    clearMenu->addAction(QStringLiteral("Mesajları Temizle"), this, [this] {
        m_logText.clear();
        m_log->clear();
    });
    clearMenu->addSeparator();
    clearMenu->addAction(QStringLiteral("Ekranı Gizle"), this, &FormHttpServer::toggleShown);
    // Without a tray its menu is out of reach: the log's menu offers the ending too.
    QAction* separator = clearMenu->addSeparator();
    QAction* stop = clearMenu->addAction(QStringLiteral("Durdur"), this, &FormHttpServer::stopRequested);
    QAction* restart = clearMenu->addAction(QStringLiteral("Yeniden Başlat"), this, &FormHttpServer::restartProgram);
    connect(clearMenu, &QMenu::aboutToShow, this, [this, separator, stop, restart] {
        for (QAction* a : {separator, stop, restart})
            a->setVisible(!m_trayAvailable);
    });
    m_logMenu = clearMenu;
    connect(m_log, &QWidget::customContextMenuRequested, this,
            [this, clearMenu](const QPoint& at) { clearMenu->popup(m_log->mapToGlobal(at)); });

    m_trayMenu = new QMenu(this);
    QAction* showHide = m_trayMenu->addAction(QStringLiteral("Göster/Gizle"), this, &FormHttpServer::toggleShown);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(QStringLiteral("Durdur"), this, &FormHttpServer::stopRequested);
    m_trayMenu->addAction(QStringLiteral("Yeniden Başlat"), this, &FormHttpServer::restartProgram);
    connect(m_trayMenu, &QMenu::aboutToShow, this,
            [this, showHide] { showHide->setText(isVisible() && !isMinimized() ? QStringLiteral("Gizle") : QStringLiteral("Göster"));
            });

    setWindowIcon(Flash_Icon(QColor(200, 200, 200)));
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            toggleShown();
    });
    m_tray->show();
    m_flashTimer = new QTimer(this);
    m_flashTimer->setInterval(1000);
    connect(m_flashTimer, &QTimer::timeout, this, &FormHttpServer::flash);
    m_databaseNamed = ModuleTavlo::Settings_Name_Open_Database(m_ctx);
    connect(m_flashTimer, &QTimer::timeout, this, &FormHttpServer::checkDatabaseNamed);
    m_flashTimer->start();

    m_pages = std::make_unique<ModuleTerminalServer>(
        m_ctx.db(), m_ctx.Lounges, m_ctx.Tree, m_ctx.Profile, m_ctx.POS, m_ctx.Icon_Folder, m_ctx.Data_Folder,
        [this](const QString& client, const QString& message) { LogTerminalEvent(client, message); },
        [] { return QDateTime::currentDateTime(); });
    ModuleTerminalServer::Services services;
    services.Open_Table_Bill = [this](const QString& tableCode, const QDateTime& now) {
        const DineInLogic::Opened_Bill bill = DineInLogic::Open_Table_Bill(m_ctx, tableCode, now);
        return ModuleTerminalServer::Services::Opened_Bill{bill.Order, bill.Created};
    };
    if (auto* printing = dynamic_cast<TavloOrderPrinting*>(m_ctx.Order_Printing))
        services.Printing = printing->Terminal_Printing();
    m_pages->Set_Services(std::move(services));
    m_pages->Set_Session_Idle_Minutes(limits.sessionMinutes);
    m_pages->InitializeServer();
    m_server = new TerminalHttpServer(
        m_ctx.Icon_Folder,
        [this](const HttpRequestRoute::Route& route, const TerminalHttpServer::Client_Request& request) {
            return m_pages->Handle_Wire(route, request);
        },
        [this](const QString& client, const QString& message) { LogTerminalEvent(client, message); }, this);
    m_server->setFixedPages(m_pages->Fixed_Pages());
    startServer(limits);
}

void FormHttpServer::placeAtRightEdge()
{
    // 60 % of the screen's height, 10 pixels from its right edge and above the task bar; the
    // title bar is not known before the window manager frames the window, so the style's is used.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(520, 420);
        return;
    }
    const QRect g = screen->geometry();
    resize(520, g.height() * 6 / 10);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // Above the floor's status strip, whose date and time it would cover.
    const int strip = m_ctx.Dine_In_Mode ? FormDineIn::kStripHeight : 0;
    move(g.x() + g.width() - (width() + 10),
         g.y() + g.height() - (height() + titleBar + TavloShell::Taskbar_Height() + 10 + strip));
}

FormHttpServer::~FormHttpServer()
{
    m_server->stop();
    m_tray->hide();
}

void FormHttpServer::LogTerminalEvent(const QString& client, const QString& message)
{
    if (TerminalServerLog::Is_Trace(message)) {
        ModuleTavlo::Write_Log(m_ctx, client, 0, message);
        return;
    }
    m_logText = TerminalServerLog::Prepend_Line(m_logText, QTime::currentTime(), client, message);
    m_log->setText(m_logText);
}

QString FormHttpServer::logText() const
{
    return m_logText;
}

bool FormHttpServer::isListening() const
{
    return m_server->isRunning();
}

quint16 FormHttpServer::port() const
{
    return m_server->port();
}

void FormHttpServer::startServer(const TerminalHttpServer::Limits& limits)
{
    QString error;
    if (!m_server->start(limits, &error)) {
        TerminalServerLog::Write_Error_Log(m_ctx.Data_Folder,
                                           TerminalServerLog::Error_Line(QDateTime::currentDateTime(),
                                                                         QStringLiteral("InitializeServer"), 0, error));
        LogTerminalEvent(QStringLiteral("127.0.0.1"), error);
        return;
    }
    const QString address = First_Network_Address();
    const QString caption = QStringLiteral("Tavlo Terminal Server (%1:%2)")
                                .arg(address.isEmpty() ? QStringLiteral("127.0.0.1") : address)
                                .arg(m_server->port());
    setWindowTitle(caption);
    m_tray->setToolTip(caption);
}

void FormHttpServer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_activated)
        return;
    m_activated = true;
    QTimer::singleShot(0, this, &FormHttpServer::activate);
}

void FormHttpServer::activate()
{
    // A server that could not listen keeps its window shown, with the reason in the log.
    if (!m_server->isRunning())
        return;
    m_localAddress = First_Network_Address();
    if (m_localAddress.isEmpty()) {
        countDown();
        return;
    }
    setWindowTitle(QStringLiteral("Tavlo Terminal Server (%1:%2)").arg(m_localAddress).arg(m_server->port()));
    m_tray->setToolTip(windowTitle());
    LogTerminalEvent(m_localAddress, QStringLiteral("Terminal sunucu hizmeti başladı..."));
    m_started = true;
    // Without a tray the window stays in sight at the start, so that it can be stopped.
    if (m_trayAvailable)
        hide();
}

void FormHttpServer::countDown()
{
    QFont font = m_log->font();
    font.setBold(true);
    font.setPointSize(10);
    m_log->setFont(font);
    m_log->setStyleSheet(m_logStyle + QStringLiteral(" color: red;"));
    m_log->setAlignment(Qt::AlignCenter);
    m_log->setWordWrap(true);
    m_countdownLeft = 9;
    const QString text = QStringLiteral(
        "\nSunucu IP adresi bekleniyor...\nBilgisayarınız henüz IP adresi alamadı ve terminal sunucu işlemi "
        "başlatılamadı.\nDurum devam ederse lütfen ağ ayarlarınızı gözden geçiriniz.\n\nSunucu başlatma 10 saniye "
        "içinde tekrar denenecek\n\n");
    m_log->setText(text + QString::number(m_countdownLeft));
    if (!m_countdown) {
        m_countdown = new QTimer(this);
        m_countdown->setInterval(1000);
        connect(m_countdown, &QTimer::timeout, this, [this, text] {
            if (m_countdownLeft == 0) {
                endCountDown();
                return;
            }
            --m_countdownLeft;
            m_log->setText(text + QString::number(m_countdownLeft));
        });
    }
    m_countdown->start();
}

void FormHttpServer::endCountDown()
{
    // The retry looks for an address again; the server has listened all along.
    m_countdown->stop();
    QFont font = m_log->font();
    font.setBold(false);
    font.setPointSize(9);
    m_log->setFont(font);
    m_log->setStyleSheet(m_logStyle);
    m_log->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_log->setWordWrap(false);
    m_log->setText(m_logText);
    activate();
}

void FormHttpServer::toggleShown()
{
    if (isVisible() && !isMinimized())
        hideToTray();
    else
        showNormal();
}

void FormHttpServer::hideToTray()
{
    // Without a tray icon to bring it back, a hidden window would be lost: it minimises.
    if (m_trayAvailable)
        hide();
    else
        showMinimized();
}

void FormHttpServer::flash()
{
    m_flashOn = !m_flashOn;
    static const QIcon plain = Flash_Icon(QColor(200, 200, 200));
    static const QIcon running = Flash_Icon(QColor(0, 170, 0));
    static const QIcon stopped = Flash_Icon(QColor(200, 0, 0));
    const QIcon& icon = !m_flashOn ? plain : (m_started ? running : stopped);
    setWindowIcon(icon);
    m_tray->setIcon(icon);
}

void FormHttpServer::checkDatabaseNamed()
{
    // Only a change counts: settings that named another database from the start (a context
    // built by hand) are not a move.
    if (!m_server->isRunning() || !m_databaseNamed || ModuleTavlo::Settings_Name_Open_Database(m_ctx))
        return;
    m_flashTimer->disconnect(this);
    const QString text = QStringLiteral("Ayarlar başka bir veri tabanını gösteriyor; sunucu yeniden başlatılıyor.");
    TerminalServerLog::Write_Error_Log(m_ctx.Data_Folder, TerminalServerLog::Error_Line(QDateTime::currentDateTime(),
                                                                                      QStringLiteral("Database"), 0, text));
    LogTerminalEvent(QStringLiteral("127.0.0.1"), text);
    restartProgram();
}

void FormHttpServer::restartProgram()
{
    // The port is let go first, so that the new instance can have it. Program and argument
    // apart: nothing of the path reaches a shell.
    m_server->stop();
    // A successor started here would belong to no one: the starter would end without it, and
    // it would go on serving whatever database the starter is later pointed at.
    if (qEnvironmentVariable("ORDOLIN_STARTER_RESTARTS") == QLatin1String("1")) {
        emit restartRequested();
        return;
    }
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("HS")});
    emit stopRequested();
}

void FormHttpServer::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar only hides the window; "Durdur" ends the program.
    event->ignore();
    hideToTray();
}

void FormHttpServer::reject()
{
    hideToTray();
}
