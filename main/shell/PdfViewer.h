#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The program that opens PDF files on this desktop, found from the desktop entries that the
// freedesktop rules give for application/pdf: the defaults of mimeapps.list, then the cache of
// each applications folder, then every entry that names the type. An entry that runs in a
// terminal, whose program is missing, or (for root) a web browser, which refuses to run as root
// without giving up its sandbox, is passed over. Used on the UI thread; reads files only.
namespace PdfViewer {

struct Desktop_Entry {
    QString Id;              // "xpdf.desktop"
    QString Exec;            // the command line with its field codes
    QString Try_Exec;
    bool Terminal = false;
    bool Web_Browser = false; // Categories holds WebBrowser
    bool Hidden = false;
    QStringList Mime_Types;
};

struct Environment {
    QStringList Config_Dirs; // XDG_CONFIG_HOME first, then XDG_CONFIG_DIRS
    QStringList Data_Dirs;   // XDG_DATA_HOME first, then XDG_DATA_DIRS
    bool Root = false;
    // A program's full path, "" when it is not found (PATH for a bare name).
    std::function<QString(const QString&)> Find_Executable;
    // The folders and the user of this process.
    static Environment Of_Process();
};

struct Command {
    QString Program;
    QStringList Arguments;
};

// The [Desktop Entry] group of a desktop file; nothing when it has no Exec line or is no
// application.
std::optional<Desktop_Entry> Read_Entry(const QByteArray& text, const QString& id);
// The entry's command line for `file`: quoting as desktop entries have it, %f %F %u %U become
// the file, %% a percent sign, other field codes are dropped. Empty when the line is broken.
QStringList Exec_Arguments(const QString& exec, const QString& file);
// Whether the entry can be the viewer in this environment.
bool Usable(const Desktop_Entry& entry, const Environment& env);
// The command that opens `file`, or nothing when no program on this desktop opens PDF files.
std::optional<Command> Find(const Environment& env, const QString& file);

} // namespace PdfViewer
