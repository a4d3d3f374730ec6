#include "PngScanlines.h"
#include "c32bppDIB.h"

#include <gtest/gtest.h>

using namespace PngScanlines;

namespace {

using Bytes = std::vector<std::uint8_t>;

PngPicture Picture(std::int32_t w, std::int32_t h, std::uint8_t depth, std::uint8_t colorType, std::uint8_t interlace = 0)
{
    PngPicture p;
    p.imgWidth = w;
    p.imgHeight = h;
    p.bitDepth = depth;
    p.colorType = colorType;
    p.interlace = interlace;
    return p;
}

// Decodes `raw` (filter bytes included) into a fresh bitmap; the pixels top row first,
// as blue, green, red, alpha.
std::optional<Bytes> Decode(PngPicture p, Bytes raw)
{
    BuildPalette(p);
    c32bppDIB dib;
    if (!dib.InitializeDIB(p.imgWidth, p.imgHeight))
        return std::nullopt;
    raw.resize(std::max<std::size_t>(raw.size(), static_cast<std::size_t>(CalcInflatedSize(p))), 0);
    if (!DecodeScanlines(p, raw, dib))
        return std::nullopt;
    Bytes top;
    for (int y = 0; y < dib.Height(); ++y) {
        const std::uint8_t* row = dib.BitsPointer() + (dib.Height() - 1 - y) * dib.scanWidth();
        top.insert(top.end(), row, row + dib.scanWidth());
    }
    return top;
}

// The forward filters, to make test data.
std::uint8_t PaethPredictor(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

Bytes Filter(const std::vector<Bytes>& rows, int unit, const std::vector<int>& types)
{
    Bytes out;
    Bytes up(rows[0].size(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Bytes& x = rows[r];
        out.push_back(static_cast<std::uint8_t>(types[r]));
        for (std::size_t i = 0; i < x.size(); ++i) {
            const int a = i >= std::size_t(unit) ? x[i - unit] : 0;
            const int b = up[i];
            const int c = i >= std::size_t(unit) ? up[i - unit] : 0;
            int pred = 0;
            switch (types[r]) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = (a + b) / 2; break;
            case 4: pred = PaethPredictor(a, b, c); break;
            }
            out.push_back(static_cast<std::uint8_t>(x[i] - pred));
        }
        up = x;
    }
    return out;
}

Bytes Opaque(std::initializer_list<int> bgr)
{
    Bytes out;
    const std::vector<int> v(bgr);
    for (std::size_t i = 0; i < v.size(); i += 3)
        out.insert(out.end(), {std::uint8_t(v[i]), std::uint8_t(v[i + 1]), std::uint8_t(v[i + 2]), 255});
    return out;
}

} // namespace

TEST(PngScanlines, InflatedSizeAndPasses)
{
    EXPECT_EQ(CalcInflatedSize(Picture(3, 2, 8, 2)), 2 * (9 + 1));
    EXPECT_EQ(CalcInflatedSize(Picture(9, 3, 1, 0)), 3 * (2 + 1));
    EXPECT_EQ(CalcInflatedSize(Picture(5, 1, 16, 6)), 41);
    // 1 x 1 interlaced: pass 1 has the pixel; passes 2, 4 and 6 have a row but no pixel
    // across and still count one byte each.
    EXPECT_EQ(CalcInflatedSize(Picture(1, 1, 8, 2, 1)), 4 + 3);
    // A size beyond a signed 32-bit number is an overflow.
    EXPECT_EQ(CalcInflatedSize(Picture(1 << 20, 1 << 10, 16, 6)), -1);

    struct Case {
        int pass;
        std::int64_t across, rows;
    } cases[] = {{1, 1, 1}, {2, 0, 1}, {3, 1, 0}, {4, 1, 1}, {5, 2, 1}, {6, 1, 2}, {7, 3, 1}, {8, 3, 3}};
    const PngPicture p = Picture(3, 3, 8, 0, 1);
    for (const Case& c : cases) {
        std::int64_t across, rows;
        PassSize(p, c.pass, across, rows);
        EXPECT_EQ(across, c.across) << "pass " << c.pass;
        EXPECT_EQ(rows, c.rows) << "pass " << c.pass;
    }
}

TEST(PngScanlines, GreyRampsAndPalettes)
{
    struct Case {
        std::uint8_t depth;
        std::vector<int> levels;
    } cases[] = {{1, {0, 255}}, {2, {0, 85, 170, 255}}, {4, {0, 17, 34, 255}}, {8, {0, 1, 2, 255}}};
    for (const Case& c : cases) {
        PngPicture p = Picture(1, 1, c.depth, 0);
        BuildPalette(p);
        ASSERT_EQ(p.palette.size(), 768u);
        const int last = (1 << c.depth) - 1;
        EXPECT_EQ(p.palette[0], c.levels[0]);
        EXPECT_EQ(p.palette[3], c.levels[1]);
        EXPECT_EQ(p.palette[3 * last + 2], c.levels.back());
    }
    // Palette pictures without PLTE: at 1 bit index 1 is white, deeper ones are all black.
    PngPicture one = Picture(1, 1, 1, 3);
    BuildPalette(one);
    EXPECT_EQ(Bytes(one.palette.begin(), one.palette.begin() + 6), (Bytes{0, 0, 0, 255, 255, 255}));
    PngPicture two = Picture(1, 1, 2, 3);
    BuildPalette(two);
    EXPECT_EQ(two.palette, Bytes(768, 0));
    // A PLTE is kept as it is.
    PngPicture withPlte = Picture(1, 1, 8, 3);
    withPlte.palette = {1, 2, 3};
    BuildPalette(withPlte);
    EXPECT_EQ(withPlte.palette, (Bytes{1, 2, 3}));
}

TEST(PngScanlines, EveryFilterOnEveryUnit)
{
    // The same rows under each filter type decode to the same pixels.
    struct Format {
        std::uint8_t depth, colorType;
        int unit;
    } formats[] = {{8, 0, 1}, {8, 4, 2}, {8, 2, 3}, {8, 6, 4}, {16, 2, 6}, {16, 6, 8}, {4, 3, 1}};
    for (const Format& f : formats) {
        const int w = 5, h = 4;
        PngPicture p = Picture(w, h, f.depth, f.colorType);
        if (f.colorType == 3)
            for (int i = 0; i < 16; ++i)
                p.palette.insert(p.palette.end(), {std::uint8_t(i * 16), std::uint8_t(255 - i), std::uint8_t(i)});
        const std::size_t rowBytes = static_cast<std::size_t>(RowBytes(p, w));
        std::vector<Bytes> rows;
        for (int y = 0; y < h; ++y) {
            Bytes row(rowBytes);
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] = static_cast<std::uint8_t>((y * 71 + i * 37 + i * i * 5) & 0xFF);
            rows.push_back(row);
        }
        const auto plain = Decode(p, Filter(rows, f.unit, {0, 0, 0, 0}));
        ASSERT_TRUE(plain) << int(f.colorType) << "/" << int(f.depth);
        for (int type = 1; type <= 4; ++type) {
            const auto filtered = Decode(p, Filter(rows, f.unit, {type, type, type, type}));
            ASSERT_TRUE(filtered);
            EXPECT_EQ(*filtered, *plain) << "filter " << type << ", colour type " << int(f.colorType)
                                         << ", depth " << int(f.depth);
        }
        const auto mixed = Decode(p, Filter(rows, f.unit, {4, 3, 1, 2}));
        EXPECT_EQ(*mixed, *plain);
    }
}

TEST(PngScanlines, UnknownFilterByte)
{
    // Without interlace the row is used as it is; with interlace the picture fails.
    PngPicture p = Picture(2, 3, 8, 0);
    const Bytes raw = {0, 10, 20, 1, 5, 5, 7, 30, 40};
    const auto top = Decode(p, raw);
    ASSERT_TRUE(top);
    EXPECT_EQ(Bytes(top->begin() + 16, top->end()), Opaque({30, 30, 30, 40, 40, 40}));
    EXPECT_EQ(Bytes(top->begin() + 8, top->begin() + 16), Opaque({5, 5, 5, 10, 10, 10}));

    PngPicture i = Picture(1, 1, 8, 0, 1);
    EXPECT_FALSE(Decode(i, {7, 10}));
    EXPECT_TRUE(Decode(i, {4, 10}));
}

TEST(PngScanlines, SamplesAndTransparency)
{
    // 1-bit grey: black and white; 2 bits: four levels; rows start on a fresh byte.
    EXPECT_EQ(Decode(Picture(3, 1, 1, 0), {0, 0b10100000}), Opaque({255, 255, 255, 0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(Decode(Picture(4, 1, 2, 0), {0, 0b00011011}),
              Opaque({0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}));
    EXPECT_EQ(Decode(Picture(2, 1, 4, 0), {0, 0x1F}), Opaque({17, 17, 17, 255, 255, 255}));

    // Grey with a transparent level.
    PngPicture grey = Picture(2, 1, 8, 0);
    grey.transTable = {0, 9};
    grey.transColor = 9;
    EXPECT_EQ(Decode(grey, {0, 9, 10}), (Bytes{0, 0, 0, 0, 10, 10, 10, 255}));

    // Palette with tRNS: entry 0 clear, entry 1 half, entry 2 opaque (table padded).
    PngPicture pal = Picture(3, 1, 8, 3);
    pal.palette = {200, 100, 50, 200, 100, 50, 1, 2, 3};
    pal.transTable = {0, 128};
    pal.transTable.resize(256, 255);
    pal.transColor = 0;
    EXPECT_EQ(Decode(pal, {0, 0, 1, 2}), (Bytes{0, 0, 0, 0, 25, 50, 100, 128, 3, 2, 1, 255}));

    // An index with no palette entry fails the picture.
    PngPicture shortPal = Picture(2, 1, 8, 3);
    shortPal.palette = {1, 2, 3};
    EXPECT_FALSE(Decode(shortPal, {0, 0, 1}));
    // Palette pictures without PLTE: 1 bit index 1 white.
    EXPECT_EQ(Decode(Picture(2, 1, 1, 3), {0, 0b01000000}), Opaque({0, 0, 0, 255, 255, 255}));

    // RGB with a transparent colour: only exact matches become clear.
    PngPicture rgb = Picture(2, 1, 8, 2);
    rgb.transColor = (10 << 16) | (20 << 8) | 30;
    EXPECT_EQ(Decode(rgb, {0, 10, 20, 30, 10, 20, 31}), (Bytes{0, 0, 0, 0, 31, 20, 10, 255}));

    // 16 bits: high bytes are used, and the transparent colour is matched on whole samples.
    PngPicture rgb16 = Picture(2, 1, 16, 2);
    rgb16.transTable = {1, 2, 3, 4, 5, 6};
    rgb16.transColor = (2 << 16) | (4 << 8) | 6;
    EXPECT_EQ(Decode(rgb16, {0, 1, 2, 3, 4, 5, 6, 1, 9, 3, 4, 5, 6}), (Bytes{0, 0, 0, 0, 5, 3, 1, 255}));
    PngPicture grey16 = Picture(2, 1, 16, 0);
    grey16.transTable = {7, 8};
    grey16.transColor = 8;
    EXPECT_EQ(Decode(grey16, {0, 7, 8, 7, 9}), (Bytes{0, 0, 0, 0, 7, 7, 7, 255}));

    // 16-bit RGBA takes red, green, blue and alpha from bytes 0, 2, 4 and 6.
    EXPECT_EQ(Decode(Picture(1, 1, 16, 6), {0, 200, 1, 100, 2, 50, 3, 255, 4}), (Bytes{50, 100, 200, 255}));
    EXPECT_EQ(Decode(Picture(1, 1, 16, 6), {0, 200, 1, 100, 2, 50, 3, 128, 4}), (Bytes{25, 50, 100, 128}));
    // Grey with alpha: alpha 0 gives four zero bytes whatever the grey.
    EXPECT_EQ(Decode(Picture(2, 1, 8, 4), {0, 200, 0, 200, 51}), (Bytes{0, 0, 0, 0, 40, 40, 40, 51}));
}

TEST(PngScanlines, InterlacedSmallPictures)
{
    // 3 x 3 grey, interlaced: passes with no pixel across are skipped and no pass overruns.
    PngPicture p = Picture(3, 3, 8, 0, 1);
    // Pass 1: (0,0); pass 3: none (rows 0); pass 4: (2,0); pass 5: (0,2),(2,2);
    // pass 6: (1,0),(1,2); pass 7: row 1: (0,1),(1,1),(2,1).
    const Bytes raw = {0, 1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7, 8, 9};
    const auto top = Decode(p, raw);
    ASSERT_TRUE(top);
    const int expected[9] = {1, 5, 2, 7, 8, 9, 3, 6, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ((*top)[i * 4], expected[i]) << "pixel " << i;
    // 1 x 1 interlaced and a picture one pixel high.
    EXPECT_EQ(Decode(Picture(1, 1, 8, 2, 1), {0, 1, 2, 3}), Opaque({3, 2, 1}));
    EXPECT_TRUE(Decode(Picture(9, 1, 8, 0, 1), Bytes(40, 0)));
}

TEST(PngScanlines, RefusesWhatItCannotDecode)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(2, 2));
    Bytes raw(64, 0);
    EXPECT_FALSE(DecodeScanlines(Picture(2, 2, 4, 2), raw, dib));   // forbidden combination
    EXPECT_FALSE(DecodeScanlines(Picture(2, 2, 16, 3), raw, dib));
    EXPECT_FALSE(DecodeScanlines(Picture(3, 2, 8, 2), raw, dib));   // not the bitmap's size
    Bytes shortData(5, 0);
    EXPECT_FALSE(DecodeScanlines(Picture(2, 2, 8, 6), shortData, dib));
    EXPECT_FALSE(IsAllowedCombination(2, 1));
    EXPECT_FALSE(IsAllowedCombination(6, 4));
    EXPECT_TRUE(IsAllowedCombination(0, 2));
    EXPECT_TRUE(IsAllowedCombination(3, 8));
}
