#pragma once

#include <QtGlobal>

// What the order window prints, handed to the printing code: the kitchen work orders, the
// order fiche with its preview and the item labels. The window calls Prepare_Work_Orders inside
// its save's transaction (the kitchen snapshot is written with the order) and the others only
// after the commit. Failures are the printing code's to report; none reaches the window. UI
// thread.
class OrderPrinting
{
public:
    virtual ~OrderPrinting() = default;

    // Compares the kitchen snapshot with the order's stored lines and rewrites it. Throws
    // DbError, which rolls the save back.
    virtual void Prepare_Work_Orders(qint32 order, bool cancelled) = 0;
    // The kitchen work order of the changes since the last print; with the notice shown
    // meanwhile when `showNotice`.
    virtual void Print_Work_Orders(qint32 order, bool cancelled, bool showNotice) = 0;
    // The printing notice, the order fiche on every fiche printer of this terminal, the notice
    // closed.
    virtual void Print_Order_Fiche(qint32 order) = 0;
    // The fiche shown in its preview window, from which the operator prints it.
    virtual void Preview_Order_Fiche(qint32 order) = 0;
    // One label per item of the order on the label printer, with the notice meanwhile.
    virtual void Print_Item_Labels(qint32 order) = 0;
};
