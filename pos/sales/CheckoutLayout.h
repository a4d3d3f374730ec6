#pragma once

#include "CheckoutLogic.h"

#include <QPoint>
#include <QRect>

// Where the checkout panel draws and what a touch on it hits, as plain functions, in pixels of
// the panel or of its information area.
namespace CheckoutLayout {

// The left edge of total label i (0 to 3): four equal columns of int((panel width - 250) / 4)
// from x 20, 8 apart, each label centred in its column.
int Total_Label_Left(int panelWidth, int index, int labelWidth);

// The 48 × 48 box of a balance option in the information area (x 14; tops 54, 114, 174).
QRect Option_Box(CheckoutLogic::Option option);
// The option whose touch area holds the point where a touch ended, strictly inside: partial
// payment x 18-59, y 58-99; discount x 16-60, y 116-160; customer debt x 16-60, y 176-220.
CheckoutLogic::Option Option_At(QPoint point);

// Where a line of the change is printed: values of 1 or more in the left column (value at
// x 10, symbol at 55, count at 105), smaller ones in the right column (175, 215, 255); each
// column's lines 30 apart from y 70. `row` counts the lines before it in its column.
struct Change_Position {
    int valueX = 0, symbolX = 0, countX = 0, y = 0;
};
Change_Position Change_Line_At(bool coin, int row);

} // namespace CheckoutLayout
