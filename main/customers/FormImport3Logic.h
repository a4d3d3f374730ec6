#pragma once

#include "FormImport1Logic.h"
#include "Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;

// Items brought in from the first sheet of a workbook: new items, or the descriptions and
// prices of items found by their user code. The fields of each mode, the mapping check, the
// row checks (codes cleaned and looked up, blanks and repeats, descriptions, VAT and unit
// numbers) and the import itself, in one transaction. Needs QtCore/QtSql only; used on the
// thread that owns the connection. Import_Records never throws; the checks throw DbError.
class FormImport3Logic
{
public:
    enum class Mode { Add = 0, Update = 1 };

    enum Field {
        Field_Code = 0,
        Field_Description = 1,
        Field_Price_1 = 2, // to Field_Price_6 = 7
        Field_VAT_Ratio = 8,
        Field_VAT_Included = 9,
        Field_Unit = 10,
        Field_Deposit = 11,
    };
    static constexpr int kPrices = 6;
    static constexpr int kAddFields = 12;
    static constexpr int kUpdateFields = 8;

    // The key fields are the first two, as in the customer import: Name_Not_Mapped is the description's.
    using Mapping_Check = FormImport1Logic::Mapping_Check;

    enum class Row_Problem { None, Code_Exists, Code_Unknown, Blank_Code, Duplicate_Code, Blank_Description,
                             VAT_Out_Of_Range, Unit_Unknown, Unit_Not_Number, Text_Too_Long, Price_Out_Of_Range };
    struct Row_Check {
        Row_Problem problem = Row_Problem::None;
        int field = -1; // the field of Text_Too_Long and Price_Out_Of_Range
        int limit = 0;  // the column's characters for Text_Too_Long
    };

    // One item to write; a price below or at -1 is not given.
    struct Item_Record {
        long key = -1; // the item found for the code (update); -1 for a new item
        QString code, description;
        Money prices[kPrices] = {Money::fromInt(-1), Money::fromInt(-1), Money::fromInt(-1),
                                 Money::fromInt(-1), Money::fromInt(-1), Money::fromInt(-1)};
        int vatRatio = 0;
        bool vatIncluded = false;
        int unit = 0;
        bool deposit = false; // read, not stored: a new item is no deposit item
    };

    enum class Import_Failure { None, Code_Exists, Database };
    struct Import_Result {
        Import_Failure failure = Import_Failure::None;
        QString code;   // the code found stored meanwhile (Code_Exists)
        QString detail; // the database's text (Database)
        int added = 0;
        int updated = 0;
    };

    // `unitCount`: the units of the localisation profile; a unit number is their position.
    // `beforeWrite` runs before every statement of the import that writes.
    FormImport3Logic(Database& db, int unitCount, std::function<void()> beforeWrite = {});

    // The captions of a mode's field list; `unitsLegend` ends the unit field's caption.
    static QStringList Field_Captions(Mode mode, const QString& unitsLegend);
    static Mapping_Check Check_Field_Mapping(const QList<int>& mapping) { return FormImport1Logic::Check_Field_Mapping(mapping); }
    // A price as the Turkish regional format reads it; -1 (not given) when the text is no number.
    static Money Price(const QString& text);
    // The leading number (point as decimal separator) rounded half to even; 0 when there is none.
    static double Rounded_Leading_Number(const QString& text);
    // True when the text has a character above the blank.
    static bool Has_Text(const QString& text);

    // One row of field texts per sheet row, for the fields of `mapping`.
    static QList<QStringList> Records(const QList<QStringList>& sheet, const QList<int>& mapping);

    // Checks the records of `mode` in place (codes cleaned), each check only when the ones
    // before it passed. `keys` gets the item found for each row (update), else -1.
    bool Check_Data(Mode mode, QList<QStringList>& records, const QList<int>& mapping, QList<Row_Check>& checks,
                    QList<long>& keys);
    // The records to write from checked texts and their keys.
    static QList<Item_Record> Fill_Import_Records(const QList<QStringList>& records, const QList<int>& mapping,
                                                  const QList<long>& keys);

    // Writes the items in one transaction; new codes are looked up again inside it. Any
    // failure writes nothing.
    Import_Result Import_Records(const QList<Item_Record>& items);

private:
    void write();

    Database& m_db;
    int m_unitCount;
    std::function<void()> m_beforeWrite;
};
