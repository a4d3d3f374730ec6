/*
 * Tests the helpers shared by the image parsers: sorting out the kind of alpha, row sizes and byte
 * order, zlib loaded at run time, an own CRC, and file and library lookups. Expected pixels and
 * numbers are written out by hand, while the checksums are held against the zlib this program is
 * linked with. The stream tests feed the binding in pieces, and their loops rely on run() moving
 * both spans forward, so that what is left in them tells how much was read and written.
 */
#include "modParsers.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>
#include <zlib.h>

using namespace modParsers;

TEST(modParsers, ClassifyAlphaKinds)
{
    using Px = std::vector<std::uint8_t>;
    // Pixels are blue, green, red, alpha. A visible pixel with a colour above its alpha makes the
    // picture straight: 200 over alpha 128 becomes 200 x 128 / 255 = 100 when normalised, with the
    // fraction cut off. Colour under alpha 0 counts just when another pixel is visible; with every
    // alpha at 0 the picture is taken as opaque.
    struct Case {
        const char* what;
        Px pixels;
        std::int32_t kind;
        Px normalised;
    } cases[] = {
        {"all clear becomes opaque", {0, 0, 0, 0, 9, 9, 9, 0}, kAlphaNone, {0, 0, 0, 255, 9, 9, 9, 255}},
        {"all opaque", {1, 2, 3, 255, 4, 5, 6, 255}, kAlphaNone, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"premultiplied stays", {0, 0, 0, 0, 10, 20, 30, 40, 1, 2, 3, 255}, kAlphaPremultiplied,
         {0, 0, 0, 0, 10, 20, 30, 40, 1, 2, 3, 255}},
        {"colour above alpha is straight", {200, 100, 50, 128, 0, 0, 0, 255}, kAlphaStraight,
         {100, 50, 25, 128, 0, 0, 0, 255}},
        {"coloured clear pixel then a visible one", {9, 9, 9, 0, 255, 255, 255, 255, 10, 10, 10, 100},
         kAlphaStraight, {0, 0, 0, 0, 255, 255, 255, 255, 3, 3, 3, 100}},
        {"no pixels", {}, kAlphaNone, {}},
    };
    for (Case& c : cases) {
        Px pixels = c.pixels;
        bool hasAlpha = false;
        std::int32_t kind = 0;
        ClassifyAlpha(pixels, false, hasAlpha, kind);
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(hasAlpha, c.kind != kAlphaNone) << c.what;
        // With false the call reports the kind and must leave the pixels untouched.
        EXPECT_EQ(pixels, c.pixels) << c.what << ": changed without normalising";
        // The first call has written its answer into kind, which is also an input, so it goes back
        // to 0 to ask for a scan again.
        kind = 0;
        ClassifyAlpha(pixels, true, hasAlpha, kind);
        EXPECT_EQ(pixels, c.normalised) << c.what;
    }
    // Kind -1 on entry skips the scan.
    std::vector<std::uint8_t> pixels = {200, 100, 50, 128};
    bool hasAlpha = true;
    std::int32_t kind = -1;
    ClassifyAlpha(pixels, true, hasAlpha, kind);
    EXPECT_EQ(kind, kAlphaNone);
    EXPECT_FALSE(hasAlpha);
    EXPECT_EQ(pixels[3], 255);
}

TEST(modParsers, PremultiplyAlpha)
{
    // c x a \ 255 for every alpha; alpha 0 clears, 255 keeps; a trailing partial pixel is left.
    std::vector<std::uint8_t> pixels = {9, 8, 7, 0, 200, 100, 50, 128, 1, 2, 3, 255, 255, 255, 255, 1, 77, 66};
    // Division cuts the fraction off: 200 x 128 / 255 = 100.4 gives 100, and 255 x 1 / 255 gives
    // exactly 1.
    PremultiplyAlpha(pixels);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0, 0, 0, 0, 100, 50, 25, 128, 1, 2, 3, 255, 1, 1, 1, 1, 77, 66}));
}

TEST(modParsers, RowBytesByteOrderAndWeights)
{
    // Arguments are bits per pixel and width, and rows are filled up to a multiple of 4 bytes: 33
    // pixels of 1 bit need 5 bytes and take 8.
    EXPECT_EQ(AlignedRowBytes(24, 1), 4);
    EXPECT_EQ(AlignedRowBytes(1, 33), 8);
    EXPECT_EQ(AlignedRowBytes(32, 5), 20);
    EXPECT_EQ(AlignedRowBytes(8, 0), 0);
    EXPECT_EQ(SwapByteOrder(0x11223344u), 0x44332211u);
    const std::uint8_t big[] = {0x89, 0x50, 0x4E, 0x47};
    EXPECT_EQ(ReadBigEndian32(big), 0x89504E47u);

    const GrayWeights bt601 = GrayScaleWeights(0);
    EXPECT_FLOAT_EQ(bt601.red, 0.299f);
    EXPECT_FLOAT_EQ(bt601.green, 0.587f);
    EXPECT_FLOAT_EQ(bt601.blue, 0.114f);
    // A number without weights of its own, such as 9, gives the green weight of number 0.
    EXPECT_FLOAT_EQ(GrayScaleWeights(9).green, 0.587f);
    EXPECT_FLOAT_EQ(GrayScaleWeights(-1).blue, 1.0f);
    EXPECT_FLOAT_EQ(GrayScaleWeights(1).green, 0.715f);
    EXPECT_FLOAT_EQ(GrayScaleWeights(7).red, 0.1f);
}

TEST(modParsers, ZlibFoundAtRunTimeOrNot)
{
    std::string name;
    // Starts at a value the search does not answer with in these cases, so a flag left unwritten
    // would be noticed.
    int flag = -1;
    bool compress2 = false;
    ASSERT_TRUE(FindZlib(name, flag, compress2));
    EXPECT_EQ(name, "libz.so.1");
    EXPECT_EQ(flag, 2);
    EXPECT_TRUE(compress2);

    // A second name is tried when the first does not load; it gets flag 1.
    const char* const secondOnly[] = {"libz-not-there.so.9", "libz.so.1"};
    ASSERT_TRUE(FindZlib(name, flag, compress2, secondOnly));
    EXPECT_EQ(flag, 1);

    // A library without "crc32" is not taken.
    const char* const noCrc[] = {"libm.so.6"};
    EXPECT_FALSE(FindZlib(name, flag, compress2, noCrc));
    // The search before this one succeeded with flag 1, so a failed search has to clear its
    // outputs and not leave the old answer.
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(compress2);

    const char* const missing[] = {"libz-not-there.so.9"};
    // A binding that found no library can still be called: its streams report not ok and its crc32
    // answers 0.
    const ZlibBinding none(missing);
    EXPECT_FALSE(none.found());
    EXPECT_FALSE(ZlibBinding::InflateStream(none).ok());
    EXPECT_EQ(none.crc32(0, std::vector<std::uint8_t>{1, 2, 3}), 0u);
}

TEST(modParsers, ZlibCallsThroughTheBinding)
{
    const ZlibBinding zlib;
    ASSERT_TRUE(zlib.found());
    std::vector<std::uint8_t> raw(5000);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i * 7 / 13);
    // More room than the 5000 bytes going in, so even data that does not shrink would fit;
    // packedSize tells how much was used.
    std::vector<std::uint8_t> packed(6000);
    std::size_t packedSize = 0;
    ASSERT_EQ(zlib.compress(packed, packedSize, raw, 9), 0);
    // Inflated in pieces: input fed a few bytes at a time, output taken in small rooms.
    ZlibBinding::InflateStream stream(zlib);
    ASSERT_TRUE(stream.ok());
    std::vector<std::uint8_t> back;
    std::span<const std::uint8_t> rest = std::span(packed).first(packedSize);
    int rc = kZlibOk;
    // kZlibOk means that the stream is not finished; its end or an error leaves the loop.
    while (rc == kZlibOk) {
        std::span<const std::uint8_t> input = rest.first(std::min<std::size_t>(rest.size(), 7));
        std::uint8_t room[100];
        std::span<std::uint8_t> output(room);
        rc = stream.run(input, output);
        // run() leaves the unread bytes in input: with 7 offered and 2 left, 5 were taken, and
        // just those are dropped from rest.
        rest = rest.subspan(std::min<std::size_t>(rest.size(), 7) - input.size());
        // In the same way output is what remains of the room, so 100 minus its size is what was
        // written.
        back.insert(back.end(), room, room + (sizeof room - output.size()));
    }
    EXPECT_EQ(rc, kZlibStreamEnd);
    EXPECT_EQ(back, raw);
    // A damaged stream is an error.
    packed[packedSize / 2] ^= 0x55;
    ZlibBinding::InflateStream damaged(zlib);
    std::span<const std::uint8_t> all = std::span(packed).first(packedSize);
    std::vector<std::uint8_t> big(raw.size() * 2);
    std::span<std::uint8_t> out(big);
    rc = damaged.run(all, out);
    // Damage may show as a negative error code or as 2, zlib's answer when a stream asks for a
    // preset dictionary.
    EXPECT_TRUE(rc < 0 || rc == 2) << rc;
    EXPECT_EQ(zlib.crc32(0, raw), ::crc32(0, raw.data(), static_cast<uInt>(raw.size())));
}

// Bare deflate data from the stream in pieces is the zlib stream of the same input without its
// two header bytes and four check bytes, for either strategy.
TEST(modParsers, RawDeflateIsTheZlibStreamWithoutItsWrapper)
{
    const ZlibBinding zlib;
    ASSERT_TRUE(zlib.found());
    // The fixed seed gives the same data in each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::vector<std::uint8_t> raw(300000);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i % 251 < 120 ? i / 3 : random() % 16);
    // In zlib 0 is the default strategy and 1 the one for filtered data.
    for (int strategy : {0, 1}) {
        std::vector<std::uint8_t> wrapped(raw.size() + 1000);
        std::size_t wrappedSize = 0;
        ASSERT_EQ(zlib.compress(wrapped, wrappedSize, raw, 9, strategy), 0);
        ZlibBinding::DeflateStream stream(zlib, 9, strategy, true);
        ASSERT_TRUE(stream.ok());
        std::vector<std::uint8_t> bare;
        // 300000 bytes go in as four pieces of 70000 and a last one of 20000.
        for (std::size_t at = 0; at < raw.size(); at += 70000) {
            std::span<const std::uint8_t> input = std::span(raw).subspan(at, std::min<std::size_t>(70000, raw.size() - at));
            const bool last = at + 70000 >= raw.size();
            int rc;
            // A middle piece is done once its input is used up. The last one goes on with empty
            // input until the stream end is reported, because compressed bytes may still be
            // waiting for room.
            do {
                std::uint8_t room[4096];
                std::span<std::uint8_t> output(room);
                rc = stream.run(input, output, last);
                bare.insert(bare.end(), room, room + (sizeof room - output.size()));
            } while (rc == kZlibOk && (last || !input.empty()));
            ASSERT_EQ(rc, last ? kZlibStreamEnd : kZlibOk);
        }
        // Keeps the range below valid: 2 header bytes and 4 check bytes are cut off, so the stream
        // has to be longer than 6.
        ASSERT_GT(wrappedSize, 6u);
        EXPECT_EQ(bare, std::vector<std::uint8_t>(wrapped.begin() + 2, wrapped.begin() + wrappedSize - 4)) << strategy;
    }
}

TEST(modParsers, OwnCrcMatchesZlib)
{
    std::mt19937 random(5);
    std::vector<std::uint8_t> bytes(1031);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    // Covers no bytes at all, lengths just below, at and above 8, and 1031 = 128 x 8 + 7, which
    // leaves a remainder after whole groups of eight.
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 100u, 1031u}) {
        const auto part = std::span(bytes).first(n);
        EXPECT_EQ(Crc32(0, part), ::crc32(0, part.data(), static_cast<uInt>(n))) << n;
    }
    // Continued over pieces.
    EXPECT_EQ(Crc32(Crc32(0, std::span(bytes).first(500)), std::span(bytes).subspan(500)),
              Crc32(0, bytes));
    // The closing chunk of a PNG has no data, so its CRC covers these four letters alone and is
    // the same in any PNG.
    const std::uint8_t iend[] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(Crc32(0, iend), 0xAE426082u);
}

TEST(modParsers, FilesAndLibraries)
{
    const std::string path = (std::filesystem::temp_directory_path() / "ordolin-parsers-test.bin").string();
    // A file left by a broken-off run would make the checks for a missing file fail.
    std::filesystem::remove(path);
    EXPECT_FALSE(FileExists(path));
    // With true the file must exist already, and a missing one gives -1; with false it is created.
    EXPECT_EQ(OpenFileHandle(path, true), -1);
    int fd = OpenFileHandle(path, false);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    EXPECT_TRUE(FileExists(path));
    fd = OpenFileHandle(path, false);  // truncates
    ::close(fd);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_TRUE(DeleteFileForced(path));
    // The file is gone after the first call, and deleting a missing file answers false.
    EXPECT_FALSE(DeleteFileForced(path));

    EXPECT_TRUE(DllExportsFunction("libz.so.1", "uncompress"));
    // A library without the function and a library that does not load both answer false.
    EXPECT_FALSE(DllExportsFunction("libz.so.1", "no_such_function"));
    EXPECT_FALSE(DllExportsFunction("libz-not-there.so.9", "crc32"));
}
