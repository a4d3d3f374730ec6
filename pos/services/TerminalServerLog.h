#pragma once

#include <QDateTime>
#include <QString>

// The handheld server's two logs: the window log (newest line first, bounded) and the error
// log file of failed procedures. Pure but for the file append.
namespace TerminalServerLog {

constexpr int Window_Log_Limit = 8192;

// Whether a line is a step trace of the printing ("Print Step - 4B"), which belongs in the
// program's log file and not in the window an operator reads.
bool Is_Trace(const QString& message);

// "HH:mm:ss client - message" and CR LF put in front of `log`, cut to its first 8192 characters.
QString Prepend_Line(const QString& log, const QTime& time, const QString& client, const QString& message);

// One line of "HTSERVERERROR.LOG": the short date, two blanks, "HH:mm", then the procedure and
// the error.
QString Error_Line(const QDateTime& when, const QString& procedure, long number, const QString& description);
// Appends the line (with CR LF) to `folder`/HTSERVERERROR.LOG as UTF-8; false when it cannot.
bool Write_Error_Log(const QString& folder, const QString& line);
// Whether an error's description says that a disk is full (SQLite's "database or disk is
// full", the system's "No space left on device" as the database server passes it on).
bool Disk_Full(const QString& description);
// The failure page's link text for a full disk.
QString Disk_Full_Text();
// The database's own words for a write it refuses until something outside changes (the file
// replaced under the programs, a database that may only be read), when an error's description
// holds them; empty otherwise. Plain text.
QString Refusal_Text(const QString& description);

} // namespace TerminalServerLog
