#pragma once

#include "ImportLimits.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// Workbooks of plain cells: .xlsx written through libxlsxwriter; .xlsx, .xls and .csv read.
// Cells hold text, numbers, truth values or dates; formats other than bold and date formats,
// formulas and styles are not kept. Used on the caller's thread; no shared state.
class Spreadsheet
{
public:
    // Sheet limits of the format.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    // Writes one workbook. Rows and columns count from 0; within a sheet, rows must be written
    // in increasing order (the writer keeps only the current row in memory, so very large
    // sheets stay small). The workbook is built beside `path` under a temporary name and takes
    // the place of `path` only when close() succeeds: a failed or abandoned write leaves an
    // existing file untouched.
    class Writer
    {
    public:
        explicit Writer(const QString& path);
        ~Writer(); // abandons an unclosed workbook and removes its temporary file
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        // Starts a new sheet; the cells that follow go into it. False when the name is not a
        // valid sheet name (at most 31 characters, none of []:*?/\) or already used.
        bool addSheet(const QString& name);
        // Writes into the current sheet (a sheet "Sheet1" is started when none was). False when
        // the cell lies outside the sheet limits or the workbook has failed.
        bool writeText(int row, int column, const QString& text, bool bold = false);
        bool writeNumber(int row, int column, double value, bool bold = false);
        // A number shown by a number format of the workbook ("#,##0.000", "#,##0.00;(#,##0.00)":
        // the format's own marks, which the spreadsheet program shows in the reader's).
        bool writeNumber(int row, int column, double value, const QString& numberFormat);
        // A date cell (a serial day number) shown by a date format such as "dd.mm.yyyy". False
        // for an invalid date or one before 1900.
        bool writeDate(int row, int column, const QDate& date, const QString& dateFormat);
        // Finishes the workbook and moves it into place. False, with the reason in `error`, on
        // any failure of this or an earlier step.
        bool close(QString* error = nullptr);

    private:
        struct Impl;
        std::unique_ptr<Impl> d;
    };

    struct Sheet {
        QString name;
        // Rows from the first row of the sheet, cells from column A. A cell is a QString, a
        // double, a bool, a QDate, a QTime or a QDateTime (cells formatted as dates or times),
        // or a null QVariant when empty. Error cells hold their text ("#DIV/0!"). Short rows
        // are not padded.
        QList<QList<QVariant>> rows;
    };

    // Checked before the memory for them is taken.
    struct ReadLimits {
        qint64 maxEntryBytes = ImportLimits::kMaxFileBytes; // per unpacked entry of a package; a whole .xls or .csv file
        int maxRows = ImportLimits::kMaxRecords;            // rows counted in 16 bits by the import windows
        int maxColumns = kMaxColumns;
        qint64 maxCells = 4000000;                        // from A1 to each row's last cell, all sheets together
        int maxTextLength = 32767;                        // characters of one cell, as the format allows
    };

    // Why a read failed, for the caller's message.
    enum class ReadFailure {
        None,
        Missing,         // no such file, or it cannot be opened
        NotASpreadsheet, // neither a workbook (.xlsx, .xls) nor a file named .csv
        Damaged,         // a workbook or .csv file that is cut short or broken
        TooLarge,        // over one of the ReadLimits but the text of a cell
        CellTooLong,     // a cell of more than ReadLimits::maxTextLength characters
        TooDeep,         // a workbook part nested deeper than BoundedXmlReader::kMaxDepth
        TooManyAttributes, // a workbook part with an element of more than BoundedXmlReader::kMaxAttributes
    };

    // Reads every sheet of a workbook, in workbook order: .xlsx (libzip and a streaming XML
    // reader), .xls (libfreexl; read only, macros are never run) and .csv (libcsv; one sheet
    // named after the file). The kind is taken from the file's first bytes; only a file named
    // .csv is read as text. std::nullopt when the file cannot be read, with the kind of failure
    // in `failure` and the detail (English, for the log) in `error`.
    static std::optional<QList<Sheet>> read(const QString& path, QString* error = nullptr);
    static std::optional<QList<Sheet>> read(const QString& path, QString* error, const ReadLimits& limits,
                                            ReadFailure* failure = nullptr);
    // The first sheet by position, hidden or not; the others are not read.
    static std::optional<Sheet> readFirstSheet(const QString& path, ReadFailure* failure, QString* error = nullptr);
    static std::optional<Sheet> readFirstSheet(const QString& path, ReadFailure* failure, QString* error,
                                               const ReadLimits& limits);

    // A cell as the import windows show it: numbers with the decimal comma, no grouping and up
    // to 15 significant digits; dates "dd.MM.yyyy", times "HH:mm" (":ss" when not zero); truth
    // values "DOĞRU" and "YANLIŞ"; texts unchanged; an empty cell as "".
    static QString cellText(const QVariant& cell);

    // Writes a table of texts, replacing `path` only when complete. A path ending in ".csv"
    // (any case) gets CSV: UTF-8, fields joined by ",", quoted when they hold a comma, a quote
    // or a line break, formulas written as text (appendCsvField), lines ended by CR LF. Any other path gets a workbook with every cell a
    // text cell, the first row bold when asked. False, with the reason in `error`, on failure.
    static bool writeTable(const QString& path, const QList<QStringList>& rows, bool boldFirstRow,
                           QString* error = nullptr);
    // Appends one CSV field, quoted (inner quotes doubled) when it needs it; a field that a
    // spreadsheet program would run as a formula gets a leading apostrophe.
    static void appendCsvField(QByteArray& out, QByteArrayView field);
    // The field begins with "=", "@", TAB or CR, or with "+" or "-" before anything but a number.
    static bool csvFieldRunsAsFormula(QByteArrayView field);

    // Column number (from 0) of a cell reference such as "B7" or "AA12"; -1 when malformed.
    static int columnOfReference(QStringView reference);
};
