#include "GzipTemplate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// Codes of the fixed Huffman table (RFC 1951 3.2.6): a literal below 144 is 0x30 + value in
// eight bits, so a stand-in and the byte put in its place take the same bits.
constexpr int Fixed_Literal_Limit = 144;

class Bit_Reader
{
public:
    Bit_Reader(const QByteArray& bytes, qint64 bit) : m_bytes(bytes), m_bit(bit) {}
    qint64 position() const { return m_bit; }
    bool failed() const { return m_failed; }
    // Bits in stream order, the first in the lowest place (header fields, extra bits).
    int value(int count)
    {
        int v = 0;
        for (int i = 0; i < count; ++i)
            v |= next() << i;
        return v;
    }
    // One more bit of a Huffman code, the first bit the highest.
    int code(int code) { return (code << 1) | next(); }

private:
    int next()
    {
        if (m_bit >= qint64(m_bytes.size()) * 8) {
            m_failed = true;
            return 0;
        }
        const int b = (static_cast<unsigned char>(m_bytes[qsizetype(m_bit / 8)]) >> (m_bit % 8)) & 1;
        ++m_bit;
        return b;
    }
    const QByteArray& m_bytes;
    qint64 m_bit;
    bool m_failed = false;
};

constexpr int Length_Extra(int symbol)
{
    return symbol < 265 || symbol == 285 ? 0 : (symbol - 261) / 4;
}

constexpr int Distance_Extra(int code)
{
    return code < 4 ? 0 : code / 2 - 1;
}

struct Hole_Literal {
    qint64 bit = 0;
    int offset = 0; // in the hole
    int value = 0;
};

// Reads the fixed-code block of one hole from `start` to `end`: the literals it spells and
// where, the rest being copies of earlier bytes. False when it is not such a block or does not
// spell `width` bytes.
bool Read_Hole(const QByteArray& bytes, qint64 start, qint64 end, int width, std::vector<Hole_Literal>& literals)
{
    Bit_Reader in(bytes, start);
    if (in.value(1) != 0 || in.value(2) != 1)
        return false;
    int produced = 0;
    for (;;) {
        const qint64 at = in.position();
        int c = 0;
        for (int i = 0; i < 7; ++i)
            c = in.code(c);
        int symbol = -1;
        if (c <= 0x17) {
            symbol = 256 + c;
        } else {
            c = in.code(c);
            if (c >= 0x30 && c <= 0xBF)
                symbol = c - 0x30;
            else if (c >= 0xC0 && c <= 0xC7)
                symbol = 280 + (c - 0xC0);
            else
                return false; // a nine-bit literal: no stand-in is one
        }
        if (in.failed())
            return false;
        if (symbol < 256) {
            literals.push_back({at, produced, symbol});
            ++produced;
            continue;
        }
        if (symbol == 256)
            break;
        static constexpr int Base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        if (symbol > 285)
            return false;
        const int length = Base[symbol - 257] + in.value(Length_Extra(symbol));
        int d = 0;
        for (int i = 0; i < 5; ++i)
            d = in.code(d);
        if (d > 29)
            return false;
        in.value(Distance_Extra(d));
        produced += length;
    }
    return !in.failed() && in.position() == end && produced == width;
}

// Writes the fixed code of the literal `value` (below 144: 8 bits, from 0x30) at `bit`.
void Put_Literal(char* bytes, qsizetype bit, unsigned char value)
{
    const int code = 0x30 + value;
    for (int k = 0; k < 8; ++k, ++bit) {
        const int b = (code >> (7 - k)) & 1;
        char& byte = bytes[bit / 8];
        byte = char((static_cast<unsigned char>(byte) & ~(1 << (bit % 8))) | (b << (bit % 8)));
    }
}

quint32 Crc(const char* data, qsizetype size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt step = uInt(std::min<qsizetype>(size, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), step);
        data += step;
        size -= step;
    }
    return quint32(crc);
}

void Append_Le32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Runs deflate over `input` with `flush`, growing `out` as needed; the bit position after it.
bool Run(z_stream& z, const QByteArray& input, int flush, QByteArray& out, qint64* bit = nullptr)
{
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z.avail_in = uInt(input.size());
    for (;;) {
        const qsizetype used = qsizetype(z.total_out);
        if (out.size() - used < 4096 + input.size())
            out.resize(out.size() + std::max<qsizetype>(out.size(), 65536 + input.size()));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z.avail_out = uInt(out.size() - used);
        const int r = deflate(&z, flush);
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
            return false;
        if (z.avail_out != 0 && z.avail_in == 0)
            break;
    }
    if (bit) {
        unsigned pending = 0;
        int bits = 0;
        if (deflatePending(&z, &pending, &bits) != Z_OK)
            return false;
        *bit = (qint64(z.total_out) + pending) * 8 + bits;
    }
    return true;
}

} // namespace

GzipTemplate::~GzipTemplate()
{
    if (m_endsReady)
        deflateEnd(m_ends.get());
}

std::unique_ptr<GzipTemplate> GzipTemplate::Make(const QByteArrayList& chunks, const std::vector<int>& kinds,
                                                 const std::vector<int>& widths, int level)
{
    if (chunks.isEmpty() || kinds.size() + 1 != size_t(chunks.size()))
        return nullptr;
    std::unique_ptr<GzipTemplate> t(new GzipTemplate);
    t->m_widths = widths;
    int slotCount = 0;
    for (const int w : widths) {
        if (w <= 0)
            return nullptr;
        t->m_slotBase.push_back(slotCount);
        slotCount += w;
    }
    for (const int k : kinds)
        if (k < 0 || size_t(k) >= widths.size())
            return nullptr;
    // Each place of each kind of hole is held while compressing by a byte of its own that no
    // chunk has: a copy that takes one copies it from the same place of an earlier hole of the
    // same kind, which holds the same byte in every reply.
    bool used[256] = {};
    for (const QByteArray& chunk : chunks)
        for (const char c : chunk)
            used[static_cast<unsigned char>(c)] = true;
    for (int v = 1; v < Fixed_Literal_Limit && int(t->m_standIns.size()) < slotCount; ++v)
        if (!used[v])
            t->m_standIns.push_back(static_cast<unsigned char>(v));
    if (int(t->m_standIns.size()) < slotCount)
        return nullptr;

    QByteArray plain; // the middle with the stand-ins
    qsizetype total = 0;
    for (const QByteArray& chunk : chunks)
        total += chunk.size();
    for (const int k : kinds)
        total += widths[size_t(k)];
    plain.reserve(total);
    std::vector<QByteArray> fills(widths.size());
    for (size_t k = 0; k < widths.size(); ++k)
        for (int j = 0; j < widths[k]; ++j)
            fills[k].append(char(t->m_standIns[size_t(t->m_slotBase[k] + j)]));

    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;
    QByteArray out;
    struct Hole {
        qint64 start = 0, end = 0;
        int kind = 0;
    };
    std::vector<Hole> holes;
    holes.reserve(kinds.size());
    bool ok = true;
    for (qsizetype i = 0; ok && i < chunks.size(); ++i) {
        if (!chunks.at(i).isEmpty())
            ok = Run(z, chunks.at(i), Z_BLOCK, out);
        plain += chunks.at(i);
        if (!ok || i + 1 == chunks.size())
            break;
        // Each hole is a block of its own, so that its codes can be found and written anew.
        Hole h;
        h.kind = kinds[size_t(i)];
        ok = Run(z, QByteArray(), Z_BLOCK, out, &h.start) && Run(z, fills[size_t(h.kind)], Z_BLOCK, out, &h.end);
        plain += fills[size_t(h.kind)];
        holes.push_back(h);
    }
    // Byte-aligned and not the last block: the tail's blocks follow.
    ok = ok && Run(z, QByteArray(), Z_SYNC_FLUSH, out);
    const qsizetype produced = qsizetype(z.total_out);
    deflateEnd(&z);
    if (!ok)
        return nullptr;
    out.resize(produced);

    // Where the stand-ins are spelt out; every one found is rewritten in each reply.
    struct Found {
        qint64 bit;
        int slot;
    };
    std::vector<Found> found;
    for (const Hole& h : holes) {
        std::vector<Hole_Literal> literals;
        const int w = widths[size_t(h.kind)];
        if (!Read_Hole(out, h.start, h.end, w, literals))
            return nullptr;
        for (const Hole_Literal& l : literals) {
            const int slot = t->m_slotBase[size_t(h.kind)] + l.offset;
            if (l.value != t->m_standIns[size_t(slot)])
                return nullptr;
            found.push_back({l.bit, slot});
        }
    }

    // The whole middle inflates to the chunks with their stand-ins, or it is not used.
    {
        z_stream inflater{};
        if (inflateInit2(&inflater, -15) != Z_OK)
            return nullptr;
        QByteArray back(plain.size() + 1, '\0');
        inflater.next_in = reinterpret_cast<Bytef*>(out.data());
        inflater.avail_in = uInt(out.size());
        inflater.next_out = reinterpret_cast<Bytef*>(back.data());
        inflater.avail_out = uInt(back.size());
        const int r = inflate(&inflater, Z_SYNC_FLUSH);
        const qsizetype got = qsizetype(inflater.total_out);
        inflateEnd(&inflater);
        if ((r != Z_OK && r != Z_BUF_ERROR) || got != plain.size()
            || std::memcmp(back.constData(), plain.constData(), size_t(got)) != 0)
            return nullptr;
    }

    // The patches: the bytes the found codes touch, neighbours joined.
    qsizetype from = 0;
    for (size_t i = 0; i < found.size();) {
        const qsizetype first = qsizetype(found[i].bit / 8);
        qsizetype last = qsizetype((found[i].bit + 7) / 8);
        size_t j = i + 1;
        while (j < found.size() && found[j].bit / 8 <= last + 1) {
            last = std::max(last, qsizetype((found[j].bit + 7) / 8));
            ++j;
        }
        Patch p;
        p.bytes = out.mid(first, last - first + 1);
        for (size_t k = i; k < j; ++k)
            p.literals.push_back({int(found[k].bit - qint64(first) * 8), found[k].slot});
        t->m_shared.append(out.mid(from, first - from));
        t->m_patches.push_back(std::move(p));
        from = last + 1;
        i = j;
    }
    t->m_shared.append(out.mid(from));

    // What each bit of each slot changes in the CRC: the CRC of the bit alone at every place of
    // the slot, less the CRC of as many zeros.
    t->m_crc = Crc(plain.constData(), plain.size());
    std::vector<std::vector<qsizetype>> places(static_cast<size_t>(slotCount));
    {
        qsizetype at = 0;
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            at += chunks.at(i).size();
            if (i + 1 == chunks.size())
                break;
            const int kind = kinds[size_t(i)];
            for (int j = 0; j < widths[size_t(kind)]; ++j)
                places[size_t(t->m_slotBase[size_t(kind)] + j)].push_back(at + j);
            at += widths[size_t(kind)];
        }
    }
    QByteArray zeros(plain.size(), '\0');
    const quint32 zeroCrc = Crc(zeros.constData(), zeros.size());
    t->m_crcBits.resize(size_t(slotCount));
    for (int s = 0; s < slotCount; ++s)
        for (int b = 0; b < 8; ++b) {
            for (const qsizetype p : places[size_t(s)])
                zeros[p] = char(1 << b);
            t->m_crcBits[size_t(s)][size_t(b)] = Crc(zeros.constData(), zeros.size()) ^ zeroCrc;
            for (const qsizetype p : places[size_t(s)])
                zeros[p] = '\0';
        }
    t->m_size = plain.size();
    t->m_compressed = out.size();
    return t;
}

bool GzipTemplate::Deflate_End(const QByteArray& data, bool last, QByteArray& out)
{
    if (!m_endsReady) {
        m_ends = std::make_unique<z_stream_s>();
        if (deflateInit2(m_ends.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        m_endsReady = true;
    } else if (deflateReset(m_ends.get()) != Z_OK) {
        return false;
    }
    QByteArray compressed;
    if (!Run(*m_ends, data, last ? Z_FINISH : Z_SYNC_FLUSH, compressed))
        return false;
    out.append(compressed.constData(), qsizetype(m_ends->total_out));
    return true;
}

QByteArrayList GzipTemplate::Reply(const QByteArray& head, const QByteArrayList& holes, const QByteArray& tail)
{
    if (size_t(holes.size()) != m_widths.size())
        return {};
    quint32 crc = m_crc;
    std::vector<unsigned char> bytes(m_standIns.size());
    for (size_t k = 0; k < m_widths.size(); ++k) {
        const QByteArray& hole = holes.at(qsizetype(k));
        if (hole.size() != m_widths[k])
            return {};
        for (int j = 0; j < m_widths[k]; ++j) {
            const auto v = static_cast<unsigned char>(hole.at(j));
            if (v >= Fixed_Literal_Limit)
                return {};
            const size_t slot = size_t(m_slotBase[k] + j);
            bytes[slot] = v;
            const unsigned change = v ^ m_standIns[slot];
            for (int b = 0; b < 8; ++b)
                if (change & (1u << b))
                    crc ^= m_crcBits[slot][size_t(b)];
        }
    }
    // Header: deflate, no name, no time, from a Unix system.
    QByteArray first("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    QByteArray last;
    Kept_Head made;
    const Kept_Head* kept = nullptr;
    if (const auto found = m_heads.constFind(head); found != m_heads.cend()) {
        kept = &found.value();
    } else {
        if (!Deflate_End(head, false, made.compressed))
            return {};
        made.crc = Crc(head.constData(), head.size());
        kept = &made;
        if (head.size() <= Kept_Head_Bytes) {
            if (m_heads.size() >= Kept_Heads)
                m_heads.clear();
            kept = &m_heads.insert(head, std::move(made)).value();
        }
    }
    first.append(kept->compressed);
    quint32 whole = kept->crc;
    if (!Deflate_End(tail, true, last))
        return {};
    whole = quint32(crc32_combine(whole, crc, z_off_t(m_size)));
    whole = quint32(crc32_combine(whole, Crc(tail.constData(), tail.size()), z_off_t(tail.size())));
    Append_Le32(last, whole);
    Append_Le32(last, quint32(quint64(head.size() + m_size + tail.size()) & 0xFFFFFFFFu));

    // One buffer: the compressed middle is a small part of the page, and copying it costs less
    // than a part of its own for each of the thousands of holes.
    qsizetype total = first.size() + last.size();
    for (const QByteArray& s : std::as_const(m_shared))
        total += s.size();
    for (const Patch& p : m_patches)
        total += p.bytes.size();
    QByteArray reply(total, Qt::Uninitialized);
    char* at = reply.data();
    const auto put = [&at](const QByteArray& b) {
        std::memcpy(at, b.constData(), size_t(b.size()));
        at += b.size();
    };
    put(first);
    for (qsizetype i = 0; i < m_shared.size(); ++i) {
        put(m_shared.at(i));
        if (size_t(i) < m_patches.size()) {
            const Patch& p = m_patches[size_t(i)];
            char* start = at;
            put(p.bytes);
            for (const Literal& l : p.literals)
                Put_Literal(start, l.bit, bytes[size_t(l.slot)]);
        }
    }
    put(last);
    QByteArrayList parts;
    parts.append(std::move(reply));
    return parts;
}
