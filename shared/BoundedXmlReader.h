#pragma once

#include <QByteArray>
#include <QXmlStreamReader>

class QIODevice;

// The stream reader for XML from outside the program. It refuses elements nested deeper than
// `maxDepth` (the reader keeps a stack entry per open element, and Qt's own
// readElementText(IncludeChildElements) recurses once per level, so a deep file overflows the
// stack), and it reads element texts without recursion. A refusal is the reader's custom
// error: hasError() holds and tooDeep() says why. Inherited privately so that every read goes
// through the counting calls below. Used on the caller's thread.
class BoundedXmlReader : private QXmlStreamReader
{
public:
    // Deeper than any document the programs read (print templates nest five deep, workbook
    // parts and service replies about ten).
    static constexpr int kMaxDepth = 64;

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
    // The reader itself, for calls that only look at the current token (QXmlStreamWriter::writeCurrentToken).
    const QXmlStreamReader& stream() const { return *this; }

    // Whether a whole document stays within `maxDepth`; for data that another parser
    // (QDomDocument) reads afterwards. A document that is not well formed passes here.
    static bool Within_Depth(const QByteArray& data, int maxDepth = kMaxDepth);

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
    int m_maxDepth;
    int m_depth = 0;
    bool m_tooDeep = false;
};
