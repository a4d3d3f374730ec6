#include "ReportModel.h"

#include "ModuleViewer.h"
#include "Regional.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>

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
    // A date column (the cash book's day): read as a number it showed 15.12.2026 as 15.122.026.
    {'D', Regional::kShortDateFormat, ReportModel::kKindDate},
};

// Advance widths of the printable ASCII characters in a common proportional font (Helvetica
// and its metric twins), in thousandths of the font size. Only ranks the fields of a column
// to keep the candidates for the widest one; the page measures those in its own font.
constexpr short kAsciiWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556,                               // 0 to 9
    278, 278, 584, 584, 584, 556, 1015,                                             // : to @
    667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,                // A to M
    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611,                // N to Z
    278, 278, 278, 469, 556, 333,                                                   // [ to `
    556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,                // a to m
    556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500,                // n to z
    334, 260, 334, 584,                                                             // { to ~
};

// The same by UTF-8 byte: a character beyond ASCII (ç, ğ, İ, ş …) counts at its first byte.
constexpr std::array<short, 256> byteWidths()
{
    std::array<short, 256> w{};
    for (int b = 0; b < 256; ++b)
        w[size_t(b)] = b >= 0x20 && b < 0x7F ? kAsciiWidths[b - 0x20] : (b & 0xC0) == 0x80 ? 0 : 600;
    return w;
}
constexpr std::array<short, 256> kByteWidths = byteWidths();

// The candidates of one measure: the highest-ranked distinct texts, best first.
class Candidates
{
public:
    void offer(qint64 rank, QByteArrayView text)
    {
        const int k = ReportModel::ColumnExtent::kCandidates;
        if (int(m_items.size()) == k && rank <= m_items.back().first)
            return;
        for (const auto& item : m_items)
            if (item.first == rank && item.second.size() == text.size()
                && std::memcmp(item.second.constData(), text.data(), size_t(text.size())) == 0) // the same text has the same rank
                return;
        auto at = std::find_if(m_items.begin(), m_items.end(), [rank](const auto& item) { return item.first < rank; });
        m_items.insert(at, {rank, text.toByteArray()});
        if (int(m_items.size()) > k)
            m_items.pop_back();
    }
    const std::vector<std::pair<qint64, QByteArray>>& items() const { return m_items; }

private:
    std::vector<std::pair<qint64, QByteArray>> m_items;
};

// Gathers ReportModel::ColumnExtent over the data fields of one column.
class ExtentTracker
{
public:

    // A data field: its length and estimated width rank it; in a column of numbers or sums
    // (`amounts`) its amount counts too. Returns its length in characters.
    qint64 add(QByteArrayView field, bool amounts)
    {
        // The same text as the field before changes nothing: its rank and amount are the same,
        // and the candidates only ever rise. Columns often repeat a note or a name row by row.
        if (field.size() == m_lastSize && std::memcmp(field.data(), m_last.data(), size_t(m_lastSize)) == 0)
            return m_lastLength;
        qint64 length = 0;
        qint64 width = 0;
        for (char ch : field) {
            const auto c = static_cast<unsigned char>(ch);
            length += (c & 0xC0) != 0x80;
            width += kByteWidths[c];
        }
        byLength.offer(length, field);
        byWidth.offer(width, field);
        if (amounts)
            addAmount(field);
        if (field.size() <= qsizetype(m_last.size())) {
            std::memcpy(m_last.data(), field.data(), size_t(field.size()));
            m_lastSize = field.size();
            m_lastLength = length;
        } else {
            m_lastSize = -1;
        }
        return length;
    }

    // The field's amount read with either decimal separator: the digits before the last
    // separator are the whole part, one more when a digit after it is not zero.
    void addAmount(QByteArrayView field)
    {
        constexpr qint64 cap = ReportModel::ColumnExtent::kLargest;
        bool anyDigit = false;
        qint64 whole = 0; // every digit so far, as one number
        qint64 beforeComma = 0;
        qint64 beforePoint = 0;
        bool comma = false;
        bool point = false;
        bool decimalsComma = false;
        bool decimalsPoint = false;
        for (char c : field) {
            if (c >= '0' && c <= '9') {
                anyDigit = true;
                whole = std::min(whole * 10 + (c - '0'), cap);
                if (c != '0') {
                    decimalsComma = decimalsComma || comma;
                    decimalsPoint = decimalsPoint || point;
                }
            } else if (c == ',') {
                comma = true;
                beforeComma = whole;
                decimalsComma = false;
            } else if (c == '.') {
                point = true;
                beforePoint = whole;
                decimalsPoint = false;
            } else if (c == '-' || c == '(') {
                negative = true;
            }
        }
        if (!anyDigit)
            return;
        largestComma = std::max(largestComma, comma ? beforeComma + (decimalsComma ? 1 : 0) : whole);
        largestPoint = std::max(largestPoint, point ? beforePoint + (decimalsPoint ? 1 : 0) : whole);
    }

    ReportModel::ColumnExtent extent() const
    {
        ReportModel::ColumnExtent e;
        for (const Candidates* list : {&byLength, &byWidth})
            for (const auto& item : list->items()) {
                const QString text = QString::fromUtf8(item.second);
                if (!e.widest.contains(text))
                    e.widest << text;
            }
        e.largestComma = largestComma;
        e.largestPoint = largestPoint;
        e.negative = negative;
        return e;
    }

private:
    // The field before, when it was short enough to keep (m_lastSize -1: none).
    std::array<char, 96> m_last{};
    qsizetype m_lastSize = -1;
    qint64 m_lastLength = 0;
    Candidates byLength;
    Candidates byWidth;
    qint64 largestComma = -1;
    qint64 largestPoint = -1;
    bool negative = false;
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

struct ReportModel::Loading {
    std::vector<ExtentTracker> extents;
    std::vector<bool> amountColumns; // made again after a kinds or totals record
    bool anyText = false;
    bool anyRecord = false;
    qint64 offset = 0; // of the next line to read
    qint64 size = 0;   // of the file when it was opened
};

ReportModel::ReportModel() = default;
ReportModel::~ReportModel() = default;

ReportModel::LoadResult ReportModel::Load_Report_File(const QString& path, const Limits& limits)
{
    return Open_Report_File(path, std::numeric_limits<qint64>::max(), limits);
}

ReportModel::LoadResult ReportModel::Open_Report_File(const QString& path, qint64 headBytes, const Limits& limits)
{
    m_result = LoadResult();
    m_loading.reset();
    Report_File_Path = path;
    Report_Titles = {};
    Title_Count = 0;
    Column_Headers.clear();
    Column_Formats.clear();
    Column_Totals.clear();
    Column_Kinds.clear();
    Column_Widths.clear();
    Column_Max_Lengths.clear();
    Column_Extents.clear();
    m_rowOffsets.clear();
    m_dataEnd = 0;
    m_limits = limits;
    if (m_file.isOpen())
        m_file.close();

    if (path.isEmpty()) {
        m_result.status = LoadStatus::NoPath;
        return m_result;
    }
    if (QFileInfo(path).isDir()) {
        m_result.status = LoadStatus::CannotOpen;
        return m_result;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_result.status = LoadStatus::CannotOpen;
        m_result.systemError = m_file.errorString();
        return m_result;
    }
    if (m_file.size() > limits.maxFileBytes) {
        m_result.status = LoadStatus::TooLarge;
        m_file.close();
        return m_result;
    }
    m_loading = std::make_unique<Loading>();
    m_loading->size = m_file.size();
    // The first page needs a row; a head without one is read on until one comes.
    scan(headBytes, 1);
    if (m_loading)
        publishColumns();
    return m_result;
}

ReportModel::LoadResult ReportModel::Continue_Load(qint64 bytes)
{
    if (m_loading)
        scan(m_loading->offset + std::max<qint64>(bytes, 1), 0);
    return m_result;
}

ReportModel::LoadResult ReportModel::Ensure_Rows(qint64 rows)
{
    if (m_loading && Row_Count() < rows)
        scan(0, rows);
    return m_result;
}

ReportModel::LoadResult ReportModel::Finish_Load()
{
    if (m_loading)
        scan(std::numeric_limits<qint64>::max(), 0);
    return m_result;
}

bool ReportModel::Is_Loaded() const
{
    return !m_loading;
}

int ReportModel::Load_Percent() const
{
    if (!m_loading)
        return 100;
    if (m_loading->size <= 0)
        return 0;
    return int(std::clamp<qint64>(m_loading->offset * 100 / m_loading->size, 0, 99));
}

void ReportModel::scan(qint64 untilOffset, qint64 untilRows)
{
    Loading& L = *m_loading;
    // Row reads move the file position between steps.
    if (!m_file.seek(L.offset)) {
        finishRead(ReadStatus::ReadError);
        return;
    }
    // Chunks about the size of the step: a short step does not read far past its end.
    const qint64 chunk = std::clamp<qint64>(untilOffset - L.offset, qint64(64) << 10, qint64(1) << 20);
    LineReader reader(m_file, m_limits, chunk);
    LineReader::Line line;
    QList<QByteArrayView> fields;
    while (reader.next(line)) {
        if (line.offset >= untilOffset && Row_Count() >= untilRows) {
            L.offset = line.offset;
            return;
        }
        m_result.truncated = !line.ended;
        const int type = Record_Type(line.bytes);
        const QByteArrayView text = line.bytes.isEmpty() ? QByteArrayView() : line.bytes.sliced(1);
        if (!L.anyText && !isBlank(line.bytes))
            L.anyText = true;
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
            L.amountColumns.clear();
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
            L.amountColumns.clear();
            break;
        case Data:
            Split_Fields(text, fields);
            ensureColumns(fields.size());
            if (L.extents.size() < size_t(fields.size()))
                L.extents.resize(size_t(fields.size()));
            // Amounts count in the columns of numbers and sums, which the kinds and totals
            // records before the rows have named.
            if (L.amountColumns.size() != size_t(Column_Count())) {
                L.amountColumns.resize(size_t(Column_Count()));
                for (int c = 0; c < Column_Count(); ++c)
                    L.amountColumns[size_t(c)] = Column_Totals[c] || ModuleViewer::Is_Number_Format(Column_Formats[c]);
            }
            for (qsizetype c = 0; c < fields.size(); ++c) {
                const qint64 n = L.extents[size_t(c)].add(fields[c], L.amountColumns[size_t(c)]);
                if (n > Column_Max_Lengths[c])
                    Column_Max_Lengths[c] = int(qMin<qint64>(n, std::numeric_limits<int>::max()));
            }
            m_rowOffsets.push_back(line.offset);
            m_dataEnd = line.offset + line.bytes.size();
            break;
        default:
            ++m_result.skippedLines;
            continue;
        }
        L.anyRecord = true;
    }
    finishRead(reader.status());
}

void ReportModel::finishRead(ReadStatus status)
{
    switch (status) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::LineTooLong:
        m_result.status = LoadStatus::LineTooLong;
        break;
    case ReadStatus::NotText:
        m_result.status = LoadStatus::NotText;
        break;
    case ReadStatus::ReadError:
        m_result.status = LoadStatus::ReadError;
        m_result.systemError = m_file.errorString();
        break;
    }
    if (m_result.ok() && !m_loading->anyRecord)
        m_result.status = m_loading->anyText ? LoadStatus::NoRecords : LoadStatus::Empty;
    if (!m_result.ok()) {
        m_loading.reset();
        m_rowOffsets.clear();
        m_file.close();
        return;
    }
    publishColumns();
    m_loading.reset();
}

void ReportModel::publishColumns()
{
    Column_Extents.clear();
    for (qsizetype c = 0; c < Column_Headers.size(); ++c) {
        qint64 w = Column_Max_Lengths[c];
        if (Column_Kinds[c] == kKindCurrency)
            w = ModuleViewer::Round_Half_Even(double(w) + double(w) / 2.5);
        Column_Widths[c] = int(std::min<qint64>(w, kMaxColumnWidth));
        const auto& extents = m_loading->extents;
        Column_Extents << (size_t(c) < extents.size() ? extents[size_t(c)].extent() : ColumnExtent());
    }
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
