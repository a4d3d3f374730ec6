#include "UCRouterFTP.h"

#include "ModulePreferences.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString Flag(bool on)
{
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QTableWidget* List(const QString& second, QWidget* parent)
{
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setHorizontalHeaderLabels({QStringLiteral("S."), second});
    grid->setColumnWidth(0, 40);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    return grid;
}

} // namespace

UCRouterFTP::UCRouterFTP(Database* db, const Values& values, QWidget* parent)
    : QWidget(parent), m_db(db), m_address(new QLineEdit(values.Address, this)),
      m_user(new QLineEdit(values.User_Name, this)), m_password(new QLineEdit(values.Password, this)),
      m_autostart(new QCheckBox(QStringLiteral("Açılışta otomatik başlat"), this)),
      m_start(new QPushButton(QStringLiteral("Start"), this)), m_stop(new QPushButton(QStringLiteral("Stop"), this)),
      m_pane(new QWidget(this)), m_spinner(new QTimer(this))
{
    m_password->setEchoMode(QLineEdit::Password);
    m_autostart->setChecked(values.Autostart);
    m_autostart->hide(); // switched only through Start

    auto* settings = new QGridLayout;
    settings->addWidget(new QLabel(QStringLiteral("Servis Adresi"), this), 0, 0);
    settings->addWidget(m_address, 0, 1);
    settings->addWidget(new QLabel(QStringLiteral("Servis Kullanıcı Adı"), this), 1, 0);
    settings->addWidget(m_user, 1, 1);
    settings->addWidget(new QLabel(QStringLiteral("Servis Şifre"), this), 2, 0);
    settings->addWidget(m_password, 2, 1);
    settings->addWidget(m_stop, 0, 2);
    settings->addWidget(m_start, 0, 3);

    m_sentTab = new QPushButton(QStringLiteral("Gönderim Listesi (0)"), m_pane);
    m_errorTab = new QPushButton(QStringLiteral("Hata Listesi (0)"), m_pane);
    m_sent = List(QStringLiteral("Mesaj"), m_pane);
    m_errors = List(QStringLiteral("Hata"), m_pane);
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(m_sentTab);
    tabs->addWidget(m_errorTab);
    tabs->addStretch();
    auto* pane = new QVBoxLayout(m_pane);
    pane->addLayout(tabs);
    pane->addWidget(m_sent);
    pane->addWidget(m_errors);

    auto* page = new QVBoxLayout(this);
    page->addLayout(settings);
    page->addWidget(m_pane, 1);

    m_spinner->setInterval(666);
    connect(m_spinner, &QTimer::timeout, this, [this] { m_angle = (m_angle + 10) % 360; });
    connect(m_start, &QPushButton::clicked, this, &UCRouterFTP::Start);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        Set_Connected(false);
        m_pane->hide();
    });
    connect(m_sentTab, &QPushButton::clicked, this, [this] { Show_List(0); });
    connect(m_errorTab, &QPushButton::clicked, this, [this] { Show_List(1); });
    connect(m_autostart, &QCheckBox::toggled, this,
            [this](bool on) { ModulePreferences::Set_Preference(m_db, 216, Flag(on)); });

    m_pane->hide();
    Show_List(0);
    Set_Connected(false);
}

QLineEdit* UCRouterFTP::field(int index) const
{
    return index == 0 ? m_address : index == 1 ? m_user : m_password;
}

void UCRouterFTP::Start()
{
    ModulePreferences::Set_Preference(m_db, 213, m_address->text());
    ModulePreferences::Set_Preference(m_db, 214, m_user->text());
    ModulePreferences::Set_Preference(m_db, 215, m_password->text());
    ModulePreferences::Set_Preference(m_db, 216, Flag(m_autostart->isChecked()));
    Show_List(0);
    m_pane->raise();
    m_pane->show();
    Set_Connected(true);
}

void UCRouterFTP::Set_Connected(bool connected)
{
    m_connected = connected;
    if (connected)
        m_spinner->start();
    else
        m_spinner->stop();
    for (QWidget* w : {static_cast<QWidget*>(m_address), static_cast<QWidget*>(m_user),
                       static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_autostart)})
        w->setEnabled(!connected);
    m_stop->setEnabled(connected);
    m_start->setEnabled(!connected);
}

void UCRouterFTP::Show_List(int index)
{
    m_sentTab->setStyleSheet(index == 0 ? QStringLiteral("background: #F0F0F0;") : QStringLiteral("background: #FFFFFF;"));
    m_errorTab->setStyleSheet(index == 1 ? QStringLiteral("background: #F0F0F0;") : QStringLiteral("background: #FFFFFF;"));
    m_sentTab->setFixedHeight(index == 0 ? 25 : 21);
    m_errorTab->setFixedHeight(index == 1 ? 25 : 21);
    m_sent->setVisible(index == 0);
    m_errors->setVisible(index == 1);
}
