#pragma once

#include <QList>
#include <QString>

// A program's version: its dotted fields and its build number. An update is newer only when its
// whole version is higher, or the same with a higher build; the build alone never decides, so
// a signed package of an older release does not count as newer. Plain value; any thread.
class ProgramVersion
{
public:
    ProgramVersion() = default;

    // A version block's FileVersion: "5.1.0.2100" (version 5.1.0, build 2100) or, as older
    // programs wrote it, "1.00.2096" (version 1.0, build 2096). Invalid when it has fewer than
    // three fields or a field is no whole number.
    static ProgramVersion From_File_Version(const QString& fileVersion);
    // What an update-info file offers: its "VERSION:" text ("5.2") and its "COMPILE:" number
    // (-1 when there is none). Invalid when the version text is blank or holds no whole numbers.
    static ProgramVersion Offered(const QString& version, long build);
    // The build that is running: its own version block's FileVersion.
    static ProgramVersion Running();

    bool valid() const { return !m_fields.isEmpty(); }
    const QList<int>& fields() const { return m_fields; }
    long build() const { return m_build; }

    enum class Order { Older, Same, Newer, Unknown };
    // How `offered` stands to `installed`: the fields compared in turn (a missing field counts
    // as 0, so 5.2 is 5.2.0), then the builds where both are known. Unknown when either is
    // invalid; Same when the versions are equal and a build is missing.
    static Order Compare(const ProgramVersion& offered, const ProgramVersion& installed);

    // "5.1.0, derleme 2100"; without its build "5.1.0"; the text it was read from when invalid,
    // "belirsiz" when that was blank.
    QString text() const;
    // What the updater and the main program's notice say of an update-info file whose
    // "VERSION:" text cannot be read, as a log reason: 'güncelleme alanındaki sürüm ("5.x") okunamadı'.
    static QString Unreadable_Offer_Text(const QString& version);

private:
    static QList<int> parseFields(const QStringList& parts);

    QList<int> m_fields;
    long m_build = -1;
    QString m_source;
};
