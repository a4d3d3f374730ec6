#include "ReportModel.h"

#include "ModuleViewer.h"

#include <QFileInfo>

#include <algorithm>

using namespace ReportFile;

namespace {

// The largest width a width record may give (it only sizes the zero masks).
constexpr int kMaxRecordWidth = 255;

// Column type codes with their display format and kind; other codes leave a column as it was.
struct KindCode {
    char code;
    const char* format;
    int kind;
};
constexpr KindCode kKindCodes[] = {
    {'N', "#,##0", ReportModel::kKindNumber},       {'F', "#,##0", ReportModel::kKindNumber},
    {'1', "#,##0.0", ReportModel::kKindNumber},     {'2', "#,##0.00", ReportModel::kKindNumber},
    {'3', "#,##0.000", ReportModel::kKindNumber},   {'C', "#,##0.00;(#,##0.00)", ReportModel::kKindCurrency},
    {'T', "@", ReportModel::kKindText},
};

bool isBlank(QByteArrayView line)
{
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    return true;
}

} // namespace

void ReportModel::ensureColumns(qsizetype count)
{
    while (Column_Headers.size() < count) {
        Column_Headers << QString();
        Column_Formats << QString();
        Column_Totals << false;
        Column_Kinds << kKindNone;
        Column_Widths << 0;
        Column_Max_Lengths << 0;
    }
}

void ReportModel::raiseLengths(const QList<QByteArrayView>& fields)
{
    ensureColumns(fields.size());
    for (qsizetype c = 0; c < fields.size(); ++c) {
        const qsizetype n = Text_Length(fields[c]);
        if (n > Column_Max_Lengths[c])
            Column_Max_Lengths[c] = int(qMin<qsizetype>(n, std::numeric_limits<int>::max()));
    }
}

ReportModel::LoadResult ReportModel::Load_Report_File(const QString& path, const Limits& limits)
{
    LoadResult result;
    Report_File_Path = path;
    Report_Titles = {};
    Title_Count = 0;
    Column_Headers.clear();
    Column_Formats.clear();
    Column_Totals.clear();
    Column_Kinds.clear();
    Column_Widths.clear();
    Column_Max_Lengths.clear();
    m_rowOffsets.clear();
    m_dataEnd = 0;
    m_limits = limits;
    if (m_file.isOpen())
        m_file.close();

    if (path.isEmpty()) {
        result.status = LoadStatus::NoPath;
        return result;
    }
    if (QFileInfo(path).isDir()) {
        result.status = LoadStatus::CannotOpen;
        return result;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        result.status = LoadStatus::CannotOpen;
        result.systemError = m_file.errorString();
        return result;
    }
    if (m_file.size() > limits.maxFileBytes) {
        result.status = LoadStatus::TooLarge;
        m_file.close();
        return result;
    }

    LineReader reader(m_file, limits);
    LineReader::Line line;
    QList<QByteArrayView> fields;
    bool anyText = false;
    bool anyRecord = false;
    while (reader.next(line)) {
        result.truncated = !line.ended;
        const int type = Record_Type(line.bytes);
        const QByteArrayView text = line.bytes.isEmpty() ? QByteArrayView() : line.bytes.sliced(1);
        if (!anyText && !isBlank(line.bytes))
            anyText = true;
        switch (type) {
        case Title:
            if (Title_Count < int(Report_Titles.size()))
                Report_Titles[Title_Count] = QString::fromUtf8(text);
            ++Title_Count;
            break;
        case Headers:
            Split_Fields(text, fields);
            raiseLengths(fields);
            for (qsizetype c = 0; c < fields.size(); ++c)
                Column_Headers[c] = QString::fromUtf8(fields[c]);
            break;
        case Widths:
            Split_Fields(text, fields);
            raiseLengths(fields);
            for (qsizetype c = 0; c < fields.size(); ++c) {
                const auto n = ModuleViewer::Leading_Number(QString::fromUtf8(fields[c]));
                Column_Widths[c] = int(std::clamp<qint64>(n ? ModuleViewer::Round_Half_Even(*n) : 0, 0, kMaxRecordWidth));
            }
            break;
        case Totals:
            Split_Fields(text, fields);
            raiseLengths(fields);
            for (qsizetype c = 0; c < fields.size(); ++c)
                if (fields[c].trimmed().startsWith("++"))
                    Column_Totals[c] = true;
            break;
        case Kinds:
            Split_Fields(text, fields);
            raiseLengths(fields);
            for (qsizetype c = 0; c < fields.size(); ++c) {
                if (fields[c].isEmpty())
                    continue;
                if (fields[c].front() == 'Z') {
                    // As many zeros as the column's width at this moment.
                    Column_Formats[c] = QString(Column_Widths[c], QLatin1Char('0'));
                    Column_Kinds[c] = kKindNumber;
                }
                for (const KindCode& k : kKindCodes) {
                    if (fields[c].front() == k.code) {
                        Column_Formats[c] = QLatin1String(k.format);
                        Column_Kinds[c] = k.kind;
                    }
                }
            }
            break;
        case Data:
            Split_Fields(text, fields);
            raiseLengths(fields);
            m_rowOffsets.push_back(line.offset);
            m_dataEnd = line.offset + line.bytes.size();
            break;
        default:
            ++result.skippedLines;
            continue;
        }
        anyRecord = true;
    }

    switch (reader.status()) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::LineTooLong:
        result.status = LoadStatus::LineTooLong;
        break;
    case ReadStatus::NotText:
        result.status = LoadStatus::NotText;
        break;
    case ReadStatus::ReadError:
        result.status = LoadStatus::ReadError;
        result.systemError = m_file.errorString();
        break;
    }
    if (result.ok() && !anyRecord)
        result.status = anyText ? LoadStatus::NoRecords : LoadStatus::Empty;
    if (!result.ok()) {
        m_rowOffsets.clear();
        m_file.close();
        return result;
    }

    for (qsizetype c = 0; c < Column_Headers.size(); ++c) {
        qint64 w = Column_Max_Lengths[c];
        if (Column_Kinds[c] == kKindCurrency)
            w = ModuleViewer::Round_Half_Even(double(w) + double(w) / 2.5);
        Column_Widths[c] = int(std::min<qint64>(w, kMaxColumnWidth));
    }
    return result;
}

bool ReportModel::Read_Rows(qint64 first, qint64 last, const RowVisitor& visit) const
{
    first = std::max<qint64>(first, 1);
    last = qMin(last, Row_Count());
    if (first > last)
        return true;
    if (!m_file.isOpen() || !m_file.seek(m_rowOffsets[size_t(first - 1)]))
        return false;
    // Read about as much as the rows take, in one go for a page.
    const qint64 spanEnd = last < Row_Count() ? m_rowOffsets[size_t(last)] : m_dataEnd + 2;
    const qint64 chunk = std::clamp<qint64>(spanEnd - m_rowOffsets[size_t(first - 1)] + 64, 4096, 1 << 20);
    LineReader reader(m_file, m_limits, chunk);
    LineReader::Line line;
    QList<QByteArrayView> fields;
    qint64 next = first;
    while (next <= last && reader.next(line)) {
        const qint64 want = m_rowOffsets[size_t(next - 1)];
        if (line.offset < want)
            continue; // a line of another record type between the rows
        if (line.offset > want || Record_Type(line.bytes) != Data)
            break; // the file is no longer the one that was indexed
        Split_Fields(line.bytes.sliced(1), fields);
        visit(next, fields);
        ++next;
    }
    return reader.status() == ReadStatus::Ok;
}

QStringList ReportModel::Row(qint64 row) const
{
    QStringList out;
    Read_Rows(row, row, [&out](qint64, const QList<QByteArrayView>& fields) {
        for (QByteArrayView f : fields)
            out << QString::fromUtf8(f);
    });
    return out;
}

QString ReportModel::Load_Message(const LoadResult& result, const QString& path)
{
    const QString file = QStringLiteral(":\n") + path;
    switch (result.status) {
    case LoadStatus::Ok:
        return result.truncated ? QStringLiteral("Rapor dosyası eksik: son satırı yarım kalmış. Rapor, okunabilen "
                                                 "kayıtlarıyla gösteriliyor") + file
                                : QString();
    case LoadStatus::NoPath:
        return QStringLiteral("Gösterilecek rapor dosyası belirtilmedi.\nRaporix, rapor dosyasının yolunu tek "
                              "argüman olarak bekler.");
    case LoadStatus::CannotOpen:
        return QStringLiteral("Rapor dosyası açılamadı") + file
            + (result.systemError.isEmpty() ? QString() : QStringLiteral("\n") + result.systemError);
    case LoadStatus::TooLarge:
        return QStringLiteral("Rapor dosyası gösterilemeyecek kadar büyük") + file;
    case LoadStatus::LineTooLong:
        return QStringLiteral("Rapor dosyasında gösterilemeyecek kadar uzun bir satır var") + file;
    case LoadStatus::NotText:
        return QStringLiteral("Dosya bir rapor dosyası değil (metin içermiyor)") + file;
    case LoadStatus::Empty:
        return QStringLiteral("Rapor dosyası boş") + file;
    case LoadStatus::NoRecords:
        return QStringLiteral("Rapor dosyasında hiç rapor kaydı yok") + file;
    case LoadStatus::ReadError:
        return QStringLiteral("Rapor dosyası okunamadı") + file
            + (result.systemError.isEmpty() ? QString() : QStringLiteral("\n") + result.systemError);
    }
    return QString();
}
