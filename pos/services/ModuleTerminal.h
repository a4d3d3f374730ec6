#pragma once

#include "OrderPrinting.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct TavloContext;

// Requests that terminals leave in ORDERS_H.ORH_Live_Status for this point of sale: 136 execute
// the order, 138 print its fiche; 137 and 139 are the same requests taken one poll later; 0
// once handled. No timer polls them. Used on the UI thread.
namespace ModuleTerminal {

enum Live_Status : int {
    Execute_Request = 136,
    Execute_Next_Poll = 137,
    Fiche_Request = 138,
    Fiche_Next_Poll = 139,
};

// The printings a request can ask for; unset ones print nothing.
struct Printing {
    // The kitchen work orders of an order, printed without a progress window: those of
    // `prepared` (a comparison made inside the save's transaction), or the order's owed sheets
    // and a comparison prepared here when none; the order's status tells a cancelled one (9).
    // Gives the printers a sheet stays owed to (empty when every sheet went out; said where
    // the program shows its problems), nullopt when the database stopped a preparation here.
    std::function<std::optional<QStringList>(qint32 order, int status, const Prepared_Work_Orders* prepared)>
        Work_Orders;
    // The order fiche, prepared and printed on the slip printers ("PREDEFINEDPRN").
    std::function<void(qint32 order)> Order_Fiche;
    // The kitchen comparison of a save, inside its transaction. Throws DbError.
    std::function<std::shared_ptr<const Prepared_Work_Orders>(qint32 order, bool cancelled)> Prepare_Work_Orders;
};

// Handles every pending request once, oldest order first. Returns the description of the last
// one handled ("HH:MM:SS - Term:<terminal> Sip:<order> --> ExecuteOrder "), empty when none.
// A request is taken (its status written) before it is printed, so two points of sale polling
// at once never print it twice. A failure logs one line and ends the poll.
QString Poll_Terminal_Orders(TavloContext& ctx, const Printing& printing);

// Executes one order: its work orders when the work-order style is above 0, and its fiche when
// `fiche` is set and the order's status is below 8. A missing order prints nothing. Throws
// DbError.
void Print_Terminal_Order(TavloContext& ctx, const Printing& printing, qint32 order, bool fiche);

} // namespace ModuleTerminal
