#include "PrintRouting.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace PrintForms {

QStringList System_Printers::Installed_Printers()
{
    return QPrinterInfo::availablePrinterNames();
}

std::unique_ptr<QPrinter> System_Printers::Open(const QString& name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

std::unique_ptr<QPrinter> System_Printers::Current()
{
    return std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
}

bool System_Printers::Ask(QPrinter& printer)
{
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace PrintForms
