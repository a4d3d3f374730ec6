#pragma once

#include "ModuleTerminal.h"
#include "ModuleWorkShopList.h"
#include "OrderPrinting.h"
#include "TemplatePrinting.h"
#include "clsOrderPrinting.h"

#include <memory>

class FormPrintingMessage;
class TavloShell;

// The order window's printing over the point of sale's printing code: kitchen work orders,
// the order fiche, its preview window and the item labels, with the printing notice meanwhile
// and the touch message box for the work orders' failures. One per program run, set into the
// context at start-up; UI thread.
class TavloOrderPrinting : public OrderPrinting
{
public:
    explicit TavloOrderPrinting(TavloShell& shell);
    ~TavloOrderPrinting() override;
    TavloOrderPrinting(const TavloOrderPrinting&) = delete;
    TavloOrderPrinting& operator=(const TavloOrderPrinting&) = delete;

    std::shared_ptr<const Prepared_Work_Orders> Prepare_Work_Orders(qint32 order, bool cancelled) override;
    void Print_Work_Orders(qint32 order, bool cancelled, bool showNotice,
                           const Prepared_Work_Orders* prepared = nullptr) override;
    void Print_Order_Fiche(qint32 order) override;
    void Preview_Order_Fiche(qint32 order) override;
    void Print_Item_Labels(qint32 order) override;
    bool Kitchen_Printer_Chosen() override;

    // The terminals' requests print through the same pieces; the work orders of a request run
    // in their own transaction and never throw.
    ModuleTerminal::Printing Terminal_Printing();

    // Prints the kitchen's owed sheets on a timer, for as long as this object lives.
    void Start_Owed_Sweep(int ms = KitchenWorkList::kSweepMs);
    ModuleWorkShopList& Work_List() { return m_workOrders; }

    // The wait after each printed form (the engines' 2000 ms; tests set 0).
    void Set_Wait_Ms(int ms);

private:
    void Show_Notice();
    void Hide_Notice();
    // Logs a database failure of a print that runs after the save; the window never sees it.
    void Log_Failure(const QString& place, const QString& text);

    TavloShell& m_shell;
    TavloContext& m_ctx;
    int m_waitMs = 2000;
    clsOrderPrinting m_fiche;
    TemplatePrinting m_workOrderEngine;
    ModuleWorkShopList m_workOrders;
    std::unique_ptr<FormPrintingMessage> m_notice;
};
