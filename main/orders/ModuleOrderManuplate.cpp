#include "ModuleOrderManuplate.h"

#include "Database.h"
#include "ModuleSequencer.h"
#include "SqlDialect.h"

#include <QDate>

namespace ModuleOrderManuplate {

Item_Record Find_Item(Database* db, const QString& text, bool byCode, int priceRank)
{
    if (!db)
        return {};
    static const QString kSelect = QStringLiteral(
        "SELECT ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, ITM_Price_Rank_2, ITM_Price_Rank_3, "
        "ITM_Price_Rank_4, ITM_Price_Rank_5, ITM_Price_Rank_6, ITM_VAT_Ratio, ITM_VAT_Included, ITM_Deposit_Type, "
        "ITM_Unit FROM ITEMS WHERE ");
    QSqlQuery q;
    if (byCode) {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QString code = (blank < 0 ? text : text.left(blank)).trimmed();
        q = db->query(kSelect + QStringLiteral("ITM_User_Code = ?"), {code});
    } else {
        bool ok = false;
        const qlonglong sequence = text.trimmed().toLongLong(&ok);
        if (!ok)
            return {};
        q = db->query(kSelect + QStringLiteral("ITM_Sequence = ?"), {sequence});
    }
    if (!q.next())
        return {};
    Item_Record r;
    r.Sequence = long(q.value(0).toLongLong());
    r.User_Code = q.value(1).toString();
    r.Description = q.value(2).toString();
    if (priceRank >= 0 && priceRank <= 5)
        r.Price = Money::fromVariant(q.value(3 + priceRank));
    r.VAT_Ratio = q.value(9).toFloat();
    r.VAT_Included = SqlDialect::readBool(q.value(10));
    r.Deposit_Item = q.value(11).toInt() == 1;
    r.Unit = q.value(12).toInt();
    return r;
}

QString Get_First_Region_Code(Database& db)
{
    return db.scalar(QStringLiteral("SELECT RGN_Code FROM REGIONS ORDER BY RGN_Code LIMIT 1")).toString();
}

long Get_System_Customer(Database& db, int recordType)
{
    static const QString kFind =
        QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Record_Type = ? ORDER BY CST_Sequence");
    {
        QSqlQuery q = db.query(kFind, {recordType});
        if (q.next())
            return long(q.value(0).toLongLong());
    }
    QString code;
    QString name;
    if (recordType == Hot_Sale_Account) {
        code = QStringLiteral("FS-STATIC");
        name = QStringLiteral("PRV SICAK SATIS MÜŞTERİ KAYDI");
    } else if (recordType == Auto_Assigned_Account) {
        code = QStringLiteral("??");
        name = QStringLiteral("Otomatik Atanmış Hesap");
    }
    const long key = ModuleSequencer::Get_Sequence(db, QStringLiteral("CST_Sequence"));
    db.execute(QStringLiteral(
                   "INSERT INTO CUSTOMERS (CST_Sequence, CST_Last_Action_Date, CST_Subscriber_Code, CST_Name, "
                   "CST_Region_Code, CST_Tax_Office, CST_Tax_Number, CST_Invoice_Address, CST_Distinc_Address, "
                   "CST_Path_Defination, CST_EMail_Address, CST_Notes, CST_Table_Code, CST_LoyalityId, CST_GL_Account, "
                   "CST_Use_Invoice, CST_Record_Type, CST_Total_Debit, CST_Total_Credit, CST_Carried_Debit, "
                   "CST_Carried_Credit, CST_Common_Sequence, CST_Lat, CST_Lon, CST_Default_Item, "
                   "CST_Avg_Ordering_Trend, CST_Discount_Ratio_1, CST_Live_Status, CST_Card_Type, CST_TV_Price_Rank, "
                   "CST_Bad_Fields) VALUES (?, ?, ?, ?, ?, '', '', '', '', '', '', '', '', '', '', ?, ?, 0, 0, 0, 0, 0, "
                   "0, 0, 0, 0, 0, 0, 0, 1, ?)"),
               {qlonglong(key), db.dialect().bindDate(QDate::currentDate()), code, name, Get_First_Region_Code(db),
                SqlDialect::bindBool(false), recordType, QString(32, QLatin1Char('0'))});
    return key;
}

} // namespace ModuleOrderManuplate
