#pragma once

#include <QString>
#include <QVariant>

// The per-user settings file that stands in for the programs' registry keys: one INI file
// for the organisation "Marvane Software", one group per key ("Ordolin/Vovuv Edozaz",
// "Ordolin/Tavlo", "Raporix"), values under their registry names. The file is kept readable
// by its owner only, since it may hold a server connection string with a password.
class SettingsStore
{
public:
    // The file every program of the user shares.
    static QString defaultFilePath();

    explicit SettingsStore(QString filePath = defaultFilePath());

    QString filePath() const { return m_path; }
    // True when the group exists (holds at least one value): the registry key "can be opened".
    bool groupExists(const QString& group) const;
    bool contains(const QString& group, const QString& name) const;
    // The value as text; `fallback` when it is missing.
    QString value(const QString& group, const QString& name, const QString& fallback = {}) const;
    // Writes a value and makes the file private to its owner. Returns false when the file
    // cannot be written.
    bool setValue(const QString& group, const QString& name, const QString& text);
    // Removes a value; a group left without values no longer exists. False when the file
    // cannot be written.
    bool remove(const QString& group, const QString& name);
    // Makes an existing file private to its owner (a file written by hand keeps the mode it
    // was given, 0644 say, until something is written to it). True when there is no file or
    // it is private now.
    bool makePrivate() const;

private:
    QString m_path;
};
