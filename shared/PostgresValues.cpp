/*
 * Turns QVariants into the text or binary parameters that go to the PostgreSQL server, through one
 * table of converters searched by metatype id. toValue settles nulls before the lookup, so a
 * converter gets a non-null variant. toValues and toValuesOrText run toValue over a list and
 * differ in what an unlisted type does: the first stops with false, the second sends the variant's
 * text. types reads the same table, so a new row reaches all four functions.
 */
#include "PostgresValues.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <iterator>

namespace {

constexpr unsigned kByteaType = 17;
constexpr unsigned kTimestampTzType = 1184;

using Value = PostgresValues::Value;

// A converter sets only the members its type needs; `type` and `format` otherwise keep what `out`
// held before the call.
struct Conversion {
    int type;
    void (*convert)(const QVariant& v, Value& out); // `v` is not null
};

void wholeNumber(const QVariant& v, Value& out)
{
    out.bytes = QByteArray::number(v.toLongLong());
}

// The table.
constexpr Conversion kConversions[] = {
    {QMetaType::Bool,
     [](const QVariant& v, Value& out) { out.bytes = v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); }},
    {QMetaType::Short, wholeNumber},
    {QMetaType::UShort, wholeNumber},
    {QMetaType::Int, wholeNumber},
    {QMetaType::UInt, wholeNumber},
    {QMetaType::Long, wholeNumber},
    {QMetaType::ULong, wholeNumber},
    {QMetaType::LongLong, wholeNumber},
    {QMetaType::ULongLong, [](const QVariant& v, Value& out) { out.bytes = QByteArray::number(v.toULongLong()); }},
    {QMetaType::Double,
     [](const QVariant& v, Value& out) {
         const double d = v.toDouble();
         // Tested before the number is formatted, because QByteArray::number would write nan and
         // inf. FloatingPointShortest gives the fewest digits that read back as the same double:
         // 0.1 goes as 0.1.
         if (std::isnan(d))
             out.bytes = QByteArrayLiteral("NaN");
         else if (std::isinf(d))
             out.bytes = d < 0 ? QByteArrayLiteral("-Infinity") : QByteArrayLiteral("Infinity");
         else
             out.bytes = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
     }},
    {QMetaType::QString,
     [](const QVariant& v, Value& out) {
         // In Qt 6 QVariant::isNull does not look into the string, so nullness is read here: a
         // null QString goes as NULL, an empty one as empty text.
         const QString& text = *static_cast<const QString*>(v.constData());
         out.null = text.isNull();
         out.bytes = text.toUtf8();
     }},
    {QMetaType::QByteArray,
     [](const QVariant& v, Value& out) {
         // Format 1 sends the bytes as they are, zero bytes included, with no escaping.
         const QByteArray& bytes = *static_cast<const QByteArray*>(v.constData());
         out.null = bytes.isNull();
         out.bytes = bytes;
         out.type = kByteaType;
         out.format = 1;
     }},
    {QMetaType::QDate,
     [](const QVariant& v, Value& out) {
         const QDate date = v.toDate();
         out.null = !date.isValid();
         out.bytes = date.toString(Qt::ISODate).toLatin1();
     }},
    {QMetaType::QTime,
     [](const QVariant& v, Value& out) {
         const QTime time = v.toTime();
         out.null = !time.isValid();
         out.bytes = time.toString(Qt::ISODateWithMs).toLatin1();
     }},
    {QMetaType::QDateTime,
     [](const QVariant& v, Value& out) {
         // With its offset from UTC, read as a moment and turned into the column's type by the
         // server's time zone, as QtSql sends it.
         const QDateTime moment = v.toDateTime();
         out.null = !moment.isValid();
         // A time with a fixed offset prints that offset, such as +03:00; a local time would print
         // none.
         out.bytes = moment.toOffsetFromUtc(moment.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
         out.type = kTimestampTzType;
     }},
};

} // namespace

bool PostgresValues::toValue(const QVariant& v, Value& out)
{
    if (!v.isValid() || v.isNull()) {
        out.null = true;
        return true;
    }
    const int type = v.typeId();
    for (const Conversion& c : kConversions) {
        // The id must match exactly: a float is not taken for a double and ends in false with
        // `out` untouched.
        if (c.type == type) {
            c.convert(v, out);
            return true;
        }
    }
    return false;
}

bool PostgresValues::toValues(const QVariantList& binds, std::vector<Value>& out)
{
    out.resize(size_t(binds.size()));
    for (qsizetype i = 0; i < binds.size(); ++i)
        if (!toValue(binds.at(i), out[size_t(i)]))
            return false;
    return true;
}

void PostgresValues::toValuesOrText(const QVariantList& binds, std::vector<Value>& out)
{
    out.assign(size_t(binds.size()), Value());
    for (qsizetype i = 0; i < binds.size(); ++i)
        if (!toValue(binds.at(i), out[size_t(i)]))
            out[size_t(i)] = {binds.at(i).toString().toUtf8(), false, 0, 0};
}

QList<int> PostgresValues::types()
{
    QList<int> all;
    all.reserve(qsizetype(std::size(kConversions)));
    for (const Conversion& c : kConversions)
        all.append(c.type);
    return all;
}
