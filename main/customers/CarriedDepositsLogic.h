#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

class Database;

namespace ModuleLocalization {
struct Localization;
}

// The deposit items of one customer as the "Gelişmiş" page shows them: the carried and sold
// quantities the operator types (stored in IDEPOSITS) and what the delivered orders sent and
// took back. Needs QtCore/QtSql only; used on the thread that owns the connection. Database
// errors throw DbError to the caller.
class CarriedDepositsLogic
{
public:
    // Grid columns.
    enum Column {
        Col_Picture = 0,
        Col_Item = 1,
        Col_Carried = 2,
        Col_Sold = 3,
        Col_Sent = 4,
        Col_Empties = 5,
        Col_Balance = 6,
        Col_Unit = 7,
        Col_Count = 8,
    };

    // Containers on loan from the carried quantity and the delivered orders' sums: sent is the
    // carried quantity plus what went out, also when nothing went out, so that the card and
    // the history's tracking list agree.
    struct Figures {
        double Sent = 0;
        double Empties = 0;
        double Balance = 0;
        bool Shown = false; // false: the three cells show "-"
    };
    static Figures Deposit_Figures(double carried, double delivered, double returned);

    struct Row {
        long Item = 0;
        QString Text; // "code - description"
        QString User_Code;
        QString Description;
        bool Stored = false; // the customer has an IDEPOSITS row for the item
        int Unit = 0;
        double Carried = 0;
        double Sold = 0;
        double Delivered = 0; // sum of the first quantity of delivered lines
        double Returned = 0;  // sum of the second
    };

    CarriedDepositsLogic(Database& db, const ModuleLocalization::Localization* profile, QLocale locale);

    // The two statements of a load (items with their stored values, delivered sums), each
    // with the customer as its one bound value.
    static QStringList Statements();
    // Fills the rows for a customer; -1 or 0 for a card without a customer yet.
    void Load_Carried_Deposits(long customer);
    // Forgets the grid: a card that loads or clears a customer holds no deposit rows until the
    // page is opened again, so a save never writes a grid shown for another customer.
    void Reset();
    // The operator left a cell of column 2 or 3: its value (letters count 0) is kept and the
    // grid is marked touched. Other columns are not editable.
    void Set_Cell(int row, int column, const QString& text);
    QString Cell_Text(int row, int column) const;
    // Rewrites the customer's IDEPOSITS rows from the grid when it was touched and belongs to
    // `sequence` (or to a new card, which `sequence` now names). Runs in the caller's
    // transaction. Rows with a carried or a sold quantity are stored.
    void Save_Carried_Deposits(long sequence);

    const std::vector<Row>& rows() const { return m_rows; }
    bool Is_Loaded() const { return m_loaded; }
    long Deposits_Customer = -1;
    bool Deposits_Touched = false;

    // A quantity in a unit's format with the decimal comma, keeping decimals the format does not show.
    QString Quantity_Text(double value, int unit) const;

private:
    Database& m_db;
    const ModuleLocalization::Localization* m_profile;
    QLocale m_locale;
    std::vector<Row> m_rows;
    bool m_loaded = false;
};
