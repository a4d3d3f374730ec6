/*
 * Takes sheet rows to stored customers in stages: the mapping is judged, Records puts the cells in
 * field order, Check_Data cleans and judges them in place, and Import_Records writes them in one
 * transaction. The order matters, because the import reads balances without testing whether they
 * are numbers and does not measure texts again. Both the check and the import look codes up
 * through the same helper, the second time inside the transaction. The row builders serve the bulk
 * import and the single inserts alike, so both store the same defaults. An object holds just the
 * database reference and the hook run before writes.
 */
#include "FormImport1Logic.h"

#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleSequencer.h"
#include "Money.h"
#include "RowBatch.h"
#include "SchemaCatalogue.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <utility>

namespace {

// The column each text field is stored in, for its length; empty where no limit applies.
const char* storedColumn(int field)
{
    // These names must agree with the columns that Customer_Rows fills. A name the schema does not
    // know gives width 0, which switches the length check off for that field.
    switch (field) {
    case FormImport1Logic::Field_Code: return "CST_Subscriber_Code";
    case FormImport1Logic::Field_Name: return "CST_Name";
    case FormImport1Logic::Field_EMail: return "CST_EMail_Address";
    case FormImport1Logic::Field_Address: return "CST_Distinc_Address";
    case FormImport1Logic::Field_Directions: return "CST_Path_Defination";
    case FormImport1Logic::Field_Tax_Office: return "CST_Tax_Office";
    case FormImport1Logic::Field_Tax_Number: return "CST_Tax_Number";
    case FormImport1Logic::Field_Invoice_Address: return "CST_Invoice_Address";
    case FormImport1Logic::Field_Loyalty: return "CST_LoyalityId";
    case FormImport1Logic::Field_Account: return "CST_GL_Account";
    default: return nullptr;
    }
}

// The width of the field's column in characters, where 0 means no limit: either the field has no
// column listed above or the schema does not know it.
int columnWidth(int field)
{
    const char* column = storedColumn(field);
    if (!column)
        return 0;
    const Schema::ColumnDef* def = Schema::findColumn("CUSTOMERS", column);
    return def ? def->width : 0;
}

bool isMapped(const QList<int>& mapping, int field)
{
    // A mapping shorter than the field list counts as unmapped for the fields it lacks, just like
    // -1.
    return field < mapping.size() && mapping[field] >= 0;
}

// Codes looked up a chunk at a time: one statement text (the last chunk padded with its last
// code), kept prepared, instead of a round trip per row.
constexpr int kCodesPerLookup = 256;

QString codeLookup()
{
    QStringList marks;
    for (int i = 0; i < kCodesPerLookup; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT CST_Subscriber_Code FROM CUSTOMERS WHERE CST_Subscriber_Code IN (%1)")
        .arg(marks.join(QStringLiteral(", ")));
}

// The records' codes that a customer has already.
QSet<QString> storedCodes(Database& db, const QList<QStringList>& records)
{
    static const QString lookup = codeLookup();
    QSet<QString> stored;
    // For 600 records this runs three times: codes 0 to 255, 256 to 511, then the last 88 padded
    // with 168 copies. An empty list runs no query.
    for (qsizetype from = 0; from < records.size(); from += kCodesPerLookup) {
        QVariantList codes;
        for (qsizetype r = from; r < std::min(records.size(), from + kCodesPerLookup); ++r)
            codes << records[r][FormImport1Logic::Field_Code];
        // Repeating a code inside IN does not change what is found, and back() has a value because
        // the loop is entered with at least one record left.
        while (codes.size() < kCodesPerLookup)
            codes << codes.back();
        db.forEachRow(lookup, codes, [&](const QSqlQuery& q) { stored.insert(q.value(0).toString()); });
    }
    return stored;
}

} // namespace

FormImport1Logic::FormImport1Logic(Database& db, std::function<void()> beforeWrite)
    : m_db(db), m_beforeWrite(std::move(beforeWrite))
{
}

QStringList FormImport1Logic::Field_Captions()
{
    // The position of a caption is its Field value, so the order here must follow the enum: 2 key
    // fields, 8 telephone numbers, then 12 others make 22. "Telefon Numarası #1" sits at index 2,
    // which is Field_Phone_1.
    QStringList captions{QStringLiteral("Hesap Kodu"), QStringLiteral("Adı Soyadı / Ünvanı")};
    for (int i = 1; i <= kPhones; ++i)
        captions << QStringLiteral("Telefon Numarası #%1").arg(i);
    captions << QStringLiteral("E-Posta") << QStringLiteral("Açık Adresi") << QStringLiteral("Adres Tarifi")
             << QStringLiteral("Vergi Dairesi") << QStringLiteral("Vergi Hesap Numarası") << QStringLiteral("Fatura Adresi")
             << QStringLiteral("Notlar") << QStringLiteral("Borç Bakiye") << QStringLiteral("Alacak Bakiye")
             << QStringLiteral("Coğrafi Konum") << QStringLiteral("Sadakat Kartı No") << QStringLiteral("Muhasebe Hesap Kodu");
    return captions;
}

FormImport1Logic::Mapping_Check FormImport1Logic::Check_Field_Mapping(const QList<int>& mapping)
{
    // The empty mapping is told apart first, since it would otherwise be reported as a missing
    // code. A mapping with just a telephone column gives Code_Not_Mapped.
    bool any = false;
    for (int field = 0; field < kFields; ++field)
        any = any || isMapped(mapping, field);
    if (!any)
        return Mapping_Check::Nothing_Mapped;
    if (!isMapped(mapping, Field_Code))
        return Mapping_Check::Code_Not_Mapped;
    if (!isMapped(mapping, Field_Name))
        return Mapping_Check::Name_Not_Mapped;
    return Mapping_Check::Passed;
}

QString FormImport1Logic::Without_Nul(const QString& text)
{
    // Returning the same shared text when there is nothing to remove lets setField see that it may
    // skip the write.
    return text.contains(QChar(0)) ? QString(text).remove(QChar(0)) : text;
}

QString FormImport1Logic::Clean_Code(const QString& code)
{
    // The ranges are plain ASCII, so accented and Turkish letters are dropped as well: " ab-C1.ş"
    // becomes "-C1.".
    const auto kept = [](QChar ch) {
        return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
               || ch == QLatin1Char('-') || ch == QLatin1Char('_') || ch == QLatin1Char('.');
    };
    // A clean code comes back as it is, without a copy: most codes are.
    if (!code.isEmpty() && std::all_of(code.cbegin(), code.cend(), kept))
        return code;
    const QString trimmed = code.trimmed();
    QString out;
    out.reserve(trimmed.size());
    for (QChar ch : trimmed)
        if (kept(ch))
            out += ch;
    return out;
}

double FormImport1Logic::Leading_Number(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    bool point = false;
    for (; i < text.size(); ++i) {
        // A second point ends the number, so "1.2.3" gives 1.2. Digits outside ASCII end it too,
        // although isDigit accepts them.
        if (text[i] == QLatin1Char('.') && !point)
            point = true;
        else if (!text[i].isDigit() || text[i].unicode() > 0x7f)
            break;
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    // A lone sign or an empty text does not convert and counts as 0.
    return ok ? value : 0.0;
}

std::pair<double, double> FormImport1Logic::Position(const QString& text)
{
    // "41.01, 28.97" gives 41.01 and 28.97, the blank after the comma being skipped by
    // Leading_Number. "41,01,28,97" splits into four parts and gives 0 and 0.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return {0.0, 0.0};
    return {Leading_Number(parts[0]), Leading_Number(parts[1])};
}

// Record r always comes from sheet row r, which lets the marks of Check_Data be matched to the
// rows by index.
QList<QStringList> FormImport1Logic::Records(const QList<QStringList>& sheet, const QList<int>& mapping)
{
    QList<QStringList> records;
    records.reserve(sheet.size());
    for (const QStringList& row : sheet) {
        QStringList record(kFields);
        for (int field = 0; field < kFields; ++field)
            if (isMapped(mapping, field))
                record[field] = row.value(mapping[field]);
        records.push_back(record);
    }
    return records;
}

namespace {

// Puts `value` in place of a record's text unless it is that very text, so that a row of a
// shared list is copied only when one of its texts changes.
void setField(QList<QStringList>& records, qsizetype r, int field, QString value)
{
    // Reading through as_const matters: the plain operator[] would detach the list and copy it
    // before anything is known to change.
    const QString& old = std::as_const(records)[r][field];
    // The data pointers are compared, not the characters, which costs the same for long texts. A
    // null and an empty text can share a pointer, hence the isNull test.
    if (value.constData() == old.constData() && value.size() == old.size() && value.isNull() == old.isNull())
        return;
    records[r][field] = std::move(value);
}

} // namespace

// The records change even when the check fails: NULs stay removed and codes stay cleaned. Running
// it again on the same records does no harm to them.
bool FormImport1Logic::Check_Data(QList<QStringList>& records, const QList<int>& mapping, QList<Row_Check>& checks)
{
    const qsizetype count = records.size();
    const QList<QStringList>& rows = records; // read without copying shared rows

    // One pass over the rows (large sheets are far larger than the caches): codes cleaned,
    // repeats found (a code already seen leaves the set as it was), names, balances and
    // lengths checked. The marks count only in order: stored codes, then repeats, then the
    // rest; a failed check leaves the numbers as they were.
    int widths[kFields];
    // Widths are looked up once per field, not per row. Unmapped fields get 0 and are skipped by
    // the length check.
    for (int field = 0; field < kFields; ++field)
        widths[field] = isMapped(mapping, field) ? columnWidth(field) : 0;
    const bool balances[] = {isMapped(mapping, Field_Debit), isMapped(mapping, Field_Credit)};
    QList<Row_Check> rowChecks(count);
    bool rowsPassed = true;
    QList<qsizetype> repeats;
    // The views point into the records' own texts, so a code must not be replaced once it is in
    // the set. Copying the surrounding lists is harmless, as the copies share the same characters.
    QSet<QStringView> seen;
    seen.reserve(count);
    for (qsizetype r = 0; r < count; ++r) {
        // A NUL is dropped from every text as the code's cleaning drops it.
        for (int field = 0; field < kFields; ++field)
            setField(records, r, field, Without_Nul(rows[r][field]));
        // Cleaning comes before the repeat test, so "A1" and " A1" count as the same code.
        setField(records, r, Field_Code, Clean_Code(rows[r][Field_Code]));
        const QStringList& record = rows[r];
        // insert() does not tell whether the value was new, so the size before and after is
        // compared.
        const qsizetype before = seen.size();
        seen.insert(record[Field_Code]);
        if (seen.size() == before)
            repeats << r;
        // A row keeps one mark, and a later call replaces an earlier one. A row with a bad debit
        // and an overlong name ends as Text_Too_Long for the name.
        const auto mark = [&](Row_Problem problem, int field = -1, int limit = 0) {
            rowChecks[r] = {problem, field, limit};
            rowsPassed = false;
        };
        // A code that is empty once cleaned would be stored empty: refused like an empty cell.
        if (record[Field_Code].isEmpty()) {
            mark(Row_Problem::Blank_Code);
            continue;
        }
        if (QStringView(record[Field_Name]).trimmed().isEmpty()) {
            mark(Row_Problem::Blank_Name);
            continue;
        }
        // A blank balance passes, as does one whose field is not mapped.
        for (int i = 0; i < 2; ++i) {
            const int field = i == 0 ? Field_Debit : Field_Credit;
            bool ok = true;
            if (balances[i] && !QStringView(record[field]).trimmed().isEmpty())
                Money::fromString(record[field], &ok);
            if (!ok)
                mark(Row_Problem::Balance_Not_Number, field);
        }
        // Lengths are measured on the cleaned texts, in UTF-16 units. Telephone numbers have no
        // limit here; Add_Number cuts them.
        for (int field = 0; field < kFields; ++field) {
            const int limit = widths[field];
            if (limit > 0 && record[field].size() > limit)
                mark(Row_Problem::Text_Too_Long, field, limit);
        }
    }

    // Sized before the lookup, so that the caller has one entry per record even when the query
    // throws.
    checks = QList<Row_Check>(count);
    bool passed = true;
    // The lookup needs the cleaned codes, so it follows the pass above. It runs even when rows
    // have failed, because stored codes are reported ahead of the other problems.
    const QSet<QString> stored = storedCodes(m_db, records);
    for (qsizetype r = 0; r < count; ++r)
        if (!rows[r][Field_Code].isNull() && stored.contains(rows[r][Field_Code])) {
            checks[r] = {Row_Problem::Code_Exists};
            passed = false;
        }
    // One kind of problem is reported at a time. If row 3 has a stored code and row 5 a blank
    // name, just row 3 is marked, and row 5 shows up once no codes clash.
    if (!passed)
        return false;
    // With codes A1, B2, A1 the third row is marked and the first is not.
    for (qsizetype r : std::as_const(repeats))
        checks[r] = {Row_Problem::Duplicate_Code};
    if (!repeats.isEmpty())
        return false;
    if (!rowsPassed) {
        checks = rowChecks;
        return false;
    }

    for (qsizetype r = 0; r < count; ++r)
        for (int field = Field_Phone_1; field < Field_Phone_1 + kPhones; ++field)
            setField(records, r, field, ModuleGeneral::Normalize_Phone_Number(rows[r][field]));
    return true;
}

void FormImport1Logic::write()
{
    // The hook is empty by default, and calling an empty std::function would throw.
    if (m_beforeWrite)
        m_beforeWrite();
}

QString FormImport1Logic::Import_Region(Database& db)
{
    // The literal for true differs between databases, so the dialect supplies it.
    const QVariant fixed = db.scalar(QStringLiteral("SELECT RGN_Code FROM REGIONS WHERE RGN_Fix = ") + db.dialect().sqlTrue()
                                     + QStringLiteral(" ORDER BY RGN_Code"));
    return fixed.isValid() && !fixed.isNull() ? fixed.toString() : QStringLiteral(".001");
}

RowBatch FormImport1Logic::Customer_Rows()
{
    // The 31 columns take 21 marks and 10 constants. Add_Customer must supply its values in the
    // order of the marks, so a column added here needs a change there too.
    return RowBatch(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Region_Code, CST_Name, "
                                   "CST_EMail_Address, CST_Tax_Office, CST_Tax_Number, CST_Invoice_Address, CST_Use_Invoice, "
                                   "CST_Distinc_Address, CST_Path_Defination, CST_Total_Debit, CST_Carried_Debit, "
                                   "CST_Total_Credit, CST_Carried_Credit, CST_Notes, CST_Last_Action_Date, CST_Record_Type, "
                                   "CST_TV_Price_Rank, CST_Common_Sequence, CST_Table_Code, CST_Lat, CST_Lon, "
                                   "CST_Default_Item, CST_Avg_Ordering_Trend, CST_Bad_Fields, CST_Discount_Ratio_1, "
                                   "CST_Live_Status, CST_LoyalityId, CST_GL_Account, CST_Card_Type)"),
                    QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1, 0, '', ?, ?, 0, 0, ?, 0, 0, ?, ?, 0)"));
}

void FormImport1Logic::Add_Customer(RowBatch& rows, Database& db, long key, const QString& region, const New_Customer& c)
{
    // Debit and credit are bound twice, as the total and as the carried amount: a debit of 150
    // fills both CST_Total_Debit and CST_Carried_Debit.
    rows.add({qlonglong(key), c.code, region, c.name, c.email, c.taxOffice, c.taxNumber, c.invoiceAddress, c.address,
              c.directions, c.debit, c.debit, c.credit, c.credit, c.notes, db.dialect().bindDate(QDate(1900, 1, 1)), c.lat,
              c.lon, QString(32, QLatin1Char('0')), c.loyalty, c.account});
}

RowBatch FormImport1Logic::Number_Rows()
{
    return RowBatch(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number, CLI_Flag_IVR)"),
                    QStringLiteral("(?, ?, ?, 0)"));
}

void FormImport1Logic::Add_Number(RowBatch& rows, long key, int sub, const QString& number)
{
    // The check sets no limit for telephone numbers, so the cut here is what keeps a long one
    // within the column.
    rows.add({qlonglong(key), sub, number.left(25)});
}

// A batch of one row, so a single insert shares its SQL and defaults with the bulk import. The
// transaction, where one is needed, is the caller's.
void FormImport1Logic::Insert_Customer(Database& db, long key, const QString& region, const New_Customer& c)
{
    RowBatch row = Customer_Rows();
    Add_Customer(row, db, key, region, c);
    row.write(db);
}

void FormImport1Logic::Insert_Number(Database& db, long key, int sub, const QString& number)
{
    RowBatch row = Number_Rows();
    Add_Number(row, key, sub, number);
    row.write(db);
}

FormImport1Logic::Import_Result FormImport1Logic::Import_Records(const QList<QStringList>& records)
{
    Import_Result result;
    try {
        // Imports of customers take turns, so that a code another workstation imports at the
        // same time is seen by the lookup below.
        TransactionScope tx(m_db, QStringLiteral("CUSTOMER_IMPORT"));
        // The result of the earlier check may be out of date, so the codes are looked up again now
        // that the turn is held.
        const QSet<QString> stored = storedCodes(m_db, records);
        for (const QStringList& record : records)
            if (!record[Field_Code].isNull() && stored.contains(record[Field_Code])) {
                result.failure = Import_Failure::Code_Exists;
                result.code = record[Field_Code];
                // Leaving without commit undoes the transaction. The first clash in record order
                // is the one reported.
                return result;
            }
        const QString region = Import_Region(m_db);
        // An empty list ends as a success with zero counts and draws no keys from the sequence.
        if (records.isEmpty()) {
            tx.commit();
            return result;
        }

        // The keys in one block: record r gets first + r, and a record whose key some row
        // already holds (stored past the counter) is left out, its key spent.
        const long first = ModuleSequencer::Get_Sequence_Block(m_db, QStringLiteral("CST_Sequence"), long(records.size()));
        const long last = first + long(records.size()) - 1;
        // With first 501 and three records the range is 501 to 503. If 502 is held, the second
        // record is left out and two customers are written. One range query replaces a query per
        // record.
        QSet<long> held;
        m_db.forEachRow(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Sequence BETWEEN ? AND ?"),
                        {qlonglong(first), qlonglong(last)}, [&](const QSqlQuery& q) { held.insert(long(q.value(0).toLongLong())); });

        // Customers go out in chunks with their numbers after them, so that a number never
        // waits for its customer and the values held stay bounded.
        RowBatch customers = Customer_Rows();
        RowBatch numbers = Number_Rows();
        const auto flush = [&] {
            customers.write(m_db, [this] { write(); });
            numbers.write(m_db, [this] { write(); });
        };
        for (qsizetype r = 0; r < records.size(); ++r) {
            const QStringList& record = records[r];
            const long key = first + long(r);
            if (held.contains(key))
                continue;
            const auto [lat, lon] = Position(record[Field_Position]);
            // The values follow the member order of New_Customer. Most are plain texts, so a
            // swapped pair would compile and land in the wrong columns. The balances are converted
            // without an error flag, since Check_Data has already refused those that are not
            // numbers.
            const New_Customer c{record[Field_Code], record[Field_Name], record[Field_EMail], record[Field_Tax_Office],
                                 record[Field_Tax_Number], record[Field_Invoice_Address], record[Field_Address],
                                 record[Field_Directions], record[Field_Notes], record[Field_Loyalty], record[Field_Account],
                                 Money::fromString(record[Field_Debit]).toVariant(),
                                 Money::fromString(record[Field_Credit]).toVariant(), lat, lon};
            Add_Customer(customers, m_db, key, region, c);
            ++result.customers;
            // Counts the numbers present, not the fields: telephones in the first and third field
            // get sub 0 and 1, without a gap.
            int sub = 0;
            for (int field = Field_Phone_1; field < Field_Phone_1 + kPhones; ++field) {
                if (record[field].isEmpty())
                    continue;
                Add_Number(numbers, key, sub++, record[field]);
                ++result.numbers;
            }
            // The customer count alone triggers a write, after the current customer's numbers were
            // added. At that point up to eight numbers per customer are waiting.
            if (customers.rows() >= RowBatch::kMaxRows)
                flush();
        }
        // Writes what the last full chunk left over, and must come before the commit.
        flush();
        tx.commit();
    } catch (const DbError& e) {
        // The scope has ended by now, so nothing counted so far is stored. Clearing the result
        // keeps those counts from being reported beside the failure.
        result = {};
        result.failure = Import_Failure::Database;
        result.detail = e.message();
    }
    return result;
}
