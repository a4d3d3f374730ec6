#pragma once

#include <QString>

// Small text helpers shared by the modules.
namespace Texts {

// The text without its trailing blanks (database texts of fixed width come padded).
inline QString rightTrimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// Text from a peer for a one-line field (a name, an address): line breaks and other control
// characters become a space, runs of blanks one blank, the ends trimmed. Call cards, lists and
// the programs' single-line boxes would otherwise show it broken or with stray marks.
inline QString oneLine(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return out.simplified();
}

// Text from a peer for a log line: each control character (a NUL, a line break) written as
// "\xNN", so that the line stays one line and shows what came.
inline QString escapedControls(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x") + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

// A text to bind as a value: a null QString may reach the engine as NULL, an empty one is ''.
inline QString bound(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// The title of the programs' message boxes.
inline constexpr QLatin1StringView kTitle{"Ordolin"};

// Line end of message texts.
inline constexpr QLatin1StringView kCrLf{"\r\n"};

} // namespace Texts
