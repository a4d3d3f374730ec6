// The private CUPS server of the printing tests: what a program prints through Qt reaches the
// test's peer whole, the job keeps its attributes, and a dead device never hangs a test.
#include "AppSocketPeer.h"
#include "PrintedPdf.h"
#include "PrivateCups.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Prints one page with `words` written 20 mm from the top left corner.
bool printPage(const QString& queue, const QString& words, int copies = 1,
               QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    QPrinter printer(QPrinter::HighResolution);
    // Puts the origin at the paper's corner instead of inside the margins, so that 20 mm is
    // measured from the edge, as the PDF's word boxes are.
    printer.setFullPage(true);
    printer.setPrinterName(queue);
    // Qt does not take over a name it cannot find, so reading it back tells whether the queue
    // exists.
    if (printer.printerName() != queue || !printer.isValid())
        return false;
    printer.setCopyCount(copies);
    printer.setPageOrientation(orientation);
    printer.setDocName(words);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // At 1200 dpi this is 47.2 dots per mm, so 20 mm is 945 dots. The point given to drawText() is
    // the left end of the baseline, not a corner of the text.
    const double dotsPerMm = printer.resolution() / 25.4;
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    painter.drawText(QPointF(20 * dotsPerMm, 20 * dotsPerMm), words);
    return painter.end();
}

bool hasWord(const QList<PrintedPdf::Word>& words, const QString& text)
{
    // Compares whole words exactly, so a phrase with spaces has to be looked up word by word.
    return std::any_of(words.begin(), words.end(), [&](const auto& w) { return w.text == text; });
}

} // namespace

TEST(PrivateCups, QtSeesOnlyTheQueuesOfTheTest)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    AppSocketPeer peer;
    ASSERT_TRUE(peer.listening());
    // Must be empty before the first addQueue(): a printer set up on the machine itself would show
    // here if Qt still asked another server.
    EXPECT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty());
    ASSERT_EQ(cups.addQueue(QStringLiteral("Mutfak"), peer.deviceUri()), QString());
    ASSERT_EQ(cups.addQueue(QStringLiteral("Kasa"), peer.deviceUri()), QString());
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("Kasa"), QStringLiteral("Mutfak")}));
    ASSERT_EQ(cups.removeQueue(QStringLiteral("Kasa")), QString());
    EXPECT_EQ(QPrinterInfo::availablePrinterNames(), QStringList{QStringLiteral("Mutfak")});
}

TEST(PrivateCups, AJobArrivesAtThePeerWholeWithItsCopies)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    AppSocketPeer peer;
    ASSERT_EQ(cups.addQueue(QStringLiteral("Mutfak"), peer.deviceUri()), QString());

    // Asks for two copies but then waits for one job and expects one page: the copies travel as a
    // job attribute, and neither the pages nor the sending are repeated.
    ASSERT_TRUE(printPage(QStringLiteral("Mutfak"), QStringLiteral("Adisyon 42 Çorba"), 2));
    ASSERT_TRUE(peer.waitForJobs(1)) << cups.log().right(3000).toStdString();
    const QByteArray pdf = peer.jobs().first();
    EXPECT_TRUE(PrintedPdf::looksWhole(pdf));
    EXPECT_EQ(PrintedPdf::pageCount(pdf), 1);

    QString why;
    const auto words = PrintedPdf::words(pdf, &why);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    ASSERT_TRUE(hasWord(words, QStringLiteral("Adisyon")));
    EXPECT_TRUE(hasWord(words, QStringLiteral("Çorba")));
    // Dereferenced without an end check; the ASSERT_TRUE on the same word above guarantees a
    // match.
    const auto first = *std::find_if(words.begin(), words.end(),
                                     [](const auto& w) { return w.text == QLatin1String("Adisyon"); });
    // 20 mm is 56.7 points: the word starts there, its baseline runs through its box.
    EXPECT_NEAR(first.box.left(), 56.7, 2.0);
    EXPECT_LT(first.box.top(), 56.7);
    EXPECT_GT(first.box.bottom(), 56.7);
    EXPECT_TRUE(PrintedPdf::text(pdf).contains(QStringLiteral("Adisyon 42 Çorba")));

    // At 72 dpi one pixel is one point, so the word's box can serve as a pixel rectangle below
    // without scaling.
    const QImage drawn = PrintedPdf::page(pdf, 1, 72, &why);
    ASSERT_FALSE(drawn.isNull()) << why.toStdString();
    EXPECT_LT(drawn.width(), drawn.height());
    // Ink where the words are, none in the page's lower half.
    const auto inked = [&](QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(drawn.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(first.box.toAlignedRect()));
    EXPECT_FALSE(inked(QRect(0, drawn.height() / 2, drawn.width(), drawn.height() / 2)));

    const int job = cups.lastJob(QStringLiteral("Mutfak"));
    ASSERT_GT(job, 0) << cups.toolError().toStdString();
    // The peer can have all the bytes before cupsd marks the job as completed, so the state is
    // waited for.
    EXPECT_TRUE(cups.waitForJobState(QStringLiteral("Mutfak"), job, {QStringLiteral("completed")}));
    EXPECT_EQ(cups.copies(QStringLiteral("Mutfak"), job), 2);
}

TEST(PrivateCups, JobsStayApartAndKeepTheirOrientation)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    AppSocketPeer peer;
    ASSERT_EQ(cups.addQueue(QStringLiteral("Etiket"), peer.deviceUri()), QString());

    struct Case {
        const char* words;
        QPageLayout::Orientation orientation;
        bool wide;
    };
    const Case cases[] = {{"Birinci", QPageLayout::Portrait, false}, {"İkinci", QPageLayout::Landscape, true}};
    for (const Case& c : cases)
        ASSERT_TRUE(printPage(QStringLiteral("Etiket"), QString::fromUtf8(c.words), 1, c.orientation));
    ASSERT_TRUE(peer.waitForJobs(2)) << cups.log().right(3000).toStdString();

    // The IDs come oldest first, so ids, peer.jobs() and cases pair up by index, provided the jobs
    // reach the peer in the order they were printed.
    const QList<int> ids = cups.jobIds(QStringLiteral("Etiket"));
    ASSERT_EQ(ids.size(), 2) << cups.toolError().toStdString();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].words);
        const QByteArray pdf = peer.jobs().at(i);
        EXPECT_TRUE(PrintedPdf::looksWhole(pdf));
        const auto words = PrintedPdf::words(pdf);
        EXPECT_TRUE(hasWord(words, QString::fromUtf8(cases[i].words)));
        // `1 - i` is the other case: for i = 0 the first PDF must not hold the second job's word,
        // which would show two jobs run together.
        EXPECT_FALSE(hasWord(words, QString::fromUtf8(cases[1 - i].words)));
        const QImage drawn = PrintedPdf::page(pdf);
        EXPECT_EQ(drawn.width() > drawn.height(), cases[i].wide);
        EXPECT_EQ(cups.copies(QStringLiteral("Etiket"), ids.at(i)), 1);
        const QString orientation = cups.orientation(QStringLiteral("Etiket"), ids.at(i));
        // Empty passes because a job from Qt may carry landscape=false, for which orientation()
        // returns nothing; the page's shape was already compared above.
        EXPECT_TRUE(orientation.isEmpty() || orientation == (cases[i].wide ? "landscape" : "portrait"))
            << orientation.toStdString();
    }
}

// Jobs sent with lp carry the attributes a program asks for; the fixture reads them back.
TEST(PrivateCups, TheKeptJobTellsItsCopiesAndOrientation)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    AppSocketPeer peer;
    ASSERT_EQ(cups.addQueue(QStringLiteral("Paket"), peer.deviceUri()), QString());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fis.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Fis\n");
    f.close();

    struct Case {
        QStringList options;
        int copies;
        QString orientation;
    };
    // The last two rows reach "landscape" by different branches of orientation(): the third
    // through orientation-requested, the fourth through the plain landscape option.
    const Case cases[] = {
        {{}, 1, QString()},
        {{QStringLiteral("-n"), QStringLiteral("3")}, 3, QString()},
        {{QStringLiteral("-o"), QStringLiteral("orientation-requested=4")}, 1, QStringLiteral("landscape")},
        {{QStringLiteral("-o"), QStringLiteral("landscape")}, 1, QStringLiteral("landscape")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        QProcess lp;
        // lp is given no server here; it inherits CUPS_SERVER from this process, where the
        // fixture's constructor has set it.
        lp.start(QStringLiteral("lp"), QStringList{QStringLiteral("-d"), QStringLiteral("Paket")} + c.options + QStringList{file});
        ASSERT_TRUE(lp.waitForFinished(30000));
        ASSERT_EQ(lp.exitCode(), 0) << lp.readAllStandardError().toStdString();
        // lp returns once the job is queued, so the highest ID belongs to this round.
        const int job = cups.lastJob(QStringLiteral("Paket"));
        ASSERT_GT(job, 0) << cups.toolError().toStdString();
        EXPECT_EQ(cups.copies(QStringLiteral("Paket"), job), c.copies);
        EXPECT_EQ(cups.orientation(QStringLiteral("Paket"), job), c.orientation);
    }
    // The backend sends each job once, whatever its copies.
    ASSERT_TRUE(peer.waitForJobs(4));
    // The queue is raw, so the bytes must equal the file's exactly, and the round that asked for
    // three copies must still hold the text just once.
    for (const QByteArray& job : peer.jobs())
        EXPECT_EQ(job, QByteArray("Fis\n"));
}

// Follows the failure from end to end: refused connection, backend exit 1, abort-job policy, state
// "aborted". printPage() still succeeds, since it only hands the job to the server and does not
// wait for the device.
TEST(PrivateCups, ADeviceNobodyListensOnAbortsTheJob)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    ASSERT_EQ(cups.addQueue(QStringLiteral("Bar"), PrivateCups::deadDeviceUri()), QString());
    ASSERT_TRUE(printPage(QStringLiteral("Bar"), QStringLiteral("Kola")));
    const int job = cups.lastJob(QStringLiteral("Bar"));
    ASSERT_GT(job, 0) << cups.toolError().toStdString();
    EXPECT_TRUE(cups.waitForJobState(QStringLiteral("Bar"), job, {QStringLiteral("aborted")}))
        << cups.jobState(QStringLiteral("Bar"), job).toStdString();
}

TEST(PrivateCups, AQueueThatDoesNotExistCannotBeChosen)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    // No queue was added, so printPage() has to stop at its check of the printer's name, before
    // any painting.
    EXPECT_FALSE(printPage(QStringLiteral("Yok"), QStringLiteral("Kola")));
}

TEST(PrivateCups, NothingListensAfterTheFixtureEnds)
{
    QString server;
    {
        PrivateCups cups;
        ASSERT_TRUE(cups.started()) << cups.error().toStdString();
        server = cups.server();
        EXPECT_EQ(qgetenv("CUPS_SERVER"), server.toUtf8());
    }
    // Holds whether or not the variable was set before the fixture, as an unset one reads as
    // empty.
    EXPECT_NE(qgetenv("CUPS_SERVER"), server.toUtf8());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, server.section(QLatin1Char(':'), 1).toUShort());
    EXPECT_FALSE(probe.waitForConnected(2000));
}
