/*
 * Builds PNG streams chunk by chunk and checks what `cPNGparser` makes of them, from memory and
 * from a file descriptor, with zlib and with its own inflate. `MakePng` joins the chunks, with a
 * chosen CRC where a test needs a wrong one, and `LoadPng` or `LoadPngFile` returns status,
 * pixels, alpha flag and image type. The first tests share a 2 x 2 picture; the later ones use
 * noise large enough to be read in several blocks, with libpng as the reference. Where both
 * inflate paths are run, they are held to the same status and pixels.
 */
#include "PngTestSupport.h"
#include "c32bppDIB.h"
#include "cPNGparser.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace PngTest;

namespace {

// A 2 x 2 RGB picture (filter None) and its pixels.
const Bytes kRaw2x2 = {0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 10, 20, 30};
// Stored as blue, green, red, alpha with the bottom row first. So blue and (10, 20, 30) from the
// second raw row come before red and green from the first.
const Bytes kPixels2x2 = {255, 0, 0, 255, 30, 20, 10, 255, 0, 0, 255, 255, 0, 255, 0, 255};

// The empty third member leaves the CRC to `MakePng`, so damaged image data passed in here still
// sits in a chunk with a matching CRC. That lets a test reach the checks behind it.
std::vector<Chunk> Chunks2x2(const Bytes& idat)
{
    return {{"IHDR", IhdrData(2, 2, 8, 2), {}}, {"IDAT", idat, {}}, {"IEND", {}, {}}};
}

} // namespace

TEST(cPNGparser, DecodesAndMarksThePicture)
{
    for (bool withZlib : {true, false}) {
        const Load l = LoadPng(SimplePng(2, 2, 8, 2, kRaw2x2), withZlib);
        ASSERT_EQ(l.status, ImageStatus::Ok) << ImageStatusText(l.status);
        EXPECT_EQ(l.pixels.width, 2);
        EXPECT_EQ(l.pixels.bgra, kPixels2x2);
        EXPECT_FALSE(l.alpha);
        EXPECT_EQ(l.imageType, c32bppDIB::imgPNG);
    }
    // The mode is read after a load by each parser: 2 where zlib did the work, 0 where it was
    // ruled out.
    cPNGparser withZlib, without({}, kNoZlib);
    c32bppDIB dib;
    withZlib.LoadStream(SimplePng(2, 2, 8, 2, kRaw2x2), dib);
    without.LoadStream(SimplePng(2, 2, 8, 2, kRaw2x2), dib);
    EXPECT_EQ(withZlib.zlibMode(), 2);
    EXPECT_EQ(without.zlibMode(), 0);
}

TEST(cPNGparser, NotAPngLeavesTheBitmapAlone)
{
    Bytes png = SimplePng(2, 2, 8, 2, kRaw2x2);
    // Only the last of the eight signature bytes is wrong, so a comparison of fewer bytes would
    // let this through.
    png[7] = 0;
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(3, 3));
    // A marked pixel shows that the old contents survive, which the width alone would not prove.
    dib.SetPixel(0, 0, 0x123456);
    cPNGparser parser;
    EXPECT_EQ(parser.LoadStream(png, dib), ImageStatus::NotRecognised);
    EXPECT_EQ(dib.Width(), 3);
    std::int32_t alpha;
    EXPECT_EQ(dib.GetPixel(0, 0, alpha, true), 0x123456);
    // Four right bytes are still too few for a signature, and an empty stream must not be read at
    // all.
    EXPECT_EQ(parser.LoadStream(Bytes{137, 80, 78, 71}, dib), ImageStatus::NotRecognised);
    EXPECT_FALSE(Recognised(parser.LoadStream(Bytes{}, dib)));
}

TEST(cPNGparser, ChunkRules)
{
    const Bytes idat = ZlibCompress(kRaw2x2);
    Bytes corruptIdat = idat;
    // Byte 3 lies behind the two-byte zlib header, so the flipped bit is in the compressed data
    // itself.
    corruptIdat[3] ^= 0x40;
    const Chunk ihdr{"IHDR", IhdrData(2, 2, 8, 2), {}};
    const Chunk iend{"IEND", {}, {}};
    const Chunk good{"IDAT", idat, {}};
    // A refused case is expected to carry no pixels, and an accepted one must give the same 2 x 2
    // picture, so cases marked Ok may alter only the packaging. The ZZZZ chunk has a wrong CRC and
    // is passed over all the same, and a stored CRC of 0 switches the check off. The data always
    // holds two rows, which is why a header of height 1 ends in InflateFailed.
    struct Case {
        const char* what;
        Bytes png;
        ImageStatus status;
    } cases[] = {
        {"stored CRC 0 is not checked", MakePng({ihdr, {"IDAT", idat, 0u}, iend}), ImageStatus::Ok},
        {"damaged IDAT", MakePng({ihdr, {"IDAT", corruptIdat, Crc([&] {
                                       // A chunk's CRC covers its type and its data. Computing it
                                       // from the undamaged bytes gives the value the file would
                                       // have had before the damage.
                                       Bytes t = {'I', 'D', 'A', 'T'};
                                       t.insert(t.end(), idat.begin(), idat.end());
                                       return t;
                                   }())},
                                  iend}),
         ImageStatus::BadChecksum},
        {"wrong IHDR CRC", MakePng({{"IHDR", IhdrData(2, 2, 8, 2), 1u}, good, iend}), ImageStatus::BadChecksum},
        {"missing IEND", [&] {
             Bytes p = MakePng({ihdr, good});
             return p;
         }(),
         ImageStatus::Truncated},
        {"zero-length chunks passed over", MakePng({ihdr, {"IDAT", {}, {}}, {"teXt", {}, {}}, good, iend}),
         ImageStatus::Ok},
        {"unknown critical chunk between IDATs",
         MakePng({ihdr, {"IDAT", Bytes(idat.begin(), idat.begin() + 5), {}}, {"ZZZZ", {1, 2, 3}, 7u},
                  {"IDAT", Bytes(idat.begin() + 5, idat.end()), {}}, iend}),
         ImageStatus::Ok},
        {"data split inside the header and the check value",
         MakePng({ihdr, {"IDAT", Bytes(idat.begin(), idat.begin() + 1), {}},
                  {"IDAT", Bytes(idat.begin() + 1, idat.end() - 2), {}}, {"IDAT", Bytes(idat.end() - 2, idat.end()), {}},
                  iend}),
         ImageStatus::Ok},
        {"header after the data", MakePng({good, ihdr, iend}), ImageStatus::Ok},
        {"no image data", MakePng({ihdr, iend}), ImageStatus::NoImageData},
        {"no header", MakePng({good, iend}), ImageStatus::BadHeader},
        {"short header", MakePng({{"IHDR", Bytes(12, 1), {}}, good, iend}), ImageStatus::BadHeader},
        {"width 0", MakePng({{"IHDR", IhdrData(0, 2, 8, 2), {}}, good, iend}), ImageStatus::BadHeader},
        {"negative height", MakePng({{"IHDR", IhdrData(2, 0x80000000u, 8, 2), {}}, good, iend}),
         ImageStatus::BadHeader},
        {"depth 3", MakePng({{"IHDR", IhdrData(2, 2, 3, 2), {}}, good, iend}), ImageStatus::BadHeader},
        {"colour type 1", MakePng({{"IHDR", IhdrData(2, 2, 8, 1), {}}, good, iend}), ImageStatus::BadHeader},
        {"interlace 2", MakePng({{"IHDR", IhdrData(2, 2, 8, 2, 2), {}}, good, iend}), ImageStatus::BadHeader},
        {"RGB at 4 bits", MakePng({{"IHDR", IhdrData(2, 2, 4, 2), {}}, good, iend}), ImageStatus::BadHeader},
        {"palette at 16 bits", MakePng({{"IHDR", IhdrData(2, 2, 16, 3), {}}, good, iend}), ImageStatus::BadHeader},
        {"compression method 1", [&] {
             Bytes h = IhdrData(2, 2, 8, 2);
             // Byte 10 of the header data is the compression method, after width and height (8
             // bytes), depth and colour type.
             h[10] = 1;
             return MakePng({{"IHDR", h, {}}, good, iend});
         }(),
         ImageStatus::BadHeader},
        {"too much image data", MakePng({{"IHDR", IhdrData(2, 1, 8, 2), {}}, good, iend}),
         ImageStatus::InflateFailed},
        {"not deflate data", MakePng({ihdr, {"IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF}, {}}, iend}), ImageStatus::InflateFailed},
    };
    for (const Case& c : cases) {
        for (bool withZlib : {true, false}) {
            const Load l = LoadPng(c.png, withZlib);
            EXPECT_EQ(l.status, c.status) << c.what << (withZlib ? "" : " (own inflate)") << ": "
                                          << ImageStatusText(l.status);
            EXPECT_EQ(l.pixels.ok, c.status == ImageStatus::Ok) << c.what;
            // Pixels are compared only after a load that succeeded; for a refused one there is
            // nothing to compare.
            if (l.status == ImageStatus::Ok) {
                EXPECT_EQ(l.pixels.bgra, kPixels2x2) << c.what;
            }
        }
    }
}

TEST(cPNGparser, ChunkLengthOutsideTheData)
{
    Bytes png = SimplePng(2, 2, 8, 2, kRaw2x2);
    // The IDAT length field (after the signature and the 25 bytes of IHDR).
    for (std::uint32_t length : {0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 1000u}) {
        // The offset 33 is 8 signature bytes plus the IHDR chunk: 4 of length, 4 of type, 13 of
        // data and 4 of CRC. The field is big-endian. The first two lengths are negative as signed
        // 32-bit numbers, 0x7FFFFFFF would overflow such a number once a position is added, and
        // 1000 simply runs past the end.
        Bytes p = png;
        p[33] = static_cast<std::uint8_t>(length >> 24);
        p[34] = static_cast<std::uint8_t>(length >> 16);
        p[35] = static_cast<std::uint8_t>(length >> 8);
        p[36] = static_cast<std::uint8_t>(length);
        EXPECT_EQ(LoadPng(p).status, ImageStatus::Truncated) << length;
    }
}

TEST(cPNGparser, PaletteAndTransparencyChunks)
{
    // One row: filter None, then the samples 0, 1 and 2. They are indices for colour type 3 and
    // grey levels for type 0.
    const Bytes raw = {0, 0, 1, 2};
    const Chunk plte{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}, {}};
    // A tRNS chunk shorter than the palette leaves the remaining entries opaque: {0, 255} clears
    // entry 0 and keeps entry 2 at 255. For grey the chunk is one 16-bit value, so {0, 1} clears
    // level 1. A damaged tRNS is dropped and the picture still loads, but a damaged PLTE is fatal
    // when the picture needs a palette and ignored when it is grey.
    struct Case {
        const char* what;
        std::uint8_t colorType;
        std::vector<Chunk> extra;
        ImageStatus status;
        Bytes bgra;
        bool alpha;
    } cases[] = {
        {"palette", 3, {plte}, ImageStatus::Ok, {30, 20, 10, 255, 60, 50, 40, 255, 90, 80, 70, 255}, false},
        {"palette with tRNS", 3, {plte, {"tRNS", {0, 255}, {}}},
         ImageStatus::Ok, {0, 0, 0, 0, 60, 50, 40, 255, 90, 80, 70, 255}, true},
        {"damaged tRNS is ignored", 3, {plte, {"tRNS", {0, 255}, 5u}},
         ImageStatus::Ok, {30, 20, 10, 255, 60, 50, 40, 255, 90, 80, 70, 255}, false},
        {"PLTE not a multiple of 3", 3, {{"PLTE", {1, 2, 3, 4}, {}}}, ImageStatus::BadPalette, {}, false},
        {"damaged PLTE", 3, {{"PLTE", plte.data, 9u}}, ImageStatus::BadChecksum, {}, false},
        {"index without an entry", 3, {{"PLTE", {1, 2, 3, 4, 5, 6}, {}}}, ImageStatus::BadScanlines, {}, false},
        {"grey ignores PLTE", 0, {{"PLTE", {1, 2, 3, 4}, 9u}}, ImageStatus::Ok,
         {0, 0, 0, 255, 1, 1, 1, 255, 2, 2, 2, 255}, false},
        {"grey tRNS", 0, {{"tRNS", {0, 1}, {}}}, ImageStatus::Ok, {0, 0, 0, 255, 0, 0, 0, 0, 2, 2, 2, 255}, true},
        {"grey tRNS too short", 0, {{"tRNS", {1}, {}}}, ImageStatus::Ok,
         {0, 0, 0, 255, 1, 1, 1, 255, 2, 2, 2, 255}, false},
    };
    for (const Case& c : cases) {
        const Load l = LoadPng(SimplePng(3, 1, 8, c.colorType, raw, c.extra));
        EXPECT_EQ(l.status, c.status) << c.what << ": " << ImageStatusText(l.status);
        // For the refused cases the expected bytes are empty, so this also checks that no pixels
        // are left behind.
        EXPECT_EQ(l.pixels.bgra, c.bgra) << c.what;
        EXPECT_EQ(l.alpha, c.alpha) << c.what;
    }
}

TEST(cPNGparser, ShortImageDataLeavesRowsZero)
{
    // The data inflates to the first row only: the second row is filter None, colour 0.
    const Load l = LoadPng(SimplePng(2, 2, 8, 2, Bytes(kRaw2x2.begin(), kRaw2x2.begin() + 7)));
    // Accepted because the zlib stream is complete and merely holds too few bytes. A stream that
    // itself breaks off is refused with InflateFailed.
    ASSERT_EQ(l.status, ImageStatus::Ok);
    EXPECT_EQ(l.pixels.bgra, (Bytes{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255}));
}

TEST(cPNGparser, FallsBackWhenZlibRefusesTheData)
{
    // A header that fails its check makes zlib's uncompress fail; the own decoder does not
    // interpret the header.
    Bytes idat = ZlibCompress(kRaw2x2);
    // The two header bytes, read as one big-endian number, must be a multiple of 31; flipping the
    // lowest bit moves it by one. The chunk's CRC is made from the changed bytes and the check
    // value at the end is untouched, so nothing else stands in the way.
    idat[1] ^= 1;
    const Load l = LoadPng(MakePng(Chunks2x2(idat)));
    ASSERT_EQ(l.status, ImageStatus::Ok);
    EXPECT_EQ(l.pixels.bgra, kPixels2x2);
}

TEST(cPNGparser, WrongAdler32IsRefusedOnEitherPath)
{
    Bytes idat = ZlibCompress(kRaw2x2);
    // The last byte belongs to the Adler-32 of the unpacked data. The deflate data is intact, so
    // only a decoder that compares the sum can notice. The fallback to the own inflate must not
    // turn this into a success either.
    idat.back() ^= 1;
    for (bool withZlib : {true, false}) {
        const Load l = LoadPng(MakePng(Chunks2x2(idat)), withZlib);
        EXPECT_EQ(l.status, ImageStatus::BadChecksum) << withZlib << ": " << ImageStatusText(l.status);
        EXPECT_FALSE(l.pixels.ok);
    }
}

TEST(cPNGparser, HeaderSizeTestAndLimits)
{
    const auto header = [](std::uint32_t w, std::uint32_t h) {
        // The data is one row of a single grey pixel whatever size is claimed, so only the 1 x 1
        // picture can load.
        return MakePng({{"IHDR", IhdrData(w, h, 8, 0), {}}, {"IDAT", ZlibCompress(Bytes{0, 1}), {}}, {"IEND", {}, {}}});
    };
    DecodeLimits wide;
    // Raised far above the sizes tried, so that the header test and not the caller's limit decides
    // the first two results.
    wide.maxPixels = std::int64_t{1} << 30;
    // 67,108,863 pixels pass the header test (and then the data is far too short for them,
    // which is found before anything is allocated); 67,108,864 do not.
    EXPECT_EQ(LoadPng(header(8191, 8193), true, wide).status, ImageStatus::Truncated);
    // 8192 * 8192 is 67,108,864, and 8191 * 8193 is exactly one less, so the two calls sit on
    // either side of the bound.
    EXPECT_EQ(LoadPng(header(8192, 8192), true, wide).status, ImageStatus::BadHeader);
    // With the default limits the same size is stopped by the pixel limit, which yields TooLarge
    // where the header test yields BadHeader.
    EXPECT_EQ(LoadPng(header(8191, 8193)).status, ImageStatus::TooLarge);
    EXPECT_EQ(LoadPng(header(1, 1)).status, ImageStatus::Ok);

    DecodeLimits small;
    // The picture has 4 pixels: a limit of 3 refuses it and a limit of 4 lets it pass, so the
    // limit is inclusive.
    small.maxPixels = 3;
    EXPECT_EQ(LoadPng(SimplePng(2, 2, 8, 2, kRaw2x2), true, small).status, ImageStatus::TooLarge);
    small.maxPixels = 4;
    EXPECT_EQ(LoadPng(SimplePng(2, 2, 8, 2, kRaw2x2), true, small).status, ImageStatus::Ok);
    DecodeLimits bytes;
    // Signature, IHDR and the framing of IDAT and IEND already take 8 + 25 + 12 + 12 = 57 bytes,
    // so any such file is over 50.
    bytes.maxInputBytes = 50;
    EXPECT_EQ(LoadPng(SimplePng(2, 2, 8, 2, kRaw2x2), true, bytes).status, ImageStatus::TooLarge);
}

TEST(cPNGparser, StreamPartAndFile)
{
    const Bytes png = SimplePng(2, 2, 8, 2, kRaw2x2);
    // The 7 bytes before and 5 after are not part of the picture, so a start other than 7 would
    // miss the signature.
    Bytes padded(7, 0xEE);
    padded.insert(padded.end(), png.begin(), png.end());
    padded.insert(padded.end(), 5, 0xEE);
    cPNGparser parser;
    c32bppDIB dib;
    EXPECT_EQ(parser.LoadStream(padded, dib, 7, static_cast<std::int64_t>(png.size())), ImageStatus::Ok);
    EXPECT_EQ(PixelsOf(dib).bgra, kPixels2x2);
    // A length past the end is cut to the end; a start past the end is nothing.
    EXPECT_EQ(parser.LoadStream(padded, dib, 7, 1 << 30), ImageStatus::Ok);
    EXPECT_EQ(parser.LoadStream(padded, dib, 1000), ImageStatus::NotRecognised);
    // Cut before IEND.
    EXPECT_EQ(parser.LoadStream(padded, dib, 7, static_cast<std::int64_t>(png.size()) - 1),
              ImageStatus::Truncated);
    // The earlier loads had filled this bitmap, so a zero handle shows that a recognised but
    // failed load empties it.
    EXPECT_EQ(dib.Handle(), 0u);

    const std::string path = (std::filesystem::temp_directory_path() / "ordolin-png-test.png").string();
    {
        // The inner block closes the stream, and so flushes it, before the file is opened again
        // for reading.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::lseek(fd, 20, SEEK_SET);  // read from the start whatever the position
    c32bppDIB fromFile;
    EXPECT_EQ(parser.LoadFile(fd, fromFile), ImageStatus::Ok);
    EXPECT_EQ(PixelsOf(fromFile).bgra, kPixels2x2);
    ::close(fd);
    // 56 bytes is one less than the 57 that the signature, IHDR and two empty chunks take. A file
    // this short counts as not recognised although its signature is intact. The first descriptor
    // is already closed at this point.
    std::filesystem::resize_file(path, 56);
    const int shortFd = ::open(path.c_str(), O_RDONLY);
    EXPECT_EQ(parser.LoadFile(shortFd, fromFile), ImageStatus::NotRecognised);
    ::close(shortFd);
    std::filesystem::remove(path);
    // A descriptor that cannot be read is reported through the status, like any input that is not
    // a PNG.
    EXPECT_EQ(parser.LoadFile(-1, fromFile), ImageStatus::NotRecognised);
}

TEST(cPNGparser, DamagedDataCountsBeforeBadPixels)
{
    // Index 1 has no palette entry. With the whole stream that is the fault; with the stream
    // cut short the data is, on either path (zlib decodes rows as it goes).
    const Bytes idat = ZlibCompress(Bytes{0, 0, 1, 0});
    // One entry of three bytes, so index 0 is valid and index 1 is not.
    const Chunk plte{"PLTE", {1, 2, 3}, {}};
    const Bytes whole = MakePng({{"IHDR", IhdrData(3, 1, 8, 3), {}}, plte, {"IDAT", idat, {}}, {"IEND", {}, {}}});
    const Bytes cut = MakePng({{"IHDR", IhdrData(3, 1, 8, 3), {}}, plte,
                               {"IDAT", Bytes(idat.begin(), idat.end() - 6), {}}, {"IEND", {}, {}}});
    // Dropping 6 bytes removes the 4-byte check value and the last 2 bytes of the deflate data. A
    // decoder that unfilters rows as they arrive may meet the bad index before it knows the stream
    // is cut, yet both paths must report the cut.
    for (bool withZlib : {true, false}) {
        EXPECT_EQ(LoadPng(whole, withZlib).status, ImageStatus::BadScanlines) << withZlib;
        EXPECT_EQ(LoadPng(cut, withZlib).status, ImageStatus::InflateFailed) << withZlib;
    }
}

namespace {

// Rows of a w x h RGB picture, every filter type in turn, bytes that barely compress.
Bytes NoisyRows(std::uint32_t w, std::uint32_t h)
{
    Bytes raw;
    // A fixed seed makes the bytes the same on each run, so a failing position can be found again.
    std::uint32_t state = 12345;
    for (std::uint32_t y = 0; y < h; ++y) {
        // The filter byte runs through 0 to 4. The samples after it are taken as already filtered,
        // so any values form a valid row.
        raw.push_back(static_cast<std::uint8_t>(y % 5));
        for (std::uint32_t i = 0; i < w * 3; ++i) {
            state = state * 1103515245u + 12345u;
            // Takes bits 23 to 30 of the state, because the low bits of such a generator repeat
            // after short periods and would compress well.
            raw.push_back(static_cast<std::uint8_t>(state >> 23));
        }
    }
    return raw;
}

// The zlib stream as IDAT chunks of the given sizes in turn (the last size repeats), with
// `between` after every chunk but the last.
std::vector<Chunk> DataChunks(const Bytes& stream, std::vector<std::size_t> sizes, const std::vector<Chunk>& between = {})
{
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    for (std::size_t turn = 0; at < stream.size(); ++turn) {
        // Placed ahead of every chunk except the first, so nothing follows the last one.
        if (turn > 0)
            chunks.insert(chunks.end(), between.begin(), between.end());
        // Once the sizes run out the last one is used again, and the final chunk takes what is
        // left. For sizes {5000, 31} and a stream of 5040 bytes the chunks are 5000, 31 and 9
        // long. `sizes` must not be empty, and a size of 0 at the end would never advance.
        const std::size_t n = std::min(sizes[std::min(turn, sizes.size() - 1)], stream.size() - at);
        chunks.push_back({"IDAT", Bytes(stream.begin() + at, stream.begin() + at + n), {}});
        at += n;
    }
    return chunks;
}

// Leaving `after` out closes the file with IEND; passing an empty list gives a file without an end
// chunk.
Bytes Png(const Chunk& ihdr, const std::vector<Chunk>& before, const std::vector<Chunk>& data,
          const std::vector<Chunk>& after = {{"IEND", {}, {}}})
{
    std::vector<Chunk> chunks{ihdr};
    chunks.insert(chunks.end(), before.begin(), before.end());
    chunks.insert(chunks.end(), data.begin(), data.end());
    chunks.insert(chunks.end(), after.begin(), after.end());
    return MakePng(chunks);
}

// Every way in: memory and file, zlib and the own inflate.
std::vector<std::pair<std::string, Load>> LoadEveryWay(const Bytes& png)
{
    // The name beside each result goes into the failure message, since the same picture is checked
    // four times.
    return {{"memory, zlib", LoadPng(png, true)},
            {"memory, own inflate", LoadPng(png, false)},
            {"file, zlib", LoadPngFile(png, true)},
            {"file, own inflate", LoadPngFile(png, false)}};
}

} // namespace

TEST(cPNGparser, ImageDataInManyChunksOrOneDecodesAlike)
{
    // 300 x 240 of noise: about 217 KB of data, several times the file reader's block.
    const Bytes raw = NoisyRows(300, 240);
    const Bytes stream = ZlibCompress(raw, 1);
    // Guards the test itself: should the data compress better or the block grow, the chunks would
    // no longer cross several block borders and the cases would prove little.
    ASSERT_GT(stream.size(), std::size_t(3 * cPNGparser::kFileBlock));
    const Chunk ihdr{"IHDR", IhdrData(300, 240, 8, 2), {}};
    // libpng decodes the plain form with a single data chunk, and the other ways of splitting the
    // same stream must match it.
    const Pixels expected = DecodeWithLibpng(Png(ihdr, {}, DataChunks(stream, {stream.size()})));
    ASSERT_TRUE(expected.ok);
    // Chunks of one byte split the two-byte zlib header and the first deflate bits. The closing
    // 997 then repeats for the remainder and shares no factor with a block size that is a power of
    // two, so borders fall at shifting places.
    std::vector<std::size_t> oneByteThen997(300, 1);
    oneByteThen997.push_back(997);
    const struct {
        const char* what;
        Bytes png;
    } cases[] = {
        {"one chunk", Png(ihdr, {}, DataChunks(stream, {stream.size()}))},
        {"chunks of one byte, then of 997", Png(ihdr, {}, DataChunks(stream, oneByteThen997))},
        {"chunks of 8192", Png(ihdr, {}, DataChunks(stream, {8192}))},
        {"chunks just over the block", Png(ihdr, {}, DataChunks(stream, {std::size_t(cPNGparser::kFileBlock) + 3}))},
        {"empty and unknown chunks between", Png(ihdr, {}, DataChunks(stream, {5000, 31},
                                                                      {{"IDAT", {}, {}}, {"teXt", {'a', 0, 'b'}, {}}}))},
    };
    for (const auto& c : cases) {
        for (const auto& [way, load] : LoadEveryWay(c.png)) {
            EXPECT_EQ(load.status, ImageStatus::Ok) << c.what << ", " << way << ": " << ImageStatusText(load.status);
            EXPECT_TRUE(load.pixels.bgra == expected.bgra)
                << c.what << ", " << way << ": " << FirstDifference(expected.bgra, load.pixels.bgra, 300);
        }
    }
}

TEST(cPNGparser, FileAndMemoryRefuseAlike)
{
    const Bytes raw = NoisyRows(120, 100);
    const Bytes stream = ZlibCompress(raw, 6);
    const Chunk ihdr{"IHDR", IhdrData(120, 100, 8, 2), {}};
    const std::vector<Chunk> data = DataChunks(stream, {4000});
    // With more than five chunks, index 1 is neither the first nor the last, so the two wrong CRCs
    // below test different positions.
    ASSERT_GT(data.size(), 5u);
    // Changed before the stream is cut into chunks, so the chunk CRCs match and only the check
    // value at the very end is wrong.
    Bytes badAdler = stream;
    badAdler.back() ^= 0x20;
    std::vector<Chunk> lastCrcWrong = data;
    lastCrcWrong.back().crc = 1;
    std::vector<Chunk> secondCrcWrong = data;
    secondCrcWrong[1].crc = 1;
    // The empty last argument leaves IEND off. Cutting 3000 more bytes from this file then ends it
    // inside a data chunk.
    Bytes cutAfterData = Png(ihdr, {}, data, {});
    // A file that stops early is Truncated, while a stream cut by 500 bytes inside well-formed
    // chunks is InflateFailed. The header repeated after the data has a wrong CRC, and that
    // refuses the picture even though the pixels could be decoded by then.
    const struct {
        const char* what;
        Bytes png;
        ImageStatus status;
    } cases[] = {
        {"wrong Adler-32", Png(ihdr, {}, DataChunks(badAdler, {4000})), ImageStatus::BadChecksum},
        {"wrong Adler-32, one chunk", Png(ihdr, {}, DataChunks(badAdler, {badAdler.size()})), ImageStatus::BadChecksum},
        {"wrong CRC of the last data chunk", Png(ihdr, {}, lastCrcWrong), ImageStatus::BadChecksum},
        {"wrong CRC of the second data chunk", Png(ihdr, {}, secondCrcWrong), ImageStatus::BadChecksum},
        {"no end chunk after the data", cutAfterData, ImageStatus::Truncated},
        {"file cut inside the data", Bytes(cutAfterData.begin(), cutAfterData.end() - 3000), ImageStatus::Truncated},
        {"damaged header after the data", Png(ihdr, {}, data, {{"IHDR", IhdrData(120, 100, 8, 2), 5u}, {"IEND", {}, {}}}),
         ImageStatus::BadChecksum},
        {"data stream cut short", Png(ihdr, {}, DataChunks(Bytes(stream.begin(), stream.end() - 500), {4000})),
         ImageStatus::InflateFailed},
    };
    for (const auto& c : cases) {
        for (const auto& [way, load] : LoadEveryWay(c.png)) {
            EXPECT_EQ(load.status, c.status) << c.what << ", " << way << ": " << ImageStatusText(load.status);
            // The faults near the end appear only after rows may already have been decoded; those
            // rows must not be handed out.
            EXPECT_FALSE(load.pixels.ok) << c.what << ", " << way;
        }
    }
}

TEST(cPNGparser, PaletteAndTransparencyAfterTheDataStillApply)
{
    // Out of the standard's order, but read as before: the whole walk decides the picture.
    const Bytes raw = {0, 0, 1, 2};
    const Chunk ihdr{"IHDR", IhdrData(3, 1, 8, 3), {}};
    const Chunk plte{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}, {}};
    const Chunk trns{"tRNS", {0, 255}, {}};
    // Split into chunks of 3 bytes, so the data has to be gathered from several chunks in these
    // orders as well.
    const std::vector<Chunk> data = DataChunks(ZlibCompress(raw), {3});
    const Bytes inOrder = Png(ihdr, {plte, trns}, data);
    const Bytes lateTrns = Png(ihdr, {plte}, data, {trns, {"IEND", {}, {}}});
    const Bytes latePalette = Png(ihdr, {}, data, {plte, trns, {"IEND", {}, {}}});
    // Here even the size is unknown while the image data goes by, so decoding has to wait for the
    // header.
    const Bytes headerLast = MakePng([&] {
        std::vector<Chunk> c = data;
        c.insert(c.end(), {ihdr, plte, trns, {"IEND", {}, {}}});
        return c;
    }());
    // A transparency chunk larger than the file reader's block: read whole all the same.
    Bytes longAlphas(std::size_t(cPNGparser::kFileBlock) + 100, 255);
    // Only index 0 becomes clear. The alphas past the three palette entries have no colour to
    // apply to and must not cause a refusal.
    longAlphas[0] = 0;
    const Bytes longTrns = Png(ihdr, {plte, {"tRNS", longAlphas, {}}}, data);
    // One row only, so the pixels stand in index order. Entry 0 has alpha 0 and loses its colour,
    // giving four zero bytes.
    const Bytes expected = {0, 0, 0, 0, 60, 50, 40, 255, 90, 80, 70, 255};
    // The pairs hold references, so the pictures must be named locals that live as long as the
    // array.
    const std::pair<const char*, const Bytes&> pictures[] = {{"in order", inOrder},     {"late tRNS", lateTrns},
                                                             {"late PLTE", latePalette}, {"header last", headerLast},
                                                             {"long tRNS", longTrns}};
    for (const auto& [what, png] : pictures) {
        for (const auto& [way, load] : LoadEveryWay(png)) {
            ASSERT_EQ(load.status, ImageStatus::Ok) << what << ", " << way << ": " << ImageStatusText(load.status);
            EXPECT_EQ(load.pixels.bgra, expected) << what << ", " << way;
            EXPECT_TRUE(load.alpha) << what << ", " << way;
        }
    }
}
