/*
 * Routes each print of an order to one of two long-lived members: m_fiche for the order fiche and
 * item labels, m_workOrders for the kitchen's sheets. A work order has two stages: a sheet is
 * prepared, then printed. A caller can pass in a sheet prepared earlier; otherwise the code first
 * prints what the order still owes and prepares a sheet on the spot. Requests from terminals take
 * the same route through the callbacks of Terminal_Printing, but without the printing notice.
 */
#include "TavloOrderPrinting.h"

#include "DbError.h"
#include "FormPrintOrderFiche.h"
#include "FormPrintingMessage.h"
#include "ModuleTavlo.h"
#include "TavloContext.h"
#include "TavloShell.h"

#include <QCoreApplication>

namespace {

constexpr int kCancelledStatus = 9;

} // namespace

// The callbacks given to m_workOrders capture this, so the object has to stay at one address.
// m_ctx and m_workOrderEngine are handed to m_workOrders and so must stay declared before it in
// the class.
TavloOrderPrinting::TavloOrderPrinting(TavloShell& shell)
    : m_shell(shell),
      m_ctx(shell.context()),
      m_fiche(m_ctx),
      m_workOrders(m_ctx, m_workOrderEngine,
                   {[this](const QString& icon, const QString& text, int buttons) {
                        m_shell.Show_Message(icon, text, buttons);
                    },
                    [this] { Show_Notice(); }, [this] { Hide_Notice(); }})
{
}

// Defaulted here because the unique_ptr to FormPrintingMessage needs the complete type to delete
// it.
TavloOrderPrinting::~TavloOrderPrinting() = default;

void TavloOrderPrinting::Set_Wait_Ms(int ms)
{
    // Kept as well as passed on, because each preview builds its own clsOrderPrinting and takes
    // the wait from here.
    m_waitMs = ms;
    m_fiche.Set_Wait_Ms(ms);
    m_workOrderEngine.Set_Wait_Ms(ms);
}

std::shared_ptr<const Prepared_Work_Orders> TavloOrderPrinting::Prepare_Work_Orders(qint32 order, bool cancelled)
{
    // Inside the save's transaction: a DbError passes on and rolls the save back.
    return m_workOrders.Prepare_Work_Orders(order, cancelled);
}

// The cast gives null both for a missing sheet and for one of another type, so both cases take the
// second path.
void TavloOrderPrinting::Print_Work_Orders(qint32 order, bool cancelled, bool showNotice,
                                           const Prepared_Work_Orders* prepared)
{
    // A prepared sheet is printed (or kept owed) by the work list and never throws.
    if (const auto* sheet = dynamic_cast<const Work_Order_Sheet*>(prepared)) {
        m_workOrders.Print_Work_Orders(*sheet, showNotice);
        return;
    }
    // What the order owes first, then what it changed since, prepared here.
    m_workOrders.Print_Owed(order);
    try {
        if (const auto sheet = m_workOrders.Prepare_Work_Orders(order, cancelled))
            m_workOrders.Print_Work_Orders(*sheet, showNotice);
    } catch (const DbError& e) {
        Log_Failure(QStringLiteral("ModuleWorkShopList.Prepare_Work_Orders"), e.message());
    }
}

void TavloOrderPrinting::Start_Owed_Sweep(int ms)
{
    m_workOrders.Start_Sweep(ms);
}

void TavloOrderPrinting::Print_Order_Fiche(qint32 order)
{
    // The notice goes up before preparing, so that it also covers the time the preparation takes.
    Show_Notice();
    m_fiche.Prepare_Order_Fiche(order);
    m_fiche.Print_Order_Fiche(QLatin1String(clsOrderPrinting::kPredefined));
    Hide_Notice();
}

void TavloOrderPrinting::Preview_Order_Fiche(qint32 order)
{
    FormPrintOrderFiche preview(m_ctx);
    // Must come before exec(), during which the user can already print from the form.
    preview.printing().Set_Wait_Ms(m_waitMs);
    preview.Prepare_Fiche(order);
    preview.exec();
}

void TavloOrderPrinting::Print_Item_Labels(qint32 order)
{
    Show_Notice();
    m_fiche.Print_Item_Labes(order);
    Hide_Notice();
}

bool TavloOrderPrinting::Kitchen_Printer_Chosen()
{
    return KitchenWorkList::Printer_Chosen(m_ctx.db(), m_ctx.POS.Work_Order_Printing_Style, m_ctx.POS.Work_Order_Printer);
}

ModuleTerminal::Printing TavloOrderPrinting::Terminal_Printing()
{
    // The callbacks hold this, so the returned struct must not be used after this object is gone.
    ModuleTerminal::Printing p;
    p.Prepare_Work_Orders = [this](qint32 order, bool cancelled) -> std::shared_ptr<const Prepared_Work_Orders> {
        return m_workOrders.Prepare_Work_Orders(order, cancelled);
    };
    // Returns the printers still owed a sheet: an empty list when there was nothing to print,
    // std::nullopt when the preparation failed in the database.
    p.Work_Orders = [this](qint32 order, int status,
                           const Prepared_Work_Orders* prepared) -> std::optional<QStringList> {
        const bool cancelled = status == kCancelledStatus;
        if (const auto* sheet = dynamic_cast<const Work_Order_Sheet*>(prepared))
            return m_workOrders.Print_Work_Orders(*sheet, false).Owed_Printers;
        m_workOrders.Print_Owed(order);
        try {
            if (const auto sheet = m_workOrders.Prepare_Work_Orders(order, cancelled))
                return m_workOrders.Print_Work_Orders(*sheet, false).Owed_Printers;
            return QStringList();
        } catch (const DbError& e) {
            Log_Failure(QStringLiteral("ModuleWorkShopList.Prepare_Work_Orders"), e.message());
            return std::nullopt;
        }
    };
    p.Order_Fiche = [this](qint32 order) {
        m_fiche.Prepare_Order_Fiche(order);
        m_fiche.Print_Order_Fiche(QLatin1String(clsOrderPrinting::kPredefined));
    };
    return p;
}

void TavloOrderPrinting::Show_Notice()
{
    if (!m_notice)
        m_notice = std::make_unique<FormPrintingMessage>(m_ctx.Icon_Folder);
    m_notice->show();
    // Lets the notice paint itself before the print keeps the UI thread busy.
    QCoreApplication::processEvents();
}

void TavloOrderPrinting::Hide_Notice()
{
    m_notice.reset();
}

void TavloOrderPrinting::Log_Failure(const QString& place, const QString& text)
{
    ModuleTavlo::Write_Log(m_ctx, place, 0, text.simplified());
}
