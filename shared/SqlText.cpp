#include "SqlText.h"

#include <QRegularExpression>

namespace SqlText {

QByteArray numberedPlaceholders(const QString& sql, int& count)
{
    QString out;
    out.reserve(sql.size() + 32);
    QChar quote;
    count = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote closes and opens again, which comes to the same.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++count);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

bool isWrite(const QString& sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const char* word : {"INSERT", "UPDATE", "DELETE"}) {
        const QLatin1StringView w(word);
        if (text.startsWith(w, Qt::CaseInsensitive) && text.size() > w.size() && text.at(w.size()).isSpace())
            return !text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
    }
    return false;
}

bool isDdl(const QString& sql)
{
    const QStringView text = QStringView(sql).trimmed();
    for (const char* word : {"CREATE", "ALTER", "DROP"}) {
        const QLatin1StringView w(word);
        if (text.startsWith(w, Qt::CaseInsensitive) && (text.size() == w.size() || text.at(w.size()).isSpace()))
            return true;
    }
    return false;
}

// A star takes the columns the table has when it runs, and Qt's SQLite driver cannot run a
// kept statement whose columns changed under it (another program added one): such statements
// are prepared for each call.
bool fixedColumns(const QString& sql)
{
    static const QRegularExpression star(QStringLiteral("(^|[\\s,])(\\w+\\.)?\\*\\s*(,|FROM\\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return !star.match(sql).hasMatch();
}

namespace {

bool firstWordIs(QStringView word, const char* keyword)
{
    return word.compare(QLatin1StringView(keyword), Qt::CaseInsensitive) == 0;
}

} // namespace

// Transaction control is left out: a TransactionScope takes the turn itself, and a
// transaction begun as text takes SQLite's lock without it. Settings of the connection
// (PRAGMA x = y) count as writes, which costs nothing when nobody else writes.
bool mayWrite(const QString& sql)
{
    QStringView text = QStringView(sql).trimmed();
    while (text.startsWith(QLatin1Char('(')))
        text = text.mid(1).trimmed();
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    const QStringView word = text.left(end);
    for (const char* read : {"SELECT", "VALUES", "EXPLAIN", "BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        if (firstWordIs(word, read))
            return false;
    if (firstWordIs(word, "PRAGMA"))
        return text.contains(QLatin1Char('='));
    if (firstWordIs(word, "VACUUM")) {
        // VACUUM INTO copies the database out (the backup) and only reads it.
        static const QRegularExpression into(QStringLiteral("^VACUUM\\s+(\\w+\\s+)?INTO\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        return !into.match(text.toString()).hasMatch();
    }
    return true;
}

} // namespace SqlText
