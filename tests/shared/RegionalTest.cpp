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
