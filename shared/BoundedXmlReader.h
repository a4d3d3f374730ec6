#pragma once

#include <QByteArray>
#include "XmlAttributeScan.h"

#include <QByteArrayView>
#include <QStringView>
#include <QXmlStreamReader>

class QIODevice;

// The stream reader for XML from outside the program. It refuses elements nested deeper than
// `maxDepth` (the reader keeps a stack entry per open element, and Qt's own
// readElementText(IncludeChildElements) recurses once per level, so a deep file overflows the
// stack), and it reads element texts without recursion. It refuses a document with a start tag
// of more than kMaxAttributes attributes before reading any of it: Qt compares each attribute
// of a tag with every one before it, so one tag of n attributes costs n² and holds the thread
// (100,000 attributes take a minute); a device is read in pieces, each scanned (XmlAttributeScan)
// before the reader gets it. A refusal is the reader's custom error: hasError() holds and
// tooDeep() or tooManyAttributes() says why. Inherited privately so that every read goes
// through the counting calls below. Used on the caller's thread; the device stays the caller's.
class BoundedXmlReader : private QXmlStreamReader
{
public:
    // Deeper than any document the programs read (print templates nest five deep, workbook
    // parts and service replies about ten).
    static constexpr int kMaxDepth = 64;
    // Far above any tag the programs read (a workbook's <row> carries under ten).
    static constexpr int kMaxAttributes = 256;

    explicit BoundedXmlReader(QIODevice* device, int maxDepth = kMaxDepth);
    explicit BoundedXmlReader(const QByteArray& data, int maxDepth = kMaxDepth);
    explicit BoundedXmlReader(const QString& data, int maxDepth = kMaxDepth);

    // As QXmlStreamReader's, counting the open elements.
    TokenType readNext();
    bool readNextStartElement();
    void skipCurrentElement();
    // As QXmlStreamReader's, with child elements read in a loop rather than by recursion.
    QString readElementText(ReadElementTextBehaviour behaviour = ErrorOnUnexpectedElement);

    int depth() const { return m_depth; }
    bool tooDeep() const { return m_tooDeep; }
    bool tooManyAttributes() const { return m_tooManyAttributes; }
    // The reader itself, for calls that only look at the current token (QXmlStreamWriter::writeCurrentToken).
    const QXmlStreamReader& stream() const { return *this; }

    // Whether a whole document stays within `maxDepth` and kMaxAttributes; for data that another
    // parser (QDomDocument, itself built on this reader) reads afterwards. A document that is not
    // well formed passes here.
    static bool Within_Limits(const QByteArray& data, int maxDepth = kMaxDepth);

    // Whether no start tag of the text carries more than `maxAttributes` attributes
    // (XmlAttributeScan over the whole text).
    static bool Within_Attributes(QByteArrayView data, int maxAttributes = kMaxAttributes);
    static bool Within_Attributes(QStringView data, int maxAttributes = kMaxAttributes);

    using QXmlStreamReader::addData;
    using QXmlStreamReader::atEnd;
    using QXmlStreamReader::attributes;
    using QXmlStreamReader::columnNumber;
    using QXmlStreamReader::error;
    using QXmlStreamReader::errorString;
    using QXmlStreamReader::hasError;
    using QXmlStreamReader::isCDATA;
    using QXmlStreamReader::isCharacters;
    using QXmlStreamReader::isEndDocument;
    using QXmlStreamReader::isEndElement;
    using QXmlStreamReader::isStartElement;
    using QXmlStreamReader::isWhitespace;
    using QXmlStreamReader::lineNumber;
    using QXmlStreamReader::name;
    using QXmlStreamReader::namespaceUri;
    using QXmlStreamReader::qualifiedName;
    using QXmlStreamReader::raiseError;
    using QXmlStreamReader::setEntityExpansionLimit;
    using QXmlStreamReader::text;
    using QXmlStreamReader::tokenType;

private:
    // Hands the text to the reader, or refuses it when a tag carries too many attributes.
    template <class Text>
    bool take(const Text& data);
    // QXmlStreamReader's readNext, fed from the device as it asks for more.
    TokenType readBase();

    int m_maxDepth;
    QIODevice* m_device = nullptr;
    XmlAttributeScan m_scan;
    int m_depth = 0;
    bool m_tooDeep = false;
    bool m_tooManyAttributes = false;
};
