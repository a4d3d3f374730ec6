/*
 * Lets the user pick a folder and writes the backup archive into it. The constructor builds the
 * window and reads the last backup and its folder from the preferences; after that m_location and
 * m_chosen carry the state. The two change together: while m_chosen is false, m_location holds a
 * prompt text and not a path. Start_Backup hands both to BackupJob for a check, runs the job and
 * closes the window on success. Folder choice and messages go through replaceable functions.
 */
#include "FormBackup.h"

#include "AppContext.h"
#include "ModulePreferences.h"
#include "ModuleWindowsUi.h"
#include "Regional.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// With CustomizeWindowHint the title bar gets just the parts that are named, here the title alone.
FormBackup::FormBackup(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("Yedekleme"));
    setModal(false);

    // The browser starts in the current folder only when one was chosen. Otherwise m_location is
    // the prompt text, which must not be passed as a path.
    Browse_Folder = [this] {
        return QFileDialog::getExistingDirectory(this, QString(), m_chosen ? m_location : QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    Show_Message = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
        QMessageBox box(icon, title, text, QMessageBox::Ok, this);
        box.exec();
    };

    // Left strip: the last backup.
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("strip"));
    // A plain QWidget does not paint its palette's window colour by itself, so without this the
    // strip would have no blue background.
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, QColor(0x2B, 0x4C, 0x7E));
    pal.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(pal);
    strip->setFixedWidth(170);
    auto* stripLayout = new QVBoxLayout(strip);
    // The stretch comes before the labels and pushes them to the bottom of the strip.
    stripLayout->addStretch();
    stripLayout->addWidget(new QLabel(QStringLiteral("Son Yedekleme :"), strip));
    m_lastBackup = new QLabel(strip);
    m_lastBackup->setObjectName(QStringLiteral("lastBackup"));
    m_lastBackup->setStyleSheet(QStringLiteral("color: #00AAFF;"));
    const QString stored = ModulePreferences::Get_Preference(ctx.Prefs, 11);
    const QDateTime last = ModulePreferences::Last_Backup(ctx.Prefs);
    // A new database is seeded with the day it was made; only a backup that was written
    // records its folder (row 12), so without one there is no backup to show a date for.
    const bool neverSaved = ModulePreferences::Get_Preference(ctx.Prefs, 12).trimmed().isEmpty();
    // Three cases: no folder recorded shows "Henüz yapılmadı", a date that can be read is shown in
    // the regional short form, and otherwise the stored text appears as it is.
    m_lastBackup->setText(neverSaved       ? QStringLiteral("Henüz yapılmadı")
                          : last.isValid() ? Regional::Short_Date(last.date())
                                           : stored);
    stripLayout->addWidget(m_lastBackup);

    // Right: location and archive name.
    auto* right = new QGridLayout;
    right->addWidget(new QLabel(QStringLiteral("Yedekleme Konumu"), this), 0, 0, 1, 2);
    m_locationLabel = new QLabel(this);
    m_locationLabel->setObjectName(QStringLiteral("location"));
    m_locationLabel->setFrameShape(QFrame::StyledPanel);
    m_locationLabel->setMinimumWidth(320);
    m_browse = new QPushButton(QStringLiteral(" ..."), this);
    m_browse->setObjectName(QStringLiteral("browse"));
    m_browse->setFixedWidth(32);
    right->addWidget(m_locationLabel, 1, 0);
    right->addWidget(m_browse, 1, 1);
    right->addWidget(new QLabel(QStringLiteral("Arşiv Adı"), this), 2, 0, 1, 2);
    // The name is made once, when the window opens. The label and the archive use the same text,
    // even if the backup starts much later.
    m_archiveName = BackupJob::Archive_Name(ctx.Is_Console_Mode, QDateTime::currentDateTime());
    m_nameLabel = new QLabel(m_archiveName, this);
    m_nameLabel->setObjectName(QStringLiteral("archiveName"));
    right->addWidget(m_nameLabel, 3, 0, 1, 2);
    right->setRowStretch(4, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_start = new QPushButton(QStringLiteral("Yedeklemeyi Başlat"), this);
    m_start->setObjectName(QStringLiteral("start"));
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);

    auto* column = new QVBoxLayout;
    column->addLayout(right);
    column->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->addWidget(strip);
    layout->addLayout(column);

    // A folder of blanks counts as none, the same test as in Choose_Location.
    const QString folder = ModulePreferences::Get_Preference(ctx.Prefs, 12);
    m_chosen = !folder.trimmed().isEmpty();
    m_location = m_chosen ? folder : BackupJob::Location_Prompt();
    showLocation();

    connect(m_browse, &QPushButton::clicked, this, &FormBackup::Choose_Location);
    connect(m_start, &QPushButton::clicked, this, &FormBackup::Start_Backup);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    ModuleWindows::Make_Topmost(this);
}

// Blue marks a chosen folder and grey marks the prompt. Call it after each change of m_location or
// m_chosen.
void FormBackup::showLocation()
{
    m_locationLabel->setText(m_location);
    m_locationLabel->setStyleSheet(m_chosen ? QStringLiteral("color: #0000FF;") : QStringLiteral("color: #909090;"));
}

void FormBackup::Choose_Location()
{
    const QString folder = Browse_Folder();
    // A cancelled browser returns an empty string, so the window goes back to the prompt and the
    // user must choose again before starting.
    m_chosen = !folder.trimmed().isEmpty();
    m_location = m_chosen ? folder : BackupJob::Location_Prompt();
    showLocation();
}

void FormBackup::Start_Backup()
{
    // A non-empty text is the reason the location cannot be used. Nothing has been disabled or
    // written by the window yet, so returning here needs no clean-up.
    const QString problem = BackupJob::Location_Message(m_location, m_chosen);
    if (!problem.isEmpty()) {
        Show_Message(QMessageBox::Critical, QStringLiteral("Ordolin"), problem);
        return;
    }
    // The window is disabled for the run, so a second click on its buttons cannot start another
    // backup.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BackupJob job({m_ctx.DB_Connection.get(), m_ctx.Temp_Folder, m_ctx.Program_Folder, m_ctx.Is_Console_Mode, QString()});
    const BackupJob::Result r = job.Run(m_location, m_archiveName, m_ctx.Prefs, QDateTime::currentDateTime());
    // The cursor and the window are restored before either message box opens, so that the user
    // meets a normal, enabled window.
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (!r.ok) {
        Show_Message(QMessageBox::Critical, QStringLiteral("Ordolin"), r.message);
        return;
    }
    Show_Message(QMessageBox::Information, QString(), r.message);
    // Sent only after a successful run and before the dialog closes.
    emit Backup_Completed();
    accept();
}
