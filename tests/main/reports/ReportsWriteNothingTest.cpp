/*
 * Runs the catalogue's reports and the dashboard's loaders over a filled database and checks that
 * they leave it as it was. SetUp lays out the rows, dump() turns the database into sorted text,
 * and changes() lists the rows that differ between two dumps. The test takes a dump, runs each
 * report through ReportCentreLogic under its options and a set of filter choices, and compares the
 * database after each report with the dump before it. MonitorLogic then loads its pages, and the
 * result is compared with the first dump. A refused run would write nothing either, so each report
 * run must also end as Done.
 */
#include "JournalVoucher.h"
#include "MonitorLogic.h"
#include "ReportCatalogue.h"
#include "ReportCentreLogic.h"
#include "ReportsFixture.h"

#include <QSqlRecord>
#include <functional>
#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace {

// The order book of ReportsFixture with what the other reports read besides: two pseudo
// customers and stored ordering figures that the orders do not give, stock fiches of every
// kind in two warehouses, journal lines of customers, cash and tax, deposits, telephone
// numbers and a collecting employee.
class ReportsWriteNothing : public ReportsFixture
{
protected:
    // Must run the base SetUp first, as the rows here refer to customers, items, orders and
    // employees that ReportsFixture is expected to hold, such as customer 101 and order 1.
    void SetUp() override
    {
        ReportsFixture::SetUp();
        // A skip inside the base SetUp leaves only that function, so without this check the
        // inserts below would still run for a skipped test.
        if (IsSkipped())
            return;
        const SqlDialect& d = db().dialect();
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Record_Type, "
                                    "CST_Last_Action_Date, CST_Avg_Ordering_Trend) VALUES (?, 'SYS1', 'Elden Satış', 3, ?, 0), "
                                    "(?, 'SYS2', 'Masa Servis', 3, ?, 0)"),
                     {qlonglong(900), d.bindDate(kDay), qlonglong(901), d.bindDate(kDay.addDays(-2))});
        // Figures the orders would not give: a report that recomputes and stores them changes these.
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Last_Action_Date = ?, CST_Avg_Ordering_Trend = 42 "
                                    "WHERE CST_Sequence = 101"),
                     {d.bindDate(QDate(2025, 1, 1))});
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                    "VALUES (101, 1, '5550001122')"));
        db().execute(QStringLiteral("INSERT INTO IDEPOSITS (IDP_Customer_Sequence, IDP_Item_Sequence, IDP_Carried_Deposit) "
                                    "VALUES (101, 2, 2)"));
        db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Can_Toll_Collect = ? WHERE EMP_Sequence = 5"),
                     {SqlDialect::bindBool(true)});
        // Clears whatever warehouses are there, so that keys 1 and 2 are free for the insert that
        // follows.
        db().execute(QStringLiteral("DELETE FROM WAREHOUSES"));
        db().execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description) VALUES (1, 'Ana'), (2, 'Şube')"));
        // Count, entry, exit, sale to a customer, transfer, return.
        fiche(11, 8, kDay.addDays(-5), 1, 0, 0, {{1, 10, 1, 1}, {2, 4.5, 1, 1}});
        // Item 1 enters both warehouses, 10 into the first by the count and 6 into the second
        // here, so reports split by warehouse have figures on both sides.
        fiche(12, 2, kDay.addDays(-1), 2, 0, 0, {{1, 6, 1, 2}, {3, 2.5, 1, 2}});
        fiche(13, 1, kDay, 0, 1, 0, {{1, 3, -1, 1}});
        fiche(14, 0, kDay, 0, 1, 101, {{1, 2, -1, 1}, {2, 1, -1, 1}});
        // A transfer takes two lines for one quantity: 1 out of warehouse 1 with operand -1 and 1
        // into warehouse 2 with operand 1, so the stock over both stays the same.
        fiche(15, 9, kDay, 2, 1, 0, {{1, 1, -1, 1}, {1, 1, 1, 2}});
        fiche(16, 3, kDay, 1, 0, 102, {{3, 1, 1, 1}});
        // Ties order 1 to the sale fiche 14, which was written for the same customer 101, so that
        // a report following this column finds a fiche.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Stock_Fiche = 14 WHERE ORH_Sequence = 1"));
        // A sale in three lines that balance: 100 owed by customer 101 against 10 of tax and 90 of
        // income.
        journal(1, kDay, "ORDERS", 1, {{"120", 100, 0, "CUSTOMER", 101, 0, 0}, {"391", 0, 10, "TAX_ACCOUNT", 0, 0, 0},
                                       {"600", 0, 90, "", 0, 0, 0}});
        journal(2, kDay, "CASH", 2, {{"100", 40, 0, "CASH", 0, 1, 0}, {"120", 0, 40, "CUSTOMER", 101, 1, 0}});
        // Money going out: 15 leaves the cash account on the credit side, against 15 on the debit
        // side. Both lines carry operation 5 and payment type 1, unlike the voucher before, which
        // has operation 1 and payment type 0.
        journal(3, kDay, "CASH", 3, {{"100", 0, 15, "CASH", 5, 5, 1}, {"770", 15, 0, "", 0, 5, 1}});
        journal(4, kDay.addDays(-1), "STOCKS", 14, {{"120", 12, 0, "CUSTOMER", 101, 0, 0},
                                                   {"191", 2, 0, "TAX_ACCOUNT", 0, 0, 0}});
    }

    // One stock line. The quantity is given without a sign and the direction comes from operand, 1
    // for in and -1 for out; warehouse is the one whose stock the line moves.
    struct Fiche_Line {
        long item;
        double quantity;
        int operand;
        long warehouse;
    };
    // Writes one fiche header and its lines by plain SQL. An inlet, outlet or account of 0 stands
    // for none. The header's total is made from the key and not from the lines, so fiche 11 has a
    // total of 11 whatever it contains.
    void fiche(long key, int type, const QDate& day, long inlet, long outlet, long account,
               const std::vector<Fiche_Line>& lines)
    {
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Action_Date, STH_Inlet_WareHouse, "
                                    "STH_Outlet_WareHouse, STH_Account, STH_Grand_Total, STH_Total_VAT) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {qlonglong(key), type, db().dialect().bindDateTime(QDateTime(day, QTime(12, 0))), qlonglong(inlet),
                      qlonglong(outlet), qlonglong(account), M(int(key)).toVariant(), M(1).toVariant()});
        // Line numbers start again at 1 for each fiche. The unit price is fixed at 10, so a
        // quantity of 4.5 gives a line total of 45; the tax of 1 and the ratio of 8 are fixed too
        // and do not follow from the price.
        int sub = 0;
        for (const Fiche_Line& l : lines)
            db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, "
                                        "STD_Quantity, STD_Operand, STD_WareHouse, STD_Unit_Price, STD_Total_Price, "
                                        "STD_Total_VAT, STD_VAT_Ratio) VALUES (?, ?, ?, ?, ?, ?, 10, ?, 1, 8)"),
                         {qlonglong(key), ++sub, qlonglong(l.item), l.quantity, l.operand, qlonglong(l.warehouse),
                          Money::fromDouble(10 * l.quantity).toVariant()});
    }
    // One journal line in short form. Debit and credit are whole amounts with the unused side at
    // 0, and relevant with relevantId names the record behind the line, or "" and 0 if there is
    // none.
    struct Journal_Line {
        const char* account;
        int debit, credit;
        const char* relevant;
        long relevantId;
        int operation, payType;
    };
    // Builds a voucher from the short lines and stores it through JournalVoucher::Write rather
    // than by SQL, so the rows have the shape the program itself gives them. Source and number
    // name the record the voucher came from, such as STOCKS 14 for the sale fiche above.
    void journal(long voucher, const QDate& day, const char* source, long number, const std::vector<Journal_Line>& lines)
    {
        JournalVoucher::Head h;
        h.Sequence = voucher;
        h.Date = db().dialect().bindDate(day);
        h.Voucher_Type = QStringLiteral("X");
        h.Source_Record_Type = QString::fromLatin1(source);
        h.Source_Record_Sequence = number;
        std::vector<JournalVoucher::Line> out;
        for (const Journal_Line& l : lines) {
            JournalVoucher::Line j;
            j.Account = QString::fromLatin1(l.account);
            j.Debit = M(l.debit);
            j.Credit = M(l.credit);
            // The text carries the voucher's number, so a row shown as changed can be traced to
            // its voucher.
            j.Statement = QStringLiteral("Satır %1").arg(voucher);
            j.Relevant_Type = QString::fromLatin1(l.relevant);
            j.Relevant_ID = l.relevantId;
            j.Operation = l.operation;
            j.Payment_Type = l.payType;
            out.push_back(j);
        }
        JournalVoucher::Write(db(), h, out);
    }

    using Dump = std::map<QString, std::vector<QString>>;

    // Every table's rows as text, sorted, and the connection's temporary tables: all that the
    // database holds for this connection.
    Dump dump()
    {
        // Table names are put in capitals because the test looks tables up as STOCKS_D and
        // VOUCHERS, whatever case the engine reports them in. An empty table still gets an entry,
        // with no rows.
        Dump out;
        for (const QString& table : db().dialect().tableNames(db().qdb())) {
            std::vector<QString>& rows = out[table.toUpper()];
            db().forEachRow(QStringLiteral("SELECT * FROM ") + table, {}, [&](const QSqlQuery& q) {
                QStringList cells;
                const QSqlRecord record = q.record();
                for (int c = 0; c < record.count(); ++c) {
                    const QVariant v = q.value(c);
                    // Null gets a text of its own, as toString() would give the same empty text
                    // for null and for an empty string and hide a change from one to the other.
                    // Bytes are written as hex, since reading them as text could make different
                    // values look alike.
                    cells << (v.isNull()                                  ? QStringLiteral("<null>")
                              : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                      : v.toString());
                }
                rows.push_back(cells.join(QLatin1Char('|')));
            });
            // A SELECT without ORDER BY promises no order, so two reads of the same rows could
            // differ. The set_difference calls in changes() also need sorted input.
            std::sort(rows.begin(), rows.end());
        }
        // Temporary tables are listed by name only, through the catalogue of the engine under
        // test. With none on this connection the query gives no rows and the entry is not created.
        const QString temporary = GetParam() == Engine::Sqlite
                                      ? QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'table'")
                                      : QStringLiteral("SELECT relname FROM pg_class WHERE relnamespace = pg_my_temp_schema()");
        db().forEachRow(temporary, {}, [&](const QSqlQuery& q) { out[QStringLiteral("(temporary)")].push_back(q.value(0).toString()); });
        return out;
    }

    // The rows that one side has and the other not, per table; empty when both are the same.
    static std::string changes(const Dump& before, const Dump& after)
    {
        // The names of both sides are joined first, so that a table found in only one dump is
        // compared too, with the other side taken as empty.
        std::set<QString> tables;
        for (const auto* d : {&before, &after})
            for (const auto& entry : *d)
                tables.insert(entry.first);
        QString out;
        const std::vector<QString> none;
        for (const QString& table : tables) {
            // Both arms are const vectors that outlive the loop, so the reference binds to one of
            // them without copying a table's rows.
            const auto& was = before.count(table) ? before.at(table) : none;
            const auto& is = after.count(table) ? after.at(table) : none;
            std::vector<QString> gone, come;
            // Equal rows are counted, not merged: a row held twice before and once after is
            // reported as gone once. A changed row appears twice, with its old text after a minus
            // and its new text after a plus.
            std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(gone));
            std::set_difference(is.begin(), is.end(), was.begin(), was.end(), std::back_inserter(come));
            for (const QString& row : gone)
                out += table + QStringLiteral(" - ") + row + QLatin1Char('\n');
            for (const QString& row : come)
                out += table + QStringLiteral(" + ") + row + QLatin1Char('\n');
        }
        return out.toStdString();
    }

    // What a user gives: a period around the whole book, a customer, an item, a warehouse.
    ReportFilters userFilters(int code)
    {
        // Starts from the fixture's filters for the code and widens them, so that the reports meet
        // data instead of an empty period. Today is set 20 days after kDay, still inside the
        // period of 30 days either way.
        ReportFilters f = filters(code);
        f.min = kDay.addDays(-30);
        f.max = kDay.addDays(30);
        f.min2 = f.min;
        f.max2 = f.max;
        f.today = kDay.addDays(20);
        f.customer = 101;
        // Reports 501 and 502 get a range of item codes, the others one code. The lookup functions
        // give a fixed name for any code, so parsing needs no query.
        const bool range = code == 501 || code == 502;
        f.item = range ? StockCodeExpression::Parse_Multi(QStringLiteral("A1-P1"))
                       : StockCodeExpression::Parse_Single(QStringLiteral("P1"),
                                                           [](const QString&) { return std::optional<QString>(QStringLiteral("Pide")); });
        f.moreItems[0] = StockCodeExpression::Parse_Single(QStringLiteral("A1"),
                                                           [](const QString&) { return std::optional<QString>(QStringLiteral("Ayran")); });
        f.moreItems[1] = StockCodeExpression::Parse_Single(QStringLiteral("K1"),
                                                           [](const QString&) { return std::optional<QString>(QStringLiteral("Kola")); });
        f.payTypeNames = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı")};
        f.quantityCaptions = {QStringLiteral("Adet"), QStringLiteral("Porsiyon")};
        f.checks = {true, true, true};
        return f;
    }
};

TEST_P(ReportsWriteNothing, EveryReportOfTheTreeAndTheDashboardLeaveTheDatabaseAsItWas)
{
    const auto before = dump();
    // Guards against an empty proof: if dump() read no rows, any two dumps would be equal and the
    // comparisons below would pass.
    ASSERT_FALSE(before.at(QStringLiteral("STOCKS_D")).empty());
    ASSERT_FALSE(before.at(QStringLiteral("VOUCHERS")).empty());

    // The option groups a report offers, and the other choices of its panel.
    const std::map<int, int> options{{106, 5}, {107, 3}, {301, 6}, {302, 2}, {501, 3}, {502, 3}};
    // Each entry changes a fresh set of filters, so choices do not add up from one run to the
    // next. The first changes nothing and runs the filters as userFilters made them.
    const std::vector<std::pair<const char*, std::function<void(ReportFilters&)>>> choices{
        {"as given", [](ReportFilters&) {}},
        {"open", [](ReportFilters& f) { f.status = 1; }},
        {"delivered", [](ReportFilters& f) { f.status = 2; }},
        {"cancelled", [](ReportFilters& f) { f.status = 3; }},
        {"by target date", [](ReportFilters& f) { f.dateBasis = 1; }},
        {"debit balances, periodic", [](ReportFilters& f) { f.accountMode = 1; f.periodic = true; }},
        {"credit balances", [](ReportFilters& f) { f.accountMode = 2; }},
        {"courier and region", [](ReportFilters& f) { f.courierKey = QStringLiteral("005"); f.regionCode = QStringLiteral("R1"); }},
        {"no courier", [](ReportFilters& f) { f.courierKey = QStringLiteral("000"); }},
        {"telephone orders", [](ReportFilters& f) { f.orderSourceKey = QStringLiteral("1"); }},
        {"mass dispatch", [](ReportFilters& f) { f.massDispatchMode = true; f.groupKey = QStringLiteral("001"); }},
        {"one warehouse, exits", [](ReportFilters& f) { f.warehouseKey = QStringLiteral("001"); f.ficheTypeKey = QStringLiteral("01"); }},
        {"central cash box, collections", [](ReportFilters& f) { f.cashBoxKey = QStringLiteral("00"); f.operationKey = QStringLiteral("01"); }},
        {"nothing ticked", [](ReportFilters& f) { f.checks = {false, false, false}; }},
    };
    int runs = 0;
    // Holds the state after the report before. It moves on after a difference as well, so a write
    // is charged to one report and not to those that follow.
    Dump last = before;
    for (const ReportCatalogue::Group& group : ReportCatalogue::Groups())
        for (const ReportCatalogue::Report& report : group.reports) {
            // A report missing from the options map runs once, with option 0.
            for (int option = 0; option < (options.count(report.code) ? options.at(report.code) : 1); ++option)
                for (const auto& [name, choose] : choices) {
                    ReportFilters f = userFilters(report.code);
                    f.option = option;
                    choose(f);
                    ReportCentreLogic logic;
                    const auto result = logic.Run_Report(db(), f);
                    // A run that is refused writes nothing and would pass the comparison without
                    // having tested anything, so its status is checked as well.
                    EXPECT_EQ(result.status, ReportCentreLogic::Run_Result::Done)
                        << report.code << " option " << option << ", " << name << ": " << result.message.toStdString();
                    ++runs;
                }
            // Each report against the state before it, so that one that writes is named alone.
            const Dump now = dump();
            EXPECT_EQ(changes(last, now), "") << report.code << " " << report.title.toStdString() << " wrote";
            last = now;
        }
    // Catches a report or option that drops out of the loops unseen. 22 reports run 14 choices
    // each, and the second brackets hold the options beyond the first: 106 has 5 and so adds 4.
    // Together that is 38 times 14, or 532 runs. A new report, option or choice must be entered
    // here.
    EXPECT_EQ(runs, 22 * 14 + (4 + 2 + 5 + 1 + 2 + 2) * 14);

    // The dashboard's pages, every period.
    MonitorLogic::Environment env;
    env.Db = &db();
    // The clock is fixed to the day of the test data, so the periods counted from today contain
    // the orders whenever the test runs.
    env.Today = [] { return kDay; };
    MonitorLogic monitor(env);
    for (int period = 0; period < 4; ++period) {
        monitor.Load_Daily_Orders(period);
        monitor.Load_Product_Orders(period);
        monitor.Load_Region_Orders(period);
        monitor.Load_Courier_Table(period);
    }
    monitor.Load_Stock_Figures(monitor.Load_Stock_Items());
    monitor.Load_Warehouses();
    // Compared with the first dump, not the last one, so the final check covers the reports and
    // the dashboard together.
    EXPECT_EQ(changes(before, dump()), "") << "the dashboard wrote";
}

ORDOLIN_ENGINE_TESTS(ReportsWriteNothing);

} // namespace
