/*
 * Shows four stored preferences as editable fields and saves them when the user presses Start,
 * which also locks the fields and opens the pane with the two lists. Two snapshots drive the
 * saving: m_loaded holds the rows as stored, m_shownAtLoad the same rows as the widgets gave them
 * back. Save compares the current texts with both and, on a clash with another writer, reloads the
 * page. Load, Show and Save each renew the snapshots they affect, so a later save starts from the
 * right base.
 */
#include "UCRouterFTP.h"

#include "DbError.h"
#include "ModulePreferences.h"
#include "Texts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const std::vector<int> kRows = {213, 214, 215, 216};

QString Flag(bool on)
{
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// The settings' names in a refusal: their captions on the page.
const QHash<int, QString> kNames = {{213, QStringLiteral("Servis Adresi")},
                                    {214, QStringLiteral("Servis Kullanıcı Adı")},
                                    {215, QStringLiteral("Servis Şifre")},
                                    {216, QStringLiteral("Açılışta otomatik başlat")}};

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
    : QWidget(parent), m_db(db), m_address(new QLineEdit(this)), m_user(new QLineEdit(this)),
      m_password(new QLineEdit(this)), m_autostart(new QCheckBox(QStringLiteral("Açılışta otomatik başlat"), this)),
      m_start(new QPushButton(QStringLiteral("Start"), this)), m_stop(new QPushButton(QStringLiteral("Stop"), this)),
      m_pane(new QWidget(this)), m_spinner(new QTimer(this))
{
    m_password->setEchoMode(QLineEdit::Password);
    m_autostart->hide(); // switched only through Start
    Tell = [this](const QString& text) { QMessageBox::warning(this, QStringLiteral("Pravik Sipariş Takibi"), text); };
    // The caller's values serve as the first base for comparison; a successful Load replaces them.
    m_loaded = {{213, values.Address}, {214, values.User_Name}, {215, values.Password}, {216, Flag(values.Autostart)}};
    // Shown before Load is tried: Load reads into local variables first, so a DbError from its
    // read leaves these fields and m_loaded as they are.
    Show(values);
    if (m_db) {
        try {
            Load();
        } catch (const DbError&) {
            // The values the program read at its start stand.
        }
    }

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
    // Show also sets the box, and m_loading keeps that from being taken for a user's change and
    // written back. Only row 216 is passed, so text typed in the other fields is not part of this
    // save.
    connect(m_autostart, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            Save({{216, Flag(on)}});
    });

    m_pane->hide();
    // Show_List and Set_Connected use the tab buttons, the lists and the timer, so they can run
    // only after all of these are made.
    Show_List(0);
    Set_Connected(false);
}

// Any index other than 0 or 1 gives the password field.
QLineEdit* UCRouterFTP::field(int index) const
{
    return index == 0 ? m_address : index == 1 ? m_user : m_password;
}

void UCRouterFTP::Load()
{
    ModulePreferences::Preferences stored;
    ModulePreferences::Load_Preferences(*m_db, stored);
    using ModulePreferences::Get_Preference;
    Values values;
    values.Address = Get_Preference(stored, 213);
    values.User_Name = Get_Preference(stored, 214);
    values.Password = Get_Preference(stored, 215);
    // Any text but TRUE, in whatever case, counts as off, an empty one included. The stored text
    // and the shown one may therefore differ without an edit: a stored "true" is shown as "TRUE",
    // which is why m_shownAtLoad is kept beside m_loaded.
    values.Autostart = Get_Preference(stored, 216).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    m_loaded = ModulePreferences::Preference_Rows(stored, kRows);
    Show(values);
}

void UCRouterFTP::Show(const Values& values)
{
    m_loading = true;
    m_address->setText(values.Address);
    m_user->setText(values.User_Name);
    m_password->setText(values.Password);
    m_autostart->setChecked(values.Autostart);
    m_loading = false;
    // Taken from the widgets rather than from `values`, so it holds exactly what Shown returns
    // while nobody has edited the page.
    m_shownAtLoad = Shown();
}

QHash<int, QString> UCRouterFTP::Shown() const
{
    return {{213, m_address->text()}, {214, m_user->text()}, {215, m_password->text()}, {216, Flag(m_autostart->isChecked())}};
}

// Without a connection there is nothing to write and the save counts as done, so Start still goes
// on.
bool UCRouterFTP::Save(const QHash<int, QString>& now)
{
    if (!m_db)
        return true;
    const std::vector<ModulePreferences::Preference_Change> changes =
        ModulePreferences::Changed_Preferences(m_loaded, m_shownAtLoad, now, kRows);
    const std::vector<int> clashes = ModulePreferences::Save_Changed_Preferences(*m_db, changes);
    if (!clashes.empty()) {
        QStringList names;
        for (int row : clashes)
            names << kNames.value(row);
        Tell(ModulePreferences::Preference_Conflict_Message(names));
        // Replaces everything typed on the page with the stored rows and renews both snapshots, so
        // the next attempt is compared with the other program's values.
        Load();
        return false;
    }
    // What is stored now is what a later change is compared with.
    for (const ModulePreferences::Preference_Change& c : changes) {
        // The two snapshots take different forms of the value: m_loaded the trimmed text, cut to
        // kMaxText, and m_shownAtLoad the text as it was entered. For "abc  " they become "abc"
        // and "abc  ", so the blanks still in the field do not look like a new edit.
        m_loaded.insert(c.Row, Texts::rightTrimmed(c.Value).left(ModulePreferences::kMaxText));
        m_shownAtLoad.insert(c.Row, c.Value);
    }
    return true;
}

void UCRouterFTP::Start()
{
    if (!Save(Shown()))
        return;
    Show_List(0);
    m_pane->raise();
    m_pane->show();
    Set_Connected(true);
}

// Keeps the flag, the timer, the fields and the two buttons in one state: exactly one of Start and
// Stop is enabled, and the fields can be edited only while stopped, so they keep showing what
// Start saved.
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

// Both lists share one layout, where a hidden widget takes no room, so the visible one fills the
// pane. The chosen tab is grey and 4 pixels taller (25 against 21).
void UCRouterFTP::Show_List(int index)
{
    m_sentTab->setStyleSheet(index == 0 ? QStringLiteral("background: #F0F0F0;") : QStringLiteral("background: #FFFFFF;"));
    m_errorTab->setStyleSheet(index == 1 ? QStringLiteral("background: #F0F0F0;") : QStringLiteral("background: #FFFFFF;"));
    m_sentTab->setFixedHeight(index == 0 ? 25 : 21);
    m_errorTab->setFixedHeight(index == 1 ? 25 : 21);
    m_sent->setVisible(index == 0);
    m_errors->setVisible(index == 1);
}
