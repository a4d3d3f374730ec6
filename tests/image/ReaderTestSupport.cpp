/*
 * Gives reader tests their input files, expected pixels and checks on the outcome. InfoHeader,
 * MakeBmp and MakeIcon write little-endian files through Put16 and Put32, and IconEntries takes an
 * icon apart again. DecodeWithQt yields the same premultiplied, bottom-up layout as
 * PngTest::PixelsOf, so its result compares directly with the pixels in Outcome. ExpectRefusal
 * checks what a failed load does to a bitmap that already holds a picture.
 */
#include "ReaderTestSupport.h"

#include "c32bppDIB.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

namespace ReaderTest {

Result Outcome(ImageStatus status, const c32bppDIB& dib)
{
    return {status, PngTest::PixelsOf(dib), dib.Alpha(), dib.ImageType()};
}

// Overwrites in a copy, so the caller's bytes stay as they were. The patch must fit: at plus its
// size may not pass the end, as std::copy does not check.
Bytes Patched(Bytes bytes, std::size_t at, const std::vector<std::uint8_t>& patch)
{
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

void ExpectRefusal(ImageStatus expected, const std::function<ImageStatus(c32bppDIB&)>& load)
{
    // Starting from a 2 x 2 picture makes the two outcomes distinguishable: NotRecognised must
    // leave it in place, while other refusals must clear it.
    c32bppDIB dib;
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(dib.InitializeDIB(2, 2));
    EXPECT_EQ(load(dib), expected) << ImageStatusText(expected);
    if (expected == ImageStatus::NotRecognised) {
        EXPECT_EQ(dib.Width(), 2);
    } else {
        EXPECT_EQ(dib.Handle(), 0u);
        EXPECT_EQ(dib.ImageType(), -1);
    }
}

std::string FixturePath(const std::string& name)
{
    return std::string(ORDOLIN_IMAGE_FIXTURES_DIR) + "/" + name;
}

Bytes Fixture(const std::string& name)
{
    return PngTest::ReadFile(FixturePath(name));
}

namespace {

// Keeps the top `bits` bits of an 8-bit value and repeats them downwards to fill the byte. With 5
// bits, 128 gives field 16; k = 3 adds 128, k = -2 adds 4, and the result is 132. A 1-bit field
// becomes 0 or 255. Widths of 0 or from 8 up leave the value alone.
int Widen(int value, int bits)
{
    if (bits == 0 || bits >= 8)
        return value;
    const int field = value >> (8 - bits);
    int out = 0;
    for (int k = 8 - bits; k > -bits; k -= bits)
        out |= k >= 0 ? field << k : field >> -k;
    return out & 0xFF;
}

} // namespace

Pixels DecodeWithQt(const Bytes& data, int index, std::array<int, 4> fieldBits)
{
    Pixels p;
    // The buffer reads from this array, so it has to outlive both buffer and reader.
    QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (index > 0 && !reader.jumpToImage(index))
        return p;
    // A failed read gives a null image, which stays null through the conversion, so one check
    // below is enough. ARGB32 is not premultiplied; the loop does that.
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return p;
    p.ok = true;
    p.width = image.width();
    p.height = image.height();
    p.bgra.resize(std::size_t(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Qt's row 0 is the top one and goes last: with height 3, y = 0 lands in stored row 2.
        std::uint8_t* out = p.bgra.data() + std::size_t(p.height - 1 - y) * p.width * 4;
        for (int x = 0; x < p.width; ++x, out += 4) {
            // Alpha is widened first because the colours are multiplied by the widened value. The
            // division truncates: 50 at alpha 128 is 6400 / 255 = 25. fieldBits runs red, green,
            // blue, alpha.
            const unsigned a = Widen(qAlpha(in[x]), fieldBits[3]);
            out[0] = static_cast<std::uint8_t>(Widen(qBlue(in[x]), fieldBits[2]) * a / 255);
            out[1] = static_cast<std::uint8_t>(Widen(qGreen(in[x]), fieldBits[1]) * a / 255);
            out[2] = static_cast<std::uint8_t>(Widen(qRed(in[x]), fieldBits[0]) * a / 255);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }
    return p;
}

void Put16(Bytes& out, std::uint32_t value)
{
    // Low byte first, and bits above 16 are dropped: 0x12345 is written as 45 23.
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

Bytes InfoHeader(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t compression,
                 std::uint32_t colorsUsed, std::uint32_t sizeImage)
{
    Bytes h;
    Put32(h, 40);
    Put32(h, static_cast<std::uint32_t>(width));
    // A negative height, which marks top-down rows in a BMP, is kept as two's complement: -2
    // becomes FE FF FF FF.
    Put32(h, static_cast<std::uint32_t>(height));
    Put16(h, 1);
    Put16(h, static_cast<std::uint32_t>(bitCount));
    Put32(h, compression);
    // The format puts the image size before the colour count, the reverse of the parameter order.
    Put32(h, sizeImage);
    Put32(h, 2835);
    Put32(h, 2835);
    Put32(h, colorsUsed);
    Put32(h, 0);
    return h;
}

Bytes MakeBmp(const Bytes& dib, const Bytes& bits, std::int64_t pixelOffset)
{
    Bytes out = {'B', 'M'};
    // A negative argument means "right after dib": a 40-byte header alone gives 14 + 40 = 54, so
    // dib must already include any palette or masks. Other values are written unchanged, while the
    // bits still follow dib directly.
    const std::uint32_t offset = pixelOffset < 0 ? static_cast<std::uint32_t>(14 + dib.size())
                                                 : static_cast<std::uint32_t>(pixelOffset);
    Put32(out, static_cast<std::uint32_t>(14 + dib.size() + bits.size()));
    Put32(out, 0);
    Put32(out, offset);
    out.insert(out.end(), dib.begin(), dib.end());
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

Bytes MakeIcon(int type, const std::vector<IconEntry>& entries)
{
    Bytes out;
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(type));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    // Data begins after the 6-byte header and 16 bytes per entry. Two entries of 100 and 50 bytes
    // get offsets 38 and 138, which holds because the last loop appends the data in the same
    // order.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const IconEntry& e : entries) {
        // A width of 256 is cut to 0, which the icon format reads as 256.
        out.push_back(static_cast<std::uint8_t>(e.width));
        out.push_back(static_cast<std::uint8_t>(e.height));
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, static_cast<std::uint32_t>(e.bitCount));
        Put32(out, static_cast<std::uint32_t>(e.data.size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(e.data.size());
    }
    for (const IconEntry& e : entries)
        out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

// Trusts the counts, sizes and offsets in the bytes without bounds checks, so it needs a complete
// icon. Width and height come back as stored, so 256 returns as 0.
std::vector<IconEntry> IconEntries(const Bytes& icon)
{
    std::vector<IconEntry> entries;
    const int count = icon[4] | (icon[5] << 8);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* r = icon.data() + 6 + 16 * i;
        // The top byte is cast before the shift because as a promoted int a value from 128 up
        // would reach the sign bit.
        const std::uint32_t size = r[8] | (r[9] << 8) | (r[10] << 16) | (std::uint32_t(r[11]) << 24);
        const std::uint32_t offset = r[12] | (r[13] << 8) | (r[14] << 16) | (std::uint32_t(r[15]) << 24);
        entries.push_back({r[0], r[1], r[6] | (r[7] << 8), Bytes(icon.begin() + offset, icon.begin() + offset + size)});
    }
    return entries;
}

} // namespace ReaderTest
