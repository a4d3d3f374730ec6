/*
 * Tests that drive the PNG writer from end to end. A bitmap is built from a pixel function with
 * Fill, saved to a byte array with Save, and then judged in two ways: as raw chunks taken apart
 * with ChunksOf, Find and FilterBytes, and as pixels decoded again by the own reader and, in
 * several tests, by libpng. Tests share no bitmap or writer, but inside a test a writer keeps its
 * properties from one save to the next, and some checks build on that. The program pngcheck must
 * be on the path, since the tests that call it fail when the shell cannot start it.
 */
#include "PngTestSupport.h"
#include "c32bppDIB.h"
#include "cPNGparser.h"
#include "cPNGwriter.h"

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>
#include <zlib.h>

using namespace PngTest;

namespace {

struct ChunkBytes {
    std::string type;
    Bytes data;
};

// Walks the chunks in file order. The result owns copies of the data, so it stays usable after the
// PNG bytes are gone.
std::vector<ChunkBytes> ChunksOf(const Bytes& png)
{
    std::vector<ChunkBytes> out;
    // The first chunk follows the 8-byte signature. A chunk costs 12 bytes besides its data: 4 of
    // length, 4 of type and 4 of CRC. With fewer than 12 bytes left there is no further chunk, so
    // an empty array gives an empty list.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // PNG numbers are stored high byte first: 00 00 01 02 is 258.
        const std::uint32_t length = (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        out.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                       Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)});
        // The length counts the data alone. An IHDR with 13 bytes of data starts at 8, so the next
        // chunk starts at 8 + 25 = 33.
        at += 12 + length;
    }
    return out;
}

std::vector<std::string> TypesOf(const Bytes& png)
{
    std::vector<std::string> types;
    for (const ChunkBytes& c : ChunksOf(png))
        types.push_back(c.type);
    return types;
}

// Returns the first chunk of that type, or null. The pointer leads into the given vector, so
// callers that read the data keep the vector in a variable of their own; a temporary may only be
// tested for null within the same expression.
const ChunkBytes* Find(const std::vector<ChunkBytes>& chunks, const std::string& type)
{
    for (const ChunkBytes& c : chunks)
        if (c.type == type)
            return &c;
    return nullptr;
}

// The colour type sits at offset 25: 8 bytes of signature, 8 of IHDR length and type, 8 of width
// and height, 1 of bit depth. A file too short to hold it gives -1, which equals no colour type.
int ColorTypeOf(const Bytes& png)
{
    return png.size() > 25 ? png[25] : -1;
}

// The filter byte of every row of the image data.
std::vector<int> FilterBytes(const Bytes& png, std::size_t rowBytes, std::size_t rows)
{
    const auto chunks = ChunksOf(png);
    const ChunkBytes* idat = Find(chunks, "IDAT");
    // Each row is stored as one filter byte followed by its samples, hence the + 1. The caller
    // gives rowBytes for the colour type it expects: 40 pixels are 120 bytes as true colour, 40 as
    // grey or palette indexes.
    Bytes raw((rowBytes + 1) * rows);
    uLongf length = raw.size();
    std::vector<int> out;
    // The whole image data is expected in a single IDAT chunk. If it is absent or does not inflate
    // into the buffer, the list stays empty, which differs from the list of 30 entries a caller
    // compares it with.
    if (!idat || uncompress(raw.data(), &length, idat->data.data(), idat->data.size()) != Z_OK)
        return out;
    for (std::size_t r = 0; r < rows; ++r)
        out.push_back(raw[r * (rowBytes + 1)]);
    return out;
}

// A bitmap from premultiplied pixels (0xAARRGGBB), rows top first.
void Fill(c32bppDIB& dib, int w, int h, const std::function<std::uint32_t(int, int)>& pixel, bool alpha)
{
    // ASSERT_TRUE leaves the function it stands in, so it needs one that returns void and ends
    // Fill, not the calling test.
    ASSERT_TRUE(dib.InitializeDIB(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixel(x, y);
            // The bitmap keeps its bottom row first, so y is turned over: with h = 3, row 0 of the
            // picture goes to row 2 in memory. Rows are scanWidth() bytes apart and a pixel takes
            // four, in the order blue, green, red, alpha.
            std::uint8_t* q = dib.BitsPointer() + std::size_t(h - 1 - y) * dib.scanWidth() + x * 4;
            q[0] = p & 0xFF, q[1] = (p >> 8) & 0xFF, q[2] = (p >> 16) & 0xFF, q[3] = p >> 24;
        }
    dib.setAlpha(alpha);
}

// The empty file name sends the PNG to the array. EXPECT_TRUE is used because a function that
// returns a value cannot hold an ASSERT; after a failed save the caller still gets whatever the
// array holds.
Bytes Save(const c32bppDIB& dib, cPNGwriter& writer)
{
    Bytes out;
    EXPECT_TRUE(writer.SavePng(dib, "", out));
    return out;
}

// Saves with a fresh writer, so with default properties. The tests use this result as the
// reference for what a writer with changed properties makes.
Bytes Save(const c32bppDIB& dib)
{
    cPNGwriter writer;
    return Save(dib, writer);
}

// Divides with truncation, so a colour never comes out above its alpha: a = 64 and r = 200 give
// 12800 / 255 = 50. Alpha 0 clears all three colours.
std::uint32_t Premultiplied(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
}

// A pixel of many colours; fully opaque unless `alpha` gives it a level.
std::uint32_t Colourful(int x, int y)
{
    return 0xFF000000u | ((x * 13 + y) & 0xFF) << 16 | ((y * 7) & 0xFF) << 8 | ((x * y) & 0xFF);
}

// Runs the external checker on a temporary copy and hands back its output through `report`, for
// use in the failure message. If the copy cannot be created or written whole, the result is false.
bool PngcheckPasses(const Bytes& png, std::string& report)
{
    char name[] = "/tmp/pngwriter-XXXXXX";
    // mkstemp replaces the X characters in the array and creates the file, so runs at the same
    // time do not share a name. The output file takes that name with ".out" added.
    const int fd = mkstemp(name);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, png.data(), png.size()) == static_cast<ssize_t>(png.size());
    ::close(fd);
    // The output file is named before 2>&1, so both streams of the checker end up in it.
    const std::string command = std::string("pngcheck -q ") + name + " > " + name + ".out 2>&1";
    const int rc = written ? std::system(command.c_str()) : -1;
    std::ifstream in(std::string(name) + ".out");
    report.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(name);
    std::filesystem::remove(std::string(name) + ".out");
    return rc == 0;
}

// One case of the round trip: how to draw the bitmap and which colour type and transparency chunk
// the writer must choose for it.
struct Picture {
    const char* what;
    int width, height;
    std::function<std::uint32_t(int, int)> pixel;
    bool alpha;
    int colorType;
    // For a palette with alpha the test asks only that the chunk is there and does not compare
    // this number, since one alpha level can belong to several palette entries.
    int trnsBytes;  // -1: no "tRNS"
};

// The cases sit on the borders between colour types. In "256 colours" blue is 3i mod 256,
// different for each i because 3 is odd, so the palette is exactly full. One half-clear pixel at
// (5, 5) is enough to turn true colour into type 6. In "grey and clear" and in the last case
// opaque black is in use, so black cannot stand for clear; the last case also uses all 256 blue
// levels, so no blue level is free to mark it.
std::vector<Picture> Pictures()
{
    return {
        {"few colours", 9, 7, [](int x, int y) { return 0xFF000000u | ((x + y) % 5) * 0x203040u; }, false, 3, -1},
        {"256 colours", 16, 16, [](int x, int y) { return 0xFF000000u | (y * 16 + x) * 0x010203u; }, false, 3, -1},
        {"palette with several alphas", 8, 8,
         [](int x, int y) {
             // The alpha follows the diagonal and green follows the column, so the clear, partly
             // clear and opaque pixels are mixed within a row and a partly clear level has several
             // colours.
             const std::uint32_t a[4] = {0, 64, 200, 255};
             return Premultiplied(a[(x + y) % 4], 200, 100 + x, 50);
         },
         true, 3, 3},
        {"grey opaque", 10, 3, [](int x, int) { return 0xFF000000u | (x * 20) * 0x010101u; }, false, 0, -1},
        {"grey and clear", 10, 3, [](int x, int y) { return y == 1 ? 0u : 0xFF000000u | (x * 20) * 0x010101u; }, true, 0, 2},
        {"opaque colours", 40, 30, Colourful, false, 2, -1},
        {"opaque and clear colours", 40, 30, [](int x, int y) { return (x + y) % 7 == 0 ? 0u : Colourful(x, y); }, true, 2, 6},
        {"partly clear colours", 40, 30,
         [](int x, int y) { const std::uint32_t c = Colourful(x, y); return x == 5 && y == 5 ? Premultiplied(128, 255, 10, 99) : c; },
         true, 6, -1},
        {"straight alpha everywhere", 40, 30,
         [](int x, int y) { return Premultiplied((x * 6 + y) & 0xFF, (x * 13) & 0xFF, (y * 9) & 0xFF, 201); }, true, 6, -1},
        {"every blue level opaque, and clear", 256, 3,
         [](int x, int y) { return y == 2 && x < 5 ? 0u : 0xFF000000u | x | ((y * 85) << 16) | (x % 7) << 8; }, true, 2, 6},
    };
}

} // namespace

// Every colour type the writer makes, read back by the own reader and by libpng: the same
// pixels, and pngcheck finds nothing to complain about.
TEST(cPNGwriter, RoundTripsThroughBothReadersForEveryColourType)
{
    for (const Picture& p : Pictures()) {
        SCOPED_TRACE(p.what);
        c32bppDIB dib;
        Fill(dib, p.width, p.height, p.pixel, p.alpha);
        const Bytes png = Save(dib);
        EXPECT_EQ(ColorTypeOf(png), p.colorType);
        const auto chunks = ChunksOf(png);
        const ChunkBytes* trns = Find(chunks, "tRNS");
        // A grey or true colour picture marks a single clear colour, in 16-bit samples: 2 bytes
        // for grey, 6 for red, green and blue.
        if (p.colorType == 3 && p.alpha)
            EXPECT_TRUE(trns);
        else if (p.trnsBytes < 0)
            EXPECT_FALSE(trns);
        else
            ASSERT_TRUE(trns && trns->data.size() == std::size_t(p.trnsBytes));
        std::string report;
        EXPECT_TRUE(PngcheckPasses(png, report)) << report;

        const Pixels source = PixelsOf(dib);
        const Load own = LoadPng(png);
        ASSERT_EQ(own.status, ImageStatus::Ok);
        EXPECT_EQ(own.pixels.bgra, source.bgra) << FirstDifference(source.bgra, own.pixels.bgra, p.width);
        const Pixels libpng = DecodeWithLibpng(png);
        ASSERT_TRUE(libpng.ok);
        EXPECT_EQ(libpng.bgra, source.bgra) << FirstDifference(source.bgra, libpng.bgra, p.width);
    }
}

TEST(cPNGwriter, PaletteOrderAndTransparencyList)
{
    // Three alphas below 255 and one opaque colour: the clear ones take the first indexes and
    // "tRNS" holds exactly them.
    c32bppDIB dib;
    // The opaque pixel comes first in the picture, so an order by first appearance would fail
    // here. A "tRNS" shorter than the palette leaves the remaining entries opaque, which is why
    // the entries with alpha below 255 must come first.
    Fill(dib, 4, 1, [](int x, int) {
        const std::uint32_t px[4] = {0xFF102030u, Premultiplied(10, 255, 255, 255), 0u, Premultiplied(128, 0, 255, 0)};
        return px[x];
    }, true);
    const auto chunks = ChunksOf(Save(dib));
    const ChunkBytes* plte = Find(chunks, "PLTE");
    const ChunkBytes* trns = Find(chunks, "tRNS");
    ASSERT_TRUE(plte && trns);
    // Four entries of three bytes.
    EXPECT_EQ(plte->data.size(), 12u);
    EXPECT_EQ(trns->data.size(), 3u);
    for (std::uint8_t a : trns->data)
        EXPECT_NE(a, 255);
    // The opaque colour is the last entry.
    EXPECT_EQ(Bytes(plte->data.end() - 3, plte->data.end()), (Bytes{0x10, 0x20, 0x30}));
}

TEST(cPNGwriter, RowFilters)
{
    c32bppDIB dib;
    Fill(dib, 40, 30, Colourful, false);
    const std::size_t rowBytes = 40 * 3;
    // By default true colour is filtered per row, as property value 6 asks.
    const std::vector<int> byDefault = FilterBytes(Save(dib), rowBytes, 30);
    {
        cPNGwriter perRow;
        ASSERT_TRUE(perRow.SetProperty(cPNGwriter::pngFilter, std::int64_t{6}));
        EXPECT_EQ(FilterBytes(Save(dib, perRow), rowBytes, 30), byDefault);
    }
    for (int choice = 1; choice <= 5; ++choice) {
        cPNGwriter writer;
        ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngFilter, std::int64_t{choice}));
        const Bytes png = Save(dib, writer);
        // Property values 1 to 5 stand for the PNG filter types 0 to 4, so value 1 is None and
        // value 5 is Paeth.
        EXPECT_EQ(FilterBytes(png, rowBytes, 30), std::vector<int>(30, choice - 1));
        EXPECT_EQ(LoadPng(png).pixels.bgra, PixelsOf(dib).bgra);
    }
    for (std::int64_t outside : {-1, 7}) {
        cPNGwriter writer;
        // Values outside the range are accepted by the call and then act as the default.
        ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngFilter, outside));
        EXPECT_EQ(FilterBytes(Save(dib, writer), rowBytes, 30), byDefault);
    }
    // Palette and grey pictures are not filtered by default.
    for (const auto colours : {0x010101u, 0x030507u}) {
        // Nine shades, taken once from a grey factor and once from a coloured one, give a grey and
        // a palette picture. Both use one byte per pixel, so the row is 40 bytes.
        c32bppDIB few;
        Fill(few, 40, 30, [colours](int x, int y) { return 0xFF000000u | colours * ((x + y) % 9 * 20); }, false);
        EXPECT_EQ(FilterBytes(Save(few), 40, 30), std::vector<int>(30, 0)) << colours;
    }
    // Chosen per row: the first row uses no filter that looks at the row above; on rows that
    // repeat the row above, Up and Paeth both sum to 0 and the tie goes to the later, Paeth.
    c32bppDIB stripes;
    Fill(stripes, 40, 6, [](int x, int) { return 0xFF000000u | ((x * 37) & 0xFF) << 16 | ((x * 91) & 0xFF); }, false);
    cPNGwriter adaptive;
    ASSERT_TRUE(adaptive.SetProperty(cPNGwriter::pngFilter, std::int64_t{6}));
    const Bytes png = Save(stripes, adaptive);
    const std::vector<int> filters = FilterBytes(png, 40, 6);
    ASSERT_EQ(filters.size(), 6u);
    EXPECT_LE(filters[0], 1);
    // On a row equal to the one above, the left and upper-left neighbours are equal, so the Paeth
    // estimate left + above - upper-left is exactly the byte above and the difference is 0.
    for (std::size_t r = 1; r < 6; ++r)
        EXPECT_EQ(filters[r], 4);
    EXPECT_EQ(LoadPng(png).pixels.bgra, PixelsOf(stripes).bgra);
}

TEST(cPNGwriter, TextTimeAndBackgroundChunks)
{
    c32bppDIB dib;
    Fill(dib, 3, 3, [](int x, int) { return 0xFF000000u | x * 0x404040u; }, false);
    cPNGwriter writer;
    ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngComment, std::string("tea and çay")));
    ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngTitle, std::string("Menu")));
    ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngTime, PngTime{2024, 2, 29, 13, 5, 9}));
    // The lowest byte is red: 0x11 is red, 0x22 green, 0x33 blue. The top byte 0x7F has no effect
    // on what is written.
    ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngBackground, std::int64_t{0x7F332211}));
    // These two texts lie on either side of the limit for custom texts: 1024 characters go out as
    // plain "tEXt", 1025 as compressed "zTXt".
    ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngCustom, std::string(1025, 'x'), "Long"));
    ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngCustom, std::string(1024, 'y'), "Short"));
    ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngWarning, std::string("bad\x01text")));
    const Bytes png = Save(dib, writer);
    // The order is set by the writer, not by the calls above: the title goes before the image
    // data, the time and the other texts after it, with the warning ahead of the comment although
    // it was set later. The indexes used below rely on this order.
    EXPECT_EQ(TypesOf(png), (std::vector<std::string>{"IHDR", "tEXt", "bKGD", "IDAT", "tIME", "tEXt", "tEXt", "zTXt",
                                                      "tEXt", "IEND"}));
    const auto chunks = ChunksOf(png);
    EXPECT_EQ(chunks[1].data, (Bytes{'T', 'i', 't', 'l', 'e', 0, 'M', 'e', 'n', 'u'}));
    EXPECT_EQ(chunks[2].data, (Bytes{0, 0x11}));  // grey: the red byte
    // The year takes two bytes, high byte first: 0x07E8 is 2024.
    EXPECT_EQ(chunks[4].data, (Bytes{0x07, 0xE8, 2, 29, 13, 5, 9}));
    EXPECT_EQ(chunks[5].data, (Bytes{'W', 'a', 'r', 'n', 'i', 'n', 'g', 0}));  // a control character empties it
    const Bytes comment = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 't', 'e', 'a', ' ', 'a', 'n', 'd', ' ', 0xE7, 'a', 'y'};
    EXPECT_EQ(chunks[6].data, comment);  // Latin-1
    // The keyword ends with a zero byte and is followed by the compression method, 0, so the zlib
    // data starts at offset 6.
    const Bytes zHead = {'L', 'o', 'n', 'g', 0, 0};
    ASSERT_GE(chunks[7].data.size(), 6u);
    EXPECT_EQ(Bytes(chunks[7].data.begin(), chunks[7].data.begin() + 6), zHead);
    Bytes text(1025);
    uLongf length = text.size();
    EXPECT_EQ(uncompress(text.data(), &length, chunks[7].data.data() + 6, chunks[7].data.size() - 6), Z_OK);
    EXPECT_EQ(text, Bytes(1025, 'x'));
    EXPECT_EQ(chunks[8].data.size(), 6u + 1024u);
    std::string report;
    EXPECT_TRUE(PngcheckPasses(png, report)) << report;

    // Colour pictures get the three samples; a palette its index, or the colour added.
    c32bppDIB colour;
    Fill(colour, 40, 30, Colourful, false);
    const auto colourChunks = ChunksOf(Save(colour, writer));
    ASSERT_TRUE(Find(colourChunks, "bKGD"));
    EXPECT_EQ(Find(colourChunks, "bKGD")->data, (Bytes{0, 0x11, 0, 0x22, 0, 0x33}));
    c32bppDIB few;
    Fill(few, 2, 1, [](int x, int) { return x ? 0xFF112233u : 0xFF000000u; }, false);  // the background
    const auto fewChunks = ChunksOf(Save(few, writer));
    ASSERT_TRUE(Find(fewChunks, "PLTE") && Find(fewChunks, "bKGD"));
    // Two entries of three bytes: the background equals the second pixel, so its entry is shared
    // and the palette does not grow. The chunk then holds index 1.
    EXPECT_EQ(Find(fewChunks, "PLTE")->data.size(), 6u);
    EXPECT_EQ(Find(fewChunks, "bKGD")->data, (Bytes{1}));
}

TEST(cPNGwriter, BackgroundThatDoesNotFitAFullPaletteIsLeftOut)
{
    c32bppDIB dib;
    // Blue is y * 16 + x, which takes each value from 0 to 255 once, so there are 256 different
    // colours and no free entry. Odd columns get one more in green, which keeps the picture from
    // being grey.
    Fill(dib, 16, 16, [](int x, int y) { return 0xFF000000u | ((y * 16 + x) * 0x010101u + 0x000100u * (x & 1)); }, false);
    cPNGwriter writer;
    ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngBackground, std::int64_t{0x123456}));
    const Bytes png = Save(dib, writer);
    EXPECT_EQ(ColorTypeOf(png), 3);
    EXPECT_FALSE(Find(ChunksOf(png), "bKGD"));
    EXPECT_EQ(LoadPng(png).pixels.bgra, PixelsOf(dib).bgra);
}

TEST(cPNGwriter, Properties)
{
    cPNGwriter w;
    EXPECT_FALSE(w.SetProperty(3, std::string("x")));
    EXPECT_FALSE(w.SetProperty(16384, std::string("x")));
    EXPECT_FALSE(w.SetProperty(cPNGwriter::pngTitle, std::monostate{}));
    EXPECT_FALSE(w.SetProperty(cPNGwriter::pngTime, std::string("2024-01-01")));
    // A background must fit in 32 bits.
    EXPECT_FALSE(w.SetProperty(cPNGwriter::pngBackground, std::int64_t{1} << 40));
    EXPECT_FALSE(w.SetProperty(cPNGwriter::pngCustom, std::string("x"), "   "));
    EXPECT_FALSE(w.SetProperty(cPNGwriter::pngCustom, std::string("x"), "tab\there"));
    // A property that was not set still reads as a value of its own type: -1 for the background,
    // an all-zero or default time, an empty text.
    EXPECT_EQ(w.GetProperty(cPNGwriter::pngBackground), PngPropertyValue(std::int64_t{-1}));
    EXPECT_EQ(w.GetProperty(cPNGwriter::pngTime), PngPropertyValue(PngTime{}));
    EXPECT_EQ(w.GetProperty(cPNGwriter::pngTitle), PngPropertyValue(std::string{}));
    EXPECT_FALSE(w.RemoveProperty(cPNGwriter::pngTitle));

    // A custom keyword that is a standard one in other letters sets the standard text.
    ASSERT_TRUE(w.SetProperty(cPNGwriter::pngCustom, std::string("Kebap"), "  tiTLE "));
    EXPECT_EQ(w.GetProperty(cPNGwriter::pngTitle), PngPropertyValue(std::string("Kebap")));
    // Keywords: trimmed, runs of blanks made one, matched in any case; removed in exact case.
    ASSERT_TRUE(w.SetProperty(cPNGwriter::pngCustom, std::string("one\r\ntwo\rthree"), "  Table   Nr "));
    // Both "\r\n" and a lone "\r" are stored as "\n".
    EXPECT_EQ(w.GetProperty(cPNGwriter::pngCustom, "table nr"), PngPropertyValue(std::string("one\ntwo\nthree")));
    // A number is stored as its decimal text. The keyword matches the entry above in any case and
    // replaces it, together with its spelling: further down the entry is removed as "TABLE NR".
    ASSERT_TRUE(w.SetProperty(cPNGwriter::pngCustom, std::int64_t{42}, "TABLE NR"));
    EXPECT_EQ(w.GetProperty(cPNGwriter::pngCustom, "Table Nr"), PngPropertyValue(std::string("42")));
    ASSERT_TRUE(w.SetProperty(cPNGwriter::pngCustom, std::string("v"), "Other"));
    EXPECT_FALSE(w.RemoveProperty(cPNGwriter::pngCustom, "table nr"));
    // Removing the time leaves the custom texts.
    ASSERT_TRUE(w.SetProperty(cPNGwriter::pngTime, PngTime{2020, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(w.RemoveProperty(cPNGwriter::pngTime));
    EXPECT_EQ(w.GetProperty(cPNGwriter::pngCustom, "other"), PngPropertyValue(std::string("v")));
    EXPECT_TRUE(w.RemoveProperty(cPNGwriter::pngCustom, "TABLE NR"));
    EXPECT_TRUE(w.RemoveProperty(cPNGwriter::pngCustom, "Other"));
    // A second removal finds nothing, so the keyword was held once.
    EXPECT_FALSE(w.RemoveProperty(cPNGwriter::pngCustom, "Other"));
    // Texts are cut at 32,700 characters.
    ASSERT_TRUE(w.SetProperty(cPNGwriter::pngSource, std::string(40000, 'a')));
    EXPECT_EQ(std::get<std::string>(w.GetProperty(cPNGwriter::pngSource)).size(), 32700u);
    ASSERT_TRUE(w.SetProperty(cPNGwriter::pngBackground, std::int64_t{-1}));
    // A background set to -1 keeps its low 24 bits and reads as white, so it can be told from one
    // that was not set, which reads as -1.
    EXPECT_EQ(w.GetProperty(cPNGwriter::pngBackground), PngPropertyValue(std::int64_t{0xFFFFFF}));
}

TEST(cPNGwriter, Failures)
{
    c32bppDIB empty;
    Bytes out = {1, 2, 3};
    cPNGwriter writer;
    EXPECT_FALSE(writer.SavePng(empty, "", out));

    c32bppDIB dib;
    Fill(dib, 2, 2, [](int, int) { return 0xFF112233u; }, false);
    // The process id in the name keeps test runs at the same time apart. The folder starts without
    // other files, which the count of entries below depends on.
    const auto folder = std::filesystem::temp_directory_path() / ("pngwriter-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "a.png").string();
    // Without zlib nothing is written, not even an empty file.
    cPNGwriter noZlib(PngTest::kNoZlib);
    EXPECT_FALSE(noZlib.SavePng(dib, file, out));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(writer.SavePng(dib, (folder / "missing" / "a.png").string(), out));
    // A file is written whole.
    ASSERT_TRUE(writer.SavePng(dib, file, out));
    EXPECT_EQ(ReadFile(file), Save(dib));
    // Pixels that are not premultiplied: the file written before stays as it was, nothing is
    // left beside it, the array is emptied.
    c32bppDIB straight;
    // Blue is 0xFF while alpha is 0x40; a premultiplied colour cannot exceed its alpha.
    Fill(straight, 300, 1, [](int x, int) { return 0x40000000u | (x & 0xFF) << 8 | 0xFF; }, true);
    EXPECT_FALSE(writer.SavePng(straight, file, out));
    EXPECT_EQ(ReadFile(file), Save(dib));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    // The array is filled again so that finding it empty afterwards proves the failed save cleared
    // it.
    out = {1, 2, 3};
    EXPECT_FALSE(writer.SavePng(straight, "", out));
    EXPECT_TRUE(out.empty());
    std::filesystem::remove_all(folder);
}

// Every partly clear level with every colour byte it allows, in a picture large enough to be
// compressed in many pieces: the stored samples are the colours rounded up, c x 255 / a, and
// both readers give the bitmap back exactly.
TEST(cPNGwriter, LargePictureOfEveryAlphaAndColourRoundTrips)
{
    // A fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::uint32_t> noise(256 * 1024);
    for (std::uint32_t& n : noise)
        n = random();
    c32bppDIB dib;
    Fill(dib, 256, 1024, [&](int x, int y) {
        // Alpha goes through 0 to 255 four times over the 1024 rows. The remainder by a + 1 keeps
        // red and green between 0 and a, so the pixels stay premultiplied.
        const std::uint32_t a = y % 256, n = noise[std::size_t(y) * 256 + x];
        const std::uint32_t b = std::min<std::uint32_t>(x, a);  // every byte 0..a on row a
        return (a << 24) | (n % (a + 1)) << 16 | ((n >> 9) % (a + 1)) << 8 | b;
    }, true);
    for (std::int64_t filter : {0, 1}) {
        SCOPED_TRACE(filter);
        cPNGwriter writer;
        ASSERT_TRUE(writer.SetProperty(cPNGwriter::pngFilter, filter));
        const Bytes png = Save(dib, writer);
        ASSERT_EQ(ColorTypeOf(png), 6);
        EXPECT_EQ(TypesOf(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        const auto chunks = ChunksOf(png);
        const ChunkBytes* idat = Find(chunks, "IDAT");
        // More than 262,144 bytes of compressed data, still in one chunk as the list of types
        // above shows. The noise is what keeps zlib from shrinking the picture below that.
        EXPECT_GT(idat->data.size(), std::size_t{256} << 10);
        std::string report;
        EXPECT_TRUE(PngcheckPasses(png, report)) << report;
        const Pixels source = PixelsOf(dib);
        EXPECT_EQ(LoadPng(png).pixels.bgra, source.bgra);
        const Pixels libpng = DecodeWithLibpng(png);
        ASSERT_TRUE(libpng.ok);
        EXPECT_EQ(libpng.bgra, source.bgra);
        if (filter != 1)
            continue;
        // Unfiltered rows: the samples themselves.
        const std::size_t rowBytes = 256 * 4;
        Bytes raw((rowBytes + 1) * 1024);
        uLongf length = raw.size();
        ASSERT_EQ(uncompress(raw.data(), &length, idat->data.data(), idat->data.size()), Z_OK);
        int wrong = 0;
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 256; ++x) {
                const std::uint8_t* q = dib.BitsPointer() + std::size_t(1023 - y) * dib.scanWidth() + x * 4;
                const std::uint8_t* s = raw.data() + y * (rowBytes + 1) + 1 + x * 4;
                const unsigned a = q[3];
                for (int c = 0; c < 3; ++c) {
                    // Adding a - 1 before the division rounds up. For a = 128 and a stored 64, 64
                    // x 255 / 128 is 127.5 and becomes 128; premultiplied with truncation, 128
                    // gives 64 again, while 127 would give 63. The result stays within 255 because
                    // the colour is at most a. Clear pixels must hold 0.
                    const unsigned expected = a == 0 ? 0 : (q[2 - c] * 255u + a - 1) / a;
                    // Mismatches are counted and checked once, since a million samples are
                    // compared. The picture stores red first and the bitmap blue first, hence q[2
                    // - c].
                    wrong += s[c] != expected;
                }
                wrong += s[3] != a;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Palette and grey pictures of runs that end at every offset, on rows whose width is not a
// multiple of four, and of two colours mixed in every way with now and then a third: every
// index lands where its pixel is.
TEST(cPNGwriter, RunsOfEveryLengthKeepTheirIndexes)
{
    const auto runs = [](int x, int y) {
        // The run length goes through 1 to 43 within the first 43 rows, as 5 and 43 share no
        // factor: row 0 has runs of 1, row 1 of 6, row 9 of 3. Neighbouring runs differ because
        // the level moves by 3 modulo 7.
        const int run = 1 + (y * 5) % 43;
        return ((x / run) * 3 + y) % 7 * 30;
    };
    const auto twoAndARareThird = [](int x, int y) {
        // The slope changes with the row: when y % 5 is 0 the two levels 0 and 200 change after
        // three pixels, when it is 2 they alternate pixel by pixel. The level 90 breaks in where
        // the two remainders meet.
        return x % 29 == y % 31 ? 90 : (x * (1 + y % 5) / 3 + y / 7) % 2 * 200;
    };
    for (const std::uint32_t colours : {0x010101u, 0x030507u}) {
        for (const bool mixed : {false, true}) {
            for (const int width : {1, 3, 5, 37, 301}) {
                SCOPED_TRACE(std::to_string(colours) + " " + std::to_string(width) + (mixed ? " mixed" : ""));
                c32bppDIB dib;
                Fill(dib, width, 60, [&](int x, int y) {
                    return 0xFF000000u | colours * std::uint32_t(mixed ? twoAndARareThird(x, y) : runs(x, y));
                }, false);
                const Bytes png = Save(dib);
                // The same levels are drawn once in equal red, green and blue and once in unequal
                // ones, so both the grey and the palette path are used.
                EXPECT_EQ(ColorTypeOf(png), colours == 0x010101u ? 0 : 3);
                EXPECT_EQ(LoadPng(png).pixels.bgra, PixelsOf(dib).bgra);
                const Pixels libpng = DecodeWithLibpng(png);
                ASSERT_TRUE(libpng.ok);
                EXPECT_EQ(libpng.bgra, PixelsOf(dib).bgra);
            }
        }
    }
}

// A pixel that is not premultiplied in the last row, found only after most of the picture is
// compressed: the save fails as a whole, the array is emptied.
TEST(cPNGwriter, PixelNotPremultipliedAtTheEndFailsTheSave)
{
    c32bppDIB dib;
    // The last pixel has red 0xFF above its alpha 0x80. Rows are stored bottom first, so this
    // picture row is the first in memory and its red byte is at 499 * 4 + 2, with no row offset.
    // Setting it to 0x80, equal to alpha, is the highest value that is still premultiplied.
    Fill(dib, 500, 400, [](int x, int y) {
        return y == 399 && x == 499 ? 0x80FF0000u : Premultiplied(128 + (x + y) % 128, x & 0xFF, y & 0xFF, 9);
    }, true);
    Bytes out = {1, 2, 3};
    cPNGwriter writer;
    EXPECT_FALSE(writer.SavePng(dib, "", out));
    EXPECT_TRUE(out.empty());
    // The same picture with that pixel premultiplied is saved.
    dib.BitsPointer()[499 * 4 + 2] = 0x80;
    EXPECT_TRUE(writer.SavePng(dib, "", out));
    EXPECT_EQ(LoadPng(out).pixels.bgra, PixelsOf(dib).bgra);
}
