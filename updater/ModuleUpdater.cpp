#include "ModuleUpdater.h"

#include "FormUpdater.h"
#include "ModuleWindows.h"
#include "Regional.h"
#include "SettingsStore.h"
#include "StopSignals.h"
#include "UpdateSignature.h"
#include "UpdateInstaller.h"
#include "UpdaterLogic.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

namespace ModuleUpdater {

int Updater_Main(int argc, char** argv)
{
    QApplication app(argc, argv);
    StopSignals::Install();
    // Turkish formats and Qt's own texts ("Tamam" in the boxes), as in the other programs.
    Regional::Apply();
    const QString argument = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    if (!UpdaterLogic::Valid_Argument(argument))
        return 0;
    // The program that started the updater needs a moment to end before its files are replaced.
    {
        QEventLoop wait;
        QTimer::singleShot(2000, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // Stopped before anything was touched.
    if (StopSignals::Requested())
        return 0;
    const QString folder = QCoreApplication::applicationDirPath();
    // An install that was cut short is undone before anything is read from the folder.
    UpdateInstaller::Recover(folder);
    ModuleWindows::File_Version_Info version;
    // Without a readable version nothing could be told newer: the update is not offered.
    if (!ModuleWindows::Get_File_Version_Info(folder + QLatin1Char('/') + argument, version)
        || !ProgramVersion::From_File_Version(version[2]).valid()) {
        QMessageBox::critical(nullptr, QStringLiteral("Program Güncelleme"),
                              argument + QStringLiteral(" için versiyon bilgisi alınamıyor. Dosyanın dizinde mevcut olduğunu kontrol edin"));
        return 1;
    }
    UpdaterLogic::Options options;
    options.programFolder = folder;
    options.program = argument;
    options.workFolder = ModuleWindows::Get_Temp_Folder() + QStringLiteral("Prv$Updater.Tmp/");
    const SettingsStore settings;
    options.server = settings.value(UpdaterLogic::Settings_Group(argument), QStringLiteral("Update Server"));
    // The main program's notice checks the update with the same key setting.
    const UpdateSignature::Key key = UpdateSignature::Publisher_Key(settings, UpdaterLogic::Settings_Group(argument));
    options.publicKey = key.publicKey;
    options.keyError = key.error;
    UpdaterLogic logic(options);
    FormUpdater form(logic, ProgramVersion::From_File_Version(version[2]),
                     [](const QString& text) { QMessageBox::information(nullptr, QStringLiteral("Program Güncelleme"), text); });
    form.show();
    form.Form_Load();
    form.exec();
    return 0;
}

} // namespace ModuleUpdater
