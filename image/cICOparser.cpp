/*
 * Reads icon and cursor files: first the directory with every entry's own header, then the picture
 * of one chosen entry. LoadStream drives it: readDirectory fills the entry list, chooseEntry
 * scores the entries against the wanted size and depth, and the winner goes to decodeBitmap or,
 * when it holds a PNG, to the PNG parser. The query methods answer from the same list, so they
 * have content only after a LoadStream whose directory was accepted. A call without a host bitmap
 * stops after the directory.
 */
#include "cICOparser.h"

#include "DibDecoder.h"
#include "ReaderSupport.h"
#include "c32bppDIB.h"
#include "cPNGparser.h"
#include "modParsers.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int64_t kHeaderBytes = 6;
constexpr std::int64_t kEntryBytes = 16;
constexpr std::uint16_t kPngMark = 21060;  // "DR" of "IHDR", read where a bitmap keeps its bit count

// Directory sizes are single bytes, so 256 is stored as 0. Entries keep the stored form; code that
// needs pixels must go through here.
std::int32_t Side(std::int32_t stored)
{
    return stored == 0 ? 256 : stored;
}

} // namespace

cICOparser::cICOparser(DecodeLimits limits, std::span<const char* const> zlibNames)
    : m_limits(limits), m_zlibNames(zlibNames)
{
}

// Index counts from 1, unlike the positions chooseEntry returns. Any other value gives null, which
// the query methods turn into 0 or false.
const cICOparser::Entry* cICOparser::entry(std::int32_t Index) const
{
    return Index >= 1 && Index <= IconCount() ? &m_entries[static_cast<std::size_t>(Index - 1)] : nullptr;
}

std::int32_t cICOparser::Width(std::int32_t Index) const
{
    const Entry* e = entry(Index);
    return e ? Side(e->width) : 0;
}

std::int32_t cICOparser::Height(std::int32_t Index) const
{
    const Entry* e = entry(Index);
    return e ? Side(e->height) : 0;
}

std::int32_t cICOparser::bitDepth(std::int32_t Index) const
{
    const Entry* e = entry(Index);
    return e ? e->bitCount : 0;
}

// planes does not hold the file's plane count: readDirectory sets it to 1 for a bitmap and
// checkPngEntry to 255 for a PNG.
bool cICOparser::IsIconPNG(std::int32_t Index) const
{
    const Entry* e = entry(Index);
    return e && e->planes == 255;
}

std::int32_t cICOparser::ColorCount(std::int32_t Index) const
{
    const Entry* e = entry(Index);
    return e ? e->colorCount : 0;
}

// Counted from the start of the icon data, just behind the colour table. A 16-colour bitmap at
// offset 22 with a 40-byte header and no masks gives 22 + 40 + 64 = 126.
std::int64_t cICOparser::ColorByteOffset(std::int32_t Index) const
{
    const Entry* e = entry(Index);
    return e ? e->imageOffset + e->headerSize + e->maskBytes + 4 * std::int64_t{e->colorCount} : 0;
}

// Checks the signature and first chunk of a PNG entry and takes size and depth from it. False
// makes readDirectory refuse the whole file.
bool cICOparser::checkPngEntry(std::span<const std::uint8_t> view, Entry& e) const
{
    e.planes = 255;
    const std::uint8_t* d = view.data() + e.imageOffset;
    // 26 bytes reach through the colour type: signature 0 to 7, chunk length and name 8 to 15,
    // width at 16, height at 20, depth at 24, colour type at 25.
    if (e.imageOffset + 26 > static_cast<std::int64_t>(view.size()) || std::memcmp(d, PngScanlines::kSignature, 8) != 0
        || std::memcmp(d + 12, "IHDR", 4) != 0)
        return false;
    // The picture's own size corrects the directory's bytes; a size no byte can hold leaves
    // them and asks for the depth from the picture.
    auto side = [&](std::uint32_t size, std::int32_t& stored) {
        if (size == 256)
            stored = 0;
        else if (size >= 1 && size <= 255)
            stored = static_cast<std::int32_t>(size);
        else
            e.bitCount = 0;
    };
    side(modParsers::ReadBigEndian32(d + 16), e.width);
    side(modParsers::ReadBigEndian32(d + 20), e.height);
    // Reached with 0 when the directory gave no depth or a side did not fit a byte. A picture 512
    // wide therefore keeps the directory's width but gets its depth from the PNG.
    if (e.bitCount == 0) {
        const std::uint8_t depth = d[24];
        const std::uint8_t colorType = d[25];
        // Alpha or 16-bit channels count as 32 and true colour as 24; grey and palette pictures
        // keep their own depth, such as 8.
        if (depth == 16 || colorType == 4 || colorType == 6)
            e.bitCount = depth == 0 ? 0 : 32;
        else if (colorType == 2)
            e.bitCount = depth == 0 ? 0 : 24;
        else
            e.bitCount = depth;
    }
    return e.bitCount > 0;
}

// Works on a local list and stores it only when every entry has passed, so a refused file leaves
// the list empty and the type 0.
bool cICOparser::readDirectory(std::span<const std::uint8_t> view)
{
    m_entries.clear();
    m_type = 0;
    const std::int64_t size = static_cast<std::int64_t>(view.size());
    if (size < kHeaderBytes)
        return false;
    const std::uint8_t* d = view.data();
    const std::uint16_t reserved = ReaderSupport::LittleEndian16(d);
    const std::uint16_t type = ReaderSupport::LittleEndian16(d + 2);
    // Read as signed, so counts of 32768 and up turn negative and are refused with 0.
    const std::int16_t count = static_cast<std::int16_t>(ReaderSupport::LittleEndian16(d + 4));
    if (count < 1 || reserved != 0 || (type != 1 && type != 2))
        return false;
    if (kHeaderBytes + kEntryBytes * count > size)
        return false;
    std::vector<Entry> entries(static_cast<std::size_t>(count));
    std::int64_t total = kHeaderBytes + kEntryBytes * count;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = d + kHeaderBytes + kEntryBytes * i;
        Entry& e = entries[static_cast<std::size_t>(i)];
        e.width = r[0];
        e.height = r[1];
        e.bitCount = ReaderSupport::LittleEndian16(r + 6);
        e.bytesInRes = ReaderSupport::LittleEndian32(r + 8);
        e.imageOffset = ReaderSupport::LittleEndian32(r + 12);
        total += e.bytesInRes;
    }
    // The images' sizes are added up, not their positions: two entries of 1000 bytes need 6 + 32 +
    // 2000 = 2038 bytes. Whether a single image lies inside the data is checked later, in
    // decodeBitmap.
    if (total > size)
        return false;
    for (Entry& e : entries) {
        e.planes = 1;
        // Every entry's own header must lie in the data.
        if (e.imageOffset + 16 > size)
            return false;
        const std::uint8_t* image = d + e.imageOffset;
        // Bytes 14 and 15 hold the bit count in a 40-byte bitmap header and "DR" in a PNG, so one
        // read tells them apart.
        const std::uint16_t v = ReaderSupport::LittleEndian16(image + 14);
        if (v == kPngMark) {
            if (!checkPngEntry(view, e))
                return false;
            continue;
        }
        // The image's own bit count wins over the directory's; with neither, the entry cannot be
        // judged and the file is refused.
        if (v == 0 && e.bitCount == 0)
            return false;
        if (v != 0)
            e.bitCount = v;
        e.headerSize = ReaderSupport::LittleEndian32(image);
        if (e.imageOffset + 40 <= size && e.headerSize >= 40) {
            const std::uint32_t compression = ReaderSupport::LittleEndian32(image + 16);
            // Separate colour masks follow only a 40-byte header: three or four of 4 bytes each.
            // They push the colour table back, which ColorByteOffset allows for.
            if (e.headerSize == 40 && compression == DibDecoder::kBitFields)
                e.maskBytes = 12;
            else if (e.headerSize == 40 && compression == DibDecoder::kAlphaBitFields)
                e.maskBytes = 16;
            DibDecoder::Header h;
            h.bitCount = static_cast<std::uint16_t>(std::min(e.bitCount, 32));
            h.colorsUsed = ReaderSupport::LittleEndian32(image + 32);
            e.colorCount = e.bitCount <= 8 ? DibDecoder::PaletteEntries(h) : 0;
        }
    }
    m_entries = std::move(entries);
    m_type = type;
    return true;
}

// Returns a position counted from 0, or -1 when a lone entry has no depth. A lone entry is
// otherwise taken whatever its size.
std::int32_t cICOparser::chooseEntry(std::int32_t W, std::int32_t H, std::int32_t D) const
{
    const std::int32_t count = IconCount();
    if (count == 1)
        return m_entries[0].bitCount != 0 ? 0 : -1;
    // Excess size counts once, missing size twice and negative, and the distance in depth is
    // added. For 32 by 32 at 32 bits, a 48 by 48 entry of that depth scores 16 + 16 = 32, a 256 by
    // 256 one 448 and a 16 by 16 one -64, so the 48 wins.
    auto score = [&](const Entry& e) -> std::int64_t {
        // Keeps depths over 32 out of both passes: the score is negative for the first and, made
        // positive, too large for the second.
        if (e.bitCount > 32)
            return -10000;
        const std::int64_t w = Side(e.width), h = Side(e.height);
        const std::int64_t dw = w >= W ? w - W : 2 * (w - W);
        const std::int64_t dh = h >= H ? h - H : 2 * (h - H);
        return dw + dh + std::abs(std::int64_t{D} - e.bitCount);
    };
    // Entries at least as large as asked and nearest to it win; a perfect fit at once.
    std::int64_t best = 10000;
    std::int32_t choice = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        const Entry& e = m_entries[static_cast<std::size_t>(i)];
        if (e.bitCount == 0)
            continue;
        const std::int64_t s = score(e);
        if (s == 0)
            return i;
        if (s > 0 && s < best) {
            best = s;
            choice = i;
        }
    }
    if (choice >= 0)
        return choice;
    // All fall short: the smallest shortfall, counted from the last entry down.
    best = 10000;
    // Strictly smaller is needed to win, so of equal entries the later one in the file stays.
    // Asked for 32 by 32 at 32 bits, a 16 by 16 entry at 32 bits gives 64, while a 24 by 24 one at
    // 8 bits gives 8 + 24 = 32 and wins.
    for (std::int32_t i = count - 1; i >= 0; --i) {
        const Entry& e = m_entries[static_cast<std::size_t>(i)];
        const std::int64_t s = e.bitCount == 0 ? 0 : score(e);
        const std::int64_t s2 = std::abs(s) + std::abs(32 - std::int64_t{e.bitCount});
        if (s2 < best) {
            best = s2;
            choice = i;
        }
    }
    return choice < 0 ? 0 : choice;
}

// Decodes one bitmap entry: colours through DibDecoder, then transparency from the pixels' own
// alpha or else from the mask. The sizes are checked before the host gets any memory.
ImageStatus cICOparser::decodeBitmap(std::span<const std::uint8_t> view, const Entry& e, c32bppDIB& dib) const
{
    // readDirectory has checked only the sum of the sizes, so this entry's own range must be
    // tested before the data is cut out.
    if (e.imageOffset + e.bytesInRes > static_cast<std::int64_t>(view.size()))
        return ImageStatus::Truncated;
    const std::span<const std::uint8_t> data =
        view.subspan(static_cast<std::size_t>(e.imageOffset), static_cast<std::size_t>(e.bytesInRes));
    if (data.size() < 4)
        return ImageStatus::Truncated;
    // A copy of the header with the icon's height (the file counts the mask's rows too) and,
    // where it has none, the directory's bit count.
    const std::uint32_t headerSize = ReaderSupport::LittleEndian32(data.data());
    // The 16 extra bytes leave room for colour masks that follow the header.
    std::vector<std::uint8_t> header(data.begin(), data.begin() + std::min<std::size_t>(data.size(), headerSize + 16));
    const std::int32_t rows = Side(e.height);
    if (header.size() >= 16 && headerSize >= 16) {
        // The height is the 4 bytes at offset 8. A 32-row icon usually stores 64 there, and the
        // decoder must see 32.
        for (int k = 0; k < 4; ++k)
            header[8 + k] = static_cast<std::uint8_t>(std::uint32_t(rows) >> (8 * k));
        if (header[14] == 0 && header[15] == 0) {
            header[14] = static_cast<std::uint8_t>(e.bitCount);
            header[15] = static_cast<std::uint8_t>(e.bitCount >> 8);
        }
    } else if (header.size() >= 8 && headerSize == 12) {
        // The 12-byte header form keeps its height in 2 bytes at offset 6.
        header[6] = static_cast<std::uint8_t>(rows);
        header[7] = static_cast<std::uint8_t>(rows >> 8);
    }
    DibDecoder::Header h;
    if (const ImageStatus s = DibDecoder::ReadHeader(header, h); s != ImageStatus::Ok)
        return s;
    if (h.width < 1)
        return ImageStatus::BadHeader;
    if (std::int64_t{h.width} * rows > m_limits.maxPixels)
        return ImageStatus::TooLarge;
    const std::int64_t paletteAt = std::int64_t{h.size} + h.maskBytesAfterHeader;
    const std::int64_t paletteBytes = std::int64_t{DibDecoder::PaletteEntries(h)} * h.paletteEntryBytes;
    if (paletteAt + paletteBytes > static_cast<std::int64_t>(data.size()))
        return ImageStatus::Truncated;
    // One bit a pixel, with rows padded to 4 bytes: 32 by 32 needs 128 bytes, and a width of 33
    // takes 8 bytes a row. The mask is taken from the end of the entry, not from behind the
    // pixels.
    const std::int64_t maskBytes = modParsers::AlignedRowBytes(1, h.width) * rows;
    const std::span<const std::uint8_t> mask =
        maskBytes <= static_cast<std::int64_t>(data.size()) ? data.last(static_cast<std::size_t>(maskBytes))
                                                           : std::span<const std::uint8_t>{};
    // Below 32 bits the mask is the only source of transparency, so the entry is refused without
    // it.
    if (h.bitCount != 32 && mask.empty())
        return ImageStatus::Truncated;
    // This span still has the mask at its tail; RequiredBytes tells whether the pixels themselves
    // are complete.
    const std::span<const std::uint8_t> bits = data.subspan(static_cast<std::size_t>(paletteAt + paletteBytes));
    if (static_cast<std::int64_t>(bits.size()) < DibDecoder::RequiredBytes(h, rows))
        return ImageStatus::Truncated;

    if (!dib.InitializeDIB(h.width, rows))
        return ImageStatus::OutOfMemory;
    DibDecoder::AlphaSource alpha;
    const ImageStatus s = DibDecoder::Decode(h, data.subspan(static_cast<std::size_t>(paletteAt),
                                                             static_cast<std::size_t>(paletteBytes)),
                                             bits, rows, dib, alpha);
    if (s != ImageStatus::Ok) {
        dib.DestroyDIB();
        return s;
    }
    std::uint8_t* px = dib.BitsPointer();
    const std::int64_t pixels = std::int64_t{h.width} * rows;
    const bool cursor = m_type == 2;
    bool ownAlpha = false;
    // One alpha byte other than 0 is enough to trust the stored alpha, and the mask is then
    // ignored. All zeros means the file left the channel unused.
    if (h.bitCount == 32) {
        for (std::int64_t i = 0; i < pixels && !ownAlpha; ++i)
            ownAlpha = px[4 * i + 3] != 0;
    }
    if (ownAlpha) {
        modParsers::PremultiplyAlpha({px, static_cast<std::size_t>(pixels) * 4});
        dib.setAlpha(true);
        dib.setImageType(cursor ? c32bppDIB::imgCursorAlpha : c32bppDIB::imgIconAlpha);
        return ImageStatus::Ok;
    }
    // The AND mask: rows bottom-up like the pixels, first pixel in the highest bit; a set bit
    // is transparent. A 32-bit entry without a mask is taken as opaque.
    const std::int64_t stride = modParsers::AlignedRowBytes(1, h.width);
    bool anySet = false;
    for (std::int32_t r = 0; r < rows; ++r) {
        std::uint8_t* row = px + std::int64_t{r} * dib.scanWidth();
        const std::uint8_t* bitsRow = mask.empty() ? nullptr : mask.data() + r * stride;
        for (std::int32_t x = 0; x < h.width; ++x) {
            // The shift picks bits from the left: pixel 10 is in byte 1, shifted by 7 - 2 = 5.
            if (bitsRow && ((bitsRow[x >> 3] >> (7 - (x & 7))) & 1)) {
                // Colour is cleared along with alpha, as premultiplied pixels require.
                std::memset(row + 4 * x, 0, 4);
                anySet = true;
            } else {
                // Needed for 32-bit entries too, since they reach this loop with every alpha byte
                // 0.
                row[4 * x + 3] = 255;
            }
        }
    }
    dib.setAlpha(anySet);
    dib.setImageType(cursor ? c32bppDIB::imgCursor : c32bppDIB::imgIcon);
    return ImageStatus::Ok;
}

// streamLength works both ways: 0 or less asks for everything up to the end, and on return it
// holds the number of bytes actually viewed. It is left alone if the offset is refused.
ImageStatus cICOparser::LoadStream(std::span<const std::uint8_t> inStream, std::int32_t desiredWidth,
                                   std::int32_t desiredHeight, c32bppDIB* cHost, std::int64_t streamOffset,
                                   std::int64_t& streamLength, std::int32_t icoBitDepth)
{
    std::span<const std::uint8_t> view;
    if (!ReaderSupport::View(inStream, streamOffset, streamLength <= 0 ? -1 : streamLength, view))
        return ImageStatus::NotRecognised;
    streamLength = static_cast<std::int64_t>(view.size());
    if (!readDirectory(view))
        return ImageStatus::NotRecognised;
    // Without a host only the directory is wanted, and the query methods can now be used.
    if (!cHost)
        return ImageStatus::Ok;
    cHost->DestroyDIB();
    if (streamLength > m_limits.maxInputBytes)
        return ImageStatus::TooLarge;
    // A missing width or height falls back to 32; the depth is passed on as given.
    const std::int32_t choice =
        chooseEntry(desiredWidth < 1 ? 32 : desiredWidth, desiredHeight < 1 ? 32 : desiredHeight, icoBitDepth);
    if (choice < 0)
        return ImageStatus::NoImageData;
    const Entry& e = m_entries[static_cast<std::size_t>(choice)];
    if (e.planes != 255)
        return decodeBitmap(view, e, *cHost);
    cPNGparser png(m_limits, m_zlibNames);
    // The whole view is passed with the entry's offset and length, so the PNG parser finds the
    // range itself.
    const ImageStatus s = png.LoadStream(view, *cHost, e.imageOffset, e.bytesInRes);
    if (s == ImageStatus::Ok)
        cHost->setImageType(c32bppDIB::imgPNGIcon);
    // The host has already been emptied, so NotRecognised, which promises an untouched bitmap,
    // must not get out from here.
    return s == ImageStatus::NotRecognised ? ImageStatus::BadHeader : s;
}
