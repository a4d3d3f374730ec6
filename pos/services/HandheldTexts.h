#pragma once

#include <QString>

// Text routines of the handheld server: cutting a text at marks, and phonetic keys of names.
// Pure; nothing calls it.
namespace HandheldTexts {

// Each takes the text, its mark or marks and how marks are compared. When a mark is missing
// the result is the empty text if `emptyWhenMissing` is set, else the whole text.

// The text between the first `start` and the first `end` after it.
QString Text_Between(const QString& text, const QString& start, const QString& end,
                     Qt::CaseSensitivity cs = Qt::CaseSensitive, bool emptyWhenMissing = true);
// The text after the first `mark`.
QString Text_After(const QString& text, const QString& mark, Qt::CaseSensitivity cs = Qt::CaseSensitive,
                   bool emptyWhenMissing = true);
// The text before the first `mark`.
QString Text_Before(const QString& text, const QString& mark, Qt::CaseSensitivity cs = Qt::CaseSensitive,
                    bool emptyWhenMissing = true);
// The text before the last `mark`.
QString Text_Before_Last(const QString& text, const QString& mark, Qt::CaseSensitivity cs = Qt::CaseSensitive,
                         bool emptyWhenMissing = true);
// The text after the last `mark`.
QString Text_After_Last(const QString& text, const QString& mark, Qt::CaseSensitivity cs = Qt::CaseSensitive,
                        bool emptyWhenMissing = true);
// The text between the last `end` and the last `start` before it.
QString Text_Between_Last(const QString& text, const QString& start, const QString& end,
                          Qt::CaseSensitivity cs = Qt::CaseSensitive, bool emptyWhenMissing = true);

// The phonetic key of a name: its first letter in upper case and `length` - 1 digits, padded
// with "0" ("A" gives "A000"). The letters after the first are coded b f p v 1; c g j k q s x
// z 2; d t 3; l 4; m n 5; r 6; vowels a e i o u 7, any other character as the one before it;
// a code is kept when it differs from the one before, then the 7s are dropped. Cases follow
// Turkish rules (I and ı, İ and i), so that a name typed either way gets one key. An empty
// text gives an empty key; a length below 1 counts as 1.
QString Phonetic_Key(const QString& text, int length = 4);

} // namespace HandheldTexts
