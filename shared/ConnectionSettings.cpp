#include "ConnectionSettings.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

ConnectionSettings ConnectionSettings::embedded(const QString& path)
{
    ConnectionSettings s;
    s.kind = Kind::Embedded;
    s.embeddedPath = path;
    return s;
}

QString quoteKeywordValue(const QString& v)
{
    QString out = v;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

namespace {

bool setField(ConnectionSettings& s, const QString& keyIn, const QString& value, QString* error)
{
    const QString key = keyIn.toLower();
    if (key == QLatin1String("host") || key == QLatin1String("hostaddr") || key == QLatin1String("server")) {
        s.host = value;
    } else if (key == QLatin1String("port")) {
        bool ok = false;
        const int p = value.toInt(&ok);
        if (!ok || p <= 0 || p > 65535) {
            if (error)
                *error = QStringLiteral("Geçersiz port numarası: %1").arg(value);
            return false;
        }
        s.port = p;
    } else if (key == QLatin1String("dbname") || key == QLatin1String("database")) {
        s.databaseName = value;
    } else if (key == QLatin1String("user") || key == QLatin1String("username")) {
        s.user = value;
    } else if (key == QLatin1String("password")) {
        s.password = value;
    } else {
        static const QRegularExpression keyword(QStringLiteral("^[a-z_]+$"));
        if (!keyword.match(key).hasMatch()) {
            if (error)
                *error = QStringLiteral("Geçersiz bağlantı anahtarı: %1").arg(keyIn);
            return false;
        }
        s.options << key + QLatin1Char('=') + quoteKeywordValue(value);
        bool ok = false;
        const int ms = value.toInt(&ok);
        if (key == QLatin1String("tcp_user_timeout") && ok && ms > 0)
            s.serverSilenceMs = ms;
    }
    return true;
}

bool parseKeywords(const QString& text, ConnectionSettings& s, QString* error)
{
    int i = 0;
    const int n = int(text.size());
    auto skipBlanks = [&] {
        while (i < n && text[i].isSpace())
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        QString key;
        while (i < n && text[i] != QLatin1Char('=') && !text[i].isSpace())
            key += text[i++];
        skipBlanks();
        if (i >= n || text[i] != QLatin1Char('=') || key.isEmpty()) {
            if (error)
                *error = QStringLiteral("Bağlantı metni okunamadı (anahtar=değer bekleniyor).");
            return false;
        }
        ++i;
        skipBlanks();
        QString value;
        if (i < n && text[i] == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == QLatin1Char('\'')) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed) {
                if (error)
                    *error = QStringLiteral("Bağlantı metninde kapanmamış tırnak var.");
                return false;
            }
        } else {
            while (i < n && !text[i].isSpace()) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else {
                    value += text[i++];
                }
            }
        }
        if (!setField(s, key, value, error))
            return false;
    }
    return true;
}

bool parseUrl(const QString& text, ConnectionSettings& s, QString* error)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))) {
        if (error)
            *error = QStringLiteral("Bağlantı adresi okunamadı.");
        return false;
    }
    s.host = url.host();
    s.port = url.port(-1);
    s.user = url.userName(QUrl::FullyDecoded);
    s.password = url.password(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    s.databaseName = path;
    const QUrlQuery query(url);
    for (const auto& item : query.queryItems(QUrl::FullyDecoded))
        if (!setField(s, item.first, item.second, error))
            return false;
    return true;
}

} // namespace

bool ConnectionSettings::parseServer(const QString& text, ConnectionSettings& out, QString* error)
{
    ConnectionSettings s;
    s.kind = Kind::Server;
    s.connectionString = text;
    const QString t = text.trimmed();
    const bool ok = (t.startsWith(QLatin1String("postgresql://")) || t.startsWith(QLatin1String("postgres://")))
        ? parseUrl(t, s, error)
        : parseKeywords(t, s, error);
    if (!ok)
        return false;
    s.busyTimeoutMs = out.busyTimeoutMs;
    out = s;
    return true;
}

QString ConnectionSettings::displayText() const
{
    return kind == Kind::Embedded ? embeddedPath : maskPassword(connectionString);
}

QString maskPassword(const QString& connectionText)
{
    QString out = connectionText;
    // keyword form: password='…' (with escapes) or password=value
    static const QRegularExpression quoted(QStringLiteral("(password\\s*=\\s*)'(?:[^'\\\\]|\\\\.)*'?"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(QStringLiteral("(password\\s*=\\s*)(?!\\*\\*\\*)[^\\s;&']+"),
                                          QRegularExpression::CaseInsensitiveOption);
    out.replace(quoted, QStringLiteral("\\1***"));
    out.replace(plain, QStringLiteral("\\1***"));
    // address form: scheme://user:secret@host
    static const QRegularExpression url(QStringLiteral("(://[^:/@\\s]*:)[^@\\s]*@"));
    out.replace(url, QStringLiteral("\\1***@"));
    return out;
}
