// Pictures from the program's resources, from a picture in memory and from the clipboard, and
// the file names of a drop and of the clipboard.
#include "c32bppDIB.h"
#include "c32bppDIBSources.h"
#include "cGDIPlus.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The clipboard needs an application object of the toolkit; one per test.
std::unique_ptr<QGuiApplication> MakeApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_image_gdiplus";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::int32_t Pixel(const c32bppDIB& dib, int x, int y, std::int32_t& alpha)
{
    return dib.GetPixel(x, y, alpha, false);
}

} // namespace

TEST(c32bppDIBSources, AResourceGoesThroughTheChainAndAMissingOneLeavesTheBitmapEmpty)
{
    cGDIPlus::Install();
    struct Case {
        const char* index;
        const char* section;
        std::int64_t start;
        bool loads;
    };
    const Case cases[] = {
        {"basn6a08.png", "pictures", 0, true},      // a PNG of the suite, 32 x 32 with alpha
        {"pictures/basn6a08.png", "", 0, true},     // the same through an empty section
        {"missing.png", "pictures", 0, false},      // no such resource
        {"basn6a08.png", "elsewhere", 0, false},    // not in that section
        {"basn6a08.png", "pictures", 100000, false}, // the stretch starts past the bytes
        {"", "pictures", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.index);
        c32bppDIB dib;
        dib.InitializeDIB(2, 2);
        EXPECT_EQ(c32bppDIBSources::LoadPicture_Resource(dib, QString::fromLatin1(c.index),
                                                         QString::fromLatin1(c.section), 0, 0, c.start),
                  c.loads);
        if (c.loads) {
            EXPECT_EQ(dib.Width(), 32);
            EXPECT_EQ(dib.Height(), 32);
            EXPECT_EQ(dib.ImageType(), c32bppDIB::imgPNG);
            std::vector<std::uint8_t> kept;
            EXPECT_FALSE(dib.GetOrginalFormat(kept)); // no source bytes kept
        } else {
            EXPECT_EQ(dib.Handle(), 0u);
            EXPECT_EQ(dib.ImageType(), c32bppDIB::imgNone);
        }
    }
}

TEST(c32bppDIBSources, APictureInMemoryIsTakenWithItsAlpha)
{
    QImage straight(3, 2, QImage::Format_ARGB32);
    straight.fill(qRgba(200, 100, 50, 255));
    straight.setPixel(1, 0, qRgba(200, 100, 50, 128));
    straight.setPixel(2, 1, qRgba(0, 0, 0, 0));
    c32bppDIB dib;
    ASSERT_TRUE(c32bppDIBSources::LoadPicture_StdPicture(dib, straight));
    EXPECT_EQ(dib.Width(), 3);
    EXPECT_EQ(dib.Height(), 2);
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgBitmapStraightAlpha);
    EXPECT_TRUE(dib.Alpha());
    std::int32_t alpha = 0;
    EXPECT_EQ(Pixel(dib, 0, 0, alpha), 200 + 100 * 256 + 50 * 65536); // top-left, upright
    EXPECT_EQ(alpha, 255);
    const std::int32_t half = Pixel(dib, 1, 0, alpha);
    EXPECT_EQ(alpha, 128);
    EXPECT_NEAR(half & 0xFF, 200, 2); // premultiplied in the bitmap, straight again when read
    Pixel(dib, 2, 1, alpha);
    EXPECT_EQ(alpha, 0);

    QImage opaque(4, 4, QImage::Format_RGB32);
    opaque.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(c32bppDIBSources::LoadPicture_StdPicture(dib, opaque));
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgBitmap);
    EXPECT_FALSE(dib.Alpha());
    EXPECT_EQ(dib.Width(), 4);

    EXPECT_FALSE(c32bppDIBSources::LoadPicture_StdPicture(dib, QImage()));
    EXPECT_EQ(dib.Handle(), 0u);
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgNone);
}

TEST(c32bppDIBSources, TheClipboardsPictureAndFileNames)
{
    const auto app = MakeApplication();
    QClipboard* clipboard = QGuiApplication::clipboard();

    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(qRgba(10, 20, 30, 255));
    clipboard->setImage(picture);
    c32bppDIB dib;
    ASSERT_TRUE(c32bppDIBSources::LoadPicture_ClipBoard(dib));
    EXPECT_EQ(dib.Width(), 5);
    EXPECT_EQ(dib.Height(), 3);
    QStringList files{QStringLiteral("left over")};
    EXPECT_EQ(c32bppDIBSources::GetPastedFileNames(files), 0); // a picture holds no file names
    EXPECT_TRUE(files.isEmpty());

    // Files in the order listed; an address that is no local file is no file name.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.png")), QUrl(QStringLiteral("https://example.com/a.png")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/a é.png"))});
    clipboard->setMimeData(data);
    EXPECT_EQ(c32bppDIBSources::GetPastedFileNames(files), 2);
    EXPECT_EQ(files, (QStringList{QStringLiteral("/tmp/b.png"), QStringLiteral("/tmp/a é.png")}));
    EXPECT_FALSE(c32bppDIBSources::LoadPicture_ClipBoard(dib)); // no picture now
    EXPECT_EQ(dib.Handle(), 0u);

    clipboard->setText(QStringLiteral("metin"));
    EXPECT_EQ(c32bppDIBSources::GetPastedFileNames(files), 0);
    EXPECT_FALSE(c32bppDIBSources::LoadPicture_ClipBoard(dib));
}

TEST(c32bppDIBSources, TheFileNamesOfADrop)
{
    QStringList files;
    EXPECT_FALSE(c32bppDIBSources::GetDroppedFileNames(nullptr, files));
    QMimeData text;
    text.setText(QStringLiteral("/tmp/a.png"));
    EXPECT_FALSE(c32bppDIBSources::GetDroppedFileNames(&text, files));
    QMimeData drop;
    drop.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/ş.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/z.gif"))});
    EXPECT_TRUE(c32bppDIBSources::GetDroppedFileNames(&drop, files));
    EXPECT_EQ(files, (QStringList{QStringLiteral("/tmp/ş.png"), QStringLiteral("/tmp/z.gif")}));
}
