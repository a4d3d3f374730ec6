#include "LogSecrets.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace LogSecrets {

namespace {

using Form = std::pair<QString, Qt::CaseSensitivity>;

// The forms a secret may take on the wire or in an echo, longest first so that a form that
// holds a shorter one is masked whole. Hex digits come in either case.
QList<Form> formsOf(const QString& secret)
{
    thread_local QStringEncoder turkish("windows-1254", QStringConverter::Flag::Stateless);
    const QByteArray utf8 = secret.toUtf8();
    const QByteArray legacy = turkish.encode(secret);
    QString bare = secret;
    bare.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
    QList<Form> forms{{secret, Qt::CaseSensitive},
                      {secret.toHtmlEscaped(), Qt::CaseSensitive},
                      {bare, Qt::CaseSensitive},
                      {QString::fromLatin1(QUrl::toPercentEncoding(secret)), Qt::CaseSensitive},
                      {QString::fromLatin1(utf8.toBase64()), Qt::CaseSensitive},
                      {QString::fromLatin1(utf8.toHex()), Qt::CaseInsensitive},
                      {QString::fromLatin1(legacy.toHex()), Qt::CaseInsensitive}};
    std::stable_sort(forms.begin(), forms.end(),
                     [](const Form& a, const Form& b) { return a.first.size() > b.first.size(); });
    return forms;
}

} // namespace

QString Hidden(const QString& text, const QStringList& secrets)
{
    QString out = text;
    for (const QString& secret : secrets) {
        if (secret.isEmpty())
            continue;
        for (const auto& [form, cs] : formsOf(secret))
            if (!form.isEmpty())
                out.replace(form, QLatin1String(kMask), cs);
    }
    return out;
}

} // namespace LogSecrets
