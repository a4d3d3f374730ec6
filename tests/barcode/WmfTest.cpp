#include "WmfPainterReplay.h"
#include "WmfReader.h"
#include "WmfWriter.h"

#include <QImage>
#include <QPainter>
#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace zebrik;

namespace {

std::vector<uint8_t> Sample(bool disk)
{
    WmfWriter w;
    w.SetWindowExt(1000, -500);
    w.SetWindowOrg(0, 0);
    const int pen = w.CreatePen(PS_INSIDEFRAME, 1, 0x00123456);
    const int brush = w.CreateBrush(BS_SOLID, 0x00ABCDEF);
    WmfFont font;
    font.height = 353;
    font.escapement = 2700;
    font.faceName = "DejaVu Sans";
    const int f = w.CreateFont(font);
    w.SelectObject(pen);
    w.SelectObject(brush);
    w.SelectObject(f);
    w.Rectangle(10, -20, 30, -400);
    w.SetTextAlign(TA_CENTER | TA_TOP);
    w.TextOut(-5, -6, "odd");
    return w.Finish(disk);
}

} // namespace

TEST(Wmf, WriterAndReaderAgree)
{
    const auto bytes = Sample(true);
    const WmfParseResult r = Parse_Metafile(bytes.data(), bytes.size());
    ASSERT_EQ(r.status, WmfStatus::Ok);
    const WmfMetafile& mf = r.value;
    EXPECT_FALSE(mf.placeable);
    EXPECT_EQ(mf.type, 2);
    EXPECT_EQ(mf.objects, 3);
    ASSERT_EQ(mf.records.size(), 11u);
    // Header: size in words, largest record (the font: 3 + 9 + 6 words of "DejaVu Sans\0").
    EXPECT_EQ(bytes[6] | (bytes[7] << 8), static_cast<int>(bytes.size() / 2));
    EXPECT_EQ(mf.maxRecord, 18u);

    EXPECT_EQ(mf.records[0].function, META_SETWINDOWEXT);
    EXPECT_EQ(mf.records[0].Param(0), -500); // y before x
    EXPECT_EQ(mf.records[0].Param(1), 1000);
    const WmfRecord& pen = mf.records[2];
    EXPECT_EQ(pen.function, META_CREATEPENINDIRECT);
    EXPECT_EQ(pen.params[0], PS_INSIDEFRAME);
    EXPECT_EQ(pen.Param(1), 1);
    EXPECT_EQ(pen.Colour(3), 0x00123456u);
    EXPECT_EQ(mf.records[3].Colour(1), 0x00ABCDEFu);
    const WmfRecord& font = mf.records[4];
    EXPECT_EQ(font.Param(0), 353);
    EXPECT_EQ(font.Param(2), 2700);
    EXPECT_EQ(font.Bytes(9, 12), std::string("DejaVu Sans", 11) + '\0');
    EXPECT_EQ(mf.records[6].params[0], 1); // the brush's slot
    const WmfRecord& rect = mf.records[8];
    EXPECT_EQ(rect.function, META_RECTANGLE);
    EXPECT_EQ(std::vector<int>({rect.Param(0), rect.Param(1), rect.Param(2), rect.Param(3)}),
              std::vector<int>({-400, 30, -20, 10})); // bottom, right, top, left
    const WmfRecord& text = mf.records[10];
    EXPECT_EQ(text.params[0], 3);
    EXPECT_EQ(text.Bytes(1, 3), "odd");
    EXPECT_EQ(text.params.size(), 1u + 2 + 2); // padded to whole words
    EXPECT_EQ(text.Param(3), -6);
    EXPECT_EQ(text.Param(4), -5);
    // The end record closes the file.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 6, bytes.end()), (std::vector<uint8_t>{3, 0, 0, 0, 0, 0}));
}

TEST(Wmf, PlaceableHeaderHasItsChecksum)
{
    const struct {
        int width, height;
    } cases[] = {{4953, 3246}, {2385, 2893}, {32764, 32764}, {1, 1}};
    for (const auto& c : cases) {
        const auto h = Placeable_Header(c.width, c.height);
        ASSERT_EQ(h.size(), 22u);
        EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.begin() + 6), (std::vector<uint8_t>{0xD7, 0xCD, 0xC6, 0x9A, 0, 0}));
        EXPECT_EQ(h[10] | (h[11] << 8), c.width);
        EXPECT_EQ(h[12] | (h[13] << 8), c.height);
        EXPECT_EQ(h[14] | (h[15] << 8), 2540);
        EXPECT_EQ(h[20] | (h[21] << 8), c.width ^ c.height ^ 0x5EFD);
    }
}

TEST(Wmf, ReaderRefusesDamagedFiles)
{
    auto placeable = Placeable_Header(1000, 500);
    const auto body = Sample(false);
    placeable.insert(placeable.end(), body.begin(), body.end());
    ASSERT_EQ(Parse_Metafile(placeable.data(), placeable.size()).status, WmfStatus::Ok);

    auto changed = [&](size_t offset, uint8_t value) {
        auto copy = placeable;
        copy[offset] = value;
        return Parse_Metafile(copy.data(), copy.size()).status;
    };
    EXPECT_EQ(changed(20, placeable[20] ^ 1), WmfStatus::BadPlaceableHeader); // checksum
    EXPECT_EQ(changed(22, 3), WmfStatus::BadHeader);                          // type
    EXPECT_EQ(changed(24, 8), WmfStatus::BadHeader);                          // header size
    EXPECT_EQ(changed(28, placeable[28] + 1), WmfStatus::Truncated);          // size in words
    EXPECT_EQ(changed(22 + 18, 2), WmfStatus::BadRecord);                     // a record of 2 words
    EXPECT_EQ(changed(22 + 18, 0xFF), WmfStatus::BadRecord);                  // past the largest
    EXPECT_EQ(Parse_Metafile(placeable.data(), placeable.size(), placeable.size() - 1).status,
              WmfStatus::TooLarge);

    // Every shorter prefix fails cleanly.
    for (size_t n = 0; n < placeable.size(); ++n)
        EXPECT_NE(Parse_Metafile(placeable.data(), n).status, WmfStatus::Ok) << n;

    // A file whose end record is missing or followed by more bytes.
    auto noEnd = body;
    noEnd.resize(noEnd.size() - 6);
    noEnd[6] = static_cast<uint8_t>(noEnd.size() / 2);
    EXPECT_EQ(Parse_Metafile(noEnd.data(), noEnd.size()).status, WmfStatus::NoEndRecord);
}

// The player keeps the device font and the decoders between texts: a later window, font or
// character set must still size and shape the text as a metafile that starts with them does.
TEST(Wmf, PlayerFollowsWindowFontAndCharacterSetChangesBetweenTexts)
{
    WmfFont ansi;
    ansi.height = 80;
    ansi.faceName = "DejaVu Sans";
    WmfFont turkish = ansi;
    turkish.height = 50;
    turkish.width = 20;
    turkish.weight = 700;
    turkish.escapement = 900;
    turkish.charSet = 162;
    WmfFont turkishShapeInAnsi = turkish;
    turkishShapeInAnsi.charSet = ANSI_CHARSET;
    const std::string text = "Ag\xD0\xDD\xFE"; // letters that differ between the two code pages

    // One step: a window, a font and a text, in a metafile of its own or after the others.
    struct Step {
        int windowX, windowY;
        const WmfFont* font;
        int x, y;
    };
    const std::vector<Step> steps = {{1000, -500, &ansi, 20, -20},
                                     {250, -125, &ansi, 10, -60},
                                     {250, -125, &turkish, 150, -100},
                                     {600, -300, &turkish, 500, -250},
                                     {600, -300, &ansi, 300, -150}};
    auto write = [&](WmfWriter& w, const Step& s, bool windowToo, bool fontToo) {
        if (windowToo) {
            w.SetWindowExt(s.windowX, s.windowY);
            w.SetWindowOrg(0, 0);
        }
        if (fontToo)
            w.SelectObject(w.CreateFont(*s.font));
        w.TextOut(s.x, s.y, text);
    };

    QImage blank(400, 200, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    auto apart = [&](const std::vector<Step>& some) {
        QImage image = blank;
        QPainter painter(&image);
        for (const Step& s : some) {
            WmfWriter w;
            write(w, s, true, true);
            EXPECT_TRUE(Play_Metafile(painter, w.Finish(false), image.rect()));
        }
        painter.end();
        return image;
    };
    // Qt draws a glyph's first appearance slightly differently from later ones (its glyph
    // cache), so the compared pictures are drawn after a first pass.
    apart(steps);

    QImage together = blank;
    {
        WmfWriter w;
        const Step* previous = nullptr;
        for (const Step& s : steps) {
            write(w, s, !previous || previous->windowX != s.windowX, !previous || previous->font != s.font);
            previous = &s;
        }
        QPainter painter(&together);
        ASSERT_TRUE(Play_Metafile(painter, w.Finish(false), together.rect()));
    }
    EXPECT_NE(together, blank);
    EXPECT_EQ(together, apart(steps));

    // The Turkish bytes went through their own code page, where this Qt has it.
    if (QStringDecoder("windows-1254").isValid()) {
        const Step ansiShaped = {600, -300, &turkishShapeInAnsi, 500, -250};
        apart({ansiShaped});
        EXPECT_NE(apart({steps[3]}), apart({ansiShaped}));
    }
}
