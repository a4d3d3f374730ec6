/*
 * Checks how numbers that come from outside are accepted or refused against the limits of the
 * column they are meant for. Read takes text in a narrow plain form, Check takes a double that is
 * already a number, and both answer with a refusal reason and a value. Read_Money is more lenient
 * about notation but holds to the same kind of limits, and gives no amount on refusal.
 * Refusal_Text turns a reason into the message shown to a user.
 */
#include "OutsideNumber.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace OutsideNumber;

// Spaces around the number are dropped and either a point or a comma marks the decimals, but signs
// other than a minus, exponents, hexadecimal, grouping and non-ASCII digits are refused. The form
// is judged before the range: "1e30" is not a number here, whereas a long row of nines is one that
// is out of range.
TEST(OutsideNumber, ReadsOnlyPlainDecimalsInsideTheColumn)
{
    struct Case {
        const char* text;
        Column column;
        Refusal refusal;
        double value;
    };
    // The pairs at the edges pin each column's limits. Quantity must be above 0, takes 9999.999
    // but not 10000, and has three decimals. Percent runs from 0 to 100 in whole numbers. Price
    // allows 0 and four decimals, up to 99999999.9999.
    const Case cases[] = {
        {"1", Quantity, Refusal::None, 1},
        {" 2,5 ", Quantity, Refusal::None, 2.5},
        {"0.125", Quantity, Refusal::None, 0.125},
        {".5", Quantity, Refusal::None, 0.5},
        {"3.", Quantity, Refusal::None, 3},
        {"1.2500", Quantity, Refusal::None, 1.25}, // trailing zeros are no precision
        {"9999.999", Quantity, Refusal::None, 9999.999},
        {"0", Quantity, Refusal::Out_Of_Range, 0},
        {"-0", Quantity, Refusal::Out_Of_Range, 0},
        {"-5", Quantity, Refusal::Out_Of_Range, 0},
        {"10000", Quantity, Refusal::Out_Of_Range, 0},
        {"99999999999999999999999", Quantity, Refusal::Out_Of_Range, 0},
        {"0.0001", Quantity, Refusal::Too_Many_Decimals, 0},
        {"nan", Quantity, Refusal::Not_A_Number, 0},
        {"NaN", Quantity, Refusal::Not_A_Number, 0},
        {"inf", Quantity, Refusal::Not_A_Number, 0},
        {"-inf", Quantity, Refusal::Not_A_Number, 0},
        {"infinity", Quantity, Refusal::Not_A_Number, 0},
        {"1e30", Quantity, Refusal::Not_A_Number, 0},
        {"1E2", Quantity, Refusal::Not_A_Number, 0},
        {"0x10", Quantity, Refusal::Not_A_Number, 0},
        {"+1", Quantity, Refusal::Not_A_Number, 0},
        {"1.000,5", Quantity, Refusal::Not_A_Number, 0},
        {"1 5", Quantity, Refusal::Not_A_Number, 0},
        {"abc", Quantity, Refusal::Not_A_Number, 0},
        {"-", Quantity, Refusal::Not_A_Number, 0},
        {".", Quantity, Refusal::Not_A_Number, 0},
        {"\xd9\xa3", Quantity, Refusal::Not_A_Number, 0}, // an Arabic-Indic three
        {"", Quantity, Refusal::Empty, 0},
        {"   ", Quantity, Refusal::Empty, 0},
        {"0", Percent, Refusal::None, 0},
        {"100", Percent, Refusal::None, 100},
        {"101", Percent, Refusal::Out_Of_Range, 0},
        {"12.5", Percent, Refusal::Too_Many_Decimals, 0},
        {"-1", Percent, Refusal::Out_Of_Range, 0},
        {"0", Price, Refusal::None, 0},
        {"12,3456", Price, Refusal::None, 12.3456},
        {"12.34567", Price, Refusal::Too_Many_Decimals, 0},
        {"99999999.9999", Price, Refusal::None, 99999999.9999},
        {"100000000", Price, Refusal::Out_Of_Range, 0},
        {"-0.01", Price, Refusal::Out_Of_Range, 0},
        {"-3", {-10, 10, 0, false}, Refusal::None, -3},
    };
    for (const Case& c : cases) {
        // Decoded as UTF-8 so that the two bytes of the Arabic-Indic digit arrive as one
        // character, which a Unicode-aware digit test would accept.
        const Reading r = Read(QString::fromUtf8(c.text), c.column);
        EXPECT_EQ(r.refusal, c.refusal) << c.text;
        // An exact comparison: an accepted text must give the same double as the literal in the
        // table, and a refused one gives 0.
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.ok(), c.refusal == Refusal::None) << c.text;
    }
}

TEST(OutsideNumber, ChecksNumbersAlreadyRead)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        Column column;
        Refusal refusal;
    };
    const Case cases[] = {
        {2, Quantity, Refusal::None},
        {0.1 + 0.2, Quantity, Refusal::None}, // the double's own error is no decimal
        {1234.567, Quantity, Refusal::None},
        {0.0005, Quantity, Refusal::Too_Many_Decimals},
        {0, Quantity, Refusal::Out_Of_Range},
        {-5, Quantity, Refusal::Out_Of_Range},
        {1e30, Quantity, Refusal::Out_Of_Range},
        {std::nan(""), Quantity, Refusal::Not_A_Number},
        {inf, Quantity, Refusal::Not_A_Number},
        {-inf, Quantity, Refusal::Not_A_Number},
        {99999999.9999, Price, Refusal::None},
        {12.34565, Price, Refusal::Too_Many_Decimals},
        {50, Percent, Refusal::None},
        {50.5, Percent, Refusal::Too_Many_Decimals},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.value, c.column).refusal, c.refusal) << c.value;
    EXPECT_EQ(Check(2.5, Quantity).value, 2.5);
    // A refused number comes back as 0, not as itself, so an infinity does not travel on in the
    // value.
    EXPECT_EQ(Check(inf, Quantity).value, 0);
}

// The texts are compared word for word, so a changed message has to be changed here too. No
// refusal gives an empty text.
TEST(OutsideNumber, EachRefusalHasATurkishReason)
{
    EXPECT_TRUE(Refusal_Text(Refusal::None).isEmpty());
    EXPECT_EQ(Refusal_Text(Refusal::Empty), QStringLiteral("Değer girilmemiş."));
    EXPECT_EQ(Refusal_Text(Refusal::Not_A_Number), QStringLiteral("Geçerli bir sayı değil."));
    EXPECT_EQ(Refusal_Text(Refusal::Out_Of_Range), QStringLiteral("Değer izin verilen aralığın dışında."));
    EXPECT_EQ(Refusal_Text(Refusal::Too_Many_Decimals), QStringLiteral("Değerin ondalık basamağı fazla."));
}

// Accepts notations that Read refuses, such as "+3", "1e3" and the Arabic-Indic three. The limits
// still apply to the resulting amount: "1e-4" is 0.0001 and fits four decimals, but "12.34567"
// does not. Signed_Price lets negative amounts through, while Price refuses "-1".
TEST(OutsideNumber, ReadsAPeersAmountInTheExactFormOrAsADouble)
{
    struct Case {
        const char* text;
        Column column;
        const char* amount; // nullptr: no amount
    };
    const Case cases[] = {
        {"12.5", Signed_Price, "12.5"},
        {" -2,5 ", Signed_Price, "-2.5"},
        {"+3", Signed_Price, "3"},
        {"12.345600", Signed_Price, "12.3456"},
        {"٣", Signed_Price, "3"},
        {"1e3", Signed_Price, "1000"},
        {"1e-4", Signed_Price, "0.0001"},
        {"-99999999.9999", Signed_Price, "-99999999.9999"},
        {"12.34567", Signed_Price, nullptr},
        {"100000000", Signed_Price, nullptr},
        {"-1", Price, nullptr},
        {"nan", Signed_Price, nullptr},
        {"inf", Signed_Price, nullptr},
        {"abc", Signed_Price, nullptr},
        {"", Signed_Price, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<Money> read = Read_Money(QString::fromUtf8(c.text), c.column);
        // ASSERT leaves the whole test at the first mismatch, so the cases after it are not run.
        ASSERT_EQ(read.has_value(), c.amount != nullptr) << c.text;
        // Both sides are compared as text made by Money itself, so "12.345600" has to come out
        // just as "12.3456" does.
        if (read)
            EXPECT_EQ(read->toString(), Money::fromString(QString::fromUtf8(c.amount)).toString()) << c.text;
    }
}
