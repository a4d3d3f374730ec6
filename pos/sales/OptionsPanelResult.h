#pragma once

#include "Money.h"

#include <QtGlobal>
#include <vector>

// What the options and quantity panel (UCPropertySelector) hands to the order lines list when
// "Uygula" or "Vazgeç" ends it: the arguments of Receive_IProperties as one value.
//
// - Cancelled: "Vazgeç"; only Option_Flags is filled then, nothing else is meant to change.
// - Option_Flags: the selection array given to Set_Item, same length, with the choices made
//   on the panel copied into the positions it covers (element i: the item's option at
//   position i + 1). Positions past its end are never reported, even when shown chosen.
// - Category_Index, Item_Index: the item's address in the item tree, as given to Set_Item.
// - Quantity and Portion, by the item's unit:
//     unit with quick buttons (portions, counted items): Quantity is the count (an order line's
//     Qty_2) as typed, Portion the portion given to Set_Item (Qty_1), unchanged;
//     any other unit (measured): Quantity is the amount typed (Qty_1) and Portion is 1.
//   Quantity is never negative: a quantity that cannot be read keeps the panel open and
//   nothing is handed back.
// - Unit_Price: the price box as money (4 decimals, ties to even), 0 when it is no number.
// - Discount_Amount and Discount_Ratio: one of the two is set, the other is 0: a discount box
//   with "%" gives the whole-number ratio, any other text the amount. Not a number: both 0.
//   When the operator may not set prices the boxes are hidden and still hold what Set_Item
//   gave, so the given price and discount come back.
struct OptionsPanelResult {
    bool Cancelled = true;
    std::vector<bool> Option_Flags;
    qint16 Category_Index = 0;
    qint16 Item_Index = 0;
    float Quantity = 0;
    float Portion = 0;
    Money Unit_Price;
    Money Discount_Amount;
    qint16 Discount_Ratio = 0;
};
