/*
 * Runs the wizard from login through creation and transfer to the last step, which records the
 * server connection for the programs. All windows share one TablomanLogic, and decisions between
 * steps are read from its state. Offer_Connection_Record is reached either from the transfer
 * window after a successful copy or from Run_Wizard when no transfer was tried, so one run doesn't
 * ask twice after a transfer. Each way it can stop short tells the user which database the
 * programs still use.
 */
#include "ModuleTabloman.h"

#include "FormDBALogin.h"
#include "FormDBCreator.h"
#include "Regional.h"
#include "SettingsStore.h"
#include "StopSignals.h"
#include "TablomanLogic.h"

#include <QApplication>

namespace ModuleTabloman {

namespace {

const QString kTitle = QStringLiteral("Tabloman");

} // namespace

// Sorts the programs not yet on this server into two sentences: no record means the local file,
// any other state, unreadable included, means another database. Programs already in state Here are
// left out, so the result is empty when all are.
QString Where_Programs_Stay(const TablomanLogic& logic)
{
    // Names are prepended, so they come out in the reverse of the record order: records A, B, both
    // Missing, read "B ve A".
    QStringList onFile, elsewhere;
    for (const TablomanLogic::ProgramRecord& r : logic.Program_Records()) {
        if (r.state == TablomanLogic::ProgramRecord::State::Missing)
            onFile.prepend(r.program);
        else if (r.state != TablomanLogic::ProgramRecord::State::Here)
            elsewhere.prepend(r.program);
    }
    QStringList out;
    if (!onFile.isEmpty())
        out << QStringLiteral("%1 yerel veri tabanı dosyasını kullanmaya devam ediyor.").arg(onFile.join(QStringLiteral(" ve ")));
    if (!elsewhere.isEmpty())
        out << QStringLiteral("%1 bağlantı kaydındaki diğer veri tabanını kullanmaya devam ediyor.").arg(elsewhere.join(QStringLiteral(" ve ")));
    return out.join(QLatin1Char(' '));
}

namespace {

// Returns false so that a caller can report and leave in one return statement.
bool notDone(const TablomanPrompts& prompts, QWidget* parent, const QString& why, const QString& how)
{
    prompts.critical(parent, kTitle, QString::fromUtf8(kMoveNotDoneText) + QStringLiteral("\n\n") + why + QStringLiteral("\n\n") + how);
    return false;
}

} // namespace

// The QApplication must exist before any window or box. The exit code is 0 however the wizard
// ended.
int Main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The wizard's windows are answered as by their close button, and it ends as after them.
    StopSignals::Install();
    Prepare_Application();
    SettingsStore settings;
    settings.makePrivate();
    TablomanLogic logic(TablomanLogic::sourceDatabasePath(settings, QCoreApplication::applicationDirPath()), settings);
    const TablomanPrompts prompts = TablomanPrompts::boxes();
    Run_Wizard(logic, prompts);
    return 0;
}

void Prepare_Application()
{
    // Without it Qt's boxes say "Yes", "No", "OK" and "Cancel".
    Regional::Apply();
}

// Each window lives in its own block and is destroyed before the next step starts. Cancelling the
// login ends the run with nothing offered.
void Run_Wizard(TablomanLogic& logic, const TablomanPrompts& prompts)
{
    {
        FormDBALogin login(logic, prompts);
        if (login.exec() != QDialog::Accepted || !logic.connected())
            return;
    }
    {
        // The result is ignored: closing this window early still leads to the offer below if the
        // database is ready.
        FormDBCreator creator(logic, prompts);
        creator.exec();
    }
    // A transfer tried in this run has told its outcome already.
    if (logic.databaseReady() && !logic.transferTried())
        Offer_Connection_Record(logic, prompts);
}

// Returns true only when the programs point at the server at the end, whether they did before or
// were switched here. Nothing is written before the user agrees and the role's password is known.
bool Offer_Connection_Record(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent)
{
    if (!logic.databaseReady())
        return false;
    // The error is looked at before pending, whose value counts only if the read succeeded.
    QString error;
    const bool pending = logic.Transfer_Pending(&error);
    if (!error.isEmpty())
        return notDone(prompts, parent, QStringLiteral("Sunucudaki veri tabanının durumu okunamadı: ") + error + QLatin1Char(' ') + Where_Programs_Stay(logic),
                       QStringLiteral("Sunucuya erişimi denetleyip Tabloman'ı yeniden çalıştırın."));
    // Programs aren't switched to a database whose copy is incomplete, as they would open without
    // part of their records.
    if (pending)
        return notDone(prompts, parent,
                       QStringLiteral("Sunucudaki veri tabanına kayıtlar henüz eksiksiz aktarılmadı; programlar bu veri tabanına "
                                      "yönlendirilmedi. ")
                           + Where_Programs_Stay(logic),
                       QStringLiteral("Taşımayı tamamlamak için Tabloman'ı yeniden çalıştırın ve \"Kayıtları PostgreSQL Veri  Tabanına "
                                      "TRANSFER ET\" ile kayıtları aktarın."));

    const QString doneText = (logic.transferredThisRun() ? QStringLiteral("Kayıtlar sunucudaki PostgreSQL veri tabanına aktarıldı.\n\n")
                                                         : QString())
        + QString::fromUtf8(kMoveDoneText);
    // An empty list means there is nothing to write, so the question and the password are skipped.
    const QStringList groups = logic.Groups_Not_Pointing();
    if (groups.isEmpty()) {
        // Both programs use the server already; a run that copied nothing has nothing to tell.
        if (logic.transferredThisRun())
            prompts.information(parent, kTitle, doneText);
        return true;
    }

    QString question = QStringLiteral("PostgreSQL bağlantı kaydı henüz oluşturulmadı.\n\nBağlantı oluşturuluncaya kadar program "
                                      "mevcut yerel veri tabanı dosyasını kullanmaya devam edecektir.\n\n");
    // Programs with an existing record for another database, or an unreadable one, are named
    // because agreeing replaces that record. Those without a record are covered by the opening
    // text.
    for (const TablomanLogic::ProgramRecord& r : logic.Program_Records())
        if (r.state == TablomanLogic::ProgramRecord::State::Elsewhere || r.state == TablomanLogic::ProgramRecord::State::Unreadable)
            question += QStringLiteral("%1 şu anda başka bir veri tabanına bağlı; kaydı bu veri tabanını gösterecek biçimde "
                                       "değiştirilecek.\n\n")
                            .arg(r.program);
    // Warns that the local file may hold newer rows than the server when this run copied none.
    if (!logic.transferredThisRun())
        question += QStringLiteral("Bu çalıştırmada kayıt aktarılmadı: programlar sunucudaki kayıtlarla açılacak; yerel dosyaya son "
                                   "aktarımdan sonra girilen kayıtlar sunucuda yok.\n\n");
    question += QStringLiteral("Bağlantıyı şimdi oluşturmak ister misiniz ?");
    const QString finish = QStringLiteral("Taşımayı tamamlamak için Tabloman'ı yeniden çalıştırın, kayıtları yeniden aktarın ve "
                                          "bağlantı kaydını onaylayın; yerel dosyaya bu arada girilen kayıtlar ancak böyle sunucuya "
                                          "geçer.");
    if (!prompts.question(parent, kTitle, question))
        return notDone(prompts, parent, QStringLiteral("Bağlantı kaydı yazılmadı. ") + Where_Programs_Stay(logic), finish);

    // The role's password is never shown: made in this run, or taken from a record written
    // before, or typed by someone who has it.
    if (!logic.rolePasswordKnown())
        logic.Read_Role_Password_From_Settings();
    // Leaves only with a known password or by cancelling. A successful Check_Role_Password has to
    // make rolePasswordKnown() true, or the user would be asked again.
    while (!logic.rolePasswordKnown()) {
        const std::optional<QString> password = prompts.password(
            parent, kTitle,
            QStringLiteral("Programların veri tabanı kullanıcısının şifresi bu bilgisayarın ayarlarında yok.\nSunucuyu kullanan "
                           "bir bilgisayarın bağlantı kaydındaki şifreyi girin:"));
        // No value means the prompt was cancelled; an empty password is still a value and is
        // tried.
        if (!password)
            return notDone(prompts, parent,
                           QStringLiteral("Programların veri tabanı kullanıcısının şifresi bilinmiyor; bağlantı kaydı yazılmadı. ")
                               + Where_Programs_Stay(logic),
                           QStringLiteral("Taşımayı tamamlamak için sunucuyu kullanan bir bilgisayarın bağlantı kaydındaki şifreyle "
                                          "Tabloman'ı yeniden çalıştırın."));
        QString why;
        if (!logic.Check_Role_Password(*password, &why))
            prompts.critical(parent, kTitle, QStringLiteral("Bu şifre ile bağlanılamadı.\n\n") + why);
    }

    // On failure the states are read again by Where_Programs_Stay, so the message describes the
    // records as they are after the attempt.
    const TablomanLogic::Step pointed = logic.Point_Programs();
    if (!pointed.ok)
        return notDone(prompts, parent, pointed.message + QStringLiteral("\n\nBağlantı kaydı geri alındı. ") + Where_Programs_Stay(logic),
                       QStringLiteral("Ayar dosyasının yazılabilir olduğunu ve programların kullanıcısının sunucuya bu bilgisayardan "
                                      "bağlanabildiğini denetleyip Tabloman'ı yeniden çalıştırın."));
    prompts.information(parent, kTitle, doneText);
    return true;
}

} // namespace ModuleTabloman
