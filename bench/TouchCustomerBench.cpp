// The point of sale's touch customer screens on 200,000 generated customers with one to three
// numbers each: the list's free-text search (through the folded-text indexes) against its own
// statement run bare (rows stepped through, nothing built), and a card save with six numbers against its statements run bare
// in one transaction. Own and reference take turns round by round; each ratio is
// own / reference, median [min-max].
//
//   bench_touch_customers [sqlite|postgres|both] [--customers N] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "CustomerCardLogic.h"
#include "CustomerListLogic.h"
#include "Database.h"
#include "Interleaved.h"
#include "SchemaBuilder.h"
#include "SqlDialect.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <stdexcept>

namespace {

// Both searches must find something, so the customer count has a practical floor: with 10,000
// customers the name search still matches, but no phone number contains 10012345 and runEngine
// throws.
struct Options {
    long customers = 200000;
    int rounds = 9;
};

using benchdb::out;

// Fills both tables from SQL series, so the rows are made inside the database instead of being
// bound one by one. The inner block ends the transaction before End_Bulk_Rows runs.
void generate(Database& db, const Options& o)
{
    benchdb::Begin_Bulk_Rows(db);
    {
        TransactionScope tx(db);
        // Every 5000th customer gets the name the first search looks for, so 200,000 customers
        // hold 40 matches: customer 10000 becomes "Öz Kardeşler Gıda 10000", customer 10001
        // "Müşteri 10001". The count is filled into the series text before the two strings are
        // joined, so the modulo sign here is never read as a placeholder.
        db.execute(benchdb::Series().arg(o.customers)
                   + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Distinc_Address, "
                                    "CST_Path_Defination, CST_Record_Type, CST_Total_Debit, CST_Total_Credit, "
                                    "CST_Avg_Ordering_Trend, CST_LoyalityId) "
                                    "SELECT i, 'M.' || CAST(i AS VARCHAR(20)), "
                                    "CASE WHEN i % 5000 = 0 THEN 'Öz Kardeşler Gıda ' ELSE 'Müşteri ' END || CAST(i AS VARCHAR(20)), "
                                    "'Atatürk Cad. No ' || CAST(i AS VARCHAR(20)), '', 0, 0, 0, 0, '' FROM n"));
        // Pass 0 gives each customer a number, pass 1 those with i % 3 of 1 or 2, pass 2 those
        // with 2. Customer 5 thus gets 05010000005, 05110000005 and 05210000005, while customer 6
        // gets only the first kind.
        for (int sub = 0; sub < 3; ++sub)
            db.execute(benchdb::Series().arg(o.customers)
                       + QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                        "SELECT i, %1, '05%1' || CAST(10000000 + i AS VARCHAR(20)) FROM n WHERE i % 3 >= %1")
                           .arg(sub));
        tx.commit();
    }
    benchdb::End_Bulk_Rows(db);
}

// Measures one engine on a freshly filled database and adds its rows to the table shared by the
// engines. The searches run first, on the generated data as it stands; the card saves then rewrite
// one customer.
void runEngine(const benchdb::Place& place, const Options& o, bench::RatioTable& table, const QString& engine)
{
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    generate(*db, o);
    // The first term is a lower-case part of the generated names, the second the tail of a single
    // phone number: 10000000 + 12345, customer 12345.
    for (const char* term : {"öz kardeş", "10012345"}) {
        const QString text = QString::fromUtf8(term);
        // Built once outside the timed part, so the reference pays only for running the statement
        // and stepping its rows.
        const CustomerListLogic::Statement statement = CustomerListLogic::Free_Text_Statement(db->dialect(), text);
        size_t entries = 0;
        long rows = 0;
        table.add(bench::Compare((engine + QStringLiteral(": search \"%1\"").arg(text)).toStdString(), o.rounds,
                                 [&] { entries = CustomerListLogic::Load_Customers(*db, text).size(); },
                                 [&] { rows = benchdb::Step_Rows(*db, statement.Sql, statement.Binds); }));
        // A ratio between two empty searches would say nothing, so either side finding no rows
        // stops the run. Both values are those of the last round.
        if (rows == 0 || entries == 0)
            throw std::runtime_error(std::string("nothing found: ") + term);
        out(QStringLiteral("%1: search \"%2\" lists %3 customers of %4 rows").arg(engine, text).arg(entries).arg(rows));
    }

    CustomerCardLogic::Card card;
    card.Name = QStringLiteral("Ayşe Yılmaz");
    card.Address = QStringLiteral("Gül sok. 3");
    card.Region = QStringLiteral(".001");
    for (int i = 0; i < CustomerCardLogic::kPhoneBoxes; ++i)
        card.Phones[size_t(i)] = QStringLiteral("0532 111 22 %1").arg(10 + i);
    const QDate today(2026, 6, 1);
    // 4242 is divisible by 3, so this customer starts with one generated number and has six only
    // after a save.
    const qint32 customer = 4242;
    const QString lock = QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Sequence = ?") + db->dialect().rowLockClause();
    table.add(bench::Compare((engine + QStringLiteral(": card save, six numbers")).toStdString(), o.rounds,
                             [&] { CustomerCardLogic::Save(*db, customer, card, today); },
                             [&] {
                                 TransactionScope tx(*db);
                                 db->query(lock, {qlonglong(customer)}).next();
                                 db->execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = ?, CST_Distinc_Address = ?, "
                                                            "CST_Path_Defination = ?, CST_Region_Code = ?, CST_TV_Price_Rank = ?, "
                                                            "CST_EMail_Address = ?, CST_Notes = ?, CST_LoyalityId = ? "
                                                            "WHERE CST_Sequence = ?"),
                                             {card.Name, card.Address, QString(), card.Region, 1, QString(),
                                              QStringLiteral(" "), QString(), qlonglong(customer)});
                                 // Clears sub-sequences 0 to 5 before the same ones are inserted
                                 // again. Without it, the numbers of the previous round would
                                 // still be there when the new ones arrive.
                                 db->execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence = ? AND "
                                                            "CLI_Sub_Sequence < ?"),
                                             {qlonglong(customer), CustomerCardLogic::kPhoneBoxes});
                                 for (int i = 0; i < CustomerCardLogic::kPhoneBoxes; ++i)
                                     db->execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, "
                                                                "CLI_Phone_Number) VALUES (?, ?, ?)"),
                                                 {qlonglong(customer), i, QStringLiteral("053211122%1").arg(10 + i)});
                                 tx.commit();
                             }));
    // Checked after the timing, on what the last save left behind; leftover or missing numbers
    // make the count differ from six.
    const long numbers = benchdb::Step_Rows(*db, QStringLiteral("SELECT CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = ?"),
                              {qlonglong(customer)});
    if (numbers != CustomerCardLogic::kPhoneBoxes)
        throw std::runtime_error("the card does not keep six numbers");
    out(QStringLiteral("%1: card save keeps %2 numbers; %3").arg(engine).arg(numbers).arg(benchdb::durability(*db)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--customers"), benchdb::Into(o.customers)},
                                                      {QStringLiteral("--rounds"), benchdb::Into(o.rounds)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("touch_customers.db"),
                               [&](benchdb::Place& place, const QString& engine) { runEngine(place, o, table, engine); });
    });
    // The table is printed only when the whole run succeeded, so a failure on a later engine also
    // drops the ratios already measured on an earlier one.
    if (code == 0)
        table.print("Touch customer screens", "own", "bare statements");
    return code;
}
