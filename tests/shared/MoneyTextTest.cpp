#include "MoneyText.h"
#include "MoneyOf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// Restores the default locale a case changed.
struct DefaultLocale {
    QLocale saved;
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved); }
};

} // namespace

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
        {M("0"), "0,00", "0,00", "0,00", ",00", "0,00"},
        {M("0.5"), "0,50", "0,50", "0,50", ",50", "0,50"},
        {M("-0.5"), "-0,50", "-0,50", "-0,50", "-,50", "-0,50"},
        // Half a kuruş: away from zero, or to the even kuruş.
        {M("0.005"), "0,01", "0,01", "0,00", ",01", "0,01"},
        {M("-0.005"), "-0,01", "-0,01", "0,00", "-,01", "0,00"},
        {M("0.015"), "0,02", "0,02", "0,02", ",02", "0,02"},
        {M("2.345"), "2,35", "2,35", "2,34", "2,35", "2,35"},
        {M("-2.345"), "-2,35", "-2,35", "-2,34", "-2,35", "-2,34"},
        // What rounds to zero has no minus.
        {M("-0.0049"), "0,00", "0,00", "0,00", ",00", "0,00"},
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
        const std::string at = c.amount.toString().toStdString();
        EXPECT_EQ(MoneyText::Text(c.amount), QString::fromUtf8(c.plain)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Plain()), QString::fromUtf8(c.plain)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Fiche(true)), QString::fromUtf8(c.plain)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Grouped()), QString::fromUtf8(c.grouped)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Window()), QString::fromUtf8(c.window)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Fiche(false)), QString::fromUtf8(c.fiche)) << at;
        EXPECT_EQ(MoneyText::Text(c.amount, MoneyText::Grouped_Half_Up()), QString::fromUtf8(c.halfUp)) << at;
        // The same as rounding first with the rule of Money (which has no room at the very ends).
        if (c.amount.units() < kMax / 2 && c.amount.units() > kMin / 2) {
            EXPECT_EQ(MoneyText::Text(c.amount.roundHalfUp2(), MoneyText::Grouped()), QString::fromUtf8(c.halfUp)) << at;
        }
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
        EXPECT_EQ(MoneyText::Text(M("-1234567.5"), MoneyText::Locale_Format(c.locale)), QString::fromUtf8(c.own))
            << c.locale.name().toStdString();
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
    const Reading readings[] = {
        {"exact", MoneyText::Exact()},          {"typed", MoneyText::Typed(true)},
        {"received", MoneyText::Received()},    {"locale", MoneyText::Locale_Reading(turkish)},
        {"keypad", MoneyText::Keypad()},
    };
    // One column per reading, in the order above; nullptr: no amount.
    struct Case {
        const char* text;
        const char* read[5];
    };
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
            const std::optional<Money> read = MoneyText::Parse(QString::fromUtf8(c.text), readings[k].reading);
            ASSERT_EQ(read.has_value(), c.read[k] != nullptr) << '"' << c.text << "\" " << readings[k].name;
            if (read) {
                EXPECT_EQ(read->toString(), M(c.read[k]).toString()) << '"' << c.text << "\" " << readings[k].name;
            }
        }
    }
}

TEST(MoneyText, AnOrderBoxDoesNotTakeNothingForZero)
{
    EXPECT_EQ(MoneyText::Parse(u"", MoneyText::Typed(false)), std::nullopt);
    EXPECT_EQ(MoneyText::Parse(u"1.234,5", MoneyText::Typed(false)), M("1234.5"));
}

TEST(MoneyText, TheCLocaleReadsItsOwnFormThenTheExactOne)
{
    const MoneyText::Reading c = MoneyText::Locale_Reading(QLocale::c());
    EXPECT_EQ(MoneyText::Parse(u"1,234.5", c), M("1234.5"));
    EXPECT_EQ(MoneyText::Parse(u"12,5", c), M("12.5"));
    EXPECT_EQ(MoneyText::Parse(u"1,234,5", c), std::nullopt);
}

TEST(MoneyText, WhatIsWrittenReadsBackTheSame)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    for (const char* amount : {"0", "0.5", "-0.5", "1234567.89", "-1234567.89", "999.99", "-0.01"}) {
        const Money m = M(amount);
        EXPECT_EQ(MoneyText::Parse(MoneyText::Text(m, MoneyText::Grouped()), MoneyText::Typed(false)), m) << amount;
        EXPECT_EQ(MoneyText::Parse(MoneyText::Text(m, MoneyText::Grouped()), MoneyText::Locale_Reading(turkish)), m)
            << amount;
        EXPECT_EQ(MoneyText::Parse(MoneyText::Text(m), MoneyText::Exact()), m) << amount;
        EXPECT_EQ(MoneyText::Parse(MoneyText::Text(m, MoneyText::Fiche(false)), MoneyText::Exact()), m) << amount;
    }
}
