/*
 * Holds an order's lines in memory from load to save and applies the till's edits to them. Loading
 * fills the working list plus two snapshots, one as stored and one as shown after pricing, and a
 * save hands both over with the edited list. New items reach Add_Line directly, by short-cut, or
 * after a round trip through the options panel, with the chosen options waiting in m_pendingFlags
 * meanwhile. The other edits act on the line at m_selected. CalculateTotals only sums amounts
 * already on the lines, so a changed line has to be priced before it runs.
 */
#include "OrderLinesLogic.h"

#include "Database.h"
#include "DbError.h"
#include "ModuleLocalization.h"
#include "OrderDetailLayout.h"
#include "Regional.h"
#include "TavloContext.h"

#include <cmath>

using ModuleOrderHandler::Order_Line;
using ModuleOrderHandler::Order_Lines;

namespace {

// Gives the profile's record for a unit index, or null for an index outside the list, so the two
// tests below answer false for an unknown unit.
const ModuleLocalization::Unit_Record* Unit_Of(const TavloContext& ctx, int unit)
{
    if (unit < 0 || unit >= int(ctx.Profile.Units.size()))
        return nullptr;
    return &ctx.Profile.Units[size_t(unit)];
}

bool Has_Buttons(const TavloContext& ctx, int unit)
{
    const auto* u = Unit_Of(ctx, unit);
    return u && u->Has_Buttons;
}

bool Written_As_Range(const TavloContext& ctx, int unit)
{
    const auto* u = Unit_Of(ctx, unit);
    return u && u->Is_Range;
}

// The options panel's price: rank i + 1 for the last value i of a list unit that equals the
// portion in single precision, else rank 1.
Money Panel_Price(const TavloContext& ctx, const ModuleItemTree::Tree_Item& item, float portion)
{
    // With list values 0.5, 1 and 1.5, a portion of 1.5 ends at rank 2 and takes Prices[2]; a
    // portion of 0.7 matches none and keeps Prices[0].
    int rank = 0;
    const auto* u = Unit_Of(ctx, item.Unit);
    if (u && !u->Is_Range && u->Range_Low == -999)
        for (int i = 0; i < 6; ++i)
            if (u->Range_Values[size_t(i)] > 0 && float(u->Range_Values[size_t(i)]) == portion)
                rank = i;
    return item.Prices[size_t(rank)];
}

// Index 1 picks the item's first ratio and 2 its second; with another index the line keeps the
// ratio it has.
float VAT_Of_Index(const ModuleItemTree::Tree_Item& item, int index, float current)
{
    return index == 1 ? item.VAT_Ratio : index == 2 ? item.VAT_Ratio2 : current;
}

} // namespace

OrderLinesLogic::OrderLinesLogic(TavloContext& ctx) : m_ctx(ctx), m_now([] { return QDateTime::currentDateTime(); })
{
    ModuleOrderHandler::Clear_Order_Lines(m_lines);
}

void OrderLinesLogic::Initialize_Component()
{
    Changed = false;
    m_selected = -1;
    m_grandTotal = m_selectedTotal = Money();
    m_pieces = 0;
    m_status = 0;
    m_discountRatio = 0;
    m_tickRequest = false;
}

void OrderLinesLogic::SetStatus(int status, bool editable)
{
    m_status = status;
    m_editable = editable;
}

// Ties go to the even number: 12.5 becomes 12 and 13.5 becomes 14. Lines already listed are not
// touched; the ratio goes to items added afterwards.
void OrderLinesLogic::SetDiscount(float ratio)
{
    m_discountRatio = int(std::nearbyint(ratio));
}

// The index is remembered even when nothing is priced again, because Add_Line passes it on for
// each new line.
void OrderLinesLogic::SetVatIndex(int index, bool priceAgain)
{
    m_vatIndex = index;
    if (priceAgain && m_editable)
        for (int i = 0; i < Line_Count(); ++i) {
            Order_Line& line = m_lines[size_t(i)];
            if (line.Item.Sequence > 0) {
                line.VAT_Ratio = VAT_Of_Index(line.Item, index, line.VAT_Ratio);
                Price(line);
            }
        }
    CalculateTotals();
}

// The totals are summed again because the selected total depends on the ticks.
void OrderLinesLogic::Clear_Selections()
{
    for (Order_Line& line : m_lines)
        line.Selected = false;
    CalculateTotals();
}

// Runs in three steps whose order matters: write inside the transaction, throw if the save was
// refused, and only then let the list take the merged lines. An exception from the transaction
// leaves the list alone, since Write_Merged is const and works on a copy.
ModuleOrderHandler::Saved_Totals OrderLinesLogic::Save_Selections(qint32 order)
{
    Merged_Save saved;
    m_ctx.db().runTransaction([&] { saved = Write_Merged(order, true); });
    Refuse_If(order, saved);
    // Copied out first, because the next line moves the whole record away.
    const auto totals = saved.Totals;
    Adopt_Saved(std::move(saved));
    return totals;
}

void OrderLinesLogic::Load_Order_Detail(qint32 order, bool editable)
{
    // Loaded into a local first, so a failing read throws before a member has changed.
    Order_Lines loaded;
    ModuleOrderHandler::Load_Order_Lines(m_ctx, order, loaded, m_now());
    m_order = order;
    m_editable = editable;
    // This snapshot is taken before the pricing below and keeps the stored figures; m_shownLines
    // is taken after it. The two differ wherever pricing gives another amount than the one stored,
    // so their order must not change.
    m_loadedLines = loaded;
    m_lines = std::move(loaded);
    m_loaded.clear();
    for (int i = 0; i < Line_Count(); ++i)
        m_loaded.insert(m_lines[size_t(i)].Unique_Identifier);
    if (m_editable)
        for (int i = 0; i < Line_Count(); ++i)
            if (m_lines[size_t(i)].Item.Sequence > 0)
                Price(m_lines[size_t(i)]);
    m_shownLines = m_lines;
    m_selected = -1;
    Changed = false;
    CalculateTotals();
}

// Same sequence as Save_Selections, but ticked lines are not marked paid. The ticks are cleared
// all the same, as Write_Merged drops them from the copy the list later adopts.
ModuleOrderHandler::Saved_Totals OrderLinesLogic::Save_Order_Detail(qint32 order)
{
    Merged_Save saved;
    m_ctx.db().runTransaction([&] { saved = Write_Merged(order, false); });
    Refuse_If(order, saved);
    const auto totals = saved.Totals;
    Adopt_Saved(std::move(saved));
    return totals;
}

// Builds the lines to write from a copy of the list and returns the merged result without changing
// this object. It must run inside the caller's transaction, because the row lock taken first lasts
// only as long as that transaction.
OrderLinesLogic::Merged_Save OrderLinesLogic::Write_Merged(qint32 order, bool paySelected) const
{
    Database& db = m_ctx.db();
    // Another terminal saving this order waits here until this transaction ends.
    db.exists(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?") + db.dialect().rowLockClause(),
              {qlonglong(order)});
    // Payment marks and cleared ticks go into this copy only, so a rollback leaves the user's
    // ticks on the list.
    Order_Lines window = m_lines;
    for (int i = 0; i < ModuleOrderHandler::Line_Count(window); ++i) {
        Order_Line& line = window[size_t(i)];
        if (paySelected && line.Item.Sequence > 0 && line.Selected)
            line.Detail_Status = 5;
        line.Selected = false;
    }
    ModuleOrderHandler::Window_Save written =
        ModuleOrderHandler::Save_Window_Lines(m_ctx, order, m_loadedLines, m_shownLines, window, m_now());
    Merged_Save saved;
    saved.Lines = std::move(written.Lines);
    saved.Totals = written.Totals;
    saved.Refusal = std::move(written.Refusal);
    saved.Others_Met = written.Others_Met;
    return saved;
}

// Called after the transaction has ended. The reload replaces the list, so local edits are gone by
// the time the caller catches the error. With an empty refusal it does nothing.
void OrderLinesLogic::Refuse_If(qint32 order, const Merged_Save& saved)
{
    if (saved.Refusal.isEmpty())
        return;
    Load_Order_Detail(order, m_editable);
    throw DbError(saved.Refusal);
}

// Call this only after the commit: the merged lines become the list and both snapshots, so the
// next save compares against them. The selection is an index and is dropped when it lies past the
// new end.
void OrderLinesLogic::Adopt_Saved(Merged_Save saved)
{
    m_lines = std::move(saved.Lines);
    m_loadedLines = m_shownLines = m_lines;
    m_loaded.clear();
    for (int i = 0; i < Line_Count(); ++i)
        m_loaded.insert(m_lines[size_t(i)].Unique_Identifier);
    if (m_selected >= Line_Count())
        m_selected = -1;
    Changed = false;
    CalculateTotals();
}

// Clears the snapshots and identifiers together with the lines, so that nothing of the old order
// is left to compare with.
void OrderLinesLogic::Discard_Order_Detail()
{
    ModuleOrderHandler::Clear_Order_Lines(m_lines);
    m_loadedLines.clear();
    m_shownLines.clear();
    m_loaded.clear();
    m_selected = -1;
    Changed = false;
}

// Both indexes are checked, so callers can pass them on unchecked and test for null. The pointer
// leads into the context's tree and is not owned here.
const ModuleItemTree::Tree_Item* OrderLinesLogic::Tree_Item_At(int category, int item) const
{
    const auto& categories = m_ctx.Tree.Categories;
    if (category < 0 || category >= int(categories.size()))
        return nullptr;
    const auto& items = categories[size_t(category)].Items;
    if (item < 0 || item >= int(items.size()))
        return nullptr;
    return &items[size_t(item)];
}

// Either adds the line at once or returns a request and adds nothing yet. In the second case the
// host shows the panel and Receive_IProperties finishes the add, which it recognises by the
// selection cleared here.
std::optional<OrderLinesLogic::Options_Request> OrderLinesLogic::AddToOrderList(int category, int item,
                                                                                float quantity, float portion,
                                                                                bool scanned)
{
    const ModuleItemTree::Tree_Item* record = Tree_Item_At(category, item);
    if (!record)
        return std::nullopt;
    // Options start switched off, and only the panel's path fills in the preselected ones; an item
    // added directly has none chosen.
    m_pendingFlags.assign(size_t(record->Option_Count()), false);
    m_selected = -1;
    m_cancelled = false;
    // A range unit's amount: a button's value (quantity), or a scale's weight (portion) of one
    // piece, or a line's amount moved by the split bill.
    m_pendingQuantity = Written_As_Range(m_ctx, record->Unit) ? quantity * portion : portion;
    // A scanned item opens the panel only for its options. An item picked by hand also opens it
    // when its unit has no buttons, even without options.
    const bool hasOptions = record->Option_Count() > 0;
    std::optional<Options_Request> request;
    if (m_ctx.POS.Auto_Open_Properties &&
        (scanned ? hasOptions : hasOptions || !Has_Buttons(m_ctx, record->Unit))) {
        for (int i = 0; i < record->Option_Count(); ++i)
            m_pendingFlags[size_t(i)] = record->Properties[size_t(i)].PreSelected;
        request = Options_Request{category, item, Panel_Price(m_ctx, *record, portion), Money(), m_discountRatio,
                                  m_pendingFlags, portion, quantity};
    } else {
        Add_Line(*record, portion, quantity, Money(), Money(), m_discountRatio);
    }
    CalculateTotals();
    return request;
}

// Splits the text at spaces and takes the first word as the item's own short-cut, so matching
// starts at the second. One unknown word refuses the whole add, but the others are still checked
// so that the message names every wrong one.
OrderLinesLogic::Short_Cut_Result OrderLinesLogic::AddByShortCut(int category, int item, const QString& searchText)
{
    Short_Cut_Result result;
    const ModuleItemTree::Tree_Item* record = Tree_Item_At(category, item);
    if (!record)
        return result;
    const int options = record->Option_Count();
    m_pendingFlags.assign(size_t(options), false);
    QStringList available;
    for (const auto& p : record->Properties)
        if (!p.ShortCut.trimmed().isEmpty())
            available << QLatin1Char('"') + p.ShortCut + QLatin1Char('"');
    QStringList wrong;
    const QStringList words = searchText.split(QLatin1Char(' '));
    for (int w = 1; w < words.size(); ++w) {
        const QString& word = words[w];
        // Doubled or trailing spaces produce empty words, which are not errors.
        if (word.trimmed().isEmpty())
            continue;
        bool found = false;
        // The loop does not stop at a hit, so options sharing a short-cut are all switched on. The
        // comparison is exact, including upper and lower case.
        for (int i = 0; i < options; ++i)
            if (record->Properties[size_t(i)].ShortCut == word) {
                m_pendingFlags[size_t(i)] = true;
                found = true;
            }
        if (!found)
            wrong << QLatin1Char('"') + word + QLatin1Char('"');
    }
    if (!wrong.isEmpty()) {
        result.Message = QStringLiteral("Hatalı özellik kodu : ") + wrong.join(QStringLiteral(", ")) +
                         QStringLiteral("\r\nÜrün özellik tanımları içince bu kısayol(lar) bulunamadı!\r\n"
                                        "Kullanılabilir özellikler :") +
                         available.join(QStringLiteral(", "));
        CalculateTotals();
        return result;
    }
    m_pendingQuantity = 1;
    Add_Line(*record, 1, 1, Money(), Money(), m_discountRatio);
    CalculateTotals();
    result.Added = true;
    return result;
}

// Takes the panel's answer: without a selection it adds the item, otherwise it rewrites the
// selected line unless that is locked. A cancelled panel only sets m_cancelled and changes no
// line.
void OrderLinesLogic::Receive_IProperties(bool cancelled, const std::vector<bool>& flags, int category, int item,
                                          float quantity, float portion, Money unitPrice, Money discountAmount,
                                          int discountRatio)
{
    if (cancelled) {
        m_cancelled = true;
        return;
    }
    m_cancelled = false;
    const ModuleItemTree::Tree_Item* record = Tree_Item_At(category, item);
    if (!record)
        return;
    const bool buttons = Has_Buttons(m_ctx, record->Unit);
    if (m_selected < 0) {
        m_pendingFlags = flags;
        m_pendingFlags.resize(size_t(record->Option_Count()), false);
        // For a range unit with buttons Add_Line uses this product instead of its own arguments:
        // quantity 2 with portion 0.5 gives 1.
        m_pendingQuantity = buttons && Written_As_Range(m_ctx, record->Unit) ? quantity * portion : quantity;
        // Which value becomes Qty_1 depends on the unit. With buttons Qty_1 is the portion and
        // Qty_2 the quantity; without them the two change places.
        if (buttons)
            Add_Line(*record, portion, quantity, unitPrice, discountAmount, discountRatio);
        else
            Add_Line(*record, quantity, portion, unitPrice, discountAmount, discountRatio);
    } else if (m_selected < Line_Count() && !Locked(m_lines[size_t(m_selected)])) {
        Order_Line& line = m_lines[size_t(m_selected)];
        if (line.Item.Option_Count() > 0) {
            line.Option_Flags = flags;
            // The flags are fitted to the line's own item, so there is exactly one per option
            // whatever length the panel returned.
            line.Option_Flags.resize(size_t(line.Item.Option_Count()), false);
        }
        if (buttons) {
            line.Qty_2 = quantity;
        } else {
            line.Qty_1 = quantity;
            line.Qty_2 = 1;
        }
        line.Unit_Price = unitPrice;
        // Amount and ratio are stored together, and only for an amount that is not negative and
        // differs from the line's. A negative amount therefore leaves the discount as it is.
        if (discountAmount >= Money() && discountAmount != line.Discount_Amount) {
            line.Discount_Amount = discountAmount;
            line.Discount_Ratio = qint16(discountRatio);
        }
        Price(line); // an edited line is priced even on a closed order
    }
    CalculateTotals();
}

// Lines with text options or without an item in the tree give no request, as the panel works on
// the flags of a tree item.
std::optional<OrderLinesLogic::Options_Request> OrderLinesLogic::Open_Options_For_Line() const
{
    if (!Selection_Editable())
        return std::nullopt;
    const Order_Line& line = m_lines[size_t(m_selected)];
    if (line.Has_Text_Options || line.Not_In_Tree)
        return std::nullopt;
    return Options_Request{line.Item.Category_Index, line.Item.Item_Index, line.Unit_Price, line.Discount_Amount,
                           line.Discount_Ratio, line.Option_Flags, line.Qty_1, line.Qty_2};
}

// Puts an item on the list, either as a new line or by raising a matching one, and selects it.
// Both ways build a fresh record and store it in the target slot, so whatever a merged line must
// keep is copied back from the old record. Callers set m_pendingFlags and m_pendingQuantity before
// and run CalculateTotals after.
void OrderLinesLogic::Add_Line(const ModuleItemTree::Tree_Item& item, float first, float second, Money unitPrice,
                               Money discountAmount, int discountRatio)
{
    m_selected = -1;
    const bool range = Written_As_Range(m_ctx, item.Unit);
    const bool buttons = Has_Buttons(m_ctx, item.Unit);
    // For a range unit with buttons the whole amount goes into the second quantity and the first
    // is fixed at 1.
    if (range && buttons) {
        first = 1;
        second = m_pendingQuantity;
    }
    std::vector<bool> pending = m_pendingFlags;
    pending.resize(size_t(item.Option_Count()), false);

    int target = -1;
    // A line can merge only when the setting allows it, the unit has buttons and no discount
    // amount is given. A unit price of zero fits a line at any price; another price must be equal.
    // The portion is compared except for range units, and the chosen options must be identical.
    if (m_ctx.POS.Merge_Order_Items && buttons && discountAmount == Money())
        for (int i = 0; i < Line_Count(); ++i) { // the last match wins
            const Order_Line& line = m_lines[size_t(i)];
            if (!Locked(line) && !line.Not_In_Tree && line.Item.Sequence == item.Sequence &&
                (unitPrice == Money() || unitPrice == line.Unit_Price) && discountRatio == line.Discount_Ratio &&
                (range || first == line.Qty_1) && pending == line.Option_Flags)
                target = i;
        }
    const bool merged = target >= 0;
    if (!merged) {
        // A new line takes the first record whose Line_No is 0, or the end of the counted lines if
        // there is none. The empty record appended below makes up for the one used.
        target = Line_Count();
        for (int i = 0; i < int(m_lines.size()); ++i)
            if (m_lines[size_t(i)].Line_No == 0) {
                target = i;
                break;
            }
        Order_Line empty;
        ModuleOrderHandler::Clear_Order_Line(empty);
        m_lines.push_back(empty);
    }
    // A copy, not a reference, because the slot is overwritten at the end. For a new line it is a
    // default record.
    const Order_Line old = merged ? m_lines[size_t(target)] : Order_Line{};

    ModuleOrderHandler::New_Line_Request request;
    request.Qty_1 = first;
    // Merging adds to the count: a line with Qty_2 of 2 raised by 1 is built again with 3.
    request.Qty_2 = old.Qty_2 + second;
    request.Unit_Price = unitPrice;
    request.VAT_Index = m_vatIndex;
    request.Discount_Ratio = discountRatio;
    request.Discount_Amount = discountAmount;
    Order_Line line = ModuleOrderHandler::New_Line(item, request, m_now(), m_ctx.Profile);
    line.Line_No = qint16(target + 1);
    line.Option_Flags = pending;
    if (merged) { // a merged line keeps the promotion it was added under
        line.Promo_Index = old.Promo_Index;
        line.Promo_Name = old.Promo_Name;
        line.Promo_Type = old.Promo_Type;
        line.Promo_Value_1 = old.Promo_Value_1;
        line.Promo_Value_2 = old.Promo_Value_2;
    }
    // A merged line is the line it was, raised: it keeps its identifier, so the kitchen is sent
    // the raise ("MIK: +1") and not a cancellation and a new line. A save sees it as changed
    // here: two tills tapping one item must not both add it to the count they loaded.
    line.Unique_Identifier = merged ? old.Unique_Identifier : ModuleOrderHandler::New_Line_Identifier(m_lines);
    // The fresh record knows nothing of the stored line, so these two are carried over from the
    // line being replaced.
    if (merged) {
        line.Loaded_Index = old.Loaded_Index;
        line.Stored_Sub = old.Stored_Sub;
    }
    // On an order that is not editable nothing is priced: a merged line keeps its earlier amounts
    // although its count rises.
    if (m_editable) {
        Price(line);
    } else {
        line.Effective_Qty = old.Effective_Qty;
        line.Net_Amount = old.Net_Amount;
        line.VAT_Amount = old.VAT_Amount;
        line.Gross_Amount = old.Gross_Amount;
        if (discountRatio > 0)
            line.Discount_Amount = old.Discount_Amount;
    }
    m_lines[size_t(target)] = std::move(line);
    m_selected = target;
    Changed = true;
}

void OrderLinesLogic::Price(Order_Line& line) const
{
    ModuleOrderHandler::Calculate_Order_Line(line, m_ctx.Profile);
}

// The range is tested before the line is read, so this can be asked with no selection. Editable
// here means not locked; m_editable is a separate question.
bool OrderLinesLogic::Selection_Editable() const
{
    return m_selected >= 0 && m_selected < Line_Count() && !Locked(m_lines[size_t(m_selected)]);
}

// False means refused, and only for a line whose item is not in the tree. With no editable
// selection there is nothing to do and the answer is true.
bool OrderLinesLogic::Change_Quantity(int step)
{
    if (!Selection_Editable())
        return true;
    Order_Line& line = m_lines[size_t(m_selected)];
    if (line.Not_In_Tree)
        return false;
    // Step 1 raises; any other value lowers by one, and only while the count is above 1: 3 becomes
    // 2, but 1 stays 1.
    if (step == 1)
        line.Qty_2 += 1;
    else if (line.Qty_2 > 1)
        line.Qty_2 -= 1;
    if (m_editable)
        Price(line);
    return true;
}

// Swaps with the line above and lets the selection follow, so repeated presses carry the same line
// upwards. Its Line_No travels with it.
void OrderLinesLogic::Move_Line_Up()
{
    if (!Selection_Editable() || m_selected == 0)
        return;
    std::swap(m_lines[size_t(m_selected)], m_lines[size_t(m_selected - 1)]);
    --m_selected;
}

void OrderLinesLogic::Move_Line_Down()
{
    // The last counted line stays put, so a swap cannot pull in an empty record behind it.
    if (!Selection_Editable() || m_selected >= Line_Count() - 1)
        return;
    std::swap(m_lines[size_t(m_selected)], m_lines[size_t(m_selected + 1)]);
    ++m_selected;
}

void OrderLinesLogic::Delete_Line()
{
    if (!Selection_Editable())
        return;
    m_lines.erase(m_lines.begin() + m_selected); // the others keep their Line_No
    // Button_Action sets Changed again after this returns, so a delete by button counts as a
    // change.
    Changed = false;
    m_selected = -1;
}

// A refused count change returns before Changed and the totals are touched. Index 4 and unknown
// indexes change no line but still reach both.
bool OrderLinesLogic::Button_Action(int index)
{
    switch (index) {
    case 0:
    case 1:
        if (!Change_Quantity(index == 0 ? 1 : -1))
            return false;
        break;
    case 2: Move_Line_Up(); break;
    case 3: Move_Line_Down(); break;
    case 5: Delete_Line(); break;
    default: break;
    }
    Changed = true;
    CalculateTotals();
    return true;
}

std::array<bool, 6> OrderLinesLogic::Select_Line(int index)
{
    if (index >= 0 && index < Line_Count())
        m_selected = index;
    return Button_States();
}

// The six answers stand in the order of Button_Action's indexes. Without a selection all are on, a
// locked line turns all off, and text options turn off only index 4.
std::array<bool, 6> OrderLinesLogic::Button_States() const
{
    if (m_selected < 0 || m_selected >= Line_Count())
        return {true, true, true, true, true, true};
    const Order_Line& line = m_lines[size_t(m_selected)];
    if (Locked(line))
        return {false, false, false, false, false, false};
    return {true, true, true, true, !line.Has_Text_Options, true};
}

// A press that hits no line clears the selection. With offset 16 a press at y 140 gives (140 - 16)
// / 60 = 2, the third line if there is one.
void OrderLinesLogic::Press(int x, int y, int offset)
{
    m_selected = OrderDetailLayout::Touched_Line(y, offset, Line_Count());
    // Reset at each press, so a tick still waiting from an earlier press cannot land on the line
    // touched now.
    m_tickRequest = false;
    if (m_selected >= 0 && x > OrderDetailLayout::kTickLeft) {
        m_tickRequest = true;
        Changed = true;
    }
}

// The request is used up even when the line is locked or gone, so a second call toggles nothing.
// SelectedTotal follows the tick at the next CalculateTotals.
void OrderLinesLogic::Apply_Tick()
{
    if (m_selected >= 0 && m_selected < Line_Count() && m_tickRequest) {
        Order_Line& line = m_lines[size_t(m_selected)];
        if (!Locked(line))
            line.Selected = !line.Selected;
    }
    m_tickRequest = false;
}

void OrderLinesLogic::CalculateTotals()
{
    m_grandTotal = m_selectedTotal = Money();
    double pieces = 0;
    for (int i = 0; i < Line_Count(); ++i) {
        const Order_Line& line = m_lines[size_t(i)];
        m_grandTotal += line.Gross_Amount;
        if (line.Selected)
            m_selectedTotal += line.Gross_Amount;
        // Rounding inside the loop makes the result depend on each step: two lines of 1.5 pieces
        // give 2, then 3.5, which rounds to 4.
        pieces = std::nearbyint(pieces + OrderQuantities::Pieces(m_ctx.Profile, int(line.Item.Unit), line.Qty_2));
    }
    m_pieces = qint16(pieces);
}

OrderQuantities::Shown_Columns OrderLinesLogic::Quantity_Texts(const Order_Line& line) const
{
    return OrderQuantities::Shown_Texts(m_ctx.Profile, int(line.Item.Unit), line.Qty_1, line.Qty_2);
}

// Text options come first, then the stored options of a line without a tree item, then the names
// of the flags that are set. The flag loop stops at the shorter of the two lists, so a line with
// too few flags is still readable.
QString OrderLinesLogic::Options_Text(const Order_Line& line)
{
    if (line.Has_Text_Options)
        return line.Text_Options.join(QStringLiteral(" | "));
    QStringList names;
    if (line.Not_In_Tree) {
        for (const auto& o : line.Stored_Options)
            names << o.Description;
    } else {
        for (int i = 0; i < line.Item.Option_Count() && i < int(line.Option_Flags.size()); ++i)
            if (line.Option_Flags[size_t(i)])
                names << line.Item.Properties[size_t(i)].Description;
    }
    return names.join(QStringLiteral(" | "));
}

// A discount shows as an amount in brackets when its ratio is below 1, otherwise as a percentage.
// Ratio 10, promotion "Happy " and option "Milk" give "-%10 Happy  Milk", with two spaces before
// the option.
QString OrderLinesLogic::Line_Remarks(const Order_Line& line)
{
    QString text;
    if (line.Discount_Amount > Money() && line.Discount_Ratio < 1)
        text = QStringLiteral("-(") + Regional::Plain_Amount(line.Discount_Amount) + QStringLiteral(") ");
    else if (line.Discount_Amount > Money() && line.Discount_Ratio > 0)
        text = QStringLiteral("-%") + QString::number(line.Discount_Ratio) + QLatin1Char(' ');
    // Only trailing spaces are cut from the promotion name; leading ones stay. One space follows
    // even an empty name.
    int end = int(line.Promo_Name.size());
    while (end > 0 && line.Promo_Name[end - 1].isSpace())
        --end;
    text += line.Promo_Name.left(end) + QLatin1Char(' ');
    const QString options = Options_Text(line);
    if (!options.isEmpty())
        text += QLatin1Char(' ') + options;
    return text;
}
