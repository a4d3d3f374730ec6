/*
 * Turns a version text into a list of whole-number fields and a build number, and orders two such
 * versions. Both readers go through parseFields, whose empty list is the single mark of an invalid
 * version, so ordering and display test for that first. The trimmed source text is kept even then,
 * to be shown instead.
 */
#include "ProgramVersion.h"

#include <QStringList>
#include <algorithm>

// One bad part spoils the whole text: "5.x" and "5." both give an empty list, not a shortened
// version.
QList<int> ProgramVersion::parseFields(const QStringList& parts)
{
    QList<int> fields;
    for (const QString& part : parts) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok || v < 0)
            return {};
        fields << v;
    }
    return fields;
}

ProgramVersion ProgramVersion::From_File_Version(const QString& fileVersion)
{
    ProgramVersion v;
    v.m_source = fileVersion.trimmed();
    const QStringList parts = v.m_source.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return v;
    const QList<int> all = parseFields(parts);
    if (all.isEmpty())
        return v;
    // At least three parts were required above, so two or more fields remain once the last is
    // taken as the build.
    v.m_fields = all.first(all.size() - 1);
    v.m_build = all.last();
    return v;
}

ProgramVersion ProgramVersion::Offered(const QString& version, long build)
{
    ProgramVersion v;
    v.m_source = version.trimmed();
    if (!v.m_source.isEmpty())
        v.m_fields = parseFields(v.m_source.split(QLatin1Char('.')));
    // A negative build becomes -1, and an unreadable version loses its build.
    v.m_build = v.m_fields.isEmpty() ? -1 : std::max(build, -1L);
    return v;
}

ProgramVersion ProgramVersion::Running()
{
    return From_File_Version(QStringLiteral(ORDOLIN_VERSION));
}

ProgramVersion::Order ProgramVersion::Compare(const ProgramVersion& offered, const ProgramVersion& installed)
{
    if (!offered.valid() || !installed.valid())
        return Order::Unknown;
    const qsizetype n = std::max(offered.m_fields.size(), installed.m_fields.size());
    for (qsizetype i = 0; i < n; ++i) {
        // value() gives 0 past the end of the shorter list: 5.2 against 5.2.1 ends at 0 against 1,
        // which is Older.
        const int a = offered.m_fields.value(i);
        const int b = installed.m_fields.value(i);
        if (a != b)
            return a > b ? Order::Newer : Order::Older;
    }
    if (offered.m_build < 0 || installed.m_build < 0 || offered.m_build == installed.m_build)
        return Order::Same;
    return offered.m_build > installed.m_build ? Order::Newer : Order::Older;
}

QString ProgramVersion::text() const
{
    if (!valid())
        return m_source.isEmpty() ? QStringLiteral("belirsiz") : m_source;
    QStringList parts;
    for (int f : m_fields)
        parts << QString::number(f);
    const QString version = parts.join(QLatin1Char('.'));
    return m_build < 0 ? version : QStringLiteral("%1, derleme %2").arg(version).arg(m_build);
}

QString ProgramVersion::Unreadable_Offer_Text(const QString& version)
{
    return QStringLiteral("güncelleme alanındaki sürüm (\"%1\") okunamadı").arg(version.trimmed());
}
