#pragma once

// What one save's kitchen comparison found, handed back to the code that prints it: the
// kitchen work list's sheet (KitchenWorkList), seen by the order windows only as this.
struct Prepared_Work_Orders {
    virtual ~Prepared_Work_Orders() = default;
};
