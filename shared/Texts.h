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

} // namespace Texts
