#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <set>
#include <vector>

class Database;

// One column of a dashboard graph.
struct Graph_Entry {
    QDate date;        // daily graph
    long item = 0;     // item graph: ITM_Sequence
    QString region;    // region graph: RGN_Code
    QString label;     // first 7 characters of the description
    long count = 0;
    Money amount;
};

// What a graph draws: the entries, how many of them (N), the largest count (C) and amount (A),
// both at least 1, and the label step (k: texts on every k-th column).
struct Graph_Model {
    std::vector<Graph_Entry> entries;
    int n = 0;
    long c = 1;
    Money a = Money::fromInt(1);
    int k = 1;

    // C and A over all entries, then N cut to `maxColumns` (pure).
    static Graph_Model From_Entries(std::vector<Graph_Entry> entries, int maxColumns, int step);
    // The step between the marks of an axis 0..top: a whole number (1, 2, 5, 10, 20, 50 ...)
    // giving at most five steps, so that no mark is written twice or as a fraction ("0 1 2 2 3").
    static long Whole_Step(double top);
    long Count_Step() const { return Whole_Step(double(c)); }
    long Amount_Step() const { return Whole_Step(a.toDouble()); }
};

// One row of the courier table; EMP_Sequence 0 is the row of orders without a courier.
struct Courier_Entry {
    long employee = 0;
    QString name;
    long totalCount = 0, openCount = 0, deliveredCount = 0, cancelledCount = 0;
    Money totalAmount, openAmount, deliveredAmount, cancelledAmount;
    double latitude = 0, longitude = 0;
    bool Has_Position() const { return latitude + longitude > 0; }
};

// The segments of a courier bar in pixels, from the left edge: all orders, delivered plus
// cancelled, delivered. A segment with orders is at least one pixel wide.
struct Courier_Bar {
    double all = 0, closed = 0, delivered = 0;
    static Courier_Bar Scale(long total, long open, long delivered, long cancelled, double width);
};

// The figures of the management dashboard, without widgets: the order graphs, the courier
// table, the quick stock movement and the map link. Used on the thread that owns the
// connection; a failing statement throws DbError except where said otherwise.
class MonitorLogic
{
public:
    struct Environment {
        Database* Db = nullptr;
        std::function<QDate()> Today;     // the machine's date when empty
        long Auto_Assigned_Account = 0;
    };
    explicit MonitorLogic(Environment env);

    static constexpr int kMaxColumns = 14;
    // Days of the order graph periods 0..3 (7, 15, 30, 60) and their label step.
    static int Period_Days(int period);
    static int Label_Step(int period);

    Graph_Model Load_Daily_Orders(int period);
    Graph_Model Load_Product_Orders(int period);
    Graph_Model Load_Region_Orders(int period);

    // Couriers (porters) in key order, then the row without a courier. Periods: 0 today,
    // 1 yesterday, 2 the last 7 days, 3 the last 15 days, today included.
    std::vector<Courier_Entry> Load_Courier_Table(int period);

    // The stock page: at most 250 items by user code, the warehouses, and per item and
    // warehouse the quantities in and out since its last count fiche (all when there is none).
    struct Stock_Item { long item = 0; int unit = 0; QString text; };
    struct Warehouse { long key = 0; QString name; };
    struct Stock_Figure { double in = 0, out = 0; };
    static constexpr int kMaxStockItems = 250;
    std::vector<Stock_Item> Load_Stock_Items();
    std::vector<Warehouse> Load_Warehouses();
    std::set<long> Existing_Items();
    // The user code of an item; false when the item is gone.
    bool Item_Code(long item, QString& code);
    // In and out since the last count per (item, warehouse) of the given items.
    std::map<std::pair<long, long>, Stock_Figure> Load_Stock_Figures(const std::vector<Stock_Item>& items);

    enum class Movement_Result { Written, Bad_Quantity, Same_Warehouse };
    // Writes a one-line stock fiche (two lines for a transfer, type 9) under a new key in one
    // transaction. Types: 2 in, 1 out, 9 transfer from `warehouse2` into `warehouse`, 8 count.
    Movement_Result Save_Stock_Movement(int type, long warehouse, long warehouse2, long item, const QString& itemCode,
                                        const QString& quantityText);
    // The quantity typed (the user's or the C decimal sign); false when it is no number above 0.
    static bool Parse_Quantity(const QString& text, float& quantity);

    // The address of the map page of a courier's last position in `folder`.
    static QUrl Map_Url(const QString& folder, const Courier_Entry& courier, double random);

private:
    QDate today() const;
    Database& db() const { return *m_env.Db; }
    std::vector<Graph_Entry> pairedEntries(const QString& keysSql, const QString& figuresSql, int period, bool byItem);

    Environment m_env;
};
