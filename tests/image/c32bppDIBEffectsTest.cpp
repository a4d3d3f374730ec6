/*
 * Checks the pixel effects of c32bppDIB by setting known pixels, running one effect and comparing
 * the result with values worked out by hand or with DrawRef's own versions of the effect. Pictures
 * go in through ToDIB and come back through FromDIB, because most effects change the DIB in place;
 * CreateDropShadow returns a new one. Px lists blue, green, red, alpha with the colours
 * premultiplied, while colours passed as integers hold red in the low byte. A test that applies
 * several effects to one DIB therefore loads it again when it needs fresh pixels.
 */
#include "DrawingReference.h"
#include "c32bppDIB.h"

#include <gtest/gtest.h>

#include <utility>

using namespace DrawRef;

namespace {

constexpr std::int32_t kWhite = 0xFFFFFF;

// A bitmap of `w` x `h` clear pixels with the given ones set (premultiplied).
Picture With(int w, int h, std::initializer_list<std::tuple<int, int, Px>> pixels)
{
    Picture p(w, h);
    for (const auto& [x, y, px] : pixels)
        p.at(x, y) = px;
    return p;
}

struct Trim {
    bool ok;
    std::int32_t x, y, w, h;
};

// The four outputs start at -7, a value no box here can have, so a field that TrimImage leaves
// unwritten fails the comparison. This also proves that the zeros expected for a fully clear
// picture are written by the call itself.
Trim TrimOf(c32bppDIB& dib, bool update, std::int32_t method)
{
    Trim t{};
    t.x = t.y = t.w = t.h = -7;
    t.ok = dib.TrimImage(update, method, t.x, t.y, t.w, t.h);
    return t;
}

} // namespace

TEST(Effects, TrimImage)
{
    const Picture two = With(10, 10, {{2, 7, {1, 2, 3, 255}}, {5, 8, {4, 5, 6, 200}}});
    c32bppDIB dib;
    ToDIB(two, dib);
    // Method 0 trims all four sides. The set pixels span columns 2 to 5 and rows 7 to 8, so the
    // box is 5 - 2 + 1 = 4 wide and 8 - 7 + 1 = 2 high.
    Trim t = TrimOf(dib, false, 0);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ((std::array<int, 4>{t.x, t.y, t.w, t.h}), (std::array<int, 4>{2, 7, 4, 2}));
    // Other methods are a mask of sides. Bit 2 trims only the top: rows 7 to 9 remain, 3 high at
    // full width.
    t = TrimOf(dib, false, 2);
    EXPECT_EQ((std::array<int, 4>{t.x, t.y, t.w, t.h}), (std::array<int, 4>{0, 7, 10, 3}));
    // Bit 1 trims the left and bit 8 the bottom: columns 2 to 9 make 8, rows 0 to 8 make 9.
    t = TrimOf(dib, false, 1 | 8);
    EXPECT_EQ((std::array<int, 4>{t.x, t.y, t.w, t.h}), (std::array<int, 4>{2, 0, 8, 9}));
    EXPECT_FALSE(TrimOf(dib, false, -1).ok);

    // Trimmed in place: the box becomes the picture, with its kind, alpha, bytes and tag.
    dib.SetSourceBytes(std::vector<std::uint8_t>{1, 2, 3});
    dib.setImageType(c32bppDIB::imgPNG);
    dib.setTag(42);
    t = TrimOf(dib, true, 0);
    EXPECT_TRUE(t.ok);
    // After an update the box is given in the new picture's coordinates, so it starts at 0, 0 and
    // no longer at 2, 7.
    EXPECT_EQ((std::array<int, 4>{t.x, t.y, t.w, t.h}), (std::array<int, 4>{0, 0, 4, 2}));
    ASSERT_EQ(dib.Width(), 4);
    ASSERT_EQ(dib.Height(), 2);
    const Picture trimmed = FromDIB(dib);
    EXPECT_EQ(trimmed.at(0, 0), two.at(2, 7));
    // The pixel from 5, 8 moves by the box's origin to 5 - 2, 8 - 7.
    EXPECT_EQ(trimmed.at(3, 1), two.at(5, 8));
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgPNG);
    EXPECT_TRUE(dib.Alpha());
    EXPECT_EQ(dib.sourceBytes(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::any_cast<int>(dib.Tag()), 42);

    // Without alpha the whole picture, unlooked at; a clear picture has no box.
    c32bppDIB opaque;
    ToDIB(Picture(6, 5), opaque);
    opaque.setAlpha(false);
    t = TrimOf(opaque, true, 0);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ((std::array<int, 4>{t.x, t.y, t.w, t.h}), (std::array<int, 4>{0, 0, 6, 5}));
    opaque.setAlpha(true);
    t = TrimOf(opaque, true, 0);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ((std::array<int, 4>{t.x, t.y, t.w, t.h}), (std::array<int, 4>{0, 0, 0, 0}));
    c32bppDIB empty;
    EXPECT_FALSE(TrimOf(empty, false, 0).ok);
}

TEST(Effects, CheckerBoard)
{
    c32bppDIB dib;
    dib.InitializeDIB(30, 20);
    const std::int32_t first = 0x0000FF, second = 0x00FF00;  // red, green
    ASSERT_TRUE(dib.CreateCheckerBoard(12, first, second));
    const Picture p = FromDIB(dib);
    const Px red{0, 0, 255, 255}, green{0, 255, 0, 255};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // The height of 20 holds only two rows of squares, so y < 12 tells them apart. At 13,
            // 13 both sides of the comparison are false, hence equal, and the first colour is
            // expected, diagonal to the square at 0, 0. The last column and row of squares are cut
            // off at 6 and 8 pixels.
            const bool firstColour = ((x / 12) % 2 == 0) == (y < 12);
            EXPECT_EQ(p.at(x, y), firstColour ? red : green) << x << "," << y;
        }
    EXPECT_FALSE(dib.Alpha());
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgCheckerBoard);
    // Defaults: white and light grey.
    ASSERT_TRUE(dib.CreateCheckerBoard());
    EXPECT_EQ(FromDIB(dib).at(0, 0), (Px{255, 255, 255, 255}));
    EXPECT_EQ(FromDIB(dib).at(12, 0), (Px{192, 192, 192, 255}));
    EXPECT_FALSE(dib.CreateCheckerBoard(0));
    c32bppDIB empty;
    EXPECT_FALSE(empty.CreateCheckerBoard());
}

TEST(Effects, GreyInverseAndKeyColour)
{
    c32bppDIB dib;
    ToDIB(With(3, 1, {{0, 0, {0, 0, 255, 255}}, {1, 0, {10, 20, 30, 128}}}), dib);
    EXPECT_FALSE(dib.MakeGrayScale(-1));
    ASSERT_TRUE(dib.MakeGrayScale(0));
    // Pure red keeps about 30 % of its 255 under formula 0, giving 76; formula 3 below gives it 80
    // %, which is 204.
    EXPECT_EQ(FromDIB(dib).at(0, 0), (Px{76, 76, 76, 255}));
    EXPECT_EQ(FromDIB(dib).at(1, 0).a, 128);
    EXPECT_EQ(FromDIB(dib).at(2, 0), Px{});
    ToDIB(With(1, 1, {{0, 0, {0, 0, 255, 255}}}), dib);
    ASSERT_TRUE(dib.MakeGrayScale(3));
    EXPECT_EQ(FromDIB(dib).at(0, 0).b, 204);
    ToDIB(With(1, 1, {{0, 0, {0, 0, 255, 255}}}), dib);
    ASSERT_TRUE(dib.MakeGrayScale(99));  // unknown formulas weigh as 0
    EXPECT_EQ(FromDIB(dib).at(0, 0).b, 76);

    ToDIB(With(2, 1, {{0, 0, {255, 255, 255, 255}}, {1, 0, {100, 100, 100, 128}}}), dib);
    ASSERT_TRUE(dib.MakeImageInverse());
    EXPECT_EQ(FromDIB(dib).at(0, 0), (Px{0, 0, 0, 255}));
    // Premultiplied colours are inverted within their alpha, not within 255: 128 - 100 = 28. Using
    // 255 would give 155, more than the alpha allows.
    EXPECT_EQ(FromDIB(dib).at(1, 0), (Px{28, 28, 28, 128}));

    // Only exact opaque matches become clear.
    ToDIB(With(3, 1, {{0, 0, {255, 255, 255, 255}}, {1, 0, {200, 200, 200, 200}}, {2, 0, {1, 2, 3, 255}}}), dib);
    dib.setAlpha(false);
    dib.setImageType(c32bppDIB::imgBitmap);
    ASSERT_TRUE(dib.MakeTransparent(kWhite));
    EXPECT_EQ(FromDIB(dib).at(0, 0), Px{});
    // This is white at alpha 200, so its colour matches once unmultiplied, yet it must stay
    // because it is not opaque.
    EXPECT_EQ(FromDIB(dib).at(1, 0), (Px{200, 200, 200, 200}));
    EXPECT_TRUE(dib.Alpha());
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgBitmapPremultiplied);
    // Back: clear pixels take the colour; all opaque again means no alpha.
    ToDIB(With(2, 1, {{1, 0, {1, 2, 3, 255}}}), dib);
    dib.setImageType(c32bppDIB::imgBitmapPremultiplied);
    ASSERT_TRUE(dib.MakeTransparent(0x0000FF, true));
    EXPECT_EQ(FromDIB(dib).at(0, 0), (Px{0, 0, 255, 255}));
    EXPECT_FALSE(dib.Alpha());
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgBitmap);
}

TEST(Effects, MirrorImage)
{
    // Odd and even sizes, and a single pixel.
    for (const auto& [w, h] : {std::pair{7, 5}, std::pair{6, 4}, std::pair{1, 1}}) {
        const Picture source = TestPicture(w, h, 20);
        c32bppDIB dib;
        for (int axes = 0; axes <= 3; ++axes) {
            ToDIB(source, dib);
            // Bit 1 of axes mirrors along x and bit 2 along y. With neither, the call returns
            // false and the pixels must stay as loaded.
            const bool x = axes & 1, y = axes & 2;
            EXPECT_EQ(dib.MirrorImage(x, y), axes != 0);
            EXPECT_EQ(FromDIB(dib), axes ? Mirror(source, 0, 0, w, h, x, y, 0) : source) << axes << " " << w;
        }
    }
}

TEST(Effects, DropShadow)
{
    // A 1 x 1 opaque picture with depth 2: 5 x 5, every alpha 255 \ 25.
    c32bppDIB dot;
    ToDIB(With(1, 1, {{0, 0, {9, 9, 9, 255}}}), dot);
    // Each side grows by the depth, 1 + 2 * 2 = 5. A 5 x 5 averaging window around any of these
    // pixels still covers the single dot, so each gets 255 / 25 = 10, rounded down.
    std::unique_ptr<c32bppDIB> shadow = dot.CreateDropShadow(2, 0x0000FF);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->Width(), 5);
    for (const Px& p : FromDIB(*shadow).px)
        EXPECT_EQ(p, (Px{0, 0, 10 * 255 / 255, 10}));
    EXPECT_TRUE(shadow->Alpha());
    EXPECT_EQ(shadow->ImageType(), c32bppDIB::imgBitmapPremultiplied);

    const Picture source = TestPicture(23, 14, 21);
    c32bppDIB dib;
    ToDIB(source, dib);
    for (int depth : {0, 1, 4, 10, 15, -3}) {
        shadow = dib.CreateDropShadow(depth, 0x3080C0);
        ASSERT_TRUE(shadow) << depth;
        EXPECT_EQ(FirstDifference(DropShadow(source, depth, 0x3080C0), FromDIB(*shadow)), "") << depth;
    }
    // Depth 0: the source's alpha in the colour; the source is unchanged.
    const Picture flat = FromDIB(*dib.CreateDropShadow(0, kWhite));
    for (std::size_t i = 0; i < flat.px.size(); ++i)
        EXPECT_EQ(flat.px[i].a, source.px[i].a);
    EXPECT_EQ(FromDIB(dib), source);
    // The depth is capped at 10, so asking for 15 widens the picture by 10 on each side.
    EXPECT_EQ(dib.CreateDropShadow(15)->Width(), 23 + 20);
    c32bppDIB empty;
    EXPECT_FALSE(empty.CreateDropShadow());
}

TEST(Effects, LighterDarker)
{
    const Picture source = TestPicture(9, 6, 22);
    c32bppDIB dib;
    for (float percent : {40.0f, -25.0f}) {
        ToDIB(source, dib);
        ASSERT_TRUE(dib.MakeLighterDarker(percent));
        Picture expected = source;
        for (Px& p : expected.px)
            p = Lighten(p, percent);
        EXPECT_EQ(FromDIB(dib), expected) << percent;
    }
    ToDIB(source, dib);
    // Percentages beyond 100 either way are refused, and so is 0; none of the three calls may
    // touch the pixels, which the last comparison confirms.
    EXPECT_FALSE(dib.MakeLighterDarker(150));
    EXPECT_FALSE(dib.MakeLighterDarker(-150));
    EXPECT_FALSE(dib.MakeLighterDarker(0));
    EXPECT_EQ(FromDIB(dib), source);
}

TEST(Effects, BlendToColor)
{
    c32bppDIB dib;
    // Blue sits in the third byte of a colour value, hence the shift by 16.
    const std::int32_t blue200 = 200 << 16;
    ToDIB(With(3, 1, {{0, 0, {100, 0, 0, 255}}, {1, 0, {50, 0, 0, 128}}}), dib);
    ASSERT_TRUE(dib.BlendToColor(blue200, 50));
    // Opaque: half way from 100 to 200.
    EXPECT_EQ(FromDIB(dib).at(0, 0).b, 150);
    // Alpha 128, blue 50 (about 100 unmultiplied): half way to 200 is about 150, so 75
    // multiplied. (Multiplying the stored colour by alpha once more would give 62.)
    EXPECT_EQ(FromDIB(dib).at(1, 0).b, 75);
    EXPECT_EQ(FromDIB(dib).at(1, 0).a, 128);
    EXPECT_EQ(FromDIB(dib).at(2, 0), Px{});
    // A faint white pixel moved 1 % towards black stays nearly white.
    ToDIB(With(1, 1, {{0, 0, {4, 4, 4, 4}}}), dib);
    ASSERT_TRUE(dib.BlendToColor(0, 1));
    // 99 % of 4 is 3.96, which is cut to 3; alpha keeps its 4.
    EXPECT_EQ(FromDIB(dib).at(0, 0), (Px{3, 3, 3, 4}));
    // 0 or less changes nothing; above 100 is 100.
    ToDIB(With(1, 1, {{0, 0, {100, 0, 0, 255}}}), dib);
    // Unlike MakeLighterDarker, a percentage of 0 counts as success here.
    EXPECT_TRUE(dib.BlendToColor(blue200, 0));
    EXPECT_EQ(FromDIB(dib).at(0, 0).b, 100);
    ASSERT_TRUE(dib.BlendToColor(blue200, 250));
    EXPECT_EQ(FromDIB(dib).at(0, 0).b, 200);
    c32bppDIB empty;
    EXPECT_FALSE(empty.BlendToColor(0));
}
