#pragma once

#include <QByteArrayView>
#include <QStringView>

// Counts the attributes of every start tag in XML text given piece by piece, in one pass that
// builds nothing, so that a tag with too many of them is refused before a reader parses it (Qt's
// reader compares each attribute with every one before it: n attributes cost n²). Comments,
// CDATA sections, processing instructions and the document type declaration, with its internal
// subset, are stepped over; a tag may end in a later piece. Text that is not well formed gets
// some count and is refused or passed; the reader refuses it afterwards. Bytes in any encoding
// whose markup characters are ASCII (UTF-8, ISO-8859-9, Windows-1254), or UTF-16 text.
// A plain value; used on one thread.
class XmlAttributeScan
{
public:
    explicit XmlAttributeScan(int maxAttributes) : m_max(maxAttributes) {}

    // Scans the next piece; false once a tag has carried more than `maxAttributes` attributes
    // (the scan then stays refused and reads nothing more).
    bool feed(QByteArrayView piece);
    bool feed(QStringView piece);
    bool within() const { return !m_refused; }

private:
    enum class State {
        Text,
        Open,        // after "<"
        Bang,        // after "<!", matching "<!--" or "<![CDATA["
        Comment,     // until "-->"
        CData,       // until "]]>"
        Instruction, // until "?>"
        EndTag,      // until ">"
        Declaration, // "<!DOCTYPE" and the like, until its ">"
        StartTag,    // counting "=" outside quoted values until ">"
    };
    // Within a declaration's internal subset.
    enum class Subset { Outside, Inside, Open, Bang, Comment, Instruction };

    template <class View>
    bool scan(View piece);
    void step(char16_t c);
    void declaration(char16_t c);
    // Steps through the end of a comment ("-->"), a CDATA section ("]]>") or a processing
    // instruction ("?>"): true at the ">" that follows `needed` of `mark`.
    bool closes(char16_t c, char16_t mark, int needed);

    int m_max;
    bool m_refused = false;
    State m_state = State::Text;
    Subset m_subset = Subset::Outside;
    int m_matched = 0;     // characters of "<!--" or "<![CDATA[" seen so far
    int m_run = 0;         // closing characters seen in a row ("-" of "-->", "]" of "]]>", "?")
    char16_t m_quote = 0;  // the open quote in a tag or a declaration
    int m_count = 0;       // attributes of the current start tag
};
