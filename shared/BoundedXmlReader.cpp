/*
 * Streams XML through Qt's reader under two limits, attributes per start tag and nesting depth.
 * The constructors and the device loop pass text through take(), which scans it before Qt sees it;
 * readBase() asks for further pieces as the parser runs dry, and readNext() counts open elements
 * on top of that. The other reading calls go through readNext(), so the depth count stays right.
 * Either refusal sets its flag and raises an error.
 */
#include "BoundedXmlReader.h"

#include <QIODevice>

namespace {

const QString kTooManyAttributes = QStringLiteral("an element with more than %1 attributes");

// A device is read in pieces of this size, each scanned before the reader gets it.
constexpr qint64 kPieceBytes = 64 * 1024;

} // namespace

BoundedXmlReader::BoundedXmlReader(QIODevice* device, int maxDepth)
    : m_maxDepth(maxDepth), m_device(device), m_scan(kMaxAttributes)
{
}

BoundedXmlReader::BoundedXmlReader(const QByteArray& data, int maxDepth) : m_maxDepth(maxDepth), m_scan(kMaxAttributes)
{
    take(data);
}

BoundedXmlReader::BoundedXmlReader(const QString& data, int maxDepth) : m_maxDepth(maxDepth), m_scan(kMaxAttributes)
{
    take(data);
}

template <class Text>
bool BoundedXmlReader::take(const Text& data)
{
    if (!m_scan.feed(data)) {
        m_tooManyAttributes = true;
        // Without the device readBase() fetches no further piece, so nothing after the refused one
        // is read.
        m_device = nullptr;
        raiseError(kTooManyAttributes.arg(kMaxAttributes));
        return false;
    }
    addData(data);
    return true;
}

bool BoundedXmlReader::Within_Attributes(QByteArrayView data, int maxAttributes)
{
    return XmlAttributeScan(maxAttributes).feed(data);
}

bool BoundedXmlReader::Within_Attributes(QStringView data, int maxAttributes)
{
    return XmlAttributeScan(maxAttributes).feed(data);
}

QXmlStreamReader::TokenType BoundedXmlReader::readBase()
{
    for (;;) {
        // Running out of data is the one error Qt recovers from: after addData() the next
        // readNext() resumes where it stopped. A device reader starts empty, so its first piece
        // also arrives this way.
        const TokenType token = QXmlStreamReader::readNext();
        // The reader waits for more: the next piece of the device, once scanned.
        if (token != Invalid || error() != PrematureEndOfDocumentError || !m_device || m_device->atEnd())
            return token;
        const QByteArray piece = m_device->read(kPieceBytes);
        if (piece.isEmpty())
            return token;
        if (!take(piece))
            return Invalid;
    }
}

QXmlStreamReader::TokenType BoundedXmlReader::readNext()
{
    const TokenType token = readBase();
    if (token == StartElement) {
        // Tested before counting, so m_depth stays within the limit: with 64, the 65th nested
        // start tag is refused.
        if (m_depth >= m_maxDepth) {
            m_tooDeep = true;
            raiseError(QStringLiteral("elements nested deeper than %1 levels").arg(m_maxDepth));
            return Invalid;
        }
        ++m_depth;
    } else if (token == EndElement) {
        --m_depth;
    }
    return token;
}

bool BoundedXmlReader::readNextStartElement()
{
    for (;;) {
        switch (readNext()) {
        case StartElement: return true;
        case EndElement:
        case EndDocument:
        case Invalid:
        case NoToken: return false;
        default: break;
        }
    }
}

void BoundedXmlReader::skipCurrentElement()
{
    // Starts at 1 for the element already open. From <a> in <a><b/></a> the count goes 2, 1, 0 and
    // stops on </a>.
    for (int open = 1; open > 0;) {
        const TokenType token = readNext();
        if (token == Invalid || token == NoToken)
            return;
        if (token == EndElement)
            --open;
        else if (token == StartElement)
            ++open;
    }
}

QString BoundedXmlReader::readElementText(ReadElementTextBehaviour behaviour)
{
    QString result;
    if (!isStartElement())
        return result;
    // Counts included children still open. For <a>x<b>y</b>z</a>, including children gives "xyz"
    // and skipping them gives "xz".
    for (int open = 0;;) {
        switch (readNext()) {
        case Characters:
        case EntityReference: result += text(); break;
        case EndElement:
            if (open == 0)
                return result;
            --open;
            break;
        case StartElement:
            if (behaviour == IncludeChildElements) {
                ++open;
            } else if (behaviour == SkipChildElements) {
                // Consumes the child's end tag too, so `open` must not change here.
                skipCurrentElement();
            } else {
                raiseError(QStringLiteral("Expected character data."));
                return result;
            }
            break;
        case Comment:
        case ProcessingInstruction: break;
        default: return result; // the end of the data or an error
        }
    }
}

bool BoundedXmlReader::Within_Limits(const QByteArray& data, int maxDepth)
{
    BoundedXmlReader reader(data, maxDepth);
    // atEnd() also holds after an error, so a refusal ends the loop.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.tooDeep() && !reader.tooManyAttributes();
}
