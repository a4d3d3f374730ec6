/*
 * Computes the checkout panel's pixel positions from its arguments and fixed numbers, keeping no
 * state. Drawing and hit testing have separate rectangles per option, so moving an option means
 * changing both.
 */
#include "CheckoutLayout.h"

namespace CheckoutLayout {

int Total_Label_Left(int panelWidth, int index, int labelWidth)
{
    // Width 1050 gives columns of 200; label 1, 100 wide, starts at 20 + 208 + 50 = 278.
    const int column = (panelWidth - 250) / 4;
    return 20 + index * (column + 8) + (column - labelWidth) / 2;
}

QRect Option_Box(CheckoutLogic::Option option)
{
    switch (option) {
    case CheckoutLogic::Option::Partial_Payment:
        return {14, 54, 48, 48};
    case CheckoutLogic::Option::Discount:
        return {14, 114, 48, 48};
    case CheckoutLogic::Option::Customer_Debt:
        return {14, 174, 48, 48};
    case CheckoutLogic::Option::None:
        break;
    }
    return {};
}

CheckoutLogic::Option Option_At(QPoint p)
{
    auto inside = [&](int left, int right, int top, int bottom) {
        // Edges do not count: for partial payment x 18 misses and x 19 hits.
        return p.x() > left && p.x() < right && p.y() > top && p.y() < bottom;
    };
    if (inside(18, 59, 58, 99))
        return CheckoutLogic::Option::Partial_Payment;
    if (inside(16, 60, 116, 160))
        return CheckoutLogic::Option::Discount;
    if (inside(16, 60, 176, 220))
        return CheckoutLogic::Option::Customer_Debt;
    return CheckoutLogic::Option::None;
}

Change_Position Change_Line_At(bool coin, int row)
{
    // Row 2 lands at y 130.
    const int y = 70 + 30 * row;
    return coin ? Change_Position{175, 215, 255, y} : Change_Position{10, 55, 105, y};
}

} // namespace CheckoutLayout
