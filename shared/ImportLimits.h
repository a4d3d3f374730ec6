#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The bounds every import of an outside file keeps (spreadsheets, ERP XML, vCard): the file's
// size, checked before any of it is read, and the records it may hold, counted while reading.
// Also the defaults of Spreadsheet::ReadLimits. Plain functions; any thread.
class ImportLimits
{
public:
    static constexpr qint64 kMaxFileBytes = qint64(128) * 1024 * 1024;
    static constexpr int kMaxRecords = 32767; // rows counted in 16 bits by the import windows

    // Why an import refused a file that it could open.
    enum class Refusal {
        None,
        Too_Large, // over kMaxFileBytes, or more than kMaxRecords records
        Too_Deep,  // XML nested deeper than BoundedXmlReader::kMaxDepth
        Too_Many_Attributes, // an XML element with more than BoundedXmlReader::kMaxAttributes
    };

    enum class File_Check { Fits, Missing, Too_Large };
    // The file's size as the file system gives it, before it is opened; a directory or a
    // missing file is Missing.
    static File_Check Check_File(const QString& path);

    // Runs a reader of a device over bytes already in memory.
    template <class Read>
    static auto From_Bytes(const QByteArray& bytes, Read&& read)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return read(buffer);
    }
};
