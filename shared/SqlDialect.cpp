/*
 * Builds the SQL text and value conversions that both engines share, leaving the engine-specific
 * pieces to the virtual methods of the dialect that create picks. DDL grows from the catalogue:
 * column definitions go into a table statement, and index statements follow it. Text searches need
 * matching halves, upperTr or likeClause on the SQL side and turkishUpper or likePattern on the
 * bound value. The methods keep no state between calls, and the only shared data is the constant
 * letter table.
 */
#include "SqlDialect.h"

#include "PostgresDialect.h"
#include "SqliteDialect.h"

// A linear scan that gives the first match. The pointer leads into `columns`, so it dangles once
// that vector is changed or the LiveTable is gone.
const LiveColumn* LiveTable::column(QAnyStringView name) const
{
    for (const LiveColumn& c : columns)
        if (QAnyStringView::compare(name, c.name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool LiveTable::hasIndex(QAnyStringView name) const
{
    for (const LiveIndex& i : indexes)
        if (QAnyStringView::compare(name, i.name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Order counts: a live key (A, B) does not match a catalogue key (B, A). The sizes are compared
// first so that the loop can index both lists with one counter.
bool LiveTable::hasPrimaryKeyOf(const Schema::TableDef& table) const
{
    if (primaryKey.size() != qsizetype(table.primaryKey.size()))
        return false;
    for (qsizetype i = 0; i < primaryKey.size(); ++i)
        if (primaryKey[i].compare(QLatin1StringView(table.primaryKey[size_t(i)]), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

std::unique_ptr<SqlDialect> SqlDialect::create(Engine engine)
{
    if (engine == Engine::Postgres)
        return std::make_unique<PostgresDialect>();
    // Every value other than Postgres ends up here.
    return std::make_unique<SqliteDialect>();
}

QString SqlDialect::columnDefinition(const Schema::ColumnDef& column) const
{
    QString def = QLatin1StringView(column.name) + QLatin1Char(' ') + columnType(column);
    // Identity columns are left without the clause even when the catalogue marks them notNull;
    // their constraints are whatever columnType writes.
    if (column.notNull && column.type != Schema::ColType::Identity)
        def += QStringLiteral(" NOT NULL");
    return def;
}

QString SqlDialect::createTableStatement(const Schema::TableDef& table, const QString& name) const
{
    QStringList cols;
    bool identityKey = false;
    for (const Schema::ColumnDef& c : table.columns) {
        cols << columnDefinition(c);
        // Where the identity type already declares the key, a second PRIMARY KEY clause would make
        // the statement invalid. Where it does not, the flag stays false and the clause below is
        // added.
        if (c.type == Schema::ColType::Identity && identityTypeIsKey())
            identityKey = true;
    }
    if (!identityKey && !table.primaryKey.empty()) {
        QStringList key;
        for (const char* k : table.primaryKey)
            key << QLatin1StringView(k);
        cols << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return QStringLiteral("CREATE TABLE ") + (name.isEmpty() ? QString(QLatin1StringView(table.name)) : name)
        + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList SqlDialect::createTableStatements(const Schema::TableDef& table) const
{
    // The table comes first because the index statements refer to it. They use the catalogue's
    // table name, so this list does not suit a table created under another name.
    QStringList out{createTableStatement(table)};
    for (const Schema::IndexDef& idx : table.indexes)
        out << createIndexStatement(table, idx);
    return out;
}

// The general form, one readTable call per name, in the order tableNames gives. An engine that can
// fetch the layouts together overrides it.
std::vector<LiveTable> SqlDialect::readAllTables(QSqlDatabase& db) const
{
    std::vector<LiveTable> out;
    for (const QString& name : tableNames(db))
        out.push_back(readTable(db, name));
    return out;
}

// IF NOT EXISTS lets the statement run again without error, but it goes by name alone: an existing
// index of that name stays as it is, even over other columns.
QString SqlDialect::createIndexStatement(const Schema::TableDef& table, const Schema::IndexDef& index) const
{
    QStringList cols;
    for (const char* c : index.columns)
        cols << QLatin1StringView(c);
    return QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QLatin1StringView(index.name) + QStringLiteral(" ON ")
        + QLatin1StringView(table.name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Several catalogue types share one text, so a type read back cannot tell Identity from Int or
// Bool from SmallInt. A VarChar of width 40 gives "VARCHAR(40)".
QString SqlDialect::normalisedType(const Schema::ColumnDef& column)
{
    using Schema::ColType;
    switch (column.type) {
    case ColType::Int:
    case ColType::Identity:
        return QStringLiteral("INTEGER");
    case ColType::SmallInt:
    case ColType::Bool:
        return QStringLiteral("SMALLINT");
    case ColType::Double:
        return QStringLiteral("DOUBLE PRECISION");
    case ColType::Money:
        return QStringLiteral("NUMERIC(19,4)");
    case ColType::DateTime:
        return QStringLiteral("TIMESTAMP");
    case ColType::VarChar:
        return QStringLiteral("VARCHAR(%1)").arg(column.width);
    case ColType::Text:
        return QStringLiteral("TEXT");
    case ColType::Blob:
        return QStringLiteral("BLOB");
    }
    return {};
}

QDateTime SqlDialect::readDateTime(const QVariant& value) const
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    QString text = value.toString().trimmed();
    // ISO texts with a "T" then fit the same formats: "2024-03-05T14:30" becomes "2024-03-05
    // 14:30" and matches the third one. Each format must match the whole text, so a longer text is
    // not cut to a shorter format.
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    for (const char* fmt : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(text, QLatin1StringView(fmt));
        if (dt.isValid())
            return dt;
    }
    return {};
}

namespace {

// The value of `count` digits from `from`; -1 when one of them is not a digit.
int Digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The day of "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss" with a valid date and time; invalid for
// any other text.
QDate Canonical_Day(QStringView text)
{
    // These two lengths make the fixed positions below safe to index.
    if (text.size() != 10 && text.size() != 19)
        return {};
    if (text[4] != u'-' || text[7] != u'-')
        return {};
    if (text.size() == 19) {
        if (text[10] != u' ' || text[13] != u':' || text[16] != u':')
            return {};
        // The time is checked although only the day is returned, so "2024-03-05 25:00:00" is
        // refused rather than read as 5 March.
        const int h = Digits(text, 11, 2), m = Digits(text, 14, 2), s = Digits(text, 17, 2);
        if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
            return {};
    }
    const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
    if (y < 1 || mo < 0 || d < 0)
        return {};
    // QDate itself rejects days that do not exist, such as 2024-02-30, and the result is then
    // invalid.
    return QDate(y, mo, d);
}

} // namespace

QDate SqlDialect::readDate(const QVariant& value) const
{
    // Parsing through QDateTime formats and the local time zone costs more than the rest of a
    // listed row.
    if (value.typeId() == QMetaType::QString) {
        // The type test above is what makes this cast valid. Text that is not canonical falls
        // through to readDateTime.
        const QDate day = Canonical_Day(*static_cast<const QString*>(value.constData()));
        if (day.isValid())
            return day;
    }
    return readDateTime(value).date();
}

// Midnight is written out to match what bindDate binds: 5 March 2024 gives '2024-03-05 00:00:00',
// quotes included.
QString SqlDialect::dateLiteral(const QDate& date)
{
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'");
}

namespace {
// Lower-case letters that the engines' UPPER() leaves alone, with their Turkish capitals.
// Both sides of a comparison go through the same table, so SQLite and PostgreSQL agree.
const char16_t kLower[] = u"iıçğöşüâîû";
// Paired with kLower by position, so a letter added to one must be added to the other at the same
// place. The loops stop at the end of kLower.
const char16_t kUpper[] = u"İIÇĞÖŞÜÂÎÛ";
} // namespace

// Wraps the expression in one REPLACE per letter and then in UPPER. The replacements must be
// innermost, since UPPER would turn "i" into a plain "I" before it could become "İ". `expr`
// appears once in the result, so a placeholder inside it is still bound once.
QString SqlDialect::upperTr(const QString& expr)
{
    QString out = expr;
    for (int k = 0; kLower[k]; ++k)
        out = QStringLiteral("REPLACE(%1, '%2', '%3')").arg(out, QChar(kLower[k]), QChar(kUpper[k]));
    return QStringLiteral("UPPER(%1)").arg(out);
}

QString SqlDialect::turkishUpper(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        // "i" is kept out of the ASCII shift so that the table gives it "İ": "izmir" becomes
        // "İZMİR" and "ışık" becomes "IŞIK". Letters in neither group pass unchanged.
        if (c >= u'a' && c <= u'z' && c != u'i') {
            out += QChar(char16_t(c - u'a' + u'A'));
            continue;
        }
        bool mapped = false;
        for (int k = 0; kLower[k]; ++k) {
            if (c == kLower[k]) {
                out += QChar(kUpper[k]);
                mapped = true;
                break;
            }
        }
        if (!mapped)
            out += ch;
    }
    return out;
}

QString SqlDialect::likeClause(const QString& expr)
{
    return expr + QStringLiteral(" LIKE ? ESCAPE '\\'");
}

QString SqlDialect::likePattern(const QString& text, bool anyPrefix, bool anySuffix)
{
    QString out;
    out.reserve(text.size() + 4);
    if (anyPrefix)
        out += QLatin1Char('%');
    for (QChar ch : text) {
        // The backslash is escaped too, or one typed by the user would escape the character after
        // it. With both wildcards, "50%_a" becomes "%50\%\_a%"; an empty text becomes "%%", which
        // matches every value but NULL.
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += ch;
    }
    if (anySuffix)
        out += QLatin1Char('%');
    return out;
}

QString SqlDialect::quoteIdentifier(const QString& name)
{
    QString out = name;
    // Inner quotes are doubled before the outer ones are added, so a"b becomes "a""b".
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Uses columnType rather than columnDefinition, because NOT NULL without a default is refused on a
// table that has rows. `table` goes in as given, without quoting.
QString SqlDialect::addColumnStatement(const QString& table, const Schema::ColumnDef& column) const
{
    // Added columns are nullable without default on both engines; the upgrade fills them.
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + QLatin1StringView(column.name)
        + QLatin1Char(' ') + columnType(column);
}

bool SqlDialect::textIndexServes(const QString& folded)
{
    qsizetype letters = 0;
    // Counts characters, not UTF-16 units: a surrogate pair counts once because its low half is
    // skipped. Two emoji take four units but are two letters, too few for a triple.
    for (qsizetype i = 0; i < folded.size(); ++i)
        if (!folded.at(i).isLowSurrogate())
            ++letters;
    return letters >= kTextIndexMinimum;
}

// Goes by the prefix alone, so an ordinary table or index must not be given a name starting with
// "TXT_".
bool SqlDialect::isTextIndexObject(const QString& name)
{
    return name.startsWith(QStringLiteral("TXT_"), Qt::CaseInsensitive);
}
