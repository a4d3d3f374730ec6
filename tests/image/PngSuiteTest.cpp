/*
 * Checks the PNG reader against libpng on whole pictures, from file bytes to finished pixels.
 * libpng decodes each valid picture first, giving premultiplied, bottom-up pixels that the
 * reader's buffer must equal byte for byte. Suite pictures run with zlib, with the own inflate and
 * through a file descriptor, while damaged ones must leave no bitmap behind. Generated pictures
 * come from nested loops sharing one random generator and are read with zlib.
 */
#include "PngReference.h"
#include "PngTestSupport.h"
#include "c32bppDIB.h"
#include "cPNGparser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

using namespace PngTest;

namespace {

// Works on the raw bytes, so the expected flag does not depend on the reader under test. Offset 25
// follows 8 signature bytes, 4 of length, 4 of chunk type, 4 of width, 4 of height and 1 of depth.
// The file must therefore start with IHDR and hold at least 26 bytes.
bool HasAlphaByHeader(const Bytes& png)
{
    // Colour types 4 and 6, or a tRNS chunk, make a picture with alpha.
    const std::uint8_t colorType = png[25];
    if (colorType == 4 || colorType == 6)
        return true;
    // Built from a range, the string keeps zero bytes, so the search runs past them.
    const std::string text(png.begin(), png.end());
    return text.find("tRNS") != std::string::npos;
}

} // namespace

// Every picture of the conformance suite decodes to libpng's pixels, through zlib and
// through the own inflate decoder, from bytes and from a file.
TEST(PngSuite, ValidPicturesMatchTheReferenceDecoder)
{
    const auto names = SuiteFiles(false);
    // Without this floor an empty directory would run the loop zero times and pass.
    ASSERT_GE(names.size(), 160u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes png = ReadFile(SuitePath(name));
        const Pixels expected = DecodeWithLibpng(png);
        ASSERT_TRUE(expected.ok);
        for (bool withZlib : {true, false}) {
            const Load l = LoadPng(png, withZlib);
            ASSERT_EQ(l.status, ImageStatus::Ok) << ImageStatusText(l.status) << (withZlib ? "" : ", own inflate");
            EXPECT_EQ(l.pixels.width, expected.width);
            EXPECT_EQ(l.pixels.height, expected.height);
            // Comparing inside EXPECT_TRUE keeps gtest from printing both buffers; the message is
            // built just when the check fails.
            EXPECT_TRUE(l.pixels.bgra == expected.bgra)
                << FirstDifference(expected.bgra, l.pixels.bgra, expected.width) << (withZlib ? "" : ", own inflate");
            EXPECT_EQ(l.imageType, c32bppDIB::imgPNG);
            EXPECT_EQ(l.alpha, HasAlphaByHeader(png));
        }
        const int fd = ::open(SuitePath(name).c_str(), O_RDONLY);
        // ASSERT leaves the test here, so LoadFile is not handed a descriptor of -1.
        ASSERT_GE(fd, 0);
        cPNGparser parser;
        c32bppDIB fromFile;
        EXPECT_EQ(parser.LoadFile(fd, fromFile), ImageStatus::Ok);
        ::close(fd);
        EXPECT_TRUE(PixelsOf(fromFile).bgra == expected.bgra);
    }
}

// The damaged pictures of the suite are refused with a status on either path.
TEST(PngSuite, CorruptPicturesAreRefused)
{
    const auto names = SuiteFiles(true);
    ASSERT_EQ(names.size(), 14u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes png = ReadFile(SuitePath(name));
        for (bool withZlib : {true, false}) {
            const Load l = LoadPng(png, withZlib);
            EXPECT_NE(l.status, ImageStatus::Ok);
            // ok is false when the bitmap's handle is 0, so a half-decoded picture left behind
            // would fail here.
            EXPECT_FALSE(l.pixels.ok);
            EXPECT_EQ(l.imageType, -1);
        }
    }
}

// Every colour type, legal depth, interlace and transparency, at awkward sizes, written by
// libpng with its own filter choice, decodes to libpng's pixels.
TEST(PngSuite, GeneratedFormatsMatchTheReferenceDecoder)
{
    struct Format {
        int colorType, depth;
    } formats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2},
                   {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    struct Size {
        std::uint32_t w, h;
    } sizes[] = {{1, 1}, {1, 9}, {9, 1}, {3, 3}, {13, 7}, {33, 2}};
    // The fixed seed makes failures repeatable. The draws follow loop order, so adding a format or
    // size changes the data of the pictures after it.
    std::mt19937 random(11);
    for (const Format& f : formats) {
        const int channels = f.colorType == 2 ? 3 : f.colorType == 4 ? 2 : f.colorType == 6 ? 4 : 1;
        for (const Size& s : sizes) {
            for (bool interlace : {false, true}) {
                for (bool withTrns : {false, true}) {
                    if (withTrns && (f.colorType == 4 || f.colorType == 6))
                        continue;
                    // Rounds the row's bits up to whole bytes: 13 pixels of one 2-bit channel are
                    // 26 bits, and (26 + 7) / 8 gives 4.
                    const std::size_t rowBytes = (std::size_t(channels) * f.depth * s.w + 7) / 8;
                    std::vector<Bytes> rows(s.h, Bytes(rowBytes));
                    // Few distinct values, so that the transparent colour occurs.
                    for (Bytes& r : rows)
                        for (auto& b : r)
                            b = static_cast<std::uint8_t>(random() % 3 * 0x55);
                    Bytes palette, trns;
                    if (f.colorType == 3) {
                        for (int i = 0; i < (1 << f.depth); ++i)
                            palette.insert(palette.end(), {std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3)});
                        if (withTrns)
                            trns = {0, 128, 255, 7};
                        // PNG allows no more tRNS entries than palette entries: at 1 bit the four
                        // values are cut to {0, 128}. An empty table stays empty.
                        trns.resize(std::min<std::size_t>(trns.size(), std::size_t{1} << f.depth));
                    } else if (withTrns) {
                        // The first sample value of the first pixel, in 16 bits.
                        const unsigned v = f.depth == 16 ? 0x5555 : f.depth == 8 ? 0x55 : 1;
                        // Samples are stored high byte first, so 0x55 at 8 bits becomes 0, 0x55,
                        // three times over.
                        trns = {std::uint8_t(v >> 8), std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v),
                                std::uint8_t(v >> 8), std::uint8_t(v)};
                    }
                    const Bytes png = PngReference::Encode(s.w, s.h, f.depth, f.colorType, interlace, rows, palette, trns);
                    const Pixels expected = DecodeWithLibpng(png);
                    ASSERT_TRUE(expected.ok);
                    const Load l = LoadPng(png);
                    ASSERT_EQ(l.status, ImageStatus::Ok);
                    EXPECT_TRUE(l.pixels.bgra == expected.bgra)
                        << "colour type " << f.colorType << ", depth " << f.depth << ", " << s.w << "x" << s.h
                        << (interlace ? ", interlaced" : "") << (withTrns ? ", tRNS" : "") << ": "
                        << FirstDifference(expected.bgra, l.pixels.bgra, expected.width);
                }
            }
        }
    }
}
