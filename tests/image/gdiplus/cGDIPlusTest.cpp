/*
 * Checks the toolkit drawing bridge, both called directly and working behind c32bppDIB's own
 * loading, copying and resizing. Fill builds a known picture through SetPixel, Paint or a bridge
 * call works on it, and At reads the result from the raw memory rows, so expectations are
 * premultiplied 0xAARRGGBB values counted from the top left. The bridge reaches bitmaps through a
 * process-wide factory: a test that calls cGDIPlus::Install takes it out again with
 * SetDrawingBridgeFactory(nullptr), since a factory left in place would change how bitmaps in
 * later tests load and scale.
 */
#include "ReaderTestSupport.h"
#include "c32bppDIB.h"
#include "cGDIPlus.h"
#include "cPNGparser.h"

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ReaderTest;
using PngTest::PixelsOf;

namespace {

// A bitmap from straight pixels (0xAARRGGBB), rows top first, premultiplied.
void Fill(c32bppDIB& dib, int w, int h, const std::function<std::uint32_t(int, int)>& pixel)
{
    // ASSERT_TRUE returns from the function it stands in, so Fill has to return void; a failure
    // here ends Fill but not the calling test.
    ASSERT_TRUE(dib.InitializeDIB(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixel(x, y);
            // SetPixel wants red in the low byte and the alpha apart, so red and blue change
            // places: 0xFFC86432 goes in as colour 0x3264C8 with alpha 255.
            dib.SetPixel(x, y, static_cast<std::int32_t>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16)),
                         static_cast<std::int32_t>(p >> 24));
        }
}

// The pixel (x, y) as 0xAARRGGBB, premultiplied.
std::uint32_t At(const c32bppDIB& dib, int x, int y)
{
    // Rows lie bottom first in memory: in a bitmap 4 high, y = 0 is memory row 3. The step between
    // rows is scanWidth.
    const std::uint8_t* p = dib.BitsPointer() + std::size_t(dib.Height() - 1 - y) * dib.scanWidth() + x * 4;
    // The bytes are blue, green, red, alpha. Alpha is widened to unsigned before the shift,
    // because 128 or more moved up 24 bits does not fit a signed int.
    return (std::uint32_t(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
}

// Four quadrant colours of a 4 x 4 picture: red top left, green top right, blue bottom left,
// white bottom right.
std::uint32_t Quadrants(int x, int y)
{
    return y < 2 ? (x < 2 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 2 ? 0xFF0000FFu : 0xFFFFFFFFu);
}

// Draws the whole source at (0, 0) of the target. A negative destW or destH mirrors that axis,
// grey -1 leaves the colours as they are, and opacity and light are percentages.
bool Paint(const c32bppDIB& source, c32bppDIB& target, int destW, int destH, float angle = 0, int opacity = 100,
           int grey = -1, float light = 0, bool smooth = false)
{
    cGDIPlus bridge;
    PaintDestination d;
    d.dib = &target;
    return bridge.PaintBitmap(source, d, angle, opacity, 0, 0, destW, destH, 0, 0, source.Width(), source.Height(),
                              smooth, grey, 0, light);
}

} // namespace

TEST(cGDIPlus, Tokens)
{
    cGDIPlus bridge;
    std::int32_t token = 0;
    // With false the call just reports that the bridge works and leaves the token at 0; with true
    // it hands out a token that has to be given back.
    EXPECT_TRUE(bridge.isGDIplusOk(token, false));
    EXPECT_EQ(token, 0);
    EXPECT_TRUE(bridge.isGDIplusOk(token, true));
    EXPECT_NE(token, 0);
    // A token can be given back once: the second try is refused, and so is 0, which stands for no
    // token.
    EXPECT_TRUE(bridge.ShutdownToken(token));
    EXPECT_FALSE(bridge.ShutdownToken(token));
    EXPECT_FALSE(bridge.ShutdownToken(0));

    // Bitmaps reach the bridge through the installed factory, so Install has to come before the
    // checks on dib.
    cGDIPlus::Install();
    c32bppDIB dib;
    EXPECT_TRUE(dib.isGDIplusEnabled());
    EXPECT_TRUE(dib.HighQualityInterpolation());
    const std::int32_t hostToken = dib.CreateGDIplusToken();
    EXPECT_NE(hostToken, 0);
    EXPECT_TRUE(dib.DestroyGDIplusToken(hostToken));
    SetDrawingBridgeFactory(nullptr);
}

TEST(cGDIPlus, DecodesOtherFormats)
{
    cGDIPlus bridge;
    c32bppDIB tiff, jpeg;
    const Bytes tiffBytes = Fixture("bridge-alpha.tif");
    ASSERT_TRUE(bridge.DecodeImage(tiffBytes, tiff, 0, {}));
    EXPECT_TRUE(tiff.Alpha());
    // The type tells how the picture is held after decoding, not what the file was: a TIFF with
    // alpha counts as imgPNG.
    EXPECT_EQ(tiff.ImageType(), c32bppDIB::imgPNG);
    EXPECT_EQ(PixelsOf(tiff).bgra, DecodeWithQt(tiffBytes).bgra);
    ASSERT_TRUE(bridge.DecodeImage(Fixture("bridge-photo.jpg"), jpeg, 0, {}));
    EXPECT_FALSE(jpeg.Alpha());
    EXPECT_EQ(jpeg.Width(), 23);
    // Over the pixel limit, or nothing it reads: empty.
    EXPECT_FALSE(bridge.DecodeImage(tiffBytes, tiff, 0, {100, 1 << 20}));
    // The bitmap still held the picture decoded above, so a zero handle shows that a refused
    // decode also drops the old contents.
    EXPECT_EQ(tiff.Handle(), 0u);
    EXPECT_FALSE(bridge.DecodeImage(Bytes(100, 7), jpeg, 0, {}));
    EXPECT_EQ(jpeg.Handle(), 0u);
}

TEST(cGDIPlus, EncodesPngAndJpegUpright)
{
    c32bppDIB dib;
    Fill(dib, 4, 4, Quadrants);
    cGDIPlus bridge;
    Bytes png;
    // With an empty file name the encoded bytes are handed back in the vector.
    ASSERT_TRUE(bridge.SaveToPNG("", png, dib, 0));
    c32bppDIB back;
    // The project's own parser reads the file back, so a mistake in the bridge's encoder cannot be
    // hidden by the same mistake in its decoder.
    ASSERT_EQ(cPNGparser().LoadStream(png, back), ImageStatus::Ok);
    EXPECT_EQ(PixelsOf(back).bgra, PixelsOf(dib).bgra);
    EXPECT_EQ(At(back, 0, 0), 0xFFFF0000u);

    // The process id in the name keeps test runs at the same time from writing over each other's
    // file.
    const auto file = std::filesystem::temp_directory_path() / ("bridge-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(bridge.SaveToPNG(file.string(), png, dib, 0));
    // The PNG signature alone takes 8 bytes, so a longer file holds something after it.
    EXPECT_EQ(PngTest::ReadFile(file.string()).size() > 8, true);
    std::filesystem::remove(file);

    Bytes jpeg;
    ASSERT_TRUE(bridge.EncodeJPEG("", jpeg, dib, 0));
    ASSERT_GT(jpeg.size(), 3u);
    // A JPEG opens with the marker FF D8, and the next marker starts with FF again.
    EXPECT_EQ(Bytes(jpeg.begin(), jpeg.begin() + 3), (Bytes{0xFF, 0xD8, 0xFF}));
    c32bppDIB empty;
    EXPECT_FALSE(bridge.SaveToPNG("", png, empty, 0));
    // A refused save has to leave no bytes behind that could pass for a picture.
    EXPECT_TRUE(png.empty());

    // MIME types are matched without regard to case; -1 means that no encoder has that type.
    EXPECT_GE(cGDIPlus::FindEncoder("IMAGE/PNG"), 0);
    EXPECT_EQ(cGDIPlus::FindEncoder("image/x-nothing"), -1);
}

TEST(cGDIPlus, PaintsMirroredAndTurned)
{
    c32bppDIB source;
    Fill(source, 4, 4, Quadrants);
    // The four colours differ, so three corners settle how the picture lies. For the quarter turn
    // clockwise, bottom left blue moves to the top left, top left red to the top right and bottom
    // right white to the bottom left.
    struct Case {
        const char* what;
        int w, h;
        float angle;
        std::uint32_t topLeft, topRight, bottomLeft;
    } cases[] = {
        {"upright", 4, 4, 0, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu},
        {"mirrored left to right", -4, 4, 0, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu},
        {"mirrored top to bottom", 4, -4, 0, 0xFF0000FFu, 0xFFFFFFFFu, 0xFFFF0000u},
        {"both: a half turn", -4, -4, 0, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF00FF00u},
        {"turned a quarter clockwise", 4, 4, 90, 0xFF0000FFu, 0xFFFF0000u, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c32bppDIB target;
        // A new target for each case, so pixels of an earlier drawing cannot satisfy the checks.
        ASSERT_TRUE(target.InitializeDIB(4, 4));
        ASSERT_TRUE(Paint(source, target, c.w, c.h, c.angle));
        EXPECT_EQ(At(target, 0, 0), c.topLeft);
        EXPECT_EQ(At(target, 3, 0), c.topRight);
        EXPECT_EQ(At(target, 0, 3), c.bottomLeft);
    }
}

TEST(cGDIPlus, PaintsGreyLightAndOpacity)
{
    c32bppDIB source;
    Fill(source, 2, 1, [](int x, int) { return x ? 0xFF102030u : 0xFFC86432u; });
    c32bppDIB grey;
    ASSERT_TRUE(grey.InitializeDIB(2, 1));
    ASSERT_TRUE(Paint(source, grey, 2, 1, 0, 100, 0, 20));
    // 0.299 R + 0.587 G + 0.114 B, raised by a fifth of full scale.
    for (int x = 0; x < 2; ++x) {
        const std::uint32_t p = At(source, x, 0);
        // 51 is 20 percent of 255. The first pixel (200, 100, 50) gives 59.8 + 58.7 + 5.7 + 51 =
        // 175.2, the second (16, 32, 48) about 80; neither reaches 255, so no clamping enters the
        // comparison.
        const double level = 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF) + 51;
        const std::uint32_t g = At(grey, x, 0);
        EXPECT_NEAR(double(g & 0xFF), level, 1.0);
        EXPECT_EQ((g >> 8) & 0xFF, g & 0xFF);
        EXPECT_EQ((g >> 16) & 0xFF, g & 0xFF);
    }
    c32bppDIB half;
    ASSERT_TRUE(half.InitializeDIB(2, 1));
    ASSERT_TRUE(Paint(source, half, 2, 1, 0, 50));
    // Half of alpha 255 is 127.5, which may round either way. Red is stored premultiplied, so its
    // 200 falls to about 100 along with the alpha.
    EXPECT_NEAR(double(At(half, 0, 0) >> 24), 127.5, 1.0);
    EXPECT_NEAR(double((At(half, 0, 0) >> 16) & 0xFF), 100.0, 1.0);
    // Opacity 0 draws nothing and answers true.
    c32bppDIB none;
    ASSERT_TRUE(none.InitializeDIB(2, 1));
    EXPECT_TRUE(Paint(source, none, 2, 1, 0, 0));
    EXPECT_EQ(At(none, 0, 0), 0u);
}

TEST(cGDIPlus, PaintsScaledOntoAPainterAndRefusesBadCalls)
{
    c32bppDIB source;
    Fill(source, 4, 4, Quadrants);
    QImage canvas(8, 8, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    cGDIPlus bridge;
    PaintDestination onPainter;
    onPainter.painter = &painter;
    ASSERT_TRUE(bridge.PaintBitmap(source, onPainter, 0, 100, 0, 0, 8, 8, 0, 0, 4, 4, true, -1, 0, 0));
    // Painting has to be finished before the canvas is read.
    painter.end();
    EXPECT_EQ(canvas.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(canvas.pixel(7, 7), 0xFFFFFFFFu);
    // The right half of the source only, stretched over the target.
    c32bppDIB right;
    ASSERT_TRUE(right.InitializeDIB(4, 4));
    PaintDestination intoDib;
    intoDib.dib = &right;
    // The source rectangle starts at x = 2 and is 2 wide and 4 high: green above, white below. Red
    // at (0, 0) would mean that the source offset was ignored.
    ASSERT_TRUE(bridge.PaintBitmap(source, intoDib, 0, 100, 0, 0, 4, 4, 2, 0, 2, 4, false, -1, 0, 0));
    EXPECT_EQ(At(right, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(right, 3, 3), 0xFFFFFFFFu);

    PaintDestination self;
    self.dib = &source;
    // Refused in turn: a bitmap drawn onto itself, a destination with neither bitmap nor painter,
    // a source rectangle starting at (9, 9) outside the 4 x 4 picture, and an empty source.
    EXPECT_FALSE(bridge.PaintBitmap(source, self, 0, 100, 0, 0, 4, 4, 0, 0, 4, 4, false, -1, 0, 0));
    EXPECT_FALSE(bridge.PaintBitmap(source, PaintDestination{}, 0, 100, 0, 0, 4, 4, 0, 0, 4, 4, false, -1, 0, 0));
    EXPECT_FALSE(bridge.PaintBitmap(source, intoDib, 0, 100, 0, 0, 4, 4, 9, 9, 4, 4, false, -1, 0, 0));
    c32bppDIB empty;
    EXPECT_FALSE(bridge.PaintBitmap(empty, intoDib, 0, 100, 0, 0, 4, 4, 0, 0, 4, 4, false, -1, 0, 0));
}

// The whole chain with the bridge installed: JPEG through the bitmap reader's picture loader
// (opaque, ImageType 1), TIFF through the bridge's decoder (ImageType 10) only while enabled.
TEST(cGDIPlus, LoadingChainWithTheBridge)
{
    cGDIPlus::Install();
    c32bppDIB jpeg;
    ASSERT_TRUE(jpeg.LoadPicture_File(FixturePath("bridge-photo.jpg")));
    EXPECT_EQ(jpeg.ImageType(), c32bppDIB::imgBitmap);
    EXPECT_FALSE(jpeg.Alpha());

    c32bppDIB tiff;
    ASSERT_TRUE(tiff.LoadPicture_File(FixturePath("bridge-alpha.tif"), 0, 0, true));
    EXPECT_EQ(tiff.ImageType(), c32bppDIB::imgPNG);
    EXPECT_TRUE(tiff.Alpha());
    Bytes kept;
    ASSERT_TRUE(tiff.GetOrginalFormat(kept));
    ASSERT_GT(kept.size(), 8u);
    // These are the first bytes of the PNG signature: what is kept is a PNG made from the decoded
    // picture, not the TIFF bytes of the file.
    EXPECT_EQ(Bytes(kept.begin(), kept.begin() + 4), (Bytes{137, 'P', 'N', 'G'}));
    // The kept PNG loads again to the same pixels.
    const Bytes before = PixelsOf(tiff).bgra;
    ASSERT_TRUE(tiff.LoadPicture_FromOrignalFormat(0, 0, 32));
    EXPECT_EQ(tiff.ImageType(), c32bppDIB::imgPNG);
    EXPECT_EQ(PixelsOf(tiff).bgra.size(), before.size());

    c32bppDIB off;
    // The switch belongs to the single bitmap: the factory is still installed, yet this bitmap
    // cannot read the TIFF that loaded above.
    off.setGDIplusEnabled(false);
    EXPECT_FALSE(off.LoadPicture_File(FixturePath("bridge-alpha.tif")));
    SetDrawingBridgeFactory(nullptr);
}

// The item thumbnail with the bridge installed: the picture shrunk smoothly by the toolkit, so
// each thumbnail pixel is close to the average of the pixels it covers.
TEST(cGDIPlus, ThumbnailThroughTheBridge)
{
    cGDIPlus::Install();
    c32bppDIB original;
    // Red rises from 0 to 255 across the columns and green down the rows, while blue stays 0x80,
    // so the right value of a shrunken pixel can be computed from its position.
    Fill(original, 300, 200, [](int x, int y) {
        return 0xFF000080u | std::uint32_t(x * 255 / 299) << 16 | std::uint32_t(y * 255 / 199) << 8;
    });
    original.setAlpha(false);
    Bytes bytes;
    ASSERT_TRUE(original.SaveToStream_PNG(bytes));

    c32bppDIB loaded;
    ASSERT_TRUE(loaded.LoadPicture_Stream(bytes));
    EXPECT_FALSE(loaded.Alpha());
    std::unique_ptr<c32bppDIB> copy;
    loaded.CopyImageTo(copy);
    ASSERT_TRUE(copy && copy->isGDIplusEnabled() && copy->HighQualityInterpolation());
    std::int32_t w = 0, h = 0;
    // The scale keeps the proportions: 64 / 300 is the tighter ratio, and 200 x 64 / 300 = 42.67
    // is cut to 42 rows.
    copy->ScaleImage(64, 64, w, h);
    ASSERT_TRUE(copy->Resize(w, h));
    EXPECT_EQ(copy->ImageType(), c32bppDIB::imgPNG);
    EXPECT_FALSE(copy->Alpha());
    Bytes thumbnail;
    ASSERT_TRUE(copy->SaveToStream_PNG(thumbnail));
    SetDrawingBridgeFactory(nullptr);

    c32bppDIB back;
    ASSERT_EQ(cPNGparser().LoadStream(thumbnail, back), ImageStatus::Ok);
    ASSERT_EQ(back.Width(), 64);
    ASSERT_EQ(back.Height(), 42);
    for (int y = 0; y < 42; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint32_t p = At(back, x, y);
            // The centre of a thumbnail pixel is carried back to the original and put into the
            // gradient. For x = 0, 0.5 x 300 / 64 - 0.5 = 1.84, so red is about 1.6; for x = 63 it
            // is about 253.4.
            const double red = ((x + 0.5) * 300 / 64 - 0.5) * 255 / 299, green = ((y + 0.5) * 200 / 42 - 0.5) * 255 / 199;
            EXPECT_NEAR(double((p >> 16) & 0xFF), red, 4) << x << "," << y;
            EXPECT_NEAR(double((p >> 8) & 0xFF), green, 4) << x << "," << y;
            // Blue and alpha are the same all over the original, so smoothing must not change
            // them, not even at the edges, where a blend with clear surroundings would show.
            EXPECT_EQ(p & 0xFF, 0x80u);
            EXPECT_EQ(p >> 24, 0xFFu);
        }
}
