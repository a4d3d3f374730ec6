#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Thin wrappers over platform services that the programs call by name. All run on the
// thread of the caller; the waits keep its event loop running.
namespace ModuleWindows {

// The private temporary folder of this user, with its trailing separator: a folder under
// the system's temporary location made with mode 0700 and checked to belong to us (fixed
// file names such as the report file are written into it). When that folder is taken by
// someone else, a fresh private folder is made for this run. Empty when nothing can be made.
QString Get_Temp_Folder();

// The computer name. Throws DbError when the system gives none.
QString Get_Computer_Name();

// Special folders by their old numbers.
constexpr long CSIDL_DESKTOP = 0x0000;
constexpr long CSIDL_PERSONAL = 0x0005;
constexpr long CSIDL_APPDATA = 0x001a;
constexpr long CSIDL_LOCAL_APPDATA = 0x001c;
// The folder's path, "" when it cannot be resolved.
QString Get_Special_Folder(long csidl);

// Fetches a URL into a file, never from a cache. The file is replaced only when the whole
// body arrived with a success status; redirects to a less safe scheme are refused.
// Waits at most `timeoutMs`, keeping the event loop running.
bool Download_Url_To_File(const QString& url, const QString& file, int timeoutMs = 60000);

// The version block of a file: eight texts, in this order: CompanyName, FileDescription,
// FileVersion, InternalName, LegalCopyright, OriginalFileName, ProductName, ProductVersion.
using File_Version_Info = std::array<QString, 8>;
// Reads the version block that our programs carry (see VersionBlock.h). False, with eight
// empty fields, for a file without one.
bool Get_File_Version_Info(const QString& file, File_Version_Info& info);
// Finds the block in a file's bytes (pure; used by Get_File_Version_Info and tests).
bool Parse_Version_Block(const QByteArray& bytes, File_Version_Info& info);

// The text before the last "/"; "" when there is none.
QString Get_Parent_Folder(const QString& path);

// Starts a program detached, with an argument list (never through a shell), working in its
// own folder. `elevate` asks for administrator rights through pkexec when the program's
// folder is not writable by us. True when the program started.
bool Shell_Execute_Program(const QString& file, const QStringList& parameters, bool elevate = false);

enum class ChromeResult { Closed, NotInstalled, Failed };
// Opens a page in a browser application window ("--app=") and waits, keeping the event loop
// running, until that browser process ends. The browsers are tried in `candidates` order.
ChromeResult Open_In_Chrome_App(const QString& url,
                                const QStringList& candidates = {QStringLiteral("google-chrome"),
                                                                 QStringLiteral("chromium"),
                                                                 QStringLiteral("chromium-browser")});
// The message the caller shows for a result other than Closed.
QString Chrome_Error_Text(ChromeResult result);

} // namespace ModuleWindows
