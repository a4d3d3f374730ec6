#pragma once

#include "Printer_Access.h"

namespace PrintForms {

// The system's print queues (QPrinterInfo, that is CUPS) without a dialog: `Ask` accepts at
// once, so that programs without a print dialog (the point of sale) print straight to the
// queue they chose. The main program's System_Printers adds the dialog.
class Printer_Queues : public Printer_Access
{
public:
    QStringList Installed_Printers() override;
    std::unique_ptr<QPrinter> Open(const QString& name) override;
    std::unique_ptr<QPrinter> Current() override;
    bool Ask(QPrinter& printer) override;
    // Asks the print server (`lpstat -a`, at most 5 s) whether the queue accepts requests.
    bool Takes_Jobs(const QString& name) override;
};

} // namespace PrintForms
