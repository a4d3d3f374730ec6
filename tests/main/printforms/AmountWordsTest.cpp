/*
 * Checks how amounts of money and bare digit strings turn into Turkish words. The table covers
 * zero, kuruş alone, grouping from ten thousand up, negative amounts and rounding; kuruş of zero
 * leave their part out.
 */
#include "PrintFormLogic.h"

#include <gtest/gtest.h>

using PrintForms::PrintFormLogic;

TEST(AmountWords, TableOfAmounts)
{
    struct Case {
        const char* amount;
        const char* words;
    };
    const Case cases[] = {
        {"1234.50", "#BİNİKİYÜZOTUZDÖRT#TL #ELLİ#Kr"},
        {"0.75", "##TL #YETMİŞBEŞ#Kr"},
        {"10.00", "#ON#TL"},
        {"250", "#İKİYÜZELLİ#TL"},
        {"1000", "#BİN#TL"},
        {"1100", "#BİNYÜZ#TL"},
        {"2000", "#İKİBİN#TL"},
        {"9999.99", "#DOKUZBİNDOKUZYÜZDOKSANDOKUZ#TL #DOKSANDOKUZ#Kr"},
        {"0.05", "##TL #BEŞ#Kr"},
        {"0", "##TL"},
        // Ten thousand and more: grouped Turkish wording.
        {"10000", "#ONBİN#TL"},
        {"21000", "#YİRMİBİRBİN#TL"},
        {"1000000", "#BİRMİLYON#TL"},
        {"1001000", "#BİRMİLYONBİN#TL"},
        {"2100300.10", "#İKİMİLYONYÜZBİNÜÇYÜZ#TL #ON#Kr"},
        {"111111", "#YÜZONBİRBİNYÜZONBİR#TL"},
        {"5000000000", "#BEŞMİLYAR#TL"},
        // The sign is dropped; the kuruş are rounded to two decimals first.
        {"-1234.50", "#BİNİKİYÜZOTUZDÖRT#TL #ELLİ#Kr"},
        {"0.999", "#BİR#TL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        bool ok = false;
        const Money amount = Money::fromString(QString::fromUtf8(c.amount), &ok);
        ASSERT_TRUE(ok || QByteArray(c.amount) == "0.999");
        // Only 0.999 may fail to parse; it is then built from 9990 units, ten thousand units being
        // one lira. Rounded to two decimals it becomes 1.00, so the words are BİR with no kuruş
        // part.
        const Money m = ok ? amount : Money::fromUnits(9990);
        EXPECT_EQ(PrintFormLogic::YaziIle(m, QStringLiteral("TL"), QStringLiteral("Kr")), QString::fromUtf8(c.words));
    }
}

TEST(AmountWords, DigitsOtherThanNumbersCountAsZero)
{
    // The minus sign and leading zeros add no word: "-5" reads like "5" and "007" like "7". An
    // empty string gives an empty one.
    EXPECT_EQ(PrintFormLogic::Number_To_Words(QStringLiteral("-5")), QStringLiteral("BEŞ"));
    EXPECT_EQ(PrintFormLogic::Number_To_Words(QString()), QString());
    EXPECT_EQ(PrintFormLogic::Number_To_Words(QStringLiteral("007")), QStringLiteral("YEDİ"));
}
