#include "Spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <cstdio>
#include <xlsxwriter.h>
#include <zip.h>

// ---- Writing ----------------------------------------------------------------------------

struct Spreadsheet::Writer::Impl {
    QString path;
    QString tempPath;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* bold = nullptr;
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

class Package
{
public:
    Package(const QString& path, qint64 maxEntryBytes) : m_max(maxEntryBytes)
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

    // The unpacked entry, or nullopt when it is missing, too large or damaged.
    std::optional<QByteArray> entry(const QString& name, QString* error)
    {
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return std::nullopt;
        if (st.size > quint64(m_max)) {
            *error = QStringLiteral("entry %1 is larger than %2 bytes").arg(name).arg(m_max);
            return std::nullopt;
        }
        zip_file_t* f = zip_fopen(m_zip, n.constData(), 0);
        if (!f) {
            *error = QStringLiteral("cannot open entry %1").arg(name);
            return std::nullopt;
        }
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = st.size ? zip_fread(f, bytes.data(), st.size) : 0;
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) {
            *error = QStringLiteral("entry %1 is damaged").arg(name);
            return std::nullopt;
        }
        return bytes;
    }

private:
    zip_t* m_zip = nullptr;
    qint64 m_max;
};

// Text of an element, counting only its <t> descendants outside phonetic runs (<rPh>), as
// shared strings and inline strings keep it.
QString runText(QXmlStreamReader& xml)
{
    QString text;
    const QStringView end = xml.name();
    const QString endName = end.toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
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

bool readSheet(const QByteArray& bytes, const QStringList& shared, QList<QList<QVariant>>& rows, QString* error)
{
    QXmlStreamReader xml(bytes);
    int nextRow = 0;
    QList<QVariant>* row = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1StringView("r")).toInt(&ok);
            const int index = ok ? r - 1 : nextRow;
            if (index < nextRow || index >= Spreadsheet::kMaxRows) {
                *error = QStringLiteral("row numbers out of order");
                return false;
            }
            while (rows.size() <= index)
                rows.append(QList<QVariant>());
            row = &rows[index];
            nextRow = index + 1;
        } else if (xml.name() == u"c" && row) {
            const QString ref = xml.attributes().value(QLatin1StringView("r")).toString();
            const QString type = xml.attributes().value(QLatin1StringView("t")).toString();
            const int column = ref.isEmpty() ? int(row->size()) : Spreadsheet::columnOfReference(ref);
            if (column < 0 || column < row->size()) {
                *error = QStringLiteral("bad cell reference %1").arg(ref);
                return false;
            }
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
                    value = runText(xml);
                }
            }
            if (haveRaw) {
                if (type == u"s") {
                    bool ok = false;
                    const int i = raw.toInt(&ok);
                    if (!ok || i < 0 || i >= shared.size()) {
                        *error = QStringLiteral("bad shared string index in %1").arg(ref);
                        return false;
                    }
                    value = shared.at(i);
                } else if (type == u"b") {
                    value = raw.trimmed() == u"1";
                } else if (type == u"str" || type == u"e" || type == u"inlineStr") {
                    value = raw;
                } else {
                    bool ok = false;
                    const double d = raw.toDouble(&ok);
                    value = ok ? QVariant(d) : QVariant(raw);
                }
            }
            while (row->size() < column)
                row->append(QVariant());
            row->append(value);
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
        return false;
    }
    return true;
}

} // namespace

void Spreadsheet::appendCsvField(QByteArray& out, QByteArrayView field)
{
    bool quote = false;
    for (char c : field)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    if (!quote) {
        out += field;
        return;
    }
    out += '"';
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

std::optional<QList<Spreadsheet::Sheet>> Spreadsheet::read(const QString& path, QString* error, const ReadLimits& limits)
{
    QString scratch;
    QString& err = error ? *error : scratch;
    err.clear();
    if (!QFileInfo(path).isFile()) {
        err = QStringLiteral("file not found: %1").arg(path);
        return std::nullopt;
    }
    Package zip(path, limits.maxEntryBytes);
    if (!zip.isOpen()) {
        err = QStringLiteral("not a workbook: %1").arg(path);
        return std::nullopt;
    }
    const auto workbook = zip.entry(QStringLiteral("xl/workbook.xml"), &err);
    const auto rels = zip.entry(QStringLiteral("xl/_rels/workbook.xml.rels"), &err);
    if (!workbook || !rels) {
        if (err.isEmpty())
            err = QStringLiteral("not a workbook: %1").arg(path);
        return std::nullopt;
    }

    QHash<QString, QString> targets;
    QXmlStreamReader relXml(*rels);
    while (!relXml.atEnd()) {
        relXml.readNext();
        if (relXml.isStartElement() && relXml.name() == u"Relationship")
            targets.insert(relXml.attributes().value(QLatin1StringView("Id")).toString(),
                           resolveTarget(relXml.attributes().value(QLatin1StringView("Target")).toString()));
    }
    if (relXml.hasError()) {
        err = relXml.errorString();
        return std::nullopt;
    }

    QStringList shared;
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        if (!it.value().endsWith(QLatin1String("sharedStrings.xml")))
            continue;
        const auto bytes = zip.entry(it.value(), &err);
        if (!bytes)
            return std::nullopt;
        QXmlStreamReader xml(*bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si")
                shared << runText(xml);
        }
        if (xml.hasError()) {
            err = xml.errorString();
            return std::nullopt;
        }
    }

    QList<Sheet> sheets;
    QXmlStreamReader bookXml(*workbook);
    while (!bookXml.atEnd()) {
        bookXml.readNext();
        if (!bookXml.isStartElement() || bookXml.name() != u"sheet")
            continue;
        Sheet sheet;
        sheet.name = bookXml.attributes().value(QLatin1StringView("name")).toString();
        QString id;
        for (const QXmlStreamAttribute& a : bookXml.attributes())
            if (a.name() == u"id")
                id = a.value().toString();
        const QString target = targets.value(id);
        const auto bytes = target.isEmpty() ? std::nullopt : zip.entry(target, &err);
        if (!bytes) {
            if (err.isEmpty())
                err = QStringLiteral("sheet %1 is missing").arg(sheet.name);
            return std::nullopt;
        }
        if (!readSheet(*bytes, shared, sheet.rows, &err))
            return std::nullopt;
        sheets << sheet;
    }
    if (bookXml.hasError()) {
        err = bookXml.errorString();
        return std::nullopt;
    }
    return sheets;
}
