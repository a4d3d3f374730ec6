/*
 * Writes the data a new database needs when the first-run wizard ends. Finish opens one
 * transaction, writes the preference rows, and then looks at the item table. If that table is
 * empty and the chosen style has samples, it first asks Add_Sales_Department for a category code
 * and then files each sample under that code. The order matters, because the item rows carry the
 * department's code. The commit is the last step, so an exception on the way leaves Finish without
 * reaching it.
 */
#include "FirstTimeSetupLogic.h"

#include "Database.h"
#include "ModuleDBTreeSelector.h"
#include "Texts.h"

#include <QSqlQuery>

// Each entry is initialised by position, so the order of the Sample_Item fields must not change.
// For example {2, "02", "PİDE", 12, 5, 0} is sequence 2, user code "02", price 12, unit 5 and
// deposit type 0. Sequences run from 1 without gaps; Finish relies on that when it raises the key
// counter.
QList<FirstTimeSetupLogic::Sample_Item> FirstTimeSetupLogic::Sample_Items(int style)
{
    switch (style) {
    case 0:
        return {{1, "01", "A MARKA DAMACANA SU", 11, 0, 1},
                {2, "02", "B MARKA DAMACANA SU", 12, 0, 1},
                {3, "03", "C MARKA DAMACANA SU", 13, 0, 1}};
    case 1:
        return {{1, "01", "ÇORBA", 11, 0, 0}, {2, "02", "PİDE", 12, 5, 0}, {3, "03", "LAHMACUN", 13, 5, 0}};
    case 2:
        return {{1, "01", "A SERVIS HIZMETI", 110, 0, 0},
                {2, "02", "B SERVIS HIZMETI", 120, 0, 0},
                {3, "03", "C SERVIS HIZMETI", 130, 0, 0}};
    case 3:
        return {{1, "01", "A TÜRÜ HALI YIKAMA (m2)", 11, 6, 0}, {2, "02", "B TÜRÜ HALI YIKAMA (m2)", 12, 6, 0},
                {3, "03", "C TÜRÜ HALI YIKAMA (m2)", 13, 6, 0}, {4, "11", "KOLTUK TEMIZLEME (ADET)", 120, 0, 0},
                {5, "21", "X PERDE YIKAMA (ADET)", 150, 0, 0},  {6, "22", "Y PERDE YIKAMA (m2)", 20, 6, 0},
                {7, "23", "Z PERDE YIKAMA (m2)", 30, 6, 0}};
    case 4:
        return {{1, "01", "GOMLEK", 11, 0, 0}, {2, "02", "CEKET", 12, 0, 0}, {3, "03", "PANTALON", 150, 0, 0}};
    case 5:
    case 6:
        return {{1, "01", "A URUNU (ADT)", 11, 0, 0}, {2, "02", "B URUNU (KG)", 12, 1, 0}, {3, "03", "C URUNU (LT)", 13, 2, 0}};
    default:
        // An unknown style gives no samples, and Finish then adds neither items nor a department.
        return {};
    }
}

// QStringList::value returns a null string for an index outside the list, negative ones included,
// so no range check is needed before it.
QString FirstTimeSetupLogic::Style_Caption(int style) const
{
    // A null text would be bound as SQL NULL.
    const QString caption = m_captions.value(style);
    return caption.isNull() ? QString("") : caption;
}

void FirstTimeSetupLogic::Finish(int style)
{
    TransactionScope tx(m_db);
    // Updates an existing row and inserts a missing one. On an update the stored description stays
    // as it is and just the value changes.
    auto writeRow = [&](int number, const QString& description, const QString& value) {
        if (m_db.exists(QStringLiteral("SELECT 1 FROM PREFERENCES WHERE PRF_Sequence = ?"), {number}))
            m_db.execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ?"), {value, number});
        else
            m_db.execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?)"),
                         {number, description, value});
    };
    writeRow(101, QStringLiteral("Application Style"), Style_Caption(style));
    // The blank after FALSE is part of the stored value, so a reader that compares the text has to
    // allow for it.
    writeRow(103, QStringLiteral("Use A-La-Carte Order Form"), QStringLiteral("FALSE "));
    m_db.execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (2, ?, ?) "
                                "ON CONFLICT (PRF_Sequence) DO NOTHING"),
                 {QStringLiteral("Database Setting Up Complated"), QStringLiteral("TRUE")});

    // Items imported by the wizard's own import come first: the samples only fill an empty table.
    const QList<Sample_Item> items = Sample_Items(style);
    if (!items.isEmpty() && !m_db.exists(QStringLiteral("SELECT 1 FROM ITEMS LIMIT 1"))) {
        // Empty but not null, so that the text columns receive '' and not NULL.
        const QString empty("");
        const QString department = Add_Sales_Department();
        for (const Sample_Item& it : items) {
            // The 15 question marks are filled by position from the 15 values below. A column
            // added or moved here needs the same change in VALUES and in the list.
            m_db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                        "ITM_Total_Inlet, ITM_Total_Outlet, ITM_Price_Rank_1, ITM_Price_Rank_2, "
                                        "ITM_Price_Rank_3, ITM_Price_Rank_4, ITM_Price_Rank_5, ITM_Price_Rank_6, "
                                        "ITM_VAT_Ratio, ITM_VAT_Included, ITM_Order_Default, ITM_Unit, ITM_Speed_Sale, "
                                        "ITM_Barcode, ITM_IsPassive, ITM_ProdMethod, ITM_Deposit_Type, ITM_Deposit_Mirror, "
                                        "ITM_ShortCut, ITM_Type, ITM_Live_Status, ITM_Vat_Ratio2, ITM_GL_Account_153, "
                                        "ITM_GL_Account_600, ITM_GL_Account_610, ITM_GL_Account_191, ITM_GL_Account_391) "
                                        "VALUES (?, ?, ?, ?, 0, 0, ?, 0, 0, 0, 0, 0, 0, 0, ?, ?, 0, ?, 0, 0, ?, 0, ?, "
                                        "0, 0, 0, ?, ?, ?, ?, ?)"),
                         {it.sequence, department, QString::fromUtf8(it.userCode), QString::fromUtf8(it.description), it.price,
                          it.sequence == 1 ? 1 : 0, it.unit, empty, it.depositType, empty, empty, empty, empty, empty, empty});
        }
        // The key counter of the items never moves down.
        m_db.execute(QStringLiteral("UPDATE SEQUENCER SET SEQ_Sequence = %1 WHERE SEQ_Table_Name = 'ITEMS'")
                         .arg(m_db.dialect().greatest(QStringLiteral("SEQ_Sequence"), QStringLiteral("?"))),
                     {int(items.size())});
    }
    tx.commit();
}

QString FirstTimeSetupLogic::Sales_Department_Name()
{
    return QStringLiteral("Ürünler");
}

QString FirstTimeSetupLogic::Add_Sales_Department()
{
    // The root cannot be marked for the point of sale: a department under it that is, so that
    // the till sells the samples without any set-up.
    const QString root = QStringLiteral(".001");
    QStringList children;
    // Reads the codes already in use under the root, so that the new one does not repeat any of
    // them.
    QSqlQuery q = m_db.query(QStringLiteral("SELECT CAT_Code FROM CATEGORIES WHERE CAT_Owner_Code = ?"), {root});
    while (q.next())
        children << Texts::rightTrimmed(q.value(0).toString());
    // Releases the result set before the INSERT below uses the same connection.
    q.finish();
    const std::optional<QString> code = ModuleDBTreeSelector::Next_Child_Code(root, children);
    if (!code)
        return root; // a root with 999 departments already: the samples stay under it
    // Level 2 is fixed because the owner is always the root. The last value, 1, is the
    // point-of-sale mark.
    m_db.execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, "
                                "CAT_Description, CAT_Fix, CAT_IsPassive, CAT_WOPrinter, CAT_IsConsoleElement) "
                                "VALUES (?, 2, ?, '', ?, 0, 0, ?, 1)"),
                 {*code, root, Sales_Department_Name(), QStringLiteral("Seçilmedi")});
    return *code;
}
