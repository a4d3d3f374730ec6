/*
 * Checks the sizes computed for a symbol and the metafile records that draw it, in hundredths of a
 * millimetre. Sizes come from Prepare_Layout through Layout_Of. Drawings take a longer way:
 * Draw_To_Memory gives the metafile's bytes, Records parses them, and Rectangles and Texts pick
 * out records in drawing order, so many checks address a shape by its index. The top of a picture
 * is y = 0 and what lies under it is negative. Many expected numbers build on the default symbol,
 * 7 x 33 + 3 x 82 = 477 wide with its gap, and on bars 2540 high.
 */
#include "BarcodeLayout.h"
#include "BarcodeTestSupport.h"
#include "WmfReader.h"
#include "WmfWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

using namespace zebrik;

namespace {

struct Text_Record {
    int x;
    int y;
    std::string text;
};

std::vector<WmfRecord> Records(const std::vector<uint8_t>& bytes)
{
    const WmfParseResult parsed = Parse_Metafile(bytes.data(), bytes.size());
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void. A
    // failed parse is reported and the test goes on with whatever records the result holds.
    EXPECT_EQ(parsed.status, WmfStatus::Ok);
    return parsed.value.records;
}

// Rectangles as written: left, top, right, bottom.
std::vector<std::array<int, 4>> Rectangles(const std::vector<uint8_t>& bytes)
{
    std::vector<std::array<int, 4>> out;
    for (const WmfRecord& r : Records(bytes)) {
        // The record keeps the arguments in reverse, bottom first and left last, so they are read
        // from index 3 down to 0.
        if (r.function == META_RECTANGLE)
            out.push_back({r.Param(3), r.Param(2), r.Param(1), r.Param(0)});
    }
    return out;
}

std::vector<Text_Record> Texts(const std::vector<uint8_t>& bytes)
{
    std::vector<Text_Record> out;
    for (const WmfRecord& r : Records(bytes)) {
        if (r.function == META_TEXTOUT) {
            // The text follows its length and is padded to whole words, with y and then x after
            // it. One character: w = 1, y at 2, x at 3. Four characters: w = 2, y at 3, x at 4.
            // Bytes takes n and not 2 x w, which leaves a padding byte out.
            const size_t n = r.params[0];
            const size_t w = (n + 1) / 2;
            out.push_back({r.Param(1 + w + 1), r.Param(1 + w), r.Bytes(1, n)});
        }
    }
    return out;
}

// Takes the block by value: what Prepare_Layout writes into it stays in the copy, so a test that
// looks for such a write has to call Prepare_Layout itself.
Barcode_Layout Layout_Of(Barcode_Parameters block)
{
    Barcode_Layout layout;
    EXPECT_EQ(Prepare_Layout(block, layout), ZEBRIK_OK);
    return layout;
}

} // namespace

// Ties go to the even neighbour on both sides of zero: 82.5 gives 82 and 83.5 gives 84, -2.5 gives
// -2 and -3.5 gives -4. Sizes in the tests below depend on it, such as 82 for a wide element.
TEST(BarcodeLayout, NearestRoundsHalvesToEven)
{
    const struct {
        int64_t num, den, expected;
    } cases[] = {{825, 10, 82}, {835, 10, 84}, {5, 2, 2}, {7, 2, 4}, {-5, 2, -2}, {-7, 2, -4},
                 {-33, 100, 0}, {-51, 100, -1}, {35280, 100, 353}, {12345, 1, 12345}};
    for (const auto& c : cases)
        EXPECT_EQ(Nearest_Fraction(c.num, c.den), c.expected) << c.num << "/" << c.den;
}

TEST(BarcodeLayout, DefaultsGiveTheDocumentedSizes)
{
    // Make_Block leaves the sizes at zero, and zero stands for the default: narrow 33, ratio 2.5,
    // bars 2540, text of 10 points.
    const Barcode_Layout l = Layout_Of(Make_Block("ABC"));
    EXPECT_EQ(l.narrow, 33);
    EXPECT_EQ(l.wide, 82); // nearest(82.5)
    EXPECT_EQ(l.barHeight, 2540);
    EXPECT_EQ(l.fontHeight, 353); // nearest(35.28 x 10)
    EXPECT_EQ(l.textBand, 353);
    EXPECT_EQ(l.captionBand, 0);
    EXPECT_EQ(l.quiet, 0);
    EXPECT_EQ(l.symbolWidth, 5 * (7 * 33 + 3 * 82)); // *ABC*: six narrow, three wide and a gap each
    EXPECT_EQ(l.symbolHeight, 2540 + 353);
    EXPECT_EQ(l.background, 0xFFFFFFu); // bars and background both 0: black on white
    EXPECT_EQ(l.barColour, 0u);

    Barcode_Parameters coloured = Make_Block("ABC");
    coloured.Bar_Colour = 0x0000FF;
    EXPECT_EQ(Layout_Of(coloured).background, 0u);
}

TEST(BarcodeLayout, SizesFollowTheFlags)
{
    // The last four columns are the expected results. `quiet` counts narrow elements on one side:
    // 10 with the quiet-zone flag, 12 when bearer bars are added, none for bearer bars alone. A
    // band is as high as the font, or 0 when its text is absent; the font keeps its height even
    // when no text is shown.
    const struct {
        uint32_t flags;
        int32_t fontSize;
        int32_t caption;
        int32_t quiet, font, textBand, captionBand;
    } cases[] = {
        {0, 12, 0, 0, 423, 423, 0},                                     // nearest(423.36)
        {ZEBRIK_FLAG_NO_TEXT, 0, 0, 0, 353, 0, 0},
        {ZEBRIK_FLAG_NO_TEXT, 0, 5, 0, 353, 0, 353},
        {ZEBRIK_FLAG_QUIET_ZONES, 0, 0, 10, 353, 353, 0},
        {ZEBRIK_FLAG_QUIET_ZONES | ZEBRIK_FLAG_BEARER_BARS, 0, 0, 12, 353, 353, 0},
        {ZEBRIK_FLAG_BEARER_BARS, 0, 0, 0, 353, 353, 0},
        {ZEBRIK_FLAG_FONT_FROM_HEIGHT, 0, 3, 0, 2540 / 6, 2540 / 6, 2540 / 6},
        {0, -5, 0, 0, 353, 353, 0},                                     // below 1 gives 10 points
    };
    for (const auto& c : cases) {
        Barcode_Parameters block = Make_Block("AB", c.flags);
        block.Font_Size = c.fontSize;
        block.Caption_Length = c.caption;
        std::memset(block.Caption, 'c', 100);
        const Barcode_Layout l = Layout_Of(block);
        EXPECT_EQ(l.quiet, c.quiet) << c.flags;
        EXPECT_EQ(l.fontHeight, c.font) << c.flags;
        EXPECT_EQ(l.textBand, c.textBand) << c.flags;
        EXPECT_EQ(l.captionBand, c.captionBand) << c.flags;
        EXPECT_EQ(l.symbolHeight, 2540 + c.textBand + c.captionBand) << c.flags;
        EXPECT_EQ(l.symbolWidth, 4 * (7 * 33 + 3 * 82) + 2 * c.quiet * 33) << c.flags;
    }
    Barcode_Parameters wide = Make_Block("AB");
    // The ratio is in tenths: 25 x 30 / 10 = 75.
    wide.Ratio = 30;
    wide.Narrow_Width = 25;
    EXPECT_EQ(Layout_Of(wide).wide, 75);
    wide.Ratio = 23;
    wide.Narrow_Width = 5;
    EXPECT_EQ(Layout_Of(wide).wide, 12); // nearest(11.5), exactly, not 11.4999...
}

TEST(BarcodeLayout, SnapsTheNarrowWidthToWholeDots)
{
    // A dot is 2540 / dpi and m is the narrow width in dots. m is rounded to a whole number, at
    // least one, and the product is rounded once more: 33 at 300 dpi is 3.9 dots, so 4 x 8.4667 =
    // 33.87 gives 34.
    const struct {
        int32_t narrow, dpi, expected;
    } cases[] = {
        {33, 300, 34}, // dot 8.4667, m = 3.9: four dots
        {33, 72, 35},  // m below 1.25: one dot, nearest(35.28)
        {50, 600, 51}, // twelve dots of 4.2333
        {10, 203, 13}, // one dot of 12.51
        {42, 254, 40}, // m = 4.2: four dots of 10
        {45, 254, 40}, // m = 4.5 rounds to even: four dots
    };
    for (const auto& c : cases) {
        Barcode_Parameters block = Make_Block("A", ZEBRIK_FLAG_SNAP_TO_DOTS);
        block.Narrow_Width = c.narrow;
        block.Resolution_X = c.dpi;
        block.Resolution_Y = 1; // not used at orientation 0
        EXPECT_EQ(Layout_Of(block).narrow, c.expected) << c.narrow << " at " << c.dpi;
        EXPECT_EQ(block.Resolution_X, c.dpi);
    }
    // Turned a quarter, the vertical resolution is used and copied over the horizontal one.
    Barcode_Parameters turned = Make_Block("A", ZEBRIK_FLAG_SNAP_TO_DOTS, 3);
    // The two resolutions must lead to different widths for the check to tell them apart: 96 dpi
    // would give one dot of 26.46, 300 dpi gives 34.
    turned.Resolution_X = 96;
    turned.Resolution_Y = 300;
    Barcode_Layout l;
    // Called directly because the copy inside Layout_Of would hide the write to Resolution_X.
    ASSERT_EQ(Prepare_Layout(turned, l), ZEBRIK_OK);
    EXPECT_EQ(l.narrow, 34);
    EXPECT_EQ(turned.Resolution_X, 300);
    // Without the flag nothing is snapped or written.
    Barcode_Parameters plain = Make_Block("A", 0, 1);
    plain.Resolution_X = 5;
    plain.Resolution_Y = 300;
    EXPECT_EQ(Layout_Of(plain).narrow, 33);
    EXPECT_EQ(plain.Resolution_X, 5);
}

TEST(BarcodeLayout, ExtentsSwapWhenTurnedAQuarter)
{
    // Only the lowest bit decides whether the sides swap, so 7 and -1 count as turned and 4 as
    // upright.
    for (int32_t orientation : {0, 1, 2, 3, 4, 7, -1}) {
        METAFILEPICT picture{};
        const auto bytes = Draw_To_Memory(Make_Block("ABC", 0, orientation), &picture);
        ASSERT_FALSE(bytes.empty());
        const bool turned = (orientation & 1) != 0;
        EXPECT_EQ(picture.mm, 8);
        EXPECT_EQ(picture.xExt, turned ? 2893 : 2385) << orientation;
        EXPECT_EQ(picture.yExt, turned ? 2385 : 2893) << orientation;
        const auto records = Records(bytes);
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(records[0].function, META_SETWINDOWEXT);
        EXPECT_EQ(records[0].Param(1), picture.xExt);
        // The negative vertical extent makes y grow upwards, which is why points under the top
        // edge have a negative y.
        EXPECT_EQ(records[0].Param(0), -picture.yExt);
        EXPECT_EQ(records[1].function, META_SETWINDOWORG);
    }
}

TEST(BarcodeLayout, BarsFollowTheSequence)
{
    Barcode_Parameters block = Make_Block("A", ZEBRIK_FLAG_QUIET_ZONES | ZEBRIK_FLAG_NO_TEXT);
    block.Background_Colour = 0xFFFFFFFF; // transparent: no background rectangle
    block.Width_Reduction = 10;          // nearest(3.3) = 3 off every bar
    const auto rects = Rectangles(Draw_To_Memory(block));
    // *A*: start and stop (narrow, narrow, wide, wide, narrow bars), A (wide, narrow, narrow,
    // narrow, wide).
    const int widths[] = {33, 33, 82, 82, 33, 82, 33, 33, 33, 82, 33, 33, 82, 82, 33};
    ASSERT_EQ(rects.size(), std::size(widths));
    EXPECT_EQ(rects[0][0], 330); // after ten narrow spaces
    for (size_t i = 0; i < rects.size(); ++i) {
        // The reduction takes the same 3 off wide and narrow bars alike: 33 becomes 30 and 82
        // becomes 79.
        EXPECT_EQ(rects[i][2] - rects[i][0], widths[i] - 3) << i;
        EXPECT_EQ(rects[i][1], 0) << i;
        EXPECT_EQ(rects[i][3], -2540) << i;
    }
}

TEST(BarcodeLayout, BearerBarsFrameTheSymbol)
{
    for (bool quiet : {false, true}) {
        Barcode_Parameters block = Make_Block("A", ZEBRIK_FLAG_BEARER_BARS | ZEBRIK_FLAG_NO_TEXT
                                                       | (quiet ? ZEBRIK_FLAG_QUIET_ZONES : 0));
        block.Background_Colour = 0xFFFFFFFF;
        // Takes nearest(6.6) = 7 off each bar, yet the frame must keep its length; without quiet
        // zones that is 3 x 477 less the last gap, 1398.
        block.Width_Reduction = 20;
        const Barcode_Layout l = Layout_Of(block);
        const int W = l.symbolWidth;
        const auto rects = Rectangles(Draw_To_Memory(block));
        // The frame is drawn after the 15 bars, so its pieces start at index 15: top, bottom and,
        // with quiet zones, left and right.
        ASSERT_EQ(rects.size(), 15u + (quiet ? 4 : 2));
        const std::array<int, 4> top = rects[15];
        const std::array<int, 4> bottom = rects[16];
        if (quiet) {
            EXPECT_EQ(W, 2 * 12 * 33 + 3 * 477);
            // The frame is two narrow elements thick, 2 x 33 = 66, and with quiet zones it runs
            // along their outer edges.
            EXPECT_EQ(top, (std::array<int, 4>{0, 0, W, -66}));
            EXPECT_EQ(bottom, (std::array<int, 4>{0, -2540 + 66, W, -2540}));
            EXPECT_EQ(rects[17], (std::array<int, 4>{0, 0, 66, -2540}));
            EXPECT_EQ(rects[18], (std::array<int, 4>{W - 66, 0, W, -2540}));
        } else {
            // From the first bar's left edge to the last bar's right edge before the reduction.
            EXPECT_EQ(top, (std::array<int, 4>{0, 0, W - 33, -66}));
            EXPECT_EQ(bottom, (std::array<int, 4>{0, -2540 + 66, W - 33, -2540}));
        }
    }
}

TEST(BarcodeLayout, TextAndCaptionPositions)
{
    // The whole height is 2540 + 353 + 353 = 3246. What stands at the top pushes the rest down:
    // with caption and text both above, the bars start at -706. A caption at the bottom begins one
    // band above the lower edge, at 353 - 3246 = -2893.
    const struct {
        uint32_t flags;
        int barTop, textY, captionY;
    } cases[] = {
        // caption 353 at the top, text 353 under the bars
        {0, -353, -353 - 2540, 0},
        {ZEBRIK_FLAG_TEXT_ABOVE, -706, -353, 0},
        {ZEBRIK_FLAG_CAPTION_BOTTOM, 0, -2540, 353 - 3246},
        {ZEBRIK_FLAG_TEXT_ABOVE | ZEBRIK_FLAG_CAPTION_BOTTOM, -353, 0, 353 - 3246},
    };
    for (const auto& c : cases) {
        Barcode_Parameters block = Make_Block("AB", c.flags | ZEBRIK_FLAG_QUIET_ZONES);
        block.Caption_Length = 4;
        std::memcpy(block.Caption, "Menu", 4);
        const Barcode_Layout l = Layout_Of(block);
        const auto bytes = Draw_To_Memory(block);
        const auto rects = Rectangles(bytes);
        ASSERT_GE(rects.size(), 2u);
        EXPECT_EQ(rects[0], (std::array<int, 4>{0, 0, l.symbolWidth, -3246})); // background
        EXPECT_EQ(rects[1][1], c.barTop) << c.flags;
        const auto texts = Texts(bytes);
        ASSERT_EQ(texts.size(), 4u); // "A", "B", the caption, the blanks
        // Pitch over the symbol without its quiet zones, each character centred in its cell.
        const int pitch = static_cast<int>(Nearest_Fraction(l.symbolWidth - 660, 2));
        for (int j = 1; j <= 2; ++j) {
            EXPECT_EQ(texts[j - 1].x, static_cast<int>(Nearest_Fraction(2 * j * pitch + 660 - pitch, 2)));
            EXPECT_EQ(texts[j - 1].y, c.textY) << c.flags;
        }
        EXPECT_EQ(texts[0].text, "A");
        EXPECT_EQ(texts[2].text, "Menu");
        EXPECT_EQ(texts[2].x, 330);
        EXPECT_EQ(texts[2].y, c.captionY) << c.flags;
        EXPECT_EQ(texts[3].text, "    ");
        // The blanks are placed at the middle of the symbol and at the top of the bars, not in a
        // text band.
        EXPECT_EQ(texts[3].x, static_cast<int>(Nearest_Fraction(l.symbolWidth, 2)));
        EXPECT_EQ(texts[3].y, c.barTop);
    }
}

TEST(BarcodeLayout, TurnedPicturesMapEveryPoint)
{
    Barcode_Parameters block = Make_Block("A", ZEBRIK_FLAG_NO_TEXT);
    const Barcode_Layout l = Layout_Of(block);
    const int W = l.symbolWidth;
    const int H = l.symbolHeight;
    const auto upright = Rectangles(Draw_To_Memory(block));
    for (int32_t orientation : {1, 2, 3}) {
        block.Orientation = orientation;
        const auto turned = Rectangles(Draw_To_Memory(block));
        ASSERT_EQ(turned.size(), upright.size());
        for (size_t i = 0; i < upright.size(); ++i) {
            const auto& u = upright[i]; // left, top, right, bottom at orientation 0
            std::array<int, 4> expected{};
            // A point (x, y) goes to (H + y, -x), (W - x, -H - y) or (-y, x - W). The corners swap
            // roles so that left stays less than right and top stays above bottom. The first bar
            // {0, 0, 33, -2540} becomes {0, 0, 2540, -33}, {1398, 0, 1431, -2540} and {0, -1398,
            // 2540, -1431}.
            switch (orientation) {
            case 1: expected = {H + u[3], -u[0], H + u[1], -u[2]}; break;
            case 2: expected = {W - u[2], -H - u[3], W - u[0], -H - u[1]}; break;
            case 3: expected = {-u[1], u[2] - W, -u[3], u[0] - W}; break;
            }
            EXPECT_EQ(turned[i], expected) << orientation << " rectangle " << i;
        }
    }
}

TEST(BarcodeLayout, TextTurnsWithTheBars)
{
    for (int32_t orientation : {0, 1, 2, 3}) {
        for (const WmfRecord& r : Records(Draw_To_Memory(Make_Block("A", 0, orientation)))) {
            if (r.function == META_CREATEFONTINDIRECT && r.Bytes(9, 6) != "System") {
                // Tenths of a degree, counted the other way round from the orientation: 1 gives
                // 2700, 2 gives 1800, 3 gives 900.
                EXPECT_EQ(r.Param(2), (4 - orientation) % 4 * 900) << orientation;
                EXPECT_EQ(r.Param(3), r.Param(2));
            }
        }
    }
}

TEST(BarcodeLayout, FontsCarryTheTextFlags)
{
    const uint32_t flags = ZEBRIK_FLAG_BOLD | ZEBRIK_FLAG_ITALIC | ZEBRIK_FLAG_UNDERLINE | ZEBRIK_FLAG_STRIKE_OUT
        | ZEBRIK_FLAG_FONT_FROM_HEIGHT;
    std::vector<WmfRecord> fonts;
    for (const WmfRecord& r : Records(Draw_To_Memory(Make_Block("A", flags))))
        if (r.function == META_CREATEFONTINDIRECT)
            fonts.push_back(r);
    ASSERT_EQ(fonts.size(), 3u); // text, blanks, system font
    const WmfRecord& text = fonts[0];
    // With the font taken from the bar height, it is 2540 / 6 = 423 high and five narrow elements,
    // 165, wide.
    EXPECT_EQ(text.Param(0), 2540 / 6);
    EXPECT_EQ(text.Param(1), 5 * 33);
    EXPECT_EQ(text.Param(4), 700);
    EXPECT_EQ(text.params[5], 0x0101);                      // italic, underline
    EXPECT_EQ(text.params[6], 0x0001);                      // strike-out, ANSI character set
    EXPECT_EQ(text.params[7] >> 8, CLIP_LH_ANGLES);
    EXPECT_EQ(text.Bytes(9, 12), std::string("DejaVu Sans", 11) + '\0');
    const WmfRecord& blanks = fonts[1];
    EXPECT_EQ(blanks.Param(0), 2540);
    // Three eighths of one symbol's width, cut to 178.
    EXPECT_EQ(blanks.Param(1), 477 * 3 / 8);
    EXPECT_EQ(blanks.params[5], 0x0001);                    // italic only: no line across the bars
    EXPECT_EQ(blanks.params[6], 0x0000);

    const auto plain = Records(Draw_To_Memory(Make_Block("A")));
    const auto font = std::find_if(plain.begin(), plain.end(),
                                   [](const WmfRecord& r) { return r.function == META_CREATEFONTINDIRECT; });
    ASSERT_NE(font, plain.end());
    EXPECT_EQ(font->Param(1), 0);
    EXPECT_EQ(font->Param(4), 400);
    EXPECT_EQ(font->params[5], 0);
}

TEST(BarcodeLayout, BackgroundIsDrawnUnlessTransparent)
{
    const struct {
        uint32_t bar, background;
        bool drawn;
        uint32_t painted;
    } cases[] = {
        {0, 0, true, 0xFFFFFF},            // both 0: black on white
        {0x000080, 0x00E0E0E0, true, 0x00E0E0E0},
        {0x000080, 0, true, 0},            // black background under red bars
        {0, 0xFFFFFFFF, false, 0},         // transparent
    };
    for (const auto& c : cases) {
        Barcode_Parameters block = Make_Block("A");
        block.Bar_Colour = c.bar;
        block.Background_Colour = c.background;
        // Stands for no such record, so a metafile that does not set the mode fails the check
        // below.
        int bkMode = -1;
        std::vector<uint32_t> brushes;
        bool bkColour = false;
        for (const WmfRecord& r : Records(Draw_To_Memory(block))) {
            if (r.function == META_SETBKMODE)
                bkMode = r.Param(0);
            if (r.function == META_CREATEBRUSHINDIRECT)
                brushes.push_back(r.Colour(1));
            if (r.function == META_SETBKCOLOR) {
                bkColour = true;
                EXPECT_EQ(r.Colour(0), c.painted);
            }
        }
        // Transparent also when a background is drawn: that is a painted rectangle of its own, and
        // text must not fill its cells.
        EXPECT_EQ(bkMode, TRANSPARENT);
        EXPECT_EQ(bkColour, c.drawn);
        // Background brush (when drawn), the bars' brush, and the black brush put back.
        const std::vector<uint32_t> expected = c.drawn ? std::vector<uint32_t>{c.painted, c.bar, 0}
                                                       : std::vector<uint32_t>{c.bar, 0};
        EXPECT_EQ(brushes, expected) << c.background;
    }
}
