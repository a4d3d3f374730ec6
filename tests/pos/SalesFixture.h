/*
 * Gives sales tests a fresh database, a point-of-sale context and short helpers that write
 * catalogue rows. The helpers write through the test's own connection while the code under test
 * uses the context's second one, so the two meet in the database and not in shared memory. SetUp
 * has to finish before ctx is used, and a skipped test leaves it null.
 */
#pragma once

#include "ModuleLocalization.h"
#include "SqlDialect.h"
#include "TavloContext.h"
#include "TestDatabase.h"

#include <QBuffer>
#include <QSqlRecord>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

// Values in test output.
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << v.typeName() << ":" << v.toString().toStdString();
}

// The profile the sales tests price with: unit 0 pieces (a range), unit 1 portions (a list with
// buttons, seven values), unit 2 a list without buttons.
inline ModuleLocalization::Localization Sales_Profile()
{
    using ModuleLocalization::Unit_Record;
    ModuleLocalization::Localization p;
    auto unit = [](const char* desc, const char* range, bool buttons) {
        Unit_Record u;
        u.DESC = QString::fromUtf8(desc);
        // RANGE goes in before Parse_Unit_Range, which gets nothing but this record to read the
        // quantities from.
        u.RANGE = QString::fromUtf8(range);
        ModuleLocalization::Parse_Unit_Range(u);
        u.Has_Buttons = buttons;
        return u;
    };
    // Unit numbers are positions in this list, so a new unit belongs at the end; put in front it
    // would shift the units that item rows name.
    p.Units = {unit("Adet", "1-999", true), unit("Porsiyon", "0.5,1,1.5,2,2.5,3,4", true),
               unit("Dilim", "1,2,3", false)};
    p.Currency_Symbol = QStringLiteral("TL");
    p.Phone_Display_Mask = QStringLiteral("(XXX) XXX XX XX");
    p.Phone_Valid_Masks = {QStringLiteral("05XXXXXXXXX"), QStringLiteral("02XXXXXXXXX"), QStringLiteral("XXXXXXX")};
    p.VAT_Index_On_Sale_Inner = 2;
    p.VAT_Index_On_Sale_Outer = 1;
    return p;
}

inline QByteArray Png_Bytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; the fill makes the picture depend on its size alone.
    image.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A fresh database with the schema, and a point-of-sale context on its own connection to it.
class SalesTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base class returns from the base SetUp only, so this one has to stop by
        // itself before it asks for a connection.
        if (IsSkipped())
            return;
        ctx = std::make_unique<TavloContext>();
        ctx->DB_Connection = testDb().openAnother();
        ctx->Profile = Sales_Profile();
        ctx->Terminal_ID = QStringLiteral("KASA1");
        ctx->Current_Operator.EMP_Sequence = 4;
        ctx->Icon_Folder = icons.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        // The context lets go of its connection before the base class takes its turn with the
        // database.
        ctx.reset();
        NewDatabaseTest::TearDown();
    }

    // Bools are bound through the dialect so that one INSERT text serves both engines.
    QVariant B(bool v) { return SqlDialect::bindBool(v); }

    void category(const QString& code, const QString& userCode, bool passive = false, bool console = true)
    {
        db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description, CAT_IsPassive, "
                                    "CAT_IsConsoleElement) VALUES (?, ?, ?, ?, ?)"),
                     {code, userCode, QStringLiteral("Kategori ") + userCode, B(passive), B(console)});
    }

    // Each field has a default, so a test names just what it is about. The category is not created
    // along with the item.
    struct ItemRow {
        int sequence = 0;
        QString code = QString();
        QString category = QStringLiteral(".001");
        double price1 = 10;
        double price2 = 20;
        int unit = 0;
        double vat = 8;
        double vat2 = 18;
        bool included = true;
        bool passive = false;
        int type = 0;
        QByteArray image = QByteArray();
        bool orderDefault = false;
    };
    void item(const ItemRow& r)
    {
        // Ranks 3 to 6 are fixed at the prices 3, 4, 5 and 6. With the defaults 10 and 20 for
        // ranks 1 and 2 each rank has a price of its own, so an amount tells which rank was read.
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                    "ITM_Price_Rank_1, ITM_Price_Rank_2, ITM_Price_Rank_3, ITM_Price_Rank_4, "
                                    "ITM_Price_Rank_5, ITM_Price_Rank_6, ITM_Unit, ITM_VAT_Ratio, ITM_VAT_Ratio2, "
                                    "ITM_VAT_Included, ITM_IsPassive, ITM_Type, ITM_Image, ITM_Order_Default) "
                                    "VALUES (?, ?, ?, ?, ?, ?, 3, 4, 5, 6, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {r.sequence, r.code, QStringLiteral("Ürün ") + r.code, r.category, r.price1, r.price2, r.unit,
                      r.vat, r.vat2, B(r.included), B(r.passive), r.type, r.image, B(r.orderDefault)});
    }
    void option(int item, int sub, const QString& description, int procedure, double value, int stockLink = 0)
    {
        db().execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                    "IPR_Procedure, IPR_PriceOrRatio, IPR_Stock_Link, IPR_PreSelected, "
                                    "IPR_Tandem_Group, IPR_ShortCut, IPR_isExternal) VALUES (?, ?, ?, ?, ?, ?, ?, '', '', ?)"),
                     {item, sub, description, procedure, value, stockLink, B(false), B(false)});
    }
    // A promotion on every weekday between `start` and `end`.
    void promotion(int item, int sub, const QString& name, bool active, const QString& start, const QString& end,
                   int type, double v1, double v2)
    {
        QString columns = QStringLiteral("PRM_Item_Sequence, PRM_Sub_Sequence, PRM_Name, PRM_Is_Active, "
                                         "PRM_Application_Type, PRM_Prc_1, PRM_Prc_2");
        QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?");
        QVariantList values{item, sub, name, B(active), type, v1, v2};
        // Columns, marks and values have to grow by the same three per day, 7 + 7 * 3 = 28 in the
        // end. arg() replaces all three %1 at once: day 2 adds PRM_Day_Sel_2, PRM_Stt_Time_2 and
        // PRM_End_Time_2.
        for (int d = 0; d < 7; ++d) {
            columns += QStringLiteral(", PRM_Day_Sel_%1, PRM_Stt_Time_%1, PRM_End_Time_%1").arg(d);
            marks += QStringLiteral(", ?, ?, ?");
            values << B(true) << start << end;
        }
        db().execute(QStringLiteral("INSERT INTO PROMOTIONS (") + columns + QStringLiteral(") VALUES (") + marks +
                         QStringLiteral(")"),
                     values);
    }
    // The first row's values; empty without a row.
    QVariantList row(const QString& sql, const QVariantList& binds = {})
    {
        QSqlQuery q = db().query(sql, binds);
        QVariantList out;
        // Further rows are ignored, so a query that can give several needs an ORDER BY. A NULL
        // column keeps its place as a null value.
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out << q.value(i);
        return out;
    }
    int count(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds).toInt(); }

    std::unique_ptr<TavloContext> ctx;
    QTemporaryDir icons;
};
