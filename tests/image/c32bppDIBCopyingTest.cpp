#include "DrawingBridge.h"
#include "DrawingReference.h"
#include "PngTestSupport.h"
#include "c32bppDIB.h"
#include "cPNGparser.h"

#include <gtest/gtest.h>

#include <climits>

using namespace DrawRef;

namespace {

// A bridge whose drawing always fails, as a back end that cannot draw into a bitmap.
class FailingBridge final : public DrawingBridge
{
public:
    bool isGDIplusOk(std::int32_t&, bool) override { return true; }
    bool ShutdownToken(std::int32_t) override { return true; }
};

std::unique_ptr<DrawingBridge> MakeFailingBridge()
{
    return std::make_unique<FailingBridge>();
}

// A bridge that notes each drawing and draws nothing.
struct PaintLog {
    int paints = 0;
    bool smooth = false;
};
PaintLog g_paints;

class NotingBridge final : public DrawingBridge
{
public:
    bool isGDIplusOk(std::int32_t&, bool) override { return true; }
    bool ShutdownToken(std::int32_t) override { return true; }
    bool PaintBitmap(const c32bppDIB&, const PaintDestination&, float, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool smooth,
                     std::int32_t, std::int32_t, float) override
    {
        ++g_paints.paints;
        g_paints.smooth = smooth;
        return true;
    }
};

std::unique_ptr<DrawingBridge> MakeNotingBridge()
{
    return std::make_unique<NotingBridge>();
}

} // namespace

TEST(Copying, ScaleImage)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.InitializeDIB(200, 100));
    struct Case {
        int boxW, boxH, mode, w, h;
    } cases[] = {
        {50, 50, 0, 50, 25},     {50, 50, 1, 50, 25},   {400, 400, 1, 200, 100}, {400, 400, 0, 400, 200},
        {400, 400, 2, 400, 400}, {400, 400, 5, 200, 100}, {199, 100, 1, 199, 99},
        // The ratio 0.32 held in single precision is a little below it: 63.99... is rounded down.
        {64, 64, 1, 63, 31},
    };
    for (const Case& c : cases) {
        std::int32_t w = -1, h = -1;
        dib.ScaleImage(c.boxW, c.boxH, w, h, c.mode);
        EXPECT_EQ(w, c.w) << c.boxW << "x" << c.boxH << " mode " << c.mode;
        EXPECT_EQ(h, c.h) << c.boxW << "x" << c.boxH << " mode " << c.mode;
    }
    // One ratio below 1 is enough to scale.
    ASSERT_TRUE(dib.InitializeDIB(100, 100));
    std::int32_t w = 0, h = 0;
    dib.ScaleImage(300, 50, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 50);
    // Without a picture the outputs stay.
    c32bppDIB empty;
    w = h = 7;
    empty.ScaleImage(30, 30, w, h, 0);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 7);
}

TEST(Copying, CopyImageToAtTheSameSize)
{
    const Picture source = TestPicture(13, 9, 30);
    c32bppDIB dib;
    ToDIB(source, dib);
    dib.setImageType(c32bppDIB::imgGIF);
    dib.SetSourceBytes(std::vector<std::uint8_t>{7, 8, 9});
    dib.setHighQualityInterpolation(true);

    std::unique_ptr<c32bppDIB> copy;
    dib.CopyImageTo(copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(FromDIB(*copy), source);
    EXPECT_TRUE(copy->Alpha());
    EXPECT_EQ(copy->ImageType(), c32bppDIB::imgGIF);
    EXPECT_TRUE(copy->sourceBytes().empty());
    EXPECT_TRUE(copy->HighQualityInterpolation());

    // Into an existing instance of another size, with the source bytes.
    dib.setAlpha(false);
    c32bppDIB target;
    target.InitializeDIB(3, 3);
    dib.CopyImageTo(target, 0, 0, true);
    EXPECT_EQ(FromDIB(target), source);
    EXPECT_FALSE(target.Alpha());
    EXPECT_EQ(target.sourceBytes(), (std::vector<std::uint8_t>{7, 8, 9}));

    // Mirrored at the same size is not the byte copy.
    dib.CopyImageTo(target, -13, 9);
    EXPECT_EQ(FromDIB(target), Mirror(source, 0, 0, 13, 9, true, false, 0));
    dib.CopyImageTo(target, 13, -9);
    EXPECT_EQ(FromDIB(target), Mirror(source, 0, 0, 13, 9, false, true, 0));

    // Into itself, or without a picture: nothing happens.
    dib.CopyImageTo(dib, 20, 20);
    EXPECT_EQ(dib.Width(), 13);
    c32bppDIB empty;
    std::unique_ptr<c32bppDIB> none;
    empty.CopyImageTo(none);
    EXPECT_FALSE(none);
}

TEST(Copying, CopyImageToAnotherSize)
{
    const Picture source = TestPicture(31, 17, 31);
    c32bppDIB dib;
    ToDIB(source, dib);
    for (bool smooth : {false, true}) {
        dib.setHighQualityInterpolation(smooth);
        // A target of that size already holding a picture: every pixel is replaced.
        c32bppDIB target;
        ToDIB(TestPicture(50, 8, 32), target);
        dib.CopyImageTo(target, 50, 8);
        EXPECT_EQ(FirstDifference(StretchInto(source, 50, 8, smooth), FromDIB(target), smooth ? 1 : 0), "") << smooth;
        // Mirrored at another size: flipped, then scaled.
        dib.CopyImageTo(target, -20, 40);
        const Picture flipped = Mirror(source, 0, 0, 31, 17, true, false, 0);
        EXPECT_EQ(FirstDifference(StretchInto(flipped, 20, 40, smooth), FromDIB(target), smooth ? 1 : 0), "") << smooth;
    }
    // The bridge's smooth drawing is asked first; when it fails the stages draw.
    SetDrawingBridgeFactory(MakeFailingBridge);
    c32bppDIB bridged;
    ToDIB(source, bridged);
    bridged.setGDIplusEnabled(true);
    ASSERT_TRUE(bridged.isGDIplusEnabled());
    bridged.setHighQualityInterpolation(false);
    std::unique_ptr<c32bppDIB> copy;
    bridged.CopyImageTo(copy, 40, 30);
    SetDrawingBridgeFactory(nullptr);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isGDIplusEnabled());
    EXPECT_EQ(FromDIB(*copy), StretchInto(source, 40, 30, false));
}

TEST(Copying, Resize)
{
    const Picture source = TestPicture(30, 20, 33);
    c32bppDIB dib;
    ToDIB(source, dib);
    dib.setImageType(c32bppDIB::imgPNG);
    dib.SetSourceBytes(std::vector<std::uint8_t>{1, 2});
    dib.setTag(std::string("tag"));
    // The same size, or 0 x 0: nothing changes.
    const std::uintptr_t handle = dib.Handle();
    EXPECT_TRUE(dib.Resize(30, 20));
    EXPECT_TRUE(dib.Resize(0, 0));
    EXPECT_EQ(dib.Handle(), handle);

    // Without smoothing through Render (nearest pixel), smoothly through the scaling stage.
    for (bool smooth : {false, true}) {
        ToDIB(source, dib);
        dib.setImageType(c32bppDIB::imgPNG);
        dib.SetSourceBytes(std::vector<std::uint8_t>{1, 2});
        dib.setHighQualityInterpolation(smooth);
        ASSERT_TRUE(dib.Resize(45, 0));
        EXPECT_EQ(dib.Width(), 45);
        EXPECT_EQ(dib.Height(), 20);
        EXPECT_EQ(FirstDifference(StretchInto(source, 45, 20, smooth), FromDIB(dib), smooth ? 1 : 0), "") << smooth;
        EXPECT_EQ(dib.ImageType(), c32bppDIB::imgPNG);
        EXPECT_TRUE(dib.Alpha());
        EXPECT_EQ(dib.sourceBytes(), (std::vector<std::uint8_t>{1, 2}));
        EXPECT_EQ(std::any_cast<std::string>(dib.Tag()), "tag");
        EXPECT_TRUE(dib.isAlphaBlendFriendly());
    }
    // Mirrored in place.
    ToDIB(source, dib);
    ASSERT_TRUE(dib.Resize(-30, 0));
    EXPECT_EQ(FromDIB(dib), Mirror(source, 0, 0, 30, 20, true, false, 0));
    // A size that cannot be had keeps the picture.
    ToDIB(source, dib);
    EXPECT_FALSE(dib.Resize(100000, 100000));
    EXPECT_FALSE(dib.Resize(INT32_MIN, 5));
    EXPECT_EQ(FromDIB(dib), source);
    c32bppDIB empty;
    EXPECT_FALSE(empty.Resize(10, 10));
}

// Which way Resize draws while the bridge is enabled.
TEST(Copying, ResizeThroughTheBridge)
{
    const Picture source = TestPicture(30, 20, 37);
    SetDrawingBridgeFactory(MakeNotingBridge);
    c32bppDIB dib;
    ToDIB(source, dib);
    dib.setGDIplusEnabled(true);
    ASSERT_TRUE(dib.isGDIplusEnabled());
    g_paints = {};
    // Smoothly.
    dib.setHighQualityInterpolation(true);
    ASSERT_TRUE(dib.Resize(-40, 25));
    EXPECT_EQ(g_paints.paints, 1);
    EXPECT_TRUE(g_paints.smooth);
    // Without smoothing a plain stretch is the bridge's too, not smoothed.
    dib.setHighQualityInterpolation(false);
    ASSERT_TRUE(dib.Resize(30, 20));
    EXPECT_EQ(g_paints.paints, 2);
    EXPECT_FALSE(g_paints.smooth);
    // A mirrored one, or one the blending path cannot take, is the own stages'.
    ToDIB(source, dib);
    ASSERT_TRUE(dib.Resize(-45, 20));
    EXPECT_EQ(g_paints.paints, 2);
    EXPECT_EQ(FromDIB(dib), StretchInto(Mirror(source, 0, 0, 30, 20, true, false, 0), 45, 20, false));
    ToDIB(source, dib);
    dib.setAlphaBlendFriendly(false);
    ASSERT_TRUE(dib.Resize(45, 20));
    EXPECT_EQ(g_paints.paints, 2);
    EXPECT_EQ(FromDIB(dib), StretchInto(source, 45, 20, false));
    EXPECT_FALSE(dib.isAlphaBlendFriendly());

    // When the bridge fails the own stages draw.
    SetDrawingBridgeFactory(MakeFailingBridge);
    c32bppDIB failing;
    ToDIB(source, failing);
    failing.setGDIplusEnabled(true);
    ASSERT_TRUE(failing.isGDIplusEnabled());
    failing.setHighQualityInterpolation(false);
    ASSERT_TRUE(failing.Resize(45, 20));
    SetDrawingBridgeFactory(nullptr);
    EXPECT_EQ(FromDIB(failing), StretchInto(source, 45, 20, false));
    EXPECT_TRUE(failing.isAlphaBlendFriendly());
}

TEST(Copying, SwapDIBs)
{
    const Picture a = TestPicture(5, 4, 34), b = TestPicture(3, 7, 35);
    c32bppDIB first, second;
    ToDIB(a, first);
    ToDIB(b, second);
    first.setImageType(c32bppDIB::imgGIF);
    second.setImageType(c32bppDIB::imgPNG);
    second.setAlpha(false);
    second.SetSourceBytes(std::vector<std::uint8_t>{5});
    first.setTag(1);
    const std::uintptr_t handleA = first.Handle(), handleB = second.Handle();
    first.SwapDIBs(&second);
    EXPECT_EQ(first.Handle(), handleB);
    EXPECT_EQ(second.Handle(), handleA);
    EXPECT_EQ(FromDIB(first), b);
    EXPECT_EQ(FromDIB(second), a);
    EXPECT_EQ(first.ImageType(), c32bppDIB::imgPNG);
    EXPECT_EQ(second.ImageType(), c32bppDIB::imgGIF);
    EXPECT_FALSE(first.Alpha());
    EXPECT_TRUE(second.Alpha());
    EXPECT_EQ(first.sourceBytes(), (std::vector<std::uint8_t>{5}));
    EXPECT_TRUE(second.sourceBytes().empty());
    EXPECT_EQ(std::any_cast<int>(first.Tag()), 1);  // the tag stays with its instance

    // With an empty instance the picture changes hands; it is never lost.
    c32bppDIB empty;
    first.SwapDIBs(&empty);
    EXPECT_EQ(first.Handle(), 0u);
    EXPECT_EQ(first.ImageType(), -1);
    EXPECT_EQ(FromDIB(empty), b);
    first.SwapDIBs(&empty);
    EXPECT_EQ(FromDIB(first), b);
    EXPECT_EQ(empty.Handle(), 0u);
    EXPECT_EQ(empty.Width(), 0);
    first.SwapDIBs(nullptr);
    first.SwapDIBs(&first);
    EXPECT_EQ(FromDIB(first), b);
}

// The item thumbnail: picture bytes loaded, the longer side brought to at most 64 pixels, PNG
// bytes out.
TEST(Copying, ThumbnailChain)
{
    const Picture source = TestPicture(300, 200, 36);
    c32bppDIB original;
    ToDIB(source, original);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(original.SaveToStream_PNG(bytes));

    c32bppDIB loaded;
    ASSERT_TRUE(loaded.LoadPicture_Stream(bytes));
    std::unique_ptr<c32bppDIB> copy;
    loaded.CopyImageTo(copy);
    ASSERT_TRUE(copy);
    std::int32_t w = 0, h = 0;
    copy->ScaleImage(64, 64, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 42);
    ASSERT_TRUE(copy->Resize(w, h));
    std::vector<std::uint8_t> thumbnail;
    ASSERT_TRUE(copy->SaveToStream_PNG(thumbnail));
    c32bppDIB back;
    ASSERT_EQ(cPNGparser().LoadStream(thumbnail, back), ImageStatus::Ok);
    EXPECT_EQ(FromDIB(back), FromDIB(*copy));
    EXPECT_EQ(FromDIB(back), StretchInto(source, 64, 42, false));
    copy->DestroyDIB();
    EXPECT_EQ(copy->Handle(), 0u);
}
