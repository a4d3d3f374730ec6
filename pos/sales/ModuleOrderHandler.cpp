/*
 * Builds, prices, loads and saves the lines of an order, creates order headers and registers
 * incoming phone calls. A line starts in New_Line or Load_Order_Lines, gets its amounts from
 * Calculate_Order_Line, and reaches ORDERS_D and OPROPERTIES through Insert_Line; the default
 * lines of a new order are written by Create_Order_Header. Line lists end with one blank line,
 * which Line_Count leaves out and the loading and saving functions put back. Save_Order_Lines
 * replaces the stored lines outright, whereas Save_Window_Lines first compares them with what the
 * window had loaded and may refuse.
 */
#include "ModuleOrderHandler.h"

#include "BillLines.h"
#include "BillWriter.h"
#include "Database.h"
#include "LineIdentifiers.h"
#include "LinePricing.h"
#include "ModuleLocalization.h"
#include "ModuleSequencer.h"
#include "ModuleTavlo.h"
#include "NewOrderHeader.h"
#include "OrderCustomer.h"
#include "OrderQuantities.h"
#include "TavloContext.h"
#include "c32bppDIB.h"

#include "Texts.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <optional>

namespace ModuleOrderHandler {

namespace {

// The empty record's unit index.
constexpr quint8 kEmptyUnit = 9;

// Index 1 picks the first ratio and 2 the second; any other index returns `current`. The callers
// here pass 0 for it, so an unknown index means no VAT.
float VAT_By_Index(const ModuleItemTree::Tree_Item& item, int index, float current)
{
    if (index == 1)
        return item.VAT_Ratio;
    if (index == 2)
        return item.VAT_Ratio2;
    return current;
}

// Draws identifiers until one is not in the set. The set is not changed, so a caller that needs
// several must add each result before asking again.
qint32 Identifier_Not_In(const QSet<qint32>& used)
{
    for (;;) {
        const qint32 id = LineIdentifiers::Next_Line_Identifier();
        if (!used.contains(id))
            return id;
    }
}

// Takes 22 values by position for 25 columns, since ORD_Qty_3 to ORD_Qty_5 are fixed at 0.
// Insert_Line and Write_Default_Lines both bind to it, so a change of columns has to be made in
// both.
const QString kInsertLine = QStringLiteral(
    "INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, ORD_Unit_Price, "
    "ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, ORD_Total_Price, ORD_Discount_Ratio, "
    "ORD_Total_Discount, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, ORD_Qty_4, ORD_Qty_5, ORD_Qty_6, ORD_Promo_Sequence, "
    "ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, ORD_Promo_Price2, ORD_Detail_Status, ORD_Unique_Identifier) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?)");
// OPR_Sub_Sequence numbers the rows of one line from 1, while OPR_Property_Index holds the
// option's position in the item, also from 1, or -1 for a free text.
const QString kInsertOption = QStringLiteral(
    "INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, OPR_Property_Index, "
    "OPR_Description, OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

} // namespace

// A blank line differs from a default one in its unit, so blank lines should be made here and not
// with Order_Line{} alone.
void Clear_Order_Line(Order_Line& line)
{
    line = Order_Line{};
    line.Item.Unit = kEmptyUnit;
}

// Leaves exactly one blank line, not an empty list: the last entry is the one the next line is
// filled into.
void Clear_Order_Lines(Order_Lines& lines)
{
    lines.assign(1, Order_Line{});
    Clear_Order_Line(lines.front());
}

// The blank last line is not counted: three order lines are held in four entries and give 3. A
// list that was never set up has no entry and gives 0 instead of -1.
int Line_Count(const Order_Lines& lines)
{
    return lines.empty() ? 0 : int(lines.size()) - 1;
}

bool Is_Portion_Unit(const ModuleLocalization::Localization& profile, int unitIndex)
{
    return OrderQuantities::Is_Portion_Unit(profile, unitIndex);
}

// Turns the stored quantities into the portion and count to show; Load_Order_Lines uses it so that
// reading follows the same rule for every line.
OrderQuantities::Point_Of_Sale_Entry Stored_Quantities(const ModuleLocalization::Localization& profile, int unitIndex,
                                                       float qty1, float qty2, const QVariant& qty6)
{
    return OrderQuantities::Point_Of_Sale_Reading(profile, unitIndex, qty1, qty2, qty6);
}

// The index goes into the six prices unchecked, so the portion rule has to return 0 to 5.
Money Portion_Price(const ModuleItemTree::Tree_Item& item, float portion,
                    const ModuleLocalization::Localization& profile)
{
    return item.Prices[size_t(OrderQuantities::Portion_Price_Index(profile, item.Unit, portion))];
}

// Gathers the line's state into one pricing input and writes the resulting amounts back. It has to
// run again after any change to quantity, price, options, promotion, discount or VAT, because
// nothing else updates the amounts.
void Calculate_Order_Line(Order_Line& line, const ModuleLocalization::Localization& profile)
{
    // A line kept from the store without its item keeps its stored amounts.
    if (line.Not_In_Tree)
        return;
    std::vector<LinePricing::Option_Effect> chosen;
    const int options = line.Item.Option_Count();
    // Stops at the shorter of the two lists, as a line may carry fewer flags than its item has
    // options.
    for (int i = 0; i < options && i < int(line.Option_Flags.size()); ++i)
        if (line.Option_Flags[size_t(i)]) {
            const ModuleItemTree::Tree_Property& p = line.Item.Properties[size_t(i)];
            chosen.push_back({p.Procedure, p.Price_Or_Ratio});
        }
    // Set before the input is filled, because the quantity priced below is this effective one and
    // not Qty_1 or Qty_2 as entered.
    line.Effective_Qty = LinePricing::Point_Of_Sale_Quantity(Is_Portion_Unit(profile, line.Item.Unit), line.Qty_1,
                                                             line.Qty_2);
    LinePricing::Order_Line_Input in;
    in.Unit_Price = line.Unit_Price;
    in.List_Price = line.List_Price;
    in.Options = chosen;
    in.Quantity = double(line.Effective_Qty);
    in.Count = line.Qty_2;
    // A promotion counts only with an index of 0 or more; at -1 the type and values are passed on
    // but marked as not in force.
    in.Promotion = {line.Promo_Index >= 0, line.Promo_Type, line.Promo_Value_1, line.Promo_Value_2};
    in.Ratio_Discount = line.Discount_Ratio > 0;
    in.Discount_Ratio = line.Discount_Ratio;
    in.Discount_Amount = line.Discount_Amount;
    in.VAT_Ratio = line.VAT_Ratio;
    in.VAT_Included = line.VAT_Included;
    const LinePricing::Line_Amounts a = LinePricing::Price_Order_Line(in, LinePricing::Rule_Set::Point_Of_Sale).Amounts;
    // Discount_Amount is both input and result: the pricing call reads it above and its answer
    // replaces it here.
    line.Discount_Amount = a.Discount;
    line.VAT_Amount = a.VAT;
    line.Net_Amount = a.Without_VAT();
    line.Gross_Amount = a.Total;
}

// Makes a priced line from an item and what the user asked for. The item is copied into the line,
// with its pictures shared. Unique_Identifier is not set here; New_Line_Identifier supplies one
// that is free in the list.
Order_Line New_Line(const ModuleItemTree::Tree_Item& item, const New_Line_Request& request, const QDateTime& now,
                    const ModuleLocalization::Localization& profile)
{
    Order_Line line;
    Clear_Order_Line(line);
    line.Item = item;
    // One flag per option, all off. The PreSelected mark of an option is not applied here.
    line.Option_Flags.assign(size_t(item.Option_Count()), false);
    line.Qty_1 = request.Qty_1;
    line.Qty_2 = request.Qty_2;
    line.List_Price = Portion_Price(item, request.Qty_1, profile);
    // A requested price counts only above zero, and the list price is kept beside it. With a list
    // price of 50, a request of 0 gives unit price 50, and a request of 45 gives unit price 45
    // with list price 50.
    line.Unit_Price = request.Unit_Price > Money() ? request.Unit_Price : line.List_Price;
    line.VAT_Ratio = VAT_By_Index(item, request.VAT_Index, 0);
    line.VAT_Included = item.VAT_Included;
    ModuleItemTree::Active_Promotion promotion;
    // The promotion's values are copied into the line, so the line keeps the terms of the moment
    // it was made even after the time window has ended.
    if (ModuleItemTree::Find_Active_Promotion(item, now, promotion)) {
        line.Promo_Index = promotion.Index;
        line.Promo_Name = promotion.Name;
        line.Promo_Type = promotion.Type;
        line.Promo_Value_1 = promotion.Value_1;
        line.Promo_Value_2 = promotion.Value_2;
    }
    // A ratio wins over an amount: a request with ratio 10 and amount 5 starts with ratio 10 and
    // amount 0, and the pricing below fills in the amount.
    if (request.Discount_Ratio > 0) {
        line.Discount_Ratio = qint16(request.Discount_Ratio);
        line.Discount_Amount = Money();
    } else {
        line.Discount_Amount = request.Discount_Amount;
    }
    // Comes last because it reads the quantities, prices, VAT, promotion and discount set above.
    Calculate_Order_Line(line, profile);
    return line;
}

// Avoids the identifiers of the lines now in the list, leaving out the blank one. The result is
// not reserved, so it should be stored in a line before the next is asked for.
qint32 New_Line_Identifier(const Order_Lines& lines)
{
    QSet<qint32> used;
    for (int i = 0; i < Line_Count(lines); ++i)
        used.insert(lines[size_t(i)].Unique_Identifier);
    return Identifier_Not_In(used);
}

// Order types 1 and 6 use the profile's inner index and all other types its outer one. The result
// is an index for VAT_By_Index, not a ratio.
int VAT_Index_Of_Order_Type(const ModuleLocalization::Localization& profile, int orderType)
{
    return orderType == 1 || orderType == 6 ? profile.VAT_Index_On_Sale_Inner : profile.VAT_Index_On_Sale_Outer;
}

float VAT_Ratio_Of_Order_Type(const ModuleItemTree::Tree_Item& item, const ModuleLocalization::Localization& profile,
                              int orderType)
{
    return VAT_By_Index(item, VAT_Index_Of_Order_Type(profile, orderType), 0);
}

// Reads an order's lines with their options and returns how many there are. Each row is filled
// into the blank last entry and a new blank one is appended, so the list ends properly after every
// row. Items come from the loaded tree, which must therefore be in place first.
int Load_Order_Lines(TavloContext& ctx, qint32 order, Order_Lines& lines, const QDateTime& now)
{
    Database& db = ctx.db();
    Clear_Order_Lines(lines);
    // All option rows of the order at once, by line.
    QHash<int, std::vector<Stored_Option>> options;
    // Reading the options in one statement and grouping them by line number avoids a query per
    // line.
    QSqlQuery o = db.query(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Property_Index, OPR_Description, "
                                          "OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link FROM OPROPERTIES "
                                          "WHERE OPR_Order_Sequence = ? ORDER BY OPR_OrdLine_Sequence, OPR_Sub_Sequence"),
                           {qlonglong(order)});
    while (o.next())
        options[o.value(0).toInt()].push_back(
            {o.value(1).toInt(), o.value(2).toString(), o.value(3).toInt(), o.value(4).toDouble(), o.value(5).toInt()});
    // Ends the option result before the line query starts on the same connection.
    o.finish();

    QSqlQuery q = db.query(
        QStringLiteral("SELECT ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Code, ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_2, "
                       "ORD_Qty_6, ORD_Total_VAT, ORD_Total_Price, ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, "
                       "ORD_VAT_Included, ORD_Promo_Sequence, ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, "
                       "ORD_Promo_Price2, ORD_Unique_Identifier, ORD_Detail_Status, ORD_Discount_Ratio, "
                       "ORD_Total_Discount FROM ORDERS_D WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
        {qlonglong(order)});
    int count = 0;
    while (q.next()) {
        Order_Line& line = lines.back();
        const qint32 stored = q.value(3).toInt();
        // The item as the menu holds it now is copied in, while the prices, VAT and amounts
        // further down come from the stored row.
        if (const ModuleItemTree::Tree_Item* item = ModuleItemTree::Find_Tree_Item(ctx.Tree, stored)) {
            line.Item = *item;
        } else {
            line.Item = ModuleItemTree::Tree_Item{};
            line.Item.Description = q.value(2).toString();
            line.Item.Prices[0] = Money::fromVariant(q.value(8));
            line.Item.Picture = std::make_shared<c32bppDIB>();
            if (!ctx.Icon_Folder.isEmpty())
                line.Item.Picture->LoadPicture_File(
                    ModuleTavlo::Icon_Path(ctx.Icon_Folder, QStringLiteral("Unknown.png")).toStdString());
            line.Not_In_Tree = true;
            line.Stored_Item_Sequence = stored;
            line.Stored_Item_Code = q.value(2).toString();
        }
        // Three different positions: Line_No counts from 1, Loaded_Index from 0, and Stored_Sub is
        // the number in the database, which may have gaps. Rows stored as 1 and 3 get line numbers
        // 1 and 2 and loaded indexes 0 and 1.
        line.Line_No = qint16(count + 1);
        line.Loaded_Index = count;
        line.Stored_Sub = q.value(1).toInt();
        line.Option_Flags.assign(size_t(line.Item.Option_Count()), false);
        // Whoever wrote the line, ORD_Qty_6 is what it was charged for; the portion and count
        // shown are the ones this program's rule turns into it.
        const OrderQuantities::Point_Of_Sale_Entry shown =
            Stored_Quantities(ctx.Profile, line.Item.Unit, q.value(4).toFloat(), q.value(5).toFloat(), q.value(6));
        line.Qty_1 = shown.Qty_1;
        line.Qty_2 = shown.Qty_2;
        // Taken from the stored quantities rather than from the portion and count shown, so the
        // charged quantity matches the stored amounts.
        line.Effective_Qty = OrderQuantities::Charged(q.value(6), q.value(4).toFloat(), q.value(5).toFloat(), true);
        line.VAT_Amount = Money::fromVariant(q.value(7));
        line.Gross_Amount = Money::fromVariant(q.value(8));
        line.Unit_Price = Money::fromVariant(q.value(9));
        line.List_Price = Money::fromVariant(q.value(10));
        line.VAT_Ratio = q.value(11).toFloat();
        line.VAT_Included = SqlDialect::readBool(q.value(12));
        line.Promo_Index = qint16(q.value(13).toInt());
        line.Promo_Name = q.value(14).toString();
        line.Promo_Type = quint8(q.value(15).toInt());
        line.Promo_Value_1 = q.value(16).toFloat();
        line.Promo_Value_2 = q.value(17).toFloat();
        line.Unique_Identifier = q.value(18).toInt();
        line.Detail_Status = quint8(q.value(19).toInt());
        line.Discount_Ratio = qint16(q.value(20).isNull() ? 0 : q.value(20).toInt());
        line.Discount_Amount = Money::fromVariant(q.value(21));
        line.Net_Amount = line.Gross_Amount - line.VAT_Amount;
        line.Selected = false;
        // A stored index of -99 has the promotion looked up for `now`; without one in force the
        // index becomes -1. The amounts read above are not recalculated here.
        if (line.Promo_Index == -99) {
            line.Promo_Index = -1;
            ModuleItemTree::Active_Promotion p;
            if (ModuleItemTree::Find_Active_Promotion(line.Item, now, p)) {
                line.Promo_Index = p.Index;
                line.Promo_Name = p.Name;
                line.Promo_Type = p.Type;
                line.Promo_Value_1 = p.Value_1;
                line.Promo_Value_2 = p.Value_2;
            }
        }
        // Options are matched by the stored line number, not by `count`, which would point at
        // another line once the numbers have gaps.
        const auto found = options.constFind(q.value(1).toInt());
        if (found != options.cend()) {
            // Without the item there are no options to set flags for, so the rows are kept as they
            // are for Insert_Line to write back.
            if (line.Not_In_Tree)
                line.Stored_Options = *found;
            for (const Stored_Option& row : *found) {
                // An index below 1 marks a free text. Otherwise it counts from 1: index 3 sets
                // flag 2, and sets nothing when the item has only two options now.
                if (row.Property_Index < 1) {
                    line.Has_Text_Options = true;
                    line.Text_Options << row.Description;
                } else if (row.Property_Index - 1 < line.Item.Option_Count()) {
                    line.Option_Flags[size_t(row.Property_Index - 1)] = true;
                }
            }
        }
        ++count;
        // Appending may move the whole list in memory, so the reference `line` must not be used
        // after this point.
        lines.emplace_back();
        Clear_Order_Line(lines.back());
    }
    return count;
}

// Writes one line under the given number and then its options. It deletes nothing and opens no
// transaction; the caller makes room for the number and keeps the statements together.
void Insert_Line(Database& db, qint32 order, int sub, const Order_Line& l)
{
    const qint32 item = l.Not_In_Tree ? l.Stored_Item_Sequence : l.Item.Sequence;
    const QString code = l.Not_In_Tree ? l.Stored_Item_Code : l.Item.User_Code;
    db.execute(kInsertLine,
               {qlonglong(order), sub, qlonglong(item), Texts::bound(code), l.Unit_Price.toVariant(), l.List_Price.toVariant(),
                double(l.VAT_Ratio), SqlDialect::bindBool(l.VAT_Included), l.VAT_Amount.toVariant(),
                l.Gross_Amount.toVariant(), int(l.Discount_Ratio), l.Discount_Amount.toVariant(), double(l.Qty_1),
                double(l.Qty_2), double(l.Effective_Qty), int(l.Promo_Index), Texts::bound(l.Promo_Name), int(l.Promo_Type),
                double(l.Promo_Value_1), double(l.Promo_Value_2), int(l.Detail_Status),
                qlonglong(l.Unique_Identifier)});
    int optionRow = 0;
    if (l.Not_In_Tree) {
        for (const Stored_Option& o : l.Stored_Options)
            db.execute(kInsertOption, {qlonglong(order), sub, ++optionRow, o.Property_Index, Texts::bound(o.Description),
                                       o.Procedure, o.Price_Or_Ratio, qlonglong(o.Stock_Link)});
    } else if (l.Has_Text_Options) {
        // The index -1 is what makes Load_Order_Lines read the row back as text; procedure, price
        // and stock link are 0, so a text costs nothing.
        for (const QString& text : l.Text_Options)
            db.execute(kInsertOption, {qlonglong(order), sub, ++optionRow, -1, Texts::bound(text), 0, 0.0, 0});
    } else {
        for (int k = 0; k < l.Item.Option_Count() && k < int(l.Option_Flags.size()); ++k) {
            if (!l.Option_Flags[size_t(k)])
                continue;
            const ModuleItemTree::Tree_Property& p = l.Item.Properties[size_t(k)];
            // Rows are numbered without gaps while the index keeps the option's place: with
            // options 2 and 4 chosen, rows 1 and 2 hold indexes 2 and 4.
            db.execute(kInsertOption, {qlonglong(order), sub, ++optionRow, k + 1, Texts::bound(p.Description), int(p.Procedure),
                                       double(p.Price_Or_Ratio), qlonglong(p.Stock_Link)});
        }
    }
}

namespace {

// Tells lines that belong in the database from blank ones. A line missing from the menu has item
// sequence 0 and is recognised by its own mark.
bool Written(const Order_Line& l)
{
    return l.Item.Sequence > 0 || l.Not_In_Tree;
}

// The positions of the chosen options.
std::vector<int> Chosen_Options(const Order_Line& l)
{
    std::vector<int> out;
    for (size_t k = 0; k < l.Option_Flags.size(); ++k)
        if (l.Option_Flags[k])
            out.push_back(int(k) + 1);
    return out;
}

} // namespace

// Compares what a stored row and its options hold. Line_No, Loaded_Index, Stored_Sub and Selected
// are left out, so a line that merely moved or was selected still counts as the same; Net_Amount
// follows from the gross and VAT amounts compared here.
bool Same_Row(const Order_Line& a, const Order_Line& b)
{
    const auto item = [](const Order_Line& l) { return l.Not_In_Tree ? l.Stored_Item_Sequence : l.Item.Sequence; };
    // Texts are compared without surrounding blanks, so padding added or lost on the way through
    // the database is not taken for a change.
    const auto trimmed = [](const QStringList& list) {
        QStringList out;
        for (const QString& t : list)
            out << t.trimmed();
        return out;
    };
    const auto storedOptions = [](const Order_Line& l) {
        std::vector<std::tuple<int, QString, int, double, qint32>> out;
        for (const Stored_Option& o : l.Stored_Options)
            out.emplace_back(o.Property_Index, o.Description.trimmed(), o.Procedure, o.Price_Or_Ratio, o.Stock_Link);
        return out;
    };
    return item(a) == item(b) && a.Unique_Identifier == b.Unique_Identifier && a.Qty_1 == b.Qty_1
           && a.Qty_2 == b.Qty_2 && a.Effective_Qty == b.Effective_Qty && a.Unit_Price == b.Unit_Price
           && a.List_Price == b.List_Price && a.VAT_Ratio == b.VAT_Ratio && a.VAT_Included == b.VAT_Included
           && a.VAT_Amount == b.VAT_Amount && a.Gross_Amount == b.Gross_Amount && a.Discount_Ratio == b.Discount_Ratio
           && a.Discount_Amount == b.Discount_Amount && a.Promo_Index == b.Promo_Index
           && a.Promo_Name.trimmed() == b.Promo_Name.trimmed() && a.Promo_Type == b.Promo_Type
           && a.Promo_Value_1 == b.Promo_Value_1 && a.Promo_Value_2 == b.Promo_Value_2
           && a.Detail_Status == b.Detail_Status && Chosen_Options(a) == Chosen_Options(b)
           && trimmed(a.Text_Options) == trimmed(b.Text_Options) && storedOptions(a) == storedOptions(b);
}

// Saves the window's lines without overwriting what others stored meanwhile. Stored rows are
// compared with `loaded` to see what changed in the database, and window lines with `shown` to see
// what changed on screen; BillLines decides from both. It opens no transaction itself, so its
// statements stand or fall together only within the caller's.
Window_Save Save_Window_Lines(TavloContext& ctx, qint32 order, const Order_Lines& loaded, const Order_Lines& shown,
                              const Order_Lines& window, const QDateTime& now)
{
    Database& db = ctx.db();
    Order_Lines stored;
    // Read again at save time, because the rows may have changed since the window loaded them.
    const int storedCount = Load_Order_Lines(ctx, order, stored, now);
    std::vector<const Order_Line*> current;
    for (int i = 0; i < Line_Count(window); ++i)
        if (Written(window[size_t(i)]))
            current.push_back(&window[size_t(i)]);
    // A loaded index is used in both lists, so only positions present in both are valid.
    const int loadedCount = std::min(Line_Count(loaded), Line_Count(shown));

    BillLines::Input in;
    for (int i = 0; i < loadedCount; ++i)
        in.Loaded.push_back(loaded[size_t(i)].Unique_Identifier);
    for (int j = 0; j < storedCount; ++j)
        in.Stored.push_back(stored[size_t(j)].Unique_Identifier);
    for (const Order_Line* l : current) {
        const bool known = l->Loaded_Index >= 0 && l->Loaded_Index < loadedCount;
        // A line without a valid loaded index is new: it is passed as -1 and counts as changed,
        // and the comparison with `shown` is then skipped.
        in.Window.push_back({known ? l->Loaded_Index : -1, !known || !Same_Row(*l, shown[size_t(l->Loaded_Index)])});
    }
    in.Stored_Is_Loaded = [&](size_t j, size_t li) { return Same_Row(stored[j], loaded[li]); };
    // A stored row may be replaced only while it still holds the same item as the loaded one and
    // that item is in the menu.
    in.May_Replace = [&](size_t j, size_t li) {
        return !stored[j].Not_In_Tree && stored[j].Item.Sequence == loaded[li].Item.Sequence;
    };
    const BillLines::Plan plan = BillLines::Plan_Save(in);

    Window_Save saved;
    // A refusal returns before anything is written. Only the first conflict is reported, named
    // after the window's line or, when the conflict has none, after the loaded line.
    if (plan.Refused()) {
        const BillLines::Conflict& c = plan.Conflicts.front();
        const Order_Line& named = c.Line >= 0 ? *current[size_t(c.Line)] : loaded[size_t(c.Loaded)];
        saved.Refusal = BillLines::Conflict_Message(c, named.Item.Description, BillWriter::Stored(db, order, ctx.Terminal_ID));
        return saved;
    }
    // Plan entries refer to positions in `stored`; this list translates a position into the row's
    // number in the database.
    std::vector<int> subs;
    for (int j = 0; j < storedCount; ++j)
        subs.push_back(stored[size_t(j)].Stored_Sub);
    // Runs before the inserts, which use the final numbers from 1 on and write nothing for rows
    // that are kept.
    BillLines::Apply_Plan(plan, subs, order, [&](const QString& sql, const QVariantList& binds) { db.execute(sql, binds); });
    for (size_t i = 0; i < plan.Rows.size(); ++i) {
        const BillLines::Entry& e = plan.Rows[i];
        const int sub = int(i) + 1;
        // A kept row is taken from the database and not from the window, so the returned list
        // shows what is really stored.
        Order_Line line = e.Keep ? stored[size_t(e.Stored)] : *current[size_t(e.Line)];
        if (!e.Keep)
            Insert_Line(db, order, sub, line);
        line.Line_No = qint16(sub);
        // The returned lines carry their new positions, so they can serve as the loaded state for
        // the next save.
        line.Loaded_Index = int(i);
        line.Stored_Sub = sub;
        line.Selected = false;
        // Kept rows are added too, so the totals cover the whole bill, including lines the window
        // did not write.
        saved.Totals.Net += line.Gross_Amount - line.VAT_Amount;
        saved.Totals.VAT += line.VAT_Amount;
        saved.Totals.Grand += line.Gross_Amount;
        saved.Lines.push_back(std::move(line));
    }
    saved.Others_Met = plan.Others_Met;
    saved.Lines.emplace_back();
    Clear_Order_Line(saved.Lines.back());
    return saved;
}

// Replaces all lines and options of the order with the given ones, whatever is stored now, and
// returns the sums of the lines written.
Saved_Totals Save_Order_Lines(TavloContext& ctx, qint32 order, const Order_Lines& lines)
{
    Database& db = ctx.db();
    Saved_Totals totals;
    // The deletes and inserts form one transaction: an exception before the commit rolls back and
    // the old lines remain.
    TransactionScope tx(db);
    db.execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(order)});
    db.execute(QStringLiteral("DELETE FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {qlonglong(order)});
    for (int i = 0; i < Line_Count(lines); ++i) {
        const Order_Line& l = lines[size_t(i)];
        if (l.Item.Sequence <= 0 && !l.Not_In_Tree)
            continue;
        // The number follows the position in the list, so a skipped line leaves a gap: with the
        // second of three skipped, rows 1 and 3 are written.
        Insert_Line(db, order, i + 1, l);
        totals.Net += l.Gross_Amount - l.VAT_Amount;
        totals.VAT += l.VAT_Amount;
        totals.Grand += l.Gross_Amount;
    }
    tx.commit();
    return totals;
}

namespace {

// Sums carried across both calls of Write_Default_Lines, so the header gets the totals of the
// default and the scheduled lines together.
struct Default_Totals {
    Money VAT;
    Money Total;
};

// Writes the default lines of one item statement; `sub` runs on across statements.
void Write_Default_Lines(TavloContext& ctx, qint32 order, int& sub, int discountRatio, int vatIndex,
                         QSqlQuery& items, QSet<qint32>& usedIdentifiers, Default_Totals& sums)
{
    Database& db = ctx.db();
    // The server's driver streams one result at a time: the rows are read before writing.
    std::vector<ModuleItemTree::Tree_Item> rows;
    while (items.next()) {
        ModuleItemTree::Tree_Item item;
        item.Sequence = items.value(0).toInt();
        item.User_Code = items.value(1).toString();
        // Columns 2 to 7 are the six price ranks, followed by VAT ratio, VAT flag and second ratio
        // at 8 to 10; both statements must select them in this order.
        for (int r = 0; r < 6; ++r)
            item.Prices[size_t(r)] = Money::fromVariant(items.value(2 + r));
        item.VAT_Ratio = items.value(8).toFloat();
        item.VAT_Included = SqlDialect::readBool(items.value(9));
        item.VAT_Ratio2 = items.value(10).toFloat();
        rows.push_back(std::move(item));
    }
    items.finish();
    for (const ModuleItemTree::Tree_Item& item : rows) {
        ++sub;

        Order_Line line;
        Clear_Order_Line(line);
        line.Item = item;
        line.Qty_1 = line.Qty_2 = 1;
        // Default lines are charged at the first price rank, for a quantity of one.
        line.Unit_Price = line.List_Price = item.Prices[0];
        line.VAT_Ratio = VAT_By_Index(item, vatIndex, 0);
        line.VAT_Included = item.VAT_Included;
        line.Discount_Ratio = qint16(discountRatio);
        line.Effective_Qty = 1;
        // Priced as every other line: the discount comes off before the VAT is taken.
        Calculate_Order_Line(line, ctx.Profile);
        line.Effective_Qty = 1;
        // The set is shared by both statements of an order, so a scheduled line cannot get the
        // identifier of a default one.
        line.Unique_Identifier = Identifier_Not_In(usedIdentifiers);
        usedIdentifiers.insert(line.Unique_Identifier);
        // Written with promotion index -1 and no promotion values, since no promotion is looked up
        // for default lines.
        db.execute(kInsertLine,
                   {qlonglong(order), sub, qlonglong(item.Sequence), item.User_Code, line.Unit_Price.toVariant(),
                    line.List_Price.toVariant(), double(line.VAT_Ratio), SqlDialect::bindBool(line.VAT_Included),
                    line.VAT_Amount.toVariant(), line.Gross_Amount.toVariant(), discountRatio,
                    line.Discount_Amount.toVariant(), 1.0, 1.0, 1.0, -1, Texts::bound(QString()), 0, 0.0, 0.0, 0,
                    qlonglong(line.Unique_Identifier)});
        sums.VAT += line.VAT_Amount;
        sums.Total += line.Gross_Amount;
    }
}

} // namespace

// Creates an order with its default lines and header in one transaction. When the drawn key is
// already taken, it returns a result without a sequence being set, and the caller may try again
// with the rebuilt counter.
Created_Order Create_Order_Header(TavloContext& ctx, qint32 customer, const QDate& actionDate, int hour, int minute,
                                  int orderType, const QString& tableCode, const QDate& today)
{
    Database& db = ctx.db();
    const Order_Customer c = Read_Order_Customer(db, customer);
    // The employee of the customer's region delivers by default; an order with any table code
    // other than the fast sale or dine-out one is assigned to the current operator.
    qint32 courier = qint32(c.Region_Owner_Employee);
    if (tableCode != QLatin1String(kFastSaleOrDineOut))
        courier = ctx.Current_Operator.EMP_Sequence;

    Created_Order created;
    // Held in an optional so that it can be ended early: the reset below rolls the attempt back
    // before the log entry and the counter's rebuild, which would otherwise belong to the
    // abandoned transaction.
    std::optional<TransactionScope> tx(std::in_place, db);
    const long key = ModuleSequencer::Get_Sequence(db, QStringLiteral("ORH_Sequence"));
    // A key someone else's order holds is never written into; the counter is then behind its
    // table and is moved past the stored keys once this attempt is rolled back.
    if (db.exists(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(key)})) {
        tx.reset();
        ModuleTavlo::Write_Log(ctx, QStringLiteral("Create_Order_Header()"), 0,
                               QStringLiteral("ORH_Sequence %1 zaten kullanılıyor").arg(key));
        ModuleSequencer::Rebuild_Sequencer(db);
        return created;
    }
    Default_Totals sums;
    // Order types 3 and 5 get no default lines, and the flag from the loaded menu saves the
    // queries when no item is marked as default.
    if (orderType != 3 && orderType != 5 && ctx.Tree.Has_Default_Items) {
        static const QString kColumns = QStringLiteral(
            "SELECT ITM_Sequence, ITM_User_Code, ITM_Price_Rank_1, ITM_Price_Rank_2, ITM_Price_Rank_3, "
            "ITM_Price_Rank_4, ITM_Price_Rank_5, ITM_Price_Rank_6, ITM_VAT_Ratio, ITM_VAT_Included, ITM_VAT_Ratio2 ");
        const int vatIndex = VAT_Index_Of_Order_Type(ctx.Profile, orderType);
        QSet<qint32> used;
        int sub = 0;
        QSqlQuery items = db.query(kColumns + QStringLiteral("FROM ITEMS WHERE ITM_Order_Default = ? ORDER BY ITM_Sequence"),
                                   {SqlDialect::bindBool(true)});
        Write_Default_Lines(ctx, qint32(key), sub, c.Discount_Ratio, vatIndex, items, used, sums);
        // Customers marked for every order also get their scheduled items of period 5, in the
        // order of their schedule.
        if (c.Every_Order) {
            QSqlQuery scheduled = db.query(
                kColumns + QStringLiteral("FROM ITEMS, SCHEDULES WHERE SCHEDULES.SCH_Item = ITEMS.ITM_Sequence "
                                          "AND SCHEDULES.SCH_Customer = ? AND SCHEDULES.SCH_Period = 5 "
                                          "ORDER BY SCHEDULES.SCH_Sub_Sequence"),
                {qlonglong(customer)});
            Write_Default_Lines(ctx, qint32(key), sub, c.Discount_Ratio, vatIndex, scheduled, used, sums);
        }
        // Says that this step ran, even if the statements returned no item.
        created.Default_Lines_Added = true;
    }
    // The point of sale's texts are never NULL, and its address texts end in a blank.
    Insert_New_Order_Header(db, {.Sequence = key, .Type = orderType, .Action_Date = actionDate,
                                 .Target_Date = actionDate, .Hour = hour, .Minute = minute, .Delivery_Date = today,
                                 .Delivery_Address = c.Address + QLatin1Char(' '),
                                 .Address_Description = c.Address_Description + QLatin1Char(' '), .VAT = sums.VAT,
                                 .Grand_Total = sums.Total, .Customer = customer, .Porter_Employee = courier,
                                 .Operator = ctx.Current_Operator.EMP_Sequence,
                                 .Terminal = Texts::bound(ctx.Terminal_ID), .Table_Code = Texts::bound(tableCode),
                                 .Loyalty_Id = c.Loyalty_Id});
    // The header goes in after the lines because it carries their sums; committing both at once
    // means no lines are stored without their order.
    tx->commit();
    created.Sequence = qint32(key);
    return created;
}

// Stores an incoming call and announces it through New_Call_Arrived. Returns the call's key, or 0
// when date or time is impossible.
qint32 Register_Call(TavloContext& ctx, const QString& port, int month, int day, int hour, int minute,
                     const QString& phone, const QString& deviceSerial, const QString& voiceItems, const QDate& today)
{
    // The call brings only month and day, so the year comes from `today`. A day that does not
    // exist, such as 30 February, makes the date invalid and nothing is stored.
    const QDate date(today.year(), month, day);
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return 0;
    // The phone number is bound twice, once for the call and once for the lookup. When several
    // customers share it, MIN takes the lowest sequence; when none has it, COALESCE stores 0.
    Database& db = ctx.db();
    // The caller is looked up by the insert itself (Find_Customer_By_Phone's rule): one
    // statement less on the way from the ring to the card.
    const long key = ModuleSequencer::Insert_With_Key(
        db, QStringLiteral("CAL_Sequence"),
        QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Year, CAL_Month, CAL_Day, CAL_Hour, CAL_Minute, CAL_Telekom_ID, "
                       "CAL_Valid_Date, CAL_Order_Sequence, CAL_Caller_Customer, CAL_New_Added, CAL_Port_Number, "
                       "CAL_Call_Type, CAL_Operator, CAL_Terminal, CAL_Device_Serial, CAL_IVR_Encoded_Items)"),
        QStringLiteral("?, ?, ?, ?, ?, ?, ?, 0, COALESCE((SELECT MIN(CUSTOMERS.CST_Sequence) FROM CUSTOMERS, CLIDATA "
                       "WHERE CLIDATA.CLI_Customer_Sequence = CUSTOMERS.CST_Sequence AND CLIDATA.CLI_Phone_Number = ?), 0), "
                       "?, ?, 0, ?, ?, ?, ?"),
        {date.year(), date.month(), date.day(), hour, minute, phone, db.dialect().bindDate(date), phone,
         SqlDialect::bindBool(true), Texts::bound(port), qlonglong(ctx.Current_Operator.EMP_Sequence),
         Texts::bound(ctx.Terminal_ID), Texts::bound(deviceSerial), Texts::bound(voiceItems)});
    // Runs pending events, so other handlers may execute in the middle of this function; the
    // call's row is already inserted by then. Without an application object the step is left out.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    // The callback is optional, and it comes after the insert so that its receiver can read the
    // call by its key.
    if (ctx.New_Call_Arrived)
        ctx.New_Call_Arrived(qint32(key));
    return qint32(key);
}

// Returns the lowest customer sequence with exactly this code, or 0 when there is none, so callers
// must not treat 0 as a customer.
qint32 Find_Customer_By_Code(TavloContext& ctx, const QString& subscriberCode)
{
    const QVariant v = ctx.db().scalar(
        QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CUSTOMERS.CST_Subscriber_Code = ? ORDER BY CST_Sequence"),
        {subscriberCode});
    return v.isValid() ? v.toInt() : 0;
}

// Looks the number up in CLIDATA, where a customer may have several. It has to match as stored,
// and the lowest customer sequence wins, as in Register_Call; 0 means unknown.
qint32 Find_Customer_By_Phone(TavloContext& ctx, const QString& phone)
{
    const QVariant v = ctx.db().scalar(
        QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS, CLIDATA WHERE CLIDATA.CLI_Customer_Sequence = "
                       "CUSTOMERS.CST_Sequence AND CLIDATA.CLI_Phone_Number = ? ORDER BY CST_Sequence"),
        {phone});
    return v.isValid() ? v.toInt() : 0;
}

} // namespace ModuleOrderHandler
