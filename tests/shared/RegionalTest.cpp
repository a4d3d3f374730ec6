#include "Regional.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>
#include <gtest/gtest.h>

// The test main has started as every program does (Regional::Apply); CTest runs these tests
// again under LANG=C.UTF-8 and under LC_ALL=C, where the answers must stay the same.

TEST(Regional, NumbersAndDatesAreTurkishWhateverTheMachineSays)
{
    const QLocale locale;
    EXPECT_EQ(locale.language(), QLocale::Turkish);
    EXPECT_EQ(locale.toString(1234567.5, 'f', 2), QStringLiteral("1.234.567,50"));
    EXPECT_EQ(locale.toString(-455), QStringLiteral("-455"));
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1.365,00", 1365.0}, {"240,00", 240.0}, {"455", 455.0}, {"-0,5", -0.5}};
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(locale.toDouble(QString::fromUtf8(c.text), &ok), c.value) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
    EXPECT_EQ(Regional::Short_Date(QDate(2024, 1, 5)), QStringLiteral("05.01.2024"));
    // The same text as the format gives, also where it is not written digit by digit.
    for (const QDate& day : {QDate(1000, 1, 1), QDate(1999, 12, 31), QDate(2026, 10, 9), QDate(9999, 12, 31),
                             QDate(999, 6, 15), QDate(10000, 1, 2), QDate(-44, 3, 15), QDate()})
        EXPECT_EQ(Regional::Short_Date(day), day.toString(QStringLiteral("dd.MM.yyyy"))) << day.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(QDate::fromString(QStringLiteral("05.01.2024"), QString::fromUtf8(Regional::kShortDateFormat)), QDate(2024, 1, 5));
}

TEST(Regional, MoneyTextHasTwoDecimalsAndGroups)
{
    struct Case {
        const char* amount;
        const char* text;
    } cases[] = {{"510", "510,00"},        {"225", "225,00"},          {"0", "0,00"},
                 {"1510.5", "1.510,50"},   {"1234567.891", "1.234.567,89"}, {"999.995", "1.000,00"},
                 {"0.125", "0,12"},        {"0.135", "0,14"},          {"-0.5", "-0,50"},
                 {"-1234.004", "-1.234,00"}, {"-0.004", "0,00"},      {"100000", "100.000,00"}};
    for (const Case& c : cases) {
        bool ok = false;
        const Money m = Money::fromString(QString::fromLatin1(c.amount), &ok);
        ASSERT_TRUE(ok) << c.amount;
        EXPECT_EQ(Regional::Money_Text(m), QString::fromLatin1(c.text)) << c.amount;
    }
}

TEST(Regional, QuantitiesHaveTheDecimalCommaAndNoMarkThatReadsAsOne)
{
    // A quantity beside an amount "9.000,00" must not read as thousands: "4,000", never "4.000".
    struct Case {
        double quantity;
        int decimals;
        const char* text;
    } cases[] = {{4, 3, "4,000"},       {2.5, 3, "2,500"},       {-2.5, 3, "-2,500"}, {0.9996, 3, "1,000"},
                 {-0.0001, 3, "0,000"}, {1234.5678, 3, "1234,568"}, {12.5, 1, "12,5"},   {7.6, 0, "8"}};
    for (const Case& c : cases)
        EXPECT_EQ(Regional::Quantity_Text(c.quantity, c.decimals), QString::fromLatin1(c.text)) << c.quantity;

    // A unit's format keeps the decimals that the value has, up to three.
    struct Kept {
        double quantity;
        const char* format;
        const char* text;
    } kept[] = {{2.5, "#0", "2,5"},        {-3.5, "#0", "-3,5"},      {3, "#0", "3"},
                {2.25, "#0.0", "2,25"},    {2, "#0.000", "2,000"},    {1.23456, "#0", "1,235"},
                {-0.0001, "#0", "0"},      {1500, "#0", "1500"}};
    for (const Kept& k : kept)
        EXPECT_EQ(Regional::Kept_Quantity_Text(k.quantity, QString::fromLatin1(k.format)), QString::fromLatin1(k.text))
            << k.quantity << " " << k.format;

    // The back office: a unit's format, unless the value has decimals it does not show; then the
    // three of every quantity, so that 3,3 pieces beside 0,9 kilos read "3,300" and "0,900".
    const Kept unit[] = {{2.5, "#0", "2,500"},    {-3.5, "#0", "-3,500"},   {3, "#0", "3"},
                         {3.3, "#0", "3,300"},    {0.9, "#0.000", "0,900"}, {2.25, "#0.0", "2,250"},
                         {2.25, "#0.0#", "2,25"}, {2, "#0.000", "2,000"},   {1.23456, "#0", "1,235"},
                         {-0.0001, "#0", "0"},    {1500, "#0", "1500"},     {0.0004, "#0", "0"}};
    for (const Kept& k : unit)
        EXPECT_EQ(Regional::Unit_Quantity_Text(k.quantity, QString::fromLatin1(k.format)), QString::fromLatin1(k.text))
            << k.quantity << " " << k.format;

    // Rates: the percent sign before them, the decimal comma, no trailing zeros.
    EXPECT_EQ(Regional::Percent_Text(18), QStringLiteral("%18"));
    EXPECT_EQ(Regional::Percent_Text(12.5), QStringLiteral("%12,5"));
    EXPECT_EQ(Regional::Percent_Text(0.125), QStringLiteral("%0,13"));
    EXPECT_EQ(Regional::Percent_Text(-0.001), QStringLiteral("%0"));
}

TEST(Regional, QtTextsAreTurkishAndLoadedOnce)
{
    // A second start routine adds no second translator.
    EXPECT_TRUE(Regional::Install_Qt_Translations());
    EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("İptal"));
    // System error texts come through Qt's translation too.
    QFile missing(QStringLiteral("/nonexistent-folder/x.txt"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(missing.errorString(), QStringLiteral("Böyle bir dosya ya da dizin yok"));
}
