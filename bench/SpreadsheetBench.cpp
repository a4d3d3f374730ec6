// Reading a sheet of 30,000 rows and 22 columns (texts with Turkish letters, numbers, dates)
// as .xlsx, .xls and .csv through Spreadsheet::readFirstSheet, against a bare pass of the same
// library over the same file that keeps no cells: libzip and QXmlStreamReader over the sheet's
// entry, libfreexl's cell loop, libcsv's parse with empty callbacks. Own and reference take
// turns round by round; each ratio is own / reference, median [min-max]. The .xls file is made
// by Debian's python3-xlwt (scripts/deps.sh test).
//
//   bench_spreadsheet [--rows N] [--rounds N] [--folder DIR] [--only .xlsx|.xls|.csv]
//
// Defaults: 30,000 rows, 7 rounds, a temporary folder, all three kinds.
#include "Interleaved.h"
#include "Spreadsheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <csv.h>
#include <freexl.h>
#include <zip.h>

namespace {

constexpr int kColumns = 22;

QStringList rowTexts(int r)
{
    QStringList row;
    for (int c = 0; c < kColumns; ++c) {
        if (c % 3 == 0)
            row << QStringLiteral("M.%1").arg(r * kColumns + c, 6, 10, QLatin1Char('0'));
        else if (c % 3 == 1)
            row << QStringLiteral("Çağrı Öztürk, Şişli İstanbul %1").arg(r);
        else
            row << QString::number(r * 1.25 + c, 'f', 2);
    }
    return row;
}

bool makeXlsx(const QString& path, int rows)
{
    Spreadsheet::Writer book(path);
    for (int r = 0; r < rows; ++r) {
        const QStringList row = rowTexts(r);
        for (int c = 0; c < kColumns; ++c)
            if (c % 3 == 2)
                book.writeNumber(r, c, row[c].toDouble());
            else
                book.writeText(r, c, row[c]);
    }
    return book.close();
}

bool makeCsv(const QString& path, int rows)
{
    QList<QStringList> table;
    for (int r = 0; r < rows; ++r)
        table << rowTexts(r);
    return Spreadsheet::writeTable(path, table, false);
}

bool makeXls(const QString& path, int rows)
{
    const QString script = QStringLiteral(R"(
import datetime, sys, xlwt
rows = int(sys.argv[2])
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Sayfa1")
date = xlwt.easyxf(num_format_str="DD.MM.YYYY")
for r in range(rows):
    for c in range(22):
        if c % 3 == 0:
            sheet.write(r, c, "M.%06d" % (r * 22 + c))
        elif c % 3 == 1:
            sheet.write(r, c, "Çağrı Öztürk, Şişli İstanbul %d" % r)
        elif c == 2:
            sheet.write(r, c, datetime.date(2024, 1, 1) + datetime.timedelta(days=r % 400), date)
        else:
            sheet.write(r, c, r * 1.25 + c)
book.save(sys.argv[1])
)");
    QProcess python;
    python.start(QStringLiteral(BENCH_PYTHON), {QStringLiteral("-c"), script, path, QString::number(rows)});
    return python.waitForFinished(600000) && python.exitCode() == 0;
}

// The sheet entry unpacked and every XML token visited; nothing kept.
void bareXlsx(const QString& path)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st);
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
    zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    zip_discard(z);
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
}

void bareXls(const QString& path)
{
    const void* h = nullptr;
    freexl_open(QFile::encodeName(path).constData(), &h);
    freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(h, &rows, &columns);
    FreeXL_CellValue cell;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c)
            freexl_get_cell_value(h, r, c, &cell);
    freexl_close(h);
}

void noField(void*, size_t, void*) {}
void noRow(int, void*) {}
int keepBlanks(unsigned char) { return 0; }

void bareCsv(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    csv_parser p;
    csv_init(&p, CSV_REPALL_NL);
    // Parsed as the reader parses: blanks around a field belong to it.
    csv_set_space_func(&p, keepBlanks);
    csv_parse(&p, bytes.constData(), size_t(bytes.size()), noField, noRow, nullptr);
    csv_fini(&p, noField, noRow, nullptr);
    csv_free(&p);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rows = 30000;
    int rounds = 7;
    QString folder;
    QString only;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rows")) rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rounds")) rounds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--folder")) folder = args[i + 1];
        else if (args[i] == QLatin1String("--only")) only = args[i + 1];
    }
    QTemporaryDir temp;
    const QDir dir(folder.isEmpty() ? temp.path() : folder);
    bench::Pin_To_One_Core();

    struct Input {
        const char* label;
        QString path;
        bool (*make)(const QString&, int);
        void (*bare)(const QString&);
    };
    const Input inputs[] = {
        {".xlsx", dir.filePath(QStringLiteral("sheet.xlsx")), makeXlsx, bareXlsx},
        {".xls", dir.filePath(QStringLiteral("sheet.xls")), makeXls, bareXls},
        {".csv", dir.filePath(QStringLiteral("sheet.csv")), makeCsv, bareCsv},
    };
    bench::RatioTable table;
    for (const Input& in : inputs) {
        if (!only.isEmpty() && only != QLatin1String(in.label))
            continue;
        std::printf("making %s, %d rows...\n", in.label, rows);
        std::fflush(stdout);
        if (!in.make(in.path, rows)) {
            std::printf("cannot make %s\n", in.label);
            return 1;
        }
        Spreadsheet::ReadFailure failure = Spreadsheet::ReadFailure::None;
        const auto sheet = Spreadsheet::readFirstSheet(in.path, &failure);
        if (!sheet || sheet->rows.size() != rows) {
            std::printf("%s does not read back (%d)\n", in.label, int(failure));
            return 1;
        }
        const QString path = in.path;
        auto bare = in.bare;
        table.add(bench::Compare(std::string("first sheet of ") + in.label, rounds,
                                 [&] { Spreadsheet::readFirstSheet(path, nullptr); }, [&] { bare(path); }));
    }
    table.print("Spreadsheet reading", "readFirstSheet", "bare library pass");
    return 0;
}
