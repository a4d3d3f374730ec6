/*
 * Binds a QVariant to a prepared SQLite statement by looking up its type id in a table that pairs
 * each type with a small bind function. SqliteValues::bind() settles nulls first, then takes the
 * matching row, or falls back to text when there is none. types() reads the same table, so its
 * list cannot differ from what is bound.
 */
#include "SqliteValues.h"

#include <QDateTime>
#include <iterator>
#include <sqlite3.h>

namespace {

int bindText(sqlite3_stmt* s, int at, const QString& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, as callers pass temporaries that are gone once
    // the bind returns. The length is in bytes: 10 UTF-16 units give 20.
    return sqlite3_bind_text16(s, at, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), SQLITE_TRANSIENT);
}

// A row's function runs only when the variant's type id equals `type`; the casts of constData()
// below rely on that.
struct Conversion {
    int type;
    int (*bind)(sqlite3_stmt* s, int at, const QVariant& v); // `v` is not null
};

// The table: what QtSql's SQLite driver does for each type it names.
constexpr Conversion kConversions[] = {
    {QMetaType::QString,
     [](sqlite3_stmt* s, int at, const QVariant& v) {
         // Points at the string inside the variant, not at a copy, because SQLITE_STATIC leaves
         // SQLite reading that memory later. In Qt 6 a variant holding a null QString is not
         // itself null, so the string is asked too.
         const QString* text = static_cast<const QString*>(v.constData());
         if (text->isNull())
             return sqlite3_bind_null(s, at);
         return sqlite3_bind_text16(s, at, text->unicode(), int(text->size() * qsizetype(sizeof(QChar))), SQLITE_STATIC);
     }},
    {QMetaType::QByteArray,
     [](sqlite3_stmt* s, int at, const QVariant& v) {
         const QByteArray* bytes = static_cast<const QByteArray*>(v.constData());
         if (bytes->isNull())
             return sqlite3_bind_null(s, at);
         return sqlite3_bind_blob(s, at, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
     }},
    {QMetaType::Int, [](sqlite3_stmt* s, int at, const QVariant& v) { return sqlite3_bind_int(s, at, v.toInt()); }},
    {QMetaType::Bool, [](sqlite3_stmt* s, int at, const QVariant& v) { return sqlite3_bind_int(s, at, v.toInt()); }},
    {QMetaType::Double, [](sqlite3_stmt* s, int at, const QVariant& v) { return sqlite3_bind_double(s, at, v.toDouble()); }},
    {QMetaType::UInt, [](sqlite3_stmt* s, int at, const QVariant& v) { return sqlite3_bind_int64(s, at, v.toLongLong()); }},
    {QMetaType::LongLong,
     [](sqlite3_stmt* s, int at, const QVariant& v) { return sqlite3_bind_int64(s, at, v.toLongLong()); }},
    {QMetaType::QDateTime,
     [](sqlite3_stmt* s, int at, const QVariant& v) {
         // A local 5 March 2024, 14:07:09.250 is bound as 2024-03-05T14:07:09.250; a UTC one also
         // ends in Z.
         const QDateTime* time = static_cast<const QDateTime*>(v.constData());
         return time->isValid() ? bindText(s, at, time->toString(Qt::ISODateWithMs)) : sqlite3_bind_null(s, at);
     }},
    {QMetaType::QTime,
     [](sqlite3_stmt* s, int at, const QVariant& v) {
         const QTime* time = static_cast<const QTime*>(v.constData());
         return time->isValid() ? bindText(s, at, time->toString(QStringLiteral("hh:mm:ss.zzz"))) : sqlite3_bind_null(s, at);
     }},
    {QMetaType::QDate,
     [](sqlite3_stmt* s, int at, const QVariant& v) {
         return static_cast<const QDate*>(v.constData())->isValid() ? bindText(s, at, v.toString())
                                                                     : sqlite3_bind_null(s, at);
     }},
};

} // namespace

int SqliteValues::bind(sqlite3_stmt* s, int at, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(s, at);
    const int type = v.typeId();
    for (const Conversion& c : kConversions)
        if (c.type == type)
            return c.bind(s, at, v);
    return bindText(s, at, v.toString());
}

QList<int> SqliteValues::types()
{
    QList<int> all;
    all.reserve(qsizetype(std::size(kConversions)));
    for (const Conversion& c : kConversions)
        all.append(c.type);
    return all;
}
