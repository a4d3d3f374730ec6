/*
 * Checks that a picture held in memory is written out correctly as BMP and PNG, to a byte vector
 * and to a file, and that a refused or failed save does no damage. A test fills a bitmap through
 * ToDIB, saves it, then compares raw bytes or loads the result back and compares pictures. The
 * stream output serves as the reference for what the file saves must put on disk. Tests that touch
 * the disk work in a folder of their own, whose entry count reveals leftover files. The overwrite
 * callback and its counters are process-wide state, so the test using them sets them up and
 * uninstalls the callback at its end.
 */
#include "DrawingReference.h"
#include "PngTestSupport.h"
#include "c32bppDIB.h"
#include "cBMPparser.h"
#include "cPNGparser.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DrawRef;
using PngTest::Bytes;
namespace fs = std::filesystem;

namespace {

std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    // The top byte is widened to unsigned first: as a promoted int, a value of 128 or more shifted
    // by 24 would reach the sign bit. The bytes 78, 0, 0, 0 give 78.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

std::uint32_t Le16(const Bytes& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8;
}

// A fresh folder for the test, removed afterwards.
struct Folder {
    fs::path path;
    Folder()
    {
        path = fs::temp_directory_path()
            / ("saving-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left, since count() must start
        // from 0.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    // Counts direct entries only, without descending into subfolders. A temporary file left beside
    // the target would raise it.
    std::size_t count() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator())); }
};

void WriteFile(const std::string& path, const Bytes& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes can be read back at once. An existing file is truncated, not recreated, so its
    // permissions stay.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What the overwrite question was asked and answers.
int g_asked = 0;
bool g_answer = false;
bool Question(const std::string&)
{
    ++g_asked;
    return g_answer;
}

// Files may grow to `limit` bytes only, as on a full disk; writes past it fail.
struct FileSizeLimit {
    // The limit holds for the whole process, so keep an instance alive only around the saves meant
    // to fail.
    rlimit old{};
    void (*oldHandler)(int);
    explicit FileSizeLimit(rlim_t limit)
    {
        // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an
        // error instead, so this must come before the limit is lowered.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Only the soft limit goes down. The hard limit stays, so an unprivileged process may
        // raise the soft one again in the destructor.
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        // Reverse order of the constructor: the limit is lifted while the signal is still ignored.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
};

} // namespace

TEST(Saving, BmpLayoutWithoutAlpha)
{
    Picture p(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            p.at(x, y) = {10 * x + y, 20 + x, 30 + y, 255};
    c32bppDIB dib;
    ToDIB(p, dib);
    // With the alpha flag off the writer chooses 24 bits a pixel, where the next test gets 32.
    dib.setAlpha(false);
    Bytes bmp;
    ASSERT_TRUE(dib.SaveToStream(bmp));
    // 54 header bytes (14 + 40) plus 2 rows of 12: three pixels take 9 bytes, padded to a multiple
    // of 4.
    ASSERT_EQ(bmp.size(), 78u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), 78u);
    EXPECT_EQ(Le32(bmp, 6), 0u);
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), 3u);
    EXPECT_EQ(Le32(bmp, 22), 2u);
    EXPECT_EQ(Le16(bmp, 26), 1u);
    EXPECT_EQ(Le16(bmp, 28), 24u);
    EXPECT_EQ(Le32(bmp, 30), 0u);
    EXPECT_EQ(Le32(bmp, 34), 24u);
    for (std::size_t i = 38; i < 54; ++i)
        EXPECT_EQ(bmp[i], 0);
    // The bottom row first, 9 colour bytes and 3 zero bytes a row.
    for (int row = 0; row < 2; ++row) {
        // File row 0 holds picture row 1. Pixel (2, 0) is therefore in file row 1, at 54 + 12 + 6
        // = 72, with the padding at 75 to 77.
        const int y = 1 - row;
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(bmp[54 + row * 12 + x * 3], p.at(x, y).b);
            EXPECT_EQ(bmp[54 + row * 12 + x * 3 + 1], p.at(x, y).g);
            EXPECT_EQ(bmp[54 + row * 12 + x * 3 + 2], p.at(x, y).r);
        }
        for (int k = 9; k < 12; ++k)
            EXPECT_EQ(bmp[54 + row * 12 + k], 0);
    }
    // The BMP reader gives the picture back.
    c32bppDIB back;
    ASSERT_TRUE(back.LoadPicture_Stream(bmp));
    EXPECT_EQ(FromDIB(back), p);
    EXPECT_FALSE(back.Alpha());
}

TEST(Saving, BmpLayoutWithAlpha)
{
    const Picture p = TestPicture(3, 2, 40);
    c32bppDIB dib;
    ToDIB(p, dib);
    Bytes bmp;
    ASSERT_TRUE(dib.SaveToStream(bmp));
    // The same size as without alpha: 3 pixels of 4 bytes also make 12 a row, here with no
    // padding. Only the bit count tells the two layouts apart.
    ASSERT_EQ(bmp.size(), 78u);
    EXPECT_EQ(Le16(bmp, 28), 32u);
    EXPECT_EQ(Le32(bmp, 34), 24u);
    // The pixel memory as it is: premultiplied, alpha as stored, bottom row first.
    EXPECT_TRUE(std::equal(bmp.begin() + 54, bmp.end(), dib.BitsPointer()));
    c32bppDIB back;
    ASSERT_TRUE(back.LoadPicture_Stream(bmp));
    EXPECT_EQ(FromDIB(back), p);

    // A bitmap without a picture refuses to save and leaves the caller's vector alone.
    c32bppDIB empty;
    Bytes untouched = {1, 2, 3};
    EXPECT_FALSE(empty.SaveToStream(untouched));
    EXPECT_EQ(untouched, (Bytes{1, 2, 3}));
}

TEST(Saving, BmpAndPngFiles)
{
    const Folder folder;
    const Picture p = TestPicture(17, 11, 41);
    c32bppDIB dib;
    ToDIB(p, dib);
    Bytes bmp, png;
    ASSERT_TRUE(dib.SaveToStream(bmp));
    ASSERT_TRUE(dib.SaveToStream_PNG(png));

    const std::string bmpFile = folder.file("a.bmp"), pngFile = folder.file("a.png");
    ASSERT_TRUE(dib.SaveToFile(bmpFile));
    ASSERT_TRUE(dib.SaveToFile_PNG(pngFile));
    EXPECT_EQ(PngTest::ReadFile(bmpFile), bmp);
    EXPECT_EQ(PngTest::ReadFile(pngFile), png);
    c32bppDIB back;
    ASSERT_TRUE(back.LoadPicture_File(pngFile));
    EXPECT_EQ(FromDIB(back), p);
    EXPECT_EQ(folder.count(), 2u);

    EXPECT_FALSE(dib.SaveToFile(""));
    EXPECT_FALSE(dib.SaveToFile_PNG(""));
    // The saver does not create a missing folder.
    EXPECT_FALSE(dib.SaveToFile(folder.file("missing/a.bmp")));
    EXPECT_FALSE(dib.SaveToFile_PNG(folder.file("missing/a.png")));
    c32bppDIB empty;
    EXPECT_FALSE(empty.SaveToFile(folder.file("b.bmp")));
    EXPECT_FALSE(empty.SaveToFile_PNG(folder.file("b.png")));
    Bytes untouched = {1, 2};
    EXPECT_FALSE(empty.SaveToStream_PNG(untouched));
    EXPECT_EQ(untouched, (Bytes{1, 2}));
    // Still the two files from above: none of the refused saves left an empty or partial one.
    EXPECT_EQ(folder.count(), 2u);
}

TEST(Saving, OverwriteQuestion)
{
    const Folder folder;
    c32bppDIB dib;
    ToDIB(TestPicture(5, 5, 42), dib);
    const Bytes old = {1, 2, 3, 4};
    for (bool png : {false, true}) {
        const std::string file = folder.file(png ? "q.png" : "q.bmp");
        auto save = [&](bool prompt) { return png ? dib.SaveToFile_PNG(file, prompt) : dib.SaveToFile(file, prompt); };
        // The loop body runs once for each format, so the expected counts 0, 1 and 2 start afresh.
        g_asked = 0;
        // A new file is written without a question.
        c32bppDIB::SetOverwriteQuestion(Question);
        ASSERT_TRUE(save(true));
        EXPECT_EQ(g_asked, 0);
        WriteFile(file, old);
        // No question installed: the answer is no.
        c32bppDIB::SetOverwriteQuestion(nullptr);
        EXPECT_FALSE(save(true));
        EXPECT_EQ(PngTest::ReadFile(file), old);
        c32bppDIB::SetOverwriteQuestion(Question);
        g_answer = false;
        EXPECT_FALSE(save(true));
        // One question, not two: the refusal before it happened with no callback installed.
        EXPECT_EQ(g_asked, 1);
        EXPECT_EQ(PngTest::ReadFile(file), old);
        g_answer = true;
        EXPECT_TRUE(save(true));
        EXPECT_EQ(g_asked, 2);
        EXPECT_NE(PngTest::ReadFile(file), old);
        // Without the prompt the file is replaced silently.
        WriteFile(file, old);
        EXPECT_TRUE(save(false));
        EXPECT_EQ(g_asked, 2);
        EXPECT_NE(PngTest::ReadFile(file), old);
    }
    // The callback belongs to the class, not to an instance, and would otherwise stay in force for
    // later tests.
    c32bppDIB::SetOverwriteQuestion(nullptr);
}

TEST(Saving, ReadOnlyPermissionsAndLinks)
{
    const Folder folder;
    c32bppDIB dib;
    ToDIB(TestPicture(6, 4, 43), dib);
    Bytes bmp;
    ASSERT_TRUE(dib.SaveToStream(bmp));
    const Bytes old = {9, 9, 9};

    // A read-only BMP cannot be opened for writing: it stays.
    const std::string readOnly = folder.file("ro.bmp");
    WriteFile(readOnly, old);
    ::chmod(readOnly.c_str(), 0444);
    // Prompting is off, so the refusal comes from the file and not from the overwrite question.
    EXPECT_FALSE(dib.SaveToFile(readOnly, false));
    EXPECT_EQ(PngTest::ReadFile(readOnly), old);
    // A PNG save deletes an existing file first, so a read-only one gives way too.
    const std::string readOnlyPng = folder.file("ro.png");
    WriteFile(readOnlyPng, old);
    ::chmod(readOnlyPng.c_str(), 0444);
    // Deleting needs write permission on the folder, not on the file.
    EXPECT_TRUE(dib.SaveToFile_PNG(readOnlyPng, false));
    EXPECT_NE(PngTest::ReadFile(readOnlyPng), old);

    // The replaced file keeps its permissions.
    const std::string kept = folder.file("kept.bmp");
    WriteFile(kept, old);
    ::chmod(kept.c_str(), 0640);
    ASSERT_TRUE(dib.SaveToFile(kept, false));
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    // The mask drops the file type bits. 0640 differs from the 0644 a newly created file usually
    // gets under umask 022, so a plain re-creation would show.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(PngTest::ReadFile(kept), bmp);

    // Through a symbolic link the file it points to is replaced; the link stays a link.
    const std::string target = folder.file("target.bmp"), link = folder.file("link.bmp");
    WriteFile(target, old);
    fs::create_symlink(target, link);
    ASSERT_TRUE(dib.SaveToFile(link, false));
    // Renaming a new file over the link's own path would replace the link and leave the target
    // with its old bytes.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(PngTest::ReadFile(target), bmp);
}

// A save that fails part way (here the disk is full after a few bytes) leaves the file it was
// to replace as it was, and nothing beside it.
TEST(Saving, FailedSaveKeepsTheOldFile)
{
    const Folder folder;
    c32bppDIB dib;
    // Large enough to pass the limit of 1000: even at 24 bits the BMP needs 54 + 90 * 360 = 32454
    // bytes.
    ToDIB(TestPicture(120, 90, 44), dib);
    const Bytes old(300, 0x5A);
    const std::string bmp = folder.file("old.bmp"), png = folder.file("old.png");
    WriteFile(bmp, old);
    WriteFile(png, old);
    Bytes encoded;
    ASSERT_TRUE(dib.SaveToStream_PNG(encoded));
    // The compressed size depends on the picture, so it is checked first. A PNG under 1000 bytes
    // would be saved in full and the failure below would never occur.
    ASSERT_GT(encoded.size(), 2000u);
    {
        // The inner block restores the limit before the later saves, which need more than 1000
        // bytes.
        const FileSizeLimit full(1000);
        EXPECT_FALSE(dib.SaveToFile(bmp, false));
        EXPECT_FALSE(dib.SaveToFile_PNG(png, false));
    }
    EXPECT_EQ(PngTest::ReadFile(bmp), old);
    EXPECT_EQ(PngTest::ReadFile(png), old);
    EXPECT_EQ(folder.count(), 2u);
    // Afterwards the saves go through.
    EXPECT_TRUE(dib.SaveToFile(bmp, false));
    EXPECT_TRUE(dib.SaveToFile_PNG(png, false));
    // Encoding the same picture again gives the same bytes.
    EXPECT_EQ(PngTest::ReadFile(png), encoded);
}

TEST(Saving, PngProperties)
{
    c32bppDIB dib;
    // Without properties.
    EXPECT_TRUE(dib.PngPropertySet(-1));
    // The type held by the result depends on the property asked for; std::get throws if it is
    // another one.
    EXPECT_EQ(std::get<std::int64_t>(dib.PngPropertyGet(cPNGwriter::pngBackground)), -1);
    EXPECT_EQ(std::get<PngTime>(dib.PngPropertyGet(cPNGwriter::pngTime)), PngTime{});
    EXPECT_EQ(std::get<std::string>(dib.PngPropertyGet(cPNGwriter::pngTitle)), "");
    // Removing a single absent property reports false, whereas removing all with -1 succeeds even
    // when there are none.
    EXPECT_FALSE(dib.PngPropertySet(cPNGwriter::pngTitle));  // nothing to remove

    ToDIB(TestPicture(4, 4, 45), dib);
    ASSERT_TRUE(dib.PngPropertySet(cPNGwriter::pngTitle, std::string("Menü")));
    ASSERT_TRUE(dib.PngPropertySet(cPNGwriter::pngCustom, std::string("kırmızı"), "Renk"));
    EXPECT_EQ(std::get<std::string>(dib.PngPropertyGet(cPNGwriter::pngTitle)), "Menü");
    Bytes png;
    ASSERT_TRUE(dib.SaveToStream_PNG(png));
    // Built from the range because a PNG contains zero bytes, at which a C string would end.
    const std::string text(png.begin(), png.end());
    // The keyword directly follows the chunk type, so this finds the title as an uncompressed text
    // chunk.
    EXPECT_NE(text.find("tEXtTitle"), std::string::npos);
    // Only the keyword is searched for, as PNG text chunks keep it readable even where the text
    // itself is compressed.
    EXPECT_NE(text.find("Renk"), std::string::npos);
    // Properties survive a new picture; removed one by one or all at once.
    ToDIB(TestPicture(2, 2, 46), dib);
    EXPECT_EQ(std::get<std::string>(dib.PngPropertyGet(cPNGwriter::pngTitle)), "Menü");
    EXPECT_TRUE(dib.PngPropertySet(cPNGwriter::pngTitle));
    EXPECT_EQ(std::get<std::string>(dib.PngPropertyGet(cPNGwriter::pngTitle)), "");
    EXPECT_TRUE(dib.PngPropertySet(-1));
    ASSERT_TRUE(dib.SaveToStream_PNG(png));
    // The vector still held the earlier PNG with this keyword, so its absence also shows that a
    // save replaces the old content instead of appending to it.
    EXPECT_EQ(std::string(png.begin(), png.end()).find("Renk"), std::string::npos);
    c32bppDIB back;
    ASSERT_EQ(cPNGparser().LoadStream(png, back), ImageStatus::Ok);
    EXPECT_EQ(FromDIB(back), TestPicture(2, 2, 46));
}
