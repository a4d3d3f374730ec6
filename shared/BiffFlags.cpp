/*
 * Finds the truth and error cells of an .xls file in two stages. Compound first rebuilds the
 * workbook stream from the scattered sectors of the compound file: header, then allocation table,
 * then directory, then the stream's own chain. BiffFlags::read then walks the records of that
 * stream and files each matching cell under its sheet. Damage to the container met on the way
 * gives std::nullopt, while a record stream that breaks off still gives the cells read so far.
 */
#include "BiffFlags.h"

#include <QString>

namespace {

// Comparing with "less than" turns away both this end mark and the one value above it.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;

// Little-endian: the bytes 09 08 give 0x0809. The casts to quint8 keep a byte from 0x80 up from
// turning negative. The caller must have checked that both bytes exist.
quint16 u16(const QByteArray& b, qint64 at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 u32(const QByteArray& b, qint64 at)
{
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

// The compound file around the workbook stream: its sectors, allocation tables and directory.
class Compound
{
public:
    // Keeps a reference, so the bytes must outlive this object.
    explicit Compound(const QByteArray& file) : m_file(file) {}

    std::optional<QByteArray> workbookStream()
    {
        // 512 bytes cover each header field read below; the last table entry ends at 0x4C + 4 *
        // 109 = 512.
        if (m_file.size() < 512 || !m_file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
            return std::nullopt;
        const int shift = u16(m_file, 0x1E);
        if (shift != 9 && shift != 12)
            return std::nullopt;
        // Has to be set before readFat() and chain(), which compute their offsets with it: a shift
        // of 9 gives 512 bytes, 12 gives 4096.
        m_sector = qint64(1) << shift;
        if (!readFat())
            return std::nullopt;
        const auto directory = chain(u32(m_file, 0x30), m_fat);
        if (!directory)
            return std::nullopt;
        for (qint64 at = 0; at + 128 <= directory->size(); at += 128) {
            // The length counts the closing zero character: "Workbook" has 18 bytes, and 18 / 2 -
            // 1 gives its 8 characters. Entry type 2 is a stream.
            const int nameBytes = u16(*directory, at + 0x40);
            if (nameBytes < 2 || nameBytes > 64 || quint8((*directory)[at + 0x42]) != 2)
                continue;
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(directory->constData() + at),
                                                    nameBytes / 2 - 1);
            if (name != u"Workbook" && name != u"Book")
                continue;
            // Streams below the cut-off live in the mini stream; spreadsheet programs pad the
            // workbook stream past it, so such a stream is left to the library alone.
            const qint64 size = u32(*directory, at + 0x78);
            if (size < u32(m_file, 0x38))
                return std::nullopt;
            auto stream = chain(u32(*directory, at + 0x74), m_fat);
            if (!stream || size > stream->size())
                return std::nullopt;
            // A chain yields whole sectors: a stream of 5000 bytes arrives as 10 sectors of 512,
            // 5120 bytes, and loses the last 120.
            stream->truncate(size);
            return stream;
        }
        return std::nullopt;
    }

private:
    // The header fills the place of one sector, hence the + 1: with 512-byte sectors, sector 0
    // starts at 512 and sector 2 at 1536. The result must be checked before `at` is used.
    bool sectorIn(quint32 id, qint64* at) const
    {
        *at = (qint64(id) + 1) * m_sector;
        return id < kEndOfChain && *at + m_sector <= m_file.size();
    }

    bool readFat()
    {
        // The numbers of the table's sectors come from the 109 header entries first, then from a
        // chain of extra sectors.
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i)
            if (const quint32 id = u32(m_file, 0x4C + 4 * i); id < kEndOfChain)
                fatSectors << id;
        quint32 difat = u32(m_file, 0x44);
        // The guard ends a chain that loops back on itself.
        for (qint64 guard = m_file.size() / m_sector; difat < kEndOfChain && guard > 0; --guard) {
            qint64 at = 0;
            if (!sectorIn(difat, &at))
                return false;
            // The last four bytes are the link to the next extra sector, not an entry: a 512-byte
            // sector has 127 entries and one link.
            for (qint64 i = 0; i + 4 < m_sector; i += 4)
                if (const quint32 id = u32(m_file, at + i); id < kEndOfChain)
                    fatSectors << id;
            difat = u32(m_file, at + m_sector - 4);
        }
        // A sound table has at most one sector of the file per sector; more is a bomb.
        if (fatSectors.size() > m_file.size() / m_sector)
            return false;
        // The order counts: m_fat[n] names the sector that follows sector n, so the table's parts
        // must be joined as listed.
        for (const quint32 id : fatSectors) {
            qint64 at = 0;
            if (!sectorIn(id, &at))
                return false;
            for (qint64 i = 0; i < m_sector; i += 4)
                m_fat << u32(m_file, at + i);
        }
        return !m_fat.isEmpty();
    }

    // The bytes of a chain of sectors; a chain longer than the file, or leaving it, is damage.
    std::optional<QByteArray> chain(quint32 id, const QList<quint32>& table) const
    {
        QByteArray out;
        // The step limit stops a circular chain. A chain that starts with the end mark gives an
        // empty array, not a failure.
        for (qint64 steps = 0; id != kEndOfChain; ++steps) {
            qint64 at = 0;
            if (steps >= m_file.size() / m_sector || id >= quint32(table.size()) || !sectorIn(id, &at))
                return std::nullopt;
            out.append(m_file.constData() + at, m_sector);
            id = table[id];
        }
        return out;
    }

    const QByteArray& m_file;
    qint64 m_sector = 512;
    QList<quint32> m_fat;
};

} // namespace

QString BiffFlags::errorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QString();
    }
}

std::optional<QList<BiffFlags::Sheet>> BiffFlags::read(const QByteArray& file)
{
    Compound compound(file);
    const auto stream = compound.workbookStream();
    if (!stream)
        return std::nullopt;
    const QByteArray& s = *stream;
    QList<Sheet> sheets;
    // Runs parallel to sheets: offsets[i] is where the substream of sheets[i] begins.
    QList<quint32> offsets;
    bool biff8 = false;
    qsizetype current = -1; // the sheet whose substream is being walked
    for (qint64 at = 0; at + 4 <= s.size();) {
        const quint16 type = u16(s, at);
        const qint64 length = u16(s, at + 2);
        const qint64 body = at + 4;
        if (body + length > s.size())
            break; // a cut stream keeps what came before
        if (type == 0x0809 && length >= 2) { // BOF: a substream starts
            // The version is taken from a BOF met before the first sheet entry, so the BOFs of the
            // sheets do not change it.
            if (sheets.isEmpty() && offsets.isEmpty())
                biff8 = u16(s, body) == 0x0600;
            // A substream that no sheet entry points to gives -1, and its cells are passed over.
            current = offsets.indexOf(quint32(at));
        } else if (type == 0x0085 && length >= 8 && current < 0) { // a sheet of the workbook
            offsets << u32(s, body);
            Sheet entry;
            const int chars = quint8(s[body + 6]);
            if (biff8 && length >= 8 + chars) {
                // Bit 0 tells two-byte characters from one-byte ones: a name of 6 characters needs
                // a record of 20 bytes when wide, 14 when not.
                const bool wide = quint8(s[body + 7]) & 1;
                if (wide && length >= 8 + 2 * chars)
                    entry.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(s.constData() + body + 8), chars);
                else if (!wide)
                    entry.name = QString::fromLatin1(s.constData() + body + 8, chars);
            }
            // Added even when no name could be read, to stay in step with offsets.
            sheets << entry;
        } else if (current >= 0 && (type == 0x0205 || type == 0x0006) && length >= (type == 0x0205 ? 8 : 14)) {
            // The minimum lengths, 8 and 14, reach just past the last byte read from each kind of
            // record.
            Cell cell{u16(s, body), u16(s, body + 2), QVariant()};
            if (type == 0x0205) { // BOOLERR: a truth value or an error
                const int value = quint8(s[body + 6]);
                cell.value = quint8(s[body + 7]) ? QVariant(errorText(value)) : QVariant(value != 0);
            } else if (u16(s, body + 12) == 0xFFFF) { // a formula whose result is no number
                const int kind = quint8(s[body + 6]);
                const int value = quint8(s[body + 8]);
                // Other kinds leave the value invalid, which drops the cell below. An unknown
                // error code still counts as valid and is kept with an empty text.
                if (kind == 1)
                    cell.value = value != 0;
                else if (kind == 2)
                    cell.value = errorText(value);
            }
            if (cell.value.isValid())
                sheets[current].cells << cell;
        }
        // Moves on by at least the 4 header bytes, so an empty record cannot stall the walk.
        at = body + length;
    }
    return sheets;
}
