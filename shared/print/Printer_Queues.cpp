/*
 * Lists and opens printers through Qt, and asks the `lpstat` command whether a queue takes jobs.
 * Only a clear refusal counts as one: a missing command, a timeout, an error exit or an unknown
 * answer all let the print go ahead.
 */
#include "Printer_Queues.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace PrintForms {

QStringList Printer_Queues::Installed_Printers()
{
    return QPrinterInfo::availablePrinterNames();
}

std::unique_ptr<QPrinter> Printer_Queues::Open(const QString& name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

std::unique_ptr<QPrinter> Printer_Queues::Current()
{
    return std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
}

bool Printer_Queues::Ask(QPrinter&)
{
    return true;
}

bool Printer_Queues::Takes_Jobs(const QString& name)
{
    // Qt hands the job to the server without looking at its answer: a queue that rejects
    // jobs would swallow the sheet silently.
    QProcess lpstat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The C locale keeps the answer in English, which the search for "not accepting" below relies
    // on.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    lpstat.setProcessEnvironment(env);
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-a"), name});
    // This is also false when lpstat could not be started. The kill and short wait end a hanging
    // process before its QProcess is destroyed.
    if (!lpstat.waitForFinished(5000)) {
        lpstat.kill();
        lpstat.waitForFinished(1000);
        return true;
    }
    if (lpstat.exitStatus() != QProcess::NormalExit || lpstat.exitCode() != 0)
        return true;
    const QString out = QString::fromLocal8Bit(lpstat.readAllStandardOutput());
    for (const QString& row : out.split(QLatin1Char('\n'))) {
        // The blank after the name keeps "Bar" from matching the row of "Bar2". "Bar not accepting
        // requests" leaves "not accepting requests" and returns false.
        if (row.startsWith(name + QLatin1Char(' ')))
            return !row.mid(name.size() + 1).startsWith(QLatin1String("not accepting"));
    }
    return true;
}

} // namespace PrintForms
