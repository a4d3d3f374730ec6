/*
 * Runs cZipArchive on files in temporary folders and checks what reaches the disk, the errors it
 * reports and the callbacks it makes. AddFile names a source that must exist at that moment;
 * CompressArchive then writes the archive, so a test can remove a source between the two calls.
 * Finished archives are read back with unzip, Python's zipfile and a byte walk of the headers, so
 * an error shared by writer and reader cannot hide. Tests that use the outside readers need both
 * programs installed, because a program that does not start gives exit code -1. The failure tests
 * also look for leftover or damaged files in the target folder.
 */
#include "ZipCheck.h"
#include "cZipArchive.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Appends whole lines until the size is reached, then cuts at the byte, so the end may fall inside
// a line or between the two bytes of a "ş". The repeated wording deflates well, but textOf(1) is
// just "S", which deflate cannot shorten.
QByteArray textOf(int size)
{
    QByteArray b;
    for (int line = 0; b.size() < size; ++line)
        b += QStringLiteral("Sipariş %1: 2 adet lahmacun, 1 ayran, teslim saati 19:%2\n")
                 .arg(line)
                 .arg(line % 60, 2, 10, QLatin1Char('0'))
                 .toUtf8();
    return b.left(size);
}

// The fixed seed gives the same bytes on every run, and a longer result begins with the bytes of a
// shorter one. Values spread evenly over 0 to 255 leave deflate nothing to gain.
QByteArray randomOf(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(24);
    for (int i = 0; i < size; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

// ASSERT macros need a function returning void, and a failing one leaves only this helper: the
// calling test goes on. The file is closed on return, so its data is on disk for the next reader.
// The parent folder must already exist.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// A file that cannot be opened reads as empty, just like an empty file, so a test that expects no
// content has to check existence separately.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct FileCase {
    QString name;        // name of the source and of the entry
    QByteArray data;
    bool removeBeforeWrite = false; // added, then gone when the archive is written
    int method = 8;      // expected method of a written entry
};

struct ArchiveCase {
    const char* label;
    std::vector<FileCase> files;
    // Goes to CompressArchive as it stands. At 0 even text that would deflate well is expected as
    // method 0.
    int level = 6;
};

std::vector<ArchiveCase> archiveCases()
{
    // The sizes lie around the 65536-byte blocks seen in ProgressFollowsEveryBlock: 65536 fills
    // one exactly, 65537 spills one byte into a second, and 131079 leaves 7 bytes for a third.
    // Method 0 is expected where deflate cannot shrink the data: nothing, random bytes or a single
    // byte. "gone.txt" stands in the middle so that the file after it has a different index in the
    // archive than in the list; its own method is not compared.
    return {
        {"Text", {{QStringLiteral("DATABASE-2024-03-05.BCK"), textOf(300000), false, 8}}},
        {"Empty", {{QStringLiteral("bos.txt"), QByteArray(), false, 0}}},
        {"Incompressible", {{QStringLiteral("random.bin"), randomOf(200000), false, 0}}},
        {"NonAsciiName", {{QStringLiteral("Sipariş Fişi ÇĞİÖŞÜ.xml"), textOf(5000), false, 8}}},
        {"MissingSkipped",
         {{QStringLiteral("a.txt"), textOf(1000), false, 8},
          {QStringLiteral("gone.txt"), textOf(70000), true, 8},
          {QStringLiteral("LOCAL.XML"), textOf(2000), false, 8}}},
        {"StoredAtLevelZero",
         {{QStringLiteral("a.txt"), textOf(140000), false, 0}, {QStringLiteral("b.txt"), QByteArray(), false, 0}},
         0},
        {"Mixed",
         {{QStringLiteral("one.txt"), textOf(65536), false, 8},
          {QStringLiteral("two.bin"), randomOf(65537), false, 0},
          {QStringLiteral("three.txt"), textOf(1), false, 0},
          {QStringLiteral("four.txt"), textOf(131072 + 7), false, 8}},
         9},
    };
}

class ZipArchiveCases : public testing::TestWithParam<ArchiveCase>
{
};

TEST_P(ZipArchiveCases, IndependentReadersAgree)
{
    const ArchiveCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    cZipArchive zip;
    for (const FileCase& f : c.files) {
        const QString path = dir.filePath(f.name);
        writeFile(path, f.data);
        ASSERT_TRUE(zip.AddFile(path)) << zip.LastError().toStdString();
        EXPECT_TRUE(zip.LastError().isEmpty());
    }
    // Removal waits until AddFile has accepted every file, since AddFile refuses a missing one.
    // This way the loss is met only while the archive is being written.
    for (const FileCase& f : c.files)
        if (f.removeBeforeWrite)
            QFile::remove(dir.filePath(f.name));
    // Neither "out" nor "out/sub" exists yet, so this also requires CompressArchive to create the
    // folders of its target.
    const QString archive = dir.filePath(QStringLiteral("out/sub/PRV-2024-03-05-1830.ARCH"));
    ASSERT_TRUE(zip.CompressArchive(archive, QString(), c.level)) << zip.LastError().toStdString();

    const zipcheck::Result t = zipcheck::unzipTest(archive);
    EXPECT_EQ(t.exitCode, 0) << t.output.constData();

    const QJsonObject view = zipcheck::pythonView(archive);
    // Python's testzip answers None when every CRC matches, which arrives as JSON null. If the
    // script failed, the key would be absent and the value undefined, which isNull() does not
    // accept, so a broken run cannot pass here.
    EXPECT_TRUE(view.value(QStringLiteral("testzip")).isNull());
    const QJsonArray entries = view.value(QStringLiteral("entries")).toArray();
    // Counts written entries, while i counts added files. With "gone.txt" at i = 1, the loop
    // continues without raising k, so LOCAL.XML is i = 2 in the list but entry 1 in the archive.
    int k = 0;
    for (size_t i = 0; i < c.files.size(); ++i) {
        const FileCase& f = c.files[i];
        const auto info = zip.FileInfo(int(i));
        ASSERT_TRUE(info.has_value());
        if (f.removeBeforeWrite) {
            // A skipped file keeps its place in the list, so the indexes of the files after it do
            // not shift; -1 marks that it has no local header.
            EXPECT_EQ(info->HeaderOffset, -1);
            continue;
        }
        ASSERT_LT(k, entries.size());
        const QJsonObject e = entries[k++].toObject();
        EXPECT_EQ(e.value(QStringLiteral("name")).toString(), f.name);
        EXPECT_EQ(e.value(QStringLiteral("size")).toInteger(), f.data.size());
        EXPECT_EQ(e.value(QStringLiteral("method")).toInt(), f.method) << f.name.toStdString();
        EXPECT_EQ(info->Method, quint32(f.method));
        // UTF-8 bytes and UTF-16 units are equal in number only for pure ASCII: "ş" is one unit
        // but two bytes. Other names must carry flag bit 11 (0x0800), which tells readers that the
        // name is UTF-8.
        const bool ascii = f.name.toUtf8().size() == f.name.size();
        EXPECT_EQ(e.value(QStringLiteral("flags")).toInt(), ascii ? 0 : 0x0800);
        EXPECT_EQ(QByteArray::fromHex(e.value(QStringLiteral("data")).toString().toLatin1()), f.data);
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(f.data.constData()), uInt(f.data.size())));
        EXPECT_EQ(quint32(e.value(QStringLiteral("crc")).toInteger()), crc);
        EXPECT_EQ(info->Crc32, crc);
        EXPECT_EQ(info->Attributes, 0x20u);
        if (f.method == 0) {
            EXPECT_EQ(e.value(QStringLiteral("csize")).toInteger(), f.data.size());
        }
    }
    // Catches surplus entries, which the loop above would not visit.
    EXPECT_EQ(k, entries.size());
    EXPECT_EQ(zipcheck::expectHeadersAgree(readFile(archive)), k);
    // Nothing of the temporary name is left beside the archive.
    EXPECT_EQ(QDir(QFileInfo(archive).path()).entryList(QDir::Files), QStringList{QFileInfo(archive).fileName()});
}

// The label becomes the end of the test's name, as in IndependentReadersAgree/MissingSkipped, so
// labels must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ZipArchiveCases, testing::ValuesIn(archiveCases()),
                         [](const testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.label); });

TEST(ZipArchive, EmptyFileIsStoredWithZeroCrcAndSizes)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("e")), QByteArray());
    cZipArchive zip;
    ASSERT_TRUE(zip.AddFile(dir.filePath(QStringLiteral("e"))));
    ASSERT_TRUE(zip.CompressArchive(dir.filePath(QStringLiteral("a.zip"))));
    const QByteArray b = readFile(dir.filePath(QStringLiteral("a.zip")));
    // The archive starts with the local header, so these offsets count from byte 0: method at 8,
    // CRC at 14, compressed size at 18, full size at 22. The one-letter name "e" adds 1 byte to
    // each of the two headers, which makes 100 bytes in total.
    EXPECT_EQ(zipcheck::le16(b, 8), 0u);  // method
    EXPECT_EQ(zipcheck::le32(b, 14), 0u); // CRC-32
    EXPECT_EQ(zipcheck::le32(b, 18), 0u);
    EXPECT_EQ(zipcheck::le32(b, 22), 0u);
    // Local header, name, central header, name, end record: nothing else.
    EXPECT_EQ(b.size(), 30 + 1 + 46 + 1 + 22);
}

TEST(ZipArchive, MissingFileIsRefusedWithTheSystemError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("yok.txt"));
    cZipArchive zip;
    EXPECT_FALSE(zip.AddFile(path));
    EXPECT_EQ(zip.FileCount(), 0);
    // The expected form is "[errno] text (path)" on one line; 2 is ENOENT.
    EXPECT_TRUE(zip.LastError().startsWith(QStringLiteral("[2] "))) << zip.LastError().toStdString();
    EXPECT_TRUE(zip.LastError().endsWith(QStringLiteral(" (") + path + QStringLiteral(")")));
    EXPECT_FALSE(zip.LastError().contains(QLatin1Char('\n')));
}

TEST(ZipArchive, AllEntriesMissingWritesNoFileAndKeepsTheOlderArchive)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("PRV.ARCH"));
    writeFile(archive, "older archive");
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    writeFile(a, "x");
    writeFile(b, "y");
    cZipArchive zip;
    ASSERT_TRUE(zip.AddFile(a));
    ASSERT_TRUE(zip.AddFile(b));
    QFile::remove(a);
    QFile::remove(b);
    int errors = 0;
    // Each lost source is reported once through the callback. The first parameter is left
    // untouched, so the run goes on to the second file, and LastError ends with the overall result
    // instead of the last file's error.
    zip.Error = [&](bool&, const QString&, const QString&, int) { ++errors; };
    EXPECT_FALSE(zip.CompressArchive(archive));
    EXPECT_EQ(zip.LastError(), QStringLiteral("Empty archive"));
    EXPECT_EQ(errors, 2);
    // The older archive must survive a run that yields nothing, and the folder listing shows that
    // no temporary file stays behind either.
    EXPECT_EQ(readFile(archive), QByteArray("older archive"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("PRV.ARCH")});

    cZipArchive none;
    EXPECT_FALSE(none.CompressArchive(dir.filePath(QStringLiteral("new.ARCH"))));
    EXPECT_EQ(none.LastError(), QStringLiteral("Empty archive"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.ARCH"))));
}

TEST(ZipArchive, OverwritingReplacesTheWholeArchive)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("x.ARCH"));
    const QString big = dir.filePath(QStringLiteral("big.bin")), small = dir.filePath(QStringLiteral("small.txt"));
    writeFile(big, randomOf(300000));
    writeFile(small, textOf(100));
    {
        cZipArchive zip;
        ASSERT_TRUE(zip.AddFile(big));
        ASSERT_TRUE(zip.CompressArchive(archive));
    }
    cZipArchive zip;
    ASSERT_TRUE(zip.AddFile(small));
    ASSERT_TRUE(zip.CompressArchive(archive));
    // The first archive holds 300000 random bytes, while the second needs at most 100 of data plus
    // 116 of headers and names. Writing over the old file without cutting it would leave it far
    // above 1000.
    EXPECT_LT(QFileInfo(archive).size(), 1000);
    EXPECT_EQ(zipcheck::unzipTest(archive).exitCode, 0);
    const QJsonArray entries = zipcheck::pythonView(archive).value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("small.txt"));
}

TEST(ZipArchive, CancelFromProgressEndsWithoutAFile)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("s.txt"));
    writeFile(src, textOf(400000));
    cZipArchive zip;
    ASSERT_TRUE(zip.AddFile(src));
    int calls = 0;
    zip.Progress = [&](bool& cancel, qint64 size, qint64 done, int index) {
        EXPECT_EQ(size, 400000);
        EXPECT_EQ(index, 0);
        EXPECT_GT(done, 0);
        // True only on the second call, in the middle of the file. The count of 2 checked below
        // proves that no further block is reported once cancel is set.
        cancel = ++calls == 2;
    };
    const QString archive = dir.filePath(QStringLiteral("c.ARCH"));
    EXPECT_FALSE(zip.CompressArchive(archive));
    EXPECT_EQ(zip.LastError(), QStringLiteral("User cancelled"));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("s.txt")});
}

TEST(ZipArchive, ProgressFollowsEveryBlock)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("s.txt"));
    writeFile(src, textOf(3 * 65536 + 10));
    cZipArchive zip;
    ASSERT_TRUE(zip.AddFile(src));
    std::vector<qint64> seen;
    zip.Progress = [&](bool&, qint64, qint64 done, int) { seen.push_back(done); };
    ASSERT_TRUE(zip.CompressArchive(dir.filePath(QStringLiteral("p.zip"))));
    // The count of bytes done is cumulative, with one call per 65536-byte block and a last one for
    // the remaining 10 bytes: 196608 + 10 = 196618.
    EXPECT_EQ(seen, (std::vector<qint64>{65536, 131072, 196608, 196618}));
}

TEST(ZipArchive, PathPartThatIsAFileIsRefused)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("dosya"));
    writeFile(blocker, "x");
    const QString src = dir.filePath(QStringLiteral("s.txt"));
    writeFile(src, "abc");
    cZipArchive zip;
    ASSERT_TRUE(zip.AddFile(src));
    EXPECT_FALSE(zip.CompressArchive(blocker + QStringLiteral("/alt/a.ARCH")));
    // The message names the part of the path that is in the way, not the whole target.
    EXPECT_EQ(zip.LastError(), QStringLiteral("File already exists (") + blocker + QStringLiteral(")"));
}

TEST(ZipArchive, UnwritableFolderGivesTheSystemError)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("kilitli"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Without the owner's write permission the folder can still be entered and listed, but no file
    // can be created in it; the expected 13 is EACCES.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString src = dir.filePath(QStringLiteral("s.txt"));
    writeFile(src, "abc");
    cZipArchive zip;
    ASSERT_TRUE(zip.AddFile(src));
    EXPECT_FALSE(zip.CompressArchive(locked + QStringLiteral("/a.ARCH")));
    EXPECT_TRUE(zip.LastError().startsWith(QStringLiteral("[13] "))) << zip.LastError().toStdString();
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ZipArchive, NamesAndFileInfo)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("s.txt"));
    writeFile(src, "abc");
    cZipArchive zip;
    // Backslashes in a given entry name have to come out as forward slashes, the separator the ZIP
    // format uses.
    ASSERT_TRUE(zip.AddFile(src, QStringLiteral("yedek\\alt\\s.txt"), QStringLiteral("not")));
    EXPECT_EQ(zip.FileCount(), 1);
    EXPECT_FALSE(zip.FileInfo(1).has_value());
    EXPECT_FALSE(zip.FileInfo(-1).has_value());
    ASSERT_TRUE(zip.CompressArchive(dir.filePath(QStringLiteral("n.zip")), QStringLiteral("arşiv notu")));
    EXPECT_EQ(zip.Comment(), QStringLiteral("arşiv notu"));
    const auto info = zip.FileInfo(0);
    EXPECT_EQ(info->Name, QStringLiteral("yedek/alt/s.txt"));
    EXPECT_EQ(info->Comment, QStringLiteral("not"));
    EXPECT_EQ(info->Size, 3u);
    EXPECT_EQ(info->HeaderOffset, 0);
    const QJsonArray entries =
        zipcheck::pythonView(dir.filePath(QStringLiteral("n.zip"))).value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("yedek/alt/s.txt"));
}

TEST(ZipArchive, FileBeyondFourGiBIsSkippedInsteadOfWrapping)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("buyuk.BCK")), small = dir.filePath(QStringLiteral("LOCAL.XML"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4294967297 bytes would wrap to a size of 1 in a 32-bit field. The shift is done on a
        // qint64 because 1 << 32 does not fit an int.
        ASSERT_TRUE(f.resize((qint64(1) << 32) + 1)); // sparse: no space taken
    }
    writeFile(small, textOf(500));
    cZipArchive zip;
    ASSERT_TRUE(zip.AddFile(big));
    ASSERT_TRUE(zip.AddFile(small));
    std::vector<int> failed;
    zip.Error = [&](bool&, const QString&, const QString&, int index) { failed.push_back(index); };
    const QString archive = dir.filePath(QStringLiteral("z.ARCH"));
    ASSERT_TRUE(zip.CompressArchive(archive));
    EXPECT_EQ(failed, std::vector<int>{0});
    // Skipping one file does not fail the run: CompressArchive returns true, yet LastError still
    // tells why the file was left out. The small file's header at offset 0 shows that nothing of
    // the big one was written before it.
    EXPECT_TRUE(zip.LastError().contains(QStringLiteral("4 GiB"))) << zip.LastError().toStdString();
    EXPECT_EQ(zip.FileInfo(0)->HeaderOffset, -1);
    EXPECT_EQ(zip.FileInfo(1)->HeaderOffset, 0);
    EXPECT_EQ(zipcheck::unzipTest(archive).exitCode, 0);
    EXPECT_EQ(zipcheck::expectHeadersAgree(readFile(archive)), 1);
}

TEST(ZipArchive, DosTimesClampToTheFormatsRange)
{
    struct Row {
        QDateTime when;
        quint16 date, time;
    };
    // A date packs year - 1980, month and day as 7, 4 and 5 bits, so 2024 gives 44; a time packs
    // hour, minute and half the seconds, so 59 becomes 29. Outside 1980 to 2107 the whole moment
    // is clamped, not just the date: noon in 1970 becomes midnight of 1 January 1980, and 2200
    // becomes 23:59:58 on 31 December 2107.
    const std::vector<Row> rows = {
        {QDateTime(QDate(2024, 3, 5), QTime(18, 30, 59)), quint16((44 << 9) | (3 << 5) | 5),
         quint16((18 << 11) | (30 << 5) | 29)},
        {QDateTime(QDate(1970, 1, 1), QTime(12, 0)), quint16((1 << 5) | 1), 0},
        {QDateTime(QDate(1979, 12, 31), QTime(23, 59, 59)), quint16((1 << 5) | 1), 0},
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 1)), quint16((1 << 5) | 1), 0},
        {QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58)), quint16((127 << 9) | (12 << 5) | 31),
         quint16((23 << 11) | (59 << 5) | 29)},
        {QDateTime(QDate(2200, 6, 1), QTime(1, 2, 3)), quint16((127 << 9) | (12 << 5) | 31),
         quint16((23 << 11) | (59 << 5) | 29)},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(cZipArchive::DosDate(r.when), r.date) << r.when.toString().toStdString();
        EXPECT_EQ(cZipArchive::DosTime(r.when), r.time) << r.when.toString().toStdString();
    }
}

} // namespace
