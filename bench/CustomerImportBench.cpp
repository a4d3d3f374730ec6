// The customer import from a sheet: importing 30,000 checked customers with three numbers each
// through FormImport1Logic::Import_Records against the same customer and number rows inserted
// through the engine's C interface (sqlite3, libpq) in one transaction with kept prepared
// statements; and the row check (FormImport1Logic::Check_Data) against one bare code lookup per
// row, with 30,000 other customers stored. Both take turns round by round on one database, the
// tables emptied untimed before each import; each ratio is own / reference, median [min-max].
//
//   bench_customer_import [sqlite|postgres|both] [--rounds N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "FormImport1Logic.h"
#include "Interleaved.h"
#include "RawConnection.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kCustomers = 30000;
constexpr int kNumbers = 3;

using F = FormImport1Logic;

// Sheet records as the mapping makes them, every field mapped to its own column.
QList<QStringList> sheetRecords(const QString& codePrefix)
{
    QList<QStringList> records;
    records.reserve(kCustomers);
    for (int i = 0; i < kCustomers; ++i) {
        QStringList r(F::kFields);
        r[F::Field_Code] = QStringLiteral("%1.%2").arg(codePrefix).arg(i, 6, 10, QLatin1Char('0'));
        r[F::Field_Name] = QStringLiteral("Çağrı Öztürk %1").arg(i);
        r[F::Field_Phone_1] = QStringLiteral("+90 (212) %1").arg(2000000 + i);
        r[F::Field_Phone_1 + 1] = QStringLiteral("0532-%1").arg(1000000 + i);
        r[F::Field_Phone_1 + 2] = QStringLiteral("%1").arg(5000000 + i);
        r[F::Field_EMail] = QStringLiteral("musteri%1@ornek.com.tr").arg(i);
        r[F::Field_Address] = QStringLiteral("Şişli Cad. No %1 İstanbul").arg(i % 300);
        r[F::Field_Notes] = QStringLiteral("Kapı zili bozuk");
        r[F::Field_Debit] = QStringLiteral("12,50");
        r[F::Field_Credit] = QStringLiteral("0");
        r[F::Field_Position] = QStringLiteral("41.0%1,28.9%1").arg(i % 1000);
        records << r;
    }
    return records;
}

QList<int> identityMapping()
{
    QList<int> mapping;
    for (int f = 0; f < F::kFields; ++f)
        mapping << f;
    return mapping;
}

struct RawStatements {
    int customer, number, lookup;
    explicit RawStatements(RawConnection& c)
        : customer(c.prepare("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Region_Code, CST_Name, "
                             "CST_EMail_Address, CST_Tax_Office, CST_Tax_Number, CST_Invoice_Address, CST_Use_Invoice, "
                             "CST_Distinc_Address, CST_Path_Defination, CST_Total_Debit, CST_Carried_Debit, "
                             "CST_Total_Credit, CST_Carried_Credit, CST_Notes, CST_Last_Action_Date, CST_Record_Type, "
                             "CST_TV_Price_Rank, CST_Common_Sequence, CST_Table_Code, CST_Lat, CST_Lon, "
                             "CST_Default_Item, CST_Avg_Ordering_Trend, CST_Bad_Fields, CST_Discount_Ratio_1, "
                             "CST_Live_Status, CST_LoyalityId, CST_GL_Account, CST_Card_Type) VALUES (?, ?, ?, ?, ?, ?, "
                             "?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1, 0, '', ?, ?, 0, 0, ?, 0, 0, ?, ?, 0)")),
          number(c.prepare("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number, "
                           "CLI_Flag_IVR) VALUES (?, ?, ?, 0)")),
          lookup(c.prepare("SELECT 1 FROM CUSTOMERS WHERE CST_Subscriber_Code = ?"))
    {
    }
};

// The rows of checked records, keys from `firstKey` on.
std::vector<RawConnection::Row> rawRows(const RawStatements& st, bool server, const QList<QStringList>& records,
                                        const QString& region, long firstKey)
{
    using V = RawConnection::Value;
    const auto text = [](const QString& s) { return V::text(s.toStdString()); };
    const V day = V::text(server ? "1900-01-01" : "1900-01-01 00:00:00");
    std::vector<RawConnection::Row> rows;
    rows.reserve(size_t(records.size()) * (1 + kNumbers));
    long key = firstKey;
    for (const QStringList& r : records) {
        const auto [lat, lon] = F::Position(r[F::Field_Position]);
        const V debit = V::real(12.5), credit = V::real(0);
        rows.push_back({st.customer,
                        {V::of(key), text(r[F::Field_Code]), text(region), text(r[F::Field_Name]),
                         text(r[F::Field_EMail]), text(r[F::Field_Tax_Office]), text(r[F::Field_Tax_Number]),
                         text(r[F::Field_Invoice_Address]), text(r[F::Field_Address]), text(r[F::Field_Directions]),
                         debit, debit, credit, credit, text(r[F::Field_Notes]), day, V::real(lat), V::real(lon),
                         V::text(std::string(32, '0')), text(r[F::Field_Loyalty]), text(r[F::Field_Account])}});
        for (int sub = 0; sub < kNumbers; ++sub)
            rows.push_back({st.number, {V::of(key), V::of(sub), text(r[F::Field_Phone_1 + sub].left(25))}});
        ++key;
    }
    return rows;
}

void runEngine(Engine engine, const QString& folder, int rounds, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("customer_import.db"));
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    const QString name = benchdb::Engine_Name(engine);
    RawConnection raw(place);
    const RawStatements st(raw);
    FormImport1Logic logic(*db);
    const QList<int> mapping = identityMapping();

    QList<QStringList> records = sheetRecords(QStringLiteral("M"));
    QList<F::Row_Check> checks;
    if (!logic.Check_Data(records, mapping, checks))
        throw std::runtime_error("the generated records do not pass the check");
    const QString region = F::Import_Region(*db);
    const std::vector<RawConnection::Row> reference = rawRows(st, raw.server(), records, region, 1);

    const auto empty = [&] {
        TransactionScope tx(*db);
        db->execute(QStringLiteral("DELETE FROM CLIDATA"));
        db->execute(QStringLiteral("DELETE FROM CUSTOMERS"));
        tx.commit();
    };
    int failures = 0;
    table.add(bench::Compare(
        (name + QStringLiteral(": import 30,000 customers, 3 numbers each / raw rows")).toStdString(), rounds,
        [&] {
            const F::Import_Result r = logic.Import_Records(records);
            if (r.failure != F::Import_Failure::None || r.customers != kCustomers || r.numbers != kCustomers * kNumbers)
                ++failures;
        },
        [&] { raw.transaction(reference); }, 1, empty));
    if (failures > 0)
        throw std::runtime_error(std::to_string(failures) + " imports failed");

    // The check among 30,000 stored customers of other codes.
    empty();
    raw.transaction(rawRows(st, raw.server(), sheetRecords(QStringLiteral("X")), region, 1));
    if (engine == Engine::Postgres)
        db->execute(QStringLiteral("ANALYZE CUSTOMERS"));
    const QList<QStringList> fresh = sheetRecords(QStringLiteral("M"));
    QList<QStringList> working;
    std::vector<std::vector<RawConnection::Value>> codes;
    for (const QStringList& r : fresh)
        codes.push_back({RawConnection::Value::text(F::Clean_Code(r[F::Field_Code]).toStdString())});
    int found = 0;
    table.add(bench::Compare(
        (name + QStringLiteral(": check 30,000 rows / one bare lookup per row")).toStdString(), rounds,
        [&] {
            if (!logic.Check_Data(working, mapping, checks))
                ++failures;
        },
        [&] {
            for (const auto& code : codes)
                found += raw.rows(st.lookup, code);
        },
        // A list of its own, as the window's: the sheet's rows are not shared with another copy.
        1, [&] { working = sheetRecords(QStringLiteral("M")); }));
    if (failures > 0 || found > 0)
        throw std::runtime_error("the check found stored codes");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchdb::Run_On_Engines(app.arguments().mid(1), 5, "Customer import", "FormImport1Logic", "C interface",
                                   runEngine);
}
