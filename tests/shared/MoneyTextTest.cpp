/*
 * Checks how MoneyText writes amounts under its various formats and reads them back under its
 * various readings. A Format decides marks, grouping, tie rule and decimals for Text, while a
 * Reading decides which forms Parse accepts, and refused text comes back as an empty optional. The
 * formats split in two: the exact ones round the stored ten-thousandths, and Locale_As_Double
 * writes what QLocale would write for the amount's double, which can differ on ties and at the
 * ends of the range. Most checks are tables with one column per format or reading. The
 * process-wide default locale is the only shared state, and a scope object puts it back.
 */
#include "MoneyText.h"
#include "MoneyOf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Restores the default locale a case changed.
struct DefaultLocale {
    // A default-constructed QLocale copies the current default. Members are initialised before the
    // constructor body runs, so this holds the locale in force before setDefault replaces it.
    QLocale saved;
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved); }
};

} // namespace

// Three tie rules meet here. For -2.345 the plain, grouped and fiche formats go away from zero to
// -2,35, the window format goes to the even -2,34, and half up goes to the larger value, also
// -2,34. For 2.345 only the window format gives 2,34.
TEST(MoneyText, EveryFormatOfTheSameAmounts)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        Money amount;
        const char* plain;   // "#0.00"
        const char* grouped; // "#,##0.00"
        const char* window;  // grouped, ties to even
        const char* fiche;   // "#.00"
        const char* halfUp;  // grouped, ties toward the larger
    };
    const Case cases[] = {
        {M("0"), "0,00", "0,00", "0,00", "0,00", "0,00"}, // a zero keeps its zero even in "#.00"
        {M("0.5"), "0,50", "0,50", "0,50", ",50", "0,50"},
        {M("-0.5"), "-0,50", "-0,50", "-0,50", "-,50", "-0,50"},
        // Half a kuruş: away from zero, or to the even kuruş.
        {M("0.005"), "0,01", "0,01", "0,00", ",01", "0,01"},
        {M("-0.005"), "-0,01", "-0,01", "0,00", "-,01", "0,00"},
        {M("0.015"), "0,02", "0,02", "0,02", ",02", "0,02"},
        {M("2.345"), "2,35", "2,35", "2,34", "2,35", "2,35"},
        {M("-2.345"), "-2,35", "-2,35", "-2,34", "-2,35", "-2,34"},
        // What rounds to zero has no minus.
        {M("-0.0049"), "0,00", "0,00", "0,00", "0,00", "0,00"},
        {M("999.995"), "1000,00", "1.000,00", "1.000,00", "1000,00", "1.000,00"},
        {M("123"), "123,00", "123,00", "123,00", "123,00", "123,00"},
        {M("-123456.789"), "-123456,79", "-123.456,79", "-123.456,79", "-123456,79", "-123.456,79"},
        {M("1234567.5"), "1234567,50", "1.234.567,50", "1.234.567,50", "1234567,50", "1.234.567,50"},
        {M("-1234567.5"), "-1234567,50", "-1.234.567,50", "-1.234.567,50", "-1234567,50", "-1.234.567,50"},
        {Money::fromUnits(kMax), "922337203685477,58", "922.337.203.685.477,58", "922.337.203.685.477,58",
         "922337203685477,58", "922.337.203.685.477,58"},
        {Money::fromUnits(kMin), "-922337203685477,58", "-922.337.203.685.477,58", "-922.337.203.685.477,58",
         "-922337203685477,58", "-922.337.203.685.477,58"},
    };
    for (const Case& c : cases) {
        // The label on a failure is the amount with all four decimals, since two rows can print
        // alike once rounded.
        const std::string at = c.amount.toString().toStdString();
        EXPECT_EQ(MoneyText::Text(c.amount), QString::fromUtf8(c.plain)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Plain()), QString::fromUtf8(c.plain)) << at;
        // The flag of Fiche decides the zero before the mark: with true the text equals the plain
        // one, with false 0.5 becomes ",50".
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Fiche(true)), QString::fromUtf8(c.plain)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Grouped()), QString::fromUtf8(c.grouped)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Window()), QString::fromUtf8(c.window)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Fiche(false)), QString::fromUtf8(c.fiche)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Grouped_Half_Up()), QString::fromUtf8(c.halfUp)) << at;
        // The same as rounding first with the rule of Money (which has no room at the very ends).
        if (c.amount.units() < kMax / 2 && c.amount.units() > kMin / 2) {
            // Once roundHalfUp2 has run, no third decimal is left, so the tie rule of the grouped
            // format has nothing to decide: -2.345 becomes -2.34 and prints as "-2,34". The bounds
            // on units matter because adding half a hundredth near the largest value would
            // overflow.
            EXPECT_EQ(MoneyText::Text(c.amount.roundHalfUp2(), MoneyText::Grouped()), QString::fromUtf8(c.halfUp)) << at;
        }
        // The marks come from the locale here, yet for Turkish the text must equal that of the
        // fixed grouped format.
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Locale_Format(QLocale(QLocale::Turkish, QLocale::Turkey))),
                  QString::fromUtf8(c.grouped))
            << at;
    }
}

TEST(MoneyText, TheMarksOfALocaleAndOfTheHandheld)
{
    struct Case {
        QLocale locale;
        const char* own;      // Locale_Format
        const char* handheld; // the default locale's decimal mark, no groups
    };
    const Case cases[] = {
        {QLocale(QLocale::Turkish, QLocale::Turkey), "-1.234.567,50", "-1234567,50"},
        {QLocale::c(), "-1234567.50", "-1234567.50"}, // the C locale leaves out its group mark
        {QLocale(QLocale::English, QLocale::UnitedStates), "-1,234,567.50", "-1234567.50"},
    };
    for (const Case& c : cases) {
        // This runs before the default locale is changed, so the marks have to come from the
        // locale passed in.
        EXPECT_EQ(MoneyText::Text(M("-1234567.5"), MoneyText::Locale_Format(c.locale)), QString::fromUtf8(c.own))
            << c.locale.name().toStdString();
        // Must stand before the Handheld call, which takes its mark from the default locale. It is
        // destroyed at the end of each round, so the next row starts from the original default.
        const DefaultLocale scope(c.locale);
        EXPECT_EQ(MoneyText::Text(M("-1234567.5"), MoneyText::Handheld()), QString::fromUtf8(c.handheld))
            << c.locale.name().toStdString();
    }
}

TEST(MoneyText, EachReadingAcceptsItsOwnForms)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    struct Reading {
        const char* name;
        MoneyText::Reading reading;
    };
    // The order is tied to the columns of the table below. A new reading also needs a larger read
    // array, because the loop runs over the size of this list and would index past the end of a
    // row.
    const Reading readings[] = {
        {"exact", MoneyText::Exact()},          {"typed", MoneyText::Typed(true)},
        {"received", MoneyText::Received()},    {"locale", MoneyText::Locale_Reading(turkish)},
        {"keypad", MoneyText::Keypad()},
    };
    // One column per reading, in the order above; nullptr: no amount.
    struct Case {
        const char* text;
        // A row with fewer than five entries is filled up with nullptr, which means that the
        // reading is expected to refuse the text.
        const char* read[5];
    };
    // "1.234" shows the readings apart: exact, typed and keypad take the point as a decimal mark
    // and get 1.234, the Turkish locale takes it as a group mark and gets 1234, and received
    // refuses it. Groups count for the locale only when they are well placed, so "1.23,4" is
    // refused there while typed simply drops the point and gets 123.4. Where extra decimals are
    // rounded, 1,23455 goes up to 1.2346 and 1,23465 goes down to the same even value.
    const Case cases[] = {
        {"12,5", {"12.5", "12.5", "12.5", "12.5", "12.5"}},
        {"12.5", {"12.5", "12.5", "12.5", "12.5", "12.5"}},
        {" 7 ", {"7", "7", "7", "7", "7"}},
        {",5", {"0.5", "0.5", "0.5", "0.5", "0.5"}},
        {"12,", {"12", "12", "12", "12", "12"}},
        {"", {nullptr, "0", nullptr, nullptr, nullptr}},
        {"  ", {nullptr, "0", nullptr, nullptr, nullptr}},
        {"1.234,50", {nullptr, "1234.5", nullptr, "1234.5", nullptr}},
        {"1.234.567,5", {nullptr, "1234567.5", nullptr, "1234567.5", nullptr}},
        {"1.234", {"1.234", "1.234", nullptr, "1234", "1.234"}},
        {"1.000", {"1", "1", nullptr, "1000", "1"}},
        {"1234.567", {"1234.567", "1234.567", nullptr, "1234.567", "1234.567"}},
        {"1.2.3,4", {nullptr, "123.4", nullptr, nullptr, nullptr}},
        {"1.23,4", {nullptr, "123.4", nullptr, nullptr, nullptr}},
        {"-12,50", {"-12.5", "-12.5", nullptr, "-12.5", "-12.5"}},
        {"+5", {"5", "5", nullptr, "5", "5"}},
        {"-,5", {"-0.5", "-0.5", nullptr, "-0.5", "-0.5"}},
        {"1,23450", {"1.2345", "1.2345", nullptr, "1.2345", "1.2345"}},
        {"1,005", {"1.005", "1.005", nullptr, "1.005", "1.005"}},
        // Past four decimals: refused, or rounded with ties to even.
        {"1,23456", {nullptr, nullptr, nullptr, "1.2346", "1.2346"}},
        {"1,23455", {nullptr, nullptr, nullptr, "1.2346", "1.2346"}},
        {"1,23465", {nullptr, nullptr, nullptr, "1.2346", "1.2346"}},
        {"1,234651", {nullptr, nullptr, nullptr, "1.2347", "1.2347"}},
        {"9,99995", {nullptr, nullptr, nullptr, "10", "10"}},
        {"0012,5", {"12.5", "12.5", "12.5", "12.5", "12.5"}},
        {"922337203685477.5807", {"922337203685477.5807", "922337203685477.5807", nullptr, "922337203685477.5807",
                                  "922337203685477.5807"}},
        {"-922337203685477.5807", {"-922337203685477.5807", "-922337203685477.5807", nullptr,
                                   "-922337203685477.5807", "-922337203685477.5807"}},
        // Beyond what Money holds.
        {"922337203685477.5808", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"99999999999999999999", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"922337203685477,99995", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        // Never an amount.
        {",", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"-", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"+", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"abc", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"12a", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"1,2,3", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"1 234", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"- 5", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"5-", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"--5", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"1e3", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"1.234,5e1", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        // A typed comma makes every point a group mark, wherever it stands.
        {"1,234.5", {nullptr, "1.2345", nullptr, nullptr, nullptr}},
        {"5'; DELETE", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        {"inf", {nullptr, nullptr, nullptr, nullptr, nullptr}},
        // Digits of another script: only where the stored form always read them.
        {"٣", {"3", "3", nullptr, "3", nullptr}},
    };
    for (const Case& c : cases) {
        for (size_t k = 0; k < std::size(readings); ++k) {
            // The texts are decoded as UTF-8 because one row holds a digit outside Latin-1.
            const std::optional<Money> read = MoneyText::Parse(QString::fromUtf8(c.text), readings[k].reading);
            // ASSERT leaves the test on a mismatch, so the comparison below is reached with a
            // value only when the row also has an expected text, not a null pointer.
            ASSERT_EQ(read.has_value(), c.read[k] != nullptr) << '"' << c.text << "\" " << readings[k].name;
            if (read) {
                // Both sides are printed with four decimals, so a row may write its expected
                // amount in short form, such as "7" for 7.0000.
                EXPECT_EQ(read->toString(), M(c.read[k]).toString()) << '"' << c.text << "\" " << readings[k].name;
            }
        }
    }
}

// With true, Typed reads empty text as zero, as the table above shows. With false it refuses it,
// while the handling of group marks stays the same.
TEST(MoneyText, AnOrderBoxDoesNotTakeNothingForZero)
{
    EXPECT_EQ(MoneyText::Parse(u"", MoneyText::Typed(false)), std::nullopt);
    EXPECT_EQ(MoneyText::Parse(u"1.234,5", MoneyText::Typed(false)), M("1234.5"));
}

TEST(MoneyText, TheCLocaleReadsItsOwnFormThenTheExactOne)
{
    // In the C locale the comma is a group mark, so "1,234.5" is 1234.5. In "12,5" the comma
    // cannot be a group mark, and the exact form reads it as a decimal mark. "1,234,5" fits
    // neither form and is refused.
    const MoneyText::Reading c = MoneyText::Locale_Reading(QLocale::c());
    EXPECT_EQ(MoneyText::Parse(u"1,234.5", c), M("1234.5"));
    EXPECT_EQ(MoneyText::Parse(u"12,5", c), M("12.5"));
    EXPECT_EQ(MoneyText::Parse(u"1,234,5", c), std::nullopt);
}

TEST(MoneyText, WhatIsWrittenReadsBackTheSame)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    // No amount here has more than two decimals, because the formats used below write two and a
    // third would be lost before the text is read back.
    for (const char* amount : {"0", "0.5", "-0.5", "1234567.89", "-1234567.89", "999.99", "-0.01"}) {
        const Money m = M(amount);
        // Grouped text needs a reading that knows group marks. The exact reading refuses
        // "1.234.567,89", so it is paired below with the two formats that write no groups.
        EXPECT_EQ(MoneyText::Parse(MoneyText::Text(m, MoneyText::Grouped()), MoneyText::Typed(false)), m) << amount;
        EXPECT_EQ(MoneyText::Parse(MoneyText::Text(m, MoneyText::Grouped()), MoneyText::Locale_Reading(turkish)), m)
            << amount;
        EXPECT_EQ(MoneyText::Parse(MoneyText::Text(m), MoneyText::Exact()), m) << amount;
        // The fiche form has no zero before the mark, so this also proves that "-,50" reads back
        // as -0.5.
        EXPECT_EQ(MoneyText::Parse(MoneyText::Text(m, MoneyText::Fiche(false)), MoneyText::Exact()), m) << amount;
    }
}

// The grids and pages that wrote an amount's double with QLocale::toString(value, 'f', n) keep
// their text: the double's side of a tie, "-0,00", and the double's own digits at the very ends.
TEST(MoneyText, ALocaleAsADoubleWritesTheDoublesText)
{
    // Near 922337203685477 neighbouring doubles are 0.125 apart, so an end ending in ,5807 or
    // ,5808 turns into ,625 and shows as ,63 with two decimals.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        Money amount;
        const char* two;   // two decimals
        const char* three; // three decimals (a unit price)
    };
    // The double nearest to 1.005 lies just below it, so two decimals give 1,00 where the exact
    // formats give 1,01. The one nearest to 0.025 lies just above and gives 0,03. 0.125 is exact
    // in binary, a true tie, and goes up to 0,13.
    const Case cases[] = {
        {M("0"), "0,00", "0,000"},
        {M("12.5"), "12,50", "12,500"},
        {M("1.2345"), "1,23", "1,234"},
        // A tie goes the side the double lies on.
        {M("0.025"), "0,03", "0,025"},
        {M("1.005"), "1,00", "1,005"},
        {M("-1.005"), "-1,00", "-1,005"},
        {M("2.675"), "2,67", "2,675"},
        {M("0.125"), "0,13", "0,125"},
        // A small negative keeps its minus.
        {M("-0.0001"), "-0,00", "-0,000"},
        {M("-0.0049"), "-0,00", "-0,005"},
        {M("1234.5"), "1.234,50", "1.234,500"},
        {M("-1234.0005"), "-1.234,00", "-1.234,001"},
        {M("-1234567.891"), "-1.234.567,89", "-1.234.567,891"},
        {M("12345678901.2345"), "12.345.678.901,23", "12.345.678.901,235"},
        {Money::fromUnits(kMax), "922.337.203.685.477,63", "922.337.203.685.477,625"},
        {Money::fromUnits(kMin), "-922.337.203.685.477,63", "-922.337.203.685.477,625"},
    };
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    for (const Case& c : cases) {
        const std::string at = c.amount.toString().toStdString();
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Locale_As_Double(turkish)), QString::fromUtf8(c.two)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Locale_As_Double(turkish, 3)), QString::fromUtf8(c.three)) << at;
        // Handing over the double directly must give the same text as handing over the amount it
        // came from.
        EXPECT_EQ(MoneyText::Double_Text(c.amount.toDouble(), MoneyText::Locale_As_Double(turkish)),
                  QString::fromUtf8(c.two))
            << at;
    }
}

// Against the text it stands for, over a spread of amounts and the locales whose marks differ.
TEST(MoneyText, ALocaleAsADoubleIsTheLocalesTextOfTheDouble)
{
    const QLocale locales[] = {QLocale(QLocale::Turkish, QLocale::Turkey), QLocale::c(),
                               QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France),
                               QLocale(QLocale::German, QLocale::Germany)};
    std::vector<std::int64_t> units;
    // The step of 7 shares no factor with 100, so every ending of the last two digits turns up,
    // the tie at 50 included. It passes zero at -5 and 2 units, which both round to nothing but
    // differ in their sign.
    for (std::int64_t u = -30000; u <= 30000; u += 7)
        units.push_back(u);
    // The start must not be zero: the shifts and exclusive-ors below would then yield zeros for
    // ever. A fixed start repeats the same amounts on each run, so a failure can be reproduced.
    std::uint64_t x = 88172645463325252ull; // a fixed spread of large amounts, ties among them
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The shift runs from 2 to 41 bits, which spreads the sizes from below 2^62 down to below
        // 2^23 units. Staying under 2^62 leaves room for the cast, the change of sign and the
        // added 50.
        const std::int64_t u = std::int64_t(x >> (2 + i % 40));
        units.push_back(i % 2 ? -u : u);
        // Replaces the last two digits with 50 to force a tie at two decimals: 1234567 units
        // become 1234550, or 123.4550.
        units.push_back((u / 100) * 100 + 50);
    }
    for (const QLocale& locale : locales) {
        for (int decimals : {2, 3}) {
            const MoneyText::Format format = MoneyText::Locale_As_Double(locale, decimals);
            for (std::int64_t u : units) {
                const Money m = Money::fromUnits(u);
                // The expected text comes from QLocale itself. ASSERT stops at the first
                // difference, since this line runs several hundred thousand times.
                ASSERT_EQ(MoneyText::Text(m, format), locale.toString(m.toDouble(), 'f', decimals))
                    << u << ' ' << locale.name().toStdString() << ' ' << decimals;
            }
        }
    }
}

// A figure held as a double or a float: its own digits, not those of the nearest amount.
TEST(MoneyText, ADoublesOwnTextInALocalesMarks)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const MoneyText::Format format = MoneyText::Locale_As_Double(turkish);
    struct Case {
        double value;
        const char* text;
    };
    // 1.00504 shows why the value must not pass through Money: it would become 1.0050, whose
    // double prints as 1,00, while the value itself rounds to 1,01. 1e20, the infinities and NaN
    // have no amount at all. Negative zero prints without a minus, yet -1e-300 keeps one.
    const Case cases[] = {
        {0.0, "0,00"},
        {-0.0, "0,00"},
        {double(1.005f), "1,00"},
        {double(0.1f), "0,10"},
        {1.00504, "1,01"}, // 1,0050 as an amount: the double decides
        {-1e-300, "-0,00"},
        {-1234.5, "-1.234,50"},
        {1e20, "100.000.000.000.000.000.000,00"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoneyText::Double_Text(c.value, format), QString::fromUtf8(c.text)) << c.value;
        // Ties the written text to what QLocale gives for the same double, the special values
        // included.
        EXPECT_EQ(MoneyText::Double_Text(c.value, format), turkish.toString(c.value, 'f', 2)) << c.value;
    }
}

// The count of decimals of the exact formats: none writes no mark, more keep the amount's own.
TEST(MoneyText, TheCountOfDecimals)
{
    struct Case {
        const char* amount;
        const char* text[5]; // grouped, 0 to 4 decimals
    };
    // Ties go away from zero at each count, so 2.5 without decimals is 3. Rounding can carry into
    // a new group: -999.95 with one decimal becomes -1.000,0. The minus appears only once a digit
    // other than zero is left, so -0.0004 shows it at four decimals and not at three.
    const Case cases[] = {
        {"0", {"0", "0,0", "0,00", "0,000", "0,0000"}},
        {"-0.0004", {"0", "0,0", "0,00", "0,000", "-0,0004"}},
        {"-0.0005", {"0", "0,0", "0,00", "-0,001", "-0,0005"}},
        {"1234.5678", {"1.235", "1.234,6", "1.234,57", "1.234,568", "1.234,5678"}},
        {"-999.95", {"-1.000", "-1.000,0", "-999,95", "-999,950", "-999,9500"}},
        {"2.5", {"3", "2,5", "2,50", "2,500", "2,5000"}},
    };
    for (const Case& c : cases) {
        for (int decimals = 0; decimals <= 4; ++decimals) {
            // Each round starts from a fresh grouped format and changes the count alone, which
            // also serves as the index of the expected column.
            MoneyText::Format f = MoneyText::Grouped();
            f.Decimals = decimals;
            EXPECT_EQ(MoneyText::Text(M(c.amount), f), QString::fromUtf8(c.text[decimals])) << c.amount << ' ' << decimals;
        }
    }
}
