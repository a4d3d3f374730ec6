#pragma once

#include "ModuleOrderHandler.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

struct TavloContext;

// What the order lines list does with an order's lines, without drawing: adding (merging,
// short-cuts, the options panel's results), counts, moves, deletes, ticks, locked lines and
// the totals. Lines are priced with Calculate_Order_Line while the order is editable. Lines
// with Detail_Status 5 or more are locked: the list never changes, moves, deletes, ticks or
// merges into them. UI thread; the context's connection for loads and saves, which throw
// DbError and leave the lines in memory as they were.
class OrderLinesLogic
{
public:
    explicit OrderLinesLogic(TavloContext& ctx);

    // The clock that chooses promotions of new lines; tests set their own.
    void Set_Clock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // What the host opens the options panel with.
    struct Options_Request {
        int Category_Index = 0;
        int Item_Index = 0;
        Money Unit_Price;
        Money Discount_Amount;
        int Discount_Ratio = 0;
        std::vector<bool> Option_Flags;
        float Qty_1 = 0; // the portion
        float Qty_2 = 0; // the quantity
    };

    const ModuleOrderHandler::Order_Lines& lines() const { return m_lines; }
    int Line_Count() const { return ModuleOrderHandler::Line_Count(m_lines); }
    int selected() const { return m_selected; }
    qint32 order() const { return m_order; }
    int status() const { return m_status; }
    bool editable() const { return m_editable; }
    int discountRatio() const { return m_discountRatio; }
    int vatIndex() const { return m_vatIndex; }
    bool optionsCancelled() const { return m_cancelled; }

    bool Changed = false;
    qint16 PiecesCount() const { return m_pieces; }
    Money SelectedTotal() const { return m_selectedTotal; }
    Money GrandTotal() const { return m_grandTotal; }

    // No lines, no selection, totals 0, status 0, discount 0.
    void Initialize_Component();
    void SetStatus(int status, bool editable);
    // The ratio rounded to a whole percent, ties to even.
    void SetDiscount(float ratio);
    // With `priceAgain` on an editable order every line with an item takes the index's VAT
    // ratio and is priced again.
    void SetVatIndex(int index, bool priceAgain);
    void Clear_Selections();
    // Ticked lines become Detail_Status 5 (paid), ticks are cleared and the lines written
    // (merged as Save_Order_Detail does).
    ModuleOrderHandler::Saved_Totals Save_Selections(qint32 order);

    // Loads the order's lines and prices them again when the order is editable. The order's
    // own flag is taken here: a window used again for another order once priced a closed
    // order, or left an open one unpriced, by the flag of the order shown before.
    void Load_Order_Detail(qint32 order, bool editable);
    // Writes the difference between the lines as loaded and as listed, in one transaction under
    // the order's lock, onto what the order stores now: lines another terminal saved since the
    // load are kept and join the list. Throws DbError; stored and listed lines are then
    // unchanged, except when a line changed here was changed or removed elsewhere: then the
    // list shows the stored bill again and the error's text names the line.
    ModuleOrderHandler::Saved_Totals Save_Order_Detail(qint32 order);
    void Discard_Order_Detail();

    // The two halves of a save for a caller that writes more in the same transaction: the
    // merged lines written (inside the caller's transaction, which holds the order's lock;
    // `paySelected` marks ticked lines paid), the list untouched; after the commit the list
    // takes them.
    struct Merged_Save {
        ModuleOrderHandler::Order_Lines Lines;
        ModuleOrderHandler::Saved_Totals Totals;
        QString Refusal; // not empty: a line changed here was changed or removed elsewhere, nothing written
        bool Others_Met = false; // the stored bill held changes of another workstation
    };
    Merged_Save Write_Merged(qint32 order, bool paySelected) const;
    void Adopt_Saved(Merged_Save saved);
    // The identifiers of the lines as the last load or save left them.
    const QSet<qint32>& loadedIdentifiers() const { return m_loaded; }

    // Adds an item of the tree, or asks for the options panel (the result comes back through
    // Receive_IProperties). Indexes outside the tree add nothing.
    std::optional<Options_Request> AddToOrderList(int category, int item, float quantity, float portion,
                                                  bool scanned = false);
    // Adds the item with the options named by the words after its short-cut. A word that is
    // no option's short-cut adds nothing and gives the message to show.
    struct Short_Cut_Result {
        bool Added = false;
        QString Message;
    };
    Short_Cut_Result AddByShortCut(int category, int item, const QString& searchText);
    // The options panel's result: for an item being added (no selection) or the selected line.
    void Receive_IProperties(bool cancelled, const std::vector<bool>& flags, int category, int item, float quantity,
                             float portion, Money unitPrice, Money discountAmount, int discountRatio);
    // The panel for the selected line; none without an editable selection.
    std::optional<Options_Request> Open_Options_For_Line() const;

    // The members of the six buttons; Button_Action runs one by index (0 to 5, as the
    // buttons) and then sets Changed and the totals. 4 (options) is the host's.
    // A count changed on a line whose item is not on the menu (a platform line, an item deleted
    // since) could not be priced by the point of sale's reading: refused, the line and the list
    // unchanged, false (Button_Action too).
    bool Change_Quantity(int step);
    void Move_Line_Up();
    void Move_Line_Down();
    void Delete_Line();
    bool Button_Action(int index);

    // Selects a line (-1 none) and gives which of the six buttons it enables.
    std::array<bool, 6> Select_Line(int index);
    void Clear_Selection() { m_selected = -1; }
    std::array<bool, 6> Button_States() const;
    static bool Locked(const ModuleOrderHandler::Order_Line& line) { return line.Detail_Status >= 5; }

    // A press at (x, y) of the list area with the given scroll offset: selects the touched
    // line; right of x 300 it also asks for a tick and sets Changed.
    void Press(int x, int y, int offset);
    // After the release (and its glide): toggles the tick asked for on an unlocked line.
    void Apply_Tick();

    // Totals over the lines: PiecesCount rounds after every addition (half to even), so 0.5 +
    // 0.5 + 1 counts 1, as the counter always showed; a weighed line counts one piece.
    void CalculateTotals();

    // A drawn line's "Por." and "Mikt." texts, in the one reading of every slip and sheet.
    OrderQuantities::Shown_Columns Quantity_Texts(const ModuleOrderHandler::Order_Line& line) const;

    // The third row of a drawn line: discount, promotion name and options.
    static QString Line_Remarks(const ModuleOrderHandler::Order_Line& line);
    // The names of the chosen options, or the text options, joined by " | ".
    static QString Options_Text(const ModuleOrderHandler::Order_Line& line);

private:
    // A refused save: the stored bill listed again, and DbError with the refusal's text.
    void Refuse_If(qint32 order, const Merged_Save& saved);
    const ModuleItemTree::Tree_Item* Tree_Item_At(int category, int item) const;
    void Add_Line(const ModuleItemTree::Tree_Item& item, float first, float second, Money unitPrice,
                  Money discountAmount, int discountRatio);
    void Price(ModuleOrderHandler::Order_Line& line) const;
    bool Selection_Editable() const;

    TavloContext& m_ctx;
    std::function<QDateTime()> m_now;
    ModuleOrderHandler::Order_Lines m_lines;
    QSet<qint32> m_loaded;
    // The lines as the last load or save left them stored, and as the list showed them then
    // (priced again): what a save compares with.
    ModuleOrderHandler::Order_Lines m_loadedLines;
    ModuleOrderHandler::Order_Lines m_shownLines;
    qint32 m_order = 0;
    int m_selected = -1;
    int m_status = 0;
    bool m_editable = false;
    int m_discountRatio = 0;
    int m_vatIndex = 1;
    std::vector<bool> m_pendingFlags;
    float m_pendingQuantity = 0;
    bool m_cancelled = false;
    bool m_tickRequest = false;
    qint16 m_pieces = 0;
    Money m_selectedTotal;
    Money m_grandTotal;
};
