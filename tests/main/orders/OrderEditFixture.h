/*
 * Builds a small, fully known order-entry world on top of the base fixture's database and puts an
 * editor with controlled surroundings over it. The setup writes regions, customers, items and
 * options through short SQL helpers, then creates the editor last, with this object as its routing
 * sink and as the source of its time. What the editor does comes back by two ways: routing calls
 * collect in a list, and its statement hook drives a counter that can also throw at a chosen
 * statement. Tests can compare the tables as text before and after an operation, or count rows.
 */
#pragma once

#include "BooksFixture.h"
#include "Database.h"
#include "OrderEditLogic.h"

#include <QSqlRecord>
#include <memory>

// A fresh database per engine with the rows an order editor needs: customers in regions of
// several price ranks, items with six rank prices and options, a courier with a warehouse; an
// editor whose routing sink and clock the test holds.
class OrderEditFixture : public BooksFixture, public Order_Routing_Sink
{
public:
    // One recorded routing call. It is public because the free PrintTo at the end of the file must
    // be able to name it; the defaulted comparison works member by member, so whole event lists
    // can be compared.
    struct Event {
        int code;
        long record;
        int oldStatus;
        int newStatus;
        bool operator==(const Event&) const = default;
    };

protected:
    // Ten minutes before midnight on the last day of April: moving the clock on by ten minutes
    // changes both the day and the month.
    static inline const QDateTime kNow = QDateTime(QDate(2026, 4, 30), QTime(23, 50));
    static constexpr long kAutoAccount = 900;

    void SetUp() override
    {
        // A skip raised in the base setup only leaves that function, so it has to be checked here
        // before rows are written.
        BooksFixture::SetUp();
        if (IsSkipped())
            return;
        region(QStringLiteral("R1"), 2, 0, 3);
        region(QStringLiteral("R2"), 0, 0, 0);
        customerIn(5, QStringLiteral("R1"), 10);
        customerIn(6, QStringLiteral("R2"), 0);
        customerIn(kAutoAccount, QStringLiteral("R2"), 0);
        employee(3, 1);
        rankedItem(11, "S11", {"12.50", "13.00", "14.00", "15.00", "16.00", "17.00"}, 8, false);
        rankedItem(12, "S12", {"20.00", "21.00", "30.00", "0", "0", "0"}, 18, true);
        option(12, 1, 1, 2.0f, QStringLiteral("Ekstra peynir"));
        option(12, 2, 3, 10.0f, QStringLiteral("Büyük boy"));
        option(12, 3, 2, 1.0f, QStringLiteral("Soğansız"));
        now = kNow;
        editor = makeEditor();
    }

    // The lambdas capture this, so an editor must not outlive the fixture. Now reads the member at
    // each call, so assigning a new time also moves the clock of editors that already exist.
    std::unique_ptr<OrderEditLogic> makeEditor(int operatorSequence = 0,
                                               const std::function<void(OrderEditLogic::Environment&)>& adjust = {})
    {
        OrderEditLogic::Environment e;
        e.Db = &db();
        e.Books = env;
        e.Router = this;
        e.Terminal_ID = QStringLiteral("KASA-1");
        e.Auto_Assigned_Account = kAutoAccount;
        e.Operator_Sequence = operatorSequence;
        e.Now = [this] { return now; };
        e.Statement_Hook = [this](int statement) {
            // Counted before the check, so the statement that fails is included. With failAt at 3
            // the hook throws when it is given statement 3; 0 turns failures off. The counter runs
            // on across all editors of one test unless the test resets it.
            ++statements;
            if (failAt > 0 && statement == failAt)
                throw DbError(QStringLiteral("kesildi"));
        };
        // Runs after the defaults are filled in and before the editor is constructed, so a test
        // can replace any of them.
        if (adjust)
            adjust(e);
        auto logic = std::make_unique<OrderEditLogic>(e);
        logic->Ask.Confirm_Delete = [](const QString&) { return true; };
        return logic;
    }

    void Message_Routing(int code, long record, int oldStatus, int newStatus) override
    {
        events.push_back({code, record, oldStatus, newStatus});
    }

    // Keys are cast to qlonglong because QVariant has no constructor for plain long.
    void region(const QString& code, int priceRange, long defaultItem, long owner)
    {
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Description, RGN_Price_Range, "
                                    "RGN_Default_Item, RGN_Owner_Employee, RGN_MDP_Group) VALUES (?, 0, ?, ?, ?, ?, 0)"),
                     {code, QStringLiteral("Bölge ") + code, priceRange, qlonglong(defaultItem), qlonglong(owner)});
    }
    void customerIn(long key, const QString& regionCode, int discountRatio, long defaultItem = 0)
    {
        // The row must exist first: the UPDATE below would otherwise match nothing and report no
        // error.
        customer(key);
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Region_Code = ?, CST_Discount_Ratio_1 = ?, "
                                    "CST_Default_Item = ?, CST_Distinc_Address = ?, CST_Path_Defination = ? "
                                    "WHERE CST_Sequence = ?"),
                     {regionCode, discountRatio, qlonglong(defaultItem), QStringLiteral("Çiçek Sokak %1").arg(key),
                      QStringLiteral("Köşedeki bina"), qlonglong(key)});
    }
    // Prices must hold exactly six entries. The statement has nine placeholders, filled in order
    // by the code, six prices, the default flag and the key; a shorter list would shift the last
    // two.
    void rankedItem(long key, const char* code, std::initializer_list<const char*> prices, double vat, bool included,
                    bool orderDefault = false)
    {
        item(key, {}, vat, included);
        QVariantList binds = {QString::fromUtf8(code)};
        for (const char* p : prices)
            binds << M(p).toVariant();
        binds << SqlDialect::bindBool(orderDefault) << qlonglong(key);
        db().execute(QStringLiteral("UPDATE ITEMS SET ITM_User_Code = ?, ITM_Price_Rank_1 = ?, ITM_Price_Rank_2 = ?, "
                                    "ITM_Price_Rank_3 = ?, ITM_Price_Rank_4 = ?, ITM_Price_Rank_5 = ?, "
                                    "ITM_Price_Rank_6 = ?, ITM_Order_Default = ?, ITM_Unit = 0 WHERE ITM_Sequence = ?"),
                     binds);
    }
    // The float is widened to double for binding. Values such as 2.0 and 10.0 survive exactly,
    // while 0.1f would arrive as roughly 0.1000000015.
    void option(long itemKey, int k, int procedure, float value, const QString& description)
    {
        db().execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                    "IPR_Procedure, IPR_PriceOrRatio, IPR_Stock_Link) VALUES (?, ?, ?, ?, ?, 0)"),
                     {qlonglong(itemKey), k, description, procedure, double(value)});
    }
    // Option numbers start at 1 and must stay within 1 to 32, since option k is stored at index k
    // - 1. For example, mask({1, 2}) gives "11" followed by thirty zeros.
    static QString mask(std::initializer_list<int> chosen)
    {
        QString m(32, QLatin1Char('0'));
        for (int k : chosen)
            m[k - 1] = QLatin1Char('1');
        return m;
    }

    // A new order of customer 5 (region rank 2, ratio 10): two of S11 and one S12 with two
    // options.
    void enterTypicalOrder()
    {
        editor->Start_New_Order();
        editor->Header.Customer = 5;
        editor->Customer_Selected(5);
        // Passing the current line count addresses the position after the last line. The quantity
        // call below uses index 0, so it relies on the new order starting without lines.
        editor->Lines.Enter_Item(editor->Lines.Count(), QStringLiteral("S11"));
        editor->Lines.Set_Quantity(0, 0, 2);
        editor->Lines.Item_Selected(editor->Lines.Count(), QStringLiteral("S12"), mask({1, 2}));
        editor->Header.Target_Window_Text = QStringLiteral("00-01");
        editor->Header.Note = QStringLiteral("Zile basmayın  ");
    }

    // Every row of the tables an order save or deletion touches, as text, in key order.
    QString snapshot()
    {
        static const char* const kTables[][2] = {
            {"ORDERS_H", "ORH_Sequence"},
            {"ORDERS_D", "ORD_Sequence, ORD_Sub_Sequence"},
            {"OPROPERTIES", "OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence"},
            {"OPAYMENTS", "OPY_Order_Sequence, OPY_PayType"},
            {"VOUCHERS", "VCH_Sequence, VCH_Sub_Sequence"},
            {"STOCKS_H", "STH_Sequence"},
            {"STOCKS_D", "STD_Sequence, STD_Sub_Sequence"},
            {"CUSTOMERS", "CST_Sequence"},
            {"TRNSCONTROL", "TRC_Time, TRC_Operation, TRC_Operand"},
            {"SEQUENCER", "SEQ_Table_Name, SEQ_Seq_Field"},
            {"CALLS", "CAL_Sequence"},
            {"TABLEDEFS", "TBL_Code"},
        };
        QString out;
        for (const auto& t : kTables) {
            QSqlQuery q = db().query(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                         .arg(QLatin1String(t[0]), QLatin1String(t[1])));
            out += QLatin1String(t[0]) + QLatin1Char('\n');
            // Each value ends with a bar and each row with a newline. A null and an empty string
            // both come out as nothing, so a change from one to the other does not show.
            while (q.next()) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    out += r.value(i).toString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }

    // Table and condition are pasted into the SQL text; values belong in binds, matching the
    // question marks in the condition.
    int rows(const char* table, const char* where = "1 = 1", const QVariantList& binds = {})
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(QLatin1String(table), QLatin1String(where)),
                     binds);
    }

    QDateTime now;
    std::unique_ptr<OrderEditLogic> editor;
    std::vector<Event> events;
    int failAt = 0;
    int statements = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace that
// encloses the fixture; failed comparisons then show the four numbers instead of raw bytes.
inline void PrintTo(const OrderEditFixture::Event& e, std::ostream* os)
{
    *os << "{" << e.code << ", " << e.record << ", " << e.oldStatus << ", " << e.newStatus << "}";
}
