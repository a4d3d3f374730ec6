#pragma once

#include "HeldTransaction.h"
#include "MassDispatchServiceAccount.h"
#include "Money.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

class Database;

// The making of one mass dispatch without its window: the groups and open orders to choose
// from, the item totals of the ticked orders, the couriers, and "Uygula", which writes the
// transfer fiche, the dispatch header and the orders' assignment in one transaction.
// QtCore/QtSql only; used on the thread that owns the connection. Reads throw DbError;
// Apply returns its failure as a value.
class MDispatchCreateLogic
{
public:
    // The marker of the group filter while no group is ticked: the order list stays empty.
    static constexpr char kListNothing[] = "LIST-NOTHING";
    // A header written by "Uygula" is 3 until the window is closed with "KAPAT".
    static constexpr int kUnconfirmed = 3;
    // The event of an order put into a dispatch, for the routers.
    static constexpr int kOrderChanged = 4;

    struct Item {
        long Sequence = 0;
        QString User_Code;
        QString Description;
        int Unit = 0;
        Money Price;       // ITM_Price_Rank_1
        double Vat_Ratio = 0;
        bool Vat_Included = false;
        double Quantity = 0; // the sums of the ticked orders' lines
        Money Total_VAT;
        Money Total_Price;
    };
    struct Group_Entry {
        long Sequence = 0;
        QString Description;
    };
    enum class Basis { Order_Date, Target_Date };
    struct Filter {
        std::vector<long> Groups; // ticked, in list order; none: nothing is listed
        QDate From, To;
        Basis Date_Basis = Basis::Order_Date;
        bool Skip_Empty = true;   // orders without lines stay out
    };
    struct Order_Entry {
        long Sequence = 0;
        int Status = 0;
        QString Time_Text;  // "Bugün-   14:05" or the short date, three blanks and the time
        QString Customer;   // subscriber code, a blank, name
        QString Region;
        QString Group;      // the dispatch group's name, only for an order that has a courier
        Money Grand_Total;
    };
    struct Order_List {
        std::vector<Order_Entry> Entries;
        bool Rows_Found = false; // the query found rows (also when all were left out)
    };
    struct Courier {
        long Sequence = 0;
        QString Key;  // "000" form
        QString Text; // the name, with the service account in brackets when it has one
    };
    struct Apply_Request {
        long Courier = 0;
        long Inlet_WareHouse = 0;  // where the goods enter: the vehicle
        long Outlet_WareHouse = 0; // where they leave
        long Operator = 0;
        QDate Today;
        std::vector<long> Orders;  // the ticked orders, in list order
        bool Integration = false;  // the service integration: each order is routed as changed
    };
    enum class Outcome { Applied, Taken, Failed };
    struct Apply_Result {
        Outcome Status = Outcome::Failed;
        long Dispatch = 0;
        long Fiche = 0;
        QString Message; // the database's reason with Failed
    };

    // `routing` receives the events of a dispatch once it is committed; `statementHook` is
    // called with the running number of each statement of "Uygula" (tests break it there).
    explicit MDispatchCreateLogic(Database& db, Held_Transaction::Routing routing = {},
                                  std::function<void(int)> statementHook = {});

    // The items that are not passive, with zero totals, by number.
    void Load_Items();
    const std::vector<Item>& Items() const { return m_items; }
    std::vector<Group_Entry> Load_MdGroup_List();

    // "AND ((ORH_MDP_Group = ?) OR (…)) " with the groups appended to `binds`, or the marker.
    static QString Group_Filter(const std::vector<long>& groups, QVariantList& binds);
    // The list text of an order's time.
    static QString Time_Text(const QDate& date, int hour, int minute, const QDate& today);

    // The open orders of the groups and dates that belong to no dispatch, newest first.
    Order_List Prepare_Order_List(const Filter& filter, const QDate& today);
    // Sets the items' totals to the sums of the orders' lines, in one read; lines of passive
    // items count nothing. True when a line was added.
    bool Recount(const std::vector<long>& orders);
    // Open orders of the dates without a dispatch group (orders without lines left out under
    // the filter's rule): they block the step to the second page.
    std::vector<long> Ungrouped_Orders(const Filter& filter);

    // Every employee; the service account beside the name when the integration is on.
    std::vector<Courier> Couriers(bool integration, const Service_Account_Lookup& lookup);
    // The courier's warehouse; nothing for a missing employee.
    std::optional<long> Courier_Warehouse(long employee);

    // Takes the dispatch number and the fiche key from the key counters, then writes the
    // transfer fiche of the orders' items (recounted inside), the header at status 3 and the
    // assignment of every order, in one transaction. An order that is no longer new and
    // undispatched rolls everything back (Taken). Events go out only after the commit.
    Apply_Result Apply(const Apply_Request& request);
    // "KAPAT" without a rejection: the dispatch becomes 0. Only a header still at 3 changes.
    void Confirm(long dispatch);

    static QString Dispatch_Name(long dispatch) { return QStringLiteral("TOPLU-SEVK-") + QString::number(dispatch); }

private:
    QString dateClauses(const Filter& filter, QVariantList& binds) const;
    bool hasLines(long order);
    void statement();

    Database& m_db;
    Held_Transaction::Routing m_routing;
    Held_Transaction m_tx;
    std::vector<Item> m_items;
    QHash<long, size_t> m_itemIndex;
};
