#pragma once

#include <optional>
#include <vector>

class Database;

// The deletion of one mass dispatch without its window. QtCore/QtSql only; used on the thread
// that owns the connection. Reads throw DbError; Delete_Dispatch returns its outcome.
class MDispatchDeleteLogic
{
public:
    struct Dispatch {
        int Status = 0;
        long Fiche = 0;
    };
    enum class Outcome {
        Deleted,
        Gone,          // no such dispatch (deleted elsewhere): nothing to do
        Not_Deletable, // status 1 or 2
        Closed_Orders, // an order was delivered or cancelled meanwhile: nothing changed
        Failed,        // the database refused; rolled back
    };

    // Orders at 8 and above are delivered or cancelled.
    static constexpr int kClosed = 8;

    explicit MDispatchDeleteLogic(Database& db) : m_db(db) {}

    std::optional<Dispatch> Read_Dispatch(long dispatch);
    static bool Deletable(int status) { return status == 0 || status == 3; }
    // The orders that the web service has already taken (status above 0), by number.
    std::vector<long> Withdrawal_Orders(long dispatch);
    // In one transaction: reads the dispatch and counts its orders again; with none delivered
    // or cancelled, the orders become new and unassigned, and the fiche and the header go.
    Outcome Delete_Dispatch(long dispatch);

private:
    Database& m_db;
};
