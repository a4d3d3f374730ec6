/*
 * Feeds Texts::oneLine texts with line breaks, control characters and outer blanks, and expects
 * one trimmed line in which a run of them counts as one blank.
 */
#include "Texts.h"

#include <gtest/gtest.h>

namespace {

TEST(Texts, OneLineTurnsBreaksAndControlsIntoSingleBlanks)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"Ayşe\r\nYılmaz", u"Ayşe Yılmaz"},
        {u"Ayşe\rYılmaz", u"Ayşe Yılmaz"},
        {u"  Çiçek Sok.\n\n\nNo 5  ", u"Çiçek Sok. No 5"},
        {u"Kapı\tzili\u0001\u001b bozuk", u"Kapı zili bozuk"},
        {u"Kat\u00852\u2028Daire 4", u"Kat 2 Daire 4"}, // next line, line separator
        {u"\u007f\u0008", u""},
        {u"", u""},
        {u"Ayşe Yılmaz", u"Ayşe Yılmaz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts::oneLine(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
}

} // namespace
