/*
 * Runs GIF bytes through `cGIFparser::LoadStream` into a fresh bitmap and checks status, size,
 * pixels, alpha flag and image type. The expected picture comes from giflib by way of
 * `GifReference`, or is written out by hand where the stream is damaged or ends early. `Ramp` and
 * `Pattern` build the pictures that `GifReference::Encode` turns into files, so a test can vary
 * one property at a time. Indices run from the top row down, while result pixels are stored bottom
 * row first, which the offsets in the tests allow for.
 */
#include "GifReference.h"
#include "ReaderTestSupport.h"
#include "c32bppDIB.h"
#include "cGIFparser.h"

#include <gtest/gtest.h>

using namespace ReaderTest;
using PngTest::FirstDifference;

namespace {

Result Load(const Bytes& data, DecodeLimits limits = {})
{
    c32bppDIB dib;
    const ImageStatus status = cGIFparser(limits).LoadStream(data, dib);
    return Outcome(status, dib);
}

// An ASSERT failing here leaves only this helper; the calling test goes on, so its SCOPED_TRACE is
// what names the input. The alpha flag is expected as soon as the frame has a transparent index,
// which is negative when there is none.
void ExpectSameAsGiflib(const Bytes& gif)
{
    const GifReference::Frame frame = GifReference::DecodeFirst(gif);
    ASSERT_TRUE(frame.ok);
    const Result r = Load(gif);
    ASSERT_EQ(r.status, ImageStatus::Ok) << ImageStatusText(r.status);
    EXPECT_EQ(r.pixels.width, frame.width);
    EXPECT_EQ(r.pixels.height, frame.height);
    const Bytes expected = GifReference::ToBgra(frame);
    EXPECT_EQ(r.pixels.bgra, expected) << FirstDifference(expected, r.pixels.bgra, frame.width);
    EXPECT_EQ(r.alpha, frame.transparent >= 0);
    EXPECT_EQ(r.imageType, c32bppDIB::imgGIF);
}

// Red and blue wrap at 256 but green falls by one per entry, so up to 256 entries stay distinct.
// Entry 7 is (259 - 256 = 3, 248, 35).
Bytes Ramp(int entries)
{
    Bytes p;
    for (int i = 0; i < entries; ++i)
        p.insert(p.end(), {static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 5)});
    return p;
}

// A picture of `w` x `h` pixels whose indices make a pattern with every entry used.
GifReference::Picture Pattern(int w, int h, int entries)
{
    GifReference::Picture p;
    p.screenWidth = w;
    p.screenHeight = h;
    p.globalPalette = Ramp(entries);
    p.width = w;
    p.height = h;
    // Row by row from the top, so pixel (x, y) lands at y * w + x. With 4 entries, pixel (2, 1)
    // gets (14 + 3 + 2) % 4 = 3.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.indices.push_back(static_cast<std::uint8_t>((x * 7 + y * 3 + x * y) % entries));
    return p;
}

} // namespace

TEST(cGIFparser, FixturesMatchGiflib)
{
    for (const char* file : {"gif-photo.gif", "gif-noise.gif", "gif-transparent.gif", "gif-interlaced.gif",
                             "gif-grey-interlaced.gif"}) {
        SCOPED_TRACE(file);
        ExpectSameAsGiflib(Fixture(file));
    }
}

// The first frame at its own size; where it lies on the logical screen does not count.
TEST(cGIFparser, FirstFrameAtItsOwnSize)
{
    const Bytes gif = Fixture("gif-offset.gif");
    ExpectSameAsGiflib(gif);
    const Result r = Load(gif);
    EXPECT_EQ(r.pixels.width, 9);
    EXPECT_EQ(r.pixels.height, 7);
    EXPECT_FALSE(r.alpha);
}

// Pictures made with giflib's encoder: every interlace pass pattern, code sizes from 2 to 8,
// local colour tables, transparency.
TEST(cGIFparser, EncodedVariantsMatchGiflib)
{
    // Interlacing stores rows 0, 8, ... first, then 4, 12, ..., then 2, 6, ..., then the odd rows.
    // Height 1 has the first pass only, 2 adds the last, 3 the third, 5 the second, and 9 gives
    // the first pass a second row.
    for (int h = 1; h <= 10; ++h) {
        SCOPED_TRACE("interlaced height " + std::to_string(h));
        GifReference::Picture p = Pattern(5, h, 4);
        p.interlace = true;
        ExpectSameAsGiflib(GifReference::Encode(p));
    }
    for (int entries : {2, 4, 8, 16, 32, 64, 128, 256}) {
        SCOPED_TRACE("entries " + std::to_string(entries));
        ExpectSameAsGiflib(GifReference::Encode(Pattern(97, 61, entries)));
    }
    GifReference::Picture local = Pattern(20, 9, 16);
    // The indices reach 15, so a global table of 2 entries cannot serve them; only the local one
    // gives the right colours.
    local.globalPalette = Ramp(2);
    local.localPalette = Ramp(16);
    // This reverses bytes, not entries, so the channels swap too: entry 15 of the ramp, (43, 240,
    // 75), becomes entry 0 as (75, 240, 43).
    std::reverse(local.localPalette.begin(), local.localPalette.end());
    local.before = {GifReference::GraphicControl(3)};
    local.left = 4;
    local.top = 2;
    local.screenWidth = 40;
    local.screenHeight = 30;
    ExpectSameAsGiflib(GifReference::Encode(local));
    // The local table is the one in force, with its transparent index.
    const Result r = Load(GifReference::Encode(local));
    std::int32_t alpha = 0;
    c32bppDIB dib;
    cGIFparser().LoadStream(GifReference::Encode(local), dib);
    // Pixel (0, 0) is the top left one with index 0, which is not the transparent 3. Red is in the
    // low byte: 75, 240, 43 gives 0x2BF04B. The bottom left pixel would have index 24 % 16 = 8.
    EXPECT_EQ(dib.GetPixel(0, 0, alpha, true), local.localPalette[0] | (local.localPalette[1] << 8) | (local.localPalette[2] << 16));
    EXPECT_TRUE(r.alpha);
}

TEST(cGIFparser, SignatureInAnyCaseAndBlocksBeforeThePicture)
{
    GifReference::Picture p = Pattern(6, 4, 4);
    // A comment, an application extension, then two graphic controls: the second counts.
    p.before = {{0xFE, {Bytes{'h', 'i'}}},
                {0xFF, {Bytes{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, Bytes{1, 0, 0}}},
                GifReference::GraphicControl(1),
                GifReference::GraphicControl(2)};
    Bytes gif = GifReference::Encode(p);
    std::copy_n("GIF89A", 6, gif.begin());
    const Result r = Load(gif);
    ASSERT_EQ(r.status, ImageStatus::Ok);
    // The same picture without a graphic control, so it supplies the opaque colour to expect at
    // each position.
    const Result plain = Load(GifReference::Encode(Pattern(6, 4, 4)));
    // Index 2 is clear, index 1 keeps its colour.
    for (std::size_t i = 0; i < p.indices.size(); ++i) {
        const std::size_t y = i / 6, x = i % 6;
        // Index i counts from the top, the stored rows from the bottom. For i = 7, x and y are 1
        // and the pixel starts at ((3 - 1) * 6 + 1) * 4 = 52.
        const std::size_t at = ((3 - y) * 6 + x) * 4;
        const Bytes got(r.pixels.bgra.begin() + at, r.pixels.bgra.begin() + at + 4);
        const Bytes opaque(plain.pixels.bgra.begin() + at, plain.pixels.bgra.begin() + at + 4);
        EXPECT_EQ(got, p.indices[i] == 2 ? Bytes(4, 0) : opaque) << i;
    }
    EXPECT_TRUE(r.alpha);
}

TEST(cGIFparser, DataEndingBeforeTheLastPixelLeavesTheRestClear)
{
    // 4 x 2 pixels, a table of red and blue, code size 2: clear, 0, 1, 0, end (3 pixels).
    const Bytes gif = {'G', 'I', 'F', '8', '7', 'a', 4, 0, 2, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255,
                       ',', 0, 0, 0, 0, 4, 0, 2, 0, 0, 2, 2, 0x44, 0x50, 0, ';'};
    // Codes are packed low bit first: 0x44, 0x50 read three bits at a time give 4 (clear), 0, 1, 0
    // and 5 (end).
    const Result r = Load(gif);
    ASSERT_EQ(r.status, ImageStatus::Ok);
    const Bytes red = {0, 0, 255, 255}, blue = {255, 0, 0, 255};
    // The first 16 bytes are the bottom row, which gets no data and stays zero, as does the fourth
    // pixel of the top row at byte 28.
    Bytes expected(32, 0);
    std::copy(red.begin(), red.end(), expected.begin() + 16);  // top row: red, blue, red
    std::copy(blue.begin(), blue.end(), expected.begin() + 20);
    std::copy(red.begin(), red.end(), expected.begin() + 24);
    EXPECT_EQ(r.pixels.bgra, expected);
    EXPECT_TRUE(r.alpha);
}

TEST(cGIFparser, RefusesBadData)
{
    const Bytes good = GifReference::Encode(Pattern(8, 8, 16));
    // 6 signature bytes and 7 of screen descriptor come before 16 entries of 3 bytes. From the
    // separator at this offset, the width is at +5, the code size at +10 and the first data byte
    // at +12.
    const std::size_t descriptor = 13 + 48;  // after the global table
    auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) { return Patched(good, at, bytes); };
    Bytes noTable = good;
    // The flag and the 48 table bytes must go together, or the table would be read as blocks.
    noTable[10] &= 0x7F;
    noTable.erase(noTable.begin() + 13, noTable.begin() + 13 + 48);
    Bytes damaged = good;
    // With 16 entries the codes start 5 bits wide, so the first one becomes 31, while only 0 to 17
    // exist at that point.
    damaged[descriptor + 12] = 0xFF;  // first codes of the data: past the table
    damaged[descriptor + 13] = 0xFF;
    const Refusal cases[] = {
        {"no colour table at all", noTable, {}, ImageStatus::NotRecognised},
        {"trailer before any picture", [&] { Bytes b(good.begin(), good.begin() + descriptor); b.push_back(';'); return b; }(), {}, ImageStatus::NotRecognised},
        {"cut inside the picture data", Bytes(good.begin(), good.end() - 6), {}, ImageStatus::Truncated},
        {"cut inside the colour table", Bytes(good.begin(), good.begin() + 30), {}, ImageStatus::Truncated},
        {"cut inside the screen descriptor", Bytes(good.begin(), good.begin() + 9), {}, ImageStatus::Truncated},
        {"code size 9", with(descriptor + 10, {9}), {}, ImageStatus::BadHeader},
        {"width 0", with(descriptor + 5, {0, 0}), {}, ImageStatus::BadHeader},
        {"codes past the table", damaged, {}, ImageStatus::BadScanlines},
        {"65535 x 65535 pixels", with(descriptor + 5, {0xFF, 0xFF, 0xFF, 0xFF}), {}, ImageStatus::TooLarge},
        {"over the input limit", good, {1 << 20, 50}, ImageStatus::TooLarge},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefusal(c.status, [&](c32bppDIB& dib) { return cGIFparser(c.limits).LoadStream(c.data, dib); });
    }
    // 13 bytes make a full signature and screen descriptor, so it is the version 88a that is
    // refused, not the length.
    c32bppDIB dib;
    EXPECT_EQ(cGIFparser().LoadStream(Bytes{'G', 'I', 'F', '8', '8', 'a', 0, 0, 0, 0, 0, 0, 0}, dib),
              ImageStatus::NotRecognised);
}
