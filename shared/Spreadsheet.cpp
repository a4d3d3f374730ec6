#include "Spreadsheet.h"

#include "BiffFlags.h"
#include "BoundedXmlReader.h"
#include "Regional.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <csv.h>
#include <freexl.h>
#include <xlsxwriter.h>
#include <zip.h>

// ---- Writing ----------------------------------------------------------------------------

struct Spreadsheet::Writer::Impl {
    QString path;
    QString tempPath;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* bold = nullptr;
    QHash<QString, lxw_format*> numberFormats; // owned by the workbook
    QStringList sheetNames;
    int lastRow = -1;
    QString error;

    bool fail(const QString& text)
    {
        if (error.isEmpty())
            error = text;
        return false;
    }
    bool check(lxw_error e)
    {
        return e == LXW_NO_ERROR || fail(QString::fromUtf8(lxw_strerror(e)));
    }
    bool prepareCell(int row, int column)
    {
        if (!workbook)
            return fail(error.isEmpty() ? QStringLiteral("workbook not open") : error);
        if (!sheet && !addSheet(QStringLiteral("Sheet1")))
            return false;
        if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
            return fail(QStringLiteral("cell outside the sheet: row %1, column %2").arg(row + 1).arg(column + 1));
        // The constant-memory mode drops cells of rows that are already written.
        if (row < lastRow)
            return fail(QStringLiteral("rows must be written in order (row %1 after row %2)").arg(row + 1).arg(lastRow + 1));
        lastRow = row;
        return true;
    }
    lxw_format* numberFormat(const QString& code)
    {
        if (lxw_format* known = numberFormats.value(code))
            return known;
        lxw_format* f = workbook_add_format(workbook);
        if (!f)
            return nullptr;
        format_set_num_format(f, code.toUtf8().constData());
        numberFormats.insert(code, f);
        return f;
    }
    bool addSheet(const QString& name)
    {
        if (!workbook)
            return false;
        const QByteArray utf8 = name.toUtf8();
        if (sheetNames.contains(name, Qt::CaseInsensitive)
            || workbook_validate_sheet_name(workbook, utf8.constData()) != LXW_NO_ERROR)
            return false;
        lxw_worksheet* ws = workbook_add_worksheet(workbook, utf8.constData());
        if (!ws)
            return fail(QStringLiteral("cannot add the sheet %1").arg(name));
        sheet = ws;
        sheetNames << name;
        lastRow = -1;
        return true;
    }
};

Spreadsheet::Writer::Writer(const QString& path) : d(std::make_unique<Impl>())
{
    d->path = path;
    const QFileInfo info(path);
    // A name of our own beside the target, so that the final rename stays on one file system.
    d->tempPath = info.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp")
                                                  .arg(info.fileName())
                                                  .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    const QByteArray temp = QFile::encodeName(d->tempPath);
    d->workbook = workbook_new_opt(temp.constData(), &options);
    if (!d->workbook) {
        d->fail(QStringLiteral("cannot create the workbook"));
        return;
    }
    d->bold = workbook_add_format(d->workbook);
    format_set_bold(d->bold);
}

Spreadsheet::Writer::~Writer()
{
    if (d->workbook)
        lxw_workbook_free(d->workbook);
    QFile::remove(d->tempPath);
}

bool Spreadsheet::Writer::addSheet(const QString& name)
{
    return d->addSheet(name);
}

bool Spreadsheet::Writer::writeText(int row, int column, const QString& text, bool bold)
{
    if (!d->prepareCell(row, column))
        return false;
    if (text.isEmpty())
        return true;
    const QByteArray utf8 = text.toUtf8();
    return d->check(worksheet_write_string(d->sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(),
                                           bold ? d->bold : nullptr));
}

bool Spreadsheet::Writer::writeNumber(int row, int column, double value, bool bold)
{
    if (!d->prepareCell(row, column))
        return false;
    return d->check(worksheet_write_number(d->sheet, lxw_row_t(row), lxw_col_t(column), value, bold ? d->bold : nullptr));
}

bool Spreadsheet::Writer::writeNumber(int row, int column, double value, const QString& numberFormat)
{
    if (!d->prepareCell(row, column))
        return false;
    return d->check(worksheet_write_number(d->sheet, lxw_row_t(row), lxw_col_t(column), value,
                                           d->numberFormat(numberFormat)));
}

bool Spreadsheet::Writer::writeDate(int row, int column, const QDate& date, const QString& dateFormat)
{
    if (!date.isValid() || date.year() < 1900 || date.year() > 9999)
        return false;
    if (!d->prepareCell(row, column))
        return false;
    lxw_datetime when{};
    when.year = date.year();
    when.month = date.month();
    when.day = date.day();
    return d->check(worksheet_write_datetime(d->sheet, lxw_row_t(row), lxw_col_t(column), &when,
                                             d->numberFormat(dateFormat)));
}

bool Spreadsheet::Writer::close(QString* error)
{
    bool ok = d->workbook != nullptr && d->error.isEmpty();
    if (d->workbook) {
        if (!d->sheet && ok)
            ok = d->addSheet(QStringLiteral("Sheet1"));
        if (ok) {
            const lxw_error e = workbook_close(d->workbook);
            d->workbook = nullptr;
            ok = d->check(e);
        }
    }
    if (ok && std::rename(QFile::encodeName(d->tempPath).constData(), QFile::encodeName(d->path).constData()) != 0)
        ok = d->fail(QStringLiteral("cannot write %1").arg(d->path));
    if (!ok) {
        QFile::remove(d->tempPath);
        if (error)
            *error = d->error;
    }
    return ok;
}

// ---- Reading ----------------------------------------------------------------------------

namespace {

using Failure = Spreadsheet::ReadFailure;
using Rows = QList<QList<QVariant>>;

// One read: its limits, the cells taken so far and the first failure.
struct ReadState {
    explicit ReadState(const Spreadsheet::ReadLimits& l) : limits(l) {}

    const Spreadsheet::ReadLimits& limits;
    qint64 cells = 0;
    Failure failure = Failure::None;
    QString error;

    bool fail(Failure kind, const QString& text)
    {
        if (failure == Failure::None) {
            failure = kind;
            error = text;
        }
        return false;
    }
    bool tooLarge(const QString& text) { return fail(Failure::TooLarge, text); }
    bool cellTooLong() { return fail(Failure::CellTooLong, QStringLiteral("a cell of more than %1 characters").arg(limits.maxTextLength)); }
    // A part that the XML reader refused: nested too deep, an element with too many
    // attributes, or not well formed.
    bool xmlFailed(const BoundedXmlReader& xml)
    {
        if (xml.tooManyAttributes())
            return fail(Failure::TooManyAttributes, xml.errorString());
        return fail(xml.tooDeep() ? Failure::TooDeep : Failure::Damaged, xml.errorString());
    }

    // Puts a cell at the end of its row, padding the row from its last cell; an empty cell
    // only moves on. Refuses a cell outside the limits before any memory is taken for it.
    // A new row is given the width of the row before it at once: rows of a sheet mostly share
    // one width, and growing each cell by cell costs a reallocation per doubling. Bounded by
    // the cells counted, as each row reserves no more than one row already held.
    bool place(Rows& rows, int row, int column, QVariant value)
    {
        if (row < 0 || row >= limits.maxRows)
            return tooLarge(QStringLiteral("more than %1 rows").arg(limits.maxRows));
        if (column < 0 || column >= limits.maxColumns)
            return tooLarge(QStringLiteral("more than %1 columns").arg(limits.maxColumns));
        if (value.isNull())
            return true;
        if (value.typeId() == QMetaType::QString && static_cast<const QString*>(value.constData())->size() > limits.maxTextLength)
            return cellTooLong();
        const qsizetype have = row < rows.size() ? rows[row].size() : 0;
        if (column < have)
            return fail(Failure::Damaged, QStringLiteral("cells out of order in row %1").arg(row + 1));
        cells += column + 1 - have;
        if (cells > limits.maxCells)
            return tooLarge(QStringLiteral("more than %1 cells").arg(limits.maxCells));
        while (rows.size() <= row)
            rows.append(QList<QVariant>());
        QList<QVariant>& cellsOfRow = rows[row];
        if (cellsOfRow.isEmpty() && row > 0)
            cellsOfRow.reserve(std::max(qsizetype(column) + 1, rows[row - 1].size()));
        cellsOfRow.resize(column);
        cellsOfRow.append(std::move(value));
        return true;
    }
};

class Package
{
public:
    explicit Package(const QString& path)
    {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    }
    ~Package()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    bool isOpen() const { return m_zip != nullptr; }

    // The unpacked entry; nullopt when it is missing (state untouched), too large or damaged.
    std::optional<QByteArray> entry(const QString& name, ReadState& state)
    {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        // The size the package declares; a bomb declaring less is cut there and fails its check.
        if (st.size > quint64(state.limits.maxEntryBytes)) {
            state.tooLarge(QStringLiteral("entry %1 is larger than %2 bytes").arg(name).arg(state.limits.maxEntryBytes));
            return std::nullopt;
        }
        zip_file_t* f = zip_fopen(m_zip, n.constData(), 0);
        if (!f) {
            state.fail(Failure::Damaged, QStringLiteral("cannot open entry %1").arg(name));
            return std::nullopt;
        }
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = st.size ? zip_fread(f, bytes.data(), st.size) : 0;
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) {
            state.fail(Failure::Damaged, QStringLiteral("entry %1 is damaged").arg(name));
            return std::nullopt;
        }
        return bytes;
    }

private:
    zip_t* m_zip = nullptr;
};

// Text of an element, counting only its <t> descendants outside phonetic runs (<rPh>), as
// shared strings and inline strings keep it. Stops growing past `maxLength` characters: the
// caller refuses such a text.
QString runText(BoundedXmlReader& xml, int maxLength)
{
    QString text;
    const QString endName = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0 && text.size() <= maxLength)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == endName)
                break;
        }
    }
    return text;
}

QString resolveTarget(const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

// Whether a number format shows a date or a time: a date or time letter in its first section,
// outside quoted text, escapes and brackets ("[Red]", "[$-41F]", elapsed "[h]").
bool isDateFormat(QStringView code)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t ch = code[i].unicode();
        if (ch == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i;
        } else if (ch == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (ch == u';') {
            return false;
        } else if (QStringView(u"dDmMyYhHsS").contains(QChar(ch))) {
            return true;
        }
    }
    return false;
}

bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || id == 45 || id == 47;
}

// A serial day number as a date, a time or both; the number itself when it is no day.
QVariant fromSerial(double serial, bool date1904)
{
    if (!(serial >= 0.0) || serial >= 2958466.0) // up to 31.12.9999
        return serial;
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds = 0;
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(seconds * 1000));
    if (!date1904 && days == 0)
        return time;
    if (!date1904 && days == 60) // 29.02.1900, a day the 1900 system counts and the calendar has not
        return serial;
    const QDate base = date1904 ? QDate(1904, 1, 1) : days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const QDate date = base.addDays(days);
    if (seconds == 0)
        return date;
    return QDateTime(date, time);
}

// The date-showing cell styles of styles.xml, by style index.
QList<bool> readDateStyles(const QByteArray& bytes, ReadState& state)
{
    QHash<int, bool> customDates;
    QList<bool> styles;
    BoundedXmlReader xml(bytes);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"numFmt") {
                const int id = xml.attributes().value(QLatin1StringView("numFmtId")).toInt();
                customDates.insert(id, isDateFormat(xml.attributes().value(QLatin1StringView("formatCode"))));
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (xml.name() == u"xf" && inCellXfs) {
                if (styles.size() >= state.limits.maxCells) {
                    state.tooLarge(QStringLiteral("more than %1 cell styles").arg(state.limits.maxCells));
                    return {};
                }
                const int id = xml.attributes().value(QLatin1StringView("numFmtId")).toInt();
                styles << customDates.value(id, isBuiltInDateFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (xml.hasError())
        state.xmlFailed(xml);
    return styles;
}

struct BookParts {
    QStringList shared;
    QList<bool> dateStyles;
    bool date1904 = false;
};

bool readSheet(const QByteArray& bytes, const BookParts& book, Rows& rows, ReadState& state)
{
    BoundedXmlReader xml(bytes);
    int nextRow = 0;
    int row = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1StringView("r")).toInt(&ok);
            row = ok ? r - 1 : nextRow;
            if (row < nextRow)
                return state.fail(Failure::Damaged, QStringLiteral("row numbers out of order"));
            if (row >= state.limits.maxRows)
                return state.tooLarge(QStringLiteral("more than %1 rows").arg(state.limits.maxRows));
            nextRow = row + 1;
        } else if (xml.name() == u"c" && row >= 0) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView ref = attributes.value(QLatin1StringView("r"));
            const QStringView type = attributes.value(QLatin1StringView("t"));
            const int style = attributes.value(QLatin1StringView("s")).toInt();
            const int have = row < rows.size() ? int(rows[row].size()) : 0;
            const int column = ref.isEmpty() ? have : Spreadsheet::columnOfReference(ref);
            if (column < 0 || column < have)
                return state.fail(Failure::Damaged, QStringLiteral("bad cell reference %1").arg(ref));
            QVariant value;
            QString raw;
            bool haveRaw = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"v") {
                    raw = xml.readElementText();
                    haveRaw = true;
                } else if (xml.name() == u"is") {
                    value = runText(xml, state.limits.maxTextLength);
                }
            }
            if (haveRaw) {
                if (type == u"s") {
                    bool ok = false;
                    const int i = raw.toInt(&ok);
                    if (!ok || i < 0 || i >= book.shared.size())
                        return state.fail(Failure::Damaged, QStringLiteral("bad shared string index in %1").arg(ref));
                    value = book.shared.at(i);
                } else if (type == u"b") {
                    value = raw.trimmed() == u"1";
                } else if (type == u"str" || type == u"e" || type == u"inlineStr") {
                    value = raw;
                } else if (type == u"d") {
                    const QDateTime when = QDateTime::fromString(raw, Qt::ISODate);
                    value = when.isValid() ? (when.time() == QTime(0, 0) ? QVariant(when.date()) : QVariant(when))
                                           : QVariant(raw);
                } else {
                    bool ok = false;
                    const double d = raw.toDouble(&ok);
                    if (!ok)
                        value = raw;
                    else if (style > 0 && style < book.dateStyles.size() && book.dateStyles[style])
                        value = fromSerial(d, book.date1904);
                    else
                        value = d;
                }
            }
            if (!state.place(rows, row, column, std::move(value)))
                return false;
        }
    }
    if (xml.hasError())
        return state.xmlFailed(xml);
    return true;
}

bool readXlsx(const QString& path, ReadState& state, bool firstOnly, QList<Spreadsheet::Sheet>& sheets)
{
    Package zip(path);
    if (!zip.isOpen())
        return state.fail(Failure::Damaged, QStringLiteral("damaged package: %1").arg(path));
    const auto workbook = zip.entry(QStringLiteral("xl/workbook.xml"), state);
    const auto rels = zip.entry(QStringLiteral("xl/_rels/workbook.xml.rels"), state);
    if (!workbook || !rels)
        return state.fail(Failure::NotASpreadsheet, QStringLiteral("not a workbook: %1").arg(path));

    QHash<QString, QString> targets;
    QString sharedTarget;
    QString stylesTarget;
    BoundedXmlReader relXml(*rels);
    while (!relXml.atEnd()) {
        relXml.readNext();
        if (relXml.isStartElement() && relXml.name() == u"Relationship") {
            const QString target = resolveTarget(relXml.attributes().value(QLatin1StringView("Target")).toString());
            targets.insert(relXml.attributes().value(QLatin1StringView("Id")).toString(), target);
            if (target.endsWith(QLatin1String("sharedStrings.xml")))
                sharedTarget = target;
            else if (target.endsWith(QLatin1String("styles.xml")))
                stylesTarget = target;
        }
    }
    if (relXml.hasError())
        return state.xmlFailed(relXml);

    BookParts book;
    if (!sharedTarget.isEmpty()) {
        const auto bytes = zip.entry(sharedTarget, state);
        if (!bytes)
            return state.fail(Failure::Damaged, QStringLiteral("shared strings missing"));
        BoundedXmlReader xml(*bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"si")
                continue;
            if (book.shared.size() >= state.limits.maxCells)
                return state.tooLarge(QStringLiteral("more than %1 shared strings").arg(state.limits.maxCells));
            book.shared << runText(xml, state.limits.maxTextLength);
            if (book.shared.last().size() > state.limits.maxTextLength)
                return state.cellTooLong();
        }
        if (xml.hasError())
            return state.xmlFailed(xml);
    }
    if (!stylesTarget.isEmpty()) {
        if (const auto bytes = zip.entry(stylesTarget, state))
            book.dateStyles = readDateStyles(*bytes, state);
        if (state.failure != Failure::None)
            return false;
    }

    BoundedXmlReader bookXml(*workbook);
    while (!bookXml.atEnd()) {
        bookXml.readNext();
        if (!bookXml.isStartElement())
            continue;
        if (bookXml.name() == u"workbookPr") {
            const QStringView flag = bookXml.attributes().value(QLatin1StringView("date1904"));
            book.date1904 = flag == u"1" || flag == u"true";
            continue;
        }
        if (bookXml.name() != u"sheet")
            continue;
        Spreadsheet::Sheet sheet;
        sheet.name = bookXml.attributes().value(QLatin1StringView("name")).toString();
        QString id;
        for (const QXmlStreamAttribute& a : bookXml.attributes())
            if (a.name() == u"id")
                id = a.value().toString();
        const QString target = targets.value(id);
        const auto bytes = target.isEmpty() ? std::nullopt : zip.entry(target, state);
        if (!bytes)
            return state.fail(Failure::Damaged, QStringLiteral("sheet %1 is missing").arg(sheet.name));
        if (!readSheet(*bytes, book, sheet.rows, state))
            return false;
        sheets << sheet;
        if (firstOnly)
            return true;
    }
    if (bookXml.hasError())
        return state.xmlFailed(bookXml);
    return true;
}

// ---- .xls ----

class XlsBook
{
public:
    ~XlsBook()
    {
        if (handle)
            freexl_close(handle);
    }
    const void* handle = nullptr;
};

QVariant xlsValue(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return double(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cell.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return QString::fromUtf8(cell.value.text_value);
    case FREEXL_CELL_DATE:
        return QDate::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd"));
    case FREEXL_CELL_DATETIME: {
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(cell.value.text_value),
                                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return when.time() == QTime(0, 0) ? QVariant(when.date()) : QVariant(when);
    }
    case FREEXL_CELL_TIME:
        return QTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("HH:mm:ss"));
    default:
        return QVariant();
    }
}

// Truth and error cells over the numbers libfreexl gave for them; the sheet is found by its
// name, else by its position.
bool applyFlags(const QList<BiffFlags::Sheet>& flags, unsigned int index, Spreadsheet::Sheet& sheet, ReadState& state)
{
    const BiffFlags::Sheet* found = nullptr;
    for (const BiffFlags::Sheet& f : flags)
        if (!f.name.isEmpty() && f.name == sheet.name)
            found = &f;
    if (!found && index < unsigned(flags.size()) && flags[index].name.isEmpty())
        found = &flags[index];
    if (!found)
        return true;
    QList<BiffFlags::Cell> cells = found->cells;
    std::sort(cells.begin(), cells.end(), [](const BiffFlags::Cell& a, const BiffFlags::Cell& b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    });
    for (const BiffFlags::Cell& cell : cells) {
        if (cell.row < sheet.rows.size() && cell.column < sheet.rows[cell.row].size())
            sheet.rows[cell.row][cell.column] = cell.value;
        else if (!state.place(sheet.rows, cell.row, cell.column, cell.value))
            return false;
    }
    return true;
}

bool readXls(const QString& path, ReadState& state, bool firstOnly, QList<Spreadsheet::Sheet>& sheets)
{
    if (QFileInfo(path).size() > state.limits.maxEntryBytes)
        return state.tooLarge(QStringLiteral("file larger than %1 bytes").arg(state.limits.maxEntryBytes));
    const QByteArray name = QFile::encodeName(path);
    // The library takes the cells of every sheet at once; their extents are checked first
    // through an opening that reads no cells.
    {
        XlsBook info;
        if (freexl_open_info(name.constData(), &info.handle) != FREEXL_OK)
            return state.fail(Failure::Damaged, QStringLiteral("damaged workbook: %1").arg(path));
        unsigned int count = 0;
        unsigned int password = 0;
        if (freexl_get_info(info.handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
            return state.fail(Failure::Damaged, QStringLiteral("a workbook without sheets"));
        if (freexl_get_info(info.handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED)
            return state.fail(Failure::Damaged, QStringLiteral("a workbook protected by a password"));
        qint64 cells = 0;
        for (unsigned int i = 0; i < count; ++i) {
            unsigned int rows = 0;
            unsigned short columns = 0;
            if (freexl_select_active_worksheet(info.handle, (unsigned short)i) != FREEXL_OK
                || freexl_worksheet_dimensions(info.handle, &rows, &columns) != FREEXL_OK)
                return state.fail(Failure::Damaged, QStringLiteral("damaged sheet %1").arg(i + 1));
            if (rows > unsigned(state.limits.maxRows))
                return state.tooLarge(QStringLiteral("more than %1 rows").arg(state.limits.maxRows));
            if (columns > state.limits.maxColumns)
                return state.tooLarge(QStringLiteral("more than %1 columns").arg(state.limits.maxColumns));
            cells += qint64(rows) * columns;
            if (cells > state.limits.maxCells)
                return state.tooLarge(QStringLiteral("more than %1 cells").arg(state.limits.maxCells));
        }
    }
    XlsBook book;
    if (freexl_open(name.constData(), &book.handle) != FREEXL_OK)
        return state.fail(Failure::Damaged, QStringLiteral("damaged workbook: %1").arg(path));
    QFile file(path);
    const auto flags = file.open(QIODevice::ReadOnly) ? BiffFlags::read(file.readAll()) : std::nullopt;
    unsigned int count = 0;
    freexl_get_info(book.handle, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned int i = 0; i < (firstOnly ? std::min(count, 1u) : count); ++i) {
        Spreadsheet::Sheet sheet;
        const char* sheetName = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(book.handle, (unsigned short)i, &sheetName) != FREEXL_OK
            || freexl_select_active_worksheet(book.handle, (unsigned short)i) != FREEXL_OK
            || freexl_worksheet_dimensions(book.handle, &rows, &columns) != FREEXL_OK)
            return state.fail(Failure::Damaged, QStringLiteral("damaged sheet %1").arg(i + 1));
        sheet.name = QString::fromUtf8(sheetName);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(book.handle, r, c, &cell) != FREEXL_OK)
                    return state.fail(Failure::Damaged, QStringLiteral("damaged cell in row %1").arg(r + 1));
                if (!state.place(sheet.rows, int(r), int(c), xlsValue(cell)))
                    return false;
            }
        if (flags && !applyFlags(*flags, i, sheet, state))
            return false;
        sheets << sheet;
    }
    return true;
}

// ---- .csv ----

// Decodes a field's UTF-8 into `out`, which has room for a unit per byte: ASCII (eight bytes at
// a time while it lasts) and two-byte letters, Turkish ones among them, here; from anything
// else on through `decoder` (which keeps a BOM there and notes bytes that are not UTF-8). The
// count of units.
qsizetype decodeCsvField(const char* field, size_t length, char16_t* out, QStringDecoder& decoder)
{
    const auto* in = reinterpret_cast<const unsigned char*>(field);
    // A BOM at a cell's start is dropped, as when each cell was decoded on its own.
    size_t i = length >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF ? 3 : 0;
    qsizetype n = 0;
    while (i < length) {
        quint64 word;
        if (i + 8 <= length && (std::memcpy(&word, in + i, 8), (word & 0x8080808080808080ULL) == 0)) {
            for (int k = 0; k < 8; ++k)
                out[n + k] = in[i + k];
            i += 8;
            n += 8;
            continue;
        }
        const unsigned char b = in[i];
        if (b < 0x80) {
            out[n++] = b;
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < length && (in[i + 1] & 0xC0) == 0x80) {
            out[n++] = char16_t((b & 0x1F) << 6 | (in[i + 1] & 0x3F));
            i += 2;
        } else {
            const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out + n),
                                                      QByteArrayView(field + i, qsizetype(length - i)));
            return end - reinterpret_cast<const QChar*>(out);
        }
    }
    return n;
}

// The cells' texts are decoded one after the other, each followed by a 0, into blocks of
// 64 KiB that many rows share, and handed out as texts inside them: a text per cell is what
// callers get, but a block of its own per cell made allocating and freeing cost more than the
// parse itself. Each cell is a well-formed text of its own (ended by a 0, its start and size
// inside the block, one reference to it); changing one copies it out first, or, when it is
// the last left of its block, works in the block's room after it, which no other cell uses
// any more. A cell kept alone keeps its block.
struct CsvRead {
    using Block = QTypedArrayData<char16_t>;
    static constexpr qsizetype kBlockUnits = 32768;

    ReadState& state;
    QStringDecoder decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    Rows rows;
    int row = 0;
    bool stopped = false;
    int lastEnd = 0;     // the character that ended the last row
    bool fieldsSince = false;
    qint64 events = 0;   // calls from libcsv, fields and row ends
    // The block being filled last, before it the ones this row began in; the reader's own
    // references, kept until the row's cells hold theirs.
    std::vector<QString::DataPointer> blocks;
    qsizetype used = 0;
    qsizetype room = 0;
    struct Span {
        Block* block = nullptr; // none for an empty field
        char16_t* text = nullptr;
        qsizetype length = 0;   // 0 also for a field that was only a BOM
    };
    std::vector<Span> cells;    // the row's fields, empty ones too
    qsizetype lastFilled = -1;  // the row's last field that is not empty

    explicit CsvRead(ReadState& s) : state(s) {}

    bool stop(bool ok)
    {
        stopped = !ok;
        return ok;
    }

    void field(const char* field, size_t length)
    {
        const qsizetype column = qsizetype(cells.size());
        if (row >= state.limits.maxRows)
            return void(stop(state.tooLarge(QStringLiteral("more than %1 rows").arg(state.limits.maxRows))));
        if (column >= state.limits.maxColumns)
            return void(stop(state.tooLarge(QStringLiteral("more than %1 columns").arg(state.limits.maxColumns))));
        // UTF-8 takes at most three bytes for a character of one UTF-16 unit, four for two units.
        if (length > size_t(state.limits.maxTextLength) * 3)
            return void(stop(state.cellTooLong()));
        if (length == 0) {
            cells.push_back({});
            return;
        }
        // From A1 to this cell, counted before its text is kept.
        if (state.cells + column + 1 > state.limits.maxCells)
            return void(stop(state.tooLarge(QStringLiteral("more than %1 cells").arg(state.limits.maxCells))));
        // A UTF-8 byte gives at most one UTF-16 unit; one more for the 0.
        if (used + qsizetype(length) + 1 > room) {
            room = std::max(kBlockUnits, qsizetype(length) + 1);
            auto [block, data] = Block::allocate(room);
            Q_CHECK_PTR(block);
            blocks.emplace_back(block, data, 0);
            used = 0;
        }
        char16_t* const out = blocks.back().data() + used;
        const qsizetype units = decodeCsvField(field, length, out, decoder);
        if (units > state.limits.maxTextLength)
            return void(stop(state.cellTooLong()));
        out[units] = 0;
        used += units + 1;
        lastFilled = column;
        cells.push_back({blocks.back().d_ptr(), out, units});
    }

    // Hands the row's cells out; a row without text stays empty (and is made only when a
    // later row has text).
    void endRow()
    {
        if (lastFilled >= 0) {
            const qsizetype width = lastFilled + 1;
            state.cells += width;
            while (rows.size() < row)
                rows.append(QList<QVariant>());
            QList<QVariant>& out = rows.emplace_back();
            out.reserve(width);
            // One reference per cell, taken before any cell holds it, a block at a time.
            Block* block = nullptr;
            int taken = 0;
            for (qsizetype c = 0; c <= width; ++c) {
                Block* const next = c < width ? cells[size_t(c)].block : nullptr;
                if (c == width || (next && next != block)) {
                    if (block)
                        block->ref_.fetchAndAddRelaxed(taken);
                    block = next;
                    taken = 0;
                }
                taken += next != nullptr;
            }
            for (qsizetype c = 0; c < width; ++c) {
                const Span& span = cells[size_t(c)];
                if (!span.block) {
                    out.emplace_back();
                    continue;
                }
                // A null text made in place, then the shared one put in its place: no copy of it.
                QVariant::Private& cell = out.emplace_back(QString()).data_ptr();
                QString* const text = cell.is_shared ? static_cast<QString*>(out.back().data())
                                                     : reinterpret_cast<QString*>(cell.data.data);
                text->data_ptr() = QString::DataPointer(span.block, span.text, span.length);
            }
        }
        if (blocks.size() > 1)
            blocks.erase(blocks.begin(), blocks.end() - 1);
        cells.clear();
        lastFilled = -1;
        ++row;
    }
};

void csvField(void* field, size_t length, void* data)
{
    auto* read = static_cast<CsvRead*>(data);
    ++read->events;
    if (read->stopped)
        return;
    read->field(static_cast<const char*>(field), length);
    read->fieldsSince = true;
}

// Every line break ends a row (blank lines are rows), CR LF counting once.
void csvRowEnd(int c, void* data)
{
    auto* read = static_cast<CsvRead*>(data);
    ++read->events;
    const bool secondHalf = c == '\n' && read->lastEnd == '\r' && !read->fieldsSince;
    read->lastEnd = secondHalf ? 0 : c;
    read->fieldsSince = false;
    if (secondHalf || read->stopped)
        return;
    read->endRow();
}

// Follows the quoting as libcsv reads it (a quote opens a field only at its start, "" inside
// stands for a quote) to find the delimiter of the first line that holds anything: ";" when it
// has one outside quotes, else ",".
char csvDelimiter(QByteArrayView bytes)
{
    const char* const data = bytes.data();
    const qsizetype size = bytes.size();
    bool seen = false;
    bool inQuotes = false;
    bool fieldStart = true;
    for (qsizetype i = 0; i < size; ++i) {
        const char ch = data[i];
        if (inQuotes) {
            if (ch == '"' && i + 1 < size && data[i + 1] == '"')
                ++i;
            else if (ch == '"')
                inQuotes = false;
            continue;
        }
        if (ch == '\n' || ch == '\r') {
            if (seen)
                break;
            fieldStart = true;
            continue;
        }
        if (ch == ';')
            return ';';
        seen = true;
        inQuotes = ch == '"' && fieldStart;
        fieldStart = ch == ';' || ch == ',';
    }
    return ',';
}

int csvNoSpace(unsigned char)
{
    return 0; // blanks around a field are part of it
}

// One pass of libcsv over the text, the fields decoded by `read`'s decoder. False when the
// pass stopped, with the reason in the state.
bool parseCsv(QByteArrayView bytes, char delimiter, CsvRead& read)
{
    csv_parser parser;
    if (csv_init(&parser, CSV_REPALL_NL) != 0)
        return read.state.fail(Failure::Damaged, QStringLiteral("cannot start the CSV reader"));
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter));
    csv_set_space_func(&parser, csvNoSpace);
    // The field buffer grows by this much at a time: the default 128 bytes made a long cell
    // cost one copy of itself per 128 bytes read.
    csv_set_blk_size(&parser, 64 * 1024);
    const size_t parsed = csv_parse(&parser, bytes.data(), size_t(bytes.size()), csvField, csvRowEnd, &read);
    bool openQuote = false;
    int status = 0;
    if (parsed != size_t(bytes.size())) {
        status = csv_error(&parser);
    } else {
        // A field that began with a quote is, at the end, either closed by the quote just read
        // or left open. A line break tells which: it ends a closed field (and its row, as the
        // end would), and an open one takes it in without a word.
        if (parser.quoted && !read.stopped) {
            const qint64 before = read.events;
            csv_parse(&parser, "\n", 1, csvField, csvRowEnd, &read);
            openQuote = read.events == before;
        }
        status = openQuote ? 0 : csv_fini(&parser, csvField, csvRowEnd, &read);
    }
    csv_free(&parser);
    if (read.stopped)
        return false;
    if (openQuote)
        return read.state.fail(Failure::Damaged, QStringLiteral("a quote is left open"));
    if (status != 0)
        return read.state.fail(Failure::Damaged, QString::fromUtf8(csv_strerror(status)));
    return true;
}

bool readCsv(const QString& path, ReadState& state, QList<Spreadsheet::Sheet>& sheets)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state.fail(Failure::Missing, file.errorString());
    if (file.size() > state.limits.maxEntryBytes)
        return state.tooLarge(QStringLiteral("file larger than %1 bytes").arg(state.limits.maxEntryBytes));
    const QByteArray whole = file.readAll();
    QByteArrayView bytes(whole);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const char delimiter = csvDelimiter(bytes); // the same in both encodings: it is ASCII
    const qint64 cellsBefore = state.cells;
    // UTF-8 when the bytes are valid UTF-8, else the Turkish Windows code page. Delimiters,
    // quotes and line breaks are ASCII, so every other byte lies inside a field, and the
    // fields' decoding sees whether all are UTF-8 without a pass of its own.
    auto read = std::make_unique<CsvRead>(state);
    bool ok = parseCsv(bytes, delimiter, *read);
    if (read->decoder.hasError() || (!ok && !QUtf8StringView(bytes).isValidUtf8())) {
        state.failure = Failure::None;
        state.error.clear();
        state.cells = cellsBefore;
        const QByteArray utf8 = QString(QStringDecoder("windows-1254").decode(bytes)).toUtf8();
        read = std::make_unique<CsvRead>(state);
        ok = parseCsv(utf8, delimiter, *read);
    }
    if (!ok)
        return false;
    sheets << Spreadsheet::Sheet{QFileInfo(path).completeBaseName(), std::move(read->rows)};
    return true;
}

std::optional<QList<Spreadsheet::Sheet>> readBook(const QString& path, ReadState& state, bool firstOnly)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        state.fail(Failure::Missing, QStringLiteral("file not found: %1").arg(path));
        return std::nullopt;
    }
    const QByteArray magic = file.read(8);
    file.close();
    QList<Spreadsheet::Sheet> sheets;
    bool ok = false;
    if (magic.startsWith("PK\x03\x04"))
        ok = readXlsx(path, state, firstOnly, sheets);
    else if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        ok = readXls(path, state, firstOnly, sheets);
    else if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        ok = readCsv(path, state, sheets);
    else
        state.fail(Failure::NotASpreadsheet, QStringLiteral("not a workbook: %1").arg(path));
    if (!ok)
        return std::nullopt;
    return sheets;
}

} // namespace

bool Spreadsheet::csvFieldRunsAsFormula(QByteArrayView field)
{
    if (field.isEmpty())
        return false;
    switch (field.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r':
        return true;
    case '+':
    case '-': {
        // A signed amount ("-12,50", "-1.234,5") or a lone sign stays as it is: neither runs.
        const QByteArrayView rest = field.sliced(1);
        return !std::all_of(rest.begin(), rest.end(),
                            [](char c) { return (c >= '0' && c <= '9') || c == ',' || c == '.'; });
    }
    default:
        return false;
    }
}

void Spreadsheet::appendCsvField(QByteArray& out, QByteArrayView field)
{
    // A spreadsheet program would run such a field as a formula; the apostrophe, inside the
    // quotes when there are any, makes it text.
    const bool formula = csvFieldRunsAsFormula(field);
    bool quote = false;
    for (char c : field)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    if (!quote) {
        if (formula)
            out += '\'';
        out += field;
        return;
    }
    out += '"';
    if (formula)
        out += '\'';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

bool Spreadsheet::writeTable(const QString& path, const QList<QStringList>& rows, bool boldFirstRow, QString* error)
{
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            if (error)
                *error = file.errorString();
            return false;
        }
        QByteArray out;
        for (const QStringList& row : rows) {
            for (qsizetype c = 0; c < row.size(); ++c) {
                if (c > 0)
                    out += ',';
                appendCsvField(out, row[c].toUtf8());
            }
            out += "\r\n";
        }
        if (file.write(out) != out.size() || !file.commit()) {
            if (error)
                *error = file.errorString();
            return false;
        }
        return true;
    }
    Writer book(path);
    bool written = true;
    for (qsizetype r = 0; written && r < rows.size(); ++r)
        for (qsizetype c = 0; written && c < rows[r].size(); ++c)
            written = book.writeText(int(r), int(c), rows[r][c], boldFirstRow && r == 0);
    return book.close(error); // an earlier failure is reported here and leaves `path` as it was
}

int Spreadsheet::columnOfReference(QStringView reference)
{
    qint64 column = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const char16_t ch = reference[i].unicode();
        if (ch >= u'a' && ch <= u'z')
            column = column * 26 + (ch - u'a' + 1);
        else if (ch >= u'A' && ch <= u'Z')
            column = column * 26 + (ch - u'A' + 1);
        else
            break;
        if (column > kMaxColumns)
            return -1;
    }
    if (i == 0 || i == reference.size())
        return -1;
    for (qsizetype j = i; j < reference.size(); ++j)
        if (!reference[j].isDigit())
            return -1;
    return int(column - 1);
}


std::optional<QList<Spreadsheet::Sheet>> Spreadsheet::read(const QString& path, QString* error)
{
    return read(path, error, ReadLimits());
}

std::optional<QList<Spreadsheet::Sheet>> Spreadsheet::read(const QString& path, QString* error, const ReadLimits& limits,
                                                           ReadFailure* failure)
{
    ReadState state(limits);
    auto sheets = readBook(path, state, false);
    if (error)
        *error = state.error;
    if (failure)
        *failure = state.failure;
    return sheets;
}

std::optional<Spreadsheet::Sheet> Spreadsheet::readFirstSheet(const QString& path, ReadFailure* failure, QString* error)
{
    return readFirstSheet(path, failure, error, ReadLimits());
}

std::optional<Spreadsheet::Sheet> Spreadsheet::readFirstSheet(const QString& path, ReadFailure* failure, QString* error,
                                                              const ReadLimits& limits)
{
    ReadState state(limits);
    const auto sheets = readBook(path, state, true);
    if (sheets && sheets->isEmpty())
        state.fail(ReadFailure::Damaged, QStringLiteral("a workbook without sheets"));
    if (error)
        *error = state.error;
    if (failure)
        *failure = state.failure;
    if (state.failure != ReadFailure::None)
        return std::nullopt;
    return sheets->first();
}

QString Spreadsheet::cellText(const QVariant& cell)
{
    const auto timeText = [](const QTime& t) {
        return t.toString(t.second() != 0 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    };
    switch (cell.typeId()) {
    case QMetaType::Bool:
        return cell.toBool() ? QStringLiteral("DOĞRU") : QStringLiteral("YANLIŞ");
    case QMetaType::Double: {
        const double d = cell.toDouble();
        if (d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        QString text = QString::number(d, 'g', 15);
        text.replace(QLatin1Char('.'), QLatin1Char(',')).replace(QLatin1Char('e'), QLatin1Char('E'));
        return text;
    }
    case QMetaType::QDate:
        return Regional::Short_Date(cell.toDate());
    case QMetaType::QTime:
        return timeText(cell.toTime());
    case QMetaType::QDateTime: {
        const QDateTime when = cell.toDateTime();
        return Regional::Short_Date(when.date()) + QLatin1Char(' ') + timeText(when.time());
    }
    default:
        return cell.isNull() ? QString() : cell.toString();
    }
}
