/*
 * Fills the menu bar and carries out its commands. Build creates each action, connects it to a
 * command and sets the state of the tools and data entries from the user's rights. Most commands
 * create a form as a child of the main window and keep no pointer to it. The updater and the
 * restart instead assemble a set of start functions, taking the hooks' parts where given and the
 * defaults where not, and pass it on to the window logic.
 */
#include "MainMenus.h"

#include "DbError.h"
#include "FormBackup.h"
#include "FormDesigner.h"
#include "FormImport1.h"
#include "FormImport2.h"
#include "FormImport3.h"
#include "FormImport4.h"
#include "FormScheduler.h"
#include "FormSendMessage.h"
#include "FormSketch.h"
#include "FormSplash.h"
#include "ModuleGeneral.h"
#include "ModulePreferences.h"
#include "ModulePRVMain.h"
#include "ModuleWindows.h"
#include "ModuleWindowsUi.h"
#include "PravikContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QAction>

#include <cstdlib>

using namespace MainWindowLogic;

namespace {

// Indexed by the number of the Menu_Entry, so the order here must follow that enum, and a new
// entry needs a caption here and a place in m_entries.
const char* const kEntryCaptions[] = {
    "Çizelge (Periyodik Siparişler) Oluşturma",
    "Toplu SMS ve e-posta gönderimi",
    "Basılı Malzeme Tasarımı",
    "Salon Krokileri (Tavlo)",
    "Otomatik Program Güncelleme",
    "Yedekleme",
    "Excel tablosundan kişi / müşteri bilgisi aktar",
    "Logo (Go/Tiger/Unity) XML deseninden kişi / müşteri bilgisi aktar",
    "vCard deseninden kişi / müşteri bilgisi aktar",
    "Excel tablosundan ürün bilgisi aktar",
    "Sipariş kayıtlarını Logo'ya (Go/Tiger/Unity) aktar",
    "Categories.XML oluştur",
};

} // namespace

MainMenus::MainMenus(PravikContext& ctx, Hooks hooks, QWidget* window)
    : m_ctx(ctx), m_hooks(std::move(hooks)), m_window(window)
{
}

// Serves the import forms whose constructor takes just the database and a parent. The item import
// needs the units as well and has its own opener.
template <typename Form>
void MainMenus::openImport()
{
    showWindow(new Form(m_ctx.db(), m_window));
}

void MainMenus::Build(QMenuBar* bar, const Panel_Inputs& inputs)
{
    // The window is the connection's context, so a command is no longer called once the window is
    // gone. m_actions records every action for the search by caption.
    auto add = [this](QMenu* menu, const QString& caption, auto slot) {
        QAction* a = menu->addAction(caption);
        QObject::connect(a, &QAction::triggered, m_window, slot);
        m_actions << a;
        return a;
    };
    auto entry = [this, &add, &inputs](QMenu* menu, Menu_Entry e, auto slot) {
        QAction* a = add(menu, QString::fromUtf8(kEntryCaptions[int(e)]), slot);
        // The rights are read once, while the menu is built; the action does not follow a later
        // change of `inputs`.
        const Menu_State s = Menu_Entry_State(e, inputs);
        a->setVisible(s.visible);
        a->setEnabled(s.enabled);
        m_entries[size_t(e)] = a;
    };
    auto none = [] {};

    QMenu* program = bar->addMenu(QStringLiteral("Program"));
    // close() sends the window a close event, which the window can still refuse.
    add(program, QStringLiteral("Programı kapat"), [w = m_window] { w->close(); });

    QMenu* tools = bar->addMenu(QStringLiteral("Araçlar"));
    entry(tools, Menu_Entry::Scheduler, [this] { Open_Scheduler(); });
    entry(tools, Menu_Entry::Send_Message, [this] { Open_Send_Message(); });
    entry(tools, Menu_Entry::Designer, [this] { Open_Designer(); });
    entry(tools, Menu_Entry::Sketch, [this] { Open_Sketch(); });
    tools->addSeparator();
    entry(tools, Menu_Entry::Updater, [this] { Start_Updater(); });
    entry(tools, Menu_Entry::Backup, [this] { Open_Backup(); });

    QMenu* data = bar->addMenu(QStringLiteral("Veri"));
    QMenu* in = data->addMenu(QStringLiteral("Veri aktarımı (İçeri)"));
    entry(in, Menu_Entry::Import_Customers_Excel, [this] { openImport<FormImport1>(); });
    entry(in, Menu_Entry::Import_Customers_Xml, [this] { openImport<FormImport2>(); });
    entry(in, Menu_Entry::Import_Customers_VCard, [this] { openImport<FormImport4>(); });
    in->addSeparator();
    entry(in, Menu_Entry::Import_Items_Excel, [this] { Open_Item_Import(); });
    QMenu* out = data->addMenu(QStringLiteral("Veri aktarımı (Dışarı)"));
    entry(out, Menu_Entry::Export_Orders, [this] { m_hooks.Inform(QStringLiteral("Ordolin"), QStringLiteral("Modül yüklü değil")); });
    entry(out, Menu_Entry::Export_Categories, [this] { Export_Categories(); });

    QMenu* help = bar->addMenu(QStringLiteral("Yardım"));
    add(help, QStringLiteral("Kısa Tanıtım Dokümanı"), [this] { Open_Document(QStringLiteral("KTD.PDF")); });
    add(help, QStringLiteral("Hızlı Başlangıç Kılavuzu"), [this] { Open_Document(QStringLiteral("HBK.PDF")); });
    help->addSeparator();
    // The entry has no command of its own.
    add(help, QStringLiteral("Soru / Görüş / Öneri Gönder"), none);
    add(help, QStringLiteral("Program hakkında"), [this] { Show_About(); });
}

QAction* MainMenus::menuEntry(Menu_Entry entry) const
{
    // Null until Build has added the entry.
    return m_entries[size_t(entry)];
}

// Compares the whole caption and returns the first match in the order of adding, or null when
// there is none.
QAction* MainMenus::action(const QString& caption) const
{
    for (QAction* a : m_actions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

void MainMenus::showWindow(QWidget* form)
{
    // The form frees itself when closed, so a pointer to it must not be kept past that.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->activateWindow();
}

void MainMenus::Open_Scheduler()
{
    showWindow(new FormScheduler(FormScheduler::Environment_Of(m_ctx), m_window));
}

void MainMenus::Open_Send_Message()
{
    // The account rows as stored now: the program's cache may hold what the wizard itself or
    // another program saved since the start, and a save compares with what was read.
    ModulePreferences::Preferences stored;
    // Read into a local object, which leaves the program's cache as it is.
    ModulePreferences::Load_Preferences(m_ctx.db(), stored);
    auto* form = new FormSendMessage(FormSendMessage::Environment_Of(m_ctx, m_hooks.Now().date()), stored, m_window);
    // Makes the form a window of its own although it has a parent. It comes before show() because
    // changing the flag hides a widget already on screen.
    form->setWindowFlag(Qt::Window);
    form->setAttribute(Qt::WA_DeleteOnClose);
    ModuleWindows::Centre_On(form, m_window);
    form->show();
    form->activateWindow();
}

void MainMenus::Open_Designer()
{
    auto* form = new FormDesigner(&m_ctx.db(), {}, m_window);
    form->setWindowFlag(Qt::Window);
    showWindow(form);
}

void MainMenus::Open_Sketch()
{
    auto* form = new FormSketch(m_ctx.db(), m_window);
    form->setWindowFlag(Qt::Window);
    showWindow(form);
}

void MainMenus::Open_Backup()
{
    auto* form = new FormBackup(m_ctx, m_window);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The hook is copied into the connection and called without a check, so it must be set before
    // the backup window is opened.
    QObject::connect(form, &FormBackup::Backup_Completed, m_window, [done = m_hooks.Backup_Completed] { done(); });
    form->show();
    form->activateWindow();
}

void MainMenus::Open_Item_Import()
{
    showWindow(new FormImport3(m_ctx.db(), m_ctx.Profile.Units_Legend, int(m_ctx.Profile.Units.size()), m_window));
}

void MainMenus::Start_Updater()
{
    // Works on a copy: the defaults below fill only the parts the hooks left empty, and m_hooks
    // stays unchanged for the next call.
    Program_Start start = m_hooks.Programs;
    if (!start.Start_Updater)
        start.Start_Updater = [this] { return ModuleGeneral::Start_Updater(m_ctx); };
    if (!start.Report)
        start.Report = [this](const QString& text) { m_hooks.Inform(QStringLiteral("Ordolin"), text); };
    if (!start.End_Program)
        start.End_Program = [] {
            // Handles the events still waiting, because _Exit ends the process at once, without
            // running destructors or exit handlers.
            QCoreApplication::processEvents();
            std::_Exit(0);
        };
    Run_Updater(start);
}

void MainMenus::Restart()
{
    Program_Start start = m_hooks.Programs;
    // A starter that restarts the program (run.sh) does it on its own display, as after the
    // first-run wizard: this program only ends with the code that asks for it.
    if (!start.Start && qEnvironmentVariable("ORDOLIN_STARTER_RESTARTS") == QLatin1String("1")) {
        start.Start = [](const QString&, const QStringList&) { return true; };
        start.End_Program = [] {
            QCoreApplication::processEvents();
            std::_Exit(ModulePRVMain::kExitForRestart);
        };
    }
    // Reached with Start still empty only when neither the hooks nor the starter take care of the
    // launch; the program is then started through the shell.
    if (!start.Start)
        start.Start = [](const QString& program, const QStringList& args) {
            return ModuleWindows::Shell_Execute_Program(program, args);
        };
    if (!start.Report)
        start.Report = [this](const QString& text) { m_hooks.Inform(QStringLiteral("Ordolin"), text); };
    if (!start.End_Program)
        start.End_Program = [] { std::_Exit(0); };
    Restart_Program(m_ctx, start);
}

void MainMenus::Export_Categories()
{
    // A Categories_File hook takes the place of the dialog. Either way an empty path means no file
    // was chosen, and nothing is written.
    const QString path = m_hooks.Categories_File
                             ? m_hooks.Categories_File()
                             : QFileDialog::getSaveFileName(m_window, QStringLiteral("Categories.XML dosyasını kaydedeceğiniz yeri seçiniz"),
                                                            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                                                .filePath(QStringLiteral("CATEGORIES.XML")));
    if (path.isEmpty())
        return;
    try {
        // Only a DbError is swallowed; another exception would leave this method.
        ModuleGeneral::Export_Table_To_Xml(m_ctx.db(), path, QStringLiteral("CATEGORIES"), QStringLiteral("CATEGORY"),
                                           QStringLiteral("CAT_Code"));
    } catch (const DbError&) {
        // The export ends silently on failure.
    }
}

void MainMenus::Open_Document(const QString& name)
{
    const QString path = QDir(m_ctx.Program_Folder).filePath(name);
    const QString failed = QStringLiteral("Belge açılamadı:\n%1").arg(path);
    // Stays false for a missing file as well as for a hook or viewer that fails, so all of these
    // end in the one message at the bottom.
    bool opened = false;
    if (QFileInfo::exists(path)) {
        if (m_hooks.Open_Document) {
            opened = m_hooks.Open_Document(path);
        } else {
            const auto viewer =
                PdfViewer::Find(m_hooks.Desktop ? m_hooks.Desktop() : PdfViewer::Environment::Of_Process(), path);
            if (!viewer) {
                // Adds the reason to the general message and returns, so the user does not get a
                // second message from the end of the method.
                m_hooks.Inform(QStringLiteral("Ordolin"),
                               failed + QStringLiteral("\n\nBu bilgisayarda PDF belgelerini açacak bir program bulunamadı."));
                return;
            }
            // Detached: the viewer lives on its own, and no ended viewer waits on this program.
            opened = QProcess::startDetached(viewer->Program, viewer->Arguments);
        }
    }
    if (!opened)
        m_hooks.Inform(QStringLiteral("Ordolin"), failed);
}

// The splash window as the about box: over the main window, closing itself ten seconds later.
void MainMenus::Show_About()
{
    auto* about = new FormSplash(m_ctx.Product_Title, m_ctx.Is_Console_Mode, m_window);
    // Puts the centres on each other. A window at (100, 100) of 800 x 600 has its centre at (499,
    // 399); a box of 400 x 300 has its own at (199, 149), so the box moves to (300, 250).
    about->move(m_window->geometry().center() - about->rect().center());
    about->show();
    about->raise();
    about->activateWindow();
    about->Start_Timer();
}
