#include "Printer_Queues.h"

#include <QPrinter>
#include <QPrinterInfo>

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

} // namespace PrintForms
