/*
 * Cuts texts at marks and turns names into phonetic keys, with no state kept between calls. Each
 * cutting function looks for its mark from the front or, in the Last variants, from the back, and
 * leaves a failed search to Missing. Phonetic_Key passes each letter after the first through
 * Lower_Tr and Code, then joins the digits.
 */
#include "HandheldTexts.h"

#include "SqlDialect.h"

namespace HandheldTexts {

namespace {

QString Missing(const QString& text, bool emptyWhenMissing)
{
    return emptyWhenMissing ? QString() : text;
}

QChar Lower_Tr(QChar c)
{
    if (c == u'I')
        return u'ı';
    if (c == u'İ')
        return u'i';
    return c.toLower();
}

// The code of a lower-case letter, 0 for any other character.
char Code(QChar c)
{
    switch (c.unicode()) {
    case u'b': case u'f': case u'p': case u'v':
        return '1';
    case u'c': case u'g': case u'j': case u'k': case u'q': case u's': case u'x': case u'z':
        return '2';
    case u'd': case u't':
        return '3';
    case u'l':
        return '4';
    case u'm': case u'n':
        return '5';
    case u'r':
        return '6';
    case u'a': case u'e': case u'i': case u'o': case u'u':
        return '7';
    default:
        return 0;
    }
}

} // namespace

QString Text_Between(const QString& text, const QString& start, const QString& end, Qt::CaseSensitivity cs,
                     bool emptyWhenMissing)
{
    const qsizetype s = text.indexOf(start, 0, cs);
    if (s < 0)
        return Missing(text, emptyWhenMissing);
    const qsizetype from = s + start.size();
    // The search starts behind the start mark, so an earlier end mark is passed over: "a]b[c]"
    // with "[" and "]" gives "c".
    const qsizetype e = text.indexOf(end, from, cs);
    if (e < 0)
        return Missing(text, emptyWhenMissing);
    return text.mid(from, e - from);
}

QString Text_After(const QString& text, const QString& mark, Qt::CaseSensitivity cs, bool emptyWhenMissing)
{
    const qsizetype at = text.indexOf(mark, 0, cs);
    return at < 0 ? Missing(text, emptyWhenMissing) : text.mid(at + mark.size());
}

QString Text_Before(const QString& text, const QString& mark, Qt::CaseSensitivity cs, bool emptyWhenMissing)
{
    const qsizetype at = text.indexOf(mark, 0, cs);
    return at < 0 ? Missing(text, emptyWhenMissing) : text.left(at);
}

QString Text_Before_Last(const QString& text, const QString& mark, Qt::CaseSensitivity cs, bool emptyWhenMissing)
{
    const qsizetype at = text.lastIndexOf(mark, -1, cs);
    return at < 0 ? Missing(text, emptyWhenMissing) : text.left(at);
}

QString Text_After_Last(const QString& text, const QString& mark, Qt::CaseSensitivity cs, bool emptyWhenMissing)
{
    const qsizetype at = text.lastIndexOf(mark, -1, cs);
    return at < 0 ? Missing(text, emptyWhenMissing) : text.mid(at + mark.size());
}

QString Text_Between_Last(const QString& text, const QString& start, const QString& end, Qt::CaseSensitivity cs,
                          bool emptyWhenMissing)
{
    const qsizetype e = text.lastIndexOf(end, -1, cs);
    // The start mark has to end where the end mark begins, or before.
    if (e < 0 || e < start.size())
        return Missing(text, emptyWhenMissing);
    // Searching back from e - start.size() keeps the start mark clear of the end mark. "a[b]c]"
    // has e = 5 and s = 1 and gives "b]c".
    const qsizetype s = text.lastIndexOf(start, e - start.size(), cs);
    if (s < 0)
        return Missing(text, emptyWhenMissing);
    const qsizetype from = s + start.size();
    return text.mid(from, e - from);
}

QString Phonetic_Key(const QString& text, int length)
{
    if (text.isEmpty())
        return {};
    const int digits = std::max(length, 1) - 1;
    QString codes;
    char previous = 0; // the first letter counts as no code
    for (qsizetype i = 1; i < text.size(); ++i) {
        char code = Code(Lower_Tr(text.at(i)));
        // A character without a code takes over the last one, so it does not split a run of equal
        // codes.
        if (code == 0)
            code = previous;
        if (code != previous && code != 0)
            codes += QLatin1Char(code);
        previous = code;
    }
    // The 7s go only after they have kept equal consonants apart: "Sasas" collects 7272 and ends
    // as S220, "Robert" collects 71763 and ends as R163.
    codes.remove(QLatin1Char('7'));
    return SqlDialect::turkishUpper(text.left(1)) + codes.left(digits).leftJustified(digits, QLatin1Char('0'));
}

} // namespace HandheldTexts
