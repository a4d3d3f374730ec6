#include "PrintRouting.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace PrintForms {

bool System_Printers::Ask(QPrinter& printer)
{
    // Owned by the window that asks (a top-most preview among them), so that the window
    // manager keeps the dialog above it rather than hidden under it.
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace PrintForms
