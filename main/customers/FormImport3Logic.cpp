/*
 * Checks product rows from a spreadsheet and writes them to the item table, either as new items or
 * as changes to stored ones. Records reorders the sheet by field, Check_Data validates it and
 * finds the keys, Fill_Import_Records makes typed items, and Import_Records writes them in one
 * transaction. A key of -1 means no stored item, and a price of -1 means not given; both markers
 * travel from the early steps to the final write. The later steps convert without further
 * messages, so they depend on a passed check.
 */
#include "FormImport3Logic.h"

#include "Database.h"
#include "FormImport1Logic.h"
#include "ModuleSequencer.h"
#include "OutsideNumber.h"
#include "Regional.h"
#include "SchemaCatalogue.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace {

// mapping holds one sheet column per field, negative when none is chosen. A field beyond its end
// counts as unmapped too, so fields that only Add offers can be tested against a shorter Update
// mapping.
bool itemFieldMapped(const QList<int>& mapping, int field)
{
    return field < mapping.size() && mapping[field] >= 0;
}

int itemColumnWidth(const char* column)
{
    const Schema::ColumnDef* def = Schema::findColumn("ITEMS", column);
    return def ? def->width : 0;
}

// Tests the double before it is cast to int, since casting a value outside int's range is
// undefined. 32767 passes and 32768 does not; NaN fails both comparisons and is refused.
bool fitsSmallInt(double value)
{
    return value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max();
}

// Whether the cell's leading number (as Rounded_Leading_Number reads it) is there at all:
// blanks, a sign, then a digit or a point and a digit.
bool startsWithNumber(const QString& text)
{
    // "12 kg", " +3" and "-.5" start with a number; "kg" and "-" do not. Only plain spaces are
    // skipped, so a leading tab makes the answer false.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    if (i < text.size() && text[i] == QLatin1Char('.'))
        ++i;
    // isDigit also accepts digits of other scripts, so the limit to codes below 0x80 keeps this to
    // 0 to 9.
    return i < text.size() && text[i].unicode() < 0x80 && text[i].isDigit();
}

// Whether a price cell reads as a number the money columns cannot hold ("1e30", "1.000.000.000").
// A cell that is no number stays a price not given, as before.
bool priceOutOfRange(const QString& text)
{
    bool ok = false;
    // The Turkish locale takes a point as the group separator and a comma as the decimal sign, so
    // "1.250,50" reads as 1250.5.
    const double value = Regional::Turkish().toDouble(text.trimmed(), &ok);
    if (!ok)
        return false;
    constexpr double high = OutsideNumber::Price.High;
    // Money rounds the decimals; only the range and finiteness are checked here.
    return !OutsideNumber::Check(value, {-high, high, 9, false}).ok();
}

// The first mapped price field whose cell the money columns cannot hold; -1 when none.
int firstPriceOutOfRange(const QStringList& record, const QList<int>& mapping)
{
    for (int i = 0; i < FormImport3Logic::kPrices; ++i)
        if (itemFieldMapped(mapping, FormImport3Logic::Field_Price_1 + i)
            && priceOutOfRange(record[FormImport3Logic::Field_Price_1 + i]))
            return FormImport3Logic::Field_Price_1 + i;
    return -1;
}

// The key comes first because Check_Data reads column 0. Import_Records uses the same query only
// to learn whether the code exists.
const QString kItemCodeLookup = QStringLiteral("SELECT ITM_Sequence, ITM_Description FROM ITEMS WHERE ITM_User_Code = ?");

} // namespace

FormImport3Logic::FormImport3Logic(Database& db, int unitCount, std::function<void()> beforeWrite)
    : m_db(db), m_unitCount(unitCount), m_beforeWrite(std::move(beforeWrite))
{
}

// A caption's position is its field number, which the mapping and the error messages rely on. The
// fields only Add has come last, so the shared ones keep the same number in both modes.
QStringList FormImport3Logic::Field_Captions(Mode mode, const QString& unitsLegend)
{
    QStringList captions{QStringLiteral("Ürün Kodu"), QStringLiteral("Ürün Tanımı")};
    for (int i = 1; i <= kPrices; ++i)
        captions << QStringLiteral("Fiyat #%1").arg(i);
    if (mode == Mode::Add)
        captions << QStringLiteral("Kdv Oranı") << QStringLiteral("KDV Dahil? (0=Dahil,1=Hariç)")
                 << QStringLiteral("Birimi (") + unitsLegend + QStringLiteral(")") << QStringLiteral("Depozitolu (0=H,1=E)");
    return captions;
}

// Returns -1 for a cell that gives no usable price, and Import_Records takes only prices above -1
// as given. So "0" is stored as a real price, while "abc" and "-5" both count as not given.
Money FormImport3Logic::Price(const QString& text)
{
    bool ok = false;
    const double value = Regional::Turkish().toDouble(text.trimmed(), &ok);
    // Check_Data refuses a row with a price beyond the money columns; never stored even so.
    return ok && !priceOutOfRange(text) ? Money::fromDouble(value) : Money::fromInt(-1);
}

// Used by the check and by the conversion alike, so the number that was tested is the number
// stored. 2.5 becomes 2 and 3.5 becomes 4.
double FormImport3Logic::Rounded_Leading_Number(const QString& text)
{
    // The default rounding mode sends ties to the even neighbour.
    return std::nearbyint(FormImport1Logic::Leading_Number(text));
}

// Spaces, tabs, line breaks and other control characters up to code 32 do not count as text. A
// no-break space, code 160, does.
bool FormImport3Logic::Has_Text(const QString& text)
{
    for (QChar ch : text)
        if (ch.unicode() > 32)
            return true;
    return false;
}

// Rearranges each sheet row into field order. With the mapping {2, 0, -1} a record becomes column
// 2, column 0 and an empty text. Every record is as long as the mapping, which lets later code
// index any mapped field directly.
QList<QStringList> FormImport3Logic::Records(const QList<QStringList>& sheet, const QList<int>& mapping)
{
    QList<QStringList> records;
    records.reserve(sheet.size());
    for (const QStringList& row : sheet) {
        QStringList record(mapping.size());
        for (int field = 0; field < mapping.size(); ++field)
            if (itemFieldMapped(mapping, field))
                record[field] = row.value(mapping[field]);
        records.push_back(record);
    }
    return records;
}

// Checks in four stages: code lookup, blank or repeated codes, blank descriptions, then values the
// columns cannot hold. Each stage covers all rows, and a later one starts only if the earlier ones
// found nothing, so a row has one problem at most and its note is not overwritten. The records
// need at least the code and description fields.
bool FormImport3Logic::Check_Data(Mode mode, QList<QStringList>& records, const QList<int>& mapping,
                                  QList<Row_Check>& checks, QList<long>& keys)
{
    // Both lists get one entry per record before the first query, so they match the rows even if
    // the check ends early or a query throws.
    checks = QList<Row_Check>(records.size());
    keys = QList<long>(records.size(), -1);
    bool passed = true;
    auto mark = [&](qsizetype row, Row_Problem problem, int field = -1, int limit = 0) {
        checks[row] = {problem, field, limit};
        passed = false;
    };

    for (qsizetype r = 0; r < records.size(); ++r) {
        // A reference into records, so the cleaned code replaces the cell's text. The duplicate
        // test, the length test and the import then all see the form that was looked up.
        QString& code = records[r][Field_Code];
        code = FormImport1Logic::Clean_Code(code);
        QSqlQuery q = m_db.query(kItemCodeLookup, {code});
        const bool found = q.next();
        // The modes expect opposite results: Add needs an unknown code and Update a known one.
        // Only a match in Update stores a key, so rows to be added keep -1.
        if (mode == Mode::Add && found)
            mark(r, Row_Problem::Code_Exists);
        else if (mode == Mode::Update && found)
            keys[r] = long(q.value(0).toLongLong());
        else if (mode == Mode::Update)
            mark(r, Row_Problem::Code_Unknown);
    }
    if (!passed)
        return false;

    // Finds codes repeated within the sheet, which the database lookup cannot see. The first row
    // with a code stays unmarked: if rows 0 and 4 share one, only row 4 is marked.
    QHash<QString, qsizetype> firstRow;
    for (qsizetype r = 0; r < records.size(); ++r) {
        const QString& code = records[r][Field_Code];
        if (!Has_Text(code))
            mark(r, Row_Problem::Blank_Code);
        else if (firstRow.contains(code))
            mark(r, Row_Problem::Duplicate_Code);
        else
            firstRow.insert(code, r);
    }
    if (!passed)
        return false;

    for (qsizetype r = 0; r < records.size(); ++r)
        if (!Has_Text(records[r][Field_Description]))
            mark(r, Row_Problem::Blank_Description);
    if (!passed)
        return false;

    // Values the columns cannot hold: a VAT ratio or unit beyond a small integer, a unit the
    // profile does not have, texts longer than their columns.
    const int codeWidth = itemColumnWidth("ITM_User_Code");
    const int descriptionWidth = itemColumnWidth("ITM_Description");
    // The else-if chain reports one problem per row, in the order code length, description length,
    // price, VAT ratio, unit. Fields that are not mapped are not tested.
    for (qsizetype r = 0; r < records.size(); ++r) {
        const QStringList& record = records[r];
        if (record[Field_Code].size() > codeWidth)
            mark(r, Row_Problem::Text_Too_Long, Field_Code, codeWidth);
        else if (record[Field_Description].size() > descriptionWidth)
            mark(r, Row_Problem::Text_Too_Long, Field_Description, descriptionWidth);
        else if (const int price = firstPriceOutOfRange(record, mapping); price >= 0)
            mark(r, Row_Problem::Price_Out_Of_Range, price);
        else if (itemFieldMapped(mapping, Field_VAT_Ratio) && !fitsSmallInt(Rounded_Leading_Number(record[Field_VAT_Ratio])))
            mark(r, Row_Problem::VAT_Out_Of_Range);
        else if (itemFieldMapped(mapping, Field_Unit)) {
            // A unit written as a name ("kg") would read as 0, the first unit, without a word.
            const double unit = Rounded_Leading_Number(record[Field_Unit]);
            // A cell such as "2 kg" passes this test and is judged by its 2. With five units the
            // valid numbers are 0 to 4, and "4.6" would be rounded to 5 and refused.
            if (FormImport3Logic::Has_Text(record[Field_Unit]) && !startsWithNumber(record[Field_Unit]))
                mark(r, Row_Problem::Unit_Not_Number);
            else if (unit < 0 || unit >= m_unitCount)
                mark(r, Row_Problem::Unit_Unknown);
        }
    }
    return passed;
}

// Converts checked records to items. Fields that are not mapped keep the defaults of Item_Record,
// and a row with no entry in keys gets -1 and is treated as new.
QList<FormImport3Logic::Item_Record> FormImport3Logic::Fill_Import_Records(const QList<QStringList>& records,
                                                                          const QList<int>& mapping, const QList<long>& keys)
{
    QList<Item_Record> items;
    items.reserve(records.size());
    for (qsizetype r = 0; r < records.size(); ++r) {
        const QStringList& record = records[r];
        Item_Record item;
        item.key = keys.value(r, -1);
        item.code = record.value(Field_Code);
        item.description = record.value(Field_Description);
        for (int i = 0; i < kPrices; ++i)
            if (itemFieldMapped(mapping, Field_Price_1 + i))
                item.prices[i] = Price(record[Field_Price_1 + i]);
        if (itemFieldMapped(mapping, Field_VAT_Ratio))
            item.vatRatio = int(Rounded_Leading_Number(record[Field_VAT_Ratio]));
        if (itemFieldMapped(mapping, Field_VAT_Included))
            item.vatIncluded = record[Field_VAT_Included] == QLatin1String("0");
        if (itemFieldMapped(mapping, Field_Unit))
            item.unit = int(Rounded_Leading_Number(record[Field_Unit]));
        if (itemFieldMapped(mapping, Field_Deposit))
            item.deposit = record[Field_Deposit] == QLatin1String("1");
        items.push_back(item);
    }
    return items;
}

// Runs the optional callback before each UPDATE or INSERT. The calls sit inside Import_Records'
// try block, so a DbError from the callback is reported as a database failure.
void FormImport3Logic::write()
{
    if (m_beforeWrite)
        m_beforeWrite();
}

// Writes all items or none. It first looks up the new codes again, then picks the category for new
// items, then updates or inserts each item in turn, and commits at the end.
FormImport3Logic::Import_Result FormImport3Logic::Import_Records(const QList<Item_Record>& items)
{
    // Has to equal the marker Price returns. The comparisons below use greater-than, so lower
    // amounts are also taken as not given.
    static const Money notGiven = Money::fromInt(-1);
    Import_Result result;
    try {
        // Item imports take turns, so that a code another workstation imports meanwhile is seen.
        TransactionScope tx(m_db, QStringLiteral("ITEM_IMPORT"));
        // Runs over all new items before the first write, so a conflict returns with nothing
        // changed. Items with a key are skipped, since their code is expected to be there.
        for (const Item_Record& item : items)
            if (item.key < 0 && m_db.exists(kItemCodeLookup, {item.code})) {
                result.failure = Import_Failure::Code_Exists;
                result.code = item.code;
                return result;
            }
        // New items go into the fixed category with the lowest code, or into ".001" when there is
        // none. The true literal comes from the dialect because databases write it differently.
        const QVariant fixed = m_db.scalar(QStringLiteral("SELECT CAT_Code FROM CATEGORIES WHERE CAT_Fix = ")
                                           + m_db.dialect().sqlTrue() + QStringLiteral(" ORDER BY CAT_Code"));
        const QString category = fixed.isValid() && !fixed.isNull() ? fixed.toString() : QStringLiteral(".001");

        for (const Item_Record& item : items) {
            if (item.key >= 0 && m_db.exists(QStringLiteral("SELECT 1 FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(item.key)})) {
                // Only the given values enter the statement, so other prices stay as stored. The
                // texts and binds grow together: a description and the third price give
                // "ITM_Description = ?, ITM_Price_Rank_3 = ?", with the key bound last for the
                // WHERE clause.
                QString sets;
                QVariantList binds;
                if (!item.description.isEmpty()) {
                    sets = QStringLiteral("ITM_Description = ?");
                    binds << item.description;
                }
                for (int i = 0; i < kPrices; ++i)
                    if (item.prices[i] > notGiven) {
                        if (!sets.isEmpty())
                            sets += QStringLiteral(", ");
                        sets += QStringLiteral("ITM_Price_Rank_%1 = ?").arg(i + 1);
                        binds << item.prices[i].toVariant();
                    }
                // With nothing to set, no statement is run, since an UPDATE with an empty SET list
                // is invalid SQL. The item still counts as updated.
                if (!sets.isEmpty()) {
                    binds << qlonglong(item.key);
                    write();
                    m_db.execute(QStringLiteral("UPDATE ITEMS SET ") + sets + QStringLiteral(" WHERE ITM_Sequence = ?"), binds);
                }
                ++result.updated;
                continue;
            }
            // A new item, or one deleted since the check.
            const long key = ModuleSequencer::Get_Sequence(m_db, QStringLiteral("ITM_Sequence"));
            // The values are bound by position, so their order must follow the question marks in
            // the INSERT: key, category, code, description, the prices, and then the rest.
            QVariantList binds{qlonglong(key), category, item.code, item.description};
            for (const Money& price : item.prices)
                binds << (price > notGiven ? price : Money()).toVariant();
            const QString zero = QStringLiteral("0");
            // Continues in column order: VAT ratio, VAT included, unit, then notes, barcode and
            // shortcut, then the five account columns. The columns in between have a literal 0 in
            // the statement and take no bind.
            binds << item.vatRatio << SqlDialect::bindBool(item.vatIncluded) << item.unit << QString("") << QString("")
                  << QString("") << zero << zero << zero << zero << zero;
            write();
            // There are 21 question marks for 32 columns. Adding a column means changing the
            // column list, the VALUES list and, unless it is a literal, the binds at the same
            // position.
            m_db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                        "ITM_Total_Inlet, ITM_Total_Outlet, ITM_Price_Rank_1, ITM_Price_Rank_2, "
                                        "ITM_Price_Rank_3, ITM_Price_Rank_4, ITM_Price_Rank_5, ITM_Price_Rank_6, "
                                        "ITM_VAT_Ratio, ITM_VAT_Included, ITM_Order_Default, ITM_Unit, ITM_Notes, "
                                        "ITM_Speed_Sale, ITM_IsPassive, ITM_ProdMethod, ITM_Barcode, ITM_Deposit_Type, "
                                        "ITM_Deposit_Mirror, ITM_ShortCut, ITM_Type, ITM_Live_Status, ITM_Vat_Ratio2, "
                                        "ITM_GL_Account_153, ITM_GL_Account_600, ITM_GL_Account_610, ITM_GL_Account_191, "
                                        "ITM_GL_Account_391) "
                                        "VALUES (?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0, 0, 0, ?, 0, 0, ?, 0, 0, 0, "
                                        "?, ?, ?, ?, ?)"),
                         binds);
            ++result.added;
        }
        tx.commit();
    } catch (const DbError& e) {
        // Clears the counts collected before the error, so the caller sees only the failure and
        // the database's text.
        result = {};
        result.failure = Import_Failure::Database;
        result.detail = e.message();
    }
    return result;
}
