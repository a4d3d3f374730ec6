// The updater's fetch, check and install of a large file from a local update server, against
// `curl -o`, `sha256sum` and `mv` doing the same. The server is the tests' peer on 127.0.0.1;
// the file is made once; each round puts the old file back first (untimed). The sides take turns
// round by round and the ratio updater / reference is reported as median [min-max], with the
// updater's peak memory before and after.
//
//   bench_updater [--megabytes N] [--rounds N]
#include "Interleaved.h"
#include "UpdaterLogic.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <sys/resource.h>

namespace {

// Runs one update scenario end to end and times it against three shell commands. A random file is
// written together with its signed info file, then a local server process is started on that
// folder and its port is built into the address both sides use. The updater and the commands then
// fetch the same file into the same program folder in turn. A failure signalled by an exception
// from any step reaches the catch in main, which prints it and exits with 1.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A high-water mark that never falls, in kilobytes on Linux. RUSAGE_SELF leaves out child
    // processes, so curl, sha256sum, mv and the server do not count.
    return usage.ru_maxrss;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    // -1 lifts the default 30-second limit, which a large file could exceed. The wait also returns
    // false when the program cannot be started.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int megabytes = 200;
    int rounds = 5;
    const QStringList args = app.arguments();
    // Arguments are taken in pairs: an unknown name is skipped with its value, and a last name
    // without a value is ignored, so "--rounds 3 --megabytes" keeps 200 MB.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--megabytes"))
            megabytes = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
    }
    try {
        QTemporaryDir dir;
        QDir root(dir.path());
        for (const char* folder : {"served", "prog", "work", "curl"})
            root.mkpath(QLatin1StringView(folder));
        const QString served = root.filePath(QStringLiteral("served"));
        const QString prog = root.filePath(QStringLiteral("prog"));

        // The file, and an info file naming it, signed with a key of this run.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        {
            // The inner scope closes the file, and so flushes it, before the server can offer it.
            QFile f(served + QStringLiteral("/big.so"));
            if (!f.open(QIODevice::WriteOnly))
                throw std::runtime_error("cannot write the served file");
            QByteArray block(1 << 20, '\0');
            for (int i = 0; i < megabytes; ++i) {
                // fillRange counts 32-bit words: 1048576 / 4 = 262144 fill the block.
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
                f.write(block);
                // Hashing block by block while writing spares a second read and holds only 1 MiB
                // at a time, which keeps the peak taken before the rounds low.
                hash.addData(block);
            }
        }
        const QByteArray info = "VERSION:5.2\r\nCOMPILE:2\r\nDOWNLOAD:big.so\r\nSHA256:" + hash.result().toHex() + "\r\n";
        writeFile(served + QStringLiteral("/PRAVIK.UPDATE.INFO"), info);
        EVP_PKEY* key = nullptr;
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> keyCtx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
        EVP_PKEY_keygen_init(keyCtx.get());
        EVP_PKEY_keygen(keyCtx.get(), &key);
        // The key generated above belongs to the caller; the holder frees it on every way out,
        // exceptions included.
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> keyHolder(key, EVP_PKEY_free);
        QByteArray publicKey(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(publicKey.data()), &size);
        QByteArray signature(64, '\0');
        // The size is passed both ways, buffer length in and bytes written out, so it is set again
        // for the 64-byte signature.
        size = 64;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // Ed25519 hashes internally, so the digest must stay null and the message is signed in one
        // call.
        EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key);
        // The signature covers the exact bytes written to the info file, line ends included.
        EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(info.constData()), size_t(info.size()));
        writeFile(served + QStringLiteral("/PRAVIK.UPDATE.INFO.SIG"), signature);

        QProcess peer;
        peer.start(QStringLiteral("python3"), {QStringLiteral(UPDATE_PEER), served});
        if (!peer.waitForReadyRead(20000))
            throw std::runtime_error("the update server did not start");
        // The first line the server prints is its port.
        const int port = peer.readLine().trimmed().toInt();
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

        UpdaterLogic::Options options;
        options.programFolder = prog;
        options.program = QStringLiteral("Pravik");
        options.workFolder = root.filePath(QStringLiteral("work/"));
        options.server = base;
        options.publicKey = publicKey;
        UpdaterLogic logic(options);
        // An older release than the one offered, so every round finds the update newer.
        const ProgramVersion installed = ProgramVersion::From_File_Version(QStringLiteral("5.1.0.1"));

        // Read after the setup, so that any growth by the second reading comes from the rounds.
        const long before = peakKilobytes();
        bench::RatioTable table;
        table.add(bench::Compare(
            QStringLiteral("fetch, check and install %1 MB").arg(megabytes).toStdString(), rounds,
            [&] {
                // The order matters and || keeps it: the download starts only after a newer
                // version is found, the install only after the download succeeds.
                if (logic.Check_For_Update(installed) != UpdaterLogic::Check::Newer || !logic.Download_Update_Files({}, {})
                    || !logic.Install_Update_Files().ok)
                    throw std::runtime_error("the update failed");
            },
            [&] {
                const QString file = root.filePath(QStringLiteral("curl/big.so"));
                // With -f an HTTP error gives a failing exit code, which run() turns into an
                // exception, instead of a saved error page.
                run(QStringLiteral("curl"), {QStringLiteral("-sf"), QStringLiteral("-o"), file, base + QStringLiteral("/download/update/big.so")});
                run(QStringLiteral("sha256sum"), {file});
                // Both folders lie in the same temporary folder, so this is normally a rename, not
                // a copy.
                run(QStringLiteral("mv"), {QStringLiteral("-f"), file, prog + QStringLiteral("/big.so")});
            },
            1, [&] { writeFile(prog + QStringLiteral("/big.so"), "old"); }));
        table.print("PRVUpdater", "updater", "curl + sha256sum + mv");
        std::printf("peak memory of the process: %ld kB before the rounds, %ld kB after\n", before, peakKilobytes());
        peer.closeWriteChannel();
        // Waits at most 5 seconds; a server still running then is killed when its QProcess is
        // destroyed, which comes before the temporary folder is removed.
        peer.waitForFinished(5000);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
