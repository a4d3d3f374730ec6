#include "Inflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One entry of a lookup table, indexed by the next input bits (the oldest bit lowest):
//   bits 0-5   bits to drop: the code word, plus the extra bits of a length or distance
//              (bit 5 stays clear; a 64-bit shift by the low six bits needs no mask)
//   bits 6-7   the literal bytes the entry gives: 1, 2 for a pair, 0 for any other kind
//   bits 8-11  length of the code word (the extra bits follow it); for a link, the index
//              bits of the subtable
//   bits 12-14 kind
//   bits 16-31 the literal byte, the length or distance base, or the subtable's offset
using Entry = std::uint32_t;

// kPair: two literals whose code words together fit the root bits; the value holds the first
// in its low byte, and the code-length field the first one's length.
enum Kind : unsigned { kLiteral = 0, kBase = 1, kEnd = 2, kLink = 3, kInvalid = 4, kPair = 5 };

constexpr Entry MakeEntry(unsigned kind, unsigned codeLength, unsigned extra, unsigned value)
{
    const unsigned bytes = kind == kLiteral ? 1 : kind == kPair ? 2 : 0;
    return (codeLength + extra) | (bytes << 6) | (codeLength << 8) | (kind << 12) | (value << 16);
}
constexpr Entry kInvalidEntry = MakeEntry(kInvalid, 0, 0, 0);

constexpr unsigned KindOf(Entry e) { return (e >> 12) & 7; }
constexpr unsigned DropOf(Entry e) { return e & 63; }
constexpr unsigned CodeLengthOf(Entry e) { return (e >> 8) & 15; }
constexpr unsigned LiteralBytesOf(Entry e) { return (e >> 6) & 3; }
constexpr unsigned ValueOf(Entry e) { return e >> 16; }

constexpr unsigned kLitLenRootBits = 11;
constexpr unsigned kDistRootBits = 8;
constexpr unsigned kCodeLenRootBits = 7;
constexpr unsigned kMaxCodeLength = 15;

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Codes 30 and 31 belong to the 64 KiB-window variant.
constexpr std::uint16_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                         49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                         2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4, 4, 5, 5, 6, 6,
                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11,   12, 12, 13, 13, 14, 14};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class CodeKind { LitLen, Dist, CodeLen };

Entry SymbolEntry(CodeKind kind, unsigned symbol, unsigned length, bool wide)
{
    switch (kind) {
    case CodeKind::CodeLen:
        return MakeEntry(kLiteral, length, 0, symbol);
    case CodeKind::Dist:
        return MakeEntry(kBase, length, kDistExtra[symbol], kDistBase[symbol]);
    case CodeKind::LitLen:
        break;
    }
    if (symbol < 256)
        return MakeEntry(kLiteral, length, 0, symbol);
    if (symbol == 256)
        return MakeEntry(kEnd, length, 0, 0);
    if (symbol > 285)
        return kInvalidEntry;  // 286 and 287 never occur in valid data
    if (symbol == 285 && wide)
        return MakeEntry(kBase, length, 16, 3);
    return MakeEntry(kBase, length, kLengthExtra[symbol - 257], kLengthBase[symbol - 257]);
}

unsigned ReverseBits(unsigned code, unsigned length)
{
    static constexpr std::array<std::uint8_t, 256> kReversed = [] {
        std::array<std::uint8_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i)
            for (unsigned b = 0; b < 8; ++b)
                t[i] |= static_cast<std::uint8_t>(((i >> b) & 1) << (7 - b));
        return t;
    }();
    // Code words have at most 15 bits.
    return ((unsigned{kReversed[code & 0xFF]} << 8) | kReversed[(code >> 8) & 0xFF]) >> (16 - length);
}

// Builds the lookup table of the canonical code given by the code lengths (RFC 1951):
// a root table of 2^rootBits entries, and subtables for longer code words. False when the
// code is over-subscribed or incomplete; zlib's two exceptions are kept, because encoders
// other than zlib write them: one code word of one bit (literal/length or distance), and a
// distance code without any code word (a block of literals only).
bool BuildTable(const std::uint8_t* lengths, unsigned count, CodeKind kind, bool wide,
                unsigned rootBits, std::vector<Entry>& table)
{
    unsigned lengthCount[kMaxCodeLength + 1] = {};
    for (unsigned s = 0; s < count; ++s)
        ++lengthCount[lengths[s]];
    lengthCount[0] = 0;
    unsigned maxLength = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len)
        if (lengthCount[len])
            maxLength = len;

    int left = 1;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        left = left * 2 - static_cast<int>(lengthCount[len]);
        if (left < 0)
            return false;
    }
    if (left > 0) {
        const bool oneBitOnly = maxLength == 1;
        const bool noneAtAll = maxLength == 0;
        if (kind == CodeKind::CodeLen || !(oneBitOnly || (noneAtAll && kind == CodeKind::Dist)))
            return false;
    }

    const unsigned rootSize = 1u << rootBits;
    table.assign(rootSize, kInvalidEntry);
    if (maxLength == 0)
        return true;

    // Symbols in canonical order: by length, then by symbol.
    unsigned offset[kMaxCodeLength + 2] = {};
    for (unsigned len = 1; len <= kMaxCodeLength; ++len)
        offset[len + 1] = offset[len] + lengthCount[len];
    std::array<std::uint16_t, 320> sorted{};
    for (unsigned s = 0; s < count; ++s)
        if (lengths[s])
            sorted[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
    const unsigned coded = offset[kMaxCodeLength];

    unsigned remaining[kMaxCodeLength + 1];
    std::copy(std::begin(lengthCount), std::end(lengthCount), remaining);
    unsigned code = 0;
    unsigned previousLength = 0;
    unsigned subPrefix = ~0u;
    unsigned subOffset = 0;
    unsigned subBits = 0;
    for (unsigned i = 0; i < coded; ++i) {
        const unsigned symbol = sorted[i];
        const unsigned len = lengths[symbol];
        code <<= (len - previousLength);
        previousLength = len;
        const unsigned reversed = ReverseBits(code, len);
        ++code;
        const Entry entry = SymbolEntry(kind, symbol, len, wide);
        if (len <= rootBits) {
            for (unsigned k = reversed; k < rootSize; k += 1u << len)
                table[k] = entry;
        } else {
            const unsigned prefix = reversed & (rootSize - 1);
            if (prefix != subPrefix) {
                // Index bits of the new subtable: enough for every code word that shares
                // this prefix (the method of zlib's inftrees).
                subBits = len - rootBits;
                int room = 1 << subBits;
                while (subBits + rootBits < maxLength) {
                    room -= static_cast<int>(remaining[subBits + rootBits]);
                    if (room <= 0)
                        break;
                    ++subBits;
                    room <<= 1;
                }
                subPrefix = prefix;
                subOffset = static_cast<unsigned>(table.size());
                table.resize(table.size() + (std::size_t{1} << subBits), kInvalidEntry);
                table[prefix] = MakeEntry(kLink, 0, 0, subOffset) | (subBits << 8);
            }
            if (len - rootBits > subBits)
                return false;  // cannot happen for a code that passed the count test
            for (unsigned k = reversed >> rootBits; k < (1u << subBits); k += 1u << (len - rootBits))
                table[subOffset + k] = entry;
        }
        --remaining[len];
    }
    return true;
}

// Turns every root entry of a literal that leaves room for a whole second literal code word
// into a pair, so that runs of literals take one lookup for two bytes. A first code word of L
// bits sits at its reversed bits r plus every multiple of 2^L; the j-th of them is followed
// by the code word at root index j, so each first literal takes one pass over the start of
// the table without a branch per entry.
void PairLiterals(std::vector<Entry>& table, unsigned rootBits)
{
    // A first code word leaves room for a second one: it has at most rootBits - 1 bits.
    const std::size_t half = std::size_t{1} << (rootBits - 1);
    std::array<Entry, std::size_t{1} << (kLitLenRootBits - 1)> second;
    std::copy(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(half), second.begin());
    for (std::size_t r = 0; r < half; ++r) {
        const Entry first = second[r];
        const unsigned used = CodeLengthOf(first);
        // Literals only, each code word once (at its own reversed bits, below 2^used).
        if (KindOf(first) != kLiteral || (r >> used) != 0 || used >= rootBits)
            continue;
        const unsigned room = rootBits - used;
        const Entry pair = MakeEntry(kPair, used, 0, ValueOf(first));
        Entry* const to = table.data() + r;
        const std::size_t n = std::size_t{1} << room;
        for (std::size_t j = 0; j < n; ++j) {
            const Entry s = second[j];
            const bool fits = KindOf(s) == kLiteral && CodeLengthOf(s) <= room;
            to[j << used] = fits ? pair + CodeLengthOf(s) + (ValueOf(s) << 24) : first;
        }
    }
}

struct FixedTables {
    std::vector<Entry> litLen[2];  // normal, wide window
    std::vector<Entry> dist;
};

const FixedTables& Fixed()
{
    static const FixedTables tables = [] {
        FixedTables t;
        std::uint8_t lengths[288];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        BuildTable(lengths, 288, CodeKind::LitLen, false, kLitLenRootBits, t.litLen[0]);
        BuildTable(lengths, 288, CodeKind::LitLen, true, kLitLenRootBits, t.litLen[1]);
        PairLiterals(t.litLen[0], kLitLenRootBits);
        PairLiterals(t.litLen[1], kLitLenRootBits);
        std::fill(lengths, lengths + 32, 5);
        BuildTable(lengths, 32, CodeKind::Dist, false, kDistRootBits, t.dist);
        return t;
    }();
    return tables;
}

inline std::uint64_t Load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // little-endian host
}

// Copies a match of `length` bytes from `distance` bytes back, exactly (nothing is written
// past the match, so bytes after the produced ones stay as the caller left them).
inline void CopyMatch(std::uint8_t* out, std::size_t distance, std::size_t length)
{
    if (distance == 1) {
        std::memset(out, out[-1], length);
        return;
    }
    if (distance < 8) {
        // A period shorter than a word: lay down one whole number of periods of at least
        // 8 bytes one byte at a time, then copy words from that many bytes back.
        const std::size_t step = (8 + distance - 1) / distance * distance;
        const std::size_t head = std::min(length, step);
        const std::uint8_t* from = out - distance;
        for (std::size_t i = 0; i < head; ++i)
            out[i] = from[i];
        out += head;
        length -= head;
        distance = step;
    }
    const std::uint8_t* src = out - distance;
    if (length < 8) {
        for (std::size_t i = 0; i < length; ++i)
            out[i] = src[i];
        return;
    }
    std::uint8_t* const end = out + length;
    if (distance >= 16 && length > 16) {
        while (end - out > 16) {
            std::memcpy(out, src, 16);
            out += 16;
            src += 16;
        }
        std::memcpy(end - 16, end - 16 - distance, 16);
        return;
    }
    while (end - out > 8) {
        std::memcpy(out, src, 8);
        out += 8;
        src += 8;
    }
    // The last word ends exactly at the match's end; it may overlap the previous one.
    std::memcpy(end - 8, end - 8 - distance, 8);
}

// The bit buffer over the input. Bits are taken from the lowest end; the oldest bit is bit 0.
struct BitReader {
    const std::uint8_t* in;
    const std::uint8_t* end;
    InflateInput* more = nullptr;  // the pieces after [in, end); null once there are none
    std::uint64_t bits = 0;
    unsigned count = 0;  // valid bits in `bits`, padding included
    unsigned pad = 0;    // zero bits added past the end of the input, at the top of the count

    // Brings the buffer to at least 56 bits. Past the end of the input zero bytes are added
    // and counted, so that a code word can still be looked up at the very end; using any of
    // them is an error (consumedPadding).
    void refill()
    {
        if (end - in >= 8) {
            bits |= Load64(in) << count;
            in += (63 - count) >> 3;
            count |= 56;
            return;
        }
        while (count <= 56) {
            if (in == end && more)
                nextPiece();
            if (in < end)
                bits |= std::uint64_t{*in++} << count;
            else
                pad += 8;
            count += 8;
        }
    }

    // Moves to the next piece that has bytes; false when there is none.
    bool nextPiece()
    {
        while (more) {
            const std::span<const std::uint8_t> piece = more->next();
            if (piece.empty()) {
                more = nullptr;
                break;
            }
            in = piece.data();
            end = in + piece.size();
            return true;
        }
        return false;
    }

    // Whole input bytes held in the buffer (padding not counted).
    unsigned heldBytes() const { return (count - pad) / 8; }

    void drop(unsigned n)
    {
        bits >>= n;
        count -= n;
    }

    bool consumedPadding() const { return count < pad; }

    bool take(unsigned n, unsigned& value)
    {
        if (count < n)
            refill();
        value = static_cast<unsigned>(bits & ((std::uint64_t{1} << n) - 1));
        drop(n);
        return !consumedPadding();
    }
};

Entry Lookup(const Entry* table, std::uint64_t bits, unsigned rootBits)
{
    Entry e = table[bits & ((1u << rootBits) - 1)];
    if (KindOf(e) == kLink)
        e = table[ValueOf(e) + ((bits >> rootBits) & ((1u << CodeLengthOf(e)) - 1))];
    return e;
}

// Base plus extra bits of a length or distance entry.
unsigned BaseValue(Entry e, std::uint64_t bits)
{
    const unsigned extra = DropOf(e) - CodeLengthOf(e);
    return ValueOf(e) + static_cast<unsigned>((bits >> CodeLengthOf(e)) & ((std::uint64_t{1} << extra) - 1));
}

class Inflater
{
public:
    Inflater(std::span<std::uint8_t> output, std::span<const std::uint8_t> input, InflateInput* more, bool wide)
        : m_br{input.data(), input.data() + input.size(), more}, m_outBegin(output.data()),
          m_out(output.data()), m_outEnd(output.data() + output.size()), m_wide(wide)
    {
    }

    bool run()
    {
        unsigned zlibHeader;
        if (!m_br.take(16, zlibHeader))
            return false;  // not interpreted
        for (;;) {
            unsigned header;
            if (!m_br.take(3, header))
                return false;
            bool ok = false;
            switch (header >> 1) {
            case 0: ok = storedBlock(); break;
            case 1: {
                const FixedTables& fixed = Fixed();
                ok = codedBlock(fixed.litLen[m_wide ? 1 : 0].data(), fixed.dist.data());
                break;
            }
            case 2: ok = dynamicHeader() && codedBlock(m_litLen.data(), m_dist.data()); break;
            default: ok = false; break;
            }
            if (!ok)
                return false;
            if (header & 1)
                return checkTrailer();
        }
    }

    bool checksumFailed() const { return m_checksumFailed; }

    std::size_t produced() const { return static_cast<std::size_t>(m_out - m_outBegin); }

private:
    // The Adler-32 value after the deflate data, big-endian from the next byte boundary.
    bool checkTrailer()
    {
        m_br.drop(m_br.count & 7);
        std::uint32_t stored = 0;
        for (int i = 0; i < 4; ++i) {
            unsigned byte;
            if (!m_br.take(8, byte))
                return false;
            stored = (stored << 8) | byte;
        }
        m_checksumFailed = stored != Adler32(1, {m_outBegin, produced()});
        return !m_checksumFailed;
    }

    bool storedBlock()
    {
        // Back to the byte boundary: the bits of the partly used byte are dropped; the whole
        // bytes still held are taken before the input's (they may come from an earlier piece).
        m_br.drop(m_br.count & 7);
        unsigned len, nlen;
        if (!m_br.take(16, len) || !m_br.take(16, nlen) || nlen != (~len & 0xFFFFu))
            return false;
        if (len > static_cast<std::size_t>(m_outEnd - m_out))
            return false;
        // With all of the input at hand a block it cannot hold is refused before any copy.
        if (!m_br.more && len > m_br.heldBytes() + static_cast<std::size_t>(m_br.end - m_br.in))
            return false;
        for (; len > 0 && m_br.heldBytes() > 0; --len) {
            unsigned byte;
            m_br.take(8, byte);
            *m_out++ = static_cast<std::uint8_t>(byte);
        }
        // The buffer is empty now, but a refill may have left the bytes after its count in
        // the word: they are behind the input from here.
        if (len > 0)
            m_br.bits = 0;
        while (len > 0) {
            if (m_br.in == m_br.end && !m_br.nextPiece())
                return false;
            const std::size_t n = std::min<std::size_t>(len, static_cast<std::size_t>(m_br.end - m_br.in));
            std::memcpy(m_out, m_br.in, n);
            m_out += n;
            m_br.in += n;
            len -= static_cast<unsigned>(n);
        }
        return true;
    }

    bool dynamicHeader()
    {
        unsigned hlit, hdist, hclen;
        if (!m_br.take(5, hlit) || !m_br.take(5, hdist) || !m_br.take(4, hclen))
            return false;
        hlit += 257;
        hdist += 1;
        hclen += 4;
        std::uint8_t lengths[19] = {};
        for (unsigned i = 0; i < hclen; ++i) {
            unsigned v;
            if (!m_br.take(3, v))
                return false;
            lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(v);
        }
        if (!BuildTable(lengths, 19, CodeKind::CodeLen, false, kCodeLenRootBits, m_codeLen))
            return false;

        const unsigned total = hlit + hdist;
        std::uint8_t codeLengths[320] = {};
        unsigned i = 0;
        while (i < total) {
            if (m_br.count < 16)
                m_br.refill();
            const Entry e = m_codeLen[m_br.bits & ((1u << kCodeLenRootBits) - 1)];
            if (KindOf(e) == kInvalid)
                return false;
            m_br.drop(DropOf(e));
            if (m_br.consumedPadding())
                return false;
            const unsigned symbol = ValueOf(e);
            if (symbol < 16) {
                codeLengths[i++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            unsigned repeat, value = 0, extra;
            if (symbol == 16) {
                if (i == 0 || !m_br.take(2, extra))
                    return false;
                value = codeLengths[i - 1];
                repeat = 3 + extra;
            } else if (symbol == 17) {
                if (!m_br.take(3, extra))
                    return false;
                repeat = 3 + extra;
            } else {
                if (!m_br.take(7, extra))
                    return false;
                repeat = 11 + extra;
            }
            if (i + repeat > total)
                return false;
            std::fill(codeLengths + i, codeLengths + i + repeat, static_cast<std::uint8_t>(value));
            i += repeat;
        }
        // Without a code for the end of the block the block could never end.
        if (codeLengths[256] == 0)
            return false;
        if (!BuildTable(codeLengths, hlit, CodeKind::LitLen, m_wide, kLitLenRootBits, m_litLen)
            || !BuildTable(codeLengths + hlit, hdist, CodeKind::Dist, false, kDistRootBits, m_dist))
            return false;
        PairLiterals(m_litLen, kLitLenRootBits);
        return true;
    }

    // Decodes symbols up to the end of the block. Works on local copies of the state, so
    // that the byte stores of the output cannot force the compiler to reload it.
    bool codedBlock(const Entry* litLen, const Entry* dist)
    {
        BitReader r = m_br;
        std::uint8_t* out = m_out;
        std::uint8_t* const outBegin = m_outBegin;
        std::uint8_t* const outEnd = m_outEnd;
        bool ok = false;
        bool done = fastSymbols(r, out, litLen, dist, ok);
        while (!done) {
            // Past the end of one piece of the input, far from both ends again.
            if (r.more && r.end - r.in > kFastInput && outEnd - out > kFastOutput) {
                if (fastSymbols(r, out, litLen, dist, ok))
                    break;
            }
            if (r.count < 32)
                r.refill();
            Entry e = Lookup(litLen, r.bits, kLitLenRootBits);
            if (KindOf(e) == kPair)
                e = MakeEntry(kLiteral, CodeLengthOf(e), 0, ValueOf(e) & 0xFF);  // one at a time here
            const unsigned kind = KindOf(e);
            if (kind == kLiteral) {
                r.drop(DropOf(e));
                if (r.consumedPadding() || out == outEnd)
                    break;
                *out++ = static_cast<std::uint8_t>(ValueOf(e));
                continue;
            }
            if (kind == kEnd) {
                r.drop(DropOf(e));
                ok = !r.consumedPadding();
                break;
            }
            if (kind != kBase)
                break;
            const unsigned length = BaseValue(e, r.bits);
            r.drop(DropOf(e));
            if (r.count < 29)
                r.refill();
            e = Lookup(dist, r.bits, kDistRootBits);
            if (KindOf(e) != kBase)
                break;
            const unsigned distance = BaseValue(e, r.bits);
            r.drop(DropOf(e));
            if (r.consumedPadding() || distance > static_cast<std::size_t>(out - outBegin)
                || length > static_cast<std::size_t>(outEnd - out))
                break;
            CopyMatch(out, distance, length);
            out += length;
        }
        m_br = r;
        m_out = out;
        return ok;
    }

    static constexpr std::ptrdiff_t kFastInput = 64;
    static constexpr std::ptrdiff_t kFastOutput = 258 + 64;

    // The symbols of a block while both ends are far: at least 16 input bytes left (each
    // round refills at most twice, 8 bytes a time) and room for the longest match in the
    // output, so that no symbol needs a bound test but the distance's. A round takes up to
    // four literals or pairs of literals from the root table on one refill (11 bits each of
    // the 56), or up to three and then a long literal or a match. True when the block ended
    // here (`ok` then tells whether it ended well); false hands the rest to the careful loop.
    bool fastSymbols(BitReader& reader, std::uint8_t*& outRef, const Entry* litLen, const Entry* dist, bool& ok)
    {
        if (m_wide)
            return false;  // lengths up to 65538 do not fit the margin
        constexpr std::size_t kInMargin = 16;
        constexpr std::size_t kOutMargin = 258 + 6;
        // Local copies: stores through the output's byte pointer could otherwise alias them,
        // and the bit buffer would go through memory for every symbol.
        std::uint64_t bits = reader.bits;
        unsigned count = reader.count;
        const std::uint8_t* in = reader.in;
        std::uint8_t* out = outRef;
        std::uint8_t* const outBegin = m_outBegin;
        const std::uint8_t* const outLimit = m_outEnd - std::min<std::size_t>(kOutMargin, m_outEnd - m_outBegin);
        const std::uint8_t* const inLimit = reader.end - std::min<std::size_t>(kInMargin, reader.end - in);
        const auto refill = [&] {
            bits |= Load64(in) << count;
            in += (63 - count) >> 3;
            count |= 56;
        };
        const auto drop = [&](Entry e) {
            bits >>= DropOf(e);
            count -= DropOf(e);
        };
        // One literal or a pair without a branch on which: the second byte goes first to
        // out[bytes - 1], so that a single literal's own byte overwrites it, and nothing is
        // written past the literals.
        const auto put = [&](Entry e) {
            const unsigned bytes = LiteralBytesOf(e);
            out[bytes - 1] = static_cast<std::uint8_t>(ValueOf(e) >> 8);
            out[0] = static_cast<std::uint8_t>(ValueOf(e));
            out += bytes;
        };
        constexpr Entry kRootMask = (1u << kLitLenRootBits) - 1;
        bool ended = false;
        while (in < inLimit && out < outLimit) {
            refill();
            Entry e = litLen[bits & kRootMask];
            if (LiteralBytesOf(e)) {
                put(e);
                drop(e);
                e = litLen[bits & kRootMask];
                if (LiteralBytesOf(e)) {
                    put(e);
                    drop(e);
                    e = litLen[bits & kRootMask];
                    if (LiteralBytesOf(e)) {
                        put(e);
                        drop(e);
                        e = litLen[bits & kRootMask];
                        if (LiteralBytesOf(e)) {
                            put(e);
                            drop(e);
                            continue;
                        }
                    }
                }
            }
            // At most three lookups took bits, so at least 23 are left: enough for a code
            // word of 15 bits, or a length and its extra bits (20).
            if (KindOf(e) == kLink) {
                e = litLen[ValueOf(e) + ((bits >> kLitLenRootBits) & ((1u << CodeLengthOf(e)) - 1))];
                if (LiteralBytesOf(e)) {
                    put(e);
                    drop(e);
                    continue;
                }
            }
            const unsigned kind = KindOf(e);
            if (kind != kBase) {
                if (kind == kEnd) {
                    drop(e);
                    ok = true;
                } else {
                    ok = false;
                }
                ended = true;
                break;
            }
            const unsigned length = BaseValue(e, bits);
            drop(e);
            if (count < 29)
                refill();
            e = Lookup(dist, bits, kDistRootBits);
            if (KindOf(e) != kBase) {
                ok = false;
                ended = true;
                break;
            }
            const unsigned distance = BaseValue(e, bits);
            drop(e);
            if (distance > static_cast<std::size_t>(out - outBegin)) {
                ok = false;
                ended = true;
                break;
            }
            CopyMatch(out, distance, length);
            out += length;
        }
        reader.bits = bits;
        reader.count = count;
        reader.in = in;
        outRef = out;
        return ended;
    }

    BitReader m_br;
    std::uint8_t* const m_outBegin;
    std::uint8_t* m_out;
    std::uint8_t* const m_outEnd;
    const bool m_wide;
    bool m_checksumFailed = false;
    std::vector<Entry> m_litLen;
    std::vector<Entry> m_dist;
    std::vector<Entry> m_codeLen;
};

} // namespace

namespace {

bool Finish(Inflater&& inflater, std::size_t* produced, bool* checksumFailed)
{
    const bool ok = inflater.run();
    if (produced)
        *produced = inflater.produced();
    if (checksumFailed)
        *checksumFailed = inflater.checksumFailed();
    return ok;
}

} // namespace

bool Inflate(std::span<std::uint8_t> output, std::span<const std::uint8_t> input, bool wideWindow,
             std::size_t* produced, bool* checksumFailed)
{
    return Finish(Inflater(output, input, nullptr, wideWindow), produced, checksumFailed);
}

bool Inflate(std::span<std::uint8_t> output, InflateInput& input, bool wideWindow, std::size_t* produced,
             bool* checksumFailed)
{
    return Finish(Inflater(output, {}, &input, wideWindow), produced, checksumFailed);
}

// The sums are reduced every 5552 bytes at most, the most after which the second sum still
// fits 32 bits.
std::uint32_t Adler32(std::uint32_t adler, std::span<const std::uint8_t> bytes)
{
    constexpr std::uint32_t kBase = 65521;
    constexpr std::size_t kBlock = 5552 / 16 * 16;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    while (n > 0) {
        std::size_t k = std::min(n, kBlock);
        n -= k;
#if defined(__SSE2__)
        // 16 bytes a step: s1 takes their sum, s2 takes 16 times the s1 before the step plus
        // the bytes weighted 16 down to 1.
        const __m128i zero = _mm_setzero_si128();
        const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
        const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
        __m128i sums = zero, previous = zero, weighted = zero;
        const std::size_t steps = k / 16;
        for (std::size_t i = 0; i < steps; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            previous = _mm_add_epi32(previous, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
        }
        alignas(16) std::uint32_t lanes[3][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), previous);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
        s2 += 16 * (steps * s1 + lanes[1][0] + lanes[1][2]) + lanes[2][0] + lanes[2][1] + lanes[2][2] + lanes[2][3];
        s1 += lanes[0][0] + lanes[0][2];
        k -= steps * 16;
#endif
        for (; k > 0; --k) {
            s1 += *p++;
            s2 += s1;
        }
        s1 %= kBase;
        s2 %= kBase;
    }
    return static_cast<std::uint32_t>((s2 << 16) | s1);
}
