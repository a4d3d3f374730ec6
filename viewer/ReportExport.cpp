/*
 * Writes a report's captions and data rows to a text file or a workbook. Both exports pull the
 * rows through ReportModel::Read_Rows, whose callback handles one row at a time, so the report is
 * not gathered in memory here first. A failed write is remembered in a flag that the callback and
 * its helpers consult, because the callback has no result with which to stop the reading.
 */
#include "ReportExport.h"

#include "ModuleViewer.h"
#include "Regional.h"
#include "ReportModel.h"
#include "Spreadsheet.h"

#include <QSaveFile>

namespace ReportExport {

void Append_Csv_Field(QByteArray& out, QByteArrayView field)
{
    Spreadsheet::appendCsvField(out, field);
}

bool Export_Text(const ReportModel& model, TextFormat format, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const char separator = format == TextFormat::TabText ? '\t' : ',';
    QByteArray out;
    bool failed = false;
    auto flush = [&] {
        // After a failed write nothing more is written, but the buffer is still emptied so that it
        // cannot grow with the remaining rows.
        if (!failed && file.write(out) != out.size())
            failed = true;
        out.clear();
    };
    auto put = [&](QByteArrayView field, bool first) {
        if (!first)
            out += separator;
        if (format == TextFormat::TabText)
            out += field;
        else
            Append_Csv_Field(out, field);
    };
    if (format != TextFormat::Csv) {
        for (int c = 0; c < model.Column_Count(); ++c)
            put(model.Column_Headers[c].toUtf8(), c == 0);
        out += "\r\n";
    }
    const bool read = model.Read_Rows(1, model.Row_Count(), [&](qint64, const QList<QByteArrayView>& fields) {
        for (qsizetype c = 0; c < fields.size(); ++c)
            put(fields[c], c == 0);
        out += "\r\n";
        // Rows collect until the buffer reaches 1 MiB; the flush after the loop writes what is
        // left.
        if (out.size() >= (1 << 20))
            flush();
    });
    flush();
    // commit() is reached only when reading and every write succeeded, since it is what puts the
    // new file in place of the old one.
    if (!read || failed || !file.commit()) {
        if (error)
            *error = read ? file.errorString() : QStringLiteral("the report file could not be read");
        file.cancelWriting();
        return false;
    }
    return true;
}

bool Export_Workbook(const ReportModel& model, const QString& path, const QLocale& locale, QString* error)
{
    Spreadsheet::Writer book(path);
    const ModuleViewer::NumberSyntax syntax(locale);
    int sheetNumber = 0;
    int sheetRow = 0;
    bool ok = true;
    auto startSheet = [&] {
        ++sheetNumber;
        // The call stands before "&& ok" so that it is made in any case and an earlier failure is
        // still kept.
        ok = book.addSheet(QStringLiteral("Sayfa%1").arg(sheetNumber)) && ok;
        for (int c = 0; c < model.Column_Count(); ++c)
            ok = book.writeText(0, c, model.Column_Headers[c], true) && ok;
        sheetRow = 1;
    };
    startSheet();
    qint64 unreadable = 0;
    const bool read = model.Read_Rows(1, model.Row_Count(), [&](qint64 row, const QList<QByteArrayView>& fields) {
        if (!ok)
            return;
        // sheetRow counts from 0 and the captions take row 0, so a sheet holds kMaxRows - 1 data
        // rows.
        if (sheetRow >= Spreadsheet::kMaxRows)
            startSheet();
        for (qsizetype c = 0; c < fields.size(); ++c) {
            // An empty field writes no cell; later fields keep their column because c still
            // advances.
            if (fields[c].isEmpty())
                continue;
            const QString text = QString::fromUtf8(fields[c]);
            const int kind = c < model.Column_Kinds.size() ? model.Column_Kinds[c] : ReportModel::kKindNone;
            if (kind == ReportModel::kKindNumber || kind == ReportModel::kKindCurrency) {
                if (const auto number = ModuleViewer::Parse_Number(text, syntax)) {
                    // The column's own format, so the sheet shows the decimals the page shows.
                    const QString& format = model.Column_Formats[c];
                    ok = (ModuleViewer::Is_Number_Format(format) ? book.writeNumber(sheetRow, int(c), *number, format)
                                                                 : book.writeNumber(sheetRow, int(c), *number))
                        && ok;
                    continue;
                }
                // No continue here: the unreadable text is logged and then written as a text cell
                // below.
                ModuleViewer::Log_Unreadable_Number(++unreadable, row, int(c) + 1, text);
            } else if (kind == ReportModel::kKindDate) {
                const QDate day = QDate::fromString(text.trimmed(), QString::fromLatin1(Regional::kShortDateFormat));
                // A date that does not parse, or that writeDate refuses, falls through to the text
                // cell without clearing ok. The month is "mm" in a sheet format, unlike Qt's "MM".
                if (day.isValid() && book.writeDate(sheetRow, int(c), day, QStringLiteral("dd.mm.yyyy")))
                    continue;
            }
            ok = book.writeText(sheetRow, int(c), text) && ok;
        }
        ++sheetRow;
    });
    QString why;
    if (!read)
        why = QStringLiteral("the report file could not be read"); // the workbook is abandoned
    else if (book.close(&why))
        return true;
    if (error)
        *error = why;
    return false;
}

} // namespace ReportExport
