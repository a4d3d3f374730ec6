/*
 * Computes what an option panel shows and what its boxes and touches mean. Build_Options turns an
 * item's properties into entries with their effects, Toggle_Option changes the chosen flags, and
 * Accept reads the box texts back into a result. The list runs column by column, so a change to
 * Option_Position needs the matching change in Option_At. Drag and glide keep no state of their
 * own: the caller holds the Drag_State, speed and offset and passes them in again for each step.
 */
#include "PropertySelectorLogic.h"

#include "ModuleLocalization.h"
#include "MoneyText.h"
#include "Regional.h"

#include <cmath>
#include <limits>

namespace PropertySelectorLogic {

namespace {

// Floor division: a percent effect is cut down, also below zero.
qint64 Floor_Div(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    // Division in C++ cuts toward zero, so a remainder with differing signs needs one less: -7 / 2
    // gives -3, and the floor is -4.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

Money Effect_Amount(quint8 procedure, float priceOrRatio, Money unitPrice)
{
    switch (procedure) {
    case 1:
        return Money::fromDouble(double(priceOrRatio));
    case 2:
        return -Money::fromDouble(double(priceOrRatio));
    case 3:
    case 4: {
        // Whole part of price × ratio, in cents: exact on the four-decimal product.
        const Money product = unitPrice * double(priceOrRatio);
        // Price times a percentage is already the amount in cents: 15.59 at 10 gives 155.9,
        // floored to 155 and scaled back to 1.55. The floor comes before procedure 4's negation,
        // so both directions show the same figure.
        const Money cents = Money::fromUnits(Floor_Div(product.units(), Money::kScale) * (Money::kScale / 100));
        return procedure == 3 ? cents : -cents;
    }
    default:
        return Money();
    }
}

std::vector<Option_Entry> Build_Options(const ModuleItemTree::Tree_Item& item, Money unitPrice,
                                        const std::vector<bool>& given)
{
    std::vector<Option_Entry> options;
    options.reserve(item.Properties.size());
    for (size_t i = 0; i < item.Properties.size(); ++i) {
        const ModuleItemTree::Tree_Property& p = item.Properties[i];
        Option_Entry e;
        e.Index = int(i);
        e.Description = p.Description;
        e.Procedure = p.Procedure;
        e.Price_Or_Ratio = p.Price_Or_Ratio;
        e.Effect_Amount = Effect_Amount(p.Procedure, p.Price_Or_Ratio, unitPrice);
        e.PreSelected = p.PreSelected;
        e.Group = p.Group;
        // A shorter list leaves the later options at their preselection.
        e.Chosen = i < given.size() ? bool(given[i]) : p.PreSelected;
        options.push_back(std::move(e));
    }
    return options;
}

bool Toggle_Option(std::vector<Option_Entry>& options, int index, std::vector<bool>& selection)
{
    if (index < 0 || index >= int(options.size()))
        return false;
    Option_Entry& tapped = options[size_t(index)];
    tapped.Chosen = !tapped.Chosen;
    // Options without a group stay independent; without this test they would exclude each other.
    if (!tapped.Group.isEmpty())
        for (Option_Entry& other : options)
            if (&other != &tapped && other.Group == tapped.Group)
                other.Chosen = false;
    for (size_t i = 0; i < selection.size() && i < options.size(); ++i)
        selection[i] = options[i].Chosen;
    return true;
}

QString Format_00(Money amount)
{
    return MoneyText::Text(amount, MoneyText::Plain());
}

QString Effect_Text(const Option_Entry& option, const QString& currency)
{
    const QString symbol = QLatin1Char(' ') + currency;
    const QString amount = Format_00(Money::fromDouble(double(option.Price_Or_Ratio)));
    const QString ratio = QString::number(std::llround(double(option.Price_Or_Ratio)));
    switch (option.Procedure) {
    case 1:
        return QStringLiteral("+ ") + amount + symbol;
    case 2:
        return QStringLiteral("- ") + amount + symbol;
    case 3:
        return QStringLiteral("+ %") + ratio + QStringLiteral("   (+") + Format_00(option.Effect_Amount) + symbol +
               QLatin1Char(')');
    case 4:
        // No sign is added in the brackets, as Effect_Amount has already negated the figure for
        // procedure 4.
        return QStringLiteral("- %") + ratio + QStringLiteral("   (") + Format_00(option.Effect_Amount) + symbol +
               QLatin1Char(')');
    default:
        return QString();
    }
}

QString Quantity_Text(const ModuleLocalization::Localization& profile, int unit, float quantity, float portion)
{
    const bool buttons = unit >= 0 && unit < int(profile.Units.size()) && profile.Units[size_t(unit)].Has_Buttons;
    if (buttons)
        return QString::number(double(quantity), 'g', 7).replace(QLatin1Char('.'), QLatin1Char(','));
    return Regional::Pattern_Number(double(portion), ModuleLocalization::Unit_Format(profile, unit));
}

QString Price_Text(Money unitPrice)
{
    return Format_00(unitPrice);
}

QString Discount_Text(Money discount, int ratio)
{
    return ratio != 0 ? QString::number(ratio) + QLatin1Char('%') : Format_00(discount);
}

std::optional<double> Read_Number(QString text)
{
    // Dots are not taken as thousands marks: 1.234,5 becomes 1.234.5 and is refused.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<OptionsPanelResult> Accept(const Shown_Line& shown, const QString& quantityBox,
                                         const QString& priceBox, const QString& discountBox)
{
    const std::optional<double> quantity = Read_Number(quantityBox);
    if (!quantity || *quantity < 0 || *quantity > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    OptionsPanelResult r;
    r.Cancelled = false;
    r.Option_Flags = shown.Selection;
    r.Category_Index = shown.Category_Index;
    r.Item_Index = shown.Item_Index;
    r.Quantity = float(*quantity);
    // Without quick buttons the quantity box shows the portion, so the number read becomes the
    // quantity and the portion is set to 1.
    r.Portion = shown.Unit_Has_Buttons ? shown.Portion : 1.0f;
    // An unreadable price counts as zero; only the quantity can keep the panel open.
    r.Unit_Price = MoneyText::Parse(priceBox, MoneyText::Keypad()).value_or(Money());
    if (discountBox.contains(QLatin1Char('%'))) {
        QString ratioText = discountBox;
        ratioText.remove(QLatin1Char('%'));
        // Halves go to the even number in the default rounding mode: 12.5% is stored as 12.
        const double ratio = std::nearbyint(Read_Number(ratioText).value_or(0));
        // A ratio beyond the 16-bit field counts as no number.
        r.Discount_Ratio = std::abs(ratio) <= 32767 ? qint16(ratio) : qint16(0);
    } else {
        r.Discount_Amount = MoneyText::Parse(discountBox, MoneyText::Keypad()).value_or(Money());
    }
    return r;
}

OptionsPanelResult Cancel(const Shown_Line& shown)
{
    OptionsPanelResult r;
    r.Cancelled = true;
    r.Option_Flags = shown.Selection;
    return r;
}

QRect List_Rect(int panelWidth, int panelHeight, bool pricePanelShown)
{
    return QRect(4, 84, panelWidth - (pricePanelShown ? 324 : 8), panelHeight - 170);
}

QRect Price_Panel_Rect(const QRect& list)
{
    return QRect(list.left() + list.width() + 10, list.top() - 2, kPricePanelWidth, list.height() + 2);
}

int Rows_For(int listHeight)
{
    return std::max(1, listHeight / 55);
}

QPoint Option_Position(int index, int rows, int offset)
{
    rows = std::max(rows, 1);
    // Fills downwards first: with 7 rows, index 9 stands in column 1, row 2, at (254 + offset,
    // 108).
    return QPoint(kColumnWidth * (index / rows) + offset, kRowHeight * (index % rows));
}

bool Option_Visible(int y, int listHeight)
{
    return y > -kRowHeight && y + 4 < listHeight;
}

int Option_At(QPoint at, int offset, int rows, int count)
{
    // Tested before dividing, since -10 / 254 is 0 and would hit the first column.
    if (at.y() < 0 || at.x() - offset + 2 < 0)
        return -1;
    const int index = at.y() / kRowHeight + std::max(rows, 1) * ((at.x() - offset + 2) / kColumnWidth);
    return index < count ? index : -1;
}

void Drag_Move(Drag_State& drag, int x, int& offset)
{
    // Last_X follows the finger below the threshold too, so the list does not jump when it is
    // crossed: down at 100, moves to 110 and 125 shift it by 15, not 25.
    if (std::abs(x - drag.Down.x()) >= kDragThreshold) {
        offset += x - drag.Last_X;
        drag.Direction = x < drag.Down.x() ? -1 : 1;
    } else {
        drag.Direction = 0;
    }
    drag.Last_X = x;
}

bool Is_Swipe(const Drag_State& drag)
{
    return std::abs(drag.Last_X - drag.Down.x()) > kDragThreshold;
}

int Glide_Speed(int direction, qint64 heldMs)
{
    double t = 5.0 * double(heldMs) / 1000.0;
    if (t <= 0)
        t = 60;
    // Held for 200 ms, t is 1 and the speed 60; after a second it is 12. With no time held t is 60
    // and the speed 1, which Glide_Step does not move.
    return int(std::nearbyint(direction * 60.0 / t));
}

bool Glide_Step(int& speed, int& offset)
{
    if (std::abs(speed) <= 1)
        return false;
    // Cut toward zero: a floor would hold a speed of -2 for ever.
    speed = int(speed / 1.1);
    // A starting speed of 12 adds 10, 9, 8 and so on down to 1; the step that reaches 1 still
    // moves the list but reports the end.
    offset += speed;
    if (offset > 0)
        offset = 0;
    return std::abs(speed) > 1;
}

} // namespace PropertySelectorLogic
