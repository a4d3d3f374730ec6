#include "ReaderTestSupport.h"
#include "c32bppDIB.h"
#include "cBMPparser.h"

#include <array>
#include <gtest/gtest.h>

using namespace ReaderTest;
using PngTest::FirstDifference;

namespace {

Result Load(const Bytes& data, DecodeLimits limits = {}, std::int64_t offset = 0, std::int64_t length = -1)
{
    c32bppDIB dib;
    const ImageStatus status = cBMPparser(limits).LoadStream(data, dib, offset, length);
    return Outcome(status, dib);
}

// Rows of a 32-bit picture, bottom row first, from top-down rows of (b, g, r, a) pixels.
Bytes Bits32(const std::vector<std::vector<std::uint32_t>>& topDown)
{
    Bytes bits;
    for (auto row = topDown.rbegin(); row != topDown.rend(); ++row)
        for (std::uint32_t p : *row)
            Put32(bits, p);
    return bits;
}

// Turns a bottom-up BMP file of a 40-byte header and no colour table into its top-down form.
Bytes TopDown(const Bytes& bmp, std::int32_t rowBytes)
{
    const std::uint32_t offset = bmp[10] | (bmp[11] << 8) | (bmp[12] << 16) | (std::uint32_t(bmp[13]) << 24);
    Bytes out(bmp.begin(), bmp.begin() + offset);
    const std::int32_t height = out[22] | (out[23] << 8);
    const std::uint32_t negative = static_cast<std::uint32_t>(-height);
    for (int k = 0; k < 4; ++k)
        out[22 + k] = static_cast<std::uint8_t>(negative >> (8 * k));
    for (std::int32_t r = height - 1; r >= 0; --r)
        out.insert(out.end(), bmp.begin() + offset + r * rowBytes, bmp.begin() + offset + (r + 1) * rowBytes);
    return out;
}

Bytes Palette(std::initializer_list<std::uint32_t> rgb)
{
    Bytes p;
    for (std::uint32_t c : rgb)
        Put32(p, c);  // blue, green, red, 0
    return p;
}

} // namespace

// Every depth and compression the independent tool writes decodes as Qt's reader decodes it
// (its bit fields widened by repeating their bits, see DecodeWithQt).
TEST(cBMPparser, FixturesMatchQt)
{
    struct Case {
        const char* file;
        std::int32_t imageType;
        std::array<int, 4> fieldBits;
    } cases[] = {
        {"bmp-pal1.bmp", 1, {}},     {"bmp-pal4.bmp", 1, {}},           {"bmp-pal8.bmp", 1, {}},
        {"bmp-rle8.bmp", 1, {}},     {"bmp-rgb24.bmp", 1, {}},          {"bmp-rgb24v5.bmp", 1, {}},
        {"bmp-os2.bmp", 1, {}},      {"bmp-argb8888.bmp", 6, {}},       {"bmp-rgb555.bmp", 1, {5, 5, 5, 0}},
        {"bmp-rgb565.bmp", 1, {5, 6, 5, 0}}, {"bmp-argb1555.bmp", 6, {5, 5, 5, 1}},
        {"bmp-argb4444.bmp", 6, {4, 4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = Fixture(c.file);
        const Result r = Load(file);
        const Pixels reference = DecodeWithQt(file, 0, c.fieldBits);
        ASSERT_EQ(r.status, ImageStatus::Ok) << ImageStatusText(r.status);
        ASSERT_TRUE(reference.ok);
        EXPECT_EQ(r.pixels.width, reference.width);
        EXPECT_EQ(r.pixels.height, reference.height);
        EXPECT_EQ(r.pixels.bgra, reference.bgra) << FirstDifference(reference.bgra, r.pixels.bgra, reference.width);
        EXPECT_EQ(r.imageType, c.imageType);
        EXPECT_EQ(r.alpha, c.imageType != 1);
    }
}

TEST(cBMPparser, TopDownRowsAndOffsetInAnArray)
{
    const Bytes bottomUp = Fixture("bmp-rgb24.bmp");
    const Bytes topDown = TopDown(bottomUp, 72);  // 23 pixels of 3 bytes, padded to 72
    const Result a = Load(bottomUp);
    const Result b = Load(topDown);
    ASSERT_EQ(b.status, ImageStatus::Ok);
    EXPECT_EQ(b.pixels.bgra, a.pixels.bgra);

    // The same picture 100 bytes into an array, with bytes after it that are not its own.
    Bytes array(100, 0xEE);
    array.insert(array.end(), topDown.begin(), topDown.end());
    array.insert(array.end(), 50, 0xEE);
    const Result c = Load(array, {}, 100, static_cast<std::int64_t>(topDown.size()));
    ASSERT_EQ(c.status, ImageStatus::Ok);
    EXPECT_EQ(c.pixels.bgra, a.pixels.bgra);
    // Its pixel data runs past a length that cuts the last pixel: not read (a missing row\n    // padding is allowed).
    EXPECT_EQ(Load(array, {}, 100, static_cast<std::int64_t>(topDown.size()) - 4).status, ImageStatus::Truncated);
}

// 32-bit pixels without bit fields keep their alpha in the form the classification finds.
TEST(cBMPparser, ThirtyTwoBitAlphaKinds)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, one row
        std::vector<std::uint32_t> stored;
        std::int32_t imageType;
        bool alpha;
    } cases[] = {
        {"all alpha 0 loads opaque", {0x00C86432, 0x000A141E}, {0xFFC86432, 0xFF0A141E}, 1, false},
        {"straight alpha is premultiplied", {0x80C86432, 0xFF0A141E}, {0x80643219, 0xFF0A141E}, 6, true},
        {"premultiplied alpha stays", {0x80402010, 0xFF0A141E}, {0x80402010, 0xFF0A141E}, 7, true},
        {"clear pixel with colour is straight", {0x00FFFFFF, 0x80808080}, {0x00000000, 0x80404040}, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = Load(MakeBmp(InfoHeader(2, 1, 32), Bits32({c.pixels})));
        ASSERT_EQ(r.status, ImageStatus::Ok);
        EXPECT_EQ(r.pixels.bgra, Bits32({c.stored}));
        EXPECT_EQ(r.imageType, c.imageType);
        EXPECT_EQ(r.alpha, c.alpha);
    }
}

// Hand-made RLE data with runs, odd single-pixel runs, a move, line ends and a skipped row.
TEST(cBMPparser, RunLengthFormsMatchQt)
{
    Bytes palette;
    for (std::uint32_t i = 0; i < 16; ++i)
        Put32(palette, (i * 0x10u) | ((255 - i * 0x10u) << 8) | ((i * 7u) << 16));
    const Bytes rle8 = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0,  // row 0: 1 1 1 2 3 4, one pixel left out
                        7, 5, 0, 0,                    // row 1: a whole row
                        0, 2, 3, 1,                    // move 3 right, 1 up: row 2 skipped
                        2, 6, 0, 0, 0, 1};             // row 3 from x 3; end of bitmap
    const Bytes rle4 = {4, 0x12, 0, 3, 0x34, 0x50, 0, 0,  // 1 2 1 2 3 4 5
                        7, 0xAB, 0, 0,                    // a b a b a b a
                        0, 2, 2, 0, 3, 0xCD, 0, 0,        // move 2 right: c d c
                        0, 5, 0x12, 0x34, 0x50, 0, 0, 1}; // 1 2 3 4 5
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"RLE8", MakeBmp([&] { Bytes d = InfoHeader(7, 4, 8, 1, 16, 22); d.insert(d.end(), palette.begin(), palette.end()); return d; }(), rle8)},
        {"RLE4", MakeBmp([&] { Bytes d = InfoHeader(7, 4, 4, 2, 16, 28); d.insert(d.end(), palette.begin(), palette.end()); return d; }(), rle4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = Load(c.file);
        const Pixels reference = DecodeWithQt(c.file);
        ASSERT_EQ(r.status, ImageStatus::Ok);
        ASSERT_TRUE(reference.ok);
        EXPECT_EQ(r.pixels.bgra, reference.bgra) << FirstDifference(reference.bgra, r.pixels.bgra, 7);
        // Skipped pixels are transparent.
        EXPECT_TRUE(r.alpha);
        EXPECT_EQ(r.imageType, c32bppDIB::imgBitmapPremultiplied);
    }
}

TEST(cBMPparser, ShortColourTableGivesBlackPastItsEnd)
{
    Bytes dib = InfoHeader(3, 1, 8, 0, 2);
    const Bytes palette = Palette({0x102030, 0x405060});
    dib.insert(dib.end(), palette.begin(), palette.end());
    const Result r = Load(MakeBmp(dib, {1, 0, 200, 0}));
    ASSERT_EQ(r.status, ImageStatus::Ok);
    EXPECT_EQ(r.pixels.bgra, (Bytes{0x60, 0x50, 0x40, 255, 0x30, 0x20, 0x10, 255, 0, 0, 0, 255}));
}

// Pixel data may lack the padding of its last row, and nothing more.
TEST(cBMPparser, OnlyTheLastRowsPaddingMayBeMissing)
{
    // 3 x 2 pixels of 24 bits: rows of 9 bytes padded to 12.
    Bytes bits(24);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<std::uint8_t>(i * 10);
    const Result whole = Load(MakeBmp(InfoHeader(3, 2, 24), bits));
    ASSERT_EQ(whole.status, ImageStatus::Ok);
    for (std::size_t cut = 1; cut <= 3; ++cut) {
        const Result r = Load(MakeBmp(InfoHeader(3, 2, 24), Bytes(bits.begin(), bits.end() - cut)));
        EXPECT_EQ(r.status, ImageStatus::Ok) << cut;
        EXPECT_EQ(r.pixels.bgra, whole.pixels.bgra) << cut;
    }
    SCOPED_TRACE("a byte of the last pixel missing");
    const Bytes short4 = MakeBmp(InfoHeader(3, 2, 24), Bytes(bits.begin(), bits.end() - 4));
    ExpectRefusal(ImageStatus::Truncated, [&](c32bppDIB& dib) { return cBMPparser().LoadStream(short4, dib); });
}

// Damaged, cut and lying headers are refused with the bitmap left empty.
TEST(cBMPparser, RefusesBadData)
{
    const Bytes good = Fixture("bmp-rgb24.bmp");
    auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) { return Patched(good, at, bytes); };
    const Bytes rle = MakeBmp(InfoHeader(4, 3, 8, 1), {4, 1, 0, 0, 4, 1});
    Bytes noMasks = MakeBmp(InfoHeader(2, 2, 16, 3), {});
    const Refusal cases[] = {
        {"pixel data cut", Bytes(good.begin(), good.end() - 100), {}, ImageStatus::Truncated},
        {"file header only", Bytes(good.begin(), good.begin() + 12), {}, ImageStatus::Truncated},
        {"width 0", with(18, {0, 0, 0, 0}), {}, ImageStatus::BadHeader},
        {"negative width", with(18, {0xFF, 0xFF, 0xFF, 0xFF}), {}, ImageStatus::BadHeader},
        {"height 0", with(22, {0, 0, 0, 0}), {}, ImageStatus::BadHeader},
        {"height of -2^31", with(22, {0, 0, 0, 0x80}), {}, ImageStatus::BadHeader},
        {"pixels inside the header", with(10, {20, 0, 0, 0}), {}, ImageStatus::BadHeader},
        {"pixels past the end", with(10, {0, 0, 0, 1}), {}, ImageStatus::Truncated},
        {"unknown header size", with(14, {41, 0, 0, 0}), {}, ImageStatus::BadHeader},
        {"7 bits a pixel", with(28, {7, 0}), {}, ImageStatus::BadHeader},
        {"JPEG inside", with(30, {4, 0, 0, 0}), {}, ImageStatus::BadHeader},
        {"RLE8 with 24 bits", with(30, {1, 0, 0, 0}), {}, ImageStatus::BadHeader},
        {"RLE stops before its last row", rle, {}, ImageStatus::Truncated},
        {"bit-field masks missing", noMasks, {}, ImageStatus::Truncated},
        {"60000 x 60000 pixels", with(18, {0x60, 0xEA, 0, 0, 0x60, 0xEA, 0, 0}), {}, ImageStatus::TooLarge},
        {"over the pixel limit", good, {23 * 17 - 1, 1 << 20}, ImageStatus::TooLarge},
        {"over the input limit", good, {1 << 20, 1000}, ImageStatus::TooLarge},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefusal(c.status, [&](c32bppDIB& dib) { return cBMPparser(c.limits).LoadStream(c.data, dib); });
    }
}

TEST(cBMPparser, NotABitmapLeavesTheBitmapAlone)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(3, 3));
    cBMPparser parser;
    for (const Bytes& data : {Bytes{'B', 'A', 0, 0}, Bytes{'B'}, Bytes{}, Bytes{0xFF, 0xD8, 0xFF, 0xE0}}) {
        EXPECT_EQ(parser.LoadStream(data, dib), ImageStatus::NotRecognised);
        EXPECT_EQ(dib.Width(), 3);
    }
    EXPECT_EQ(parser.LoadStream(Fixture("bmp-pal1.bmp"), dib, 200), ImageStatus::NotRecognised);
}

TEST(cBMPparser, RunsLongerThanTheRowAreCut)
{
    Bytes dib = InfoHeader(3, 2, 8, 1, 2);
    const Bytes palette = Palette({0x0000FF, 0x00FF00});
    dib.insert(dib.end(), palette.begin(), palette.end());
    const Result r = Load(MakeBmp(dib, {9, 1, 0, 0, 3, 0, 0, 1}));
    ASSERT_EQ(r.status, ImageStatus::Ok);
    EXPECT_EQ(r.pixels.bgra, (Bytes{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,  // bottom row: green
                                    255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}));
    EXPECT_FALSE(r.alpha);
    EXPECT_EQ(r.imageType, c32bppDIB::imgBitmap);
}
