// XML from outside the program: the bounded reader, and every reader of service replies and
// profiles under its depth and attribute limits.
#include "BoundedXmlReader.h"
#include "ModuleKobiKom.h"
#include "ModuleLocalization.h"
#include "ModuleYemekSepeti.h"
#include "XmlAttributeScan.h"

#include <QBuffer>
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

// One element <a> with `count` attributes, around `inner`.
QByteArray withAttributes(int count, const QByteArray& inner = "x")
{
    QByteArray xml = "<a";
    xml.reserve(count * 14 + 16);
    for (int i = 0; i < count; ++i)
        xml += " n" + QByteArray::number(i) + "=\"v\"";
    return xml + ">" + inner + "</a>";
}

} // namespace

// A start tag with very many attributes would hold Qt's reader for a time that grows with the
// square of their count: refused before any of it is read, by one pass over the text.
TEST(BoundedXmlReader, ElementsWithTooManyAttributesAreRefusedBeforeReading)
{
    constexpr int limit = BoundedXmlReader::kMaxAttributes;
    const QByteArray flood = " n=\"v\"";
    const struct {
        const char* name;
        QByteArray xml;
        bool refused;
    } cases[] = {
        {"one attribute", withAttributes(1), false},
        {"at the limit", withAttributes(limit), false},
        {"one past the limit", withAttributes(limit + 1), true},
        {"200,000 attributes", withAttributes(200000), true},
        {"200,000 in a child", "<r><b/>" + withAttributes(200000) + "</r>", true},
        {"the limit on each of two elements", "<r>" + withAttributes(limit) + withAttributes(limit) + "</r>", false},
        // "=" in quoted values, comments, CDATA, processing instructions and text is no attribute.
        {"in values", "<a k=\"" + QByteArray("=").repeated(100000) + "\" j='" + QByteArray("=\"").repeated(1000) + "'/>",
         false},
        {"in a comment", "<r><!--<a" + flood.repeated(1000) + "--></r>", false},
        {"in CDATA", "<r><![CDATA[<a" + flood.repeated(1000) + "]]></r>", false},
        {"in a processing instruction", "<?p <a" + flood.repeated(1000) + "?><r/>", false},
        {"in text", "<r>" + QByteArray("=").repeated(100000) + "</r>", false},
        {"in a declaration", "<!DOCTYPE r [<!ENTITY e \"<a" + flood.repeated(1000) + "\">]><r/>", false},
        // A quote in the declaration's comment does not hide what follows.
        {"after a comment with a quote", "<!DOCTYPE r [<!-- don't -->]>" + withAttributes(200000), true},
        {"after a subset with quotes and comments",
         "<!DOCTYPE r [<!ENTITY a '\"'><!-- \" --><?p ' ?>]><!-- ' -->" + withAttributes(limit + 1), true},
        {"after an end tag", "<r></r x>" + withAttributes(200000), true},
    };
    for (const auto& c : cases) {
        BoundedXmlReader r(c.xml);
        readThrough(r);
        EXPECT_EQ(r.tooManyAttributes(), c.refused) << c.name;
        EXPECT_FALSE(r.tooDeep()) << c.name;
        if (c.refused)
            EXPECT_TRUE(r.hasError()) << c.name;
        EXPECT_EQ(BoundedXmlReader::Within_Attributes(QByteArrayView(c.xml)), !c.refused) << c.name;
        EXPECT_EQ(BoundedXmlReader::Within_Attributes(QString::fromUtf8(c.xml)), !c.refused) << c.name;
        EXPECT_EQ(BoundedXmlReader::Within_Limits(c.xml), !c.refused) << c.name;
        // Refused from text before any of it is read, and from a device piece by piece.
        BoundedXmlReader fromText(QString::fromUtf8(c.xml));
        EXPECT_EQ(fromText.tooManyAttributes(), c.refused) << c.name;
        if (c.refused)
            EXPECT_EQ(fromText.readNext(), QXmlStreamReader::Invalid) << c.name;
        QBuffer buffer;
        buffer.setData(c.xml);
        buffer.open(QIODevice::ReadOnly);
        BoundedXmlReader fromDevice(&buffer);
        readThrough(fromDevice);
        EXPECT_EQ(fromDevice.tooManyAttributes(), c.refused) << c.name;
        EXPECT_EQ(fromDevice.hasError(), r.hasError()) << c.name;
    }
    // Below the limit the attributes read as Qt reads them.
    BoundedXmlReader r(withAttributes(limit));
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.attributes().size(), limit);
    EXPECT_EQ(r.attributes().value(QLatin1String("n255")), QLatin1String("v"));
    // Fed one character at a time, the scan counts as over the whole text: a tag, a comment or
    // a declaration may end in a later piece.
    for (const auto& c : cases) {
        if (c.xml.size() > 200000)
            continue;
        XmlAttributeScan scan(limit);
        for (const char ch : c.xml)
            scan.feed(QByteArrayView(&ch, 1));
        EXPECT_EQ(scan.within(), !c.refused) << c.name << " in pieces";
    }
    // A caller's own limit.
    EXPECT_FALSE(BoundedXmlReader::Within_Attributes(QByteArrayView("<a x='1' y='2'/>"), 1));
}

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
        EXPECT_EQ(BoundedXmlReader::Within_Limits(nested(c.levels)), !c.refused) << c.name;
    }
    // A smaller limit of the caller's; a document that is not well formed passes the depth check.
    BoundedXmlReader small(nested(3), 2);
    readThrough(small);
    EXPECT_TRUE(small.tooDeep());
    EXPECT_TRUE(BoundedXmlReader::Within_Limits("<a><b></a>"));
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

TEST(OutsideXml, RepliesAndProfilesNestedTooDeepOrWithTooManyAttributesAreRefused)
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
    // An element with 200,000 attributes is refused as fast as the deep one.
    const QByteArray flooded = withAttributes(200000, QByteArray());
    for (const auto& r : readers) {
        EXPECT_TRUE(r.read(nested(1, QByteArray()))) << r.name;
        EXPECT_TRUE(r.read(withAttributes(3, QByteArray()))) << r.name;
        EXPECT_FALSE(r.read(deep)) << r.name;
        EXPECT_FALSE(r.read(flooded)) << r.name;
    }
}
