#pragma once

#include "CarriedDepositsLogic.h"
#include "Money.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

class Database;

namespace ModuleLocalization {
struct Localization;
}

// The card's read-only pages about its customer: the five history lists (calls, orders,
// account statement, item totals, deposit tracking), their spreadsheet export and the
// analysis figures with the percentages of its gauges. The lists come as plain cell tables
// that the card's grids show. Needs QtCore/QtSql only; used on the thread that owns the
// connection. Database errors throw DbError to the caller.
class CustomerHistoryLogic
{
public:
    enum class Align { Left, Centre, Right };
    enum class Picture { None, Up, Down, Cancel };
    enum class Row_Kind { Data, Separator, Totals };
    // What a cell holds, for the export: text, or a number or day written as a typed cell.
    enum class Value_Kind {
        Text,
        Count,         // a whole number: a row number, an order number, a count
        Amount,        // money
        Balance,       // a running balance, credit marked "(A)"
        Final_Balance, // the closing balance, debit marked "B", credit "(A)"
        Quantity,
        Date,
    };

    struct Cell {
        QString Text;
        Value_Kind Kind = Value_Kind::Text;
        double Number = 0; // of every kind but Text and Date
        QDate Day;         // of Date
        Align Alignment = Align::Left;
        bool Bold = false;
        bool Link = false;      // blue and underlined: an order number
        quint32 Back = 0;       // #RRGGBB, 0 for the grid's own
        Picture Image = Picture::None;
    };
    struct Row {
        Row_Kind Kind = Row_Kind::Data;
        std::vector<Cell> Cells;
    };
    // Row 0 (the captions) and row 1 (the separator) are not in Rows.
    struct Grid {
        QStringList Captions;       // column 0 included (empty)
        std::vector<double> Shares; // of columns 1 to n
        std::vector<Row> Rows;
        // Columns whose numbers open an order.
        int Link_Column = -1;
    };

    struct Environment {
        const ModuleLocalization::Localization* Profile = nullptr;
        int Application_Style_Index = 0;
        QLocale Locale;
    };

    CustomerHistoryLogic(Database& db, Environment env);

    static Grid Empty_Grid(int tab);
    // The statements a list runs, each with the customer as its one bound value.
    static QStringList Statements(int tab);
    Grid Load_Customer_Calls(long customer);
    Grid Load_Customer_Orders(long customer);
    Grid Load_Customer_Statement(long customer);
    Grid Load_Item_Totals(long customer);
    Grid Load_Deposit_Tracking(long customer);
    // The list of a history tab 0 to 4.
    Grid Load(int tab, long customer);

    // The order a clicked cell names: the number its text begins with, 0 when none or when it
    // does not fit 32 bits.
    static long Order_Link(const QString& text);

    // Writes the grid with its caption and separator rows into a new workbook: captions bold,
    // numbers as number cells and days as date cells in one sheet format per kind (amounts
    // "#,##0.00", quantities "#,##0.000", counts "0", days "dd.mm.yyyy", balances with their
    // "B" and "(A)" marks), every other cell as text. False with the reason when the file cannot
    // be written.
    static bool Export_Grid(const Grid& grid, const QString& path, QString* error = nullptr);

    struct Analysis_Row {
        QString Caption;
        bool Bold = false;
        QString Value;
        QString Suffix;
    };
    struct Figures {
        std::vector<Analysis_Row> Rows;
        qint32 Collection_Success = 100; // percent; may pass 100
        qint32 Cancel_Tendency = 0;
    };
    // The figures of page 4. The balance comes from the customer's totals, also without
    // orders; the order dates stay empty then.
    Figures Calculate_Customer_Figures(long customer);
    // Sweep of a gauge's sector in degrees: p × 3.6, ties to even, held within a full turn.
    static int Sweep_Degrees(qint32 percent);
    // The text on a gauge, as the programs write a rate: "%87".
    static QString Gauge_Text(qint32 percent);

    // "#,##0.00B;#,##0.00(A)".
    static QString Final_Balance_Text(Money balance, const QLocale& locale);

private:
    QString quantity(double value, int unit) const;

    Database& m_db;
    Environment m_env;
};
