#include "cGIFparser.h"

#include "ReaderSupport.h"
#include "c32bppDIB.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr int kMaxCodes = 4096;

enum class Lzw { Complete, EndedEarly, Damaged };

// Decodes GIF's variable-length-code LZW from `data` into `out` (one colour index a pixel),
// stopping when `out` is full. `produced` receives the number of indices written. Each code's
// string is written back to front from its known length, so no stack is needed.
Lzw DecodeLzw(std::span<const std::uint8_t> data, int minCodeSize, std::span<std::uint8_t> out, std::size_t& produced)
{
    // Prefix and last index of an entry side by side: one load per step of a string.
    struct Link {
        std::uint16_t prefix;
        std::uint8_t suffix;
        std::uint8_t first;
    };
    struct Table {
        Link link[kMaxCodes];
        std::uint16_t length[kMaxCodes];
    };
    auto table = std::make_unique<Table>();
    Link* const link = table->link;
    std::uint16_t* const length = table->length;
    const int clear = 1 << minCodeSize;
    const int endCode = clear + 1;
    for (int i = 0; i < clear; ++i) {
        length[i] = 1;
        link[i] = {0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
    }
    int next = clear + 2;
    int codeSize = minCodeSize + 1;
    int previous = -1;

    std::uint8_t* const o = out.data();
    const std::size_t total = out.size();
    std::size_t at = 0;
    const std::uint8_t* in = data.data();
    const std::size_t inSize = data.size();
    std::size_t pos = 0;
    std::uint64_t bits = 0;
    int bitCount = 0;

    auto emit = [&](int code) {
        if (code < clear) {
            o[at++] = static_cast<std::uint8_t>(code);
            return;
        }
        std::size_t end = at + length[code];
        if (end > total) {  // only the part that fits is kept
            for (std::size_t skip = end - total; skip > 0; --skip)
                code = link[code].prefix;
            end = total;
        }
        for (std::size_t p = end; p > at;) {
            o[--p] = link[code].suffix;
            code = link[code].prefix;
        }
        at = end;
    };

    while (at < total) {
        if (bitCount < codeSize) {
            while (bitCount <= 56 && pos < inSize) {
                bits |= std::uint64_t{in[pos++]} << bitCount;
                bitCount += 8;
            }
            if (bitCount < codeSize)
                break;
        }
        const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        if (code == clear) {
            next = clear + 2;
            codeSize = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == endCode)
            break;
        if (previous < 0) {
            if (code >= clear)
                return produced = at, Lzw::Damaged;
        } else {
            if (code > next || (code == next && next >= kMaxCodes))
                return produced = at, Lzw::Damaged;
            if (next < kMaxCodes) {
                // The new entry is the previous string plus the first index of this one (of
                // the previous one when the code is the entry being made).
                link[next] = {static_cast<std::uint16_t>(previous), link[code == next ? previous : code].first,
                              link[previous].first};
                length[next] = static_cast<std::uint16_t>(length[previous] + 1);
                ++next;
            }
        }
        // Wider codes once the next entry needs them; tested after every code, so that a code
        // size of 1 (whose first free entry already needs 3 bits) widens as giflib does.
        if (next >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        emit(code);
        previous = code;
    }
    produced = at;
    return at == total ? Lzw::Complete : Lzw::EndedEarly;
}

// Row of the picture that the n-th stored row of an interlaced frame holds.
std::int64_t InterlacedRow(std::int64_t n, std::int64_t height)
{
    const std::int64_t pass1 = (height + 7) / 8, pass2 = (height + 3) / 8, pass3 = (height + 1) / 4;
    if (n < pass1)
        return n * 8;
    n -= pass1;
    if (n < pass2)
        return 4 + n * 8;
    n -= pass2;
    if (n < pass3)
        return 2 + n * 4;
    return 1 + (n - pass3) * 2;
}

} // namespace

ImageStatus cGIFparser::LoadStream(std::span<const std::uint8_t> inStream, c32bppDIB& cHost,
                                   std::int64_t streamOffset, std::int64_t streamLength)
{
    std::span<const std::uint8_t> v;
    if (!ReaderSupport::View(inStream, streamOffset, streamLength, v) || v.size() < 6)
        return ImageStatus::NotRecognised;
    char signature[6];
    for (int i = 0; i < 6; ++i)
        signature[i] = static_cast<char>(v[i] >= 'A' && v[i] <= 'Z' ? v[i] + 32 : v[i]);
    if (std::memcmp(signature, "gif89a", 6) != 0 && std::memcmp(signature, "gif87a", 6) != 0)
        return ImageStatus::NotRecognised;

    const std::int64_t size = static_cast<std::int64_t>(v.size());
    if (size < 13)
        return cHost.DestroyDIB(), ImageStatus::Truncated;
    std::int64_t tableEntries = 0;
    std::int64_t tablePosition = 13;
    std::int64_t p = 13;
    if (v[10] & 0x80) {
        tableEntries = std::int64_t{2} << (v[10] & 7);
        p += 3 * tableEntries;
    }

    // Steps over data sub-blocks from `at`; the offset after their terminating 0, or -1 when
    // the data ends first.
    auto skipSubBlocks = [&](std::int64_t at) -> std::int64_t {
        while (at < size && v[at] != 0)
            at += v[at] + 1;
        return at < size ? at + 1 : -1;
    };

    bool transparent = false;
    std::uint8_t transparentIndex = 0;
    for (;;) {
        if (p < 0 || p >= size)
            return cHost.DestroyDIB(), ImageStatus::Truncated;
        if (v[p] == 0) {
            ++p;
            continue;
        }
        if (v[p] != kExtension)
            break;
        if (p + 2 >= size)
            return cHost.DestroyDIB(), ImageStatus::Truncated;
        if (v[p + 1] == kGraphicControl) {
            // The last one before the picture counts; its flags and index only when its block
            // is long enough to hold them.
            const std::uint8_t blockSize = v[p + 2];
            transparent = blockSize >= 4 && p + 6 < size && (v[p + 3] & 1);
            transparentIndex = transparent ? v[p + 6] : 0;
        }
        p = skipSubBlocks(p + 2);
    }
    if (v[p] != kImageSeparator)
        return ImageStatus::NotRecognised;
    const std::int64_t imageStart = p;
    if (imageStart + 11 > size)
        return cHost.DestroyDIB(), ImageStatus::Truncated;
    const std::uint8_t* descriptor = v.data() + imageStart;
    const std::int32_t width = ReaderSupport::LittleEndian16(descriptor + 5);
    const std::int32_t height = ReaderSupport::LittleEndian16(descriptor + 7);
    std::int64_t dataAt = imageStart + 10;
    if (descriptor[9] & 0x80) {
        tableEntries = std::int64_t{2} << (descriptor[9] & 7);
        tablePosition = dataAt;
        dataAt += 3 * tableEntries;
    }
    if (tableEntries == 0)
        return ImageStatus::NotRecognised;
    cHost.DestroyDIB();
    if (dataAt >= size || tablePosition + 3 * tableEntries > size)
        return ImageStatus::Truncated;
    const int minCodeSize = v[dataAt];
    const std::int64_t end = skipSubBlocks(dataAt + 1);
    if (end < 0)
        return ImageStatus::Truncated;
    if (minCodeSize < 1 || minCodeSize > 8 || width == 0 || height == 0)
        return ImageStatus::BadHeader;
    if (size > m_limits.maxInputBytes || std::int64_t{width} * height > m_limits.maxPixels)
        return ImageStatus::TooLarge;

    // Join the sub-blocks, then decode every index before the colours are looked up.
    m_data.clear();
    m_data.reserve(static_cast<std::size_t>(end - dataAt));
    for (std::int64_t at = dataAt + 1; v[at] != 0; at += v[at] + 1)
        m_data.insert(m_data.end(), v.begin() + at + 1, v.begin() + at + 1 + v[at]);
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    std::size_t produced = 0;
    // Only the indices the data produces are read: no need to clear the buffer.
    std::unique_ptr<std::uint8_t[]> indices(new (std::nothrow) std::uint8_t[pixels]);
    if (!indices)
        return ImageStatus::OutOfMemory;
    if (DecodeLzw(m_data, minCodeSize, {indices.get(), pixels}, produced) == Lzw::Damaged)
        return ImageStatus::BadScanlines;
    if (!cHost.InitializeDIB(width, height))
        return ImageStatus::OutOfMemory;

    std::uint32_t colours[256];
    std::fill(std::begin(colours), std::end(colours), 0xFF000000u);  // past the table: opaque black
    const std::uint8_t* table = v.data() + tablePosition;
    for (std::int64_t i = 0; i < std::min<std::int64_t>(tableEntries, 256); ++i)
        colours[i] = 0xFF000000u | (std::uint32_t{table[3 * i]} << 16) | (std::uint32_t{table[3 * i + 1]} << 8)
            | table[3 * i + 2];
    if (transparent)
        colours[transparentIndex] = 0;

    const bool interlaced = (descriptor[9] & 0x40) != 0;
    const std::int64_t fullRows = static_cast<std::int64_t>(produced / std::size_t(width));
    for (std::int64_t n = 0; n < height; ++n) {
        const std::int64_t y = interlaced ? InterlacedRow(n, height) : n;
        std::uint32_t* row = reinterpret_cast<std::uint32_t*>(cHost.BitsPointer() + (height - 1 - y) * cHost.scanWidth());
        const std::uint8_t* index = indices.get() + n * width;
        // Pixels the data did not reach stay transparent.
        const std::int64_t count = n < fullRows ? width : n == fullRows ? std::int64_t(produced % width) : 0;
        for (std::int64_t x = 0; x < count; ++x)
            row[x] = colours[index[x]];
    }
    cHost.setAlpha(transparent || produced < pixels);
    cHost.setImageType(c32bppDIB::imgGIF);
    m_data = {};
    return ImageStatus::Ok;
}
