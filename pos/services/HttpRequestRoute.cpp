/*
 * Sorts a raw request into one of four outcomes and reads single values out of its query.
 * Route_Request tests method and version first, then splits the target, derives the command from
 * the path and tries it as a page; what is left counts as a file name, which has to pass the
 * extension and path checks before it becomes a StaticFile. Fixed_Value and Variable_Value work on
 * the undecoded query that the route carries.
 */
#include "HttpRequestRoute.h"

#include <QStringList>

namespace HttpRequestRoute {

bool Is_Page_Command(const QString& command)
{
    // The comparison is exact and case-sensitive, so the command has to be upper-cased beforehand,
    // as Route_Request does.
    static const QStringList commands = {
        QStringLiteral("/"),           QStringLiteral("/TVT"),         QStringLiteral("/CHECKLOGIN"),
        QStringLiteral("/LOGOUTME"),   QStringLiteral("/TABLESELECT"), QStringLiteral("/GETTABLESTATUSES"),
        QStringLiteral("/ORDEREDIT"),  QStringLiteral("/OPENITEM"),    QStringLiteral("/APPENDITEM"),
        QStringLiteral("/OPENBASKET"), QStringLiteral("/EXECUTEORDER"), QStringLiteral("/PRINTFICHE"),
        QStringLiteral("/BASKETOPERATION"), QStringLiteral("/WSL"),
    };
    return commands.contains(command);
}

namespace {

// A path the icon folder may serve: one plain name, no way up or sideways. Checked on the
// raw bytes and again after decoding, so that an encoded dot or separator cannot slip by.
QString Unsafe_Reason(const QByteArray& rawPath, const QString& decoded)
{
    if (rawPath.contains('\0') || decoded.contains(QChar(0)))
        return QStringLiteral("NUL");
    if (rawPath.contains('\\') || decoded.contains(QLatin1Char('\\')))
        return QStringLiteral("ters bölü");
    if (rawPath.contains("..") || decoded.contains(QLatin1String("..")))
        return QStringLiteral("..");
    // Lower-casing lets one test match both %2E and %2e. The raw path is enough here, because the
    // caller decodes nothing but %20.
    const QByteArray lower = rawPath.toLower();
    if (lower.contains("%2e") || lower.contains("%2f") || lower.contains("%5c") || lower.contains("%00"))
        return QStringLiteral("kodlanmış ayraç");
    return {};
}

} // namespace

Route Route_Request(const QByteArray& method, const QByteArray& version, const QByteArray& target,
                    int queryLimit)
{
    Route r;
    // HEAD is GET without the body: the library sends the same head and leaves the body out.
    if ((method != "GET" && method != "HEAD") || !version.startsWith("HTTP/1.") || version.size() < 8) {
        // "HTTP/1." has 7 bytes, so the size test asks for at least one more, the minor version.
        r.kind = Kind::NotImplemented;
        return r;
    }
    // The target is ASCII on the wire; other bytes are kept one to one.
    r.target = QString::fromLatin1(target);
    const qsizetype mark = r.target.indexOf(QLatin1Char('?'));
    if (mark >= 0) {
        r.path = r.target.left(mark);
        r.query = r.target.mid(mark + 1).left(queryLimit);
    } else {
        r.path = r.target;
    }
    r.command = QStringLiteral("/");
    // The first other character ends the command: "/tvt12" gives "/TVT", and "/openitem.png" gives
    // "/OPENITEM", which is answered as a page before its extension is looked at.
    for (qsizetype i = 1; i < r.path.size(); ++i) {
        const QChar c = r.path.at(i).toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-'))
            r.command += c;
        else
            break;
    }
    // The root page answers the bare "/" only, not any path that yields no letters.
    if (Is_Page_Command(r.command) && (r.command != QLatin1String("/") || r.path == QLatin1String("/"))) {
        r.kind = Kind::Page;
        return r;
    }

    const bool quiet = r.command.startsWith(QLatin1String("/TVTRES")) || r.command == QLatin1String("/FAVICON");
    // From here on NoReply is the answer unless every check below passes. A refusal turns the log
    // line on even for the quiet paths.
    r.kind = Kind::NoReply;
    r.logLine = !quiet;
    // The extension runs from the first dot, so "/a.b.png" has "b.png" and is refused, while a
    // path without a dot leaves with no refusal text.
    const qsizetype dot = r.path.indexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? r.path.mid(dot + 1).toLower() : QString();
    if (extension.isEmpty())
        return r;
    if (extension != QLatin1String("png") && extension != QLatin1String("ico") && extension != QLatin1String("js")) {
        r.refusal = QStringLiteral("uzantı");
        r.logLine = true;
        return r;
    }

    // The position found in the text also fits the raw bytes, since Latin-1 gives one character
    // per byte.
    const QByteArray rawPath = mark >= 0 ? target.left(mark) : target;
    QString name = r.path;
    name.replace(QLatin1String("%20"), QLatin1String(" "));
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    r.refusal = Unsafe_Reason(rawPath, name);
    // Any "%" still here belongs to an escape other than %20. A slash left after the leading ones
    // are gone would name a subfolder.
    if (r.refusal.isEmpty() && (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('%')) || name.isEmpty()))
        r.refusal = QStringLiteral("klasör dışı");
    if (!r.refusal.isEmpty()) {
        r.logLine = true;
        return r;
    }
    r.kind = Kind::StaticFile;
    r.fileName = name;
    r.contentType = extension == QLatin1String("js") ? QByteArrayLiteral("text/javascript") : QByteArrayLiteral("image/png");
    r.logLine = false;
    return r;
}

QString Fixed_Value(const QString& query, const QString& key, int width, const QString& fallback)
{
    const qsizetype at = query.indexOf(key);
    if (at < 0)
        return fallback;
    // The width is counted without regard to "&": "USER=012&X=1" with width 3 gives "012".
    return query.mid(at + key.size(), width);
}

QString Variable_Value(const QString& query, const QString& key, int maxLength)
{
    const qsizetype at = query.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    qsizetype end = query.indexOf(QLatin1Char('&'), from);
    if (end < 0)
        end = query.size();
    // The limit counts undecoded characters, so it can cut through an escape: "N=ab%20c&X=1" with
    // key "N=" and limit 4 gives "ab%2".
    return query.mid(from, qMin<qsizetype>(end - from, maxLength));
}

} // namespace HttpRequestRoute
