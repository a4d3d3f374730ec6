// XML from outside the program: the bounded reader, and every reader of service replies and
// profiles under its depth limit.
#include "BoundedXmlReader.h"
#include "ModuleKobiKom.h"
#include "ModuleLocalization.h"
#include "ModuleYemekSepeti.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// `levels` elements <b> one inside the other around `inner`.
QByteArray nested(int levels, const QByteArray& inner = "x")
{
    return QByteArray("<b>").repeated(levels) + inner + QByteArray("</b>").repeated(levels);
}

// Reads a whole document; the deepest level the reader reached.
int readThrough(BoundedXmlReader& r)
{
    int deepest = 0;
    while (!r.atEnd()) {
        r.readNext();
        deepest = std::max(deepest, r.depth());
    }
    return deepest;
}

} // namespace

TEST(BoundedXmlReader, ElementsAreReadToTheLimitAndNoFurther)
{
    constexpr int limit = BoundedXmlReader::kMaxDepth;
    const struct {
        const char* name;
        int levels;
        bool refused;
    } cases[] = {
        {"one level", 1, false},
        {"at the limit", limit, false},
        {"one past the limit", limit + 1, true},
        {"200,000 levels", 200000, true},
    };
    for (const auto& c : cases) {
        BoundedXmlReader r(nested(c.levels));
        const int deepest = readThrough(r);
        EXPECT_EQ(r.tooDeep(), c.refused) << c.name;
        EXPECT_EQ(r.hasError(), c.refused) << c.name << ": " << r.errorString().toStdString();
        EXPECT_LE(deepest, limit) << c.name;
        EXPECT_EQ(BoundedXmlReader::Within_Depth(nested(c.levels)), !c.refused) << c.name;
    }
    // A smaller limit of the caller's; a document that is not well formed passes the depth check.
    BoundedXmlReader small(nested(3), 2);
    readThrough(small);
    EXPECT_TRUE(small.tooDeep());
    EXPECT_TRUE(BoundedXmlReader::Within_Depth("<a><b></a>"));
}

TEST(BoundedXmlReader, ElementTextsAsQtReadsThemWithoutRecursion)
{
    using B = QXmlStreamReader::ReadElementTextBehaviour;
    const struct {
        const char* name;
        QByteArray xml;
        B behaviour;
        QString text;
        bool error;
    } cases[] = {
        {"plain text", "<a>düz metin</a>", QXmlStreamReader::ErrorOnUnexpectedElement, QStringLiteral("düz metin"), false},
        {"entities and CDATA", "<a>1&amp;<![CDATA[<2>]]><!-- not --></a>", QXmlStreamReader::ErrorOnUnexpectedElement,
         QStringLiteral("1&<2>"), false},
        {"children included", "<a>x<b>y<c>z</c></b>w</a>", QXmlStreamReader::IncludeChildElements, QStringLiteral("xyzw"), false},
        {"children skipped", "<a>x<b>y<c>z</c></b>w</a>", QXmlStreamReader::SkipChildElements, QStringLiteral("xw"), false},
        {"a child refused", "<a>x<b>y</b>w</a>", QXmlStreamReader::ErrorOnUnexpectedElement, QStringLiteral("x"), true},
        {"children at the limit", "<a>" + nested(BoundedXmlReader::kMaxDepth - 1) + "</a>",
         QXmlStreamReader::IncludeChildElements, QStringLiteral("x"), false},
        {"200,000 levels of children", "<a>" + nested(200000) + "</a>", QXmlStreamReader::IncludeChildElements,
         QString(), true},
        {"200,000 levels skipped", "<a>" + nested(200000) + "</a>", QXmlStreamReader::SkipChildElements, QString(), true},
    };
    for (const auto& c : cases) {
        BoundedXmlReader r(c.xml);
        ASSERT_TRUE(r.readNextStartElement()) << c.name;
        const QString text = r.readElementText(c.behaviour);
        EXPECT_EQ(r.hasError(), c.error) << c.name;
        if (!c.error) {
            EXPECT_EQ(text, c.text) << c.name;
            EXPECT_TRUE(r.isEndElement()) << c.name;
            EXPECT_EQ(r.depth(), 0) << c.name;
        } else if (!c.text.isEmpty()) {
            EXPECT_EQ(text, c.text) << c.name;
        }
        // Qt's own reader agrees wherever it does not recurse too deep to live.
        if (c.xml.size() < 10000) {
            QXmlStreamReader qt(c.xml);
            qt.readNextStartElement();
            const QString qtText = qt.readElementText(c.behaviour);
            EXPECT_EQ(qt.hasError(), c.error) << c.name;
            if (!c.error)
                EXPECT_EQ(qtText, text) << c.name;
        }
    }
}

TEST(BoundedXmlReader, StartElementsAndSkipsFollowQt)
{
    const QByteArray xml = "<r><a k=\"1\"><x/><y>t</y></a><b/><c>metin<d/></c></r>";
    const auto names = [&](auto& r) {
        QStringList seen;
        r.readNextStartElement();
        while (r.readNextStartElement()) {
            seen << r.name().toString() + r.attributes().value(QLatin1String("k")).toString();
            r.skipCurrentElement();
        }
        return seen;
    };
    BoundedXmlReader bounded(xml);
    QXmlStreamReader qt(xml);
    const QStringList expected{QStringLiteral("a1"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(names(bounded), expected);
    EXPECT_EQ(names(qt), expected);
    EXPECT_FALSE(bounded.hasError());
    EXPECT_EQ(bounded.depth(), 0);
}

TEST(OutsideXml, RepliesAndProfilesNestedTooDeepAreRefused)
{
    using namespace ModuleYemekSepeti;
    const QByteArray deep = nested(100000);
    const QByteArray envelopeHead = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                    "<UpdateOrderResponse xmlns=\"http://tempuri.org/\"><UpdateOrderResult>";
    const QByteArray envelopeTail = "</UpdateOrderResult></UpdateOrderResponse></soap:Body></soap:Envelope>";
    // The same documents with the nesting cut to one level are read.
    const struct {
        const char* name;
        std::function<bool(const QByteArray& inner)> read; // true when the document was taken
    } readers[] = {
        {"platform reply graded",
         [&](const QByteArray& inner) { return Grade_Reply(UpdateOrder, envelopeHead + "OK" + inner + envelopeTail) == kSuccess; }},
        {"platform response element copied",
         [&](const QByteArray& inner) { return !Response_Xml(UpdateOrder, envelopeHead + inner + envelopeTail).isEmpty(); }},
        {"platform order message",
         [](const QByteArray& inner) {
             Platform_Order order;
             return Parse_Order_Message(QString::fromUtf8("<orders><order ID=\"o-1\">" + inner + "</order></orders>"), order,
                                        QDateTime(QDate(2026, 3, 7), QTime(12, 0)))
                 == 1;
         }},
        {"platform order file",
         [](const QByteArray& inner) {
             QTemporaryDir dir;
             const QString path = dir.filePath(QStringLiteral("o.XML"));
             QFile f(path);
             if (!f.open(QIODevice::WriteOnly))
                 return false;
             f.write("<r>&lt;orders&gt;&lt;order ID=\"o-1\"/&gt;&lt;/orders&gt;" + inner + "</r>");
             f.close();
             Client client{Service()};
             return client.Read_Platform_Orders(path) == 1;
         }},
        {"SMS gateway reply",
         [](const QByteArray& inner) {
             return ModuleKobiKom::Parse_SMS_Result(QByteArray(ModuleKobiKom::kReplyDeclaration)
                                                    + "<results><result><status>0" + inner + "</status></result></results>")
                 == 0;
         }},
        {"localization profile",
         [](const QByteArray& inner) {
             return ModuleLocalization::Parse_Localization("<LOCALIZATION><VERSION>1.2</VERSION>" + inner + "</LOCALIZATION>")
                        .status
                 != ModuleLocalization::Load_Status::Not_Loaded;
         }},
    };
    for (const auto& r : readers) {
        EXPECT_TRUE(r.read(nested(1, QByteArray()))) << r.name;
        EXPECT_FALSE(r.read(deep)) << r.name;
    }
}
