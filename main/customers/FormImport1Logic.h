#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Database;
class RowBatch;

// Customers brought in from the first sheet of a workbook: the 22 import fields, the mapping
// check, the row checks (codes cleaned and looked up, repeats, blank names, balances, texts
// longer than their columns, numbers normalised) and the import itself, all in one
// transaction. Needs QtCore/QtSql only; used on the thread that owns the connection.
// Import_Records never throws: a database failure rolls everything back and comes back as a
// value; the checks throw DbError.
class FormImport1Logic
{
public:
    // The fields, in the order of the field list.
    enum Field {
        Field_Code = 0,
        Field_Name = 1,
        Field_Phone_1 = 2, // to Field_Phone_8 = 9
        Field_EMail = 10,
        Field_Address = 11,
        Field_Directions = 12,
        Field_Tax_Office = 13,
        Field_Tax_Number = 14,
        Field_Invoice_Address = 15,
        Field_Notes = 16,
        Field_Debit = 17,
        Field_Credit = 18,
        Field_Position = 19,
        Field_Loyalty = 20,
        Field_Account = 21,
    };
    static constexpr int kFields = 22;
    static constexpr int kPhones = 8;

    enum class Mapping_Check { Passed, Nothing_Mapped, Code_Not_Mapped, Name_Not_Mapped };

    // Why a row cannot be imported; None for a row that passed.
    enum class Row_Problem { None, Code_Exists, Duplicate_Code, Blank_Code, Blank_Name, Balance_Not_Number, Text_Too_Long };

    struct Row_Check {
        Row_Problem problem = Row_Problem::None;
        int field = -1; // the field of Balance_Not_Number and Text_Too_Long
        int limit = 0;  // the column's characters for Text_Too_Long
    };

    enum class Import_Failure { None, Code_Exists, Database };
    struct Import_Result {
        Import_Failure failure = Import_Failure::None;
        QString code;   // the code found stored meanwhile (Code_Exists)
        QString detail; // the database's text (Database), for the log and the message
        int customers = 0;
        int numbers = 0;
    };

    // The columns of a new customer that the imports fill; the others get their defaults.
    struct New_Customer {
        QString code, name, email, taxOffice, taxNumber, invoiceAddress, address, directions, notes, loyalty, account;
        QVariant debit = 0.0, credit = 0.0; // bound as they are
        double lat = 0, lon = 0;
    };
    // The region of imported customers: the fixed region with the lowest code, else ".001".
    static QString Import_Region(Database& db);
    // The customer rows of an import, with the import defaults, and one customer added to them.
    static RowBatch Customer_Rows();
    static void Add_Customer(RowBatch& rows, Database& db, long key, const QString& region, const New_Customer& c);
    // The number rows of an import, and number `sub` of a customer added to them, cut to the
    // 25 characters of the column.
    static RowBatch Number_Rows();
    static void Add_Number(RowBatch& rows, long key, int sub, const QString& number);
    // Writes one customer row with the import defaults. Throws DbError.
    static void Insert_Customer(Database& db, long key, const QString& region, const New_Customer& c);
    // Writes number `sub` of a customer, cut to the 25 characters of the column. Throws DbError.
    static void Insert_Number(Database& db, long key, int sub, const QString& number);

    // `beforeWrite` runs before every statement of the import that writes (tests stop it there).
    explicit FormImport1Logic(Database& db, std::function<void()> beforeWrite = {});

    // The captions of the field list, in field order.
    static QStringList Field_Captions();
    // `mapping`: for each field the sheet column it comes from (0-based), -1 when not mapped.
    static Mapping_Check Check_Field_Mapping(const QList<int>& mapping);
    // An imported text without its NULs: no text keeps one into the database, and a name of NULs
    // is as blank as an empty one. The text itself, uncopied, when it holds none.
    static QString Without_Nul(const QString& text);
    // The code as stored: trimmed, then only 0-9, A-Z, "-", "_" and "." kept in their order
    // (lower-case letters are dropped, not raised).
    static QString Clean_Code(const QString& code);
    // The leading number of a text (point as decimal separator, leading blanks skipped); 0 when
    // there is none.
    static double Leading_Number(const QString& text);
    // Latitude and longitude of "lat,lon"; 0 and 0 unless the text splits at "," in exactly two.
    static std::pair<double, double> Position(const QString& text);

    // One row of 22 field texts per sheet row; unmapped fields stay empty.
    static QList<QStringList> Records(const QList<QStringList>& sheet, const QList<int>& mapping);

    // Checks the records in place: codes cleaned and looked up, then repeats (a later row
    // repeating an earlier code is marked), then names, balances and lengths of mapped fields;
    // when all passed, the numbers are normalised. One entry per record; true when all passed.
    bool Check_Data(QList<QStringList>& records, const QList<int>& mapping, QList<Row_Check>& checks);

    // Writes checked records in one transaction, the codes looked up again inside it; any
    // failure writes nothing.
    Import_Result Import_Records(const QList<QStringList>& records);

private:
    void write();

    Database& m_db;
    std::function<void()> m_beforeWrite;
};
