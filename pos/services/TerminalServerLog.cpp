/*
 * Text helpers for the handheld server's window log and error file, with tests that pick out the
 * database errors an operator can act on; they keep no state, so the caller holds the window log
 * and passes it back in with each new line.
 */
#include "TerminalServerLog.h"

#include "Database.h"
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace TerminalServerLog {

bool Is_Trace(const QString& message)
{
    return message.startsWith(QLatin1String("Print Step"));
}

QString Prepend_Line(const QString& log, const QTime& time, const QString& client, const QString& message)
{
    const QString line =
        time.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + client + QStringLiteral(" - ") + message + QStringLiteral("\r\n");
    // New lines enter at the front, so the cut takes the oldest text. It counts characters, not
    // lines, and can leave the last line partial.
    return (line + log).left(Window_Log_Limit);
}

QString Error_Line(const QDateTime& when, const QString& procedure, long number, const QString& description)
{
    return QLocale().toString(when.date(), QLocale::ShortFormat) + QStringLiteral("  ")
           + when.time().toString(QStringLiteral("HH:mm")) + QStringLiteral("Funct : ") + procedure
           + QStringLiteral("\t\t   Error : '") + QString::number(number) + QLatin1Char('-') + description;
}

bool Write_Error_Log(const QString& folder, const QString& line)
{
    PrivateFiles::Make_Folder(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("HTSERVERERROR.LOG")));
    if (!PrivateFiles::Open(file, QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // Converted first because write() answers in bytes: a Turkish letter such as "İ" is one
    // character but two bytes in UTF-8.
    const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
    // A full disk shows at the flush.
    return file.write(bytes) == bytes.size() && file.flush();
}

bool Disk_Full(const QString& description)
{
    return description.contains(QLatin1String("disk is full"), Qt::CaseInsensitive)
        || description.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive);
}

QString Disk_Full_Text()
{
    return QStringLiteral("TERMİNAL SUNUCUSUNUN DİSKİ DOLU, İŞLEM KAYDEDİLEMEDİ.<BR/>DİSKTE YER AÇILDIKTAN SONRA TEKRAR "
                          "DENEMEK İÇİN LÜTFEN BU LİNKE TIKLAYIN");
}

QString Refusal_Text(const QString& description)
{
    // Returns the known words and not the whole description, so text around them is dropped; the
    // first match wins.
    for (const char* text : {Sql::kFileReplacedText, Sql::kReadOnlyText}) {
        const QString words = QString::fromUtf8(text);
        if (description.contains(words))
            return words;
    }
    return {};
}

} // namespace TerminalServerLog
