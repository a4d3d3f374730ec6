#pragma once

#include "ReportFile.h"

#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The loaded report: titles, the column arrays and the data rows. The rows are not held in
// memory: the model keeps the report file open for its whole life and an index of where each
// data row starts, and reads the rows that a page, a total or an export needs. The hand-off
// replaces the report file by a rename, so the open file stays the report this viewer was
// started on even when the main program hands over the next one.
//
// A large report is read in steps: Open_Report_File reads the head and the first rows, the
// rest comes by Continue_Load (or Ensure_Rows / Finish_Load when something needs it now). The
// column widths and extents are those of the rows read when the opening or the whole read
// ended, never of a half-read step.
//
// Columns count from 0 here (column c is the c+1-th field of a record). One thread.
class ReportModel
{
public:
    // Column kinds.
    static constexpr int kKindNone = 0;
    static constexpr int kKindCurrency = 5;
    static constexpr int kKindNumber = 7;
    static constexpr int kKindDate = 8; // "D": a day "dd.MM.yyyy", shown as written
    static constexpr int kKindText = 10;
    // The measured width of a column is lowered to this many characters.
    static constexpr int kMaxColumnWidth = 50;

    enum class LoadStatus {
        Ok,
        NoPath,      // no path was given
        CannotOpen,  // missing or unreadable
        TooLarge,    // over Limits::maxFileBytes
        LineTooLong, // a line over Limits::maxLineBytes
        NotText,     // binary content
        Empty,       // no bytes, or blank lines only
        NoRecords,   // text, but no record of the report file
        ReadError,
    };
    struct LoadResult {
        LoadStatus status = LoadStatus::Ok;
        bool truncated = false;   // the last line had no line end: the file was cut short
        qint64 skippedLines = 0;  // lines of no known record type
        QString systemError;      // the system's reason when the file cannot be opened
        bool ok() const { return status == LoadStatus::Ok; }
    };

    // The message the viewer shows for a load that failed (title "Marvane Yazılım"), or for a
    // report that was cut short; "" for a sound file.
    static QString Load_Message(const LoadResult& result, const QString& path);

    ReportModel();
    ~ReportModel();
    ReportModel(const ReportModel&) = delete;
    ReportModel& operator=(const ReportModel&) = delete;

    // Reads the report file into the model (see the class comment); once per model. The
    // widths are measured from the longest text of each column, a currency column widened by
    // 40 %, and lowered to kMaxColumnWidth.
    LoadResult Load_Report_File(const QString& path, const ReportFile::Limits& limits = {});
    // The same, but stops once `headBytes` of the file and at least one data row are read;
    // Is_Loaded() tells whether that was all. A failure found later comes from the step that
    // finds it, with the rows dropped as after a failed Load_Report_File.
    LoadResult Open_Report_File(const QString& path, qint64 headBytes, const ReportFile::Limits& limits = {});
    // Reads about `bytes` more of the file.
    LoadResult Continue_Load(qint64 bytes);
    // Reads until the model holds `rows` data rows, or the whole file.
    LoadResult Ensure_Rows(qint64 rows);
    LoadResult Finish_Load();
    bool Is_Loaded() const;
    // How much of the file is read, 0 to 100.
    int Load_Percent() const;
    // The outcome so far (Ok while a read is under way).
    const LoadResult& Load_State() const { return m_result; }

    QString Report_File_Path;
    std::array<QString, 10> Report_Titles; // the first ten title records
    int Title_Count = 0;                   // every title record, also those beyond the tenth
    QStringList Column_Headers;
    QStringList Column_Formats;
    QList<bool> Column_Totals;
    QList<int> Column_Kinds;
    QList<int> Column_Widths;      // characters
    QList<int> Column_Max_Lengths; // characters

    // What the page needs to size a column in whatever font it is drawn: the data fields that
    // may be the widest (the longest ones, and the widest in a common proportional font), and
    // for number formats and sums the largest amount a field can stand for, read with either
    // decimal separator (its whole part, one more when it has decimals that are not zero; -1
    // when no field holds a digit), and whether any field is negative.
    struct ColumnExtent {
        static constexpr int kCandidates = 8;         // fields kept by each of the two measures
        static constexpr qint64 kLargest = 999999999999999; // amounts are counted up to this
        QStringList widest;                           // distinct texts, as the report file holds them
        qint64 largestComma = -1;                     // read with a decimal comma
        qint64 largestPoint = -1;                     // read with a decimal point
        bool negative = false;                        // a minus sign or an opening parenthesis
    };
    QList<ColumnExtent> Column_Extents; // per column, from the data rows

    qint64 Row_Count() const { return qint64(m_rowOffsets.size()); }
    // Columns of the report: the most fields of any column or data record.
    int Column_Count() const { return int(Column_Headers.size()); }

    // Calls `visit` for each data row from `first` to `last` (numbered from 1, inclusive), in
    // order, with the row's fields (views valid during the call). Rows outside 1..Row_Count()
    // are not visited. False when the file could not be read.
    using RowVisitor = std::function<void(qint64 row, const QList<QByteArrayView>& fields)>;
    bool Read_Rows(qint64 first, qint64 last, const RowVisitor& visit) const;
    // One row's fields as text; empty for a row that does not exist.
    QStringList Row(qint64 row) const;

private:
    struct Loading;
    // Reads from where the last step stopped until the line at or after `untilOffset` once
    // `untilRows` rows are held; at the end of the file the read is complete.
    void scan(qint64 untilOffset, qint64 untilRows);
    void finishRead(ReportFile::ReadStatus status);
    // Widths and extents from the rows read so far.
    void publishColumns();
    void ensureColumns(qsizetype count);
    void raiseLengths(const QList<QByteArrayView>& fields);

    mutable QFile m_file;
    std::vector<qint64> m_rowOffsets;
    qint64 m_dataEnd = 0; // end of the last data line
    ReportFile::Limits m_limits;
    LoadResult m_result;
    std::unique_ptr<Loading> m_loading; // null when no read is under way
};
