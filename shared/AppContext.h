#pragma once

#include "Database.h"
#include "ModuleLocalization.h"
#include "ModulePreferences.h"
#include "SettingsStore.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class QLockFile;

// The start-up state of one program run: folders, terminal name, the database connection
// and the caches that the start-up fills. One object per program, built before the
// start-up routine runs and passed to every routine that needs it; tests build a fresh one.
struct AppContext {
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // Set by the program entry before the start-up.
    QString Program_Folder;   // the folder of the executable, no trailing separator
    QString Executable_Name;  // base name of the executable, without extension ("Pravik")
    QString Command_Line;     // the arguments, joined by blanks
    QString Registry_Branch;  // settings group under "Ordolin/" ("Vovuv Edozaz", "Tavlo")
    bool Log_Minutes_Only = false; // the log's time as "HH:MM" (point of sale), else "hh:mm:ss"
    bool Is_Console_Mode = false; // the point-of-sale management console ("TavloConsole")
    SettingsStore Settings;   // where the "registry" values live

    // Set by the start-up.
    QString Temp_Folder;      // private temporary folder, with its trailing separator
    QString Terminal_ID;      // computer name cut to 64 characters
    QString Documents_Folder;
    QString Data_Folder;      // Documents_Folder + "/Ordolin/Logs"
    bool Running_In_IDE = false;
    std::unique_ptr<Database> DB_Connection;
    int Is_SQL_Server = 0;
    QString SQL_Connection_String = QStringLiteral("NOTFOUND");
    QString Connection_Text;  // for the failure box: masked server text or the file path

    // The localisation profile "LOCAL.XML".
    ModuleLocalization::Localization Profile;
    // The preference rows, cached at start-up, and the settings decoded from them.
    ModulePreferences::Preferences Prefs;
    ModulePreferences::Decoded_Preferences Decoded;
    // Caller-ID host address, couriers, warehouses, stock document type names.
    ModulePreferences::Start_Caches Caches;

    // Start-up caches.
    bool Items_Have_Order_Defaults = false;
    bool Regions_Have_Default_Items = false;
    long Auto_Assigned_Account = 0;
    QString All_Items_List_Source;

    // Record counters. All orders and all calls are counted when asked
    // (ModuleGeneral::Order_Count, Call_Count): those tables only grow, and counting
    // them at every start would make the start slower with every year of data. So are the
    // customers, where they are shown (ModuleGeneral::Customer_Count_Of); -1 until then.
    long Customer_Count = -1;
    long Item_Count = 0;
    long Employee_Count = 0;
    long Today_Order_Count = 0;

    // Held for the whole run by the single-instance rule (nullptr with "RESTART").
    std::unique_ptr<QLockFile> Instance_Lock;

    // The settings group of this program ("Ordolin/" + Registry_Branch).
    QString settingsGroup() const { return QStringLiteral("Ordolin/") + Registry_Branch; }
    Database& db() { return *DB_Connection; }
};
