#include "ModuleTabloman.h"

#include "FormDBALogin.h"
#include "FormDBCreator.h"
#include "SettingsStore.h"
#include "TablomanLogic.h"

#include <QApplication>

namespace ModuleTabloman {

int Main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SettingsStore settings;
    TablomanLogic logic(TablomanLogic::sourceDatabasePath(settings, QCoreApplication::applicationDirPath()), settings);
    const TablomanPrompts prompts = TablomanPrompts::boxes();
    Run_Wizard(logic, prompts);
    return 0;
}

void Run_Wizard(TablomanLogic& logic, const TablomanPrompts& prompts)
{
    {
        FormDBALogin login(logic, prompts);
        if (login.exec() != QDialog::Accepted || !logic.connected())
            return;
    }
    {
        FormDBCreator creator(logic, prompts);
        creator.exec();
    }
    if (logic.databaseReady())
        Offer_Connection_Record(logic, prompts);
}

void Offer_Connection_Record(TablomanLogic& logic, const TablomanPrompts& prompts, QWidget* parent)
{
    const QStringList groups = logic.Groups_Without_Record();
    if (groups.isEmpty())
        return;
    if (!prompts.question(parent, QStringLiteral("PRV"),
                          QStringLiteral("SQL Server bağlantı kaydı henüz oluşturulmadı.\n\nBağlantı oluşturuluncaya kadar program "
                                         "mevcut ACCESS veri tabanını kullanmaya devam edecektir.\n\nBağlantıyı şimdi oluşturmak "
                                         "ister misiniz ?")))
        return;
    while (!logic.rolePasswordKnown()) {
        const std::optional<QString> password =
            prompts.password(parent, QStringLiteral("PRV"), QStringLiteral("Programların veri tabanı kullanıcısının şifresi:"));
        if (!password)
            return;
        QString error;
        if (!logic.Check_Role_Password(*password, &error))
            prompts.critical(parent, QStringLiteral("Tabloman"), QStringLiteral("Bu şifre ile bağlanılamadı.\n\n") + error);
    }
    const QStringList written = logic.Write_Connection_Records();
    if (written.size() != groups.size())
        prompts.critical(parent, QStringLiteral("Tabloman"), QStringLiteral("Bağlantı kaydı ayar dosyasına yazılamadı."));
}

} // namespace ModuleTabloman
