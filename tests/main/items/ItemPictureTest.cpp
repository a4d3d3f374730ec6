/*
 * Checks an item's picture from the chosen file to the stored columns and back. The fixture writes
 * PNG files with two differently coloured halves into a temporary folder; Choose_Picture takes one
 * into the card and makes the thumbnail, Save_Item writes both to ITEMS, and Load_Item brings them
 * back. Reading one pixel from each half shows whether the right picture arrived, unmirrored. The
 * placing of a picture inside a given area is a static calculation and is tested without a
 * database.
 */
#include "ItemsFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <span>

namespace {

// Alpha is 0xFF in both colours, so a pixel has the same bytes whether or not its colours are
// multiplied by alpha.
constexpr std::uint32_t kLeft = 0xFFC08020;  // opaque, blue 0x20 green 0x80 red 0xC0 (BGRA bytes)
constexpr std::uint32_t kRight = 0xFF2040A0;

// Pixel (x, y), y from the top, as the four stored bytes blue, green, red, alpha read little-end first.
std::uint32_t pixel(const c32bppDIB& picture, int x, int y)
{
    std::uint32_t value = 0;
    // Rows are stored bottom up: in a picture 60 high, y = 30 is stored row 29. The 64-bit cast
    // comes before the multiplication so that the offset is not computed in int, and memcpy avoids
    // reading through a misaligned pointer.
    std::memcpy(&value, picture.BitsPointer() + std::int64_t(picture.Height() - 1 - y) * picture.scanWidth() + x * 4, 4);
    return value;
}

class ItemPictureTest : public ItemsFixture
{
protected:
    // A PNG file whose left half is kLeft and right half kRight.
    QString pngFile(int width, int height)
    {
        c32bppDIB picture;
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(picture.InitializeDIB(width, height));
        // The rows are written in storage order without turning y round, which makes no difference
        // because they are all alike. An odd width such as 299 gives 149 left and 150 right
        // columns.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t c = x < width / 2 ? kLeft : kRight;
                std::memcpy(picture.BitsPointer() + std::int64_t(y) * picture.scanWidth() + x * 4, &c, 4);
            }
        // The size in the name keeps files of different sizes in one test apart, and the ö takes a
        // non-ASCII path through saving and loading.
        const QString name = folder.filePath(QStringLiteral("görsel-%1x%2.png").arg(width).arg(height));
        EXPECT_TRUE(picture.SaveToFile_PNG(QFile::encodeName(name).toStdString(), false));
        return name;
    }
    QString textFile()
    {
        // The ending says PNG while the content is text, so a refusal has to come from reading the
        // file and not from its name.
        const QString name = folder.filePath(QStringLiteral("resim.png"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'x').prepend("Bu bir resim değil, sadece metin. "));
        return name;
    }
    QByteArray stored(const char* column, long item)
    {
        // A bound parameter cannot stand for a column name, so it is put into the text; the
        // callers pass literals.
        return value(QStringLiteral("SELECT %1 FROM ITEMS WHERE ITM_Sequence = ?").arg(QLatin1StringView(column)),
                     {qlonglong(item)})
            .toByteArray();
    }
    // The samples lie one pixel inside the left and right edges, far from the middle, where
    // scaling may mix the two colours. A failed ASSERT leaves only this helper, and the calling
    // test goes on.
    static void expectHalves(const c32bppDIB& picture, int width, int height)
    {
        ASSERT_EQ(picture.Width(), width);
        ASSERT_EQ(picture.Height(), height);
        EXPECT_EQ(pixel(picture, 1, height / 2), kLeft);
        EXPECT_EQ(pixel(picture, width - 2, height / 2), kRight);
    }

    // Removes the folder and its pictures when the fixture is destroyed.
    QTemporaryDir folder;
};

TEST_P(ItemPictureTest, ChosenPictureIsCheckedAndGetsItsThumbnail)
{
    struct Case {
        int width, height;
        ItemCardLogic::Picture_Choice choice;
        int thumbWidth, thumbHeight;
    };
    using C = ItemCardLogic::Picture_Choice;
    // A side of 299 is still accepted and 300 is not, in either direction. The longer side of a
    // thumbnail is at most 64 and the ratio is kept: 299 by 150 gives 150 * 64 / 299, about 32. A
    // smaller picture such as 40 by 30 is not enlarged.
    const Case cases[] = {
        {299, 299, C::Loaded, 64, 64}, {299, 150, C::Loaded, 64, 32}, {150, 299, C::Loaded, 32, 64},
        {40, 30, C::Loaded, 40, 30},   {300, 10, C::Too_Large, 0, 0}, {10, 300, C::Too_Large, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // A new item for each case keeps the last picture and its edit state out of the next one.
        // The state then starts at 1 and moves to 2 only when the picture is taken.
        savedItem(QStringLiteral("K%1x%2").arg(c.width).arg(c.height));
        EXPECT_EQ(card->Choose_Picture(pngFile(c.width, c.height)), c.choice);
        EXPECT_EQ(card->Picture_Changed, c.choice == C::Loaded);
        EXPECT_EQ(card->Edit_State, c.choice == C::Loaded ? 2 : 1);
        if (c.choice != C::Loaded) {
            EXPECT_EQ(card->Picture().ImageType(), c32bppDIB::imgNone);
            continue;
        }
        expectHalves(card->Picture(), c.width, c.height);
        EXPECT_EQ(card->Thumbnail().Width(), c.thumbWidth);
        EXPECT_EQ(card->Thumbnail().Height(), c.thumbHeight);
    }
}

TEST_P(ItemPictureTest, StoredWithTheSaveAndLoadedBackWithTheItem)
{
    const long item = savedItem();
    ASSERT_EQ(card->Choose_Picture(pngFile(120, 60)), ItemCardLogic::Picture_Choice::Loaded);
    card->Save_Item(item);
    EXPECT_FALSE(card->Picture_Changed);

    c32bppDIB picture, thumbnail;
    // The columns are read directly, so the stored bytes are checked without Load_Item. The spans
    // below only point into these arrays, which must outlive the two loads.
    const QByteArray image = stored("ITM_Image", item), small = stored("ITM_SmallImage", item);
    ASSERT_TRUE(picture.LoadPicture_Stream(std::span(reinterpret_cast<const std::uint8_t*>(image.constData()), size_t(image.size()))));
    ASSERT_TRUE(thumbnail.LoadPicture_Stream(std::span(reinterpret_cast<const std::uint8_t*>(small.constData()), size_t(small.size()))));
    expectHalves(picture, 120, 60);
    expectHalves(thumbnail, 64, 32);

    // Emptying the card first proves that the pictures seen after Load_Item come from the table
    // and not from memory.
    card->Init_FormFields();
    EXPECT_EQ(card->Picture().ImageType(), c32bppDIB::imgNone);
    EXPECT_EQ(card->Thumbnail().ImageType(), c32bppDIB::imgNone);
    card->Load_Item(item);
    expectHalves(card->Picture(), 120, 60);
    expectHalves(card->Thumbnail(), 64, 32);
}

TEST_P(ItemPictureTest, RefusedChoiceOrSaveWithoutChoiceKeepsTheStoredPicture)
{
    const long item = savedItem();
    ASSERT_EQ(card->Choose_Picture(pngFile(120, 60)), ItemCardLogic::Picture_Choice::Loaded);
    card->Save_Item(item);
    // Kept as raw bytes, so that even a picture encoded anew by the later save would show up as a
    // difference.
    const QByteArray image = stored("ITM_Image", item), small = stored("ITM_SmallImage", item);

    card->Load_Item(item);
    // Three refusals in a row, for content, a missing file and size, must leave both the loaded
    // picture and the edit state as they were.
    EXPECT_EQ(card->Choose_Picture(textFile()), ItemCardLogic::Picture_Choice::Not_Loaded);
    EXPECT_EQ(card->Choose_Picture(folder.filePath(QStringLiteral("yok.png"))), ItemCardLogic::Picture_Choice::Not_Loaded);
    EXPECT_EQ(card->Choose_Picture(pngFile(300, 20)), ItemCardLogic::Picture_Choice::Too_Large);
    EXPECT_EQ(card->Edit_State, 1);
    expectHalves(card->Picture(), 120, 60);

    card->Description = QStringLiteral("Şalgam");
    card->Save_Item(item);
    EXPECT_EQ(stored("ITM_Image", item), image);
    EXPECT_EQ(stored("ITM_SmallImage", item), small);
}

TEST_P(ItemPictureTest, ItemWithoutPictureAndAClearedCardStoreNothing)
{
    const long first = savedItem(QStringLiteral("A1"));
    EXPECT_EQ(card->Picture().ImageType(), c32bppDIB::imgNone);
    EXPECT_EQ(card->Thumbnail().ImageType(), c32bppDIB::imgNone);
    ASSERT_EQ(card->Choose_Picture(pngFile(40, 30)), ItemCardLogic::Picture_Choice::Loaded);
    // Cleared before saving: the new item gets no picture.
    card->New_Item();
    card->User_Code = QStringLiteral("A2");
    card->Description = QStringLiteral("Ayva");
    const long second = card->Save_Item(0).Sequence;
    // The first item was saved before the choice and the second after the card was cleared, so
    // neither may have a picture. Both columns must be NULL, not an empty value.
    for (long item : {first, second}) {
        EXPECT_TRUE(value(QStringLiteral("SELECT ITM_Image FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(item)}).isNull());
        EXPECT_TRUE(value(QStringLiteral("SELECT ITM_SmallImage FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(item)}).isNull());
    }
}

TEST(ItemPictureRect, CentredAndShrunkOnlyWhenItDoesNotFit)
{
    struct Case {
        int width, height;
        QRect expected;
    };
    // The area is 300 by 300. A picture of 600 by 300 is halved to 300 by 150 and placed at (300 -
    // 150) / 2 = 75 from the top; a side of zero gives an empty rectangle.
    const Case cases[] = {
        {100, 50, QRect(100, 125, 100, 50)}, // fits: unscaled, centred
        {600, 300, QRect(0, 75, 300, 150)},  // wider than high: to the width
        {200, 400, QRect(75, 0, 150, 300)},  // higher: to the height
        {0, 10, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemCardLogic::Picture_Rect(QSize(300, 300), c.width, c.height), c.expected) << c.width << "x" << c.height;
}

ORDOLIN_ENGINE_TESTS(ItemPictureTest);

} // namespace
