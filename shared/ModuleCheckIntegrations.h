#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

class Database;

// The operation journal (TRNSCONTROL) of the multi-statement saves, its recovery pass and the
// start-up clean-up of rows that lost their header. Saves that use the journal run inside one
// database transaction together with their journal row, so that a cut-off save leaves nothing
// behind; the recovery pass still repairs what rows left open by other means point to.
// Used on the thread that owns the connection.
namespace ModuleCheckIntegrations {

// Operation codes of the journal.
enum Operation : int {
    Order_Save = 2001,
    Order_Postings = 2008,
    Order_Delete = 2099,
    Stock_Fiche_Save = 3001,
    Stock_Fiche_Second = 3008,
    Stock_Fiche_Delete = 3099,
    Cash_Entry_Save = 4001,
    Cash_Entry_Delete = 4099,
    Voucher_Remove = 9998,
    Account_Change = 9999,
};

// Opens a journal row (now, operation, operand, not handled), time in milliseconds. A row of
// the same pair begun in the same millisecond is not written twice. Errors pass to the
// caller's save.
void Begin_Operation(Database& db, int operation, long operand, const QDateTime& now = QDateTime::currentDateTime());
// Deletes every journal row of the pair, handled or not.
void End_Operation(Database& db, int operation, long operand);
// Operations begun and ended inside one transaction leave no journal row to anyone: their net
// effect is only End_Operation's, for each of `operations`, done here in one statement, held
// for the next round trip inside a transaction (Database::queue).
void End_Operations(Database& db, std::initializer_list<int> operations, long operand);

// The routines of the books that the recovery pass calls. They run inside the transaction
// of the pair they repair.
class Recovery_Books
{
public:
    virtual ~Recovery_Books() = default;
    // Recomputes a customer's totals from the vouchers.
    virtual void Update_Customer_Totals(Database& db, long customer) = 0;
};

// What the recovery pass did for one journal pair.
struct Recovery_Action {
    enum Kind { Marked, Customer_Totals, Voucher_Deleted };
    int operation = 0;
    long operand = 0;
    Kind kind = Marked;
    long target = 0; // the customer or the voucher
};

// The recovery pass: takes the pairs of the open journal rows older than two minutes before
// `now`, in time order, repairs what each code allows (customer totals through `books`,
// unbalanced and half-removed vouchers deleted here) and marks every row of the pair handled,
// one transaction per pair. Without books the totals are only reported (action and `log`).
// Handled rows older than 30 days are removed. Returns one action per repaired or marked pair.
std::vector<Recovery_Action> Recover_Operations(Database& db, const QDateTime& now, Recovery_Books* books,
                                                const std::function<void(const QString&)>& log = {});

// Counts the main window's timer ticks: the recovery pass runs on the 601st tick and on every
// 601st tick after it.
class Recovery_Timer
{
public:
    using Clock = std::function<QDateTime()>;
    explicit Recovery_Timer(Clock clock = [] { return QDateTime::currentDateTime(); }) : m_clock(std::move(clock)) {}

    // One tick; runs the pass when due and returns true then.
    bool Check_Transactions(Database& db, Recovery_Books* books, const std::function<void(const QString&)>& log = {});

private:
    Clock m_clock;
    int m_counter = 0;
};

// Deletes order vouchers whose order is gone, order lines without header and stock lines
// without header, in one transaction. A save in progress holds its rows in its own open
// transaction, invisible here, so its lines are never taken for orphans.
// Only the keys that the orphan watch collected since the last clean-up are checked, so that
// the time does not grow with the tables; after the watch was (re)made, or while it cannot
// be made, the whole tables are.
void Clean_Orphan_Rows(Database& db);

// The orphan watch: the table ORPHANWATCH and the triggers of the order and stock tables that
// note every key whose lines or order vouchers may have lost their header (any program's
// writes, inside the database). Made, or made again when a trigger is missing (a table
// rebuilt by the layout check loses its triggers), under its own database lock; the next
// clean-up then checks the whole tables. False when it could not be made now (another
// program holds one of the tables in an open transaction, or the statements failed).
bool Watch_Orphans(Database& db);

} // namespace ModuleCheckIntegrations
