#pragma once

#include "BillLines.h"
#include "LinePricing.h"
#include "Money.h"
#include "OrderQuantities.h"

#include <QString>
#include <QVariantList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class Database;
class QSqlQuery;

namespace ModuleLocalization {
struct Localization;
}

// One line of the order being edited, with exact values (the grid only formats them).
struct Order_Line {
    // ITM_Sequence of an item line, -1 for a free-text line, 0 for a stored line whose item no
    // longer exists.
    long Item = 0;
    QString Item_Code;   // the item's user code; the text of a free-text line
    QString Description; // the item's description (empty for free text)
    // The quantity columns as stored and written (ORD_Qty_1..3), read by the line's rule: the
    // style's entered quantities, or the point of sale's portion (or measure) and count.
    std::array<float, 3> Quantities{1, 1, 0};
    OrderQuantities::Line_Rule Rule = OrderQuantities::Line_Rule::Main_Program;
    Money Unit_Price;
    Money Base_Price;    // the rank price when the item was entered (ORD_Price_In_Parameter)
    Money Discount;
    Money VAT;
    Money Total;         // the line amount, VAT included
    float VAT_Ratio = 0; // percent
    bool VAT_Included = false;
    int Identifier = 0;  // ORD_Unique_Identifier
    int Unit = 0;        // ITM_Unit
    bool Automatic = false;
    // 32 characters "0"/"1": character k (1-based) chooses the option numbered k. Empty: none.
    QString Option_Mask;
    // The options were changed and are priced at the next recalculation.
    bool Options_Pending = false;
    // Above 0: the discount follows the order's discount ratio; 0: the amount stays as typed.
    int Ratio_Flag = 0;
    // The stored row this line was loaded from (an index of the lines' snapshot), -1 for a line
    // made in this window; a save merges the lines with what is stored by it.
    int Loaded = -1;
    // A stored line not changed here: it shows its stored money, is never repriced and a save
    // leaves its row as stored (OrderQuantities: whoever wrote it, its money is final).
    bool Untouched = false;
    // The stored charged quantity, when the formula cannot give it from the quantities shown;
    // kept until this line's quantities are changed.
    std::optional<float> Kept_Charged;

    bool Is_Item() const { return Item > 0; }
    // "code description" of an item line, the text of a free-text line.
    QString Caption() const;
};

// The lines of one order: entry, pricing, the automatic default lines and repricing by rank,
// and their load and save. Needs QtCore/QtSql only; used on the connection's thread. Failed
// statements throw DbError to the caller (for a save, the order save, whose transaction then
// rolls back).
//
// Other workstations may save the same order while it is shown here. The rows as loaded are
// kept, and a save writes the difference by ORD_Unique_Identifier (the n-th row of one
// identifier with the n-th loaded one), by the rule every program saves a bill with: lines
// stored meanwhile elsewhere stay, lines deleted here are deleted, lines changed or made here
// are written; a line not changed here keeps what is stored now, also when it was changed or
// deleted elsewhere. A line changed here that was changed or deleted elsewhere, or deleted here
// after a change elsewhere, refuses the save (DbError with the refusal's text).
class OrderEditLines
{
public:
    struct Settings {
        QString Quantity_Formula = QStringLiteral("Q=1*2"); // the active style's METHOD
        // The active style's captions of quantities 1 to 3 (QTYDESCS); an empty one is not shown.
        std::array<QString, 3> Quantity_Captions{QStringLiteral("Miktar"), QString(), QString()};
        bool Console_Mode = false;           // lines are read only and never saved
        bool Items_Defaults_Exist = true;    // start-up saw an item flagged as order default
        bool Region_Defaults_Exist = true;   // start-up saw a region with a default item
        // The localisation profile's units: a line of a portion unit keeps its portion in quantity
        // 1 and its count in quantity 2 and is priced by its portion, as every program stores
        // it. None: no line is a portion line.
        const ModuleLocalization::Localization* Profile = nullptr;
    };

    explicit OrderEditLines(Database* db);
    OrderEditLines(Database* db, Settings settings);

    void Set_Database(Database* db) { m_db = db; }
    const Settings& settings() const { return m_settings; }
    void Set_Settings(const Settings& s) { m_settings = s; }

    // Rank 0 to 5 (a rank outside prices at the first column); the whole value is kept.
    void Set_Price_Rank(int rank) { m_rank = rank; }
    int Price_Rank() const { return m_rank; }
    // Only the low eight bits are kept.
    void Set_Discount_Ratio(int ratio) { m_ratio = ratio & 0xFF; }
    int Discount_Ratio() const { return m_ratio; }

    Money Total() const { return m_total; }
    const std::vector<Order_Line>& Lines() const { return m_lines; }
    int Count() const { return int(m_lines.size()); }
    const Order_Line& Line(int row) const { return m_lines.at(size_t(row)); }

    // Raised after every recomputation of the total.
    std::function<void(Money)> TotalChanged;
    // Called before each statement of Save_OrderDetails (the order save counts its statements).
    std::function<void()> Statement_Hook;

    // Empties the lines (Build_Controls).
    void Clear();

    // The item cell of a row was committed with `text` (row == Count() for a new line). A text
    // whose first word is an item's user code makes (or keeps) an item line at the current
    // rank; any other text that is not blank a free-text line, whose VAT and discount are
    // cleared. An empty text on a new line adds nothing. Returns the row, -1 when none.
    int Enter_Item(int row, const QString& text);
    // The item picker chose `userCode` with `mask` for a row (row == Count() for a new line).
    int Item_Selected(int row, const QString& userCode, const QString& mask);
    // Quantity column 1 to 3 (index 0 to 2) of a row.
    void Set_Quantity(int row, int index, float value);
    // The column a shown quantity of a row is read from and written to (-1: not shown for it).
    int Shown_Column(int row, OrderQuantities::Shown_Quantity shown) const;
    // The portion of a row as shown apart from its count: a portion's caption of its unit
    // ("Yarım", "Tam") or the number in the unit's format; empty when the row shows none.
    QString Portion_Text(int row) const;
    // A typed portion: a caption of the unit's portions or a number, into the portion's column.
    // False (nothing changed) when the row shows no portion or the text is neither.
    bool Set_Portion_Text(int row, const QString& text);
    void Set_Unit_Price(int row, Money price);
    // A typed discount: the line no longer follows the order's ratio.
    void Set_Discount(int row, Money discount);
    void Remove_Line(int row);
    // Copies of the given lines; Paste appends them with new line identifiers.
    std::vector<Order_Line> Copy(const std::vector<int>& rows) const;
    void Paste(const std::vector<Order_Line>& lines);

    void Recalculate_Line(int row);
    void Recalculate_Total();

    // ---- Automatic default lines --------------------------------------------------------------
    void Append_Customer_Default(long item);
    void Append_Items_Defaults();
    void Append_Region_Defaults(const QString& regionCode);
    void Append_Scheduled_Defaults(long customer);
    void Clear_Auto_Added_Items();
    // Reprices every item line at the current rank (a portion line at its portion's price); the
    // chosen options are priced again on the new base price, and every line but an automatic one
    // takes the current ratio of its new amount.
    void Change_Table_Prices();

    // ---- Store ---------------------------------------------------------------------------------
    // Shows the stored lines of an order in their stored order, recalculated.
    void Load_OrderDetails(long order);
    // Writes the lines and options into the order, merged with the rows stored now (see
    // above), numbered 1, 2, … in this window's order with rows stored elsewhere at the end; with
    // `merge` false the stored rows are replaced (a new order, or one whose header vanished).
    // `pieces` above 0 replaces every written line's quantity 1. The caller holds the order's
    // lock. Changes nothing of the lines shown, since the caller's transaction may still roll
    // back or run again: Saved() follows its commit.
    void Save_OrderDetails(long order, int pieces, bool merge = true);
    // The VAT and the price summed over the order's rows as the last Save_OrderDetails left them
    // (kept rows as read under the lock, the rest as written); nothing when it wrote none.
    struct Stored_Amounts {
        Money VAT, Price;
    };
    const std::optional<Stored_Amounts>& Saved_Amounts() const { return m_amounts; }
    // Whether the last Save_OrderDetails wrote, deleted or renumbered any row.
    bool Rows_Written() const { return m_rowsWritten; }
    // Why the last Save_OrderDetails was refused (it threw): empty when it was not.
    const QString& Refusal() const { return m_refusal; }
    // Who the stored bill tells changed it meanwhile, as a refusal of the next save names it.
    void Set_Writer(const BillLines::Writer& by) { m_writer = by; }
    // The save committed: the lines become what is stored. When other workstations' rows were
    // met, the order's lines are read again; otherwise the lines stay as shown.
    void Saved(long order);

private:
    // An ORDERS_D row as this editor writes it, with its chosen options (32 characters, empty
    // for none): what a line was loaded as, and what a save would write.
    struct Line_Row {
        long Item = 0;
        QString Item_Code;
        Money Unit_Price, Base_Price, Total, Discount, VAT;
        float VAT_Ratio = 0;
        bool VAT_Included = false;
        float Discount_Ratio = 0;
        std::array<float, 4> Quantities{}; // quantities 1 to 3 and the effective one
        int Identifier = 0;
        QString Options;
        bool operator==(const Line_Row&) const = default;
    };
    struct Stored_Row {
        int Sub = 0;
        Line_Row Row;
        Order_Line Line; // as shown
    };
    // The order's rows in sub-sequence order.
    std::vector<Stored_Row> Read_Stored(long order);
    // Adds a row of Read_Stored's statement: a new row, or a further option of the last one.
    void Add_Stored(std::vector<Stored_Row>& out, const QSqlQuery& q) const;
    // The quantity a line is priced with: its kept charged quantity, else the formula's.
    std::optional<float> Charged_Quantity(const Order_Line& l, const std::array<float, 3>& q) const;
    // An item line of a portion unit (Settings::Profile).
    bool Portion_Line(const Order_Line& l) const;
    // An item line of a unit the tills sell (one of Settings::Profile's units).
    bool Point_Of_Sale_Unit(const Order_Line& l) const;
    // A portion line's base and unit price become the item's price for its portion (quantity 1);
    // its chosen options are priced again on it. False (nothing changed) when it is no portion
    // line or its item no longer exists.
    bool Price_Portion(Order_Line& l);
    // The line is changed here: it is priced and written as shown from now on.
    Order_Line& Touch(int row);
    // The row a line is written as.
    Line_Row Row_Of(const Order_Line& l, int pieces) const;
    // Prices a line from its inputs (the body of Recalculate_Line).
    void Recalculate(Order_Line& l);
    // Change_Table_Prices for one item line; false when it is no item line or its item is gone.
    bool Reprice(Order_Line& l);
    // The conflicting line as a refusal names it: its name, and its place when the bill holds
    // the same item more than once.
    QString Conflict_Name(const BillLines::Conflict& c) const;

    void Append_Automatic(const QString& where, const QVariantList& binds, bool scheduled, bool firstOnly);
    std::optional<float> Effective_Quantity(const std::array<float, 3>& q) const;
    Money Options_Price(long item, Money base, const QString& mask);
    Order_Line& At(int row) { return m_lines.at(size_t(row)); }

    Database* m_db;
    Settings m_settings;
    int m_rank = 0;
    int m_ratio = 0;
    Money m_total;
    std::vector<Order_Line> m_lines;
    std::vector<Line_Row> m_loaded; // the stored rows as last loaded or saved
    // What the last Save_OrderDetails left for Saved(): the rows of the lines, in their order,
    // and whether the stored rows now differ from the lines shown (another workstation's rows
    // were met).
    std::vector<Line_Row> m_written;
    bool m_reread = false;
    bool m_rowsWritten = false;
    // The lines were repriced at the customer's rank and ratio since the load: the save reprices
    // the rows other workstations stored meanwhile as well.
    bool m_repriced = false;
    QString m_refusal;
    BillLines::Writer m_writer;
    std::optional<Stored_Amounts> m_amounts;
};
