// The ZIP writer at level 6 against Info-ZIP's "zip -6" on the same files, and against a bare
// zlib raw-deflate loop at level 6 (read, deflate, write: the ceiling of any writer on zlib):
// a generated SQLite database (orders, lines and customers), text and random bytes. Own and
// reference take turns round by round; each ratio is own / reference, median [min-max]; the
// archive sizes are compared once, every archive is checked with "unzip -t", and the peak
// resident memory of this process is printed before and after the writer's rounds.
//
//   bench_zip [--db-mb N] [--text-mb N] [--random-mb N] [--rounds N] [--folder DIR]
//
// Defaults: 1024, 200, 200 MB, 5 rounds, a temporary folder; a size of 0 leaves that input out.
#include "Interleaved.h"
#include "cZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <sys/resource.h>
#include <zlib.h>

namespace {

// Sizes count units of 1,048,576 bytes, since main turns them into bytes with a shift by 20.
struct Options {
    qint64 dbMb = 1024, textMb = 200, randomMb = 200;
    int rounds = 5;
    QString folder;
};

// The value is a high-water mark that never falls, so a reading also covers whatever ran earlier
// in the process. RUSAGE_SELF leaves out the zip and unzip child processes. Linux reports it in
// kilobytes.
long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The generators draw from this list with fixed seeds, so an input of a given size comes out the
// same in each run. Adding or removing a word changes the drawn data, and ratios measured before
// and after are then no longer on equal input.
const char* const kWords[] = {"lahmacun", "ayran", "pide", "kebap", "çorba", "baklava", "künefe", "salata", "döner",
                              "mantı", "köfte", "gözleme", "sipariş", "teslim", "adres", "mahalle", "sokak", "kapı"};

QByteArray sentence(QRandomGenerator& gen, int words)
{
    QByteArray b;
    for (int i = 0; i < words; ++i) {
        if (i)
            b += ' ';
        b += kWords[gen.bounded(int(std::size(kWords)))];
        // About one word in four gets a number from 0 to 999 attached, as in "ayran417", so the
        // text repeats less than the short word list alone would.
        if (gen.bounded(4) == 0)
            b += QByteArray::number(gen.bounded(1000));
    }
    return b;
}

// Writes numbered lines of 8 to 17 words in chunks of 2000, then cuts the file to the exact size.
// The cut may fall inside the last line or inside a multi-byte letter, which does not matter to a
// compressor.
void makeText(const QString& path, qint64 bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QRandomGenerator gen(7);
    qint64 line = 0;
    while (f.size() < bytes) {
        QByteArray chunk;
        for (int i = 0; i < 2000; ++i)
            chunk += QByteArray::number(++line) + ";" + sentence(gen, 8 + gen.bounded(10)) + "\n";
        f.write(chunk);
    }
    f.resize(bytes);
}

void makeRandom(const QString& path, qint64 bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QRandomGenerator gen(11);
    // 262,144 values of four bytes make a block of 1 MiB. qMin shortens the last write when the
    // size is not a multiple of that.
    std::vector<quint32> block(1 << 18);
    for (qint64 done = 0; done < bytes; done += qint64(block.size()) * 4) {
        gen.fillRange(block.data(), qsizetype(block.size()));
        f.write(reinterpret_cast<const char*>(block.data()), qMin<qint64>(qint64(block.size()) * 4, bytes - done));
    }
}

// A database of customers, orders and order lines until the file reaches the size.
void makeDatabase(const QString& path, qint64 bytes)
{
    {
        // The inner scope ends the connection object and its queries before removeDatabase runs;
        // Qt warns that the connection is still in use when one of them is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // Without a journal or syncs the filling is faster, but a broken run cannot be rolled
        // back. That is acceptable only because the file is generated data.
        q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        q.exec(QStringLiteral("CREATE TABLE CUSTOMERS (CST_Sequence INTEGER PRIMARY KEY, CST_Name TEXT, "
                              "CST_Address TEXT, CST_Phone TEXT, CST_Balance REAL)"));
        q.exec(QStringLiteral("CREATE TABLE ORDERS_H (ORH_Sequence INTEGER PRIMARY KEY, ORH_Customer INTEGER, "
                              "ORH_Date TEXT, ORH_Status INTEGER, ORH_Total REAL, ORH_Note TEXT)"));
        q.exec(QStringLiteral("CREATE TABLE ORDERS_D (ORD_Sequence INTEGER PRIMARY KEY, ORD_Order INTEGER, "
                              "ORD_Item TEXT, ORD_Quantity REAL, ORD_Price REAL)"));
        q.exec(QStringLiteral("CREATE INDEX INX_ORD ON ORDERS_D (ORD_Order)"));
        QRandomGenerator gen(5);
        qint64 order = 0, line = 0, customer = 0;
        // The size is looked at only between transactions of 20,000 orders, so the finished file
        // can exceed the requested size by up to about one batch.
        while (QFileInfo(path).size() < bytes) {
            db.transaction();
            QSqlQuery c(db), h(db), d(db);
            c.prepare(QStringLiteral("INSERT INTO CUSTOMERS VALUES (?, ?, ?, ?, ?)"));
            h.prepare(QStringLiteral("INSERT INTO ORDERS_H VALUES (?, ?, ?, ?, ?, ?)"));
            d.prepare(QStringLiteral("INSERT INTO ORDERS_D VALUES (?, ?, ?, ?, ?)"));
            for (int i = 0; i < 20000; ++i) {
                // Every tenth order brings a new customer, the first at i = 0. So customer is at
                // least 1 before the order below draws from it, and the drawn number plus 1 always
                // names a customer already inserted.
                if (i % 10 == 0) {
                    c.addBindValue(++customer);
                    c.addBindValue(QString::fromUtf8(sentence(gen, 2)));
                    c.addBindValue(QString::fromUtf8(sentence(gen, 6)));
                    // The number is padded with zeros to seven digits: 42 gives 05320000042.
                    c.addBindValue(QStringLiteral("0532%1").arg(gen.bounded(10000000), 7, 10, QLatin1Char('0')));
                    c.addBindValue(gen.bounded(100000) / 100.0);
                    c.exec();
                }
                h.addBindValue(++order);
                h.addBindValue(qint64(gen.bounded(int(customer))) + 1);
                // The upper bounds are exclusive: months 1 to 12 and days 1 to 28, so the day
                // exists in every month.
                h.addBindValue(QStringLiteral("2024-%1-%2 12:00:00").arg(gen.bounded(1, 13)).arg(gen.bounded(1, 29)));
                h.addBindValue(gen.bounded(10));
                h.addBindValue(gen.bounded(50000) / 100.0);
                h.addBindValue(QString::fromUtf8(sentence(gen, gen.bounded(6))));
                h.exec();
                // One to four lines per order; n is drawn once, in the loop's first part, so the
                // limit stays fixed while the lines are inserted.
                for (int k = 0, n = 1 + gen.bounded(4); k < n; ++k) {
                    d.addBindValue(++line);
                    d.addBindValue(order);
                    d.addBindValue(QString::fromUtf8(kWords[gen.bounded(int(std::size(kWords)))]));
                    d.addBindValue(1 + gen.bounded(5));
                    d.addBindValue(gen.bounded(20000) / 100.0);
                    d.exec();
                }
            }
            db.commit();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
}

bool ownZip(const QString& source, const QString& archive)
{
    cZipArchive zip;
    return zip.AddFile(source) && zip.CompressArchive(archive, QString(), 6);
}

// The switch -j stores the file without its folder path and -q keeps the console quiet.
// waitForFinished gets -1 because its default limit of 30 seconds could end the wait during a
// large input.
bool infoZip(const QString& source, const QString& archive)
{
    QFile::remove(archive); // zip would update an existing archive
    QProcess p;
    p.start(QStringLiteral("zip"), {QStringLiteral("-6"), QStringLiteral("-q"), QStringLiteral("-j"), archive, source});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// Read, raw deflate at level 6 in 64 KiB blocks, write: what zlib allows at best.
bool rawDeflate(const QString& source, const QString& target)
{
    QFile in(source), out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    z_stream z{};
    // Negative window bits ask zlib for raw deflate with a 32 KiB window and no header or trailer,
    // the form that ZIP entries hold.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<char> inBuf(65536), outBuf(131072);
    for (;;) {
        const qint64 n = in.read(inBuf.data(), qint64(inBuf.size()));
        // The checksum is not kept. It adds the work that a ZIP writer must also do, since each
        // entry carries a CRC-32.
        crc32(0, reinterpret_cast<const Bytef*>(inBuf.data()), uInt(qMax<qint64>(n, 0)));
        // A short read marks the end of the input. When the size is an exact multiple of 65,536, a
        // last read of 0 bytes does so, and deflate is then called with Z_FINISH and no new input.
        const int flush = n < qint64(inBuf.size()) ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(inBuf.data());
        z.avail_in = uInt(qMax<qint64>(n, 0));
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(outBuf.data());
            z.avail_out = uInt(outBuf.size());
            rc = deflate(&z, flush);
            out.write(outBuf.data(), qint64(outBuf.size()) - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&z);
    return true;
}

bool unzipOk(const QString& archive)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    // Arguments are read as pairs of name and value. An unknown name is skipped with its value,
    // and a last name without a value is ignored. A size that is not a number becomes 0 and leaves
    // that input out.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& k = args[i];
        const QString& v = args[i + 1];
        if (k == QLatin1String("--db-mb")) o.dbMb = v.toLongLong();
        else if (k == QLatin1String("--text-mb")) o.textMb = v.toLongLong();
        else if (k == QLatin1String("--random-mb")) o.randomMb = v.toLongLong();
        else if (k == QLatin1String("--rounds")) o.rounds = v.toInt();
        else if (k == QLatin1String("--folder")) o.folder = v;
    }
    // Must live until main returns, because its destructor deletes the folder and the generated
    // inputs in it.
    QTemporaryDir temp;
    const QDir dir(o.folder.isEmpty() ? temp.path() : o.folder);
    bench::Pin_To_One_Core();

    struct Input {
        const char* label;
        QString path;
        qint64 mb;
        void (*make)(const QString&, qint64);
    };
    const std::vector<Input> inputs = {
        {"SQLite database", dir.filePath(QStringLiteral("DATABASE.BCK")), o.dbMb, makeDatabase},
        {"text", dir.filePath(QStringLiteral("text.txt")), o.textMb, makeText},
        {"random bytes", dir.filePath(QStringLiteral("random.bin")), o.randomMb, makeRandom},
    };
    // Inputs in a folder given with --folder are reused when they are at least as large as asked:
    // a 1024 MB database also serves a later run with --db-mb 100. A smaller one is removed first,
    // as makeDatabase needs to create its tables in a new file.
    for (const Input& in : inputs)
        if (in.mb > 0 && QFileInfo(in.path).size() < in.mb << 20) {
            std::printf("generating %s, %lld MB...\n", in.label, static_cast<long long>(in.mb));
            std::fflush(stdout);
            QFile::remove(in.path);
            in.make(in.path, in.mb << 20);
        }

    const QString own = dir.filePath(QStringLiteral("own.ARCH")), ref = dir.filePath(QStringLiteral("ref.zip")),
                  raw = dir.filePath(QStringLiteral("raw.deflate"));
    bench::RatioTable vsZip, vsZlib;
    // Taken after the inputs are generated, so their memory is already in the peak and a later
    // rise comes from the rounds.
    const long rssBefore = peakRssKb();
    for (const Input& in : inputs) {
        if (in.mb <= 0)
            continue; // left out by its size 0
        // Shows the real size on disk, which may differ from the one requested.
        const std::string size = QStringLiteral(" %1 (%2 MB)").arg(QString::fromUtf8(in.label)).arg(QFileInfo(in.path).size() >> 20).toStdString();
        // The results of both calls are dropped here; the unzip tests below check the archives
        // that the last round left.
        vsZip.add(bench::Compare("cZipArchive -6 / zip -6," + size, o.rounds, [&] { ownZip(in.path, own); },
                                 [&] { infoZip(in.path, ref); }));
        std::printf("    archive size own / zip: %lld / %lld bytes = %.4f; unzip -t own %s, zip %s\n",
                    static_cast<long long>(QFileInfo(own).size()), static_cast<long long>(QFileInfo(ref).size()),
                    double(QFileInfo(own).size()) / double(QFileInfo(ref).size()), unzipOk(own) ? "ok" : "FAILED",
                    unzipOk(ref) ? "ok" : "FAILED");
        // The writer is timed again, so that each table compares it with a reference that took
        // turns with it.
        vsZlib.add(bench::Compare("cZipArchive -6 / raw zlib deflate -6," + size, o.rounds,
                                  [&] { ownZip(in.path, own); }, [&] { rawDeflate(in.path, raw); }));
        std::fflush(stdout);
    }
    vsZip.print("cZipArchive against zip -6", "cZipArchive", "zip");
    vsZlib.print("cZipArchive against a bare zlib deflate loop", "cZipArchive", "zlib");
    std::printf("\npeak resident memory of this process: %ld KB before the rounds, %ld KB after\n", rssBefore, peakRssKb());
    // Only the outputs are deleted; inputs in a named folder stay for the next run.
    QFile::remove(own);
    QFile::remove(ref);
    QFile::remove(raw);
    return 0;
}
