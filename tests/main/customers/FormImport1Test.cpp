/*
 * Tests the customer import below its window, from sheet rows to stored customers. Records picks a
 * sheet's columns into fields by a mapping, Check_Data marks bad rows and, when it passes, leaves
 * cleaned codes and numbers in the records, and Import_Records writes customers with their phone
 * numbers. The plain tests cover the static helpers without a database, while the fixture tests
 * look at what ends up in CUSTOMERS, CLIDATA and the key counter in SEQUENCER. The order is
 * Records, Check_Data, Import_Records, and the import looks for stored codes again by itself.
 */
#include "CustomerCardFixture.h"
#include "FormImport1Logic.h"
#include "ModuleSequencer.h"
#include "Money.h"

#include <QSet>

namespace {

using Imp = FormImport1Logic;

// Sheet columns: A code, B name, C number, D number, E debit, F position, G notes.
QList<int> standardMapping()
{
    // The index is the field and the value is the sheet column counted from 0; -1 leaves a field
    // unmapped.
    QList<int> mapping(Imp::kFields, -1);
    mapping[Imp::Field_Code] = 0;
    mapping[Imp::Field_Name] = 1;
    // The phone fields follow one another, so +2 is the third number. Using the third and sixth
    // leaves gaps, which shows that stored numbers are counted without them.
    mapping[Imp::Field_Phone_1 + 2] = 2; // "#3"
    mapping[Imp::Field_Phone_1 + 5] = 3; // "#6"
    mapping[Imp::Field_Debit] = 4;
    mapping[Imp::Field_Position] = 5;
    mapping[Imp::Field_Notes] = 6;
    return mapping;
}

class FormImport1Test : public CustomerCardFixture
{
protected:
    int customers() { return count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")); }
    int numbers() { return count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")); }
    // The last customer key taken: an import's first row gets this value plus one.
    qlonglong counter()
    {
        return value(QStringLiteral("SELECT SEQ_Sequence FROM SEQUENCER WHERE SEQ_Seq_Field = 'CST_Sequence'")).toLongLong();
    }

    // Records of a sheet, checked; the check must pass.
    QList<QStringList> checked(Imp& logic, const QList<QStringList>& sheet, const QList<int>& mapping)
    {
        // Not const, because Check_Data rewrites the records in place. Tests must import the list
        // returned here, since the sheet still holds the raw texts.
        QList<QStringList> records = Imp::Records(sheet, mapping);
        QList<Imp::Row_Check> checks;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a list.
        EXPECT_TRUE(logic.Check_Data(records, mapping, checks));
        return records;
    }
    QStringList storedNumbers(const QString& code)
    {
        // Gives texts such as "0:05321234567", place then number, in order of place, so one
        // comparison checks both. An unknown code gives an empty list.
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT CLI_Sub_Sequence, CLI_Phone_Number FROM CLIDATA "
                                                "INNER JOIN CUSTOMERS ON CST_Sequence = CLI_Customer_Sequence "
                                                "WHERE CST_Subscriber_Code = ? ORDER BY CLI_Sub_Sequence"),
                                 {code});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }
};

TEST(FormImport1, CodesAreCleanedAndPositionsRead)
{
    // Lower-case letters are dropped, not raised to capitals: "ab-12 x" keeps just "-12". Spaces
    // and Turkish letters go too, so a code may end up empty.
    const struct {
        const char* in;
        const char* out;
    } codes[] = {{"ab-12 x", "-12"}, {"M.0012", "M.0012"}, {"  K_7.Ç ", "K_7."}, {"", ""}, {"çğ", ""}};
    for (const auto& c : codes)
        EXPECT_EQ(Imp::Clean_Code(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;

    // The comma parts latitude from longitude and is not a decimal sign: "41,0123" reads as 41 and
    // 123. More than one comma gives 0 and 0, and stray letters are skipped, so "41.5x" is 41.5.
    const struct {
        const char* in;
        double lat;
        double lon;
    } positions[] = {{"41.0123,28.9876", 41.0123, 28.9876}, {"41,0123", 41, 123},     {"41,01,28,98", 0, 0},
                     {"", 0, 0},                            {"  41.5x, -2.25", 41.5, -2.25}, {"kuzey,doğu", 0, 0}};
    for (const auto& p : positions) {
        const auto [lat, lon] = Imp::Position(QString::fromUtf8(p.in));
        EXPECT_DOUBLE_EQ(lat, p.lat) << p.in;
        EXPECT_DOUBLE_EQ(lon, p.lon) << p.in;
    }
}

TEST(FormImport1, MappingChecksInOrder)
{
    QList<int> none(Imp::kFields, -1);
    QList<int> nameOnly = none;
    nameOnly[Imp::Field_Name] = 3;
    QList<int> codeOnly = none;
    codeOnly[Imp::Field_Code] = 0;
    // The answers come in a fixed order: an empty mapping is reported as such, not as a missing
    // code, and then the code and the name are asked for.
    const struct {
        QList<int> mapping;
        Imp::Mapping_Check expected;
    } cases[] = {{none, Imp::Mapping_Check::Nothing_Mapped},
                 {nameOnly, Imp::Mapping_Check::Code_Not_Mapped},
                 {codeOnly, Imp::Mapping_Check::Name_Not_Mapped},
                 {standardMapping(), Imp::Mapping_Check::Passed}};
    for (const auto& c : cases)
        EXPECT_EQ(Imp::Check_Field_Mapping(c.mapping), c.expected);
    // There is one caption per field, so the list can be indexed by field number.
    EXPECT_EQ(Imp::Field_Captions().size(), Imp::kFields);
    // The offset counts from 0 but the caption from 1, so +1 reads "#2".
    EXPECT_EQ(Imp::Field_Captions()[Imp::Field_Phone_1 + 1], QStringLiteral("Telefon Numarası #2"));
}

TEST(FormImport1, AFieldMovedToAnotherColumnTakesItsValues)
{
    QList<int> mapping(Imp::kFields, -1);
    mapping[Imp::Field_Code] = 0;
    mapping[Imp::Field_Name] = 1;
    // Columns B and D hold different texts and C is empty, so a value taken from the wrong column
    // shows.
    const QList<QStringList> sheet{{QStringLiteral("K1"), QStringLiteral("B sütunu"), QString(), QStringLiteral("D sütunu")}};
    EXPECT_EQ(Imp::Records(sheet, mapping)[0][Imp::Field_Name], QStringLiteral("B sütunu"));
    mapping[Imp::Field_Name] = 3;
    EXPECT_EQ(Imp::Records(sheet, mapping)[0][Imp::Field_Name], QStringLiteral("D sütunu"));
    // A short row gives empty texts for the columns it lacks.
    mapping[Imp::Field_EMail] = 9;
    // Column 9 lies past the end of this four-cell row; it must read as empty, not go out of
    // range.
    EXPECT_EQ(Imp::Records(sheet, mapping)[0][Imp::Field_EMail], QString());
}

// Codes are looked up many at a time: a stored code is found wherever it stands in a long
// sheet, at either end of a lookup's share, and only its own rows are marked.
TEST_P(FormImport1Test, StoredCodesAreFoundAnywhereInALongSheet)
{
    storeCustomer(1, QStringLiteral("Eski"));
    storeCustomer(2, QStringLiteral("Eski 2"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = 'S1' WHERE CST_Sequence = 1"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = 'S2' WHERE CST_Sequence = 2"));
    Imp logic(db());
    const QList<int> mapping = standardMapping();
    // Rows 0 and 599 are the ends of the sheet, while 255 and 256 stand on either side of a
    // multiple of 256.
    const QSet<int> storedAt{0, 255, 256, 599};
    QList<QStringList> sheet;
    // Odd stored rows carry S1 and even ones S2, so rows 255 and 599 share S1, and rows 0 and 256
    // share S2. Being stored outranks being repeated: all four are expected as Code_Exists, not as
    // duplicates.
    for (int i = 0; i < 600; ++i)
        sheet << QStringList{storedAt.contains(i) ? (i % 2 ? QStringLiteral("S1") : QStringLiteral("S2")) : QStringLiteral("N%1").arg(i),
                             QStringLiteral("Ad"), QString(), QString(), QString(), QString(), QString()};
    QList<QStringList> records = Imp::Records(sheet, mapping);
    QList<Imp::Row_Check> checks;
    EXPECT_FALSE(logic.Check_Data(records, mapping, checks));
    // Compares in both directions: a stored row left unmarked fails, and so does a new row marked
    // by mistake.
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(checks[i].problem == Imp::Row_Problem::Code_Exists, storedAt.contains(i)) << i;
    // The import refuses on the first stored code of the sheet, writing nothing.
    const Imp::Import_Result r = logic.Import_Records(records);
    // The records are passed on although their check failed, so this refusal comes from the
    // import's own lookup. Row 0 carries S2, hence the code reported.
    EXPECT_EQ(r.failure, Imp::Import_Failure::Code_Exists);
    EXPECT_EQ(r.code, QStringLiteral("S2"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")).toInt(), 2);
}

TEST_P(FormImport1Test, RowsAreMarkedByTheChecksInTurn)
{
    storeCustomer(1, QStringLiteral("Eski"));
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = 'M.0012' WHERE CST_Sequence = 1"));
    Imp logic(db());
    const QList<int> mapping = standardMapping();
    // Builds a row in the column order of standardMapping; the two phone columns, position and
    // notes stay empty.
    auto row = [](const QString& code, const QString& name = QStringLiteral("Ad"), const QString& debit = QString()) {
        return QStringList{code, name, QString(), QString(), debit, QString(), QString()};
    };

    // A stored code marks its row, after cleaning; nothing else is looked at then.
    QList<QStringList> records = Imp::Records({row(QStringLiteral("m.0012")), row(QStringLiteral(" M.0012 ")), row(QString(), QString())}, mapping);
    QList<Imp::Row_Check> checks;
    EXPECT_FALSE(logic.Check_Data(records, mapping, checks));
    EXPECT_EQ(checks[0].problem, Imp::Row_Problem::None); // "m.0012" cleans to ".0012"
    EXPECT_EQ(records[0][Imp::Field_Code], QStringLiteral(".0012"));
    // The spaces around the code are cleaned away before the lookup, so it matches the stored
    // "M.0012".
    EXPECT_EQ(checks[1].problem, Imp::Row_Problem::Code_Exists);
    // This row has neither code nor name, yet stays unmarked: the stored code in row 1 ended the
    // checks before names were looked at.
    EXPECT_EQ(checks[2].problem, Imp::Row_Problem::None);

    // A code found on rows 3 and 7 marks row 7 only; two empty codes are equal too.
    QList<QStringList> sheet;
    // The loop counts sheet rows from 1: rows 3 and 7 get "K3", rows 8 and 9 an empty code, and
    // the others a code of their own.
    for (int i = 1; i <= 9; ++i)
        sheet << row(i == 3 || i == 7 ? QStringLiteral("K3") : i >= 8 ? QString() : QStringLiteral("K%1").arg(i));
    records = Imp::Records(sheet, mapping);
    EXPECT_FALSE(logic.Check_Data(records, mapping, checks));
    // The index counts from 0, so 6 and 8 are sheet rows 7 and 9. The first row of a repeated pair
    // stays unmarked.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(checks[i].problem, i == 6 || i == 8 ? Imp::Row_Problem::Duplicate_Code : Imp::Row_Problem::None) << i;

    // Names, balances and lengths, once the codes passed.
    records = Imp::Records({row(QStringLiteral("A1"), QStringLiteral("  ")), row(QStringLiteral("A2"), QStringLiteral("Ad"), QStringLiteral("on iki")),
                          row(QStringLiteral("A3"), QString(256, QLatin1Char('x'))), row(QStringLiteral("A4"), QStringLiteral("Ad"), QStringLiteral("12,5")),
                          row(QString(51, QLatin1Char('C')))},
                         mapping);
    // The five codes are new and differ from one another, so the later checks run and mark blank
    // names, bad balances and long texts in the same call.
    EXPECT_FALSE(logic.Check_Data(records, mapping, checks));
    EXPECT_EQ(checks[0].problem, Imp::Row_Problem::Blank_Name);
    EXPECT_EQ(checks[1].problem, Imp::Row_Problem::Balance_Not_Number);
    EXPECT_EQ(checks[1].field, Imp::Field_Debit);
    EXPECT_EQ(checks[2].problem, Imp::Row_Problem::Text_Too_Long);
    EXPECT_EQ(checks[2].field, Imp::Field_Name);
    // The name has 256 characters, one more than the limit reported for the field.
    EXPECT_EQ(checks[2].limit, 255);
    // "12,5" passes as a balance: here the comma is a decimal sign, unlike in a position.
    EXPECT_EQ(checks[3].problem, Imp::Row_Problem::None);
    // Capital C survives the cleaning, so the code is still 51 characters long when its length is
    // checked.
    EXPECT_EQ(checks[4].problem, Imp::Row_Problem::Text_Too_Long);
    EXPECT_EQ(checks[4].field, Imp::Field_Code);
}

// The checks find every kind of mark in one go, but the marks still count in turn, and a
// failed check leaves the numbers as they were. A list the caller still shares changes only
// in the checked copy.
TEST_P(FormImport1Test, MarksCountInTurnAndASharedListKeepsItsTexts)
{
    Imp logic(db());
    const QList<int> mapping = standardMapping();
    auto row = [](const char* code, const char* name, const QString& number) {
        return QStringList{QString::fromUtf8(code), QString::fromUtf8(name), number, QString(), QString(), QString(), QString()};
    };
    // The field that standardMapping fills from column C, where the row helper puts its number.
    const int number = Imp::Field_Phone_1 + 2;
    const QString raw = QStringLiteral("+90 (532) 123 45 67");
    QList<Imp::Row_Check> checks;

    // Holds a repeated code and a blank name at once, to show which of the two marks is given.
    QList<QStringList> records = Imp::Records({row("K1", "Ad", raw), row("K1", "Ad", raw), row("K2", "  ", raw)}, mapping);
    EXPECT_FALSE(logic.Check_Data(records, mapping, checks));
    ASSERT_EQ(checks.size(), 3);
    EXPECT_EQ(checks[0].problem, Imp::Row_Problem::None);
    EXPECT_EQ(checks[1].problem, Imp::Row_Problem::Duplicate_Code);
    EXPECT_EQ(checks[2].problem, Imp::Row_Problem::None); // the blank name waits for the repeats
    // A number is rewritten only when the whole check passes, so after a failure the user's own
    // text is still there.
    EXPECT_EQ(records[0][number], raw);

    // The same blank name without a repeated code: now nothing comes before it, and it is marked.
    records = Imp::Records({row("K1", "Ad", raw), row("K2", " ", raw)}, mapping);
    EXPECT_FALSE(logic.Check_Data(records, mapping, checks));
    EXPECT_EQ(checks[0].problem, Imp::Row_Problem::None);
    EXPECT_EQ(checks[1].problem, Imp::Row_Problem::Blank_Name);
    EXPECT_EQ(records[0][number], raw);
    EXPECT_EQ(records[1][number], raw);

    records = Imp::Records({row(" k1 M", "Ad", raw), row("M2", "Ad", QStringLiteral("5321234567")), row("M3", "Ad", QString())},
                           mapping);
    // QList shares its data between copies until one is written to. Check_Data changes records,
    // and this copy must not change with it.
    const QList<QStringList> kept = records;
    EXPECT_TRUE(logic.Check_Data(records, mapping, checks));
    // The small k and the spaces are dropped, leaving "1M".
    EXPECT_EQ(records[0][Imp::Field_Code], QStringLiteral("1M"));
    // The country prefix +90 gives way to a leading 0, and the ten digits of the next row get the
    // same 0 in front, so both spellings end up as one number.
    EXPECT_EQ(records[0][number], QStringLiteral("05321234567"));
    EXPECT_EQ(records[1][Imp::Field_Code], QStringLiteral("M2"));
    EXPECT_EQ(records[1][number], QStringLiteral("05321234567"));
    // An empty number stays empty and does not turn into a lone "0".
    EXPECT_EQ(records[2][number], QString());
    // The shared copy still has the raw code and numbers, so the check detached its list before
    // writing.
    EXPECT_EQ(kept[0][Imp::Field_Code], QStringLiteral(" k1 M"));
    EXPECT_EQ(kept[0][number], raw);
    EXPECT_EQ(kept[1][number], QStringLiteral("5321234567"));
}

TEST_P(FormImport1Test, ImportWritesCustomersAndTheirNumbers)
{
    Imp logic(db());
    const QList<int> mapping = standardMapping();
    // The three rows cover a full record, one with a single number and a comma-only position, and
    // one whose number is too long to be stored whole.
    const QList<QStringList> sheet{
        {QStringLiteral("ab-12 x"), QStringLiteral("Çağrı Öztürk"), QStringLiteral("+90 (532) 123 45 67"), QStringLiteral("5321234567"),
         QStringLiteral("12,5"), QStringLiteral("41.0123,28.9876"), QStringLiteral("Kapı şifresi 12")},
        {QStringLiteral("K2"), QStringLiteral("İkinci"), QString(), QStringLiteral("2123-4567"), QString(), QStringLiteral("41,0123"), QString()},
        {QStringLiteral("K3"), QStringLiteral("Üçüncü"), QString(30, QLatin1Char('7')), QString(), QString(), QString(), QString()},
    };
    const QList<QStringList> records = checked(logic, sheet, mapping);
    const Imp::Import_Result result = logic.Import_Records(records);
    ASSERT_EQ(result.failure, Imp::Import_Failure::None) << result.detail.toStdString();
    EXPECT_EQ(result.customers, 3);
    // Two numbers from the first row and one from each of the others; empty cells are not counted.
    EXPECT_EQ(result.numbers, 4);

    // The third and sixth phone fields are stored at places 0 and 1. Both cells clean to the same
    // number and both are kept: repeats within a customer are not merged.
    EXPECT_EQ(storedNumbers(QStringLiteral("-12")), (QStringList{QStringLiteral("0:05321234567"), QStringLiteral("1:05321234567")}));
    // The empty column C takes no place, so the number from D is at 0. The dash is dropped, and
    // these eight digits get no leading 0.
    EXPECT_EQ(storedNumbers(QStringLiteral("K2")), (QStringList{QStringLiteral("0:21234567")}));
    // Thirty digits are cut to 25. An overlong number is shortened where an overlong name or code
    // would fail the check.
    EXPECT_EQ(storedNumbers(QStringLiteral("K3")), (QStringList{QStringLiteral("0:") + QString(25, QLatin1Char('7'))}));

    QSqlQuery q = db().query(QStringLiteral("SELECT CST_Name, CST_Region_Code, CST_Total_Debit, CST_Carried_Debit, CST_Total_Credit, "
                                            "CST_Lat, CST_Lon, CST_Notes, CST_Table_Code, CST_Bad_Fields, CST_TV_Price_Rank "
                                            "FROM CUSTOMERS WHERE CST_Subscriber_Code = ?"),
                             {QStringLiteral("-12")});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Çağrı Öztürk"));
    // Trimmed because a fixed-width column may come back padded with spaces.
    EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral(".001"));
    // The imported balance goes into both the total and the carried debit, while the credit stays
    // zero.
    EXPECT_EQ(Money::fromVariant(q.value(2)), Money::fromString(QStringLiteral("12.5")));
    EXPECT_EQ(Money::fromVariant(q.value(3)), Money::fromString(QStringLiteral("12.5")));
    EXPECT_TRUE(Money::fromVariant(q.value(4)).isZero());
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 41.0123);
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 28.9876);
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("Kapı şifresi 12"));
    EXPECT_EQ(q.value(8).toString().trimmed(), QString());
    EXPECT_EQ(q.value(9).toString(), QString(32, QLatin1Char('0')));
    EXPECT_EQ(q.value(10).toInt(), 1);
    // The position "41,0123" of row K2 arrives as longitude 123, just as Position reads it.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT CST_Lon FROM CUSTOMERS WHERE CST_Subscriber_Code = 'K2'")).toDouble(), 123.0);
}

TEST_P(FormImport1Test, NewCustomersTakeTheFixedRegionOrTheFirst)
{
    // With REGIONS empty the import still needs a region code, and ".001" is what the customer
    // gets.
    db().execute(QStringLiteral("DELETE FROM REGIONS"));
    Imp logic(db());
    const QList<int> mapping = standardMapping();
    // The row has two cells while the mapping reaches to column G; the lacking cells read as
    // empty.
    ASSERT_EQ(logic.Import_Records(checked(logic, {{QStringLiteral("R1"), QStringLiteral("Ad")}}, mapping)).failure,
              Imp::Import_Failure::None);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Region_Code FROM CUSTOMERS WHERE CST_Subscriber_Code = 'R1'")).toString().trimmed(),
              QStringLiteral(".001"));
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, RGN_Description, RGN_Fix, "
                                "RGN_Owner_Employee, RGN_MDP_Group) VALUES ('.002', 1, '', 'B', 'Sabit', 1, 0, 0)"));
    // The same import object is used again and must take the region added since, so the choice
    // cannot be kept from the first run.
    ASSERT_EQ(logic.Import_Records(checked(logic, {{QStringLiteral("R2"), QStringLiteral("Ad")}}, mapping)).failure,
              Imp::Import_Failure::None);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Region_Code FROM CUSTOMERS WHERE CST_Subscriber_Code = 'R2'")).toString().trimmed(),
              QStringLiteral(".002"));
}

TEST_P(FormImport1Test, AFailureAtAnyWriteLeavesTheDatabaseAsBefore)
{
    const QList<int> mapping = standardMapping();
    const QList<QStringList> sheet{{QStringLiteral("F1"), QStringLiteral("Bir"), QStringLiteral("05321111111"), QStringLiteral("05322222222")},
                                   {QStringLiteral("F2"), QStringLiteral("İki"), QStringLiteral("05323333333")}};
    int writes = 0;
    {
        // The second argument is called at each write statement. Here it counts them; further down
        // it throws to break the import at a chosen one.
        Imp counting(db(), [&] { ++writes; });
        const QList<QStringList> records = checked(counting, sheet, mapping);
        // Counted on a copy of the run that is then undone by hand.
        ASSERT_EQ(counting.Import_Records(records).failure, Imp::Import_Failure::None);
        // The numbers go first, because they are found through the customers that the next
        // statement deletes.
        db().execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence IN "
                                    "(SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Subscriber_Code IN ('F1', 'F2'))"));
        db().execute(QStringLiteral("DELETE FROM CUSTOMERS WHERE CST_Subscriber_Code IN ('F1', 'F2')"));
    }
    // Read after the counting run is undone. Its keys stay spent, so the counter's starting value
    // already includes them.
    const int customersBefore = customers();
    const int numbersBefore = numbers();
    const qlonglong counterBefore = counter();
    // One statement of customers, one of the three numbers.
    ASSERT_EQ(writes, 2);
    // Pass 1 fails at the customers. Pass 2 fails at the numbers, when the customers are already
    // written and have to be rolled back.
    for (int failAt = 1; failAt <= writes; ++failAt) {
        int statement = 0;
        Imp logic(db(), [&] {
            if (++statement == failAt)
                throw DbError(QStringLiteral("kesildi"));
        });
        const Imp::Import_Result result = logic.Import_Records(checked(logic, sheet, mapping));
        // The exception must not leave Import_Records: it comes back as a Database failure with
        // its text in detail.
        EXPECT_EQ(result.failure, Imp::Import_Failure::Database) << failAt;
        EXPECT_EQ(result.detail, QStringLiteral("kesildi"));
        EXPECT_EQ(customers(), customersBefore) << failAt;
        EXPECT_EQ(numbers(), numbersBefore) << failAt;
        // The keys taken are given back as well.
        EXPECT_EQ(counter(), counterBefore) << failAt;
    }
}

// More customers than one statement holds, with the keys of two of them already held by rows
// stored past the counter: those two are left out, their keys spent, and every other customer
// keeps its own row's place and numbers.
TEST_P(FormImport1Test, ALongImportWritesTheSameRowsAsOneByOne)
{
    const int rows = 600;
    Imp logic(db());
    const QList<int> mapping = standardMapping();
    QList<QStringList> sheet;
    // Every third row has no number in column C. Padding to seven digits, as in "05320000005" for
    // row 5, gives numbers already in their stored form.
    for (int r = 0; r < rows; ++r)
        sheet.push_back({QStringLiteral("L%1").arg(r), QStringLiteral("Ad %1").arg(r),
                         r % 3 == 0 ? QString() : QStringLiteral("0532%1").arg(r, 7, 10, QLatin1Char('0')),
                         QStringLiteral("0212%1").arg(r, 7, 10, QLatin1Char('0')), QString(), QString(), QString()});
    const QList<QStringList> records = checked(logic, sheet, mapping);
    // Get_Sequence itself takes a key. The counter is then set to first - 1, so sheet row r is due
    // the key first + r.
    const qlonglong first = ModuleSequencer::Get_Sequence(db(), QStringLiteral("CST_Sequence")) + 1;
    db().execute(QStringLiteral("UPDATE SEQUENCER SET SEQ_Sequence = ? WHERE SEQ_Seq_Field = 'CST_Sequence'"), {first - 1});
    const int heldRows[] = {0, 300};
    // These customers take the keys due to rows 0 and 300 without moving the counter. They are
    // stored after the check, which looks at codes and not at keys.
    for (int r : heldRows)
        storeCustomer(long(first + r), QStringLiteral("Önceden"));
    const int customersBefore = customers();

    const Imp::Import_Result result = logic.Import_Records(records);
    ASSERT_EQ(result.failure, Imp::Import_Failure::None) << result.detail.toStdString();
    EXPECT_EQ(result.customers, rows - 2);
    // 200 rows have one number and 400 have two, 1000 together. The held rows 0 and 300 have one
    // each, which leaves 998.
    int expectedNumbers = 0;
    for (int r = 0; r < rows; ++r)
        if (r != heldRows[0] && r != heldRows[1])
            expectedNumbers += r % 3 == 0 ? 1 : 2;
    EXPECT_EQ(result.numbers, expectedNumbers);
    EXPECT_EQ(customers(), customersBefore + rows - 2);
    // The counter moves by all 600 rows, the two left out included.
    EXPECT_EQ(counter(), first + rows - 1);
    for (int r = 0; r < rows; ++r) {
        const QString code = QStringLiteral("L%1").arg(r);
        const bool held = r == heldRows[0] || r == heldRows[1];
        // Looks for code and key together: a row left out must not shift the keys of the rows
        // after it.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Subscriber_Code = ? AND CST_Sequence = ?"),
                        {code, first + r}),
                  held ? 0 : 1)
            << r;
        if (held)
            continue;
        QStringList expected;
        if (r % 3 != 0)
            expected << QStringLiteral("0:0532%1").arg(r, 7, 10, QLatin1Char('0'));
        // The size of the list is the next free place: 1 after a number from column C, and 0 when
        // that cell was empty.
        expected << QStringLiteral("%1:0212%2").arg(expected.size()).arg(r, 7, 10, QLatin1Char('0'));
        EXPECT_EQ(storedNumbers(code), expected) << r;
    }
}

TEST_P(FormImport1Test, ACodeStoredByAnotherWorkstationAfterTheCheckStopsTheImport)
{
    const QList<int> mapping = standardMapping();
    const QList<QStringList> sheet{{QStringLiteral("W1"), QStringLiteral("Bir")}, {QStringLiteral("W2"), QStringLiteral("İki")}};
    Imp here(db());
    // Checked while W2 is still free; the records are held until the other workstation has stored
    // it.
    const QList<QStringList> records = checked(here, sheet, mapping);

    // A second connection to the same database plays the other workstation.
    auto other = testDb().openAnother();
    Imp there(*other);
    const Imp::Import_Result theirs = there.Import_Records(checked(there, {sheet[1]}, mapping));
    ASSERT_EQ(theirs.failure, Imp::Import_Failure::None);

    const Imp::Import_Result ours = here.Import_Records(records);
    EXPECT_EQ(ours.failure, Imp::Import_Failure::Code_Exists);
    EXPECT_EQ(ours.code, QStringLiteral("W2"));
    // W1 comes first in the sheet and is free, yet it is not written either: one stored code
    // refuses the whole import.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Subscriber_Code = 'W1'")), 0);
}

ORDOLIN_ENGINE_TESTS(FormImport1Test);

} // namespace
