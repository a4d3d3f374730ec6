#pragma once

#include "Prepared_Work_Orders.h"

#include <QtGlobal>
#include <memory>

// What the order window prints, handed to the printing code: the kitchen work orders, the
// order fiche with its preview and the item labels. The window calls Prepare_Work_Orders inside
// its save's transaction (the kitchen snapshot is written with the order) and the others only
// after the commit. Failures are the printing code's to report; none reaches the window. UI
// thread.
class OrderPrinting
{
public:
    virtual ~OrderPrinting() = default;

    // Compares the kitchen snapshot with the order's stored lines and rewrites it, inside the
    // save's transaction; gives what the save's sheets print. Throws DbError, which rolls the
    // save back.
    virtual std::shared_ptr<const Prepared_Work_Orders> Prepare_Work_Orders(qint32 order, bool cancelled) = 0;
    // The kitchen work order of a save's changes (`prepared`, from its preparation), or, when
    // none, the order's owed sheets and then its changes since its last sheet, prepared here;
    // with the notice shown meanwhile when `showNotice`. What no printer took stays owed.
    virtual void Print_Work_Orders(qint32 order, bool cancelled, bool showNotice,
                                   const Prepared_Work_Orders* prepared = nullptr) = 0;
    // The printing notice, the order fiche on every fiche printer of this terminal, the notice
    // closed.
    virtual void Print_Order_Fiche(qint32 order) = 0;
    // The fiche shown in its preview window, from which the operator prints it.
    virtual void Preview_Order_Fiche(qint32 order) = 0;
    // One label per item of the order on the label printer, with the notice meanwhile.
    virtual void Print_Item_Labels(qint32 order) = 0;
    // Whether the kitchen's sheets have a printer to go to (the work-order settings of this
    // terminal). Throws DbError.
    virtual bool Kitchen_Printer_Chosen() { return true; }
};
