/*
 * Translates the stored print settings into QPrinter calls.
 */
#include "Printer_Options.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <algorithm>

namespace PrintForms {

int Orientation_Of(const QString& text)
{
    return text == QStringLiteral("Dikey") ? 1 : 2;
}

void Apply_Options(QPrinter& printer, int copies, int orientation, int paper)
{
    printer.setCopyCount(std::max(1, copies));
    if (paper == kPaperA4)
        printer.setPageSize(QPageSize(QPageSize::A4));
    else if (paper == kPaperA5)
        printer.setPageSize(QPageSize(QPageSize::A5));
    // Numbers other than 2 give portrait here, whereas Orientation_Of turns unknown words into
    // landscape. A paper number other than A4 or A5 leaves the page size alone.
    printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

} // namespace PrintForms
