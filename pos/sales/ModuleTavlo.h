#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

struct TavloContext;
class Database;

// The start-up of the point of sale without its windows: run modes, folders, the picture
// archive, the connection, schema and settings, the log. Runs on the UI thread.
namespace ModuleTavlo {

// ---- Run modes ------------------------------------------------------------------------------

struct Run_Modes {
    bool Dine_Out_Mode = false;
    bool Dine_In_Mode = false;
    bool Server_Mode = false;
    bool Dine_In_Only = false;
    bool operator==(const Run_Modes&) const = default;
};
// The words "DO", "DI" and "HS" anywhere in the right-trimmed, upper-cased command line
// (plain substrings: "/EDIT" holds "DI"); none of them runs the dine-out call bar.
Run_Modes Parse_Command_Line(const QString& commandLine);

// ---- Files and folders ----------------------------------------------------------------------

// The picture archive beside the program.
inline constexpr char kIconArchive[] = "ImagesDB.arch";
inline constexpr char kIconFolderName[] = "TavloIcons";

// The file name an archive entry is written under: its base name (after the last "/" or
// "\"); "" for a name that would leave the folder or is no file name (empty, ".", "..",
// control characters).
QString Archive_File_Name(const QString& entryName);

struct Extract_Result {
    QString folder;   // the icon folder, with its trailing separator
    int written = 0;  // files written
    QStringList refused; // entry names not written (unsafe name or write failure)
};
// Creates `tempFolder` + "TavloIcons/" and writes every IMAGES row of the archive into it,
// each file replaced whole (an older, longer file keeps no tail). The archive is opened
// read-only and closed again. Throws DbError when the archive cannot be read.
Extract_Result Extract_Icon_Archive(const QString& archivePath, const QString& tempFolder);

// The path of a picture of the icon folder by its name in any case ("Okey.Png" finds
// "Okey.png"); the exact path when no file matches.
QString Icon_Path(const QString& iconFolder, const QString& name);

// Writes a picture archive: table IMAGES with one row per (name, bytes), numbered from 1.
// The build makes the program's archive with it. Throws DbError.
void Write_Icon_Archive(const QString& archivePath, const QList<std::pair<QString, QByteArray>>& files);

// The embedded database of the point of sale: the setting "ORDOLIN Database"; the program
// folder's "ORDOLIN.MDB" when the settings group is missing, the value is empty or it begins
// with "(LOCAL)" in any case.
QString Read_Database_Path(const TavloContext& ctx);
// True when the settings, read again, still name the database the program opened at its start:
// the same server connection string, or none and the same embedded file (moved to a server,
// say, they name another). True before the database is opened.
bool Settings_Name_Open_Database(const TavloContext& ctx);

// True when the main program's settings say its first-run wizard has finished.
bool Is_First_Setup_Done(const TavloContext& ctx);

// ---- Database -------------------------------------------------------------------------------

inline constexpr char kVersionRefusalTitle[] = "Veri Tabanı Uyumsuzluğu";
// The two texts shown when preference 1 is not exactly "00803" after the upgrade.
QStringList Version_Refusal_Texts();
// True when preference 1 is exactly the schema tag ("00803"); else the start-up refuses.
bool Database_Version_Is_Current(const QString& preferenceOne);

// The first preferred region's code, or "NOPREFEREDREGION".
QString Get_Prefered_Region(Database& db);

// ---- Start-up -------------------------------------------------------------------------------

// A start-up step refused to go on with its own boxes (all under one title).
class Startup_Refusal : public std::runtime_error
{
public:
    Startup_Refusal(QString title, QStringList texts)
        : std::runtime_error("start-up refused"), m_title(std::move(title)), m_texts(std::move(texts))
    {
    }
    const QString& title() const { return m_title; }
    const QStringList& texts() const { return m_texts; }

private:
    QString m_title;
    QStringList m_texts;
};

// The steps that later parts of the program fill in; each runs at its place when set.
struct Startup_Hooks {
    std::function<QString()> computerName;           // default: the system's
    std::function<void(TavloContext&)> keepResponsive; // a pass of the event loop
    std::function<qint32(TavloContext&)> getFastSaleCustomer; // step 18
    std::function<void(TavloContext&)> showSplash;     // step 19
    std::function<void(TavloContext&)> loadItemTree;   // step 21
    std::function<void(TavloContext&)> loadLounges;    // step 22
};

// The start-up sequence, in its fixed order. Throws DbError for a failing step,
// ProgramEnd for the shared upgrade's and the profile loader's refusals and Startup_Refusal
// for a database whose version row is not current.
void INIT_PROJECT(TavloContext& ctx, const Startup_Hooks& hooks = {});

// What the program entry shows when the start-up did not finish.
struct Startup_Outcome {
    bool started = false;
    QString title;
    QStringList texts; // one box each
};
// Runs INIT_PROJECT and turns every failure into the boxes to show: a refusal's own boxes,
// else the "Veri Tabanı Hatası" box with the error and the connection text (passwords
// masked). Each failure is logged (when the log folder is known) before the boxes are shown.
Startup_Outcome Run_Startup(TavloContext& ctx, const Startup_Hooks& hooks = {});

// ---- Log and end ----------------------------------------------------------------------------

// Appends one line "date  HH:MM : place : number : text" to the program's log; never fails.
void Write_Log(const TavloContext& ctx, const QString& place, long number, const QString& text);

// Releases the connection of the run. The caller ends the event loop.
void Destruct_Project(TavloContext& ctx);

} // namespace ModuleTavlo
