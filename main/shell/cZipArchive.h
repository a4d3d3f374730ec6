#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

// Collects files and writes them into one ZIP archive (PKWARE APPNOTE, no ZIP64): each entry
// one raw deflate stream from zlib, or stored when deflating does not pay. The archive is
// written under a temporary name beside its target (the name and six letters or digits),
// readable by its owner only, flushed to the disk and renamed at the end, so a failed write
// leaves no partial file and keeps an older archive of that name. A killed program's partial
// file is removed by RemoveLeftovers.
class cZipArchive
{
public:
    // One added file; the fields FileInfo reports.
    struct Entry {
        QString Name;              // name inside the archive, "/" as separator
        quint32 Attributes = 0;    // Windows file attributes: 0x20 file, 0x10 folder
        quint32 Crc32 = 0;
        quint32 Size = 0;          // uncompressed
        quint32 CompressedSize = 0;
        QString Comment;
        QDateTime Modified;        // local time of the source's last write
        quint32 Method = 8;        // 8 deflate, 0 stored
        qint64 HeaderOffset = 0;   // -1 for an entry that could not be written
        quint32 Flags = 0;         // 0x0800: name and comment stored as UTF-8
        QString Source;            // the file read when the archive is written
        qint64 SourceSize = 0;     // size when added (may exceed 32 bits: refused at writing)
    };

    // After every block of an entry: (cancel, entry size, bytes of the entry read, entry index).
    std::function<void(bool& cancel, qint64 size, qint64 done, int index)> Progress;
    // For each failure: (cancel, description, source, entry index).
    std::function<void(bool& cancel, const QString& description, const QString& source, int index)> Error;

    // Takes the file's directory data only; nothing is read yet. An empty name means the
    // file's own name. Password and strength are accepted and not used.
    bool AddFile(const QString& path, const QString& name = QString(), const QString& comment = QString(),
                 const QString& password = QString(), int encryptionStrength = 0);
    // Writes every added entry; level is clamped to 0..9 (0 stores). True when the archive is
    // complete and in place.
    bool CompressArchive(const QString& archivePath, const QString& comment = QString(), int level = 6);

    // Removes from `folder` the partial files that killed writes of archives named like
    // `pattern` (a wildcard, "PRV-*.ARCH") left behind; a write still running keeps a lock on its
    // file and is left alone. Gives how many were removed.
    static int RemoveLeftovers(const QString& folder, const QString& pattern);

    QString LastError() const { return m_lastError; }
    int FileCount() const { return int(m_entries.size()); }
    std::optional<Entry> FileInfo(int index) const;
    QString Comment() const { return m_comment; }

    // MS-DOS date and time of a local time, clamped to the format's range 1980..2107.
    static quint16 DosTime(const QDateTime& t);
    static quint16 DosDate(const QDateTime& t);

private:
    class Writer;
    bool writeEntry(Writer& out, Entry& e, int index, int level, bool& cancelled);
    // writeEntry's steps: the entry's checks and fields before its header (false: refused and
    // reported); its source opened for reading (-1: reported); its data's way into the archive.
    bool startEntry(const Writer& out, Entry& e, int index, bool& cancel);
    int openSource(const Entry& e, int index, bool& cancel);
    struct Entry_Stream;
    void fail(const QString& description, const QString& source, int index, bool& cancel);

    std::vector<Entry> m_entries;
    QString m_lastError;
    QString m_comment;
    int m_current = -1;
};
