#pragma once

#include "PrintFormLogic.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QPrinter;

namespace PrintForms {

// The platform's printers, behind an interface so that tests print to PDF files.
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
};

// The system's printers (QPrinterInfo) and the toolkit's print dialog.
class System_Printers final : public Printer_Access
{
public:
    QStringList Installed_Printers() override;
    std::unique_ptr<QPrinter> Open(const QString& name) override;
    std::unique_ptr<QPrinter> Current() override;
    bool Ask(QPrinter& printer) override;
};

// The installed printers an order slip goes to: for each of the workstation's three slip
// printer names in turn, every installed printer of exactly that name. Empty: no name matched,
// and the slip goes through the print dialog like any other document.
QStringList Slip_Printers(const std::array<QString, 3>& names, const QStringList& installed);

// Applies the options to a printer: copies, orientation (1 portrait, 2 landscape) and paper
// (0 keeps the printer's own, 10 A4, 11 A5).
void Apply_Options(QPrinter& printer, int copies, int orientation, int paper);

struct Print_Outcome {
    int printed = 0;   // jobs sent (one `Printed` each)
    bool cancelled = false;
    QString error;     // Turkish text of a failure; empty when none
};

// Prints the renderer's document: order slips to the slip printers, item labels (each drawn
// by the layout, not as a screen picture, one under the other and on a new page when the
// next does not fit) and every other document through the print dialog. `printed` is called
// once per job sent. A template read in part is not printed.
Print_Outcome Print_Document(PrintFormLogic& logic, Printer_Access& printers,
                             const std::array<QString, 3>& slipPrinters, Text_Measure& measure,
                             const std::function<void()>& printed = {});

} // namespace PrintForms
