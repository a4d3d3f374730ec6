/*
 * Turns each stored line of an order into one ORDDTL request text. Both Request overloads hand
 * build() a way to fetch a column by index, so a line held in memory and a live query row give the
 * same text. Select() fixes the column order those indexes rely on, and Stored() runs it for one
 * order and collects the texts. Nothing is kept between calls.
 */
#include "ZestroDetailRequests.h"

#include "Database.h"
#include "Money.h"
#include "ZestroWire.h"

#include <QSqlQuery>

namespace ZestroDetailRequests {

namespace {

// The comparison is strict: 2,000,000,000 itself still counts as no service number, 2,000,000,001
// is the first that does.
constexpr qint64 kServiceOrderFloor = 2000000000;
const std::array<QString, 6> kQuantityNames{QStringLiteral("sx_ord_qty_1"), QStringLiteral("sx_ord_qty_2"),
                                            QStringLiteral("sx_ord_qty_3"), QStringLiteral("sx_ord_qty_4"),
                                            QStringLiteral("sx_ord_qty_5"), QStringLiteral("sx_ord_qty_6")};

QString twoDecimals(const QVariant& value)
{
    return Two_Decimals(Money::fromVariant(value));
}

// `value(i)` gives column i of Select().
template <class Value>
QString build(const QString& member, const Value& value)
{
    using ZestroWire::Append_Field;
    // Room for the whole request at once: one allocation instead of one per field.
    QString text;
    text.reserve(512);
    text += QStringLiteral("ORDDTL$$");
    Append_Field(text, u"sx_ord_member_sequence", member);
    Append_Field(text, u"sx_ord_order_sequence",
                 QString::number(Wire_Order_Id(value(0).toLongLong(), value(1).toLongLong())));
    Append_Field(text, u"sx_ord_sub_sequence", QString::number(value(2).toLongLong()));
    Append_Field(text, u"sx_ord_item_sequence", QString::number(value(3).toLongLong()));
    Append_Field(text, u"sx_ord_unit_price", twoDecimals(value(4)));
    Append_Field(text, u"sx_ord_vat_ratio", twoDecimals(value(5)));
    Append_Field(text, u"sx_ord_vat_included", value(6).toInt() != 0 ? u"1" : u"0");
    Append_Field(text, u"sx_ord_total_vat", twoDecimals(value(7)));
    Append_Field(text, u"sx_ord_total_price", twoDecimals(value(8)));
    // The sixth quantity carries the line's own value, like the other five.
    for (int i = 0; i < 6; ++i)
        Append_Field(text, kQuantityNames[size_t(i)], twoDecimals(value(9 + i)));
    return text;
}

} // namespace

QString Two_Decimals(const Money& value)
{
    // Cutting comes before formatting, so the text never depends on how toString would round:
    // 7.999 gives 7.99, not 8.00.
    return value.truncate2().toString(2);
}

qint64 Wire_Order_Id(qint64 sequence, qint64 commonSequence)
{
    return commonSequence > kServiceOrderFloor ? commonSequence : sequence;
}

QString Select(const QString& more)
{
    // build() reads these columns by position, 0 to 14. A column moved or inserted here shifts
    // every later field, which is why `more` goes after the last one.
    return QStringLiteral("SELECT ORH_Sequence, ORH_Common_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                          "ORD_Unit_Price, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, ORD_Total_Price, "
                          "ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, ORD_Qty_4, ORD_Qty_5, ORD_Qty_6")
           + more + QStringLiteral(" FROM ORDERS_H INNER JOIN ORDERS_D ON ORDERS_D.ORD_Sequence = ORDERS_H.ORH_Sequence ");
}

QString Request(const QString& member, const Values& line)
{
    // The explicit reference return type hands out the array's own values; without it the lambda
    // would copy a QVariant per field.
    return build(member, [&line](int i) -> const QVariant& { return line[size_t(i)]; });
}

QString Request(const QString& member, const QSqlQuery& row)
{
    return build(member, [&row](int i) { return row.value(i); });
}

Values Values_Of(const QSqlQuery& row)
{
    Values line;
    for (int i = 0; i < kColumns; ++i)
        line[size_t(i)] = row.value(i);
    return line;
}

QStringList Stored(Database& db, qint32 order, const QString& member)
{
    QStringList requests;
    // An order without lines gives an empty list. The sort keeps the texts in the same order at
    // each reading, which a comparison over the whole list needs.
    db.forEachRow(Select() + QStringLiteral("WHERE ORH_Sequence = ? ORDER BY ORD_Sub_Sequence"), {order},
                  [&](const QSqlQuery& q) { requests.append(Request(member, q)); });
    return requests;
}

} // namespace ZestroDetailRequests
