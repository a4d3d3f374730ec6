#include "DrawingBridge.h"
#include "c32bppDIB.h"

#include <gtest/gtest.h>

namespace {

// Pixel bytes (blue, green, red, alpha) of (x, y), y from the top.
std::vector<int> PixelBytes(const c32bppDIB& dib, int x, int y)
{
    const std::uint8_t* p = dib.BitsPointer() + (dib.Height() - 1 - y) * dib.scanWidth() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(c32bppDIB, NewInstanceIsEmpty)
{
    c32bppDIB dib;
    EXPECT_EQ(dib.ImageType(), -1);
    EXPECT_EQ(dib.Width(), 0);
    EXPECT_EQ(dib.Height(), 0);
    EXPECT_EQ(dib.Handle(), 0u);
    EXPECT_FALSE(dib.Alpha());
    std::int32_t alpha = 99;
    EXPECT_EQ(dib.GetPixel(0, 0, alpha, false), -1);
    EXPECT_EQ(alpha, 0);
    // Without a drawing bridge the back-end test fails.
    EXPECT_FALSE(dib.isGDIplusEnabled());
    EXPECT_FALSE(dib.HighQualityInterpolation());
    EXPECT_TRUE(dib.isAlphaBlendFriendly());
    EXPECT_EQ(dib.capabilityFlags(), 73);
}

TEST(c32bppDIB, InitializeDIBSizesAndRefusals)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(10, -5));
    EXPECT_EQ(dib.Width(), 10);
    EXPECT_EQ(dib.Height(), 5);
    EXPECT_EQ(dib.scanWidth(), 40);
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgBlank);
    EXPECT_TRUE(dib.Alpha());
    EXPECT_NE(dib.Handle(), 0u);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(dib.BitsPointer()[i], 0);

    struct Case {
        std::int32_t width, height;
    } refused[] = {{-1, 5}, {10, 0}, {0, 5}, {536870912, 1}, {46341, 46341}, {INT32_MAX, 1}, {1, INT32_MIN}};
    for (const Case& c : refused) {
        dib.setTag(1);
        EXPECT_FALSE(dib.InitializeDIB(c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_EQ(dib.Handle(), 0u);
        EXPECT_EQ(dib.Width(), 0);
        EXPECT_EQ(dib.ImageType(), -1);
        EXPECT_EQ(std::any_cast<int>(dib.Tag()), 1);  // kept by DestroyDIB
    }
}

TEST(c32bppDIB, SetPixelPremultipliesAndGetPixelReverts)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(4, 3));
    const std::int32_t colour = 200 + 100 * 256 + 50 * 65536;
    dib.SetPixel(0, 0, colour, 128);
    EXPECT_EQ(PixelBytes(dib, 0, 0), (std::vector<int>{25, 50, 100, 128}));
    std::int32_t alpha = 0;
    EXPECT_EQ(dib.GetPixel(0, 0, alpha, false), 199 + 99 * 256 + 49 * 65536);
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(dib.GetPixel(0, 0, alpha, true), 100 + 50 * 256 + 25 * 65536);

    // Premultiplied input whose colour exceeds the alpha is scaled down.
    dib.SetPixel(1, 0, 150, 100, true);
    EXPECT_EQ(PixelBytes(dib, 1, 0), (std::vector<int>{0, 0, 58, 100}));

    // Alpha 0 clears the pixel whatever the colour.
    dib.setAlpha(false);
    dib.SetPixel(2, 1, 0xFFFFFF, 0);
    EXPECT_EQ(PixelBytes(dib, 2, 1), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(dib.Alpha());

    // Opaque pixels are stored as given, in rows counted from the top of a bottom-up bitmap.
    dib.SetPixel(3, 2, 0x0A141E);
    EXPECT_EQ(dib.BitsPointer()[3 * 4 + 0], 0x0A);
    EXPECT_EQ(dib.BitsPointer()[3 * 4 + 2], 0x1E);

    // Ignored: outside the picture or an alpha outside 0..255.
    dib.SetPixel(4, 0, 0xFFFFFF);
    dib.SetPixel(0, 1, 0xFFFFFF, 256);
    EXPECT_EQ(dib.GetPixel(0, 1, alpha, true), 0);
    EXPECT_EQ(dib.GetPixel(-1, 0, alpha, true), -1);
    EXPECT_EQ(dib.GetPixel(0, 3, alpha, true), -1);
}

TEST(c32bppDIB, GetDIBbitsLayouts)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(5, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            dib.SetPixel(x, y, (x + 1) + (y + 1) * 16 * 256 + 0x40 * 65536);

    DIBBytes out;
    // 24-bit red-green-blue, word aligned, top-down, one dimension: 9 bytes, 3 of padding.
    ASSERT_TRUE(dib.GetDIBbits(out, false, false, false, true, false, 0, 0, 3, 1));
    EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{1, 16, 0x40, 2, 16, 0x40, 3, 16, 0x40, 0, 0, 0}));
    EXPECT_EQ(out.dims, 1);
    EXPECT_EQ(out.dim1, 12);

    // A rectangle past the right edge is cut: one column.
    ASSERT_TRUE(dib.GetDIBbits(out, true, true, true, true, true, 4, 0, 10, 0));
    EXPECT_EQ(out.dims, 2);
    EXPECT_EQ(out.dim1, 4);
    EXPECT_EQ(out.dim2, 2);
    // Bottom-up: the top row (y 0) comes last.
    EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{0x40, 32, 5, 255, 0x40, 16, 5, 255}));

    // The whole picture in memory order is the pixel memory itself.
    ASSERT_TRUE(dib.GetDIBbits(out));
    EXPECT_EQ(out.bytes, std::vector<std::uint8_t>(dib.BitsPointer(), dib.BitsPointer() + 40));

    EXPECT_FALSE(dib.GetDIBbits(out, true, true, true, true, true, -1, 0));
    EXPECT_FALSE(dib.GetDIBbits(out, true, true, true, true, true, 5, 0));  // no pixel left
    c32bppDIB empty;
    EXPECT_FALSE(empty.GetDIBbits(out));
}

TEST(c32bppDIB, GetDIBbitsUnpremultipliesOnRequest)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(2, 1));
    dib.SetPixel(0, 0, 200 + 100 * 256 + 50 * 65536, 128);
    DIBBytes out;
    ASSERT_TRUE(dib.GetDIBbits(out, false, true, true, true, true, 0, 0, 0, 0, false));
    EXPECT_EQ(std::vector<std::uint8_t>(out.bytes.begin(), out.bytes.begin() + 8),
              (std::vector<std::uint8_t>{49, 99, 199, 128, 0, 0, 0, 0}));
}

TEST(c32bppDIB, SetDIBbitsCopiesInAndClassifiesAlpha)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(2, 2));
    // 24-bit input leaves the alpha bytes, all 0 after InitializeDIB: no alpha, made opaque.
    const std::vector<std::uint8_t> rgb = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    ASSERT_TRUE(dib.SetDIBbits(rgb, false, false, true, true));
    EXPECT_FALSE(dib.Alpha());
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgBlank);  // not changed
    // Input row 0 went to the bottom row; red first was turned around.
    EXPECT_EQ(PixelBytes(dib, 0, 1), (std::vector<int>{3, 2, 1, 255}));
    EXPECT_EQ(PixelBytes(dib, 1, 0), (std::vector<int>{12, 11, 10, 255}));

    // Straight alpha is premultiplied in place.
    const std::vector<std::uint8_t> straight = {200, 200, 200, 128, 0, 0, 0, 255,
                                                0,   0,   0,   0,   0, 0, 0, 255};
    ASSERT_TRUE(dib.SetDIBbits(straight));
    EXPECT_TRUE(dib.Alpha());
    EXPECT_EQ(PixelBytes(dib, 0, 1), (std::vector<int>{100, 100, 100, 128}));

    // The size rule counts the picture's whole height, not the rectangle's.
    const std::vector<std::uint8_t> oneRow(8, 255);
    EXPECT_FALSE(dib.SetDIBbits(oneRow, true, true, true, true, 0, 0, 2, 1));
    const std::vector<std::uint8_t> twoRows(16, 255);
    EXPECT_TRUE(dib.SetDIBbits(twoRows, true, true, true, true, 0, 1, 2, 1));
    EXPECT_FALSE(dib.SetDIBbits({}));
    EXPECT_FALSE(dib.SetDIBbits(twoRows, true, true, true, true, 0, -1));
}

TEST(c32bppDIB, GetAlphaMask)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(3, 2));
    dib.SetPixel(0, 0, 0, 10);
    dib.SetPixel(2, 1, 0, 20);
    DIBBytes out;
    ASSERT_TRUE(dib.GetAlphaMask(out, true, true, false));
    EXPECT_EQ(out.dim1, 4);
    EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{10, 0, 0, 0, 0, 0, 20, 0}));
    ASSERT_TRUE(dib.GetAlphaMask(out, false, false, true, 1, 0, 0, 0));
    EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{0, 20, 0, 0}));
    EXPECT_FALSE(dib.GetAlphaMask(out, true, true, true, 0, -2));
}

TEST(c32bppDIB, EraseAndDestroyKeepSwitches)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(2, 2));
    dib.SetPixel(1, 1, 0xFFFFFF);
    dib.setImageType(c32bppDIB::imgPNG);
    dib.SetSourceBytes(std::vector<std::uint8_t>{1, 2, 3});
    dib.EraseDIB();
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgBlank);
    EXPECT_TRUE(dib.Alpha());
    std::int32_t alpha = 1;
    EXPECT_EQ(dib.GetPixel(1, 1, alpha, true), 0);
    EXPECT_EQ(alpha, 0);

    dib.setHighQualityInterpolation(true);
    dib.setGdiToken(7);
    dib.DestroyDIB();
    EXPECT_EQ(dib.Handle(), 0u);
    EXPECT_TRUE(dib.sourceBytes().empty());
    EXPECT_TRUE(dib.HighQualityInterpolation());
    EXPECT_EQ(dib.gdiToken(), 7);
    dib.EraseDIB();  // nothing without a bitmap
    EXPECT_EQ(dib.ImageType(), -1);
}

TEST(c32bppDIB, DrawingContextBookkeeping)
{
    c32bppDIB dib;
    EXPECT_EQ(dib.LoadDIBinDC(true), 0u);  // no bitmap
    ASSERT_TRUE(dib.InitializeDIB(2, 2));
    const std::uintptr_t dc = dib.LoadDIBinDC(true);
    EXPECT_NE(dc, 0u);
    EXPECT_EQ(dib.LoadDIBinDC(true), dc);
    EXPECT_TRUE(dib.DCSelected());
    EXPECT_EQ(dib.LoadDIBinDC(false), 0u);
    EXPECT_FALSE(dib.DCSelected());
    EXPECT_EQ(dib.ownDC(), 0u);

    // A managed context exists only while there is a bitmap, and DestroyDIB ends it anyway.
    c32bppDIB managed;
    managed.setManageOwnDC(true);
    EXPECT_EQ(managed.ownDC(), 0u);
    ASSERT_TRUE(managed.InitializeDIB(1, 1));
    EXPECT_NE(managed.ownDC(), 0u);
    managed.LoadDIBinDC(true);
    managed.LoadDIBinDC(false);
    EXPECT_NE(managed.ownDC(), 0u);  // kept between operations
    managed.DestroyDIB();
    EXPECT_EQ(managed.ownDC(), 0u);
    ASSERT_TRUE(managed.InitializeDIB(1, 1));
    managed.LoadDIBinDC(true);
    managed.setManageOwnDC(false);
    EXPECT_FALSE(managed.DCSelected());
    EXPECT_EQ(managed.ownDC(), 0u);
}

TEST(c32bppDIB, AlphaBlendFlagNeedsReliableBlending)
{
    c32bppDIB dib;
    dib.setAlphaBlendFriendly(false);
    EXPECT_FALSE(dib.isAlphaBlendFriendly());
    dib.setAlphaBlendFriendly(true);
    EXPECT_TRUE(dib.isAlphaBlendFriendly());  // flag 8 is set on this platform
}

namespace {

// A stand-in back end that counts what the bitmap class asks of it.
struct FakeBridgeLog {
    int tests = 0;
    int kept = 0;
    int shutdowns = 0;
};
FakeBridgeLog g_log;

class FakeBridge : public DrawingBridge
{
public:
    bool isGDIplusOk(std::int32_t& token, bool keepToken) override
    {
        ++g_log.tests;
        if (keepToken) {
            ++g_log.kept;
            token = 42;
        }
        return true;
    }
    bool ShutdownToken(std::int32_t token) override
    {
        ++g_log.shutdowns;
        return token == 42;
    }
};

std::unique_ptr<DrawingBridge> MakeFake()
{
    return std::make_unique<FakeBridge>();
}

} // namespace

TEST(c32bppDIB, DrawingBackEndThroughAnInstalledBridge)
{
    {
        c32bppDIB none;
        EXPECT_EQ(none.CreateGDIplusToken(), 0);
        EXPECT_FALSE(none.DestroyGDIplusToken(42));
        none.setKeepGDIplusActive(true);
        EXPECT_FALSE(none.KeepGDIplusActive());  // refused while the back end is off
    }
    g_log = {};
    SetDrawingBridgeFactory(MakeFake);
    {
        c32bppDIB dib;
        EXPECT_TRUE(dib.isGDIplusEnabled());
        EXPECT_TRUE(dib.HighQualityInterpolation());
        EXPECT_EQ(g_log.tests, 1);
        dib.setGDIplusEnabled(true);  // unchanged value: no new test
        EXPECT_EQ(g_log.tests, 1);
        EXPECT_EQ(dib.CreateGDIplusToken(), 42);
        EXPECT_FALSE(dib.DestroyGDIplusToken(0));
        EXPECT_TRUE(dib.DestroyGDIplusToken(42));
        EXPECT_EQ(g_log.shutdowns, 1);
        dib.setKeepGDIplusActive(true);
        EXPECT_TRUE(dib.KeepGDIplusActive());
        dib.setGDIplusEnabled(false);
        EXPECT_FALSE(dib.isGDIplusEnabled());
    }
    SetDrawingBridgeFactory(nullptr);
}

TEST(c32bppDIB, TagHoldsValuesAndSharedObjects)
{
    c32bppDIB dib;
    auto shared = std::make_shared<int>(5);
    dib.setTag(shared);
    *shared = 6;
    EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(dib.Tag()), 6);
    dib.setTag(std::string("text"));
    EXPECT_EQ(std::any_cast<std::string>(dib.Tag()), "text");
}

TEST(c32bppDIB, ZlibIsFoundAtRunTime)
{
    c32bppDIB dib;
    EXPECT_TRUE(dib.isZlibEnabled());
}
