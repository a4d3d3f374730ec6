#include "NativeRow.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// A plain decimal ("-1234.5000", as the server writes NUMERIC) of at most 14 whole digits and
// four decimals, in units; none for any other text.
std::optional<Money> plainDecimal(QByteArrayView text)
{
    qsizetype i = text.startsWith('-') ? 1 : 0;
    const bool negative = i == 1;
    std::int64_t units = 0;
    int whole = 0, decimals = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9' || (decimals < 0 && ++whole > 14) || (decimals >= 0 && ++decimals > 4))
            return std::nullopt;
        units = units * 10 + (c - '0');
    }
    if (whole == 0)
        return std::nullopt;
    for (int d = std::max(decimals, 0); d < 4; ++d)
        units *= 10;
    return Money::fromUnits(negative ? -units : units);
}

// Money from text as QtSql's conversion would give it: exact decimal text, else its number.
Money moneyOfText(QByteArrayView text)
{
    if (const std::optional<Money> plain = plainDecimal(text))
        return *plain;
    const QString s = QString::fromUtf8(text);
    bool ok = false;
    const Money exact = Money::fromString(s, &ok);
    return ok ? exact : Money::fromDouble(s.toDouble());
}

} // namespace

// Each call of SQLite's column interface takes the connection's mutex: a value is asked for
// as few times as its reading needs.
NativeRow::NativeRow(sqlite3_stmt* lite, const pg_result* server)
    : m_lite(lite), m_server(server), m_columns(lite ? sqlite3_column_count(lite) : PQnfields(server))
{
}

int NativeRow::resultRows() const
{
    return m_server ? PQntuples(m_server) : -1;
}

bool NativeRow::isNull(int column) const
{
    if (outside(column))
        return true;
    if (m_lite)
        return sqlite3_column_type(m_lite, column) == SQLITE_NULL;
    return PQgetisnull(m_server, m_row, column) != 0;
}

// NULL (or no such column), a number SQLite holds, or text to be read (the server's values).
NativeRow::Stored NativeRow::stored(int column) const
{
    if (outside(column))
        return Stored::Null;
    if (!m_lite)
        return PQgetisnull(m_server, m_row, column) ? Stored::Null : Stored::Text;
    switch (sqlite3_column_type(m_lite, column)) {
    case SQLITE_NULL:
        return Stored::Null;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return Stored::Number;
    default:
        return Stored::Text;
    }
}

qint64 NativeRow::integer(int column) const
{
    switch (stored(column)) {
    case Stored::Null:
        return 0;
    case Stored::Number:
        return sqlite3_column_int64(m_lite, column);
    case Stored::Text:
        break;
    }
    // Text is read whole on both engines: SQLite would take "12,5" as 12.
    const QByteArrayView digits = text(column);
    const char* value = digits.data();
    const char* end = value + digits.size();
    qint64 out = 0;
    const auto [at, error] = std::from_chars(value, end, out);
    return error == std::errc() && at == end ? out : 0;
}

double NativeRow::real(int column) const
{
    switch (stored(column)) {
    case Stored::Null:
        return 0;
    case Stored::Number:
        return sqlite3_column_double(m_lite, column);
    case Stored::Text:
        break;
    }
    bool ok = false;
    const double value = text(column).trimmed().toDouble(&ok);
    return ok ? value : 0;
}

qint64 NativeRow::rounded(int column) const
{
    switch (stored(column)) {
    case Stored::Null:
        return 0;
    case Stored::Number:
        if (sqlite3_column_type(m_lite, column) == SQLITE_FLOAT)
            return qRound64(sqlite3_column_double(m_lite, column));
        return sqlite3_column_int64(m_lite, column);
    case Stored::Text:
        break;
    }
    // The server's types that QtSql reads as a double: NUMERIC, real, double precision.
    constexpr Oid kNumeric = 1700, kReal = 700, kDouble = 701;
    if (m_server) {
        const Oid type = PQftype(m_server, column);
        if (type == kNumeric || type == kReal || type == kDouble)
            return qRound64(real(column));
    }
    return integer(column);
}

QDate NativeRow::day(int column) const
{
    const QByteArrayView t = text(column);
    if (t.size() < 10 || t[4] != '-' || t[7] != '-' || (t.size() > 10 && t[10] != ' ' && t[10] != 'T'))
        return {};
    const auto digits = [&t](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return -1;
            value = value * 10 + (t[i] - '0');
        }
        return value;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 1 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

QByteArrayView NativeRow::text(int column) const
{
    if (outside(column))
        return {};
    if (m_lite) {
        // NULL gives a null pointer; the length is asked after the text, as SQLite wants.
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(m_lite, column));
        return value ? QByteArrayView(value, sqlite3_column_bytes(m_lite, column)) : QByteArrayView();
    }
    if (PQgetisnull(m_server, m_row, column))
        return {};
    return QByteArrayView(PQgetvalue(m_server, m_row, column), PQgetlength(m_server, m_row, column));
}

Money NativeRow::money(int column) const
{
    if (outside(column))
        return {};
    if (m_lite) {
        switch (sqlite3_column_type(m_lite, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return Money::fromInt(sqlite3_column_int64(m_lite, column));
        case SQLITE_FLOAT:
            return Money::fromDouble(sqlite3_column_double(m_lite, column));
        default:
            break;
        }
    } else if (PQgetisnull(m_server, m_row, column)) {
        return {};
    }
    return moneyOfText(text(column));
}
