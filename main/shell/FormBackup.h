#pragma once

#include "BackupJob.h"

#include <QDateTime>
#include <QDialog>
#include <QMessageBox>
#include <functional>

struct AppContext;
class QLabel;
class QPushButton;

// The backup window: shows the last backup and the location, and runs the backup into the
// chosen folder. Modeless, top-most, without a close box; it stays open after a failure.
class FormBackup : public QDialog
{
    Q_OBJECT
public:
    explicit FormBackup(AppContext& ctx, QWidget* parent = nullptr);

    // Replaceable for tests: the folder browser ("" when cancelled) and the message box.
    std::function<QString()> Browse_Folder;
    std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)> Show_Message;

    QString Location() const { return m_location; }
    QString Archive_Name() const { return m_archiveName; }
    // The " ..." button and "Yedeklemeyi Başlat", as a click does them.
    void Choose_Location();
    void Start_Backup();

signals:
    // After a completed backup: the health panel drops its backup reminder.
    void Backup_Completed();

private:
    void showLocation();

    AppContext& m_ctx;
    QString m_location;
    bool m_chosen = false;
    QString m_archiveName;
    QLabel* m_lastBackup;
    QLabel* m_locationLabel;
    QLabel* m_nameLabel;
    QPushButton* m_browse;
    QPushButton* m_start;
    QPushButton* m_cancel;
};
