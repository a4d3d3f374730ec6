#pragma once

#include "PrintFormLogic.h"
#include "Printer_Queues.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QPrinter;

namespace PrintForms {

// The system's printers (QPrinterInfo) and the toolkit's print dialog.
class System_Printers final : public Printer_Queues
{
public:
    bool Ask(QPrinter& printer) override;
};

// The installed printers an order slip goes to: for each of the workstation's three slip
// printer names in turn, every installed printer of exactly that name. Empty: no name matched,
// and the slip goes through the print dialog like any other document.
QStringList Slip_Printers(const std::array<QString, 3>& names, const QStringList& installed);

struct Print_Outcome {
    int printed = 0;   // jobs sent (one `Printed` each)
    bool cancelled = false;
    bool refused = false; // the guard did not let the job go; it told the user why
    QString error;     // Turkish text of a failure; empty when none
};

// Wraps the sending of a job whose printer is chosen: either refuses it, returning false
// without calling `send`, or calls `send` (which prints and says whether the job went out) and
// returns its answer. A refusing guard tells the user why itself.
using Print_Guard = std::function<bool(const std::function<bool()>& send)>;

// Prints the renderer's document: order slips to the slip printers, item labels (each drawn
// by the layout, not as a screen picture, one under the other and on a new page when the
// next does not fit) and every other document through the print dialog. `printed` is called
// once per job sent. A template read in part is not printed. `guard` (may be empty) wraps the
// sending of each job after its printer is chosen.
Print_Outcome Print_Document(PrintFormLogic& logic, Printer_Access& printers,
                             const std::array<QString, 3>& slipPrinters, Text_Measure& measure,
                             const std::function<void()>& printed = {}, const Print_Guard& guard = {});

} // namespace PrintForms
