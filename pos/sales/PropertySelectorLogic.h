#pragma once

#include "ModuleItemTree.h"
#include "Money.h"
#include "OptionsPanelResult.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace ModuleLocalization {
struct Localization;
}

// The options and quantity panel's rules as plain functions: option effects, choosing within
// groups, the box texts and their reading, the list's geometry and its glide. The widget
// UCPropertySelector only draws and forwards touches. Pure; any thread.
namespace PropertySelectorLogic {

// One option of the shown item.
struct Option_Entry {
    int Index = 0;          // position among the item's options, from 0
    QString Description;
    quint8 Procedure = 0;   // 0 none, 1 +amount, 2 -amount, 3 +percent, 4 -percent
    float Price_Or_Ratio = 0;
    Money Effect_Amount;    // signed; percent effects floored to whole cents
    bool PreSelected = false;
    QString Group;          // options of one non-empty group exclude each other
    bool Chosen = false;
};

// The effect shown beside an option: the amount, or the unit price × ratio / 100 cut down to
// whole cents (so the shown figure may be a cent below what the line is charged, which rounds
// to even); negative for procedures 2 and 4; 0 for 0 and unknown procedures.
Money Effect_Amount(quint8 procedure, float priceOrRatio, Money unitPrice);

// The item's options with their effects at `unitPrice`: chosen = preselected, then, for each
// position that `given` covers, chosen = the given flag.
std::vector<Option_Entry> Build_Options(const ModuleItemTree::Tree_Item& item, Money unitPrice,
                                        const std::vector<bool>& given);

// A tap on option `index`: inverts it; choosing or un-choosing, every other option of its
// group is un-chosen (so a tap may leave the group empty). The chosen flags are copied into
// `selection` for the positions it covers. False, nothing changed, for an index out of range.
bool Toggle_Option(std::vector<Option_Entry>& options, int index, std::vector<bool>& selection);

// The small line under an option's name: "+ 2,50 TL", "- 1,00 TL", "+ %10   (+1,55 TL)",
// "- %10   (-1,55 TL)"; "" for no effect.
QString Effect_Text(const Option_Entry& option, const QString& currency);

// "#0.00" with the decimal comma ("-1,50").
QString Format_00(Money amount);

// ---- Boxes ---------------------------------------------------------------------------------

// The quantity box: the count as a plain number for a unit with quick buttons, else the
// portion in the unit's display format; both with the decimal comma.
QString Quantity_Text(const ModuleLocalization::Localization& profile, int unit, float quantity, float portion);
// The price box ("#0.00").
QString Price_Text(Money unitPrice);
// The discount box: "10%" for a ratio, else the amount ("#0.00").
QString Discount_Text(Money discount, int ratio);

// A box's number: "," read as ".", blanks around it allowed; nothing when it is no (finite)
// number.
std::optional<double> Read_Number(QString text);

// What the panel was given by Set_Item, as far as accepting needs it.
struct Shown_Line {
    qint16 Category_Index = 0;
    qint16 Item_Index = 0;
    std::vector<bool> Selection;
    float Quantity = 0;
    float Portion = 0;
    bool Unit_Has_Buttons = false;
};
// "Uygula": the result read from the three boxes, or nothing when the quantity is not a number
// or is negative (the panel stays open). See OptionsPanelResult for the fields.
std::optional<OptionsPanelResult> Accept(const Shown_Line& shown, const QString& quantityBox,
                                         const QString& priceBox, const QString& discountBox);
// "Vazgeç".
OptionsPanelResult Cancel(const Shown_Line& shown);

// ---- Geometry (pixels) -----------------------------------------------------------------------

constexpr int kColumnWidth = 254;
constexpr int kRowHeight = 54;
constexpr int kPricePanelWidth = 310;

// The option list inside a panel of that size: (4, 84), height panel − 170; width panel − 324
// beside the price panel, else panel − 8.
QRect List_Rect(int panelWidth, int panelHeight, bool pricePanelShown);
// The price panel to the right of the list.
QRect Price_Panel_Rect(const QRect& list);
// Rows of option buttons in a list of that height (at least 1, so that a very low panel still
// places its options).
int Rows_For(int listHeight);
// Option i's top-left corner in the list.
QPoint Option_Position(int index, int rows, int offset);
// Whether an option at y is drawn in a list of that height.
bool Option_Visible(int y, int listHeight);
// The option under a touch, or −1.
int Option_At(QPoint at, int offset, int rows, int count);

// ---- Dragging and gliding --------------------------------------------------------------------

constexpr int kDragThreshold = 20;

struct Drag_State {
    bool Dragging = false;
    QPoint Down;
    int Last_X = 0;
    qint64 Down_Ms = 0;
    int Direction = 0;
    int Touched = -1;
};
// A move while dragging: beyond the threshold the list follows the finger horizontally.
void Drag_Move(Drag_State& drag, int x, int& offset);
// Whether a release is a swipe rather than a tap.
bool Is_Swipe(const Drag_State& drag);
// A swipe's starting glide speed: direction × 60 / (5 × seconds held, 60 when none), rounded.
int Glide_Speed(int direction, qint64 heldMs);
// One glide step while |speed| > 1: speed = whole part of speed / 1.1, offset += speed, an
// offset above 0 becomes 0. Returns whether another step follows.
bool Glide_Step(int& speed, int& offset);

} // namespace PropertySelectorLogic
