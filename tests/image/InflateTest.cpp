#include "Inflate.h"

#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib's deflate with the given parameters (level, window bits, strategy).
Bytes Deflate(const Bytes& raw, int level, int windowBits = 15, int strategy = Z_DEFAULT_STRATEGY)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2");
    Bytes out(deflateBound(&z, raw.size()) + 16);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(z.total_out);
    return out;
}

// zlib's uncompress into exactly `size` bytes; empty optional on any error.
std::optional<Bytes> ZlibInflate(const Bytes& stream, std::size_t size)
{
    Bytes out(size);
    uLongf length = size;
    if (uncompress(out.data(), &length, stream.data(), stream.size()) != Z_OK)
        return std::nullopt;
    out.resize(length);
    return out;
}

Bytes Text(std::size_t n)
{
    static const char* words[] = {"sipariş ", "müşteri ", "kurye ", "adres ", "telefon ", "\n", "tutar: ", "12,50 "};
    std::mt19937 random(1);
    Bytes out;
    while (out.size() < n) {
        const std::string w = words[random() % 8];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(n);
    return out;
}

Bytes Noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(random());
    return out;
}

// Rows of a picture: smooth colour with a little noise, 3 bytes a pixel.
Bytes Picture(std::size_t n)
{
    std::mt19937 random(2);
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((i % 3) * 40 + (i / 3) % 97 + random() % 4);
    return out;
}

// A block of noise that comes back exactly 32768 bytes later (the longest distance).
Bytes LongDistance()
{
    Bytes out = Noise(32768, 3);
    out.insert(out.end(), out.begin(), out.end());
    const Bytes tail = Text(1000);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Bits written the way deflate reads them: fields from the low bit, Huffman codes from
// their most significant bit.
class BitWriter
{
public:
    void bits(unsigned value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            put((value >> i) & 1);
    }
    void code(unsigned code, unsigned length)
    {
        for (unsigned i = length; i-- > 0;)
            put((code >> i) & 1);
    }
    // A block header: the final-block flag and the block type.
    void block(bool final, unsigned type)
    {
        bits(final ? 1 : 0, 1);
        bits(type, 2);
    }
    void alignToByte()
    {
        while (m_used != 0)
            put(0);
    }
    void bytes(const Bytes& b)
    {
        alignToByte();
        m_out.insert(m_out.end(), b.begin(), b.end());
    }
    const Bytes& data() const { return m_out; }

private:
    void put(unsigned bit)
    {
        if (m_used == 0)
            m_out.push_back(0);
        m_out.back() |= static_cast<std::uint8_t>(bit << m_used);
        m_used = (m_used + 1) % 8;
    }
    Bytes m_out;
    unsigned m_used = 0;
};

// Canonical code words of the code lengths (RFC 1951).
std::vector<unsigned> Codes(const std::vector<unsigned>& lengths)
{
    unsigned count[16] = {}, next[16] = {};
    for (unsigned l : lengths)
        ++count[l];
    count[0] = 0;
    for (unsigned code = 0, bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<unsigned> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s])
            codes[s] = next[lengths[s]]++;
    return codes;
}

// A Huffman code for hand-made blocks: symbol lengths and their code words.
struct Code {
    std::vector<unsigned> lengths;
    std::vector<unsigned> words;
    Code(std::vector<unsigned> l) : lengths(std::move(l)), words(Codes(lengths)) {}
    void write(BitWriter& w, unsigned symbol) const { w.code(words[symbol], lengths[symbol]); }
};

// Header of a dynamic block. The code-length code gives each of the lengths 0 to 15 a 4-bit
// code word (the length itself); no repeat codes.
void DynamicHeader(BitWriter& w, bool final, const std::vector<unsigned>& litLen, const std::vector<unsigned>& dist)
{
    w.block(final, 2);
    w.bits(static_cast<unsigned>(litLen.size() - 257), 5);
    w.bits(static_cast<unsigned>(dist.size() - 1), 5);
    w.bits(19 - 4, 4);
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (unsigned s : order)
        w.bits(s < 16 ? 4 : 0, 3);
    for (unsigned l : litLen)
        w.code(l, 4);
    for (unsigned l : dist)
        w.code(l, 4);
}

std::vector<unsigned> Lengths(std::size_t n, std::initializer_list<std::pair<unsigned, unsigned>> set)
{
    std::vector<unsigned> l(n, 0);
    for (auto [symbol, length] : set)
        l[symbol] = length;
    return l;
}

// A zlib stream around raw deflate data: a valid header and the Adler-32 of `output`.
Bytes Wrap(const Bytes& deflateData, const Bytes& output)
{
    Bytes out = {0x78, 0x9C};
    out.insert(out.end(), deflateData.begin(), deflateData.end());
    const uLong a = adler32(1, output.data(), static_cast<uInt>(output.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(a >> shift));
    return out;
}

void FixedLiteral(BitWriter& w, unsigned symbol)
{
    if (symbol < 144)
        w.code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.code(symbol - 256, 7);
    else
        w.code(0xC0 + symbol - 280, 8);
}

struct Result {
    bool ok;
    Bytes out;
};

// The stream (whole, or its pieces) inflated into `outputSize` bytes; the output cut to what
// was produced.
template <typename Input>
Result InflateFrom(Input& input, std::size_t outputSize, bool wide, bool* checksumFailed = nullptr)
{
    Result r{false, Bytes(outputSize, 0xAA)};
    std::size_t produced = 0;
    r.ok = Inflate(r.out, input, wide, &produced, checksumFailed);
    r.out.resize(produced);
    return r;
}

Result InflateInto(const Bytes& stream, std::size_t outputSize, bool wide = false)
{
    return InflateFrom(stream, outputSize, wide);
}

} // namespace

TEST(Inflate, SameBytesAsZlib)
{
    struct Case {
        const char* what;
        Bytes raw;
        int level;
        int windowBits;
        int strategy;
    } cases[] = {
        {"empty", {}, 6, 15, Z_DEFAULT_STRATEGY},
        {"stored", Text(200000), 0, 15, Z_DEFAULT_STRATEGY},
        {"stored noise", Noise(70000, 4), 0, 15, Z_DEFAULT_STRATEGY},
        {"fixed codes", Text(50000), 6, 15, Z_FIXED},
        {"fixed, one byte", {42}, 9, 15, Z_FIXED},
        {"dynamic text", Text(300000), 6, 15, Z_DEFAULT_STRATEGY},
        {"dynamic text, best", Text(300000), 9, 15, Z_DEFAULT_STRATEGY},
        {"fastest", Text(300000), 1, 15, Z_DEFAULT_STRATEGY},
        {"picture rows", Picture(400000), 6, 15, Z_FILTERED},
        {"huffman only", Picture(100000), 6, 15, Z_HUFFMAN_ONLY},
        {"run lengths", Picture(100000), 6, 15, Z_RLE},
        {"noise", Noise(100000, 5), 9, 15, Z_DEFAULT_STRATEGY},
        {"zeros", Bytes(1 << 20, 0), 9, 15, Z_DEFAULT_STRATEGY},
        {"longest distance", LongDistance(), 9, 15, Z_DEFAULT_STRATEGY},
        {"small window", Text(100000), 9, 9, Z_DEFAULT_STRATEGY},
    };
    for (const Case& c : cases) {
        const Bytes stream = Deflate(c.raw, c.level, c.windowBits, c.strategy);
        ASSERT_EQ(ZlibInflate(stream, c.raw.size()), c.raw) << c.what;
        const Result r = InflateInto(stream, c.raw.size());
        EXPECT_TRUE(r.ok) << c.what;
        EXPECT_TRUE(r.out == c.raw) << c.what;
    }
}

TEST(Inflate, HundredMegabyteStream)
{
    // Picture-like rows with runs, text and noise, compressed by zlib, inflated both ways.
    Bytes raw;
    raw.reserve(100u << 20);
    const Bytes text = Text(1 << 20);
    const Bytes picture = Picture(1 << 20);
    const Bytes noise = Noise(1 << 18, 6);
    for (unsigned i = 0; raw.size() < (100u << 20); ++i) {
        const Bytes& part = i % 3 == 0 ? text : i % 3 == 1 ? picture : noise;
        raw.insert(raw.end(), part.begin(), part.end());
        raw.insert(raw.end(), 1000 + i * 37 % 5000, static_cast<std::uint8_t>(i));
    }
    raw.resize(100u << 20);
    const Bytes stream = Deflate(raw, 1);
    Bytes own(raw.size());
    std::size_t produced = 0;
    ASSERT_TRUE(Inflate(own, stream, false, &produced));
    EXPECT_EQ(produced, raw.size());
    EXPECT_TRUE(own == raw);
    EXPECT_EQ(ZlibInflate(stream, raw.size()), raw);
}

TEST(Inflate, OutputSizeIsALimit)
{
    const Bytes raw = Text(10000);
    const Bytes stream = Deflate(raw, 9);
    EXPECT_FALSE(InflateInto(stream, raw.size() - 1).ok);
    // A larger buffer: the bytes past the produced ones stay as they were.
    Bytes out(raw.size() + 10, 0xAA);
    std::size_t produced = 0;
    ASSERT_TRUE(Inflate(out, stream, false, &produced));
    EXPECT_EQ(produced, raw.size());
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.begin()));
    EXPECT_EQ(Bytes(out.begin() + raw.size(), out.end()), Bytes(10, 0xAA));
    // Also when the stream ends on a match.
    const Bytes runs(5000, 'z');
    Bytes runOut(runs.size() + 16, 0x55);
    ASSERT_TRUE(Inflate(runOut, Deflate(runs, 9), false, &produced));
    EXPECT_EQ(produced, runs.size());
    EXPECT_EQ(Bytes(runOut.begin() + runs.size(), runOut.end()), Bytes(16, 0x55));
}

TEST(Inflate, RefusesEveryTruncation)
{
    for (int level : {0, 1, 9}) {
        const Bytes raw = Text(3000);
        Bytes stream = Deflate(raw, level, 15, level == 1 ? Z_FIXED : Z_DEFAULT_STRATEGY);
        // Up to the last byte of the Adler-32 value.
        for (std::size_t n = 0; n <= stream.size(); ++n) {
            const Bytes prefix(stream.begin(), stream.begin() + n);
            EXPECT_EQ(InflateInto(prefix, raw.size()).ok, n == stream.size()) << "level " << level << ", " << n << " bytes";
        }
    }
}

TEST(Inflate, WrongAdler32IsRefused)
{
    // Every kind of block, a stream that ends on a match and an empty one; each byte of the
    // value wrong in turn.
    const Bytes text = Text(70000), run(5000, 'z');
    const struct {
        const Bytes& raw;
        Bytes stream;
    } cases[] = {{text, Deflate(text, 0)}, {text, Deflate(text, 6, 15, Z_FIXED)}, {text, Deflate(text, 9)},
                 {run, Deflate(run, 9)}, {{}, Deflate({}, 6)}};
    for (const auto& c : cases) {
        Bytes out(c.raw.size());
        bool checksumFailed = true;
        ASSERT_TRUE(Inflate(out, c.stream, false, nullptr, &checksumFailed));
        EXPECT_FALSE(checksumFailed);
        for (std::size_t at = c.stream.size() - 4; at < c.stream.size(); ++at) {
            Bytes bad = c.stream;
            bad[at] ^= 0x10;
            ASSERT_FALSE(ZlibInflate(bad, c.raw.size()).has_value());
            checksumFailed = false;
            std::size_t produced = 0;
            EXPECT_FALSE(Inflate(out, bad, false, &produced, &checksumFailed)) << at;
            EXPECT_TRUE(checksumFailed) << at;
            EXPECT_EQ(produced, c.raw.size());
        }
    }
    // Damaged data is not a checksum failure.
    Bytes out(10);
    bool checksumFailed = true;
    EXPECT_FALSE(Inflate(out, Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF}, false, nullptr, &checksumFailed));
    EXPECT_FALSE(checksumFailed);
}

TEST(Inflate, HeaderBytesAreNotInterpreted)
{
    const Bytes raw = Text(5000);
    Bytes stream = Deflate(raw, 6);
    stream[0] = 0xFF;
    stream[1] = 0xFF;
    const Result r = InflateInto(stream, raw.size());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.out, raw);
}

TEST(Inflate, HandMadeStreams)
{
    const Bytes abc = {'a', 'b', 'c'};
    struct Case {
        const char* what;
        Bytes stream;
        std::size_t outputSize;
        bool ok;
        Bytes expected;
        bool zlibAgrees;
    };
    std::vector<Case> cases;

    {   // One stored block of length 0, then the Adler-32 value.
        BitWriter w;
        w.block(true, 0);
        w.bytes({0, 0, 0xFF, 0xFF});
        cases.push_back({"empty stored block", Wrap(w.data(), {}), 0, true, {}, true});
    }
    {   // NLEN not the complement of LEN.
        BitWriter w;
        w.block(true, 0);
        w.bytes({3, 0, 0xFC, 0xFE, 'a', 'b', 'c'});
        cases.push_back({"stored NLEN mismatch", Wrap(w.data(), abc), 3, false, {}, true});
    }
    {   // A stored block longer than the input.
        BitWriter w;
        w.block(true, 0);
        w.bytes({9, 0, 0xF6, 0xFF, 'a', 'b', 'c'});
        cases.push_back({"stored past the input", Wrap(w.data(), {}), 9, false, {}, true});
    }
    {   // Block type 3.
        BitWriter w;
        w.block(true, 3);
        w.bits(0, 13);
        cases.push_back({"block type 3", Wrap(w.data(), {}), 10, false, {}, true});
    }
    {   // Several fixed blocks: a stored block between them resets the bit buffer.
        BitWriter w;
        w.block(false, 1);
        FixedLiteral(w, 'a');
        FixedLiteral(w, 256);
        w.block(false, 0);
        w.bytes({1, 0, 0xFE, 0xFF, 'b'});
        w.block(true, 1);
        FixedLiteral(w, 'c');
        FixedLiteral(w, 257);  // length 3
        w.code(2, 5);          // distance 3
        FixedLiteral(w, 256);
        const Bytes expected = {'a', 'b', 'c', 'a', 'b', 'c'};
        cases.push_back({"fixed, stored, fixed", Wrap(w.data(), expected), 6, true, expected, true});
    }
    {   // A distance before the start of the output.
        BitWriter w;
        w.block(true, 1);
        FixedLiteral(w, 'a');
        FixedLiteral(w, 257);
        w.code(1, 5);  // distance 2
        FixedLiteral(w, 256);
        cases.push_back({"distance before the start", Wrap(w.data(), {}), 10, false, {}, true});
    }
    {   // A distance code with a single one-bit code word: accepted, as zlib does.
        const Code lit(Lengths(258, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}}));
        const Code dist(std::vector<unsigned>{1});
        BitWriter w;
        DynamicHeader(w, true, lit.lengths, dist.lengths);
        lit.write(w, 'a');
        lit.write(w, 'b');
        lit.write(w, 257);
        dist.write(w, 0);
        lit.write(w, 256);
        const Bytes expected = {'a', 'b', 'b', 'b', 'b'};
        cases.push_back({"single distance code", Wrap(w.data(), expected), 5, true, expected, true});
    }
    {   // No distance code at all: a block of literals only.
        const Code lit(Lengths(257, {{'a', 1}, {'b', 2}, {256, 2}}));
        BitWriter w;
        DynamicHeader(w, true, lit.lengths, {0});
        for (unsigned s : {unsigned('a'), unsigned('b'), unsigned('b'), unsigned('a'), 256u})
            lit.write(w, s);
        const Bytes expected = {'a', 'b', 'b', 'a'};
        cases.push_back({"literals only", Wrap(w.data(), expected), 4, true, expected, true});
    }
    {   // Only the end-of-block symbol, one bit long.
        const Code lit(Lengths(257, {{256, 1}}));
        BitWriter w;
        DynamicHeader(w, true, lit.lengths, {0});
        lit.write(w, 256);
        cases.push_back({"end code only", Wrap(w.data(), {}), 4, true, {}, true});
    }
    {   // Over-subscribed literal/length code.
        BitWriter w;
        DynamicHeader(w, true, Lengths(257, {{'a', 1}, {'b', 1}, {256, 1}}), {1});
        w.bits(0, 16);
        cases.push_back({"over-subscribed", Wrap(w.data(), {}), 4, false, {}, true});
    }
    {   // Incomplete literal/length code (two of four two-bit words).
        BitWriter w;
        DynamicHeader(w, true, Lengths(257, {{'a', 2}, {256, 2}}), {1});
        w.bits(0, 16);
        cases.push_back({"incomplete", Wrap(w.data(), {}), 4, false, {}, true});
    }
    {   // No code for the end of the block.
        BitWriter w;
        DynamicHeader(w, true, Lengths(257, {{'a', 1}, {'b', 1}}), {1});
        w.bits(0, 16);
        cases.push_back({"no end code", Wrap(w.data(), {}), 64, false, {}, true});
    }
    {   // Repeat code 16 as the first code length.
        BitWriter w;
        w.block(true, 2);
        w.bits(0, 5);
        w.bits(0, 5);
        w.bits(1, 4);  // five code-length code lengths: 16, 17, 18, 0, 8
        for (unsigned l : {1, 0, 0, 2, 2})
            w.bits(l, 3);
        w.code(0, 1);  // symbol 16
        w.bits(0, 2);
        w.bits(0, 16);
        cases.push_back({"repeat first", Wrap(w.data(), {}), 4, false, {}, true});
    }
    {   // Zero lengths running past HLIT + HDIST.
        BitWriter w;
        w.block(true, 2);
        w.bits(0, 5);
        w.bits(0, 5);
        w.bits(0, 4);  // four lengths: 16, 17, 18, 0
        for (unsigned l : {0, 0, 1, 1})
            w.bits(l, 3);
        for (int i = 0; i < 3; ++i) {
            w.code(1, 1);  // symbol 18 (code word 1; symbol 0 has 0)
            w.bits(127, 7);
        }
        w.bits(0, 16);
        cases.push_back({"repeat past the end", Wrap(w.data(), {}), 4, false, {}, true});
    }
    {   // Distance code 30 of the 64 KiB window, accepted in both modes (zlib refuses it).
        Bytes expected = Noise(40000, 7);
        BitWriter w;
        w.block(false, 0);
        w.bytes({0x40, 0x9C, 0xBF, 0x63});
        w.bytes(expected);
        w.block(true, 1);
        FixedLiteral(w, 257);  // length 3
        w.code(30, 5);         // 32769 + 14 bits
        w.bits(5, 14);
        FixedLiteral(w, 256);
        const std::size_t from = expected.size() - 32774;
        for (int i = 0; i < 3; ++i)
            expected.push_back(expected[from + i]);
        cases.push_back({"distance code 30", Wrap(w.data(), expected), expected.size(), true, expected, false});
    }
    for (const Case& c : cases) {
        const Result r = InflateInto(c.stream, c.outputSize);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(r.out, c.expected) << c.what;
        }
        if (c.zlibAgrees) {
            const auto z = ZlibInflate(c.stream, c.outputSize);
            EXPECT_EQ(z.has_value(), c.ok) << c.what << ": zlib differs";
        }
    }
}

TEST(Inflate, WideWindowLengths)
{
    // Symbol 285 takes 16 extra bits in the 64 KiB-window variant, none otherwise.
    BitWriter w;
    w.block(true, 1);
    FixedLiteral(w, 'x');
    FixedLiteral(w, 285);
    w.bits(997, 16);
    w.code(0, 5);  // distance 1
    FixedLiteral(w, 256);
    const Bytes stream = Wrap(w.data(), Bytes(1001, 'x'));
    const Result wide = InflateInto(stream, 2000, true);
    EXPECT_TRUE(wide.ok);
    EXPECT_EQ(wide.out, Bytes(1001, 'x'));
    // Read the normal way, the 16 bits are taken as the next symbols.
    const Result normal = InflateInto(stream, 2000, false);
    EXPECT_FALSE(normal.ok && normal.out == Bytes(1001, 'x'));
}

TEST(Inflate, TinyInputs)
{
    Bytes out(16);
    EXPECT_FALSE(Inflate(out, Bytes{}));
    EXPECT_FALSE(Inflate(out, Bytes{0x78}));
    EXPECT_FALSE(Inflate(out, Bytes{0x78, 0x9C}));
    EXPECT_FALSE(Inflate(out, Bytes{0x78, 0x9C, 0x00}));
}

namespace {

// The stream in pieces of the given sizes in turn (the last size repeats).
class Pieces : public InflateInput
{
public:
    Pieces(const Bytes& stream, std::vector<std::size_t> sizes) : m_stream(stream), m_sizes(std::move(sizes)) {}
    std::span<const std::uint8_t> next() override
    {
        if (m_at >= m_stream.size())
            return {};
        const std::size_t n = std::min(m_sizes[std::min(m_turn++, m_sizes.size() - 1)], m_stream.size() - m_at);
        const std::span<const std::uint8_t> piece(m_stream.data() + m_at, n);
        m_at += n;
        return piece;
    }

private:
    const Bytes& m_stream;
    std::vector<std::size_t> m_sizes;
    std::size_t m_turn = 0;
    std::size_t m_at = 0;
};

Result InflatePieces(const Bytes& stream, std::size_t outputSize, std::vector<std::size_t> sizes,
                     bool* checksumFailed = nullptr)
{
    Pieces pieces(stream, std::move(sizes));
    return InflateFrom(pieces, outputSize, false, checksumFailed);
}

} // namespace

TEST(Inflate, StreamInPiecesGivesTheSameBytes)
{
    const struct {
        const char* what;
        Bytes raw;
        int level;
        int strategy;
    } cases[] = {
        {"stored", Text(150000), 0, Z_DEFAULT_STRATEGY},
        {"fixed codes", Text(50000), 6, Z_FIXED},
        {"dynamic text", Text(200000), 9, Z_DEFAULT_STRATEGY},
        {"picture rows", Picture(300000), 6, Z_FILTERED},
        {"noise", Noise(60000, 8), 9, Z_DEFAULT_STRATEGY},
        {"longest distance", LongDistance(), 9, Z_DEFAULT_STRATEGY},
        {"empty", {}, 6, Z_DEFAULT_STRATEGY},
    };
    // Single bytes, odd sizes that cut fields and code words anywhere, sizes around the
    // decoder's margins, and a first piece of the header alone.
    const std::vector<std::vector<std::size_t>> splits = {
        {1}, {3}, {7, 1, 13}, {17}, {63}, {64, 65}, {2, 4096}, {8192, 1, 5, 65536}};
    for (const auto& c : cases) {
        const Bytes stream = Deflate(c.raw, c.level, 15, c.strategy);
        for (const auto& split : splits) {
            if (c.raw.size() > 100000 && split.back() < 16)
                continue;  // a byte at a time over the large ones proves nothing more
            const Result r = InflatePieces(stream, c.raw.size(), split);
            EXPECT_TRUE(r.ok) << c.what << ", pieces of " << split[0];
            EXPECT_TRUE(r.out == c.raw) << c.what << ", pieces of " << split[0];
        }
    }
}

TEST(Inflate, StreamInPiecesRefusesAsWhole)
{
    for (int level : {0, 1, 9}) {
        const Bytes raw = Text(3000);
        const Bytes stream = Deflate(raw, level, 15, level == 1 ? Z_FIXED : Z_DEFAULT_STRATEGY);
        for (std::size_t n = 0; n <= stream.size(); ++n) {
            const Bytes prefix(stream.begin(), stream.begin() + n);
            EXPECT_EQ(InflatePieces(prefix, raw.size(), {5}).ok, n == stream.size()) << level << ", " << n;
        }
        // A wrong Adler-32 value, each byte in turn.
        for (std::size_t at = stream.size() - 4; at < stream.size(); ++at) {
            Bytes bad = stream;
            bad[at] ^= 0x01;
            bool checksumFailed = false;
            const Result r = InflatePieces(bad, raw.size(), {1, 700}, &checksumFailed);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(checksumFailed) << level << ", " << at;
            EXPECT_TRUE(r.out == raw);
        }
    }
    // Too little room and damaged data, as over the whole stream.
    const Bytes raw = Text(10000);
    EXPECT_FALSE(InflatePieces(Deflate(raw, 9), raw.size() - 1, {100}).ok);
    EXPECT_FALSE(InflatePieces(Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF}, 10, {1}).ok);
}

namespace {

// A dynamic block over a code with literal code words of every length from 2 to 15 bits, so
// that short ones pair up in one table entry and the longest need a second lookup. Its end
// is chosen by `tail`; the block is the only one. Returns the zlib stream and its bytes.
std::pair<Bytes, Bytes> EveryLengthStream(std::size_t literals, const std::vector<unsigned>& tail)
{
    // 'a' 2 bits, 'b' 3, ... 'n' 15 and 'o' 15; end of block 2 bits, lengths 3 and 4 3 bits.
    std::vector<unsigned> lit(259, 0);
    for (unsigned i = 0; i < 14; ++i)
        lit['a' + i] = 2 + i;
    lit['o'] = 15;
    lit[256] = 2;
    lit[257] = 3;
    lit[258] = 3;
    const Code litLen(lit);
    const Code dist(std::vector<unsigned>{1, 1});  // distances 1 and 2
    std::mt19937 random(9);
    BitWriter w;
    DynamicHeader(w, true, litLen.lengths, dist.lengths);
    Bytes raw;
    const auto literal = [&](unsigned symbol) {
        litLen.write(w, symbol);
        raw.push_back(static_cast<std::uint8_t>(symbol));
    };
    for (std::size_t i = 0; i < literals; ++i) {
        // Mostly short code words, with a long one now and then.
        const unsigned r = random() % 16;
        literal(r < 12 ? 'a' + r % 4 : 'a' + 4 + random() % 11);
    }
    for (unsigned s : tail) {
        if (s == 257) {  // length 3, distance 2
            litLen.write(w, 257);
            dist.write(w, 1);
            for (int k = 0; k < 3; ++k)
                raw.push_back(raw[raw.size() - 2]);
        } else {
            literal(s);
        }
    }
    litLen.write(w, 256);
    return {Wrap(w.data(), raw), raw};
}

} // namespace

TEST(Inflate, BlockEndsAfterAnyKindOfSymbol)
{
    // Two short literals that share one table entry, one short literal, the longest literal,
    // a match: each as the last symbol of the stream. The stream is read whole and in pieces
    // that cut code words anywhere, with the input ending at the checksum or going on (then
    // the block end is decoded far from both ends of the buffers); the output buffer is
    // larger than the data, and nothing past the produced bytes may change.
    const struct {
        const char* what;
        std::vector<unsigned> tail;
    } cases[] = {
        {"two short literals", {'a', 'a'}},
        {"one short literal", {'b', 'n', 'a'}},
        {"longest literal", {'a', 'o'}},
        {"literal after the longest", {'o', 'c'}},
        {"match", {'a', 'b', 257}},
    };
    const std::vector<std::vector<std::size_t>> splits = {{}, {1}, {3}, {7, 1, 13}, {64, 65}, {7, 200}};
    for (const auto& c : cases) {
        for (std::size_t literals : {0, 1, 5000}) {
            auto [stream, raw] = EveryLengthStream(literals, c.tail);
            for (bool trailing : {false, true}) {
                Bytes input = stream;
                if (trailing)
                    input.insert(input.end(), 64, 0x5A);
                ASSERT_EQ(ZlibInflate(input, raw.size()), raw) << c.what;
                for (const auto& split : splits) {
                    // No sizes: the whole input as one span.
                    Pieces pieces(input, split.empty() ? std::vector<std::size_t>{1} : split);
                    Bytes out(raw.size() + 1000, 0xAA);
                    std::size_t produced = 0;
                    const bool ok = split.empty() ? Inflate(out, input, false, &produced)
                                                  : Inflate(out, pieces, false, &produced);
                    const std::string where = std::string(c.what) + ", " + std::to_string(literals)
                        + " literals, " + (trailing ? "more input, " : "")
                        + "pieces of " + std::to_string(split.empty() ? 0 : split[0]);
                    EXPECT_TRUE(ok) << where;
                    ASSERT_EQ(produced, raw.size()) << where;
                    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.begin())) << where;
                    const auto past = out.begin() + static_cast<std::ptrdiff_t>(produced);
                    EXPECT_EQ(std::count(past, out.end(), 0xAA), 1000) << where;
                }
                // Cut anywhere inside the data or the checksum, it is refused.
                if (literals == 1 && !trailing)
                    for (std::size_t n = 2; n < stream.size(); ++n) {
                        Bytes out(raw.size() + 1000);
                        const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
                        EXPECT_FALSE(Inflate(out, cut)) << c.what << ", " << n;
                    }
            }
        }
    }
}
