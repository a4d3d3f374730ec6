/*
 * Shows the web ordering router and passes the user's commands to the logic it owns. Start and
 * Stop hand over the login as typed in the boxes, and both of the logic's signals lead to
 * refresh(), which reads the whole state back and redraws it. Labels, lamps and bars are redrawn
 * on each refresh, while the two lists are rebuilt only when their counters have moved. Several
 * arrays are matched by position alone: tabs with pages, counter captions with values, and column
 * headers with cells.
 */
#include "UCRouterZestro.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Each size serves both the fixed label and the pixmap drawn for it, so that the picture fits its
// label exactly.
constexpr int kSpinnerSize = 48;
constexpr int kStatsBarHeight = 40;

// Column 0 holds the line number and stays 40 pixels wide; the last column takes the width that is
// left over.
QTableWidget* makeGrid(const QStringList& headers, QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setColumnWidth(0, 40);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// The item has no owner until setItem gives it to a grid, so each one made here must be placed in
// a cell.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

} // namespace

// The logic is made in the initializer list because the body already needs it, for the server
// address and for the signal connections.
UCRouterZestro::UCRouterZestro(ZestroRouterLogic::Environment env, const ZestroRouterLogic::Login& login,
                               bool autostart, QWidget* parent)
    : QWidget(parent), m_logic(std::make_unique<ZestroRouterLogic>(std::move(env))), m_autostart(autostart)
{
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // The login strip on its grey band.
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("band"));
    // The selector names the band alone; without it the border would also be drawn around the
    // child widgets.
    band->setStyleSheet(QStringLiteral("#band { background: #F0F0F0; border: 1px solid #C0C0C0; }"));
    // As high as its rows need, whatever the font: a fixed band cut the boxes.
    band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* form = new QFormLayout;
    m_member = new QLineEdit(login.Member_Id, band);
    m_user = new QLineEdit(login.User_Name, band);
    m_password = new QLineEdit(login.Password, band);
    m_password->setEchoMode(QLineEdit::Password);
    // A narrow page squeezed the boxes to a few letters; the address below gives way instead.
    for (QLineEdit* box : {m_member, m_user, m_password})
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
    form->addRow(QStringLiteral("Üye Kimliği :"), m_member);
    form->addRow(QStringLiteral("Ana Kullanıcı Adı :"), m_user);
    form->addRow(QStringLiteral("Ana Kullanıcı Şifresi :"), m_password);
    auto* link = new QLabel(QStringLiteral("Zestro Yönetim Aracı : ") + m_logic->environment().server, band);
    link->setStyleSheet(QStringLiteral("QLabel { color: #0000C0; } QLabel:hover { text-decoration: underline; }"));
    link->setWordWrap(true);
    m_stop = new QPushButton(QStringLiteral("Stop"), band);
    m_start = new QPushButton(QStringLiteral("Start"), band);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->addLayout(form);
    // The address is the only stretching part of the band and it wraps, so it takes up the changes
    // in page width.
    bandLayout->addWidget(link, 1, Qt::AlignBottom);
    bandLayout->addWidget(m_stop, 0, Qt::AlignTop);
    bandLayout->addSpacing(4);
    bandLayout->addWidget(m_start, 0, Qt::AlignTop);
    bandLayout->setContentsMargins(8, 4, 8, 4);

    // The messages pane: three tabs over the status panel and the two lists.
    m_pane = new QWidget(this);
    // The captions stand in the order of the pages added to m_pages below, since showTab() uses
    // one index for both.
    const QString captions[3] = {QStringLiteral("Durum"), QStringLiteral("İletişim Günlüğü (0)"),
                                 QStringLiteral("Hata Günlüğü (0)")};
    auto* tabs = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_tabs[i] = new QPushButton(captions[i], m_pane);
        tabs->addWidget(m_tabs[i], 0, Qt::AlignBottom);
        connect(m_tabs[i], &QPushButton::clicked, this, [this, i] { showTab(i); });
    }
    tabs->addStretch();

    auto* panel = new QWidget(m_pane);
    m_spinner = new QLabel(panel);
    m_spinner->setFixedSize(kSpinnerSize, kSpinnerSize);
    m_lampOk = new QLabel(panel);
    m_lampFail = new QLabel(panel);
    for (QLabel* lamp : {m_lampOk, m_lampFail})
        lamp->setFixedSize(14, 14);
    m_lampOk->setStyleSheet(QStringLiteral("background: #00A000; border-radius: 7px;"));
    m_lampFail->setStyleSheet(QStringLiteral("background: #C00000; border-radius: 7px;"));
    m_status = new QLabel(panel);
    m_countdown = new QLabel(panel);
    m_uptime = new QLabel(QStringLiteral("00:00:00"), panel);
    m_statsBar = new QLabel(panel);
    m_statsBar->setFixedHeight(kStatsBarHeight);
    m_statsBar->setMinimumWidth(200);
    auto* grid = new QGridLayout(panel);
    auto* top = new QHBoxLayout;
    top->addWidget(m_spinner);
    top->addWidget(m_lampOk);
    top->addWidget(m_lampFail);
    top->addWidget(m_status, 1);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Transfer Beklemesi."), panel), 1, 0);
    grid->addWidget(m_countdown, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Toplam Süre."), panel), 2, 0);
    grid->addWidget(m_uptime, 2, 1);
    // The first seven captions must stay in the order of the values array in refresh(). The eighth
    // counter is a text from Queue_Label(), so it is set apart from the others.
    const QString counterCaptions[8] = {
        QStringLiteral("İletilen/Alınan Msj."), QStringLiteral("Hatalı İşlemler."), QStringLiteral("Gönderilen Paket."),
        QStringLiteral("Alınan Paket."),        QStringLiteral("İşlenen Sipariş."), QStringLiteral("Teslim Edilen Sip."),
        QStringLiteral("İptal Edilen Sip."),    QStringLiteral("Kuyruktaki Mesajlar.")};
    // The counters take grid rows 3 to 10, which leaves row 11 for the statistics bar; the empty
    // row 12 stretches and keeps everything above it packed at the top.
    for (int i = 0; i < 8; ++i) {
        m_counters[i] = new QLabel(QStringLiteral("0"), panel);
        grid->addWidget(new QLabel(counterCaptions[i], panel), 3 + i, 0);
        grid->addWidget(m_counters[i], 3 + i, 1);
    }
    m_counters[7]->setText(QStringLiteral("0 (0+0)"));
    grid->addWidget(m_statsBar, 11, 0, 1, 2);
    grid->setRowStretch(12, 1);
    grid->setColumnStretch(1, 1);

    // The headers match the cells array in refresh() and the width shares in resizeEvent(); a new
    // column has to be added in all three places.
    m_sent = makeGrid({QStringLiteral("S."), QStringLiteral("Tarih Saat"), QStringLiteral("Sip.No"),
                       QStringLiteral("Müşteri"), QStringLiteral("Teslimatçı"), QStringLiteral("Mesaj")},
                      m_pane);
    m_errors = makeGrid({QStringLiteral("S."), QStringLiteral("Hata")}, m_pane);
    m_pages = new QStackedWidget(m_pane);
    m_pages->addWidget(panel);
    m_pages->addWidget(m_sent);
    m_pages->addWidget(m_errors);
    auto* paneLayout = new QVBoxLayout(m_pane);
    paneLayout->setContentsMargins(1, 0, 1, 1);
    paneLayout->addLayout(tabs);
    paneLayout->addWidget(m_pages, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(band);
    layout->addWidget(m_pane, 1);

    // Both buttons are locked and the old pane is hidden before the logic starts to connect. The
    // refresh() at the end brings them back according to the result, so a failed start leaves
    // Start usable again.
    connect(m_start, &QPushButton::clicked, this, [this] {
        m_start->setEnabled(false);
        m_stop->setEnabled(false);
        m_pane->hide();
        m_logic->Start_Stop_Service(true, typedLogin());
        refresh();
    });
    // Nothing is refreshed here directly: the page follows the stop through the logic's signals.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_logic->Start_Stop_Service(false, typedLogin()); });
    connect(m_logic.get(), &ZestroRouterLogic::changed, this, &UCRouterZestro::refresh);
    connect(m_logic.get(), &ZestroRouterLogic::ConnectionStatusChanged, this, &UCRouterZestro::refresh);
    showTab(0);
    refresh();
}

UCRouterZestro::~UCRouterZestro() = default;

// Reads the boxes at the moment of the call, so edits made after construction count. The values
// are given by position: member, user, password.
ZestroRouterLogic::Login UCRouterZestro::typedLogin() const
{
    return {m_member->text(), m_user->text(), m_password->text()};
}

// Pending events are handled first, so the page can be painted before the start takes over the UI
// thread. The start goes through the button and so takes the same path as a user's click; click()
// does nothing on a disabled button, which makes the call harmless while already connected.
void UCRouterZestro::AutoStart()
{
    if (!m_autostart)
        return;
    QApplication::processEvents();
    QApplication::processEvents();
    m_start->click();
    QApplication::processEvents();
}

void UCRouterZestro::Route_Message(const Queue_Event& event)
{
    m_logic->Route_Message(event.Code, qint32(event.Record), event.Immediate);
}

void UCRouterZestro::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The 25 pixels are kept out of the shares, which add up to 100 and go to columns 1 to 5. A
    // grid 625 wide leaves 600, split into 90, 30, 150, 60 and 270. The lower bound of 0 keeps a
    // very narrow grid from giving negative widths.
    const int rest = qMax(0, m_sent->width() - 25);
    const int shares[5] = {15, 5, 25, 10, 45};
    for (int c = 0; c < 5; ++c)
        m_sent->setColumnWidth(c + 1, rest * shares[c] / 100);
    m_errors->setColumnWidth(1, qMax(0, m_errors->width() - 60));
}

// Restyles all three tabs on each call, so the one chosen before loses its white colour and its
// extra 4 pixels.
void UCRouterZestro::showTab(int index)
{
    for (int i = 0; i < 3; ++i) {
        m_tabs[i]->setStyleSheet(i == index ? QStringLiteral("background: #FFFFFF;") : QStringLiteral("background: #F0F0F0;"));
        m_tabs[i]->setFixedHeight(i == index ? 25 : 21);
    }
    m_pages->setCurrentIndex(index);
}

// The angle comes from the logic; this page has no timer of its own, so the arc moves only when a
// refresh draws it again. Without a connection the square stays white.
void UCRouterZestro::drawSpinner()
{
    QPixmap pixmap(kSpinnerSize, kSpinnerSize);
    pixmap.fill(Qt::white);
    if (m_logic->Connected()) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(kSpinnerSize / 2.0, kSpinnerSize / 2.0);
        p.rotate(m_logic->Angle());
        p.setPen(QPen(QColor(0x30, 0x80, 0xC0), 4));
        p.drawArc(QRectF(-18, -18, 36, 36), 0, 270 * 16);
    }
    m_spinner->setPixmap(pixmap);
}

void UCRouterZestro::drawBars()
{
    // Countdown: the back line as long as the interval, the front line what remains.
    const int interval = qMax(1, m_logic->Interval());
    QPixmap countdown(interval + 2, 8);
    countdown.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the pixmap before
        // the label takes it.
        QPainter p(&countdown);
        p.fillRect(0, 2, interval, 4, QColor(0xC0, 0xC0, 0xC0));
        p.fillRect(0, 2, qMax(0, interval - m_logic->Elapsed_Ticks()), 4, QColor(0x00, 0x80, 0x00));
    }
    m_countdown->setPixmap(countdown);
    m_countdown->setToolTip(m_logic->Countdown_Text());

    const int width = qMax(10, m_statsBar->width());
    QPixmap stats(width, kStatsBarHeight);
    stats.fill(QColor(0x90, 0x90, 0x90));
    const ZestroRouterLogic::Statistics s = m_logic->Today();
    // With no orders the bar stays grey, and the divisions below are never reached with a total of
    // 0.
    if (s.total() > 0) {
        QPainter p(&stats);
        const int delivered = width * s.delivered / s.total();
        // The second edge is computed from the sum and not by adding two rounded widths, so
        // rounding errors do not add up. With width 200, total 8, delivered 5 and cancelled 2, the
        // edges fall at 125 and 175: green up to 125, red up to 175, and grey for the order still
        // open.
        const int closed = width * (s.delivered + s.cancelled) / s.total();
        p.fillRect(0, 0, delivered, kStatsBarHeight, QColor(0x00, 0x80, 0x00));
        p.fillRect(delivered, 0, closed - delivered, kStatsBarHeight, QColor(0x80, 0x00, 0x00));
        p.setPen(Qt::white);
        p.drawLine(delivered, 0, delivered, kStatsBarHeight);
        p.drawLine(closed, 0, closed, kStatsBarHeight);
    }
    m_statsBar->setPixmap(stats);
}

void UCRouterZestro::refresh()
{
    // The grids are made late in the constructor; a refresh that comes before them has nothing to
    // fill.
    if (!m_sent)
        return;
    const bool connected = m_logic->Connected();
    // Stop also ends the tries of a login the service did not answer.
    m_stop->setEnabled(connected || m_logic->Retrying_Login());
    m_start->setEnabled(!connected);
    // Only a new connection goes back to the status tab; later refreshes keep the tab the user
    // picked.
    if (connected && !m_wasConnected)
        showTab(0);
    m_pane->setVisible(connected);
    m_wasConnected = connected;

    m_status->setText(m_logic->Status_Line());
    m_status->setStyleSheet(m_logic->Status_Error() ? QStringLiteral("color: #C00000;") : QStringLiteral("color: #008000;"));
    // Lamp() gives 1 for the good lamp and 0 for the failure lamp; with another value, or while
    // not connected, both stay dark.
    m_lampOk->setVisible(connected && m_logic->Lamp() == 1);
    m_lampFail->setVisible(connected && m_logic->Lamp() == 0);
    m_uptime->setText(m_logic->Uptime_Text());
    const ZestroRouterLogic::Statistics s = m_logic->Today();
    // Same order as the captions in the constructor. The first two count the lines held in the
    // lists.
    const int values[7] = {int(m_logic->Sent_Lines().size()), int(m_logic->Error_Lines().size()),
                           m_logic->Packets_Sent(), m_logic->Packets_Received(), s.total(), s.delivered, s.cancelled};
    for (int i = 0; i < 7; ++i)
        m_counters[i]->setText(QString::number(values[i]));
    m_counters[7]->setText(m_logic->Queue_Label());
    drawSpinner();
    drawBars();

    // The lists change only when a line was added.
    if (m_shownSent != m_logic->Sent_Counter()) {
        // The counter is compared and not the number of lines. The remembered value begins at -1,
        // so a counter of 0 also counts as new and the first refresh fills the list.
        m_shownSent = m_logic->Sent_Counter();
        const auto& lines = m_logic->Sent_Lines();
        m_sent->setRowCount(int(lines.size()));
        for (int i = 0; i < int(lines.size()); ++i) {
            const ZestroRouterLogic::Sent_Line& l = lines[i];
            // The number shown is the line's own, not its row in the grid.
            const QString cells[6] = {QString::number(l.number), l.time, l.order, l.customer, l.courier, l.text};
            for (int c = 0; c < 6; ++c)
                m_sent->setItem(i, c, cell(cells[c]));
        }
        m_tabs[1]->setText(QStringLiteral("İletişim Günlüğü (") + QString::number(lines.size()) + u')');
    }
    if (m_shownErrors != m_logic->Error_Counter()) {
        m_shownErrors = m_logic->Error_Counter();
        const QStringList& lines = m_logic->Error_Lines();
        // The numbers run parallel to the lines: entry i of one belongs to entry i of the other.
        const QList<int> numbers = m_logic->Error_Numbers();
        m_errors->setRowCount(int(lines.size()));
        for (int i = 0; i < int(lines.size()); ++i) {
            m_errors->setItem(i, 0, cell(QString::number(numbers[i])));
            m_errors->setItem(i, 1, cell(lines[i]));
        }
        m_tabs[2]->setText(QStringLiteral("Hata Günlüğü (") + QString::number(lines.size()) + u')');
    }
}
