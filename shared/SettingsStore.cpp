/*
 * Reads and changes text values in an INI file, keeping only its path between calls. Each access
 * opens its own QSettings and enters the group before using a name. Changes are synced before the
 * status is read, so the result covers the write to disk.
 */
#include "SettingsStore.h"

#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

QString SettingsStore::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Marvane Software/Ordolin.ini"));
}

SettingsStore::SettingsStore(QString filePath) : m_path(std::move(filePath))
{
}

bool SettingsStore::groupExists(const QString& group) const
{
    QSettings s(m_path, QSettings::IniFormat);
    s.beginGroup(group);
    // Keys of nested groups count too: "Ordolin" exists when only "Ordolin/Tavlo" holds values.
    return !s.allKeys().isEmpty();
}

bool SettingsStore::contains(const QString& group, const QString& name) const
{
    QSettings s(m_path, QSettings::IniFormat);
    s.beginGroup(group);
    return s.contains(name);
}

QString SettingsStore::value(const QString& group, const QString& name, const QString& fallback) const
{
    QSettings s(m_path, QSettings::IniFormat);
    s.beginGroup(group);
    // A stored empty text is returned as it is, not replaced by the fallback.
    return s.contains(name) ? s.value(name).toString() : fallback;
}

bool SettingsStore::makePrivate() const
{
    return PrivateFiles::Tighten(m_path);
}

bool SettingsStore::setValue(const QString& group, const QString& name, const QString& text)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Create the file private before anything is written into it.
    if (!QFileInfo::exists(m_path)) {
        QFile f(m_path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
    }
    // An existing file with a wider mode is narrowed before the new text goes in.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSettings s(m_path, QSettings::IniFormat);
    s.beginGroup(group);
    s.setValue(name, text);
    s.endGroup();
    s.sync();
    // The sync may put a new file in place of the old one, so the mode is set again.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return s.status() == QSettings::NoError;
}

bool SettingsStore::remove(const QString& group, const QString& name)
{
    if (!QFileInfo::exists(m_path))
        return true;
    QSettings s(m_path, QSettings::IniFormat);
    s.beginGroup(group);
    // An empty name would remove the whole group.
    s.remove(name);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}
