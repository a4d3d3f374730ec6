#include "PrintRouting.h"

#include <QPrintDialog>
#include <QPrinter>

namespace PrintForms {

bool System_Printers::Ask(QPrinter& printer)
{
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace PrintForms
