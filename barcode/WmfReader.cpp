/*
 * Turns the bytes of a metafile into a list of records in one forward pass: an optional placeable
 * header, the standard header, then records up to the end record. Every stage checks the bytes
 * left before reading, and the position moves on only by a length that has passed its check. A
 * failure at any stage discards what was collected so far. The accessors of WmfRecord decode a
 * record's words afterwards and tolerate records that are too short.
 */
#include "WmfReader.h"

#include "WmfWriter.h"

namespace zebrik {

namespace {

uint16_t Read16(const uint8_t* p)
{
    // Built from single bytes, so the result doesn't depend on the host's byte order and the
    // pointer needs no alignment.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(const uint8_t* p)
{
    return Read16(p) | (static_cast<uint32_t>(Read16(p + 2)) << 16);
}

constexpr size_t Placeable_Size = 22;
constexpr size_t Header_Size = 18;

} // namespace

uint32_t WmfRecord::Colour(size_t i) const
{
    // A missing word counts as 0, so a short record yields a partial colour instead of a read past
    // the end.
    const uint32_t lo = i < params.size() ? params[i] : 0;
    const uint32_t hi = i + 1 < params.size() ? params[i + 1] : 0;
    return lo | (hi << 16);
}

std::string WmfRecord::Bytes(size_t firstWord, size_t count) const
{
    std::string out;
    // The low byte of each word comes first: three bytes from word 1 are the low and high bytes of
    // word 1, then the low byte of word 2. A record that ends early gives a shorter string.
    for (size_t k = 0; k < count; ++k) {
        const size_t w = firstWord + k / 2;
        if (w >= params.size())
            break;
        out.push_back(static_cast<char>(k % 2 == 0 ? params[w] & 0xFF : params[w] >> 8));
    }
    return out;
}

WmfParseResult Parse_Metafile(const uint8_t* data, size_t size, size_t limit)
{
    WmfParseResult result;
    WmfMetafile& mf = result.value;
    // Empties the value as well, so that a caller cannot mistake the records read before the error
    // for a result.
    auto fail = [&](WmfStatus status) {
        result.status = status;
        result.value = WmfMetafile{};
        return result;
    };
    if (size > limit)
        return fail(WmfStatus::TooLarge);
    size_t pos = 0;
    if (size >= 4 && Read32(data) == 0x9AC6CDD7u) {
        if (size < Placeable_Size)
            return fail(WmfStatus::Truncated);
        // The eleventh word must equal the XOR of the ten before it; the handle word at offset 4
        // must be 0.
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2)
            sum ^= Read16(data + i);
        if (sum != Read16(data + 20) || Read16(data + 4) != 0)
            return fail(WmfStatus::BadPlaceableHeader);
        mf.placeable = true;
        for (int i = 0; i < 4; ++i)
            mf.bounds[i] = static_cast<int16_t>(Read16(data + 6 + 2 * i));
        mf.unitsPerInch = Read16(data + 14);
        pos = Placeable_Size;
    }
    if (size - pos < Header_Size)
        return fail(WmfStatus::Truncated);
    const uint8_t* h = data + pos;
    mf.type = Read16(h);
    const uint16_t headerWords = Read16(h + 2);
    const uint16_t version = Read16(h + 4);
    const uint64_t totalWords = Read32(h + 6);
    mf.objects = Read16(h + 10);
    mf.maxRecord = Read32(h + 12);
    if ((mf.type != 1 && mf.type != 2) || headerWords != 9 || (version != 0x0300 && version != 0x0100))
        return fail(WmfStatus::BadHeader);
    // The size field excludes the placeable header, hence size - pos. It is held in 64 bits so
    // that doubling cannot wrap. A file shorter than declared is truncated; surplus bytes make the
    // header bad.
    if (totalWords * 2 != size - pos)
        return fail(totalWords * 2 > size - pos ? WmfStatus::Truncated : WmfStatus::BadHeader);
    pos += Header_Size;

    while (true) {
        if (size - pos < 6)
            return fail(WmfStatus::NoEndRecord);
        const uint64_t words = Read32(data + pos);
        const uint16_t function = Read16(data + pos + 4);
        // The length includes the record's own three words for size and function. A smaller value
        // would make words - 3 wrap below, and 0 would stop the loop from advancing.
        if (words < 3 || words > mf.maxRecord || words * 2 > size - pos)
            return fail(WmfStatus::BadRecord);
        // The end record has no parameters and must finish exactly at the last byte.
        if (function == META_EOF) {
            if (words != 3 || pos + 6 != size)
                return fail(WmfStatus::BadRecord);
            break;
        }
        WmfRecord record;
        record.function = function;
        record.params.reserve(static_cast<size_t>(words - 3));
        for (uint64_t i = 3; i < words; ++i)
            record.params.push_back(Read16(data + pos + 2 * i));
        mf.records.push_back(std::move(record));
        pos += static_cast<size_t>(words * 2);
    }
    return result;
}

} // namespace zebrik
