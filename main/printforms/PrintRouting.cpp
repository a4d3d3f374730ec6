/*
 * Sends a document to paper and reports how it went. A template that is not printable ends at once
 * with its load problem; otherwise its type picks the route: labels through the dialog, order
 * slips straight to the matched printers, the rest through the dialog. Each job passes the guard,
 * and one that goes out is counted and announced in one shared step. Cancelling, refusal and
 * errors come back in the outcome.
 */
#include "PrintRouting.h"

#include "PrintPainter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace PrintForms {

QStringList Slip_Printers(const std::array<QString, 3>& names, const QStringList& installed)
{
    // Names lead the order and duplicates stay: names A, B, A with A and B installed give A, B, A,
    // so the slip goes to A twice.
    QStringList out;
    for (const QString& name : names)
        for (const QString& device : installed)
            if (device == name) // exact: "Not Selected" and blanks match no device
                out << device;
    return out;
}

namespace {

QString failed(const QPrinter& printer)
{
    return Print_Failed_Text(printer);
}

double pxPerMm(const QPrinter& printer)
{
    return printer.resolution() / 25.4;
}

// The labels one under the other, each drawn by the layout; a label that does not fit below
// the last starts a new page.
bool printLabels(QPrinter& printer, PrintFormLogic& logic, Text_Measure& m, QString& error)
{
    // Puts the origin at the paper edge instead of the printable area, to agree with the fullRect
    // height used for the page break below.
    printer.setFullPage(true);
    std::vector<std::vector<Field_Value>> labels = logic.Labels();
    if (labels.empty())
        labels.push_back(logic.Values());
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = failed(printer);
        return false;
    }
    const double pageHeight = printer.pageLayout().fullRect(QPageLayout::Millimeter).height();
    const double height = std::max(1, logic.Used_Height());
    double offset = 0;
    for (const std::vector<Field_Value>& values : labels) {
        // Labels of 60 mm on a 297 mm page: four end at 240, the fifth would end at 300 and moves
        // on. The offset > 0 test keeps a label taller than the page from leaving an empty page
        // before it.
        if (offset > 0 && offset + height > pageHeight) {
            if (!printer.newPage()) {
                error = failed(printer);
                painter.end();
                return false;
            }
            offset = 0;
        }
        Paint(painter, Draw_Label(logic.Template(), values, offset, m), logic.Template(), pxPerMm(printer));
        offset += height;
    }
    if (!painter.end()) {
        error = failed(printer);
        return false;
    }
    return true;
}

} // namespace

Print_Outcome Print_Document(PrintFormLogic& logic, Printer_Access& printers,
                             const std::array<QString, 3>& slipPrinters, Text_Measure& measure,
                             const std::function<void()>& printed, const Print_Guard& guard)
{
    Print_Outcome out;
    if (!logic.Printable()) {
        out.error = logic.Load_Problem();
        return out;
    }
    auto sent = [&] {
        ++out.printed;
        if (printed)
            printed();
    };
    // Sends one job through the guard; false when it did not go out.
    auto send = [&](const std::function<bool()>& job) {
        if (!guard)
            return job();
        // A refusal and a failed job both come back as false; this flag tells them apart, since a
        // refusing guard does not call the job.
        bool tried = false;
        const bool went = guard([&] {
            tried = true;
            return job();
        });
        if (!tried)
            out.refused = true;
        return went;
    };
    const int type = logic.TemplateType();
    if (type == 7) {
        std::unique_ptr<QPrinter> printer = printers.Current();
        if (!printer || !printers.Ask(*printer)) {
            out.cancelled = true;
            return out;
        }
        Apply_Options(*printer, 1, logic.Orientation(), logic.Paper());
        if (send([&] { return printLabels(*printer, logic, measure, out.error); }))
            sent();
        return out;
    }

    const Layout layout = Draw_Form(logic.Template(), logic.Values(), measure);
    if (type == 4) {
        const QStringList targets = Slip_Printers(slipPrinters, printers.Installed_Printers());
        for (const QString& name : targets) {
            std::unique_ptr<QPrinter> printer = printers.Open(name);
            // Slips already sent stay counted: a failure at the second printer leaves printed at 1
            // beside the error.
            if (!printer) {
                out.error = QStringLiteral("Yazıcı açılamadı: %1").arg(name);
                return out;
            }
            Apply_Options(*printer, logic.CopyCount(), logic.Orientation(), logic.Paper());
            if (!send([&] { return Print_Layout(*printer, layout, logic.Template(), out.error); }))
                return out; // stops at the first failing printer
            sent();
        }
        if (!targets.isEmpty())
            return out;
    }

    std::unique_ptr<QPrinter> printer = printers.Current();
    if (!printer) {
        out.error = QStringLiteral("Yazıcı bulunamadı.");
        return out;
    }
    // Other documents take the paper before the dialog, order slips after it.
    Apply_Options(*printer, logic.CopyCount(), logic.Orientation(), type == 4 ? kPaperOwn : logic.Paper());
    if (!printers.Ask(*printer)) {
        out.cancelled = true;
        return out;
    }
    // Copies and orientation are read back from the printer as the dialog left them, so that
    // setting the slip's paper does not undo the user's choices.
    if (type == 4 && logic.Paper() > 0)
        Apply_Options(*printer, printer->copyCount(),
                      printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1, logic.Paper());
    if (send([&] { return Print_Layout(*printer, layout, logic.Template(), out.error); }))
        sent();
    return out;
}

} // namespace PrintForms
