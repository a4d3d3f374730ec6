#include "BoundedXmlReader.h"

BoundedXmlReader::BoundedXmlReader(QIODevice* device, int maxDepth) : QXmlStreamReader(device), m_maxDepth(maxDepth)
{
}

BoundedXmlReader::BoundedXmlReader(const QByteArray& data, int maxDepth) : QXmlStreamReader(data), m_maxDepth(maxDepth)
{
}

BoundedXmlReader::BoundedXmlReader(const QString& data, int maxDepth) : QXmlStreamReader(data), m_maxDepth(maxDepth)
{
}

QXmlStreamReader::TokenType BoundedXmlReader::readNext()
{
    const TokenType token = QXmlStreamReader::readNext();
    if (token == StartElement) {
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

bool BoundedXmlReader::Within_Depth(const QByteArray& data, int maxDepth)
{
    BoundedXmlReader reader(data, maxDepth);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.tooDeep();
}
