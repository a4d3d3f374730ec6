/*
 * Exercises the update path from list to restart: reading and verifying the signed list,
 * downloading, swapping files with rollback, the updater window, the main program's notice and
 * lastly the real updater binary with the signing script. Fixtures build a temporary folder tree,
 * write files plus a list signed with a fresh key, and let a Python process or an in-thread server
 * hand them out on 127.0.0.1. The code under test then runs in the user's order: check, download,
 * install, restart. Outcomes are read from bytes and modes on disk, from label and box texts, and
 * from a named pipe or marker file that betrays a program start.
 */
#include "AppContext.h"
#include "FileModes.h"
#include "FormUpdater.h"
#include "HttpPeer.h"
#include "ModuleGeneral.h"
#include "ProgramVersion.h"
#include "SettingsStore.h"
#include "UpdateDownload.h"
#include "UpdateInfoFetch.h"
#include "UpdateInstaller.h"
#include "UpdateSignature.h"
#include "UpdaterLogic.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A key pair of the test, made fresh: the built-in key's private half is the publisher's.
struct TestKey {
    // The deleter is a plain function pointer, so the initialiser has to name it as well. The
    // pointer stays null when key generation fails; the signature test asserts on that before it
    // signs anything.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};

    TestKey()
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        EVP_PKEY_CTX_free);
        EVP_PKEY* made = nullptr;
        // With `made` null, keygen allocates the key itself. The && chain stops at the first
        // failing call, so ownership passes to `key` only after all three steps succeeded.
        if (ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_keygen(ctx.get(), &made) == 1)
            key.reset(made);
    }
    QByteArray publicKey() const
    {
        QByteArray out(32, '\0');
        // An in-out argument: it enters as the capacity of the buffer and returns as the length
        // written. A raw Ed25519 public key is exactly 32 bytes, so `out` needs no trimming
        // afterwards.
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(out.data()), &size);
        return out;
    }
    // The one base64 line of the PEM text that `openssl pkey -pubout` writes.
    QByteArray pemLine() const
    {
        // A null pointer asks i2d_PUBKEY to allocate the output, which the caller must release
        // with OPENSSL_free. That happens only after toBase64 has made its own copy. For Ed25519
        // the encoding is 12 bytes of header plus the 32 key bytes; 44 bytes become 60 base64
        // characters, which is why the PEM body fits on one line.
        unsigned char* der = nullptr;
        const int size = i2d_PUBKEY(key.get(), &der);
        const QByteArray out = QByteArray(reinterpret_cast<const char*>(der), size).toBase64();
        OPENSSL_free(der);
        return out;
    }
    QByteArray sign(const QByteArray& data) const
    {
        // An Ed25519 signature has a fixed length of 64 bytes, so the buffer can be sized before
        // signing.
        QByteArray out(64, '\0');
        size_t size = 64;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // The digest argument must be null, because Ed25519 does its own hashing. For the same
        // reason the data goes in with the single EVP_DigestSign call instead of being fed in
        // pieces.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        return out;
    }
};

// Gives 64 lower-case hex digits, the spelling that Parse_Update_Info also brings its hashes to,
// so both sides can be compared as plain text.
QByteArray sha(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The stand-in programs' version blocks say version 5.2, build 2096.
const ProgramVersion kInstalled = ProgramVersion::From_File_Version(QStringLiteral("5.2.2096"));

QByteArray infoFor(const QList<QByteArray>& names, const QByteArray& version = "5.2")
{
    QByteArray out = "VERSION:" + version + "\r\nCOMPILE: 2097\r\n";
    for (const QByteArray& n : names)
        out += "DOWNLOAD:" + n + "\r\nSHA256:" + sha(n) + "\r\n";
    return out;
}

} // namespace

TEST(UpdateInfo, SlotsHashesAndTheOlderKeys)
{
    // One text carries several parser rules: a blank after the colon is dropped, upper-case hash
    // digits become lower case, an unknown line is skipped, and b.so without a SHA256 line must
    // stay without a hash instead of inheriting the one of a.so.
    QByteArray text = "VERSION:5.2\r\nCOMPILE: 2097\r\nDOWNLOAD:a.so\r\nSHA256: ABCDEF\r\nNOISE\r\nDOWNLOAD:b.so\r\n";
    for (int i = 0; i < 16; ++i)
        text += "DOWNLOAD:f" + QByteArray::number(i) + "\r\n";
    const ModuleGeneral::Update_Info info = ModuleGeneral::Parse_Update_Info(text);
    EXPECT_EQ(info.version, QStringLiteral("5.2"));
    EXPECT_EQ(info.compile, 2097);
    // Every DOWNLOAD line is counted, 2 + 16 = 18, while only sixteen slots are filled. a.so and
    // b.so take slots 0 and 1, so f0 lands in slot 2 and f13 in slot 15; f14 and f15 are counted
    // but not stored. The larger count is what reveals that a list was too long.
    EXPECT_EQ(info.downloadLines, 18);
    ASSERT_EQ(info.files.size(), 16u);
    EXPECT_EQ(info.files[0].name, QStringLiteral("a.so"));
    EXPECT_EQ(info.files[0].sha256, QStringLiteral("abcdef"));
    EXPECT_EQ(info.files[1].name, QStringLiteral("b.so"));
    EXPECT_TRUE(info.files[1].sha256.isEmpty());
    EXPECT_EQ(info.files[15].name, QStringLiteral("f13"));
}

TEST(UpdateSignature, OnlyASignedListOfPlainNamesCounts)
{
    const TestKey key;
    const TestKey other;
    ASSERT_TRUE(key.key);
    struct Case {
        const char* name;
        QByteArray info;
        QByteArray signature; // empty: signed by the key
        bool valid;
    };
    // One name more than the sixteen slots hold. mid(0, 16) gives the longest list that is
    // accepted, so the two rows using this list sit on either side of the limit.
    QList<QByteArray> seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen << "f" + QByteArray::number(i);
    const QByteArray good = infoFor({"Pravik", "a.so", "b.so"});
    QByteArray flipped = key.sign(good);
    // Flipping the lowest bit is certain to change the byte, whatever value the fresh signature
    // has there. Assigning a random value could leave it equal now and then.
    flipped[10] = char(flipped[10] ^ 1);
    // Rows with an empty signature get a correct one, so where such a row expects a refusal, the
    // cause can only be the list itself: a name with a path in it, too many files, none at all, or
    // a file without its hash. The "info changed" row does the reverse and pairs a good signature
    // with one extra line.
    const Case cases[] = {
        {"signed", good, {}, true},
        {"sixteen files", infoFor(seventeen.mid(0, 16)), {}, true},
        {"no signature", good, QByteArray("-"), false},
        {"one bit of the signature", good, flipped, false},
        {"another key", good, other.sign(good), false},
        {"info changed after signing", good + "DOWNLOAD:x\r\n", key.sign(good), false},
        {"parent folder", infoFor({"../x"}), {}, false},
        {"absolute name", infoFor({"/usr/bin/x"}), {}, false},
        {"sub folder", infoFor({"a/b"}), {}, false},
        {"backslash", infoFor({"a\\b"}), {}, false},
        {"seventeen files", infoFor(seventeen), {}, false},
        {"no file", infoFor({}), {}, false},
        {"file without hash", "COMPILE:3\r\nDOWNLOAD:a.so\r\n", {}, false},
    };
    for (const Case& c : cases) {
        // Three meanings share one field: empty signs the row's own info on the spot, "-" stands
        // for a missing signature and is passed on as an empty array, and other bytes go through
        // unchanged.
        const QByteArray signature = c.signature.isEmpty() ? key.sign(c.info) : c.signature == "-" ? QByteArray() : c.signature;
        const UpdateSignature::Checked checked = UpdateSignature::Check_Update_Info(c.info, signature, key.publicKey());
        EXPECT_EQ(checked.valid, c.valid) << c.name;
    }
    EXPECT_EQ(UpdateSignature::builtInKey().size(), 32);
}

TEST(UpdateSignature, TheKeyComesFromTheSettingWithTheBuiltInOneAsDefault)
{
    const TestKey key;
    QTemporaryDir dir;
    // The store works on a file inside the temporary folder, so the settings of the user who runs
    // the tests are neither read nor changed.
    SettingsStore settings(dir.filePath(QStringLiteral("Ordolin.ini")));
    const QString group = QStringLiteral("Ordolin/Vovuv Edozaz");
    const QByteArray raw = key.publicKey();
    struct Case {
        const char* name;
        QString setting; // null: not written at all
        QByteArray key;  // empty: refused
    };
    // A null setting and a blank one both mean "use the built-in key". A setting that holds
    // something unreadable is different: it gives no key at all and does not fall back, so a
    // typing error cannot silently switch the program to another key. The "one digit short" row
    // has 63 of the 64 hex digits.
    const Case cases[] = {
        {"missing", {}, UpdateSignature::builtInKey()},
        {"blank", QStringLiteral("  "), UpdateSignature::builtInKey()},
        {"hex", QString::fromLatin1(raw.toHex()), raw},
        {"hex in capitals, with blanks", QStringLiteral(" %1 ").arg(QString::fromLatin1(raw.toHex().toUpper())), raw},
        {"PEM line", QString::fromLatin1(key.pemLine()), raw},
        {"PEM text", QStringLiteral("-----BEGIN PUBLIC KEY-----\n%1\n-----END PUBLIC KEY-----\n").arg(QString::fromLatin1(key.pemLine())), raw},
        {"hex one digit short", QString::fromLatin1(raw.toHex()).chopped(1), {}},
        {"not a key", QStringLiteral("anahtar"), {}},
        // An RSA or X25519 key in the same form: a prefix that does not name Ed25519.
        {"another algorithm", QString::fromLatin1((QByteArray::fromHex("302a300506032b656e032100") + raw).toBase64()), {}},
    };
    for (const Case& c : cases) {
        // Each row starts without a settings file. Otherwise the "missing" row would depend on its
        // place in the table, because a value written by an earlier row would still be there.
        QFile::remove(settings.filePath());
        if (!c.setting.isNull())
            ASSERT_TRUE(settings.setValue(group, QLatin1StringView(UpdateSignature::kKeySetting), c.setting));
        const UpdateSignature::Key k = UpdateSignature::Publisher_Key(settings, group);
        EXPECT_EQ(k.publicKey, c.key) << c.name;
        // Key and error exclude each other: an accepted setting leaves the error empty, and a
        // refused one leaves the key empty and fills the error.
        EXPECT_EQ(k.error.isEmpty(), !c.key.isEmpty()) << c.name;
    }
}

namespace {

// A program folder with three installed files and a work folder with their new versions.
class InstallTest : public testing::Test
{
protected:
    // Runs before each test and is also called by hand in the failure loop, so it first clears
    // what an earlier round left. The installed files have the modes 755, 644 and 600 while the
    // downloads are all 600; a program or a.so that ends with 600 therefore shows that the mode
    // was taken from the download instead of the replaced file.
    void SetUp() override
    {
        QDir(QDir(m_dir.path()).filePath(QStringLiteral("prog"))).removeRecursively();
        QDir(QDir(m_dir.path()).filePath(QStringLiteral("work"))).removeRecursively();
        m_program = QDir(m_dir.path()).filePath(QStringLiteral("prog"));
        m_work = QDir(m_dir.path()).filePath(QStringLiteral("work"));
        QDir().mkpath(m_program);
        QDir().mkpath(m_work);
        write(m_program + QStringLiteral("/Pravik"), "old program", 0755);
        write(m_program + QStringLiteral("/a.so"), "old a", 0644);
        write(m_program + QStringLiteral("/b.so"), "old b", 0600);
        for (const QString& n : names())
            write(m_work + QLatin1Char('/') + n, "new " + n.toUtf8(), 0600);
    }

    // The order matters: Install is handed this list as it stands, and the failure cases break its
    // second or third entry so that at least one earlier file is involved in the rollback.
    static QStringList names() { return {QStringLiteral("Pravik"), QStringLiteral("a.so"), QStringLiteral("b.so")}; }

public:
    // Sets the mode with chmod after closing, because the mode of a newly created file is cut by
    // the umask and truncating an existing file keeps its old mode. The ASSERT leaves only this
    // helper; the calling test goes on. It is public because the other fixtures use it without
    // deriving from this class.
    static void write(const QString& path, const QByteArray& bytes, int mode)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    }
    // The marker text keeps a file that cannot be opened apart from an empty one. A folder cannot
    // be opened as a file either, so a folder sitting at a file's place also reads as "<missing>".
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
protected:
    // Every file of the program folder with its bytes and mode.
    QStringList programState() const
    {
        QStringList out;
        // Hidden entries and folders are listed too, so a leftover backup or journal makes two
        // states differ. Sorting by name makes the lists comparable. An untouched program gives
        // "Pravik=old program 755", with the mode printed in octal.
        for (const QString& n : QDir(m_program).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
            out << n + QLatin1Char('=') + QString::fromUtf8(read(m_program + QLatin1Char('/') + n))
                    + QStringLiteral(" %1").arg(FileModes::mode(m_program + QLatin1Char('/') + n), 0, 8);
        return out;
    }

    QTemporaryDir m_dir;
    QString m_program;
    QString m_work;
};

TEST_F(InstallTest, AllFilesReplacedWithTheirModes)
{
    const UpdateInstaller::Result r = UpdateInstaller::Install(m_program, m_work, names());
    ASSERT_TRUE(r.ok) << r.failedName.toStdString();
    // The bytes come from the download and the mode from the file that was replaced: a.so was
    // downloaded with 600 and ends up with 644.
    EXPECT_EQ(programState(), (QStringList{QStringLiteral("Pravik=new Pravik 755"), QStringLiteral("a.so=new a.so 644"),
                                           QStringLiteral("b.so=new b.so 600")}));
    // A successful install uses the downloads up, whereas the failure test below expects them to
    // remain in place.
    EXPECT_TRUE(QDir(m_work).entryList(QDir::Files).isEmpty());
}

TEST_F(InstallTest, AnyFailurePutsEveryOldFileBack)
{
    struct Case {
        const char* name;
        std::function<void(const QString& program, const QString& work)> breakIt;
        const char* failed;
    };
    // Each row sabotages the folders before the install and names the entry that must be reported.
    // A missing download hits the second file and a folder at the target hits the third, so the
    // files before them must come back if they were already replaced.
    const Case cases[] = {
        {"second download missing", [](const QString&, const QString& work) { QFile::remove(work + QStringLiteral("/a.so")); }, "a.so"},
        {"target is a folder",
         [](const QString& program, const QString&) {
             QFile::remove(program + QStringLiteral("/b.so"));
             QDir().mkpath(program + QStringLiteral("/b.so"));
         },
         "b.so"},
        {"unsafe name", [](const QString&, const QString&) {}, "../x"},
    };
    for (const Case& c : cases) {
        // The previous row has removed files or put a folder in the way, so the starting state is
        // rebuilt for each row.
        SetUp();
        c.breakIt(m_program, m_work);
        // Taken after the sabotage, not before: in the folder row b.so is already a folder, and
        // the rollback must restore exactly that state, not the one SetUp made.
        const QStringList before = programState();
        const QStringList downloads = QDir(m_work).entryList(QDir::Files, QDir::Name);
        QStringList list = names();
        // Compared as a QByteArray because == on two char pointers would compare addresses. The
        // bad name is added last, behind three good ones, so the test also shows that good files
        // in front of it do not stay installed.
        if (QByteArray(c.failed) == "../x")
            list << QStringLiteral("../x");
        const UpdateInstaller::Result r = UpdateInstaller::Install(m_program, m_work, list);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.failedName, QString::fromUtf8(c.failed)) << c.name;
        EXPECT_EQ(programState(), before) << c.name;
        // The downloads stay for a later try.
        EXPECT_EQ(QDir(m_work).entryList(QDir::Files, QDir::Name), downloads) << c.name;
    }
}

TEST_F(InstallTest, KillBetweenRenamesIsUndoneAtTheNextStart)
{
    // A file that is new to the folder goes again too.
    write(m_work + QStringLiteral("/c.so"), "new c", 0600);
    // c.so exists only in the work folder at this point. Recovery therefore has to delete it from
    // the program folder again, since there is no old version to put back.
    const QStringList before = programState();
    // Four files are installed in the order c.so, Pravik, a.so, b.so, and the child dies at index
    // 0, 1 or 2. Index 3 is left out because no file follows it; the test after this one covers an
    // install that had already been committed.
    for (int killAfter = 0; killAfter < 3; ++killAfter) {
        // Fresh downloads each time: an undone install may have used them up.
        for (const QString& n : names())
            write(m_work + QLatin1Char('/') + n, "new " + n.toUtf8(), 0600);
        write(m_work + QStringLiteral("/c.so"), "new c", 0600);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit on both paths. A normal return would run the remaining
        // tests a second time in the child, and its destructors would remove the temporary folder
        // that the parent still uses.
        if (child == 0) {
            UpdateInstaller::Install(m_program, m_work, {QStringLiteral("c.so"), QStringLiteral("Pravik"), QStringLiteral("a.so"), QStringLiteral("b.so")},
                                     [killAfter](int i) {
                                         if (i == killAfter)
                                             ::_exit(9);
                                     });
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        // Status 9 proves that the callback ended the child in the middle of the work. A status of
        // 0 would mean Install returned without reaching that index, and the recovery checks below
        // would then prove nothing.
        ASSERT_EQ(WEXITSTATUS(status), 9);
        EXPECT_NE(programState(), before);
        EXPECT_TRUE(UpdateInstaller::Recover(m_program));
        EXPECT_EQ(programState(), before) << killAfter;
        // Recover answers true only when it had something to finish. After one successful undo
        // nothing is left over, so a second start must find the folder settled and answer false.
        EXPECT_FALSE(UpdateInstaller::Recover(m_program));
    }
}

TEST_F(InstallTest, KillAfterTheLastRenameKeepsTheNewFiles)
{
    ASSERT_TRUE(UpdateInstaller::Install(m_program, m_work, names()).ok);
    const QStringList installed = programState();
    // What a kill after the committed journal, before its clean-up, leaves behind.
    write(m_program + QStringLiteral("/.a.so.update-old"), "old a", 0644);
    // Rebuilds by hand the moment after the commit mark and before the clean-up, with one backup
    // still lying beside its new file. The first line of the journal is what turns the decision
    // round: with it, Recover must keep the new files and not copy the backup over them.
    write(m_program + QLatin1Char('/') + QLatin1StringView(UpdateInstaller::kJournal), "COMMITTED\n=Pravik\n=a.so\n=b.so\n", 0600);
    EXPECT_TRUE(UpdateInstaller::Recover(m_program));
    // Hidden files belong to the state, so equality here also means that both the journal and the
    // backup of a.so are gone.
    EXPECT_EQ(programState(), installed);
}

} // namespace

namespace {

// The update server of a test: update_peer.py on 127.0.0.1 serving a folder.
class Peer
{
public:
    // Starts the server and waits for its first output line, which holds the port it listens on.
    // If Python does not start or prints nothing within 20 seconds the port stays 0, so a test has
    // to assert port() > 0 before it uses url().
    explicit Peer(const QString& folder, const QString& switches = {})
    {
        m_process.start(QStringLiteral("python3"), {QStringLiteral(UPDATE_PEER), folder, switches});
        if (m_process.waitForStarted() && m_process.waitForReadyRead(20000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~Peer()
    {
        // Closing the server's standard input is the request to end. Only if it is still running
        // after five seconds is it killed, and the second wait collects the process before the
        // QProcess member is destroyed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The optional query changes the server's behaviour for one request: "status=404" for b.so
    // gives /download/update/b.so?status=404. Switches given to the constructor go to the server
    // process instead.
    QUrl url(const QString& file, const QString& query = {}) const
    {
        QUrl u(QStringLiteral("http://127.0.0.1:%1/download/update/%2").arg(m_port).arg(file));
        if (!query.isEmpty())
            u.setQuery(query);
        return u;
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

TEST(UpdateDownload, OnlyAWholeFileWithItsHashArrives)
{
    QTemporaryDir served;
    QTemporaryDir work;
    QByteArray body;
    // The value wraps at 256, and since 7 is odd all 256 byte values occur in each run of 256
    // bytes, zero included. A download path that treated the body as text would damage it.
    for (int i = 0; i < 200000; ++i)
        body += char(i * 7);
    {
        QFile f(served.filePath(QStringLiteral("b.so")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    Peer peer(served.path());
    ASSERT_GT(peer.port(), 0);
    QNetworkAccessManager network;
    const QString right = QString::fromLatin1(sha(body));
    QByteArray flipped = body;
    // The served file stays intact; only the expected hash is made from this altered copy. Byte
    // 1000 is 7000 mod 256 = 88 and becomes 89, so a single differing bit out of 200000 bytes must
    // be enough to refuse the file.
    flipped[1000] = char(flipped[1000] ^ 1);
    struct Case {
        const char* name;
        QString query;
        QString sha256;
        int stallMs;
        bool ok;
        const char* why = ""; // how the error starts
        int port = 0;         // another port than the peer's
    };
    // Apart from the stalled row the limit is 30 seconds, so it does not interfere; that row uses
    // 300 ms to keep the test short. The cut body is sent without an expected hash, which leaves
    // the announced length as the only thing that can expose it. The last row aims at port 1,
    // where no server is expected.
    const Case cases[] = {
        {"whole file", {}, right, 30000, true},
        {"no hash asked", {}, {}, 30000, true},
        {"not found", QStringLiteral("status=404"), {}, 30000, false, "sunucuda bulunamadı (HTTP 404)"},
        {"server error", QStringLiteral("status=500"), {}, 30000, false, "sunucu HTTP 500 ile yanıt verdi"},
        {"body cut short", QStringLiteral("cut=1000"), {}, 30000, false, "boyutu tutmuyor: 200000 bayt bildirildi, 1000 bayt geldi"},
        {"one byte flipped", {}, QString::fromLatin1(sha(flipped)), 30000, false, "özeti (SHA-256) güncelleme bilgisindekiyle tutmuyor"},
        {"stalled", QStringLiteral("stall=1"), right, 300, false, "sunucu yanıt vermiyor"},
        {"no server", {}, right, 30000, false, "sunucuya ulaşılamadı", 1},
    };
    for (const Case& c : cases) {
        const QString target = work.filePath(QStringLiteral("b.so"));
        {
            // An earlier download is replaced or removed, never kept as if it were this one.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        UpdateDownload::Limits limits;
        limits.stallMs = c.stallMs;
        QUrl url = peer.url(QStringLiteral("b.so"), c.query);
        if (c.port)
            url.setPort(c.port);
        // fetch returns only when the transfer has ended, so the result and the files on disk can
        // be examined straight away.
        const UpdateDownload::Result r = UpdateDownload::fetch(network, url, target, c.sha256, limits);
        EXPECT_EQ(r.ok, c.ok) << c.name << " " << r.error.toStdString();
        if (!c.ok)
            EXPECT_TRUE(r.error.startsWith(QString::fromUtf8(c.why))) << c.name << " " << r.error.toStdString();
        if (c.ok) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), body) << c.name;
            // The hash is worked out even when none was asked for: the second row passes an empty
            // one and still expects the right value here.
            EXPECT_EQ(r.sha256, right);
        } else {
            EXPECT_FALSE(r.error.isEmpty()) << c.name;
            EXPECT_FALSE(QFile::exists(target)) << c.name;
        }
        // The partial file must be gone on success as well as on failure. A leftover could
        // otherwise be mistaken for the start of a later download.
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part"))) << c.name;
    }
}

TEST(UpdateDownload, SlowChunksMoveTheProgress)
{
    QTemporaryDir served;
    QTemporaryDir work;
    {
        QFile f(served.filePath(QStringLiteral("a.so")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(400000, 'a'));
    }
    Peer peer(served.path());
    ASSERT_GT(peer.port(), 0);
    QNetworkAccessManager network;
    std::vector<qint64> seen;
    const UpdateDownload::Result r = UpdateDownload::fetch(network, peer.url(QStringLiteral("a.so"), QStringLiteral("slow=8")),
                                                           work.filePath(QStringLiteral("a.so")), {}, {},
                                                           [&](qint64 got, qint64 total) {
                                                               // The total is known from the first report on,
                                                               // because the server announces the length. A report
                                                               // without it would make a percentage impossible.
                                                               EXPECT_EQ(total, 400000);
                                                               seen.push_back(got);
                                                           });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Only three reports are demanded, because the network stack may join neighbouring chunks.
    // Together with a first value below 400000 and a last value equal to it, that shows progress
    // during the transfer and not only at its end.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.front(), 400000);
    EXPECT_EQ(seen.back(), 400000);
}

} // namespace

namespace {

// A program folder with a stand-in "Pravik" (a script that tells through a pipe with how many
// arguments it started, its version block in a comment after its end), an update server with
// new versions of three files, signed with a key of the test.
class UpdaterWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // As root the program starts again as the user who called pkexec: "nobody" here, who
        // must reach the folder and the pipe.
        if (::geteuid() == 0) {
            qputenv("PKEXEC_UID", QByteArray::number(::getpwnam("nobody") ? ::getpwnam("nobody")->pw_uid : 65534));
            ::chmod(QFile::encodeName(m_root.path()).constData(), 0755);
        }
        QDir root(m_root.path());
        root.mkpath(QStringLiteral("prog"));
        root.mkpath(QStringLiteral("served"));
        root.mkpath(QStringLiteral("work"));
        root.mkpath(QStringLiteral("pipe"));
        ::chmod(QFile::encodeName(root.filePath(QStringLiteral("pipe"))).constData(), 0777);
        m_program = root.filePath(QStringLiteral("prog"));
        m_served = root.filePath(QStringLiteral("served"));
        m_pipe = root.filePath(QStringLiteral("pipe/started"));
        // The mode given to mkfifo is reduced by the umask, hence the chmod right after it.
        // Another user must be able to write to the pipe when the tests run as root.
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_pipe).constData(), 0666), 0);
        ::chmod(QFile::encodeName(m_pipe).constData(), 0666);
        // `$#` is the number of arguments, so a start without any writes "0" to the pipe. The
        // `exit 0` keeps the shell from reaching the version block and trying to run its lines as
        // commands.
        QByteArray script = "#!/bin/sh\necho \"$#\" > '" + QFile::encodeName(m_pipe) + "'\nexit 0\n# ORDOLIN-VERSION-BLOCK:Marvane Software\nPravik\n5.2.2096\n"
                            "Pravik\nMarvane Software\nPravik\nOrdolin\n5.2.2096\n";
        // Appended as a single character because a zero byte inside a string literal would end the
        // text that QByteArray takes from it.
        script += '\0';
        InstallTest::write(m_program + QStringLiteral("/Pravik"), script, 0755);
        InstallTest::write(m_program + QStringLiteral("/a.so"), "old a", 0644);
        InstallTest::write(m_program + QStringLiteral("/b.so"), "old b", 0644);
        // Differs from the installed script by one comment line behind the zero byte. It still
        // reports its start and carries the same version block, so the tests can tell old from new
        // by the bytes alone.
        m_newPravik = script + "# new\n";
        serve({{"Pravik", m_newPravik}, {"a.so", QByteArray(300000, 'a')}, {"b.so", "new b"}}, "COMPILE: 2097\r\n");
        // The pipe is read without waiting: a start of the program shows as a writer.
        m_reader = ::open(QFile::encodeName(m_pipe).constData(), O_RDONLY | O_NONBLOCK);
        // Without O_NONBLOCK the open for reading would hang until a writer appeared. Keeping the
        // reader open also matters to the script, whose redirection into the pipe would otherwise
        // hang until somebody read from it.
        ASSERT_GE(m_reader, 0);
    }
    void TearDown() override
    {
        if (m_reader >= 0)
            ::close(m_reader);
    }

    // Serves the files and an info file listing them (with `head` first), signed.
    void serve(const std::vector<std::pair<QByteArray, QByteArray>>& files, const QByteArray& head, bool sign = true,
               const QByteArray& version = "5.2")
    {
        // The info text is completed before it is signed, since the signature covers the exact
        // bytes including the line ends. Files are written on the way, each with the hash of its
        // real content, so a download of them verifies.
        QByteArray info = "VERSION:" + version + "\r\n" + head;
        for (const auto& [name, bytes] : files) {
            InstallTest::write(m_served + QLatin1Char('/') + QString::fromUtf8(name), bytes, 0644);
            info += "DOWNLOAD:" + name + "\r\nSHA256:" + sha(bytes) + "\r\n";
        }
        InstallTest::write(m_served + QStringLiteral("/PRAVIK.UPDATE.INFO"), info, 0644);
        // Removed in any case: after a signed round, a call with sign = false would otherwise
        // leave the old signature lying beside the new info, and the "not signed" case would test
        // a wrong signature instead of a missing one.
        QFile::remove(m_served + QStringLiteral("/PRAVIK.UPDATE.INFO.SIG"));
        if (sign)
            InstallTest::write(m_served + QStringLiteral("/PRAVIK.UPDATE.INFO.SIG"), m_key.sign(info), 0644);
    }

    UpdaterLogic::Options options(int port) const
    {
        UpdaterLogic::Options o;
        o.programFolder = m_program;
        o.program = QStringLiteral("Pravik");
        // The trailing slash belongs to the value: a file name is appended to it directly, as the
        // check for UPDATE.INFO after an install does.
        o.workFolder = QDir(m_root.path()).filePath(QStringLiteral("work/"));
        o.server = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // The test key is handed over directly, so these tests do not depend on the settings or on
        // the built-in key.
        o.publicKey = m_key.publicKey();
        return o;
    }

    // How many arguments the stand-in started with; -1 when it did not start within a while.
    int startedWith()
    {
        // Waits up to 20 seconds for the script to open and write the pipe. If the writer went
        // away without writing, poll also returns but read gives 0 bytes, and the answer is -1 as
        // for no start. "0\n" becomes 0. The bytes are consumed, so a second call waits for
        // another start.
        pollfd p{m_reader, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            return -1;
        char buffer[16] = {};
        const ssize_t n = ::read(m_reader, buffer, sizeof buffer - 1);
        return n > 0 ? QByteArray(buffer, int(n)).trimmed().toInt() : -1;
    }
    // Whether the stand-in has started at all so far.
    bool anyStart()
    {
        // A timeout of zero only looks and returns at once, and nothing is read, so a later
        // startedWith() still finds the data.
        pollfd p{m_reader, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    QTemporaryDir m_root;
    QString m_program, m_served, m_pipe;
    QByteArray m_newPravik;
    TestKey m_key;
    int m_reader = -1;
};

TEST_F(UpdaterWindowTest, TheCheckTellsWhatTheServerOffers)
{
    // `text` is either one of the words newer, current, untrusted and unreadable, or the "version,
    // derleme build" part that is put into the message about an older package. `next` says whether
    // the button that continues is enabled.
    struct Case {
        const char* name;
        QByteArray head;
        bool sign;
        const char* text;
        bool next;
        QByteArray version = "5.2";
    };
    const QString newer = QStringLiteral("Güncelleme alanı üzerinde programın daha güncel bir versiyonu bulundu.\nOtomatik güncellemeyi "
                                         "şimdi başlatmak için 'ileri >>' butonuna tıklayın");
    const QString current = QStringLiteral("Mevcut sürümünüz zaten güncel görünüyor.\nHerhangi bir güncelleme gerekli değil");
    // The installed program is 5.2 with build 2096. Version 5.3 with build 5 is newer although its
    // build is smaller, while 4.0 with build 9999 is older although its build is greater. A list
    // without COMPILE but with the same version counts as equal, not as older.
    const Case cases[] = {
        {"greater", "COMPILE:2097\r\n", true, "newer", true},
        {"blanks before the number", "COMPILE: 2097\r\n", true, "newer", true},
        {"equal", "COMPILE:2096\r\n", true, "current", false},
        {"missing", "", true, "current", false},
        {"not signed", "COMPILE:2097\r\n", false, "untrusted", false},
        // The whole version counts before the build.
        {"a newer version with a smaller build", "COMPILE:5\r\n", true, "newer", true, "5.3"},
        {"a newer patch", "COMPILE:5\r\n", true, "newer", true, "5.2.1"},
        {"the same version written longer", "COMPILE:2096\r\n", true, "current", false, "5.2.0"},
        {"an older version with a greater build", "COMPILE:9999\r\n", true, "4.0, derleme 9999", false, "4.0"},
        {"the same version with a smaller build", "COMPILE:2095\r\n", true, "5.2, derleme 2095", false},
        // A version that cannot be read is said as such, whatever its build.
        {"no version", "COMPILE:9999\r\n", true, "unreadable", false, ""},
        {"a version that is no number", "COMPILE:9999\r\n", true, "unreadable", false, "5.x"},
        {"a version beyond a 32-bit number", "COMPILE:9999\r\n", true, "unreadable", false, "99999999999"},
        {"an empty field", "COMPILE:9999\r\n", true, "unreadable", false, "5..2"},
    };
    // One server for every case: it reads the files at each request.
    Peer peer(m_served);
    ASSERT_GT(peer.port(), 0);
    for (const Case& c : cases) {
        serve({{"a.so", "x"}}, c.head, c.sign, c.version);
        UpdaterLogic logic(options(peer.port()));
        FormUpdater form(logic, kInstalled, [](const QString&) {});
        // The check has finished when Form_Load returns, so the label and the buttons can be read
        // on the next lines without waiting.
        form.Form_Load();
        const QString older = QStringLiteral("Güncelleme alanındaki sürüm (%1) kurulu sürümden (5.2, derleme 2096) daha yeni değil.\n"
                                             "Eski bir sürüm kurulmaz; güncelleme yapılmadı.")
                                  .arg(QString::fromUtf8(c.text));
        const QString unreadable = QStringLiteral("Güncelleme alanındaki sürüm (\"%1\") okunamadı.\nSürümü okunamayan bir "
                                                  "güncelleme kurulmaz; güncelleme yapılmadı.")
                                       .arg(QString::fromUtf8(c.version));
        // The words are wrapped in QByteArray so that their characters are compared and not the
        // addresses of two literals. Whatever matches none of the four words falls through to the
        // message about an older version.
        const QString expected = QByteArray(c.text) == "newer" ? newer
            : QByteArray(c.text) == "current"                  ? current
            : QByteArray(c.text) == "unreadable"               ? unreadable
            : QByteArray(c.text) == "untrusted" ? QStringLiteral("Güncelleme bilgisi doğrulanamadı.\nNeden: güncelleme bilgisi imzasız.")
                                                : older;
        EXPECT_EQ(form.label1()->text(), expected) << c.name;
        EXPECT_EQ(form.isButton1(0)->isEnabled(), c.next) << c.name;
        // Closing must stay possible whatever the check found, or the user would be left with a
        // window without a way out.
        EXPECT_TRUE(form.isButton1(1)->isEnabled()) << c.name;
    }
    // No server: the window's own text, and "Kapat" starts the program again without argument.
    UpdaterLogic logic(options(1));
    FormUpdater form(logic, kInstalled, [](const QString&) {});
    form.Form_Load();
    EXPECT_EQ(form.label1()->text(), QStringLiteral("Güncelleme bilgisi alınamadı.\nLütfen internet bağlantınızı kontrol edin."));
    // click() runs the connected code before it returns, so restarted() can be asked immediately.
    // The start itself is a separate process, which is why startedWith() waits on the pipe; 0
    // means the program got no arguments.
    form.isButton1(1)->click();
    EXPECT_TRUE(form.restarted());
    EXPECT_EQ(startedWith(), 0);
}

TEST_F(UpdaterWindowTest, DownloadInstallAndRestart)
{
    Peer peer(m_served);
    ASSERT_GT(peer.port(), 0);
    UpdaterLogic logic(options(peer.port()));
    // A box in this run is a failure of its own: the success path must end in the restart without
    // stopping for a message.
    FormUpdater form(logic, kInstalled, [](const QString&) { ADD_FAILURE() << "no box expected"; });
    form.Form_Load();
    QStringList labels;
    // The labels as they are shown, file by file.
    QTimer probe;
    // The first click returns only after the last download, so the labels in between can be seen
    // only from within the event loop that runs meanwhile. A timer of 0 ms fires on each round of
    // that loop, and the contains() test keeps one entry per file.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!form.label2()->text().isEmpty() && !labels.contains(form.label2()->text()))
            labels << form.label2()->text();
    });
    probe.start(0);
    form.isButton1(0)->click();
    probe.stop();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Pravik (1/3)"), QStringLiteral("a.so (2/3)"), QStringLiteral("b.so (3/3)")}));
    // The same two buttons change their roles once the files are there: the first now installs and
    // the second gives up. The test therefore clicks button 0 twice for two different steps.
    EXPECT_EQ(form.isButton1(0)->text(), QStringLiteral("Yükle"));
    EXPECT_EQ(form.isButton1(1)->text(), QStringLiteral("Vazgeç"));
    // Downloading alone must not start the program; that waits for the second click.
    EXPECT_FALSE(anyStart());
    form.isButton1(0)->click();
    EXPECT_TRUE(form.restarted());
    EXPECT_EQ(startedWith(), 0);
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/Pravik")), m_newPravik);
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/a.so")), QByteArray(300000, 'a'));
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/b.so")), QByteArray("new b"));
    // The server's copy has mode 0644. Without the mode of the replaced file the program would no
    // longer be executable and the restart would fail.
    EXPECT_EQ(FileModes::mode(m_program + QStringLiteral("/Pravik")), 0755);
    // The port is irrelevant here; options(0) is called only for the path of the work folder.
    EXPECT_FALSE(QFile::exists(options(0).workFolder + QStringLiteral("UPDATE.INFO")));
}

TEST_F(UpdaterWindowTest, SlowChunksMoveTheBar)
{
    Peer peer(m_served, QStringLiteral("slow=8"));
    ASSERT_GT(peer.port(), 0);
    UpdaterLogic logic(options(peer.port()));
    FormUpdater form(logic, kInstalled, [](const QString&) {});
    form.Form_Load();
    std::vector<int> values;
    // The bar is shared by all three files, so values count only while the label names a.so.
    // Otherwise the jumps of the two small files could make up the required number.
    QObject::connect(form.progressBar1(), &QProgressBar::valueChanged, [&](int v) {
        if (form.label2()->text() == QStringLiteral("a.so (2/3)"))
            values.push_back(v);
    });
    form.isButton1(0)->click();
    EXPECT_EQ(form.isButton1(0)->text(), QStringLiteral("Yükle"));
    // The 300,000 bytes of a.so arrive in 8 chunks: the bar moves several times on the way.
    std::sort(values.begin(), values.end());
    // std::unique drops only neighbouring duplicates, hence the sort before it. What remains is
    // the number of different positions, so a bar that repeats one value does not pass.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    EXPECT_GE(values.size(), 3u);
}

TEST_F(UpdaterWindowTest, FailedDownloadInstallsNothingAndDoesNotRestart)
{
    // The second of three files is not on the server.
    QFile::remove(m_served + QStringLiteral("/a.so"));
    // The signed list still names a.so, so the check offers the update and the failure appears
    // only while downloading, after Pravik has already arrived in the work folder.
    Peer peer(m_served);
    ASSERT_GT(peer.port(), 0);
    const QByteArray before = InstallTest::read(m_program + QStringLiteral("/Pravik"));
    UpdaterLogic logic(options(peer.port()));
    FormUpdater form(logic, kInstalled, [](const QString&) {});
    form.Form_Load();
    form.isButton1(0)->click();
    EXPECT_EQ(form.label1()->text(), QStringLiteral("Dosya indirme işlemi başarısız oldu.\nNeden: a.so: sunucuda bulunamadı (HTTP 404).\n"
                                                    "Lütfen daha sonra tekrar deneyin."));
    EXPECT_EQ(form.isButton1(0)->text(), QStringLiteral("Kapat"));
    EXPECT_TRUE(form.isButton1(1)->isHidden());
    // After the failure this button closes the window and no longer continues. Neither the
    // download of Pravik nor the closing may change the program folder or start anything.
    form.isButton1(0)->click();
    EXPECT_FALSE(form.restarted());
    EXPECT_FALSE(anyStart());
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/Pravik")), before);
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/a.so")), QByteArray("old a"));
}

TEST_F(UpdaterWindowTest, RunAsRootWithoutACallingUserItSaysWhatItInstalled)
{
    // Started by root itself (sudo, a root login): nobody to start the program as.
    const QByteArray pkexecUid = qgetenv("PKEXEC_UID");
    qunsetenv("PKEXEC_UID");
    Peer peer(m_served);
    ASSERT_GT(peer.port(), 0);
    UpdaterLogic::Options o = options(peer.port());
    // Sets the root branch through the options, so the test takes the same path under an ordinary
    // account too.
    o.root = true;
    UpdaterLogic logic(o);
    QStringList boxes;
    FormUpdater form(logic, kInstalled, [&](const QString& text) { boxes << text; });
    form.Form_Load();
    form.isButton1(0)->click();
    form.isButton1(0)->click();
    // The environment is shared by the whole test process, so the variable is put back as soon as
    // the two clicks are done and before the results are compared.
    if (!pkexecUid.isEmpty())
        qputenv("PKEXEC_UID", pkexecUid);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Güncelleme yüklendi: Pravik, a.so, b.so (sürüm 5.2, derleme 2097).\nGüncelleyici "
                                                "yönetici (root) haklarıyla çalıştığı için program yeniden başlatılmadı; programı "
                                                "kendi kullanıcınızla başlatın.")});
    // The files are installed all the same; only the restart is left out. That is why the box has
    // to list the files, the version and the build.
    EXPECT_FALSE(form.restarted());
    EXPECT_FALSE(anyStart());
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/Pravik")), m_newPravik);
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/b.so")), QByteArray("new b"));
}

TEST_F(UpdaterWindowTest, FailedCopyRestoresEveryFileAndDoesNotRestart)
{
    Peer peer(m_served);
    ASSERT_GT(peer.port(), 0);
    UpdaterLogic logic(options(peer.port()));
    QStringList boxes;
    FormUpdater form(logic, kInstalled, [&](const QString& text) { boxes << text; });
    form.Form_Load();
    form.isButton1(0)->click();
    // A folder where the last file goes.
    QFile::remove(m_program + QStringLiteral("/b.so"));
    // Placed between the two clicks: the downloads are complete and verified, and only the
    // installation meets the obstacle. As the last of three files, b.so forces Pravik and a.so to
    // be put back.
    QDir().mkpath(m_program + QStringLiteral("/b.so"));
    form.isButton1(0)->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Kopyalama başarısız oldu")});
    EXPECT_FALSE(form.restarted());
    EXPECT_FALSE(anyStart());
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/a.so")), QByteArray("old a"));
    // Compared against the new bytes, because SetUp does not keep the old script in a member.
    // Together with the check of a.so this shows that the rollback reached the files before the
    // failing one.
    EXPECT_NE(InstallTest::read(m_program + QStringLiteral("/Pravik")), m_newPravik);
}

} // namespace

TEST(UpdaterProgram, AnotherArgumentEndsSilently)
{
    // The updater accepts exactly one argument, and it has to match to the letter: the list tries
    // a different case, no argument, one too many and another name. Each must end with exit code 0
    // and no output, without a window waiting for somebody to close it.
    for (const QStringList& args : {QStringList{QStringLiteral("pravik")}, QStringList{}, QStringList{QStringLiteral("Pravik"), QStringLiteral("x")},
                                    QStringList{QStringLiteral("TAVLOCONSOLE")}}) {
        QProcess p;
        p.start(QStringLiteral(PRVUPDATER_BINARY), args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(p.readAll().isEmpty());
    }
}

namespace {

// The main program's side: the info file on the update server of the test, read as the main
// window's update check reads it.
class NewVersionNotice : public testing::Test
{
protected:
    void SetUp() override
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("served"));
        QDir(m_dir.path()).mkpath(QStringLiteral("logs"));
        m_served = m_dir.filePath(QStringLiteral("served"));
        m_ctx.Executable_Name = QStringLiteral("Pravik");
        m_ctx.Registry_Branch = QStringLiteral("Vovuv Edozaz");
        m_ctx.Settings = SettingsStore(m_dir.filePath(QStringLiteral("Ordolin.ini")));
        // Ends with a slash because names are appended to it directly, as the last check of the
        // memory test shows.
        m_ctx.Temp_Folder = m_dir.path() + QLatin1Char('/');
        m_ctx.Data_Folder = m_dir.filePath(QStringLiteral("logs"));
    }
    // Without a log file this gives the text "<missing>", which contains none of the expected
    // messages, so a log that was not written fails the contains() checks.
    QString log() const { return QString::fromUtf8(InstallTest::read(m_dir.filePath(QStringLiteral("logs/PRAVIK.LOG")))); }

    QTemporaryDir m_dir;
    QString m_served;
    AppContext m_ctx;
};

TEST_F(NewVersionNotice, OnlyAnInfoSignedWithTheKeyOfTheSettingIsAnnounced)
{
    const TestKey key;
    const TestKey other;
    const QByteArray info = infoFor({"Pravik", "a.so"}); // COMPILE 2097
    const auto at = [](const char* fileVersion) { return ProgramVersion::From_File_Version(QString::fromLatin1(fileVersion)); };
    const QString hex = QString::fromLatin1(key.publicKey().toHex());
    struct Case {
        const char* name;
        QString setting; // the key setting; null: not written
        QByteArray signature; // "-": no signature file on the server; empty: the served info signed with `key`
        ProgramVersion running;
        bool announced;
        const char* logged; // what the log says, when it says something
        QByteArray version = "5.2"; // the info's "VERSION:"
    };
    // Signatures made with key.sign(info) fit only the 5.2 list built above. Rows with another
    // version leave the field empty, so the list that is really served gets signed and the refusal
    // can only come from its version. A test key cannot match the built-in one, which is why the
    // row without a setting expects an invalid signature.
    const Case cases[] = {
        {"signed with the setting's key", hex, key.sign(info), kInstalled, true, nullptr},
        {"the setting as the PEM line", QString::fromLatin1(key.pemLine()), key.sign(info), kInstalled, true, nullptr},
        {"not newer", hex, key.sign(info), at("5.2.2097"), false, nullptr},
        // A greater build of an older version is no news to a newer program.
        {"an older version", hex, key.sign(info), at("5.3.0.1"), false, nullptr},
        {"signed with another key", hex, other.sign(info), kInstalled, false, "güncelleme bilgisinin imzası geçersiz"},
        {"signed by nobody", hex, "-", kInstalled, false, "güncelleme bilgisi imzasız"},
        {"the built-in key when the setting is missing", {}, key.sign(info), kInstalled, false, "güncelleme bilgisinin imzası geçersiz"},
        {"a setting that holds no key", QStringLiteral("x"), key.sign(info), kInstalled, false, "\"Update Public Key\" ayarı"},
        // A signed version that cannot be read is said, not taken for an older one.
        {"a version that is no number", hex, {}, kInstalled, false, "güncelleme alanındaki sürüm (\"5.x\") okunamadı", "5.x"},
        {"no version", hex, {}, kInstalled, false, "güncelleme alanındaki sürüm (\"\") okunamadı", ""},
        {"a version beyond a 32-bit number", hex, {}, kInstalled, false,
         "güncelleme alanındaki sürüm (\"99999999999\") okunamadı", "99999999999"},
    };
    // The server reads the folder at each request: one for every case.
    Peer peer(m_served);
    ASSERT_GT(peer.port(), 0);
    for (const Case& c : cases) {
        // Settings, log and, further down, the old signature are removed for each row; otherwise a
        // message or key from the previous row could make this one pass.
        QFile::remove(m_ctx.Settings.filePath());
        QFile::remove(m_dir.filePath(QStringLiteral("logs/PRAVIK.LOG")));
        if (!c.setting.isNull())
            ASSERT_TRUE(m_ctx.Settings.setValue(m_ctx.settingsGroup(), QStringLiteral("Update Public Key"), c.setting));
        const QByteArray served = c.version == "5.2" ? info : infoFor({"Pravik", "a.so"}, c.version);
        InstallTest::write(m_served + QStringLiteral("/PRAVIK.UPDATE.INFO"), served, 0644);
        QFile::remove(m_served + QStringLiteral("/PRAVIK.UPDATE.INFO.SIG"));
        if (c.signature != "-")
            InstallTest::write(m_served + QStringLiteral("/PRAVIK.UPDATE.INFO.SIG"),
                               c.signature.isEmpty() ? key.sign(served) : c.signature, 0644);
        EXPECT_EQ(ModuleGeneral::Read_Update_Info(m_ctx, QStringLiteral("http://127.0.0.1:%1/").arg(peer.port()), c.running), c.announced)
            << c.name;
        if (c.logged) {
            EXPECT_TRUE(log().contains(QStringLiteral("Read_Update_Info()"))) << c.name << " " << log().toStdString();
            EXPECT_TRUE(log().contains(QStringLiteral("Yeni sürüm duyurulmadı: ") + QString::fromUtf8(c.logged)))
                << c.name << " " << log().toStdString();
        } else {
            // An update that is announced and one that is simply not newer are both normal
            // results, so no log may even be created. Only a list that could not be accepted
            // leaves a message.
            EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("logs/PRAVIK.LOG")))) << c.name << " " << log().toStdString();
        }
    }
}

// An update server of the test, in this thread, that serves each path its own way: a file,
// 400 MiB announced or not (streamed while the client reads), a cut body, nothing at all.
class HostileUpdateServer : public HttpPeer
{
public:
    enum class Reply { NotFound, File, Huge, HugeUnannounced, Cut, Stall };
    struct Route {
        Reply reply = Reply::NotFound;
        QByteArray body;
    };
    // 400 * 2^20 = 419,430,400 bytes. The 64-bit type is applied before the shift, so the
    // calculation does not depend on the width of int.
    static constexpr qint64 kHuge = qint64(400) << 20;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }
    QMap<QByteArray, Route> routes; // by the request's path
    int requests = 0;
    qint64 bodySent = 0; // bytes of the huge bodies handed to the connections
    int closed = 0;      // connections the client closed or the server ended

protected:
    void onRequest(QTcpSocket* socket, const Http_Request& request) override
    {
        ++requests;
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++closed; });
        // The second word of a request line such as "GET /path HTTP/1.1" is the path. Both value()
        // calls fall back to a default, so a malformed request or an unknown path ends at the
        // NotFound route.
        const Route route = routes.value(request.head.split(' ').value(1));
        // A negative length leaves Content-Length out; the client then learns the end of the body
        // only from the closing of the connection and cannot judge the size beforehand.
        const auto head = [&](const QByteArray& status, qint64 length) {
            QByteArray h = "HTTP/1.1 " + status + "\r\nConnection: close\r\n";
            if (length >= 0)
                h += "Content-Length: " + QByteArray::number(length) + "\r\n";
            socket->write(h + "\r\n");
        };
        switch (route.reply) {
        case Reply::Stall:
            // The connection stays open without a single byte of reply, so only the client's own
            // deadline can end the exchange.
            return;
        case Reply::NotFound:
            head("404 Not Found", 0);
            break;
        case Reply::File:
            head("200 OK", route.body.size());
            socket->write(route.body);
            break;
        case Reply::Cut:
            // Announces twice the length of the body that follows, so the connection ends at half
            // of what was promised.
            head("200 OK", route.body.size() * 2);
            socket->write(route.body);
            break;
        case Reply::Huge:
        case Reply::HugeUnannounced: {
            head("200 OK", route.reply == Reply::Huge ? kHuge : -1);
            // More is written only as the client takes it, so what it refuses is never sent.
            auto pump = [this, socket, left = kHuge]() mutable {
                const QByteArray chunk(256 * 1024, 'V');
                // Four chunks of 256 KiB fill the limit of 1 MiB, then the loop stops until
                // bytesWritten calls it again. Without that limit all 400 MiB would be queued in
                // memory at once and bodySent would say nothing about when the client gave up.
                while (left > 0 && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20)) {
                    socket->write(chunk);
                    left -= chunk.size();
                    bodySent += chunk.size();
                }
                if (left <= 0)
                    socket->disconnectFromHost();
            };
            connect(socket, &QTcpSocket::bytesWritten, this, pump);
            pump();
            // Skips the disconnect below the switch: the body is still being sent, and pump closes
            // the connection itself when it is done.
            return;
        }
        }
        // Closes only after the pending bytes have been written, so the short replies still go out
        // in full.
        socket->disconnectFromHost();
    }
};

// The notice reads the info file and its signature into memory: a server that sends 400 MiB,
// with or without announcing them, is cut off at the cap; one that cuts the body short or
// answers nothing gives no info; only a whole file arrives. Nothing is ever written to disk.
TEST_F(NewVersionNotice, TheInfoFileIsReadIntoMemoryWithinItsCapAndDeadline)
{
    const QByteArray info = infoFor({"Pravik", "a.so"});
    const QByteArray infoPath = "/download/update/PRAVIK.UPDATE.INFO";
    const QByteArray signaturePath = infoPath + ".SIG";
    using R = HostileUpdateServer::Reply;
    // A failure of the info file makes the whole fetch fail, but a failure of the signature does
    // not: the info arrives with an empty signature, and refusing it is left to the later check.
    // Hence `ok` is true for a missing, an oversized and a stalled signature.
    struct Case {
        const char* name;
        R infoReply;
        R signatureReply;
        bool ok;
        const char* error;
        bool signature;
    } cases[] = {
        {"a whole file and its signature", R::File, R::File, true, "", true},
        {"a whole file without a signature", R::File, R::NotFound, true, "", false},
        {"400 MiB announced", R::Huge, R::File, false, "Dosya çok büyük.", false},
        {"400 MiB unannounced", R::HugeUnannounced, R::File, false, "Dosya çok büyük.", false},
        {"a body cut short", R::Cut, R::File, false, "Dosya eksik indi.", false},
        {"no file", R::NotFound, R::File, false, "HTTP 404", false},
        {"a signature of 400 MiB", R::File, R::HugeUnannounced, true, "", false},
        {"a server that answers nothing", R::Stall, R::File, false, "Süre doldu.", false},
        {"a signature that never comes", R::File, R::Stall, true, "", false},
    };
    const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const Case& c : cases) {
        HostileUpdateServer server;
        server.routes[infoPath] = {c.infoReply, info};
        server.routes[signaturePath] = {c.signatureReply, QByteArray(64, 's')};
        UpdateInfoFetch fetch;
        std::optional<UpdateInfoFetch::Result> result;
        QObject::connect(&fetch, &UpdateInfoFetch::finished, [&](const UpdateInfoFetch::Result& r) { result = r; });
        fetch.start(ModuleGeneral::Update_Info_Url(m_ctx, server.base()));
        EXPECT_TRUE(fetch.running()) << c.name;
        EXPECT_EQ(fetch.timeoutMs(), UpdateInfoFetch::kTimeoutMs) << c.name;
        const bool stalls = c.infoReply == R::Stall || c.signatureReply == R::Stall;
        if (stalls) {
            // The deadline runs out once the stalled request has reached the server.
            const int asked = c.infoReply == R::Stall ? 1 : 2;
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests == asked; }, 60000))
                << c.name << ": the update server of the test receiving the request";
            EXPECT_FALSE(result) << c.name;
            // Calls the deadline's handler directly, so the test need not sit through the real
            // timeout, whose value was compared above instead.
            fetch.Time_Out();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000)) << c.name << ": the fetch ending";
        EXPECT_EQ(result->ok, c.ok) << c.name;
        EXPECT_EQ(result->error, QString::fromUtf8(c.error)) << c.name;
        EXPECT_EQ(result->info, c.ok ? info : QByteArray()) << c.name;
        EXPECT_EQ(result->signature, c.signature ? QByteArray(64, 's') : QByteArray()) << c.name;
        EXPECT_FALSE(fetch.running()) << c.name;
        // One byte beyond the cap is enough to know that a body is too large, so reading may stop
        // there; more than that must not be taken in.
        EXPECT_LE(fetch.bytesReceived(), UpdateInfoFetch::kMaxBytes + 1) << c.name;
        if (c.infoReply == R::Huge || c.infoReply == R::HugeUnannounced || c.signatureReply == R::HugeUnannounced) {
            // The server sees the connection closed long before the 400 MiB went out.
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.closed >= server.requests; }, 60000))
                << c.name << ": the update server of the test seeing its connections closed";
            // The sender's count runs ahead of what the client read, because the sockets on both
            // sides buffer. 64 MiB leaves room for that and is still far below the 400 MiB of a
            // body that was read to its end.
            EXPECT_LT(server.bodySent, qint64(64) << 20) << c.name;
        }
    }
    // The notice's own read says no to the 400 MiB at once, and keeps nothing either.
    HostileUpdateServer huge;
    huge.routes[infoPath] = {R::HugeUnannounced, {}};
    // The running version is set as low as 1.0 with build 1, so an ordinary list would count as
    // newer. A false answer therefore comes from the refused body and not from the comparison.
    EXPECT_FALSE(ModuleGeneral::Read_Update_Info(m_ctx, huge.base(), ProgramVersion::From_File_Version(QStringLiteral("1.0.1"))));
    // A single request: once the info file is refused, its signature is not asked for.
    EXPECT_EQ(huge.requests, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return huge.closed >= 1; }, 60000))
        << "the update server of the test seeing its connection closed";
    EXPECT_LT(huge.bodySent, qint64(64) << 20);
    // Into memory only: the temporary folder and everything else of the test stay as they were.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_FALSE(QDir(m_ctx.Temp_Folder + QStringLiteral("Prv$Updater.Tmp")).exists());
}

// The updater reads the info file with the same cap and deadline.
TEST_F(NewVersionNotice, TheUpdaterReadsTheInfoFileWithTheSameCap)
{
    HostileUpdateServer server;
    server.routes["/download/update/PRAVIK.UPDATE.INFO"] = {HostileUpdateServer::Reply::HugeUnannounced, {}};
    UpdaterLogic::Options options;
    options.program = QStringLiteral("Pravik");
    options.server = server.base();
    options.workFolder = m_dir.filePath(QStringLiteral("work"));
    UpdaterLogic logic(options);
    // No public key is set in the options. None is needed, since the check has to stop at reading
    // the list, before any signature is looked at.
    EXPECT_EQ(logic.Check_For_Update(kInstalled), UpdaterLogic::Check::Unreadable);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.closed >= server.requests; }, 60000))
        << "the update server of the test seeing its connection closed";
    EXPECT_LT(server.bodySent, qint64(64) << 20);
    // An oversized list must leave no partial file in the work folder. The test also holds if the
    // folder was never made, because listing a missing folder gives an empty list.
    EXPECT_TRUE(QDir(options.workFolder).entryList(QDir::Files).isEmpty());
}

} // namespace

namespace {

// The real PRVUpdater in a program folder of its own, against the update server of the test, with
// the robot plugin at its window. The update is made by the vendor's script, as the README says.
class RealUpdater : public testing::Test
{
protected:
    void SetUp() override
    {
        QDir root(m_root.path());
        for (const char* d : {"prog", "served", "config", "tmp", "vendor"})
            root.mkpath(QString::fromLatin1(d));
        m_program = root.filePath(QStringLiteral("prog"));
        m_served = root.filePath(QStringLiteral("served"));
        m_marker = root.filePath(QStringLiteral("started"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PRVUPDATER_BINARY), m_program + QStringLiteral("/PRVUpdater")));
        ::chmod(QFile::encodeName(m_program + QStringLiteral("/PRVUpdater")).constData(), 0755);
        // The stand-in program notes that it started; its version block says build 2096.
        m_oldPravik = "#!/bin/sh\necho started > '" + QFile::encodeName(m_marker) + "'\nexit 0\n# ORDOLIN-VERSION-BLOCK:Marvane Software\n"
                      "Pravik\n5.2.2096\nPravik\nMarvane Software\nPravik\nOrdolin\n5.2.2096\n";
        m_oldPravik += '\0';
        InstallTest::write(m_program + QStringLiteral("/Pravik"), m_oldPravik, 0755);
        InstallTest::write(m_program + QStringLiteral("/a.so"), "old a", 0644);
        // The served program has the same version block as the installed one and differs by a
        // comment line, so the decision to update can only come from the signed list.
        m_newPravik = m_oldPravik + "# new\n";
        InstallTest::write(m_served + QStringLiteral("/Pravik"), m_newPravik, 0644);
        InstallTest::write(m_served + QStringLiteral("/a.so"), QByteArray(100000, 'n'), 0644);
        m_vendorKey = script({QStringLiteral("newkey"), root.filePath(QStringLiteral("vendor/vendor.pem"))});
        // The script prints the public key as hex, and 32 bytes make 64 digits. The same text
        // later goes into the settings, where it is the key the updater verifies with.
        ASSERT_EQ(m_vendorKey.size(), 64) << m_vendorKey.toStdString();
    }

    // Runs the vendor's script; gives what it printed (the public key).
    QString script(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("sh"), QStringList{QStringLiteral(SIGN_UPDATE_SCRIPT)} + args);
        // The script runs openssl a few times.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            ADD_FAILURE() << "the sign script failed: " << p.readAllStandardError().toStdString();
        // A failing script is recorded as a test failure, but the function still returns what was
        // printed; the caller goes on and decides by the content.
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    void sign(const QString& keyFile, const QString& version = QStringLiteral("5.3"), const QString& build = QStringLiteral("2097"))
    {
        // The default version 5.3 with build 2097 lies above the installed 5.2 with build 2096, so
        // a test gets an installable package unless it asks for something else.
        script({QStringLiteral("sign"), keyFile, QStringLiteral("Pravik"), version, build, m_served, QStringLiteral("Pravik"),
                QStringLiteral("a.so")});
    }

    // Runs the updater for "Pravik" to its end; gives what its window and boxes showed.
    QStringList run(int port)
    {
        const QString config = QDir(m_root.path()).filePath(QStringLiteral("config"));
        // Lies under the folder that is passed to the updater as XDG_CONFIG_HOME. The two must
        // agree, otherwise the updater would miss the test's server and key and fall back to its
        // own defaults.
        SettingsStore settings(config + QStringLiteral("/Marvane Software/Ordolin.ini"));
        settings.setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("Update Server"), QStringLiteral("http://127.0.0.1:%1").arg(port));
        settings.setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("Update Public Key"), m_vendorKey);
        const QString seen = QDir(m_root.path()).filePath(QStringLiteral("seen.txt"));
        // The record is removed before each run, so that a test with several runs does not read
        // the texts of the run before.
        QFile::remove(seen);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(UPDATER_ROBOT_PLUGINS));
        // The part behind the colon is handed to the plugin as its parameter: the path of the file
        // into which it writes the texts it sees. The offscreen platform set above lets the window
        // exist on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("updaterrobot:") + seen);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("TMPDIR"), QDir(m_root.path()).filePath(QStringLiteral("tmp")));
        // Root without a calling user: the updater must say that it leaves the program unstarted.
        env.remove(QStringLiteral("PKEXEC_UID"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(m_program + QStringLiteral("/PRVUpdater"), {QStringLiteral("Pravik")});
        // The updater waits two seconds for the program to end, then checks, downloads and installs.
        EXPECT_TRUE(p.waitForFinished(60000)) << "the updater did not end within a minute";
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QStringList out;
        // Entries are separated by the character 0x1e and not by line ends, because the label
        // texts contain line breaks themselves.
        for (const QByteArray& entry : InstallTest::read(seen).split('\x1e'))
            if (!entry.trimmed().isEmpty())
                out << QString::fromUtf8(entry.trimmed());
        return out;
    }
    bool started()
    {
        // The program, once started, writes its marker at once; give a busy machine a minute.
        return QTest::qWaitFor([&] { return QFile::exists(m_marker); }, 60000);
    }

    QTemporaryDir m_root;
    QString m_program, m_served, m_marker, m_vendorKey;
    QByteArray m_oldPravik, m_newPravik;
};

TEST_F(RealUpdater, APackageSignedWithTheVendorsScriptInstalls)
{
    sign(QDir(m_root.path()).filePath(QStringLiteral("vendor/vendor.pem")));
    Peer peer(m_served);
    ASSERT_GT(peer.port(), 0);
    const QStringList seen = run(peer.port());
    ASSERT_FALSE(seen.isEmpty());
    SCOPED_TRACE(seen.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(seen.first(), QStringLiteral("label: Güncelleme alanı üzerinde programın daha güncel bir versiyonu bulundu.\nOtomatik "
                                           "güncellemeyi şimdi başlatmak için 'ileri >>' butonuna tıklayın"));
    EXPECT_TRUE(seen.contains(QStringLiteral("label: Dosyalar başarı ile indirildi.\nYeni sürümün yüklenmesi için programın yeniden "
                                             "başlatılması gerekiyor. Programı şimdi yeniden başlatmak için 'Yükle' butonuna tıklayın.")))
        << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/Pravik")), m_newPravik);
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/a.so")), QByteArray(100000, 'n'));
    // Which ending is right depends on who runs the tests. run() removed PKEXEC_UID, so under root
    // there is no user to start the program as, and a box must say so. Otherwise the marker file
    // has to appear, and the last text may not be a box.
    if (::geteuid() == 0) {
        EXPECT_EQ(seen.last(), QStringLiteral("box: Güncelleme yüklendi: Pravik, a.so (sürüm 5.3, derleme 2097).\nGüncelleyici yönetici "
                                              "(root) haklarıyla çalıştığı için program yeniden başlatılmadı; programı kendi "
                                              "kullanıcınızla başlatın."));
        EXPECT_FALSE(QFile::exists(m_marker));
    } else {
        EXPECT_TRUE(started()) << "the program was not started again";
        EXPECT_FALSE(seen.last().startsWith(QStringLiteral("box:"))) << seen.last().toStdString();
    }
}

TEST_F(RealUpdater, APackageSignedWithAnotherKeyIsRefused)
{
    const QString other = QDir(m_root.path()).filePath(QStringLiteral("vendor/other.pem"));
    // Makes a second key pair whose printed public key is dropped on purpose: run() still writes
    // the first key into the settings, so the list carries a correct signature by a key the
    // updater does not accept.
    script({QStringLiteral("newkey"), other});
    sign(other);
    Peer peer(m_served);
    ASSERT_GT(peer.port(), 0);
    const QStringList seen = run(peer.port());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), QStringLiteral("label: Güncelleme bilgisi doğrulanamadı.\nNeden: güncelleme bilgisinin imzası geçersiz."));
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/Pravik")), m_oldPravik);
    EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/a.so")), QByteArray("old a"));
}

} // namespace

namespace {

// A package signed by the vendor that is not newer than what is installed (5.2, build 2096) is
// refused, whatever its build says, and the program folder stays byte for byte as it was.
TEST_F(RealUpdater, AnOlderOrEqualSignedPackageIsRefused)
{
    // The first two rows are really older, one by its version and one by its build alone, and name
    // both sides in the message. The third is equal to the installed 5.2 with build 2096 and gets
    // the text for an up-to-date program.
    const struct {
        const char* version;
        const char* build;
        const char* label;
    } cases[] = {
        {"4.0", "9999", "label: Güncelleme alanındaki sürüm (4.0, derleme 9999) kurulu sürümden (5.2, derleme 2096) daha yeni "
                        "değil.\nEski bir sürüm kurulmaz; güncelleme yapılmadı."},
        {"5.2", "2095", "label: Güncelleme alanındaki sürüm (5.2, derleme 2095) kurulu sürümden (5.2, derleme 2096) daha yeni "
                        "değil.\nEski bir sürüm kurulmaz; güncelleme yapılmadı."},
        {"5.2", "2096", "label: Mevcut sürümünüz zaten güncel görünüyor.\nHerhangi bir güncelleme gerekli değil"},
    };
    for (const auto& c : cases) {
        // Only the signed version and build change between the rows. The served files differ from
        // the installed ones throughout, so an update carried out by mistake would show in the
        // bytes compared below.
        sign(QDir(m_root.path()).filePath(QStringLiteral("vendor/vendor.pem")), QString::fromLatin1(c.version),
             QString::fromLatin1(c.build));
        Peer peer(m_served);
        ASSERT_GT(peer.port(), 0);
        const QStringList seen = run(peer.port());
        ASSERT_FALSE(seen.isEmpty()) << c.version;
        EXPECT_EQ(seen.first(), QString::fromUtf8(c.label));
        for (const QString& entry : seen)
            EXPECT_FALSE(entry.startsWith(QStringLiteral("box: Güncelleme yüklendi"))) << entry.toStdString();
        EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/Pravik")), m_oldPravik) << c.version;
        EXPECT_EQ(InstallTest::read(m_program + QStringLiteral("/a.so")), QByteArray("old a")) << c.version;
    }
}

// The vendor's script signs only a version the programs can read; any other it refuses before
// it writes a file.
TEST_F(RealUpdater, TheScriptSignsOnlyAVersionTheProgramsRead)
{
    // 49 times "1." makes 98 characters, and "11" fills it up to 100, the longest text that is
    // read whole. The last row adds one more digit; cut at 100 it would be read as a different
    // version from the one that was signed, so the script must refuse it.
    const QString longest = QStringLiteral("1.").repeated(49) + QStringLiteral("11"); // 100 characters
    const struct {
        QString version;
        bool signs;
    } cases[] = {
        {QStringLiteral("5.3"), true},
        {QStringLiteral("0"), true},
        {QStringLiteral("5.10.0"), true},
        {QStringLiteral("2147483647"), true},
        {QStringLiteral("0002147483647"), true},
        {longest, true},
        {QStringLiteral(""), false},
        {QStringLiteral("5.x"), false},
        {QStringLiteral("99999999999"), false},
        {QStringLiteral("2147483648"), false},
        {QStringLiteral("5..2"), false},
        {QStringLiteral(".5"), false},
        {QStringLiteral("5."), false},
        {QStringLiteral("-1"), false},
        {QStringLiteral("5 .2"), false},
        {QStringLiteral("5.*"), false},
        {longest + QStringLiteral("1"), false}, // the programs read 100 characters of it
    };
    const QString info = m_served + QStringLiteral("/PRAVIK.UPDATE.INFO");
    for (const auto& c : cases) {
        // Removed first, so that its existence after the run says something about this run and not
        // about the one before.
        QFile::remove(info);
        QProcess p;
        p.start(QStringLiteral("sh"), {QStringLiteral(SIGN_UPDATE_SCRIPT), QStringLiteral("sign"),
                                       QDir(m_root.path()).filePath(QStringLiteral("vendor/vendor.pem")), QStringLiteral("Pravik"),
                                       c.version, QStringLiteral("2097"), m_served, QStringLiteral("a.so")});
        ASSERT_TRUE(p.waitForFinished(60000)) << "the sign script did not end within a minute";
        // Refusing a version has an exit code of its own, 2, so a script that fails for another
        // reason with a different code is not taken for a refusal.
        EXPECT_EQ(p.exitCode(), c.signs ? 0 : 2) << c.version.toStdString() << " " << p.readAllStandardError().toStdString();
        EXPECT_EQ(QFile::exists(info), c.signs) << c.version.toStdString();
        if (c.signs) {
            // Reads the signed file back with the programs' own parser. The text must come through
            // unchanged and be valid, which ties the script's idea of a readable version to that
            // of ProgramVersion.
            const ModuleGeneral::Update_Info read = ModuleGeneral::Parse_Update_Info(InstallTest::read(info));
            EXPECT_EQ(read.version, c.version);
            EXPECT_TRUE(ProgramVersion::Offered(read.version, read.compile).valid()) << c.version.toStdString();
        }
    }
}

} // namespace

// Versions are told apart by all their fields, then by the build.
TEST(ProgramVersion, TheWholeVersionThenTheBuild)
{
    using O = ProgramVersion::Order;
    // In a file version the last field is the build: "5.1.0.2100" means 5.1.0 with build 2100. An
    // offered version carries its build separately, and -1 there means that the list named none.
    const auto file = [](const char* t) { return ProgramVersion::From_File_Version(QString::fromLatin1(t)); };
    const auto offered = [](const char* v, long b) { return ProgramVersion::Offered(QString::fromLatin1(v), b); };
    // Fields are compared as numbers from left to right, so 5.10 is above 5.9, and missing ones
    // count as zero, so 5.1 equals 5.1.0. The build decides only between equal versions. An offer
    // without a build is the Same and not Older. If either side cannot be read the answer is
    // Unknown, and no order may be derived from it.
    const struct {
        const char* name;
        ProgramVersion offered, installed;
        O order;
    } cases[] = {
        {"a higher build of the same version", offered("5.1", 2101), file("5.1.0.2100"), O::Newer},
        {"a lower build of the same version", offered("5.1.0", 2099), file("5.1.0.2100"), O::Older},
        {"the same", offered("5.1.0", 2100), file("5.1.0.2100"), O::Same},
        {"a higher minor with a lower build", offered("5.2", 1), file("5.1.0.2100"), O::Newer},
        {"a lower major with a higher build", offered("4.0", 9999), file("5.1.0.2100"), O::Older},
        {"a patch", offered("5.1.1", 1), file("5.1.0.2100"), O::Newer},
        {"ten above nine", offered("5.10", 1), file("5.9.0.2100"), O::Newer},
        {"the older three-field form", offered("1.0", 2097), file("1.00.2096"), O::Newer},
        {"no build offered", offered("5.1", -1), file("5.1.0.2100"), O::Same},
        {"no version offered", offered("", 9999), file("5.1.0.2100"), O::Unknown},
        {"a version that is no number", offered("beş", 9999), file("5.1.0.2100"), O::Unknown},
        {"a negative field", offered("5.-1", 9999), file("5.1.0.2100"), O::Unknown},
        {"a field beyond a 32-bit number", offered("99999999999", 1), file("5.1.0.2100"), O::Unknown},
        {"an empty field", offered("5..2", 1), file("5.1.0.2100"), O::Unknown},
        {"an installed version of two fields", offered("5.2", 1), file("5.1"), O::Unknown},
        {"an installed version that is no number", offered("5.2", 1), file("5.x.0"), O::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramVersion::Compare(c.offered, c.installed), c.order) << c.name;
    EXPECT_EQ(file("5.1.0.2100").text(), QStringLiteral("5.1.0, derleme 2100"));
    // Without a build the text is the version alone. An unreadable version gives the word for
    // "uncertain" even though a build of 3 was supplied, since a build means nothing without its
    // version.
    EXPECT_EQ(offered("5.2", -1).text(), QStringLiteral("5.2"));
    EXPECT_EQ(offered("", 3).text(), QStringLiteral("belirsiz"));
    // This build carries a real build number in its version block.
    const ProgramVersion running = ProgramVersion::Running();
    // ORDOLIN_VERSION is streamed into the message, so a build set up with a malformed version
    // shows the offending text at once.
    ASSERT_TRUE(running.valid()) << ORDOLIN_VERSION;
    EXPECT_GT(running.build(), 0) << ORDOLIN_VERSION;
}
