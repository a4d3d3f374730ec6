#pragma once

#include "ModuleGeneral.h"
#include "ProgramVersion.h"
#include "UpdateDownload.h"
#include "UpdateInstaller.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <functional>
#include <unistd.h>

// The updater's work without its window: the check of the update-info file, the downloads
// and the install into the program folder, and the start of the program again. Used on the
// thread that made it; the downloads keep its event loop running.
class UpdaterLogic
{
public:
    struct Options {
        QString programFolder; // where the program and the updater live
        QString program;       // "Pravik" or "TavloConsole"
        QString workFolder;    // the private temporary folder + "Prv$Updater.Tmp/"
        QString server;        // the update server's address ("Update Server")
        QByteArray publicKey;  // the key the info file must be signed with
        QString keyError;      // why the key setting was refused, when it was
        bool root = ::geteuid() == 0; // run with root rights
        UpdateDownload::Limits limits;
    };

    // The outcome of the check step. Older: the signed file offers a version below the one
    // installed; Version_Unreadable: its "VERSION:" is no version ("5.x", blank, a field beyond
    // a 32-bit number). Nothing is offered in either case.
    enum class Check { Unreadable = -1, Current = 0, Newer = 1, Untrusted = 2, Older = 3, Version_Unreadable = 4 };

    // The argument names one of the two programs, exactly.
    static bool Valid_Argument(const QString& argument);
    // "PRAVIK.UPDATE.INFO" or "TAVLO.UPDATE.INFO".
    static QString Info_File_Name(const QString& program);
    // The settings group whose "Update Server" the program uses.
    static QString Settings_Group(const QString& program);

    explicit UpdaterLogic(Options options);

    // Downloads the info file and its signature into the work folder and compares its whole
    // version and build with `installed` (ProgramVersion::Compare). Unreadable: a download
    // failed; Untrusted: the signature or the file list does not hold (nothing is offered then,
    // and untrustedReason says why).
    Check Check_For_Update(const ProgramVersion& installed);
    // What the signed file offers, as ProgramVersion reads it.
    ProgramVersion offered() const { return ProgramVersion::Offered(m_info.version, m_info.compile); }
    const ModuleGeneral::Update_Info& info() const { return m_info; }
    const QString& untrustedReason() const { return m_untrustedReason; }
    // The label of a file during the downloads: "b.so (2/3)".
    static QString File_Label(const QString& name, int position, int count);

    // Downloads every listed file into the work folder, checking its hash. `fileStarted` gets
    // each label, `progress` the bytes of the current file. False when any download failed
    // (the ones done stay in the work folder); downloadError() then says which file and why.
    bool Download_Update_Files(const std::function<void(const QString&)>& fileStarted,
                               const std::function<void(qint64, qint64)>& progress);
    // "a.so: sunucuda bulunamadı" and the like, in Turkish; empty after a download that went well.
    const QString& downloadError() const { return m_downloadError; }
    // Puts the downloaded files into the program folder, all or none; on success the info file
    // goes from the work folder.
    UpdateInstaller::Result Install_Update_Files();
    enum class Restart { Started, NotAsRoot, Failed };
    // Starts the program again without arguments, never as root: run through pkexec, it starts
    // as the user who called it (with that user's home); run as root otherwise (sudo, a root
    // login) it is not started, since a window of the program as root would write root-owned
    // files into the user's data: NotAsRoot.
    Restart Restart_Program();
    // What an install put in place, for the message after it: "Pravik, a.so (sürüm 5.2, derleme 2097)".
    QString Installed_Text() const;

private:
    QUrl fileUrl(const QString& name) const;

    Options m_options;
    QNetworkAccessManager m_network;
    ModuleGeneral::Update_Info m_info;
    bool m_trusted = false;
    QString m_untrustedReason;
    QString m_downloadError;
};
