/*
 * Walks XML text one UTF-16 unit or byte at a time and counts "=" signs outside quotes in each
 * start tag, refusing once a tag has more than the limit. Both feeds run the same scan loop, which
 * hands each character to step(). All progress lives in members, so markup may be cut anywhere
 * between two pieces. Pieces must therefore arrive in document order, on one object per document.
 */
#include "XmlAttributeScan.h"

namespace {

// The cast through uchar keeps a byte above 0x7F from being sign-extended: 0xE7 becomes 0x00E7,
// not 0xFFE7.
char16_t unit(char c) { return char16_t(uchar(c)); }
char16_t unit(QChar c) { return c.unicode(); }

constexpr char16_t kComment[] = u"<!--";
constexpr char16_t kCData[] = u"<![CDATA[";

} // namespace

bool XmlAttributeScan::feed(QByteArrayView piece)
{
    return scan(piece);
}

bool XmlAttributeScan::feed(QStringView piece)
{
    return scan(piece);
}

template <class View>
bool XmlAttributeScan::scan(View piece)
{
    for (qsizetype i = 0; i < piece.size() && !m_refused; ++i)
        step(unit(piece[i]));
    return !m_refused;
}

void XmlAttributeScan::step(char16_t c)
{
    switch (m_state) {
    case State::Text:
        if (c == u'<')
            m_state = State::Open;
        return;
    case State::Open:
        if (c == u'!') {
            m_state = State::Bang;
            // The "<!" just read is the shared start of both patterns, so matching goes on at
            // index 2.
            m_matched = 2;
        } else if (c == u'?') {
            m_state = State::Instruction;
            m_run = 0;
        } else if (c == u'/') {
            m_state = State::EndTag;
        } else {
            m_state = State::StartTag;
            m_count = 0;
            m_quote = 0;
            // The character after "<" is stepped again as part of the tag, so a ">" there ends the
            // tag at once.
            step(c);
        }
        return;
    case State::Bang: {
        // 4 and 9 are the lengths of the two patterns; the third character, "-" or "[", already
        // decides between them.
        const bool comment = m_matched < 4 && kComment[m_matched] == c;
        const bool cdata = m_matched < 9 && kCData[m_matched] == c;
        if (!comment && !cdata) {
            m_state = State::Declaration;
            m_subset = Subset::Outside;
            m_quote = 0;
            // The mismatching character belongs to the declaration and may be a quote, "[" or ">",
            // so it is not dropped.
            declaration(c);
            return;
        }
        ++m_matched;
        m_run = 0;
        if (comment && m_matched == 4)
            m_state = State::Comment;
        else if (cdata && m_matched == 9)
            m_state = State::CData;
        return;
    }
    case State::Comment:
        if (closes(c, u'-', 2))
            m_state = State::Text;
        return;
    case State::CData:
        if (closes(c, u']', 2))
            m_state = State::Text;
        return;
    case State::Instruction:
        if (closes(c, u'?', 1))
            m_state = State::Text;
        return;
    case State::EndTag:
        if (c == u'>')
            m_state = State::Text;
        return;
    case State::Declaration: declaration(c); return;
    case State::StartTag:
        // An attribute is a name, "=" and a quoted value, and a value holds no "<".
        if (m_quote) {
            if (c == m_quote)
                m_quote = 0;
        } else if (c == u'"' || c == u'\'') {
            m_quote = c;
        } else if (c == u'=') {
            // With a limit of 2, the third "=" of one tag refuses.
            if (++m_count > m_max)
                m_refused = true;
        } else if (c == u'>') {
            m_state = State::Text;
        } else if (c == u'<') {
            m_state = State::Open; // not well formed; the reader stops there
        }
        return;
    }
}

bool XmlAttributeScan::closes(char16_t c, char16_t mark, int needed)
{
    // Tested before the run is updated, since ">" itself resets it. Extra marks still close:
    // "--->" has a run of 3, and 3 >= 2.
    const bool closed = c == u'>' && m_run >= needed;
    m_run = c == mark ? m_run + 1 : 0;
    return closed;
}

void XmlAttributeScan::declaration(char16_t c)
{
    switch (m_subset) {
    case Subset::Comment:
        if (closes(c, u'-', 2))
            m_subset = Subset::Inside;
        return;
    case Subset::Instruction:
        if (closes(c, u'?', 1))
            m_subset = Subset::Inside;
        return;
    case Subset::Open:
        if (c == u'!') {
            m_subset = Subset::Bang;
            return;
        }
        if (c == u'?') {
            m_subset = Subset::Instruction;
            m_run = 0;
            return;
        }
        // No markup began, so the character is handled below as ordinary subset text, where it may
        // open a quote.
        m_subset = Subset::Inside;
        break;
    case Subset::Bang:
        if (c == u'-') {
            // The second "-" of "<!--" counts toward the closing "--" no more than the first.
            m_subset = Subset::Comment;
            m_run = -1;
            return;
        }
        m_subset = Subset::Inside;
        break;
    case Subset::Outside:
    case Subset::Inside: break;
    }
    // Quoted text hides "]", "<" and ">", so an entity value holding them does not end the subset
    // or the declaration.
    if (m_quote) {
        if (c == m_quote)
            m_quote = 0;
    } else if (c == u'"' || c == u'\'') {
        m_quote = c;
    } else if (m_subset == Subset::Inside) {
        if (c == u'<')
            m_subset = Subset::Open;
        else if (c == u']')
            m_subset = Subset::Outside;
    } else if (c == u'[') {
        m_subset = Subset::Inside;
    } else if (c == u'>') {
        m_state = State::Text;
    }
}
