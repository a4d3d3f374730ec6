/*
 * Exercises the library's ZEBCODE39 entry point through its four output modes: handle, clipboard,
 * painter and file. A test fills a parameter block, usually with Make_Block, changes a field or
 * two, calls, and then checks the return code, the METAFILEPICT and whatever the mode produced.
 * The error tests cover one fault at a time, the limits just inside the ranges, and the order in
 * which several faults are reported. The output tests compare the modes with each other and read
 * the drawn bars back with Read_Code39. Metafile handles and painter ids live on inside the
 * library between calls, so tests release what they obtain.
 */
#include "BarcodeLayout.h"
#include "BarcodeTestSupport.h"
#include "WmfReader.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A file that cannot be opened gives an empty vector, the same as an empty file. Callers compare
// sizes or whole contents afterwards, so a file that was not written shows up there.
std::vector<uint8_t> Read_File(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// Joins two bytes with the low one first: 0xEC, 0x09 becomes 0x09EC = 2540. There is no range
// check, so a caller must have established that offset + 1 lies inside the vector, as the file
// test does with its ASSERT on the sizes.
uint16_t Word_At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// A picture record with marks in every field, to see whether a call wrote it.
METAFILEPICT Marked_Picture()
{
    return METAFILEPICT{-7, -7, -7, 7};
}

// Looks for the marks of Marked_Picture. The two must change together, and the marks must stay
// values that no successful call returns, or a written record could pass for an untouched one.
bool Unchanged(const METAFILEPICT& p)
{
    return p.mm == -7 && p.xExt == -7 && p.yExt == -7 && p.hMF == 7;
}

// Bundles an image, the painter active on it and that painter's registration. The painter is
// declared after the image and so is destroyed before it, which a QPainter needs from its paint
// device.
struct Painter_Image {
    QImage image;
    QPainter painter;
    int32_t id = 0;
    Painter_Image(int width, int height, int dpi, QColor fill)
        : image(width, height, QImage::Format_RGB32)
    {
        // Qt keeps the resolution in dots per metre: 600 dpi is 600 / 0.0254 = 23622. It is set
        // before the painter begins and is registered, because the painter mode works out its
        // scale from the device's size in millimetres.
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        image.fill(fill);
        painter.begin(&image);
        id = ZEBREGISTERPAINTER(&painter);
    }
    ~Painter_Image()
    {
        // The registration goes first, so the library does not keep an id for a painter that has
        // ended. A test may already have released the id or ended the painter: a second release
        // just returns 0, and isActive() skips the second end.
        ZEBRELEASEPAINTER(id);
        if (painter.isActive())
            painter.end();
    }
};

} // namespace

// Each case spoils one field of a valid block and expects exactly one code, with the picture
// record left as it was.
TEST(ZebrikOutput, EveryErrorCodeHasItsCause)
{
    QTemporaryDir dir;
    using Change = std::function<void(Barcode_Parameters&)>;
    // Several rows set bits above the low 16 to show which part of a field counts. A length of
    // 0xFFFF reads as -1 and 0x10000 as 0, and an X of 0x101F5 reads as 501, so all three are
    // refused. The ratio is compared whole: 0x10019 has 25 in its low half and still gives 12.
    // Codes 16 and 17 differ in the moment of failure: a missing folder cannot be opened, while
    // /dev/full opens and then refuses the data.
    const struct {
        const char* what;
        int32_t expected;
        Change change;
    } cases[] = {
        {"star in the message", 1, [](auto& b) { b.Message[1] = '*'; }},
        {"lower case punctuation", 1, [](auto& b) { b.Message[0] = ';'; }},
        {"byte above 127 in full ASCII", 1, [](auto& b) { b.Flags |= ZEBRIK_FLAG_FULL_ASCII; b.Message[2] = '\xC7'; }},
        {"empty message", 2, [](auto& b) { b.Message_Length = 0; }},
        {"101 bytes", 2, [](auto& b) { b.Message_Length = 101; }},
        {"low 16 bits negative", 2, [](auto& b) { b.Message_Length = 0xFFFF; }},
        {"low 16 bits zero", 2, [](auto& b) { b.Message_Length = 0x10000; }},
        {"caption -1", 3, [](auto& b) { b.Caption_Length = -1; }},
        {"caption 101", 3, [](auto& b) { b.Caption_Length = 101; }},
        {"caption with a zero byte", 3, [](auto& b) { b.Caption_Length = 3; std::memcpy(b.Caption, "A\0B", 3); }},
        {"caption with a line feed", 3, [](auto& b) { b.Caption_Length = 3; std::memcpy(b.Caption, "A\nB", 3); }},
        {"X 501", 6, [](auto& b) { b.Narrow_Width = 501; }},
        {"X -1", 6, [](auto& b) { b.Narrow_Width = -1; }},
        {"X 501 in the low 16 bits", 6, [](auto& b) { b.Narrow_Width = 0x101F5; }},
        {"ratio 1.9", 12, [](auto& b) { b.Ratio = 19; }},
        {"ratio 3.1", 12, [](auto& b) { b.Ratio = 31; }},
        {"ratio 25 in the high bits", 12, [](auto& b) { b.Ratio = 0x10019; }},
        {"reduction 100", 7, [](auto& b) { b.Width_Reduction = 100; }},
        {"reduction -100", 7, [](auto& b) { b.Width_Reduction = -100; }},
        {"height 99", 8, [](auto& b) { b.Bar_Height = 99; }},
        {"height 20001", 8, [](auto& b) { b.Bar_Height = 20001; }},
        {"height -2540", 8, [](auto& b) { b.Bar_Height = -2540; }},
        {"font 1001", 13, [](auto& b) { b.Font_Size = 1001; }},
        {"too wide", 14, [](auto& b) { b.Narrow_Width = 500; }},
        {"too high", 14, [](auto& b) { b.Message_Length = 1; b.Bar_Height = 20000; b.Font_Size = 181; b.Caption_Length = 1; b.Caption[0] = 'c'; }},
        {"snapping at 71 dpi", 15, [](auto& b) { b.Flags |= ZEBRIK_FLAG_SNAP_TO_DOTS; b.Resolution_X = 71; }},
        {"snapping turned at 0 dpi", 15, [](auto& b) { b.Flags |= ZEBRIK_FLAG_SNAP_TO_DOTS; b.Orientation = 1; b.Resolution_X = 300; }},
        {"empty file name", 16, [](auto& b) { b.Output_Mode = ZEBRIK_MODE_FILE; }},
        {"unterminated file name", 16, [](auto& b) { b.Output_Mode = ZEBRIK_MODE_FILE; std::memset(b.File_Name, 'a', 260); }},
        {"missing folder", 16, [&](auto& b) { b.Output_Mode = ZEBRIK_MODE_FILE; Set_File_Name(b, dir.filePath("no/such.wmf")); }},
        {"a full disk", 17, [](auto& b) { b.Output_Mode = ZEBRIK_MODE_FILE; Set_File_Name(b, "/dev/full"); }},
        {"painter mode without a painter", 18, [](auto& b) { b.Output_Mode = ZEBRIK_MODE_DEVICE; }},
        {"painter mode with an unknown id", 18, [](auto& b) { b.Output_Mode = ZEBRIK_MODE_DEVICE; b.Device = 0x7FFF0000; }},
        {"mode 4", 19, [](auto& b) { b.Output_Mode = 4; }},
        {"mode -1", 19, [](auto& b) { b.Output_Mode = -1; }},
    };
    // Block and picture are made anew for each case, so no change leaks into the next one, and
    // c.what names the failing row.
    for (const auto& c : cases) {
        // Twelve characters: W = 14 x 477 at X 33, 32 764 is passed at X 500 only.
        Barcode_Parameters block = Make_Block("ABCDEFGHIJKL");
        c.change(block);
        METAFILEPICT picture = Marked_Picture();
        EXPECT_EQ(ZEBCODE39(&block, &picture), c.expected) << c.what;
        EXPECT_TRUE(Unchanged(picture)) << c.what;
    }
    // A null pointer for either argument has its own code, whatever the other argument holds.
    METAFILEPICT picture = Marked_Picture();
    EXPECT_EQ(ZEBCODE39(nullptr, &picture), ZEBRIK_ERROR_NULL_ARGUMENT);
    Barcode_Parameters block = Make_Block("A");
    EXPECT_EQ(ZEBCODE39(&block, nullptr), ZEBRIK_ERROR_NULL_ARGUMENT);
}

TEST(ZebrikOutput, LimitsAreInclusive)
{
    using Change = std::function<void(Barcode_Parameters&)>;
    // The counterpart of the error table, with the last accepted value on each side: height 100
    // passes where 99 failed, and font size 180 where 181 made the same captioned picture too
    // high. The rows with high bits set pass because only the low half is read: a length of
    // 0x10002 means 2, a reduction of 0x7FFF0000 means 0. X and reduction also accept 0.
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"100 bytes", [](auto& b) { b.Message_Length = 100; std::memset(b.Message, '7', 100); b.Narrow_Width = 10; }},
        {"low 16 bits of the length", [](auto& b) { b.Message_Length = 0x10002; }},
        {"caption of 100 letters", [](auto& b) { b.Caption_Length = 100; std::memset(b.Caption, '\xC7', 100); }},
        {"X 1", [](auto& b) { b.Narrow_Width = 1; }},
        {"X 0 in the low 16 bits", [](auto& b) { b.Narrow_Width = 0x10000; }},
        {"X 500", [](auto& b) { b.Narrow_Width = 500; }},
        {"reduction -99", [](auto& b) { b.Width_Reduction = -99; }},
        {"reduction 99", [](auto& b) { b.Width_Reduction = 99; }},
        {"reduction in the low 16 bits", [](auto& b) { b.Width_Reduction = 0x7FFF0000; }},
        {"height 100", [](auto& b) { b.Bar_Height = 100; }},
        {"height 20000", [](auto& b) { b.Bar_Height = 20000; }},
        {"ratio 2.0", [](auto& b) { b.Ratio = 20; }},
        {"ratio 3.0", [](auto& b) { b.Ratio = 30; }},
        {"font in the low 16 bits", [](auto& b) { b.Font_Size = 0x10000 + 12; }},
        {"snapping at 72 dpi", [](auto& b) { b.Flags = ZEBRIK_FLAG_SNAP_TO_DOTS; b.Resolution_X = 72; }},
        {"H = 32 700", [](auto& b) { b.Bar_Height = 20000; b.Font_Size = 180; b.Caption_Length = 1; b.Caption[0] = 'c'; }},
        {"font 928 without text", [](auto& b) { b.Font_Size = 928; b.Flags = ZEBRIK_FLAG_NO_TEXT; }},
    };
    for (const auto& c : cases) {
        Barcode_Parameters block = Make_Block("AB");
        c.change(block);
        METAFILEPICT picture{};
        EXPECT_EQ(ZEBCODE39(&block, &picture), ZEBRIK_OK) << c.what;
        EXPECT_NE(picture.hMF, 0u) << c.what;
        // In handle mode the library keeps the metafile until it is deleted, so each one is given
        // back here.
        ZEBDELETEMETAFILE(picture.hMF);
    }
    // Passes the width check, yet the font is too tall for the metafile's 16-bit sizes.
    Barcode_Parameters block = Make_Block("AB", ZEBRIK_FLAG_NO_TEXT);
    // One step above the 928 that the table accepts. 32 775 is more than 32 767, the largest
    // signed 16-bit number, and suppressing the text does not lift the limit.
    block.Font_Size = 929; // 32 775 units
    METAFILEPICT picture{};
    EXPECT_EQ(ZEBCODE39(&block, &picture), ZEBRIK_ERROR_TOO_LARGE);
}

// Fixes which code a caller sees when several fields are wrong. The mode comes first, then the
// painter, the lengths and the numeric ranges; the characters of the message are looked at only
// after these, then the total size and last the file name.
TEST(ZebrikOutput, ChecksRunInTheirOrder)
{
    // Every fault at once; mending them one by one reveals the next code in the order.
    Barcode_Parameters block = Make_Block("A*");
    block.Output_Mode = 9;
    block.Message_Length = 0;
    block.Caption_Length = 101;
    block.Narrow_Width = 501;
    block.Ratio = 40;
    block.Width_Reduction = 100;
    block.Bar_Height = 50;
    block.Font_Size = 2000;
    block.Flags = ZEBRIK_FLAG_SNAP_TO_DOTS;
    block.Resolution_X = 10;
    // A step names the code expected now and the change that clears it. Some mends uncover a later
    // fault: restoring the length to 2 brings the '*' back into the message, which shows as code 1
    // several steps later, and font size 1000 passes its own range check but leaves the picture
    // too large until step 14.
    const struct {
        int32_t expected;
        std::function<void(Barcode_Parameters&)> mend;
    } steps[] = {
        {19, [](auto& b) { b.Output_Mode = ZEBRIK_MODE_DEVICE; }},
        {18, [](auto& b) { b.Output_Mode = ZEBRIK_MODE_FILE; }},
        {2, [](auto& b) { b.Message_Length = 2; }},
        {3, [](auto& b) { b.Caption_Length = 0; }},
        {6, [](auto& b) { b.Narrow_Width = 500; }},
        {12, [](auto& b) { b.Ratio = 30; }},
        {7, [](auto& b) { b.Width_Reduction = 0; }},
        {8, [](auto& b) { b.Bar_Height = 20000; }},
        {13, [](auto& b) { b.Font_Size = 1000; }},
        {15, [](auto& b) { b.Resolution_X = 300; }},
        {1, [](auto& b) { b.Message[1] = 'B'; }},
        {14, [](auto& b) { b.Narrow_Width = 20; b.Font_Size = 10; }},
        {16, [](auto& b) { Set_File_Name(b, "/dev/null"); }},
        {0, nullptr},
    };
    // ASSERT stops at the first wrong code, because the later steps build on the earlier mends.
    // The last step holds an empty std::function, which tests as false and is not called.
    for (const auto& step : steps) {
        METAFILEPICT picture{};
        ASSERT_EQ(ZEBCODE39(&block, &picture), step.expected);
        if (step.mend)
            step.mend(block);
    }
}

TEST(ZebrikOutput, FileModeWritesTheMetafileWithOrWithoutPlaceableHeader)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.wmf"));
    const QString placeable = dir.filePath(QStringLiteral("placeable.wmf"));
    QFile old(placeable);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // If the library overwrote without truncating, a metafile shorter than 5000 bytes would leave
    // a tail of x's, and the exact size check further down would fail.
    old.write(QByteArray(5000, 'x')); // an existing file is replaced whole
    old.close();

    Barcode_Parameters block = Make_Block("ABC", ZEBRIK_FLAG_CHECK_CHARACTER, 1, ZEBRIK_MODE_FILE);
    Set_File_Name(block, plain);
    METAFILEPICT picture = Marked_Picture();
    ASSERT_EQ(ZEBCODE39(&block, &picture), ZEBRIK_OK);
    EXPECT_EQ(picture.mm, 8);
    EXPECT_EQ(picture.hMF, 0u);
    const int32_t W = picture.xExt;
    const int32_t H = picture.yExt;
    const auto plainBytes = Read_File(plain);
    // The same block drawn to memory must give the same bytes apart from the first word, the
    // metafile type, so the comparison starts at byte 2.
    const auto memory = Draw_To_Memory(block);
    ASSERT_EQ(plainBytes.size(), memory.size());
    EXPECT_EQ(Word_At(plainBytes, 0), 2); // a disk metafile
    EXPECT_EQ(Word_At(memory, 0), 1);     // a memory metafile
    EXPECT_TRUE(std::equal(plainBytes.begin() + 2, plainBytes.end(), memory.begin() + 2));

    block.Flags |= ZEBRIK_FLAG_PLACEABLE;
    Set_File_Name(block, placeable);
    ASSERT_EQ(ZEBCODE39(&block, &picture), ZEBRIK_OK);
    // The 22 bytes of the placeable header stand in front of an otherwise identical file, so the
    // tail is compared with the plain one.
    const auto bytes = Read_File(placeable);
    ASSERT_EQ(bytes.size(), plainBytes.size() + 22);
    const uint8_t key[] = {0xD7, 0xCD, 0xC6, 0x9A};
    EXPECT_TRUE(std::equal(std::begin(key), std::end(key), bytes.begin()));
    EXPECT_EQ(Word_At(bytes, 4), 0);      // handle
    EXPECT_EQ(Word_At(bytes, 6), 0);      // left
    EXPECT_EQ(Word_At(bytes, 8), 0);      // top
    EXPECT_EQ(Word_At(bytes, 10), W);     // right: the picture is turned, H wide
    EXPECT_EQ(Word_At(bytes, 12), H);
    EXPECT_EQ(Word_At(bytes, 14), 2540);  // units per inch
    EXPECT_EQ(Word_At(bytes, 16), 0);
    EXPECT_EQ(Word_At(bytes, 18), 0);
    // The checksum is the XOR of the ten words before it. The constant covers the fixed ones:
    // 0xCDD7 ^ 0x9AC6 = 0x5711 for the key, and ^ 0x09EC for the 2540 units gives 0x5EFD. The
    // remaining words are zero, apart from W and H.
    EXPECT_EQ(Word_At(bytes, 20), W ^ H ^ 0x5EFD);
    EXPECT_TRUE(std::equal(bytes.begin() + 22, bytes.end(), plainBytes.begin()));

    const auto parsed = zebrik::Parse_Metafile(bytes.data(), bytes.size());
    ASSERT_EQ(parsed.status, zebrik::WmfStatus::Ok);
    EXPECT_TRUE(parsed.value.placeable);
    EXPECT_EQ(parsed.value.bounds[2], W);
}

// Two calls with the same block give two independent handles: deleting the first leaves the second
// readable at the same size.
TEST(ZebrikOutput, HandleModeKeepsTheMetafileUntilDeleted)
{
    Barcode_Parameters block = Make_Block("ABC");
    METAFILEPICT first{};
    METAFILEPICT second{};
    ASSERT_EQ(ZEBCODE39(&block, &first), ZEBRIK_OK);
    ASSERT_EQ(ZEBCODE39(&block, &second), ZEBRIK_OK);
    ASSERT_NE(first.hMF, 0u);
    EXPECT_NE(first.hMF, second.hMF);

    // A null buffer asks for the size only. The bytes beyond the first 18, the metafile header,
    // are its records.
    const uint32_t size = ZEBMETAFILEBITS(first.hMF, nullptr, 0);
    ASSERT_GT(size, 18u);
    // Ten spare bytes of 0xEE show how far a copy reaches: the byte at index size must still hold
    // 0xEE after the larger buffer is offered.
    std::vector<uint8_t> bytes(size + 10, 0xEE);
    EXPECT_EQ(ZEBMETAFILEBITS(first.hMF, bytes.data(), size - 1), 0u); // too small: nothing copied
    EXPECT_EQ(bytes[0], 0xEE);
    EXPECT_EQ(ZEBMETAFILEBITS(first.hMF, bytes.data(), size + 10), size);
    EXPECT_EQ(bytes[size], 0xEE);
    bytes.resize(size);
    const auto parsed = zebrik::Parse_Metafile(bytes.data(), bytes.size());
    EXPECT_EQ(parsed.status, zebrik::WmfStatus::Ok);
    EXPECT_EQ(parsed.value.type, 1);

    EXPECT_EQ(ZEBDELETEMETAFILE(first.hMF), 1);
    EXPECT_EQ(ZEBDELETEMETAFILE(first.hMF), 0);
    EXPECT_EQ(ZEBMETAFILEBITS(first.hMF, nullptr, 0), 0u);
    EXPECT_EQ(ZEBMETAFILEBITS(second.hMF, nullptr, 0), size);
    EXPECT_EQ(ZEBDELETEMETAFILE(second.hMF), 1);
    EXPECT_EQ(ZEBDELETEMETAFILE(0), 0);
}

TEST(ZebrikOutput, ClipboardGetsTheMetafileAndAPicture)
{
    QTemporaryDir dir;
    Barcode_Parameters block = Make_Block("CLIP-39", ZEBRIK_FLAG_QUIET_ZONES, 0, ZEBRIK_MODE_CLIPBOARD);
    METAFILEPICT picture = Marked_Picture();
    ASSERT_EQ(ZEBCODE39(&block, &picture), ZEBRIK_OK);
    EXPECT_EQ(picture.mm, 8);
    EXPECT_EQ(picture.hMF, 0u);

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The clipboard call did not ask for a placeable header, yet its bytes must equal a file
    // written with ZEBRIK_FLAG_PLACEABLE. The data pointer belongs to the clipboard and stays
    // usable because the later call writes a file and leaves the clipboard alone.
    const QByteArray wmf = data->data(QStringLiteral("image/x-wmf"));
    block.Output_Mode = ZEBRIK_MODE_FILE;
    block.Flags |= ZEBRIK_FLAG_PLACEABLE;
    const QString file = dir.filePath(QStringLiteral("same.wmf"));
    Set_File_Name(block, file);
    ASSERT_EQ(ZEBCODE39(&block, &picture), ZEBRIK_OK);
    const auto expected = Read_File(file);
    EXPECT_EQ(std::vector<uint8_t>(wmf.begin(), wmf.end()), expected);

    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
    // The extents count 2540 units to the inch and the image has 300 dots to the inch, so 2540
    // units become 300 pixels.
    EXPECT_EQ(png.width(), qRound(picture.xExt * 300 / 2540.0));
    EXPECT_EQ(png.height(), qRound(picture.yExt * 300 / 2540.0));
    EXPECT_TRUE(data->hasImage());
    // Our own rendering reads back too.
    QImage flat(png.size(), QImage::Format_RGB32);
    // Any transparent part of the PNG becomes white paper for the bar code reader. The unnamed
    // painter ends with its statement, before the image is saved.
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, png);
    const QString pngFile = dir.filePath(QStringLiteral("clip.png"));
    ASSERT_TRUE(flat.save(pngFile));
    EXPECT_EQ(Read_Code39(pngFile), QStringList{QStringLiteral("CLIP-39")});
}

TEST(ZebrikOutput, PainterModeDrawsAtThePositionInInches)
{
    QTemporaryDir dir;
    const QColor paper(255, 255, 0);
    Painter_Image target(2400, 900, 600, paper);
    Barcode_Parameters block = Make_Block("PAINT 39", ZEBRIK_FLAG_QUIET_ZONES | ZEBRIK_FLAG_CHECK_CHARACTER, 0,
                                          ZEBRIK_MODE_DEVICE);
    block.Device = target.id;
    block.X_Inches = 0.25f;
    block.Y_Inches = 0.5f;
    METAFILEPICT picture = Marked_Picture();
    ASSERT_EQ(ZEBCODE39(&block, &picture), ZEBRIK_OK);
    EXPECT_EQ(picture.hMF, 0u);
    // The painter must end before the pixels are examined; the destructor then finds it inactive.
    target.painter.end();

    // Pixels per millimetre from the device's size: 2400 px over nearest(101.6) mm.
    const double px = 2400.0 / target.image.widthMM();
    // The rounded millimetres shift the position a little: 2400 / 102 = 23.53 pixels per
    // millimetre puts 0.25 inch at pixel 149, where 600 dpi would give 150. The vertical scale
    // comes from its own rounding, 900 / 38, and puts 0.5 inch at pixel 301.
    const int left = qRound(px * 25.4 * 0.25);
    const int top = qRound(900.0 / target.image.heightMM() * 25.4 * 0.5);
    const int right = left + qRound(picture.xExt * px / 100);
    // The probes lie two pixels off the computed edges, so a rounding difference of one pixel does
    // not matter. Yellow outside and white inside tell the paper from the picture's own
    // background.
    EXPECT_EQ(target.image.pixelColor(left - 2, top + 20), paper);  // left of the picture
    EXPECT_EQ(target.image.pixelColor(left + 2, top - 2), paper);   // above it
    EXPECT_EQ(target.image.pixelColor(left + 2, top + 2), Qt::white); // its background
    EXPECT_EQ(target.image.pixelColor(right + 2, top + 20), paper);
    const QString file = dir.filePath(QStringLiteral("painted.png"));
    ASSERT_TRUE(target.image.save(file));
    // The final Q is the check character. The Code 39 values of the message add up to 25 + 10 + 18
    // + 23 + 29 + 38 + 3 + 9 = 155, and 155 mod 43 = 26, which stands for Q.
    EXPECT_EQ(Read_Code39(file), QStringList{QStringLiteral("PAINT 39Q")});
}

TEST(ZebrikOutput, PainterModeRefusesDevicesWithoutSize)
{
    // One pixel at 300 dots per inch is 0 millimetres wide.
    Painter_Image tiny(1, 1, 300, Qt::yellow);
    // Confirms the premise: 1 / 300 inch is about 0.08 mm and rounds to 0, which leaves no scale
    // to compute.
    ASSERT_EQ(tiny.image.widthMM(), 0);
    Barcode_Parameters block = Make_Block("A", 0, 0, ZEBRIK_MODE_DEVICE);
    block.Device = tiny.id;
    METAFILEPICT picture = Marked_Picture();
    EXPECT_EQ(ZEBCODE39(&block, &picture), ZEBRIK_ERROR_DEVICE);
    EXPECT_TRUE(Unchanged(picture));
    tiny.painter.end();
    EXPECT_EQ(tiny.image.pixelColor(0, 0), QColor(Qt::yellow));

    // A released painter is no device any more.
    Painter_Image gone(100, 100, 96, Qt::white);
    block.Device = gone.id;
    // The painter is still active here and only its id has been withdrawn, so the error comes from
    // the registration. An attempt to register a null painter yields 0, the value that stands for
    // no id.
    ASSERT_EQ(ZEBRELEASEPAINTER(gone.id), 1);
    EXPECT_EQ(ZEBRELEASEPAINTER(gone.id), 0);
    EXPECT_EQ(ZEBCODE39(&block, &picture), ZEBRIK_ERROR_DEVICE);
    EXPECT_EQ(ZEBREGISTERPAINTER(nullptr), 0);
}

TEST(ZebrikOutput, ACallerWithoutQtGetsTheErrorsOfClipboardAndPainter)
{
    // Runs the small C program as a separate process, since this test process has a Qt application
    // of its own. The final 0 is the mm field that the program cleared beforehand and that two
    // failing calls must not have written.
    const Tool_Result r = Run_Tool(QStringLiteral(ZEBRIK_C_CALLER), {});
    ASSERT_EQ(r.exitCode, 0);
    // LIBMAIN, clipboard, painter, and the record still untouched.
    EXPECT_EQ(r.output.trimmed(), QByteArray("1 17 18 0"));
}
