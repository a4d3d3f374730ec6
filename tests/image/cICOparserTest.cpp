/*
 * Loads icons and cursors through `cICOparser::LoadStream`, which reads the directory, picks the
 * entry nearest to a wanted size and depth, and decodes it into a bitmap. Fixtures are compared
 * with Qt's reader; other files are put together with `BitmapEntry` and `MakeIcon` so that a
 * single entry, mask or directory field can be changed. Passing a null bitmap reads the directory
 * alone, after which the entry getters answer for indices starting at 1. Faults found in the
 * directory or entry headers give NotRecognised, while faults in decoding the chosen entry have
 * statuses of their own.
 */
#include "ReaderTestSupport.h"
#include "c32bppDIB.h"
#include "cICOparser.h"

#include <gtest/gtest.h>

using namespace ReaderTest;
using PngTest::FirstDifference;

namespace {

// `length` goes in as 0 to mean the whole stream and is written back by the parser, hence a
// variable and not a constant.
Result Load(const Bytes& data, int w, int h, int depth, DecodeLimits limits = {})
{
    c32bppDIB dib;
    std::int64_t length = 0;
    const ImageStatus status = cICOparser(limits).LoadStream(data, w, h, &dib, 0, length, depth);
    return Outcome(status, dib);
}

// A bitmap entry: 40-byte header (height doubled for the mask), the pixels as given (rows
// bottom-up, padded), and the AND mask rows.
Bytes BitmapEntry(int w, int h, int bitCount, const Bytes& pixelRows, const Bytes& maskRows, const Bytes& palette = {})
{
    // The parts must follow in this order, since the mask is found after the pixels and the pixels
    // after the palette. Nothing is padded here: callers pass rows already filled to 4 bytes. A
    // palette entry takes 4 bytes, so the size divided by 4 is the colour count.
    Bytes e = InfoHeader(w, 2 * h, bitCount, 0, static_cast<std::uint32_t>(palette.size() / 4));
    e.insert(e.end(), palette.begin(), palette.end());
    e.insert(e.end(), pixelRows.begin(), pixelRows.end());
    e.insert(e.end(), maskRows.begin(), maskRows.end());
    return e;
}

// Qt leaves the AND mask of 24-bit entries unused; this applies it (set bit: clear pixel).
void ApplyMask(Pixels& p, const Bytes& entryData)
{
    // Mask rows hold one bit a pixel, rounded up to 4 bytes: a width of 32 takes 4 bytes, 33 takes
    // 8.
    const std::size_t stride = ((p.width + 31) / 32) * 4;
    // The mask is located from the end, so the entry's data must stop right after it.
    const std::uint8_t* mask = entryData.data() + entryData.size() - stride * p.height;
    // Mask rows and stored pixels both begin with the bottom row, so r serves both without a flip.
    // The highest bit is the leftmost pixel: x = 9 tests bit 6 of byte 1.
    for (int r = 0; r < p.height; ++r)
        for (int x = 0; x < p.width; ++x)
            if ((mask[r * stride + x / 8] >> (7 - x % 8)) & 1)
                std::fill_n(p.bgra.begin() + (std::size_t(r) * p.width + x) * 4, 4, 0);
}

// The width, height and depth each entry of the icon answers to.
std::vector<std::array<int, 3>> Directory(const Bytes& icon)
{
    cICOparser parser;
    std::int64_t length = 0;
    std::vector<std::array<int, 3>> out;
    // A refused file gives an empty list, which the caller notices by comparing sizes.
    if (parser.LoadStream(icon, 0, 0, nullptr, 0, length, 32) != ImageStatus::Ok)
        return out;
    for (int i = 1; i <= parser.IconCount(); ++i)
        out.push_back({parser.Width(i), parser.Height(i), parser.bitDepth(i)});
    return out;
}

} // namespace

// Every entry of every fixture, chosen by its own size and depth, decodes as Qt decodes it.
TEST(cICOparser, FixturesMatchQt)
{
    struct Case {
        const char* file;
        std::vector<std::array<int, 4>> entries;  // width, height, depth, ImageType
    } cases[] = {
        {"ico-multi32.ico", {{16, 16, 32, 8}, {32, 32, 32, 8}, {48, 48, 32, 8}}},
        {"ico-pal8.ico", {{16, 16, 8, 3}, {32, 32, 8, 3}}},
        {"ico-pal4.ico", {{16, 16, 4, 3}}},
        {"ico-mono.ico", {{16, 16, 1, 3}}},
        {"ico-rgb24.ico", {{32, 32, 24, 3}}},
        {"ico-png.ico", {{16, 16, 32, 8}, {256, 256, 32, 11}}},
        {"cur-32.cur", {{32, 32, 32, 12}}},
        {"cur-pal4.cur", {{16, 16, 4, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = Fixture(c.file);
        const auto directory = Directory(file);
        // Must stop the test on a mismatch, because `directory[i]` is read below for each expected
        // entry.
        ASSERT_EQ(directory.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            SCOPED_TRACE(i);
            const auto [w, h, depth, imageType] = c.entries[i];
            EXPECT_EQ(directory[i], (std::array<int, 3>{w, h, depth}));
            const Result r = Load(file, w, h, depth);
            // Qt takes the entry by its position and the parser by size and depth, so equal pixels
            // also show that the parser chose the right one.
            Pixels reference = DecodeWithQt(file, static_cast<int>(i));
            ASSERT_EQ(r.status, ImageStatus::Ok) << ImageStatusText(r.status);
            ASSERT_TRUE(reference.ok);
            if (depth == 24)
                ApplyMask(reference, IconEntries(file)[i].data);
            EXPECT_EQ(r.pixels.width, w);
            EXPECT_EQ(r.pixels.height, h);
            EXPECT_EQ(r.pixels.bgra, reference.bgra) << FirstDifference(reference.bgra, r.pixels.bgra, w);
            EXPECT_EQ(r.imageType, imageType);
            EXPECT_TRUE(r.alpha);  // every fixture has clear corners
        }
    }
}

TEST(cICOparser, ChoosesTheEntryThatFitsBest)
{
    const auto big = IconEntries(Fixture("ico-multi32.ico"));   // 16, 32, 48 at 32 bits
    const auto pal = IconEntries(Fixture("ico-pal8.ico"));      // 16, 32 at 8 bits
    const Bytes sizes = MakeIcon(1, big);
    const Bytes depths = MakeIcon(1, {big[1], pal[1]});         // 32 x 32 at 32 and at 8 bits
    const Bytes twins = MakeIcon(1, {pal[1], big[1], big[1]});
    struct Case {
        const char* what;
        // A reference, so the icon has to be a named local that outlives the array.
        const Bytes& icon;
        int w, h, depth;
        int width, bits;  // of the entry expected
    } cases[] = {
        {"24 x 24 takes the next larger", sizes, 24, 24, 32, 32, 32},
        {"64 x 64 takes the largest", sizes, 64, 64, 32, 48, 32},
        {"16 x 16 fits at once", sizes, 16, 16, 32, 16, 32},
        {"0 asks for 32", sizes, 0, 0, 32, 32, 32},
        {"the asked depth fits at once", depths, 32, 32, 8, 32, 8},
        {"the nearer depth", depths, 32, 32, 24, 32, 32},
        {"same size and depth: the first", twins, 32, 32, 32, 32, 32},
    };
    // Size is settled first, then depth. For 24 bits the entry of 32 bits is 8 away and the one of
    // 8 bits is 16 away, so the former wins.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = Load(c.icon, c.w, c.h, c.depth);
        ASSERT_EQ(r.status, ImageStatus::Ok);
        EXPECT_EQ(r.pixels.width, c.width);
        // The width alone cannot tell the two entries of `depths` apart; the image type can, as
        // only the 32-bit one loads as imgIconAlpha.
        EXPECT_EQ(r.imageType, c.bits == 32 ? c32bppDIB::imgIconAlpha : c32bppDIB::imgIcon);
    }
    // Of two equal entries the first is decoded: make the second differ and check.
    auto entries = std::vector<IconEntry>{big[1], big[1]};
    // Starting at byte 40 keeps the bitmap header, so both entries still match the request equally
    // and differ only in pixels and mask.
    std::fill(entries[1].data.begin() + 40, entries[1].data.end(), 0xFF);
    const Result first = Load(MakeIcon(1, entries), 32, 32, 32);
    EXPECT_EQ(first.pixels.bgra, Load(MakeIcon(1, {big[1]}), 32, 32, 32).pixels.bgra);
}

TEST(cICOparser, EntryPropertiesAndDirectoryOnly)
{
    const Bytes icon = Fixture("ico-png.ico");
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(5, 5));
    cICOparser parser;
    std::int64_t length = 0;
    EXPECT_EQ(parser.LoadStream(icon, 0, 0, nullptr, 0, length, 32), ImageStatus::Ok);
    // The 0 passed in has been replaced by the number of bytes in the stream.
    EXPECT_EQ(length, static_cast<std::int64_t>(icon.size()));
    EXPECT_EQ(dib.Width(), 5);
    EXPECT_EQ(parser.IconCount(), 2);
    // A directory stores a width in one byte, where 0 stands for 256.
    EXPECT_EQ(parser.Width(2), 256);
    EXPECT_EQ(parser.Height(2), 256);
    EXPECT_TRUE(parser.IsIconPNG(2));
    EXPECT_FALSE(parser.IsIconPNG(1));
    // An index past the last entry gives 0 and no failure.
    EXPECT_EQ(parser.Width(3), 0);
    EXPECT_EQ(parser.IconType(), 1);

    cICOparser pal;
    length = 0;
    const Bytes pal8 = Fixture("ico-pal8.ico");
    ASSERT_EQ(pal.LoadStream(pal8, 0, 0, nullptr, 0, length, 32), ImageStatus::Ok);
    EXPECT_EQ(pal.ColorCount(1), 256);
    const auto entries = IconEntries(pal8);
    // The file header takes 6 bytes, two directory records 16 each, the bitmap header 40 and the
    // palette 256 * 4, so the first pixels are at 1102.
    EXPECT_EQ(pal.ColorByteOffset(1), 6 + 32 + 40 + 1024);
    EXPECT_EQ(pal.ColorByteOffset(2), 6 + 32 + static_cast<std::int64_t>(entries[0].data.size()) + 40 + 1024);
}

TEST(cICOparser, TransparencyOfBitmapEntries)
{
    // 2 x 1 at 32 bits: white at alpha 128 and black at alpha 0.
    const Bytes pixels32 = {255, 255, 255, 128, 10, 20, 30, 0};
    // One mask row of 2 pixels still takes 4 bytes. No bit is set, so alpha alone decides here.
    const Bytes noMask(4, 0);
    const Result alpha = Load(MakeIcon(1, {{2, 1, 32, BitmapEntry(2, 1, 32, pixels32, noMask)}}), 2, 1, 32);
    ASSERT_EQ(alpha.status, ImageStatus::Ok);
    // White at alpha 128 is premultiplied to 255 * 128 / 255 = 128. The colour 10, 20, 30 under
    // alpha 0 is dropped to zero.
    EXPECT_EQ(alpha.pixels.bgra, (Bytes{128, 128, 128, 128, 0, 0, 0, 0}));
    EXPECT_EQ(alpha.imageType, c32bppDIB::imgIconAlpha);

    // All alpha 0: the mask decides, as the system draws such icons.
    const Bytes zeroAlpha = {1, 2, 3, 0, 4, 5, 6, 0};
    // Bit 7 of the first byte belongs to the left pixel, so 0x40 masks the second one.
    const Bytes secondMasked = {0x40, 0, 0, 0};
    const Result masked = Load(MakeIcon(2, {{2, 1, 32, BitmapEntry(2, 1, 32, zeroAlpha, secondMasked)}}), 2, 1, 32);
    EXPECT_EQ(masked.pixels.bgra, (Bytes{1, 2, 3, 255, 0, 0, 0, 0}));
    EXPECT_EQ(masked.imageType, c32bppDIB::imgCursor);

    // 4 bits, no mask bit set: opaque, Alpha false.
    Bytes palette;
    // Written low byte first, so index 0 is blue and index 1 is green.
    Put32(palette, 0x0000FF);
    Put32(palette, 0x00FF00);
    const Bytes four = {0x01, 0x00, 0, 0, 0x10, 0x00, 0, 0};  // 2 x 2: (0, 1) over (1, 0)... rows bottom-up
    const Result opaque = Load(MakeIcon(1, {{2, 2, 4, BitmapEntry(2, 2, 4, four, Bytes(8, 0), palette)}}), 2, 2, 4);
    ASSERT_EQ(opaque.status, ImageStatus::Ok);
    EXPECT_FALSE(opaque.alpha);
    EXPECT_EQ(opaque.imageType, c32bppDIB::imgIcon);
    // The bottom row 0x01 gives blue, green and the top row 0x10 gives green, blue. A half-byte
    // order swapped by mistake would exchange the colours in both rows.
    EXPECT_EQ(opaque.pixels.bgra, (Bytes{255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255}));

    // A non-square entry of 16 x 32.
    const Result tall = Load(MakeIcon(1, {{16, 32, 32, BitmapEntry(16, 32, 32, Bytes(16 * 32 * 4, 200), Bytes(4 * 32, 0))}}), 16, 32, 32);
    // The entry's header says 64 for the height, twice 32, so a reader that forgot the mask half
    // would report 64 here.
    ASSERT_EQ(tall.status, ImageStatus::Ok);
    EXPECT_EQ(tall.pixels.width, 16);
    EXPECT_EQ(tall.pixels.height, 32);
}

TEST(cICOparser, RefusesBadDirectoriesAndEntries)
{
    const Bytes good = Fixture("ico-pal8.ico");
    auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) { return Patched(good, at, bytes); };
    const auto entries = IconEntries(good);
    // Even though another entry is intact, one entry that is neither a PNG nor a bitmap header
    // makes the whole file unrecognised.
    IconEntry brokenPng = entries[1];
    brokenPng.data = {137, 80, 78, 71, 13, 10, 0, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1};  // signature damaged
    brokenPng.data.resize(40, 0);
    IconEntry noDepth = entries[0];
    // The depth is held both in the directory record and in the bitmap header at byte 14. Both
    // must be cleared, or the other could still supply it.
    noDepth.bitCount = 0;
    noDepth.data[14] = 0;
    IconEntry cut = entries[0];
    // 200 bytes keep the 40-byte header but end inside the 1024-byte palette. The directory
    // therefore passes and only decoding fails, which gives Truncated and not NotRecognised.
    cut.data.resize(200);
    // In the patched file the type is at 2 and the count at 4. The first record starts at 6, with
    // its data size at +8 and its data offset at +12. The last case sets the pixel limit one below
    // the 32 * 32 = 1024 pixels needed.
    const Refusal cases[] = {
        {"reserved word not 0", with(0, {1}), {}, ImageStatus::NotRecognised},
        {"type 3", with(2, {3}), {}, ImageStatus::NotRecognised},
        {"no entries", with(4, {0, 0}), {}, ImageStatus::NotRecognised},
        {"directory past the end", with(4, {0xFF, 0x7F}), {}, ImageStatus::NotRecognised},
        {"resources past the end", with(6 + 8, {0xFF, 0xFF, 0, 0}), {}, ImageStatus::NotRecognised},
        {"entry header past the end", with(6 + 12, {0xFF, 0xFF, 0, 0}), {}, ImageStatus::NotRecognised},
        {"cut short", Bytes(good.begin(), good.end() - 10), {}, ImageStatus::NotRecognised},
        {"broken PNG after a good entry", MakeIcon(1, {entries[0], brokenPng}), {}, ImageStatus::NotRecognised},
        {"bitmap entry without any bit count", MakeIcon(1, {noDepth}), {}, ImageStatus::NotRecognised},
        {"chosen entry's data cut", MakeIcon(1, {cut}), {}, ImageStatus::Truncated},
        {"entry wider than the limit", MakeIcon(1, {entries[1]}), {32 * 32 - 1, 1 << 20}, ImageStatus::TooLarge},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefusal(c.status, [&](c32bppDIB& dib) {
            std::int64_t length = 0;
            return cICOparser(c.limits).LoadStream(c.data, 32, 32, &dib, 0, length, 32);
        });
    }
}

TEST(cICOparser, LoadingTwiceGivesTheSamePictureAndLeavesTheBytes)
{
    // The parser gets the caller's own bytes, so a decoder that worked in place would show up in
    // the comparison with `copy`.
    const Bytes icon = Fixture("ico-multi32.ico");
    const Bytes copy = icon;
    const Result a = Load(icon, 48, 48, 32);
    const Result b = Load(icon, 48, 48, 32);
    EXPECT_EQ(a.pixels.bgra, b.pixels.bgra);
    EXPECT_EQ(icon, copy);
}
