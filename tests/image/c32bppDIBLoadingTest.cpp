#include "DrawingBridge.h"
#include "ReaderTestSupport.h"
#include "c32bppDIB.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ReaderTest;

namespace {

// A stand-in for the toolkit bridge: "decodes" anything that starts with "FAKE" into a 3 x 2
// picture and encodes PNG as fixed bytes; counts the decodes it was asked for.
int g_decodes = 0;

class FakeBridge : public DrawingBridge
{
public:
    bool isGDIplusOk(std::int32_t& token, bool keepToken) override
    {
        token = keepToken ? 7 : 0;
        return true;
    }
    bool ShutdownToken(std::int32_t) override { return true; }
    bool DecodeImage(std::span<const std::uint8_t> bytes, c32bppDIB& cHost, std::int32_t, const DecodeLimits&) override
    {
        ++g_decodes;
        cHost.DestroyDIB();
        if (bytes.size() < 4 || std::string(bytes.begin(), bytes.begin() + 4) != "FAKE" || !cHost.InitializeDIB(3, 2))
            return false;
        cHost.setImageType(c32bppDIB::imgPNG);
        return true;
    }
    bool SaveToPNG(const std::string&, std::vector<std::uint8_t>& out, const c32bppDIB&, std::int32_t) override
    {
        out = {137, 'P', 'N', 'G'};
        return true;
    }
};

std::unique_ptr<DrawingBridge> MakeFake()
{
    return std::make_unique<FakeBridge>();
}

class ChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_decodes = 0;
        m_folder = std::filesystem::temp_directory_path() / ("chain-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        SetDrawingBridgeFactory(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    // A file with the bytes under a name that says nothing true about them.
    std::string File(const Bytes& bytes, const std::string& name = "picture.png")
    {
        const std::string path = (m_folder / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path m_folder;
};

Bytes Unknown()
{
    Bytes b = {'F', 'A', 'K', 'E'};
    b.resize(100, 1);
    return b;
}

} // namespace

// The content decides which reader loads the picture, for files and arrays alike.
TEST_F(ChainTest, ContentChoosesTheReader)
{
    Bytes gifCapitals = Fixture("gif-photo.gif");
    std::copy_n("GIF89A", 6, gifCapitals.begin());
    struct Case {
        const char* what;
        Bytes data;
        std::int32_t imageType;
    } cases[] = {
        {"PNG", PngTest::ReadFile(PngTest::SuitePath("basn6a08.png")), c32bppDIB::imgPNG},
        {"GIF, signature in capitals", gifCapitals, c32bppDIB::imgGIF},
        {"icon", Fixture("ico-multi32.ico"), c32bppDIB::imgIconAlpha},
        {"icon whose nearest larger entry is PNG", Fixture("ico-png.ico"), c32bppDIB::imgPNGIcon},
        {"cursor", Fixture("cur-pal4.cur"), c32bppDIB::imgCursor},
        {"BMP", Fixture("bmp-pal8.bmp"), c32bppDIB::imgBitmap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c32bppDIB fromArray, fromFile;
        EXPECT_TRUE(fromArray.LoadPicture_Stream(c.data));
        EXPECT_TRUE(fromFile.LoadPicture_File(File(c.data, "wrong-name.jpg")));
        EXPECT_EQ(fromArray.ImageType(), c.imageType);
        EXPECT_EQ(fromFile.ImageType(), c.imageType);
        EXPECT_EQ(fromArray.LastLoadStatus(), ImageStatus::Ok);
        EXPECT_EQ(PngTest::PixelsOf(fromArray).bgra, PngTest::PixelsOf(fromFile).bgra);
    }
    c32bppDIB small;
    ASSERT_TRUE(small.LoadPicture_Stream(Fixture("ico-png.ico"), 16, 16));
    EXPECT_EQ(small.ImageType(), c32bppDIB::imgIconAlpha);
    EXPECT_EQ(small.Width(), 16);
}

TEST_F(ChainTest, ShortOrMissingInputKeepsThePicture)
{
    const Bytes bmp = Fixture("bmp-pal8.bmp");
    c32bppDIB dib;
    ASSERT_TRUE(dib.LoadPicture_Stream(bmp));
    EXPECT_FALSE(dib.LoadPicture_File(File(Bytes(bmp.begin(), bmp.begin() + 56))));
    EXPECT_FALSE(dib.LoadPicture_File((m_folder / "none.bmp").string()));
    EXPECT_FALSE(dib.LoadPicture_Stream(bmp, 0, 0, 0, 56));
    EXPECT_FALSE(dib.LoadPicture_Stream(bmp, 0, 0, static_cast<std::int64_t>(bmp.size()) - 56));
    EXPECT_FALSE(dib.LoadPicture_Stream(bmp, 0, 0, static_cast<std::int64_t>(bmp.size())));
    EXPECT_FALSE(dib.LoadPicture_Stream({}));
    EXPECT_EQ(dib.Width(), 23);
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgBitmap);
}

TEST_F(ChainTest, StartAndLengthInsideTheArray)
{
    const Bytes gif = Fixture("gif-photo.gif");
    Bytes array(40, 0);
    array.insert(array.end(), gif.begin(), gif.end());
    c32bppDIB a, b, c;
    ASSERT_TRUE(a.LoadPicture_Stream(gif));
    // A start below the array is its first byte: the bytes there are not a picture.
    EXPECT_FALSE(b.LoadPicture_Stream(array, 0, 0, -5));
    // A length past the end is cut at the end.
    ASSERT_TRUE(c.LoadPicture_Stream(array, 0, 0, 40, 1 << 30, true));
    EXPECT_EQ(PngTest::PixelsOf(c).bgra, PngTest::PixelsOf(a).bgra);
    Bytes kept;
    EXPECT_TRUE(c.GetOrginalFormat(kept));
    EXPECT_EQ(kept, gif);
}

TEST_F(ChainTest, KeptBytesAndIconSizes)
{
    const Bytes icon = Fixture("ico-multi32.ico");
    c32bppDIB dib;
    ASSERT_TRUE(dib.LoadPicture_File(File(icon), 16, 16, true));
    EXPECT_EQ(dib.Width(), 16);
    Bytes kept;
    ASSERT_TRUE(dib.GetOrginalFormat(kept));
    EXPECT_EQ(kept, icon);
    std::vector<std::array<std::int32_t, 4>> sizes;
    EXPECT_EQ(dib.SourceIconSizes(sizes), 3);
    EXPECT_EQ(sizes, (std::vector<std::array<std::int32_t, 4>>{{16, 16, 32, -1}, {32, 32, 32, -1}, {48, 48, 32, -1}}));
    // Another stored size from the kept bytes, which stay.
    ASSERT_TRUE(dib.LoadPicture_FromOrignalFormat(48, 48, 32));
    EXPECT_EQ(dib.Width(), 48);
    EXPECT_TRUE(dib.GetOrginalFormat(kept));

    c32bppDIB pal;
    ASSERT_TRUE(pal.LoadPicture_Stream(Fixture("ico-pal8.ico"), 0, 0, 0, 0, true));
    EXPECT_EQ(pal.SourceIconSizes(sizes), 2);
    EXPECT_EQ(sizes[1], (std::array<std::int32_t, 4>{32, 32, 8, 256}));

    // Without kept bytes: this picture only. A bitmap: none, and the array stays as it was.
    c32bppDIB plain;
    ASSERT_TRUE(plain.LoadPicture_Stream(icon, 32, 32));
    EXPECT_EQ(plain.SourceIconSizes(sizes), 1);
    EXPECT_EQ(sizes, (std::vector<std::array<std::int32_t, 4>>{{32, 32, 32, -1}}));
    EXPECT_FALSE(plain.LoadPicture_FromOrignalFormat(16, 16, 32));
    EXPECT_EQ(plain.Width(), 32);
    c32bppDIB bmp;
    ASSERT_TRUE(bmp.LoadPicture_Stream(Fixture("bmp-rgb24.bmp"), 0, 0, 0, 0, true));
    EXPECT_EQ(bmp.SourceIconSizes(sizes), 0);
    EXPECT_EQ(sizes.size(), 1u);
    // A PNG file read by the PNG reader keeps the file's own bytes.
    const Bytes png = PngTest::ReadFile(PngTest::SuitePath("basn2c08.png"));
    c32bppDIB fromPng;
    ASSERT_TRUE(fromPng.LoadPicture_File(File(png), 0, 0, true));
    EXPECT_TRUE(fromPng.GetOrginalFormat(kept));
    EXPECT_EQ(kept, png);
}

// Data a reader takes but cannot decode is refused there; only data no reader takes goes to
// the bridge.
TEST_F(ChainTest, BridgeOnlyForDataNoReaderTakes)
{
    SetDrawingBridgeFactory(MakeFake);
    const Bytes gif = Fixture("gif-photo.gif");
    c32bppDIB dib;
    ASSERT_TRUE(dib.isGDIplusEnabled());
    EXPECT_FALSE(dib.LoadPicture_Stream(Bytes(gif.begin(), gif.end() - 40)));
    EXPECT_EQ(dib.LastLoadStatus(), ImageStatus::Truncated);
    EXPECT_EQ(dib.Handle(), 0u);
    EXPECT_EQ(g_decodes, 0);

    ASSERT_TRUE(dib.LoadPicture_File(File(Unknown()), 0, 0, true));
    EXPECT_EQ(g_decodes, 1);
    EXPECT_EQ(dib.ImageType(), c32bppDIB::imgPNG);
    Bytes kept;
    ASSERT_TRUE(dib.GetOrginalFormat(kept));
    EXPECT_EQ(kept, (Bytes{137, 'P', 'N', 'G'}));  // re-encoded, not the file's bytes

    dib.setGDIplusEnabled(false);
    EXPECT_FALSE(dib.LoadPicture_Stream(Unknown()));
    EXPECT_EQ(dib.LastLoadStatus(), ImageStatus::NotRecognised);
    EXPECT_EQ(g_decodes, 1);
}

TEST_F(ChainTest, UnknownDataWithoutABridge)
{
    c32bppDIB dib;
    ASSERT_TRUE(dib.LoadPicture_Stream(Fixture("bmp-pal1.bmp")));
    EXPECT_FALSE(dib.LoadPicture_Stream(Unknown()));
    EXPECT_EQ(dib.Handle(), 0u);
    EXPECT_EQ(dib.ImageType(), -1);
    // A JPEG needs the bridge's picture loader.
    EXPECT_FALSE(dib.LoadPicture_File(FixturePath("bridge-photo.jpg")));
    EXPECT_EQ(dib.LastLoadStatus(), ImageStatus::NotRecognised);
}

TEST_F(ChainTest, PictureLimitsApplyToEveryReader)
{
    DecodeLimits small;
    small.maxPixels = 100;
    for (const char* file : {"bmp-rgb24.bmp", "gif-photo.gif", "ico-multi32.ico"}) {
        SCOPED_TRACE(file);
        c32bppDIB dib;
        dib.setDecodeLimits(small);
        EXPECT_FALSE(dib.LoadPicture_Stream(Fixture(file)));
        EXPECT_EQ(dib.LastLoadStatus(), ImageStatus::TooLarge);
    }
}

namespace {

// A 1 x 1 GIF of 43 bytes: a two-entry colour table, a graphic control block, and the one
// pixel of colour 0 (red).
const Bytes kTinyGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                        255, 0, 0, 0, 0, 255,
                        0x21, 0xF9, 4, 0, 0, 0, 0, 0,
                        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,
                        2, 2, 0x44, 0x01, 0, 0x3B};
// A 1 x 1 BMP of 30 bytes with the 12-byte core header: one 24-bit pixel (blue 0x30, green
// 0x20, red 0x10) and a byte of row padding.
const Bytes kTinyBmp = {'B', 'M', 30, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0,
                        12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0,
                        0x30, 0x20, 0x10, 0};

} // namespace

TEST_F(ChainTest, SmallestPicturesLoad)
{
    ASSERT_EQ(kTinyGif.size(), 43u);
    ASSERT_EQ(kTinyBmp.size(), 30u);
    const struct {
        const char* what;
        const Bytes& bytes;
        Bytes bgra;
    } cases[] = {{"GIF", kTinyGif, {0, 0, 255, 255}}, {"BMP", kTinyBmp, {0x30, 0x20, 0x10, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c32bppDIB fromArray, fromFile, fromPart;
        ASSERT_TRUE(fromArray.LoadPicture_Stream(c.bytes));
        ASSERT_TRUE(fromFile.LoadPicture_File(File(c.bytes, "tiny.bin")));
        Bytes padded(5, 0xEE);
        padded.insert(padded.end(), c.bytes.begin(), c.bytes.end());
        ASSERT_TRUE(fromPart.LoadPicture_Stream(padded, 0, 0, 5, static_cast<std::int64_t>(c.bytes.size())));
        for (const c32bppDIB* dib : {&fromArray, &fromFile, &fromPart}) {
            EXPECT_EQ(dib->Width(), 1);
            EXPECT_EQ(dib->Height(), 1);
            EXPECT_EQ(PngTest::PixelsOf(*dib).bgra, c.bgra);
        }
    }
}

TEST_F(ChainTest, InputShorterThanItsFormatKeepsThePicture)
{
    const Bytes bmp = Fixture("bmp-pal8.bmp");
    // The GIF's colour table needs 31 bytes before any image; the BMP's header ends at 26;
    // a PNG needs 57; input like no format keeps the PNG floor.
    Bytes lowerCaseGif = kTinyGif;
    lowerCaseGif[0] = 'g';
    const Bytes png = PngTest::SimplePng(1, 1, 8, 0, {0, 7});
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"GIF cut to 30 bytes", Bytes(kTinyGif.begin(), kTinyGif.begin() + 30)},
        {"lower-case GIF cut to 30 bytes", Bytes(lowerCaseGif.begin(), lowerCaseGif.begin() + 30)},
        {"BMP cut to 26 bytes", Bytes(kTinyBmp.begin(), kTinyBmp.begin() + 26)},
        {"PNG cut to 56 bytes", Bytes(png.begin(), png.begin() + 56)},
        {"unknown 56 bytes", Bytes(56, 0x42)},
        {"one byte", Bytes{'B'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c32bppDIB dib;
        ASSERT_TRUE(dib.LoadPicture_Stream(bmp));
        EXPECT_FALSE(dib.LoadPicture_Stream(c.bytes));
        EXPECT_FALSE(dib.LoadPicture_File(File(c.bytes)));
        EXPECT_EQ(dib.LastLoadStatus(), ImageStatus::NotRecognised);
        EXPECT_EQ(dib.Width(), 23);
    }
    // From its header on, a short picture is the reader's to refuse.
    c32bppDIB dib;
    EXPECT_FALSE(dib.LoadPicture_Stream(Bytes(kTinyGif.begin(), kTinyGif.begin() + 36)));
    EXPECT_NE(dib.LastLoadStatus(), ImageStatus::NotRecognised);
    EXPECT_TRUE(dib.LoadPicture_Stream(lowerCaseGif));
}
