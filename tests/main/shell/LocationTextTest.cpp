/*
 * Checks the location field: how its text is read as a position, how the address of the map page
 * is built, and which clipboard texts are accepted as the page's answer. The logic tests need no
 * window. The widget tests run a shell script in place of the browser: Open_Map starts it with the
 * page's address, waits for it to end and then takes the position from the clipboard. Parse is
 * lenient with typed text, while Accept_Picked_Position is strict, because its result replaces the
 * text.
 */
#include "AppContext.h"
#include "ModuleGeneral.h"
#include "TypeText.h"
#include "UCLocationText.h"
#include "UCLocationTextLogic.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Logic = UCLocationTextLogic;

struct ParseCase {
    QString text;
    double lat;
    double lon;
};

TEST(LocationTextLogic, ParsesTheNumbersAroundTheFirstComma)
{
    // Each side gives the number it starts with, or 0, so "12x" is 12 and "abc" is 0. Without a
    // comma both are 0. At most 100 characters after the comma are read: 99 zeros and a 5 just fit
    // and give 5, while after 100 zeros the 7 is the 101st character and is lost.
    const ParseCase cases[] = {
        {QStringLiteral("41.0082, 28.9784"), 41.0082, 28.9784},
        {QStringLiteral("41,0082"), 41, 82}, // a regional decimal comma splits the number
        {QStringLiteral(" 41.5 , -28.25 "), 41.5, -28.25},
        {QStringLiteral("41.0082"), 0, 0},
        {QString(), 0, 0},
        {QStringLiteral("abc, 12x"), 0, 12},
        {QStringLiteral("41.0082, 28.9784, 5"), 41.0082, 28.9784},
        {QStringLiteral("1e2, 3"), 100, 3},
        {QStringLiteral("1,") + QString(99, u'0') + u'5', 1, 5},
        {QStringLiteral("1,") + QString(100, u'0') + u'7', 1, 0}, // 100 characters after the comma
    };
    for (const ParseCase& c : cases) {
        const Logic::Position p = Logic::Parse(c.text);
        EXPECT_DOUBLE_EQ(p.lat, c.lat) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(p.lon, c.lon) << c.text.toStdString();
    }
}

struct AddressCase {
    QString text;
    QString query;
};

TEST(LocationTextLogic, TheMapAddressCentresOnThePositionOrTheConfiguredCentre)
{
    Logic::Map_Settings settings;
    // The space in the folder has to appear as %20 in the address.
    settings.Temp_Folder = QStringLiteral("/tmp/o r/");
    // The address carries 15 significant digits, so this value ends in 0132 there instead of
    // 013225.
    settings.Central_Latitude = 39.965934273013225;
    settings.Central_Longitude = 32.81219939176283;
    const QString centre = QStringLiteral("tlat=39.9659342730132&tlon=32.8121993917628");
    // A latitude or longitude that parses to 0 counts as no position, so "0, 28.97" falls back to
    // the centre. Otherwise the typed text itself is sent, trimmed but not reformatted: "41,0082"
    // gives tlon=0082 and not 82.
    const AddressCase cases[] = {
        {QStringLiteral("41.0082, 28.9784"), QStringLiteral("tlat=41.0082&tlon=28.9784")},
        {QStringLiteral("  41.1 , 29.2 "), QStringLiteral("tlat=41.1&tlon=29.2")},
        {QStringLiteral("41,0082"), QStringLiteral("tlat=41&tlon=0082")},
        {QStringLiteral("0, 28.97"), centre},
        {QStringLiteral("41.2, abc"), centre},
        {QStringLiteral("41.2"), centre},
        {QString(), centre},
        // Typed text stays one value of its key.
        {QStringLiteral("41.1&capt=x#, 29"), QStringLiteral("tlat=41.1%26capt%3Dx%23&tlon=29")},
    };
    // The random part is passed in as 0.25, which makes the whole address predictable.
    for (const AddressCase& c : cases)
        EXPECT_EQ(Logic::Map_Address(c.text, QStringLiteral("KONUM"), settings, 0.25),
                  QStringLiteral("file:///tmp/o%20r/single-location.html?") + c.query
                      + QStringLiteral("&capt=KONUM&select=1&theRnd=0.25"))
            << c.text.toStdString();
}

TEST(LocationTextLogic, TheCaptionReachesThePageEncoded)
{
    Logic logic;
    EXPECT_EQ(logic.mapCaption(), QStringLiteral("KONUM"));
    logic.setMapCaption(QStringLiteral("Teslim Noktası"));
    // The caption is encoded when it is set, and the getter returns the encoded form. The address
    // has to use it as it is; encoding it again would turn %20 into %2520.
    EXPECT_EQ(logic.mapCaption(), QStringLiteral("Teslim%20Noktas%C4%B1"));
    logic.setText(QStringLiteral("41.5, 29.5"));
    Logic::Map_Settings settings;
    settings.Temp_Folder = QStringLiteral("/tmp/t/");
    EXPECT_TRUE(logic.Map_Address(settings, 0.5).contains(QStringLiteral("&capt=Teslim%20Noktas%C4%B1&select=1&")));
    EXPECT_DOUBLE_EQ(logic.Lat(), 41.5);
    EXPECT_DOUBLE_EQ(logic.Lon(), 29.5);
}

TEST(LocationTextLogic, OnlyAPositionInRangeIsTakenFromTheClipboard)
{
    // The limits 90 and -180 themselves are allowed, and so is a plus sign. The text comes back
    // trimmed but otherwise unchanged, so trailing zeros and a missing space stay. "0, 0" is
    // accepted here, although the map address treats it as no position.
    const QString accepted[] = {
        QStringLiteral("41.008200, 28.978400"),
        QStringLiteral("41.0082,28.9784"),
        QStringLiteral(" -33.5 , 151.25 "),
        QStringLiteral("90, -180"),
        QStringLiteral("+41, +29"),
        QStringLiteral("0, 0"),
    };
    for (const QString& text : accepted)
        EXPECT_EQ(Logic::Accept_Picked_Position(text), text.trimmed()) << text.toStdString();
    // Some of these would pass Parse: it reads "41,0082" as 41 and 82, and it takes exponents and
    // ignores a third number. Here the whole text must be two plain decimal numbers within range.
    const QString refused[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("41.0082"),
        QStringLiteral("41,0082"),
        QStringLiteral("90.5, 0"),
        QStringLiteral("0, 180.0001"),
        QStringLiteral("-91, 0"),
        QStringLiteral("41.0; 29.0"),
        QStringLiteral("41.0 29.0"),
        QStringLiteral("41.0, 29.0, 3"),
        QStringLiteral("1e1, 2"),
        QStringLiteral("41,5, 29,5"),
        QStringLiteral("41.0082, 28.9784\nrm -rf /"),
        QStringLiteral("٤١, ٢٩"),
        QStringLiteral("https://example.invalid/?q=41,29"),
        QStringLiteral("41.") + QString(120, u'1') + QStringLiteral(", 29"),
    };
    for (const QString& text : refused)
        EXPECT_FALSE(Logic::Accept_Picked_Position(text).has_value()) << text.toStdString();
}

TEST(LocationTextLogic, TheShippedMapPageTakesTheKey)
{
    QTemporaryDir dir;
    AppContext ctx;
    ctx.Program_Folder = dir.path();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("tmp")));
    // The trailing slash is needed, because file names are appended to Temp_Folder directly.
    ctx.Temp_Folder = dir.filePath(QStringLiteral("tmp/"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SHIPPED_MAP_PAGE), dir.filePath(QStringLiteral("single-location.html"))));
    ModuleGeneral::Prepare_Map_Page(ctx, QStringLiteral("KEY-1"));
    QFile out(ctx.Temp_Folder + QStringLiteral("single-location.html"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(out.readAll());
    // Exactly one script address may remain, so the key is put into the existing one and not into
    // a second copy.
    EXPECT_EQ(page.count(QStringLiteral("maps.googleapis.com/maps/api/js?key=")), 1);
    EXPECT_TRUE(page.contains(QStringLiteral("maps/api/js?key=KEY-1&callback=initMap")));
    // These are the parameter names that Map_Address writes; renaming one in the page or in the
    // logic alone would break the link between them.
    for (const char* key : {"'tlat'", "'tlon'", "'capt'", "'select'"})
        EXPECT_TRUE(page.contains(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(page.contains(QStringLiteral("Konumu seçmek için haritaya tıklayın")));
}

// A browser stand-in: notes its argument, then waits until the test lets it end.
class LocationTextWidget : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        browser = dir.filePath(QStringLiteral("browser"));
        QFile f(browser);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its first argument to "seen" and then polls for the file "go", at most
        // 600 times 0.05 seconds, about half a minute, so a failed test cannot leave it running
        // for good. It removes "go" at the end, so that the next run waits again.
        f.write("#!/bin/sh\n"
                "d=$(dirname \"$0\")\n"
                "echo \"$1\" > \"$d/seen\"\n"
                "n=0\n"
                "while [ ! -e \"$d/go\" ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"
                "rm -f \"$d/go\"\n");
        // Closing writes the buffered script out; it has to be complete before the box starts it.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Logic::Map_Settings settings;
        settings.Temp_Folder = dir.path() + u'/';
        // The box starts without a text, so the first map address shows this centre.
        settings.Central_Latitude = 39.5;
        settings.Central_Longitude = 32.5;
        box.setMapSettings(settings);
        box.setBrowsers({browser});
        box.setMessageHandler([this](const QString& text) { messages << text; });
        box.resize(240, 23);
    }
    // Runs the map button; while the browser runs, the page's answer lands on the clipboard.
    bool pick(const QString& answer)
    {
        // If the box did not clear the clipboard before it starts the browser, this valid position
        // would be taken as the answer.
        QGuiApplication::clipboard()->setText(QStringLiteral("41.9, 29.9")); // an old text
        // Fires while Open_Map waits for the browser, thus after the clipboard was cleared. A null
        // answer leaves the clipboard alone, like a page closed without a pick. The answer is set
        // before "go" appears, so it is there when the browser ends.
        QTimer::singleShot(0, [this, answer] {
            if (!answer.isNull())
                QGuiApplication::clipboard()->setText(answer);
            QFile go(dir.filePath(QStringLiteral("go")));
            go.open(QIODevice::WriteOnly);
        });
        return box.Open_Map();
    }
    // The argument of the last browser run, without the line end that echo adds; empty if the
    // browser has not run.
    QString seen()
    {
        QFile f(dir.filePath(QStringLiteral("seen")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // Declared before the box, so the folder with the script is removed only after the box is
    // gone.
    QTemporaryDir dir;
    QString browser;
    UCLocationText box;
    QStringList messages;
};

TEST_F(LocationTextWidget, TheMapAnswerReplacesTheTextOnlyWhenItIsAPosition)
{
    QSignalSpy changed(&box, &UCLocationText::LocationChanged);
    ASSERT_TRUE(pick(QStringLiteral("41.008200, 28.978400")));
    // The random number differs from run to run, so the expected text borrows it from the seen
    // address; only the part before it is really compared.
    EXPECT_EQ(seen(), QStringLiteral("--app=file://") + dir.path()
                          + QStringLiteral("/single-location.html?tlat=39.5&tlon=32.5&capt=KONUM&select=1&theRnd=")
                          + seen().section(QStringLiteral("theRnd="), 1));
    EXPECT_EQ(box.Text(), QStringLiteral("41.008200, 28.978400"));
    // Asserted, because last() must not be called on an empty list.
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_DOUBLE_EQ(changed.last()[0].toDouble(), 41.0082);
    EXPECT_DOUBLE_EQ(changed.last()[1].toDouble(), 28.9784);

    // Closed without a pick: the cleared clipboard keeps the text; so does a foreign text.
    ASSERT_TRUE(pick(QString()));
    // The accepted text goes out as it stands, with its trailing zeros.
    EXPECT_TRUE(seen().contains(QStringLiteral("?tlat=41.008200&tlon=28.978400&")));
    EXPECT_EQ(box.Text(), QStringLiteral("41.008200, 28.978400"));
    ASSERT_TRUE(pick(QStringLiteral("rm -rf /")));
    EXPECT_EQ(box.Text(), QStringLiteral("41.008200, 28.978400"));
    // Well formed, but the latitude is beyond 90. A refused answer keeps the text and shows no
    // message.
    ASSERT_TRUE(pick(QStringLiteral("95, 10")));
    EXPECT_EQ(box.Text(), QStringLiteral("41.008200, 28.978400"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LocationTextWidget, AMissingBrowserIsNamedAndTheTextStays)
{
    box.setText(QStringLiteral("41.1, 29.1"));
    // One full path and one bare name, neither of which exists. The message comes once, not for
    // each candidate.
    box.setBrowsers({dir.filePath(QStringLiteral("no-such-browser")), QStringLiteral("no-such-browser-here")});
    EXPECT_FALSE(box.Open_Map());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Chrome web tarayıcısı yüklü değil.")});
    EXPECT_EQ(box.Text(), QStringLiteral("41.1, 29.1"));
}

TEST_F(LocationTextWidget, TypedAndSetTextsAreParsedAndReported)
{
    QSignalSpy changed(&box, &UCLocationText::LocationChanged);
    box.show();
    Type_Text(box.textBox(), QStringLiteral("41.0082, 28.9784"));
    // The text has 16 characters, and each typed one raises the signal.
    EXPECT_EQ(changed.count(), 16);
    EXPECT_DOUBLE_EQ(box.Lat(), 41.0082);
    EXPECT_DOUBLE_EQ(box.Lon(), 28.9784);
    box.setText(QStringLiteral("41,0082"));
    EXPECT_DOUBLE_EQ(changed.last()[0].toDouble(), 41);
    EXPECT_DOUBLE_EQ(changed.last()[1].toDouble(), 82);
    box.setText(QStringLiteral("yok"));
    EXPECT_DOUBLE_EQ(changed.last()[0].toDouble(), 0);
    EXPECT_DOUBLE_EQ(changed.last()[1].toDouble(), 0);
    // The edit field leaves 27 pixels of the box's width free.
    EXPECT_EQ(box.textBox()->width(), box.width() - 27);
}

} // namespace
