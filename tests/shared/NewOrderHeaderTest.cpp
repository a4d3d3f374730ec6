/*
 * Inserts order headers through Insert_New_Order_Header and checks what lands in ORDERS_H. Each
 * test inserts under a sequence number of its own, reads that row back into a map from column name
 * to value, and compares the entries with what was passed in. The sequence is the only link
 * between the insert and the read, so both must use the same number. The checks go through the
 * map, so the order of the table's columns doesn't matter.
 */
#include "NewOrderHeader.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

class NewOrderHeaderTest : public NewDatabaseTest
{
protected:
    // The columns of one header row by name.
    QVariantMap headerRow(qint64 sequence)
    {
        // SELECT * brings in columns the insert was given no value for, so the tests can check
        // their starting values too.
        QSqlQuery q =
            db().query(QStringLiteral("SELECT * FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(sequence)});
        QVariantMap row;
        // Keys are upper-cased because PostgreSQL reports unquoted names in lower case while
        // SQLite keeps the declared spelling. With no matching row the map stays empty, which
        // callers must rule out before looking at values.
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i).toUpper(), q.value(i));
        return row;
    }
};

// Every value lands in its own column, with a value no other column has; the rest of the row
// starts at 0 or ''.
TEST_P(NewOrderHeaderTest, WritesEachValueToItsColumn)
{
    Insert_New_Order_Header(db(), {.Sequence = 812,
                                   .Type = 4,
                                   .Action_Date = QDate(2024, 3, 9),
                                   .Target_Date = QDate(2024, 3, 11),
                                   .Hour = 14,
                                   .Minute = 35,
                                   .Delivery_Date = QDate(2024, 3, 10),
                                   .Delivery_Address = QStringLiteral("Bağdat Cd. 17/2"),
                                   .Address_Description = QStringLiteral("Şişli, köşedeki büfe"),
                                   .VAT = Money::fromString(QStringLiteral("3.25")),
                                   .Grand_Total = Money::fromString(QStringLiteral("42.75")),
                                   .Customer = 3071,
                                   .Porter_Employee = 23,
                                   .Operator = 61,
                                   .Terminal = QStringLiteral("KASA-Ç2"),
                                   .Common_Sequence = 805,
                                   .Table_Code = QStringLiteral("B-12"),
                                   .MDP_Group = 9,
                                   .Loyalty_Id = QStringLiteral("SDK-77"),
                                   .Lat = 40.9731,
                                   .Lon = 29.0612});
    const QVariantMap h = headerRow(812);
    // Stops the test here if no row was found; otherwise each lookup below would yield an invalid
    // QVariant and bury the cause under many failures.
    ASSERT_FALSE(h.isEmpty());
    // Dates are read through the dialect, so the same QDate expectations serve whichever engine
    // the test runs on.
    const SqlDialect& d = db().dialect();
    EXPECT_EQ(h[QStringLiteral("ORH_TYPE")].toInt(), 4);
    EXPECT_EQ(d.readDate(h[QStringLiteral("ORH_ACTION_DATE")]), QDate(2024, 3, 9));
    EXPECT_EQ(d.readDate(h[QStringLiteral("ORH_TARGET_DATE")]), QDate(2024, 3, 11));
    EXPECT_EQ(d.readDate(h[QStringLiteral("ORH_DELIVERY_DATE")]), QDate(2024, 3, 10));
    // The single Hour fills both the order and the target column, and Minute does the same below.
    for (const char* column : {"ORH_ORDER_HOUR", "ORH_TARGET_HOUR"})
        EXPECT_EQ(h[QLatin1StringView(column)].toInt(), 14) << column;
    for (const char* column : {"ORH_ORDER_MINUTE", "ORH_TARGET_MINUTE"})
        EXPECT_EQ(h[QLatin1StringView(column)].toInt(), 35) << column;
    EXPECT_EQ(h[QStringLiteral("ORH_DELIVERY_ADDRESS")].toString(), QStringLiteral("Bağdat Cd. 17/2"));
    EXPECT_EQ(h[QStringLiteral("ORH_ADDRESS_DESCRIPTION")].toString(), QStringLiteral("Şişli, köşedeki büfe"));
    // The order total isn't passed in: it is the grand total less the VAT, 42.75 - 3.25 = 39.50.
    EXPECT_EQ(Money::fromVariant(h[QStringLiteral("ORH_ORDER_TOTAL")]), Money::fromString(QStringLiteral("39.50")));
    EXPECT_EQ(Money::fromVariant(h[QStringLiteral("ORH_ORDER_VAT")]), Money::fromString(QStringLiteral("3.25")));
    EXPECT_EQ(Money::fromVariant(h[QStringLiteral("ORH_GRAND_TOTAL")]), Money::fromString(QStringLiteral("42.75")));
    EXPECT_EQ(h[QStringLiteral("ORH_CUSTOMER")].toInt(), 3071);
    EXPECT_EQ(h[QStringLiteral("ORH_PORTER_EMPLOYEE")].toInt(), 23);
    EXPECT_EQ(h[QStringLiteral("ORH_OPERATOR")].toInt(), 61);
    // Trimming keeps blanks that pad a fixed-width column from failing the comparison.
    EXPECT_EQ(h[QStringLiteral("ORH_TERMINAL")].toString().trimmed(), QStringLiteral("KASA-Ç2"));
    EXPECT_EQ(h[QStringLiteral("ORH_COMMON_SEQUENCE")].toInt(), 805);
    EXPECT_EQ(h[QStringLiteral("ORH_TABLE_CODE")].toString().trimmed(), QStringLiteral("B-12"));
    EXPECT_EQ(h[QStringLiteral("ORH_MDP_GROUP")].toInt(), 9);
    EXPECT_EQ(h[QStringLiteral("ORH_LOYALITYID")].toString(), QStringLiteral("SDK-77"));
    EXPECT_DOUBLE_EQ(h[QStringLiteral("ORH_LAT")].toDouble(), 40.9731);
    EXPECT_DOUBLE_EQ(h[QStringLiteral("ORH_LON")].toDouble(), 29.0612);
    for (const char* column :
         {"ORH_STATUS", "ORH_DELIVERY_HOUR", "ORH_DELIVERY_MINUTE", "ORH_TOLL_COLLECTED", "ORH_TOTAL_COLLECTED",
          "ORH_VOUCHER_SEQUENCE", "ORH_PAYMETHOD", "ORH_SELECTED", "ORH_TV_PRICE_RANK", "ORH_LIVE_STATUS",
          "ORH_STATUS_CHANGED", "ORH_STOCK_FICHE", "ORH_OUTLET_WAREHOUSE", "ORH_MDP_SEQUENCE", "ORH_TOTAL_PIECES"}) {
        const QVariant v = h[QLatin1StringView(column)];
        // NULL, and a name absent from the map, would also convert to 0, so this check is what
        // proves the column exists and holds a real zero.
        EXPECT_FALSE(v.isNull()) << column;
        EXPECT_EQ(v.toInt(), 0) << column;
    }
    for (const char* column : {"ORH_WAYBILL_NUMBER", "ORH_INVOICE_NUMBER", "ORH_NOTE", "ORH_YSORDERID",
                               "ORH_NOTE_COMPLAINT", "ORH_CANCEL_REASON"}) {
        const QVariant v = h[QLatin1StringView(column)];
        EXPECT_FALSE(v.isNull()) << column;
        // A null QString equals an empty one in Qt, so this comparison alone can't tell NULL from
        // ''.
        EXPECT_EQ(v.toString().trimmed(), QString()) << column;
    }
}

// An order without a loyalty id stores '' there, as both programs always have.
TEST_P(NewOrderHeaderTest, NoLoyaltyIdIsEmptyText)
{
    // Only the sequence and the customer are named; the other members keep their defaults.
    Insert_New_Order_Header(db(), {.Sequence = 813, .Customer = 3071});
    const QVariantMap h = headerRow(813);
    ASSERT_FALSE(h.isEmpty());
    EXPECT_FALSE(h[QStringLiteral("ORH_LOYALITYID")].isNull());
    EXPECT_EQ(h[QStringLiteral("ORH_LOYALITYID")].toString(), QString());
    // A value that was given must still arrive when most others are left out.
    EXPECT_EQ(h[QStringLiteral("ORH_CUSTOMER")].toInt(), 3071);
}

// TEST_P bodies run only once their suite is instantiated, so this line must stay for the tests
// above to run.
ORDOLIN_ENGINE_TESTS(NewOrderHeaderTest);

} // namespace
