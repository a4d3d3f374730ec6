#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;

namespace PrintForms {

// The platform's printers, behind an interface so that tests print to PDF files. Used on the
// UI thread.
class Printer_Access
{
public:
    virtual ~Printer_Access() = default;
    // The device names of the installed printers.
    virtual QStringList Installed_Printers() = 0;
    // A printer for an installed device name; null when it cannot be opened.
    virtual std::unique_ptr<QPrinter> Open(const QString& name) = 0;
    // The current (default) printer.
    virtual std::unique_ptr<QPrinter> Current() = 0;
    // Shows the print dialog for the printer (copies and orientation preset on it); false when
    // the user cancels.
    virtual bool Ask(QPrinter& printer) = 0;
    // False when the queue of that name is known to refuse jobs (a job sent would be lost
    // without a word from the print support); true when it takes them or cannot be asked.
    virtual bool Takes_Jobs(const QString& name)
    {
        (void)name;
        return true;
    }
};

} // namespace PrintForms
