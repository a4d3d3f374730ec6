#pragma once

#include "MainWindowLogic.h"
#include "PdfViewer.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <functional>

struct PravikContext;
class QAction;
class QMenuBar;
class QWidget;

// The main window's menus and their commands: the windows they open beside the main window, the
// updater, the restart, the category export and the help documents. An entry of the tools and
// data menus is shown and enabled as the rights of its command allow. Every window opened is the
// main window's child and deletes itself on close. Used on the GUI thread.
class MainMenus
{
public:
    // What the commands ask of the main window; empty parts are the program's own.
    struct Hooks {
        std::function<QDateTime()> Now;
        std::function<void(const QString&, const QString&)> Inform;
        MainWindowLogic::Program_Start Programs;
        std::function<QString()> Categories_File;          // a save dialog when empty
        std::function<bool(const QString& path)> Open_Document;
        std::function<PdfViewer::Environment()> Desktop;
        std::function<void()> Backup_Completed;          // the backup window wrote its archive
    };

    MainMenus(PravikContext& ctx, Hooks hooks, QWidget* window);

    // Adds the menus to `bar`, their entries' states from `inputs`.
    void Build(QMenuBar* bar, const MainWindowLogic::Panel_Inputs& inputs);
    QAction* menuEntry(MainWindowLogic::Menu_Entry entry) const;
    QAction* action(const QString& caption) const;

    void Open_Scheduler();
    void Open_Send_Message();
    void Open_Designer();
    void Open_Sketch();
    void Open_Backup();
    void Open_Item_Import();
    void Start_Updater();
    // Starts the program again (the settings changed) and ends this one.
    void Restart();
    void Export_Categories();
    // A help document of the program's folder, in the desktop's PDF viewer.
    void Open_Document(const QString& name);
    void Show_About();

private:
    void showWindow(QWidget* form);
    // The customer import windows, over the run's connection.
    template <typename Form>
    void openImport();

    PravikContext& m_ctx;
    Hooks m_hooks;
    QWidget* m_window;
    std::array<QAction*, 12> m_entries{};
    QList<QAction*> m_actions;
};
