#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QString>

class ReportModel;

// The exports of the save-as menu. All of them write the report's data rows as the report file
// holds them (right-trimmed field texts, not the page's formatted text); none writes titles,
// formats or totals. Each file is written under a temporary name and takes the place of the
// chosen file only when it is complete, so a failed export leaves no partial file and an
// existing file stays as it was. UTF-8, every line ended by CR LF. One thread.
namespace ReportExport {

enum class TextFormat {
    Csv,       // the data rows only, RFC 4180: fields joined by ",", quoted when they hold a
               // comma, a quote or a line break (quotes doubled)
    CommaText, // a header line of the column captions, then the data rows, as the CSV
    TabText,   // a header line, then the data rows, fields joined by TAB (no field can hold one)
};

// False, with the reason in `error`, when the file cannot be written.
bool Export_Text(const ReportModel& model, TextFormat format, const QString& path, QString* error = nullptr);

// A workbook (.xlsx): row 1 the column captions in bold; data row r in row r + 1. In number
// and currency columns a field that is a number by `locale` (the programs pass QLocale(), the
// Turkish default of their start) becomes a number cell under the column's number format, one
// that is not is logged; in a date column a day "dd.MM.yyyy" becomes a date cell; every other
// non-empty field becomes a text cell. Rows beyond the sheet's limit continue on further sheets
// ("Sayfa2", …), each starting with the caption row.
bool Export_Workbook(const ReportModel& model, const QString& path, const QLocale& locale, QString* error = nullptr);

// Appends one CSV field, quoted when it needs it.
void Append_Csv_Field(QByteArray& out, QByteArrayView field);

} // namespace ReportExport
