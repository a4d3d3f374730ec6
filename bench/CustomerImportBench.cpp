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
#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>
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

constexpr int kRowsPerStatement = 256;

// "INSERT … VALUES (…), (…)" of `rows` rows, each `row`.
std::string multiRow(const std::string& head, const std::string& row, int rows)
{
    std::string sql = head + " VALUES ";
    for (int i = 0; i < rows; ++i)
        sql += (i ? ", " : "") + row;
    return sql;
}

const std::string kCustomerHead =
    "INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Region_Code, CST_Name, "
    "CST_EMail_Address, CST_Tax_Office, CST_Tax_Number, CST_Invoice_Address, CST_Use_Invoice, "
    "CST_Distinc_Address, CST_Path_Defination, CST_Total_Debit, CST_Carried_Debit, "
    "CST_Total_Credit, CST_Carried_Credit, CST_Notes, CST_Last_Action_Date, CST_Record_Type, "
    "CST_TV_Price_Rank, CST_Common_Sequence, CST_Table_Code, CST_Lat, CST_Lon, "
    "CST_Default_Item, CST_Avg_Ordering_Trend, CST_Bad_Fields, CST_Discount_Ratio_1, "
    "CST_Live_Status, CST_LoyalityId, CST_GL_Account, CST_Card_Type)";
const std::string kCustomerRow = "(?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1, 0, '', ?, ?, 0, 0, ?, 0, 0, ?, ?, 0)";
const std::string kNumberHead =
    "INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number, CLI_Flag_IVR)";
const std::string kNumberRow = "(?, ?, ?, 0)";

// One prepared statement per row count a chunk of `total` rows takes: full chunks and the tail.
struct Chunked {
    int full = -1, tail = -1, tailRows = 0;
    Chunked(RawConnection& c, const std::string& head, const std::string& row, int total)
        : full(c.prepare(multiRow(head, row, kRowsPerStatement))), tailRows(total % kRowsPerStatement)
    {
        if (tailRows > 0)
            tail = c.prepare(multiRow(head, row, tailRows));
    }
};

struct RawStatements {
    Chunked customer, number;
    int lookup;
    explicit RawStatements(RawConnection& c)
        : customer(c, kCustomerHead, kCustomerRow, kCustomers),
          number(c, kNumberHead, kNumberRow, kCustomers * kNumbers),
          lookup(c.prepare("SELECT 1 FROM CUSTOMERS WHERE CST_Subscriber_Code = ?"))
    {
    }
};

// The rows' values gathered into statements of 256 rows (the last one shorter).
void appendChunks(std::vector<RawConnection::Row>& out, const Chunked& st,
                  const std::vector<std::vector<RawConnection::Value>>& rows)
{
    for (size_t first = 0; first < rows.size(); first += kRowsPerStatement) {
        const size_t n = std::min(rows.size() - first, size_t(kRowsPerStatement));
        RawConnection::Row statement{n == size_t(kRowsPerStatement) ? st.full : st.tail, {}};
        if (n != size_t(kRowsPerStatement) && int(n) != st.tailRows)
            throw std::runtime_error("a chunk of an unforeseen size");
        for (size_t i = first; i < first + n; ++i)
            statement.second.insert(statement.second.end(), rows[i].begin(), rows[i].end());
        out.push_back(std::move(statement));
    }
}

// The statements of checked records, keys from `firstKey` on: the customers, then their numbers.
std::vector<RawConnection::Row> rawRows(const RawStatements& st, bool server, const QList<QStringList>& records,
                                        const QString& region, long firstKey)
{
    using V = RawConnection::Value;
    const auto text = [](const QString& s) { return V::text(s.toStdString()); };
    const V day = V::text(server ? "1900-01-01" : "1900-01-01 00:00:00");
    std::vector<std::vector<V>> customers, numbers;
    customers.reserve(size_t(records.size()));
    numbers.reserve(size_t(records.size()) * kNumbers);
    long key = firstKey;
    for (const QStringList& r : records) {
        const auto [lat, lon] = F::Position(r[F::Field_Position]);
        const V debit = V::real(12.5), credit = V::real(0);
        customers.push_back({V::of(key), text(r[F::Field_Code]), text(region), text(r[F::Field_Name]),
                             text(r[F::Field_EMail]), text(r[F::Field_Tax_Office]), text(r[F::Field_Tax_Number]),
                             text(r[F::Field_Invoice_Address]), text(r[F::Field_Address]), text(r[F::Field_Directions]),
                             debit, debit, credit, credit, text(r[F::Field_Notes]), day, V::real(lat), V::real(lon),
                             V::text(std::string(32, '0')), text(r[F::Field_Loyalty]), text(r[F::Field_Account])});
        for (int sub = 0; sub < kNumbers; ++sub)
            numbers.push_back({V::of(key), V::of(sub), text(r[F::Field_Phone_1 + sub].left(25))});
        ++key;
    }
    std::vector<RawConnection::Row> rows;
    appendChunks(rows, st.customer, customers);
    appendChunks(rows, st.number, numbers);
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

    // Before each import the rows of the one before are counted (both sides must write every
    // customer and number, with the same names and numbers), then deleted.
    int failures = 0;
    bool written = false;
    const auto rowsWritten = [&] {
        return std::make_tuple(
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")).toLongLong(),
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")).toLongLong(),
            db->scalar(QStringLiteral("SELECT SUM(LENGTH(CST_Name)) FROM CUSTOMERS")).toLongLong(),
            db->scalar(QStringLiteral("SELECT SUM(LENGTH(CLI_Phone_Number)) FROM CLIDATA")).toLongLong());
    };
    std::tuple<long long, long long, long long, long long> expected{-1, -1, -1, -1};
    const auto empty = [&] {
        if (written) {
            const auto now = rowsWritten();
            if (std::get<0>(expected) < 0)
                expected = now;
            if (now != expected || std::get<0>(now) != kCustomers || std::get<1>(now) != kCustomers * kNumbers)
                ++failures;
        }
        written = true;
        TransactionScope tx(*db);
        db->execute(QStringLiteral("DELETE FROM CLIDATA"));
        db->execute(QStringLiteral("DELETE FROM CUSTOMERS"));
        tx.commit();
    };
    table.add(bench::Compare(
        (name + QStringLiteral(": import 30,000 customers, 3 numbers each / raw rows")).toStdString(), rounds,
        [&] {
            const F::Import_Result r = logic.Import_Records(records);
            if (r.failure != F::Import_Failure::None || r.customers != kCustomers || r.numbers != kCustomers * kNumbers)
                ++failures;
        },
        [&] { raw.transaction(reference); }, 1, empty));
    empty();
    written = false;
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
