#pragma once

#include "ModuleItemTree.h"
#include "Money.h"
#include "OrderQuantities.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

class Database;
struct TavloContext;
namespace ModuleLocalization {
struct Localization;
struct Unit_Record;
}

// The order data of the point of sale: order lines in memory, their pricing, loading and
// saving, new order headers with their default lines, incoming calls and customer look-ups.
// UI thread; the context's one connection. Every save runs in one transaction: a failure
// throws DbError and leaves the database as it was.
namespace ModuleOrderHandler {

// An OPROPERTIES row kept as read, for a line whose item is not in the tree.
struct Stored_Option {
    int Property_Index = 0;
    QString Description;
    int Procedure = 0;
    double Price_Or_Ratio = 0;
    qint32 Stock_Link = 0;
};

struct Order_Line {
    qint16 Line_No = 0; // 1-based; 0 marks the empty record
    ModuleItemTree::Tree_Item Item;
    // Element i: the item's option at position i + 1 is chosen. Sized to the option count.
    std::vector<bool> Option_Flags;
    bool Has_Text_Options = false;
    QStringList Text_Options;
    bool Selected = false;
    Money Unit_Price;
    Money List_Price;
    float VAT_Ratio = 0;
    bool VAT_Included = false;
    qint16 Promo_Index = -1; // -1 none; -99 stored: choose the one in force at load
    QString Promo_Name;
    quint8 Promo_Type = 0;
    float Promo_Value_1 = 0;
    float Promo_Value_2 = 0;
    qint16 Discount_Ratio = 0;
    Money Discount_Amount;
    float Qty_1 = 0;
    float Qty_2 = 0;
    float Effective_Qty = 0;
    Money Net_Amount;
    Money VAT_Amount;
    Money Gross_Amount;
    qint32 Unique_Identifier = 0;
    quint8 Detail_Status = 0;
    // A stored line whose item is not in the tree (Item.Sequence is 0, it is never priced):
    // what it was stored with, so that a save writes it back unchanged.
    bool Not_In_Tree = false;
    qint32 Stored_Item_Sequence = 0;
    QString Stored_Item_Code;
    std::vector<Stored_Option> Stored_Options;
    // Where the line came from: its index among the lines as loaded (-1: made here) and its
    // stored ORD_Sub_Sequence. A save matches the window's lines with the stored ones by these.
    int Loaded_Index = -1;
    int Stored_Sub = 0;
};

// The lines of one order; the last record is always the empty one.
using Order_Lines = std::vector<Order_Line>;

// The header state of the order one window shows.
struct Current_Order {
    quint8 Status = 0;
    quint8 Previous_Status = 0;
    quint8 Order_Type = 0;
    bool Editable = true; // statuses 0 to 4
    QDate Delivery_Date;
    quint8 Delivery_Hour = 0;
    quint8 Delivery_Minute = 0;
    bool Toll_Collected = false;
    Money Total_Collected;
    quint8 Pay_Method = 0;
    QString Table_Code;
    QString Platform_Order_Id;
};

void Clear_Order_Line(Order_Line& line);
void Clear_Order_Lines(Order_Lines& lines);
// The number of lines (records before the trailing empty one).
int Line_Count(const Order_Lines& lines);

// A portion unit: its RANGE is a list of values and it has quick buttons. An index past the
// profile's units is no portion unit.
bool Is_Portion_Unit(const ModuleLocalization::Localization& profile, int unitIndex);
// The portion (or measured amount) and count shown for a stored line of unit `unitIndex`: the
// ones this program's rule turns into its ORD_Qty_6 `qty6`, whoever wrote the line
// (OrderQuantities::Point_Of_Sale_Reading).
OrderQuantities::Point_Of_Sale_Entry Stored_Quantities(const ModuleLocalization::Localization& profile, int unitIndex,
                                                       float qty1, float qty2, const QVariant& qty6);
// The item's price for a portion: price rank k + 1 when the portion equals the k-th value (k
// 0 to 5) of a portion unit's list, compared in single precision; otherwise price rank 1.
Money Portion_Price(const ModuleItemTree::Tree_Item& item, float portion,
                    const ModuleLocalization::Localization& profile);

// Recomputes Effective_Qty, Discount_Amount (with a ratio), Net, VAT and Gross of a line from
// its inputs by the point of sale's rules. Writes nothing. A line whose item is not in the
// tree is left as it was loaded.
void Calculate_Order_Line(Order_Line& line, const ModuleLocalization::Localization& profile);

// What a caller hands over for a new line.
struct New_Line_Request {
    float Qty_1 = 1; // the portion, or the measured amount
    float Qty_2 = 1; // the count
    Money Unit_Price;     // used when above 0, else the portion price
    int VAT_Index = 1;    // 1 ITM_VAT_Ratio, 2 ITM_VAT_Ratio2, else 0
    int Discount_Ratio = 0;
    Money Discount_Amount;
};
// A new line of the item with its price inputs chosen (portion price, VAT by index, the
// promotion in force at `now`, the discount) and priced; Unique_Identifier left 0.
Order_Line New_Line(const ModuleItemTree::Tree_Item& item, const New_Line_Request& request, const QDateTime& now,
                    const ModuleLocalization::Localization& profile);

// A line identifier not used by any line of the list.
qint32 New_Line_Identifier(const Order_Lines& lines);

// The VAT index of an order type: eat-in (types 1 and 6) or take-away, from the profile.
int VAT_Index_Of_Order_Type(const ModuleLocalization::Localization& profile, int orderType);
// The VAT ratio a new line of the item takes on an order of that type, as the till reads it.
float VAT_Ratio_Of_Order_Type(const ModuleItemTree::Tree_Item& item, const ModuleLocalization::Localization& profile,
                              int orderType);

// Replaces the list with the order's stored lines in ORD_Sub_Sequence order (options read in
// one statement); returns the number of lines. A stored promotion index of -99 becomes the
// promotion in force at `now`. A line whose item is not in the tree keeps what it was stored
// with. Throws DbError.
int Load_Order_Lines(TavloContext& ctx, qint32 order, Order_Lines& lines, const QDateTime& now);

struct Saved_Totals {
    Money Net;   // sum of gross minus VAT
    Money VAT;
    Money Grand; // sum of gross
};
// Rewrites the order's ORDERS_D and OPROPERTIES rows from the list: lines with an item and lines
// kept from a load whose item is not in the tree, sub-sequence = list index + 1. One
// transaction. Throws DbError; the stored lines are then unchanged.
Saved_Totals Save_Order_Lines(TavloContext& ctx, qint32 order, const Order_Lines& lines);

// One line's ORDERS_D row (ORD_Qty_6 its Effective_Qty) and its OPROPERTIES rows at number
// `sub`: every writer of the point of sale stores a line by it. Throws DbError.
void Insert_Line(Database& db, qint32 order, int sub, const Order_Line& line);

// Two lines would be stored as the same row (item, quantities, prices, amounts, promotion,
// discount, status, identifier and options).
bool Same_Row(const Order_Line& a, const Order_Line& b);

// What a save of a window did: the lines as stored now in their order (each marked as loaded
// from its own place), their totals, whether another workstation's rows were met, or why
// nothing was written.
struct Window_Save {
    Order_Lines Lines;
    Saved_Totals Totals;
    bool Others_Met = false;
    QString Refusal; // not empty: nothing was written
};
// Writes the difference between `shown` (the order's lines as the window showed them after its
// load, priced again) and `window` (its lines now) onto what the order stores now, by the one
// rule of a bill saved from several places; `loaded` (the lines as stored at the load) tells
// what another workstation changed meanwhile. A line the window did not change keeps what is
// stored now. Inside the caller's transaction, which holds the order's lock. Throws DbError.
Window_Save Save_Window_Lines(TavloContext& ctx, qint32 order, const Order_Lines& loaded, const Order_Lines& shown,
                              const Order_Lines& window, const QDateTime& now);

inline constexpr char kFastSaleOrDineOut[] = "FASTSALEORDINEOUT";

struct Created_Order {
    qint32 Sequence = -1;           // -1: nothing was written
    bool Default_Lines_Added = false; // this order got default lines
};
// A new order header with its default lines, in one transaction. Default lines (types other
// than 3 and 5, when the tree has default items): every item marked as order default, then the
// customer's every-order schedule items, quantity 1, priced by the point of sale's rules with
// the customer's discount ratio and the order type's VAT index. A key that is already taken
// writes nothing and gives -1. Throws DbError (nothing written).
Created_Order Create_Order_Header(TavloContext& ctx, qint32 customer, const QDate& actionDate, int hour, int minute,
                                  int orderType, const QString& tableCode, const QDate& today);

// Writes one CALLS row for a call and hands it to the dine-out bar (ctx.New_Call_Arrived)
// after its commit. A month and day that are no date of `today`'s year, an hour above 23 or a
// minute above 59 write nothing and give 0. Returns the call's sequence. Throws DbError.
qint32 Register_Call(TavloContext& ctx, const QString& port, int month, int day, int hour, int minute,
                     const QString& phone, const QString& deviceSerial, const QString& voiceItems, const QDate& today);

// The customer with that subscriber code or telephone number (lowest sequence); 0 for none.
qint32 Find_Customer_By_Code(TavloContext& ctx, const QString& subscriberCode);
qint32 Find_Customer_By_Phone(TavloContext& ctx, const QString& phone);

} // namespace ModuleOrderHandler
