/*
 * Pins down how Money turns text, doubles and database values into amounts, prints them and rounds
 * them. An amount is held as a whole number of ten-thousandths, so 12.3456 is 123456 units, and
 * results are compared as exact text or units, with no tolerance. The rounding rules differ by
 * operation: conversion from double and division send ties to the even unit, printing sends them
 * away from zero, and the two-decimal methods each have a rule of their own. The cases share no
 * state.
 */
#include "Money.h"

#include <gtest/gtest.h>

#include <cstdint>

// Point and comma both serve as the decimal mark, but only one mark may appear, so "1,2.3" fails.
// A fifth decimal is accepted when it is zero and refused otherwise, never rounded. Failed input
// reports false and yields a zero amount.
TEST(Money, ParsesAndPrintsExactly)
{
    struct Case {
        const char* text;
        bool ok;
        const char* printed;
    } cases[] = {
        {"12.34", true, "12.3400"},   {"-0.0001", true, "-0.0001"}, {" 7 ", true, "7.0000"},
        {"3,5", true, "3.5000"},      {"1.23450", true, "1.2345"},  {"1.23456", false, "0.0000"},
        {"abc", false, "0.0000"},     {"", false, "0.0000"},        {"-", false, "0.0000"},
        {"922337203685477.5807", true, "922337203685477.5807"},
        {"1,234,5", false, "0.0000"}, {"1,2.3", false, "0.0000"}, {",5", true, "0.5000"},
        {"12,", true, "12.0000"},     {" -12,50 ", true, "-12.5000"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        const Money m = Money::fromString(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(m.toString().toStdString(), c.printed) << c.text;
    }
}

// 1.00005 stands for 10000.5 units and goes down to the even 10000, while 1.00015 stands for
// 10001.5 and goes up to 10002.
TEST(Money, FromDoubleRoundsToFourDecimalsTiesToEven)
{
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {0.1 + 0.2, "0.3000"},  {1.00005, "1.0000"}, {1.00015, "1.0002"}, {-1.00015, "-1.0002"},
        {2.50004999, "2.5000"}, {12.3456, "12.3456"}, {0.0, "0.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Money::fromDouble(c.value).toString().toStdString(), c.expected) << c.value;
}

// Every amount of four decimals comes back as itself from its nearest double, small or large,
// and a double between two of them is rounded through its shortest text.
TEST(Money, FromDoubleGivesBackEveryAmountOfFourDecimals)
{
    // The run from 99995 crosses 100000 and the one from 999999999999990 crosses 10^15, so the
    // number of digits grows inside the run.
    const std::int64_t starts[] = {0, 1, 99995, 1234567, 999999999999990, 123456789012345};
    for (const std::int64_t start : starts) {
        for (std::int64_t units = start; units < start + 2000; ++units) {
            for (const std::int64_t u : {units, -units}) {
                // These units are all below 2^53, so the cast is exact and the quotient is the
                // double nearest to the amount.
                const double value = double(u) / double(Money::kScale);
                ASSERT_EQ(Money::fromDouble(value).units(), u) << value;
            }
        }
    }
    EXPECT_EQ(Money::fromDouble(-0.0).units(), 0);
    EXPECT_EQ(Money::fromDouble(0.30000000000000004).units(), 3000);
    EXPECT_EQ(Money::fromDouble(12.34565).units(), 123456);  // a tie: to even
    EXPECT_EQ(Money::fromDouble(12.34575).units(), 123458);
    // 123456.51 units is past the tie, so it goes up although 123456 is even.
    EXPECT_EQ(Money::fromDouble(12.345651).units(), 123457);
}

TEST(Money, TheTwoRoundingsToTwoDecimals)
{
    // value, half up (add 0.005 and floor), ties to even, truncated
    struct Case {
        const char* value;
        const char* halfUp;
        const char* halfEven;
        const char* truncated;
    } cases[] = {
        {"1.005", "1.0100", "1.0000", "1.0000"},   {"1.015", "1.0200", "1.0200", "1.0100"},
        {"1.0049", "1.0000", "1.0000", "1.0000"},  {"2.675", "2.6800", "2.6800", "2.6700"},
        {"-1.005", "-1.0000", "-1.0000", "-1.0000"}, {"-1.006", "-1.0100", "-1.0100", "-1.0000"},
        {"-1.015", "-1.0100", "-1.0200", "-1.0100"}, {"3", "3.0000", "3.0000", "3.0000"},
    };
    // For -1.015, half up adds 0.005 and floors -1.0100 to itself, ties to even gives -1.02, and
    // truncation toward zero gives -1.01.
    for (const Case& c : cases) {
        const Money m = Money::fromString(QString::fromLatin1(c.value));
        EXPECT_EQ(m.roundHalfUp2().toString().toStdString(), c.halfUp) << c.value;
        EXPECT_EQ(m.roundHalfEven2().toString().toStdString(), c.halfEven) << c.value;
        EXPECT_EQ(m.truncate2().toString().toStdString(), c.truncated) << c.value;
    }
}

TEST(Money, PrintsAtEachNumberOfDecimals)
{
    struct Case {
        std::int64_t units;
        int decimals;
        const char* printed;
    };
    // A count of decimals outside 0 to 4 acts as the nearer end: 9 prints four and -1 prints none.
    // 12.5 without decimals prints 13, and -49 units at two decimals loses its minus with its
    // digits. INT64_MIN is included because it has no positive counterpart in 64 bits.
    const Case cases[] = {
        {0, 2, "0.00"},           {5, 2, "0.00"},          {50, 2, "0.01"},        {-50, 2, "-0.01"},
        {-49, 2, "0.00"},         {123456, 0, "12"},       {125000, 0, "13"},      {-125000, 0, "-13"},
        {123456, 1, "12.3"},      {123456, 3, "12.346"},   {123456, 4, "12.3456"}, {123456, 9, "12.3456"},
        {123456, -1, "12"},       {10000000, 2, "1000.00"}, {-7, 4, "-0.0007"},
        {INT64_MAX, 4, "922337203685477.5807"}, {INT64_MIN, 4, "-922337203685477.5808"},
        {INT64_MIN, 0, "-922337203685478"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Money::fromUnits(c.units).toString(c.decimals).toStdString(), c.printed)
            << c.units << " at " << c.decimals;
}

TEST(Money, ReadsDatabaseValuesOfEitherEngine)
{
    EXPECT_EQ(Money::fromVariant(QVariant(12.3456)).units(), 123456);
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("12.3456"))).units(), 123456);
    // An integer counts whole amounts, not units, so 5 becomes 50000.
    EXPECT_EQ(Money::fromVariant(QVariant(qlonglong(5))).units(), 50000);
    EXPECT_EQ(Money::fromVariant(QVariant()).units(), 0);
    EXPECT_EQ(Money::fromString(QStringLiteral("10")).toString(2).toStdString(), "10.00");
    EXPECT_EQ(Money::fromString(QStringLiteral("-0.004")).toString(2).toStdString(), "0.00");
    EXPECT_EQ((Money::fromString(QStringLiteral("10.00")) * 0.18).toString().toStdString(), "1.8000");
}

TEST(Money, FloorToTwoDecimals)
{
    // The floor goes toward minus infinity: -1.001 becomes -1.01, where truncation would give
    // -1.00.
    struct Case {
        const char* value;
        const char* floored;
    } cases[] = {
        {"2.668", "2.6600"}, {"30.8796", "30.8700"}, {"1.0099", "1.0000"}, {"1.01", "1.0100"},
        {"-1.001", "-1.0100"}, {"-1.00", "-1.0000"}, {"0", "0.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Money::fromString(QString::fromLatin1(c.value)).floor2().toString().toStdString(), c.floored)
            << c.value;
}

TEST(Money, DivisionRoundsToFourDecimalsTiesToEven)
{
    // 0.0001 / 2 is half a unit and goes to 0, 0.0003 / 2 is 1.5 units and goes to 2. A zero
    // divisor gives a zero amount.
    struct Case {
        const char* value;
        double divisor;
        const char* expected;
    } cases[] = {
        {"10.00", 4.0, "2.5000"},      {"1.0000", 3.0, "0.3333"},   {"2.0000", 3.0, "0.6667"},
        {"0.0001", 2.0, "0.0000"},     {"0.0003", 2.0, "0.0002"},   {"-0.0003", 2.0, "-0.0002"},
        {"12.3456", 1.0, "12.3456"},   {"5.00", 0.0, "0.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((Money::fromString(QString::fromLatin1(c.value)) / c.divisor).toString().toStdString(), c.expected)
            << c.value << " / " << c.divisor;
}

// A ratio kept as a single-precision number, as VAT ratios are: the net of a VAT-included
// amount floors N / (1 + r), the VAT-added amount floors N x r.
TEST(Money, FloorOfVatWithSinglePrecisionRatio)
{
    const float r = 8.0f / 100.0f;
    const Money net = Money::fromString(QStringLiteral("33.35"));
    // The sum is made in single precision and only then widened. The quotient is first rounded to
    // 30.8796, and the floor works on that.
    const Money included = (net / double(1.0f + r)).floor2();
    EXPECT_EQ(included.toString(2).toStdString(), "30.87");
    // Taking the VAT as the remainder keeps the two parts adding up to 33.35.
    EXPECT_EQ((net - included).toString(2).toStdString(), "2.48");
    const Money added = (net * double(r)).floor2();
    EXPECT_EQ(added.toString(2).toStdString(), "2.66");
    EXPECT_EQ((net + added).toString(2).toStdString(), "36.01");
}
