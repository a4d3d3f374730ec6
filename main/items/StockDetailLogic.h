#pragma once

#include "Money.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class Database;

// One line of a stock fiche being edited, with exact values (the grid only formats them).
struct Stock_Line {
    // ITM_Sequence; -1 for a line stored for an item without an ITEMS row.
    long Item = 0;
    QString Item_Code;    // the item's user code when the line was made
    QString Description;  // the item's description as it reads now
    float Quantity = 0;   // single precision, as typed
    Money Unit_Price;     // before VAT
    float VAT_Ratio = 0;  // percent
    bool VAT_Included = false; // carried only; it changes no amount
    Money VAT;
    Money Total;          // with VAT
    int Operand = 0;      // direction of a stored line: +1, -1; 0 for a line made here
    qint32 Identifier = 0;
    int Unit = 0;         // ITM_Unit
    Money Item_Price;     // the item's price when it was entered on this line
    bool Ticked = false;
    // A stored line whose item has since been deleted: shown without an item, not editable,
    // and written back with its stored values.
    bool Orphan = false;

    bool Editable() const { return !Orphan && Item != 0; }
};

// The amounts of a line: net = quantity × price to four decimals, VAT = net × ratio/100 as
// four-decimal money, then half up to cents; total = net + VAT half up to cents.
struct Stock_Line_Amounts {
    Money Net;
    Money VAT;
    Money Total;
};
Stock_Line_Amounts Calculate_Stock_Line(float quantity, Money unitPrice, float vatRatio);

// A money column as read: the exact fast path for a double that holds four decimals (every
// stored amount), Money::fromVariant for anything else.
Money Stored_Money(const QVariant& value);

// The header totals of a fiche from its non-mirror lines: net Σ(total − VAT), VAT Σ VAT,
// grand total net + VAT.
struct Stock_Totals {
    Money Net;
    Money VAT;
    Money Grand;
};

// The lines grid of a stock fiche without its window: entry by code or by the picker, the
// default lines, delete, tick, copy and paste (the buffer outlives the fiche shown), the VAT
// ratios by index, and the lines' load and save. QtCore/QtSql only; used on the connection's
// thread. Failed statements throw DbError to the caller (the fiche save rolls back).
class StockDetailLogic
{
public:
    explicit StockDetailLogic(Database* db) : m_db(db) {}

    void Set_Database(Database* db) { m_db = db; }
    // The price rank of item look-ups (0 to 5); the header editor always sets 0.
    void Set_Price_Rank(int rank) { m_rank = rank; }
    // 0: the items' first VAT ratio, 1: the second. An editable grid re-reads every line's
    // ratio (one statement) and recalculates.
    void Set_Vat_Index(int index);
    int Vat_Index() const { return m_vatIndex; }
    bool Editable() const { return m_editable; }

    const std::vector<Stock_Line>& Lines() const { return m_lines; }
    int Count() const { return int(m_lines.size()); }
    const Stock_Line& Line(int row) const { return m_lines.at(size_t(row)); }
    Money Total() const { return m_total; }
    Stock_Totals Totals() const;

    // Raised after every recount of the total, and on every change of the lines.
    std::function<void(Money)> TotalChanged;
    std::function<void()> DetailChanged;
    // Called before each statement of Save_StockDetails (the fiche save counts them).
    std::function<void()> Statement_Hook;

    // Empties the grid (not the copy buffer); read-only until a load or Add_New_Stock.
    void Build_Controls();
    // Editable, with one line per item flagged as order default (quantity 1, first price).
    void Add_New_Stock();

    // The item cell of a row committed with `text` (row == Count() for the new line): its
    // first word looked up as a user code. A different item takes the item's price, ratio,
    // flag and a new identifier, and quantity 1 on a new line; the same item changes nothing.
    // Returns false when no item has the code (the cell keeps what it had).
    bool Enter_Item(int row, const QString& text);
    // An item picked in the picker: "I" followed by the user code.
    bool Item_Selected_By_List(int row, const QString& pickedCode);
    void Set_Quantity(int row, float quantity);
    void Set_Unit_Price(int row, Money price);
    void Remove_Line(int row);
    void Set_Ticked(int row, bool ticked);
    bool Any_Ticked() const;
    // Copies the ticked lines into the buffer (also from a read-only grid).
    void Copy_Checked_Lines();
    bool Can_Paste() const { return m_editable && !m_buffer.empty(); }
    // Appends the buffered lines with their identifiers, each recalculated at the item's ratio
    // under the VAT index.
    void Paste_Lines();

    // Shows the stored lines of a fiche, mirrors left out. An editable grid recalculates them
    // at the items' ratios; a read-only one shows the stored amounts.
    void Load_StockDetails(long fiche, bool editable);
    // Rewrites the fiche's lines. `operand` +1 or -1: one row per line in `warehouse`;
    // 0: a transfer, each line -1 in `warehouse` followed by its mirror +1 in
    // `mirrorWarehouse`. Returns the header totals of the lines written. Inside a transaction
    // on the server the rows are held for the next round trip (Database::queue).
    Stock_Totals Save_StockDetails(long fiche, int operand, long warehouse, long mirrorWarehouse);

private:
    void Recalculate(Stock_Line& line);
    void Recount();
    void Changed();
    // Re-reads the ratios of the given lines' items under the VAT index in one statement.
    void Refresh_Ratios(size_t from);
    Stock_Line& At(int row) { return m_lines.at(size_t(row)); }

    Database* m_db;
    int m_rank = 0;
    int m_vatIndex = 0;
    bool m_editable = false;
    bool m_freshRatios = false; // the lines were just loaded with the ratios of the index
    Money m_total;
    std::vector<Stock_Line> m_lines;
    std::vector<Stock_Line> m_buffer;
};
