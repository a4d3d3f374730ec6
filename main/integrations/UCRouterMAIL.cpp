/*
 * Builds the e-mail router page and keeps it in step with the logic it owns. The constructor hooks
 * refresh() into the environment's change callback before handing the environment to the logic, so
 * a change reported there repaints the page. refresh() reads the state back from the logic and
 * sets the buttons, panel, lists and turning picture from it. The page keeps no router state of
 * its own except the last running state, which it needs to notice a start or a stop.
 */
#include "UCRouterMAIL.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidget* makeGrid(const QString& second, QWidget* parent)
{
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setHorizontalHeaderLabels({QStringLiteral("S."), second});
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setColumnWidth(0, 40);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Setting the row count first drops surplus rows when the list has shrunk. The grid owns its items
// and deletes the old one when setItem replaces it.
void fill(QTableWidget* grid, const QStringList& lines)
{
    grid->setRowCount(int(lines.size()));
    for (int i = 0; i < int(lines.size()); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        grid->setItem(i, 1, new QTableWidgetItem(lines[i]));
    }
}

} // namespace

UCRouterMAIL::UCRouterMAIL(MailRouterLogic::Environment env, const ModulePreferences::Preferences& prefs,
                           QWidget* parent)
    : QWidget(parent)
{
    // The caller's callback is kept and run after refresh(), so its owner sees a page that is
    // already up to date. The wrapping must come before the move into the logic below.
    auto onChange = env.changed;
    env.changed = [this, onChange] {
        refresh();
        if (onChange)
            onChange();
    };
    m_logic = std::make_unique<MailRouterLogic>(std::move(env), prefs);
    const Mail_Router_Settings& s = m_logic->Settings();

    auto* form = new QFormLayout;
    const auto field = [this, form](const QString& label, const QString& text, bool secret = false) {
        auto* edit = new QLineEdit(text, this);
        edit->setReadOnly(true);
        if (secret)
            edit->setEchoMode(QLineEdit::Password);
        form->addRow(label, edit);
    };
    field(QStringLiteral("E-Posta Adresi :"), s.address);
    field(QStringLiteral("SMTP Sunucu Adı :"), s.server);
    field(QStringLiteral("Kullanıcı Adı :"), s.user);
    // The password stays in the logic; the box only tells whether one is set.
    field(QStringLiteral("Şifre :"), s.password.isEmpty() ? QString() : QStringLiteral("********"), true);
    field(QStringLiteral("SMTP Port  :"), QString::number(s.port));
    auto* ssl = new QCheckBox(QStringLiteral("SSL"), this);
    ssl->setChecked(s.ssl);
    ssl->setEnabled(false);
    form->addRow(QString(), ssl);

    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    m_turning = new QLabel(this);
    m_turning->setFixedSize(32, 32);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_stop);
    buttons->addWidget(m_start);
    buttons->addWidget(m_turning);
    buttons->addStretch();

    m_panel = new QWidget(this);
    m_sentTab = new QPushButton(m_panel);
    m_errorTab = new QPushButton(m_panel);
    m_errorTab->setStyleSheet(QStringLiteral("color: red;"));
    m_pages = new QStackedWidget(m_panel);
    m_sent = makeGrid(QStringLiteral("Mesaj"), m_panel);
    m_errors = makeGrid(QStringLiteral("Hata"), m_panel);
    m_pages->addWidget(m_sent);
    m_pages->addWidget(m_errors);
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(m_sentTab);
    tabs->addWidget(m_errorTab);
    tabs->addStretch();
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addLayout(tabs);
    panelLayout->addWidget(m_pages, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_panel, 1);

    connect(m_sentTab, &QPushButton::clicked, this, [this] { showTab(0); });
    connect(m_errorTab, &QPushButton::clicked, this, [this] { showTab(1); });
    // Both buttons go dead before the start, so a second click cannot get in while it runs. The
    // refresh() afterwards sets them from the real state, also when the router did not start.
    connect(m_start, &QPushButton::clicked, this, [this] {
        m_start->setEnabled(false);
        m_stop->setEnabled(false);
        m_logic->Start_Router();
        refresh();
    });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_logic->Stop(); });
    // Ten degrees every 666 ms: a full turn takes 36 steps, about 24 seconds.
    m_picture.setInterval(666);
    connect(&m_picture, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 10) % 360;
        drawPicture();
    });
    showTab(0);
    refresh();
}

UCRouterMAIL::~UCRouterMAIL() = default;

// The index follows the order in which the pages were added: 0 sent, 1 errors. The chosen tab is 4
// pixels taller.
void UCRouterMAIL::showTab(int index)
{
    m_pages->setCurrentIndex(index);
    m_sentTab->setFixedHeight(index == 0 ? 25 : 21);
    m_errorTab->setFixedHeight(index == 1 ? 25 : 21);
}

// Qt counts arc angles in sixteenths of a degree, so 270 * 16 is three quarters of a circle; the
// gap makes the turning visible. While stopped the picture is plain white.
void UCRouterMAIL::drawPicture()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::white);
    if (m_logic->Connected()) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(16, 16);
        p.rotate(m_angle);
        p.setPen(QPen(QColor(0x30, 0x80, 0xC0), 3));
        p.drawArc(QRectF(-12, -12, 24, 24), 0, 270 * 16);
    }
    m_turning->setPixmap(pixmap);
}

void UCRouterMAIL::refresh()
{
    // The change callback is in place before the logic and the widgets exist; until the grids are
    // made there is nothing to refresh.
    if (!m_sent)
        return;
    const bool running = m_logic->Connected();
    m_stop->setEnabled(running);
    m_start->setEnabled(!running);
    // Only the step from stopped to running goes back to the sent list; later refreshes leave the
    // user's tab alone.
    if (running && !m_wasRunning)
        showTab(0);
    m_panel->setVisible(running);
    if (running)
        m_picture.start();
    else
        m_picture.stop();
    drawPicture();
    fill(m_sent, m_logic->Sent_Lines());
    fill(m_errors, m_logic->Error_Lines());
    m_sentTab->setText(QStringLiteral("Gönderim Listesi (") + QString::number(m_logic->Sent_Lines().size()) + u')');
    m_errorTab->setText(QStringLiteral("Hata Listesi (") + QString::number(m_logic->Error_Lines().size()) + u')');
    // The new state is stored before the signal, so a slot that leads back into refresh() does not
    // raise it again.
    if (running != m_wasRunning) {
        m_wasRunning = running;
        emit runningChanged();
    }
}
