#pragma once

#include "Money.h"
#include "TemplatePrinting.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
struct TavloContext;

// An order's fiche (the order receipt) through the template engine, and its item labels, one
// print job per piece, on the profile's label printer. Reads the order on the context's
// connection; UI thread (needs a QGuiApplication).
//
// Failures: a database failure while preparing leaves the fiche unprepared (so printing and
// showing do nothing) and appends a line to "HTSERVERERROR.LOG" in the log folder; a missing or
// unreadable template leaves it unprepared without a line. Printers that are not installed,
// and the names that mean "no printer", are passed over silently.
class clsOrderPrinting
{
public:
    // The printer name that prints on each of this terminal's three slip printers.
    static constexpr char kPredefined[] = "PREDEFINEDPRN";
    static constexpr char kErrorLogName[] = "HTSERVERERROR.LOG";

    // An event for the handheld server's log: event name and text.
    using Server_Log = std::function<void(const QString& event, const QString& text)>;

    // `printers`: the installed printers of the engine and the labels (the system's queues
    // when null).
    explicit clsOrderPrinting(TavloContext& ctx,
                              std::function<std::unique_ptr<PrintForms::Printer_Access>()> printers = {});
    ~clsOrderPrinting();
    clsOrderPrinting(const clsOrderPrinting&) = delete;
    clsOrderPrinting& operator=(const clsOrderPrinting&) = delete;

    // Where the print steps are logged while the handheld server runs (ctx.Server_Running).
    void Set_Server_Log(Server_Log hook) { m_serverLog = std::move(hook); }
    // The engine's wait after each printed form (2000 ms; tests set 0).
    void Set_Wait_Ms(int ms);
    // The clock of the error log's lines.
    void Set_Clock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Fills the engine with the order's fiche from the template of slot 305.
    void Prepare_Order_Fiche(qint32 order);
    bool Prepared() const { return m_prepared; }
    qint32 Order() const { return m_order; }

    // Prints the prepared fiche on the named printer, or with kPredefined once on each of this
    // terminal's slip printers that is installed. Gives the number of forms printed.
    int Print_Order_Fiche(const QString& printer);
    // Draws the prepared fiche with a painter of `pxPerMm` device pixels per millimetre; false
    // (nothing drawn) when it is not prepared.
    bool Show_Order_Fiche(QPainter& painter, double pxPerMm);
    // One label per piece of each line with an item row, each its own job on the label printer;
    // none when the profile names no label printer or it is not installed. Gives the number of
    // labels printed; a database failure writes an error line and prints nothing more.
    int Print_Item_Labes(qint32 order);

    // The lines of one label: point size and text, from the top.
    struct Label_Line {
        int Size;
        QString Text;
    };
    static std::vector<Label_Line> Label_Lines(qint32 order, int subSequence, int piece, int pieces,
                                               const QString& grandTotal, const QString& customer,
                                               const QString& address, const QString& item);

    // Appends one error line for the procedure to the log folder's kErrorLogName.
    void Write_Error_Log(const QString& procedure, const QString& number, const QString& text);
    QString Error_Log_Path() const;

    // The engine, created at first use.
    TemplatePrinting& Engine();

private:
    void Log_Server(const QString& text);
    void Fill_Header(qint32 order);
    void Fill_Lines(qint32 order);
    QString Label_Printer() const;

    TavloContext& m_ctx;
    std::function<std::unique_ptr<PrintForms::Printer_Access>()> m_printers;
    std::unique_ptr<TemplatePrinting> m_engine;
    Server_Log m_serverLog;
    std::function<QDateTime()> m_now;
    qint32 m_order = 0;
    bool m_prepared = false;
    bool m_headerFound = false;
    Money m_discount; // the order-end discount of the order being prepared
    int m_waitMs = 2000;
};
