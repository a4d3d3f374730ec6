#include "ScheduleTexts.h"

#include <gtest/gtest.h>

using namespace ScheduleTexts;

namespace {

TEST(ScheduleTexts, DescriptionOfEveryPeriod)
{
    struct Case {
        int period;
        int timing;
        const char* text;
    } cases[] = {
        {0, 0, "Her gün"},
        {1, 0, "Her Hafta Pazartesi günleri"},
        {1, 1, "Her Hafta Salı günleri"},
        {1, 6, "Her Hafta Pazar günleri"},
        {2, 2, "İki haftada bir Çarşamba günleri"},
        {3, 5, "Her ayın 5. günü"},
        {3, 31, "Her ayın 31. günü"},
        {4, 403, "Her yıl 31.Aralık"},
        {4, 94, "Her yıl 1.Mart"},
        {4, 32, "Her yıl 1.Ocak"},
        {4, 31 * 2 + 29, "Her yıl 29.Şubat"},
        {4, 31 * 8 + 15, "Her yıl 15.Ağustos"},
        {5, 0, "Her Siparişte / Varsayılan"},
        // Timings that name nothing, and unknown periods.
        {1, 7, ""},
        {1, -1, ""},
        {3, 0, ""},
        {3, 32, ""},
        {4, 1, ""},
        {4, 31 * 2 + 30, ""},
        {4, 31 * 13 + 1, ""},
        {6, 0, ""},
        {-1, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.period, c.timing), QString::fromUtf8(c.text)) << c.period << " " << c.timing;
}

TEST(ScheduleTexts, TimingCellAndCodeBothWays)
{
    struct Case {
        int period;
        int timing;
        const char* cell;
    } cases[] = {
        {0, 0, ""},
        {5, 0, ""},
        {1, 1, " Salı"},
        {2, 4, " Cuma"},
        {1, 6, " Pazar"},
        {3, 1, " 1"},
        {3, 31, " 31"},
        {4, 124, " 31/03"},
        {4, 32, " 01/01"},
        {4, 403, " 31/12"},
        {4, 31 * 2 + 29, " 29/02"},
    };
    for (const Case& c : cases) {
        const QString cell = QString::fromUtf8(c.cell);
        EXPECT_EQ(Timing_Cell_Text(c.period, c.timing), cell) << c.period << " " << c.timing;
        EXPECT_EQ(Timing_Of_Cell(c.period, cell), c.timing) << c.period << " " << c.cell;
    }
}

TEST(ScheduleTexts, TypedTimingTexts)
{
    struct Case {
        int period;
        const char* typed;
        int timing; // -1: not valid for the period
    } cases[] = {
        {3, "5", 5},
        {3, " 31 ", 31},
        {3, "0", -1},
        {3, "32", -1},
        {3, "x", -1},
        {3, "", -1},
        {3, " ??", -1},
        {4, "31/03", 124},
        {4, "1/1", 32},
        {4, "31.12", 403},
        {4, "29/02", 31 * 2 + 29},
        {4, "29.02.2024", 31 * 2 + 29},
        {4, "29.02.2023", -1},
        {4, "30/02", -1},
        {4, "31/04", -1},
        {4, "00/05", -1},
        {4, "12/13", -1},
        {4, "12", -1},
        {4, "a/b", -1},
        {4, " ??", -1},
        {1, " Salı", 1},
        {1, "Salı", -1}, // captions carry their leading blank
        {2, " Pazar", 6},
        {2, " Pazartesi ", -1},
        {0, "anything", 0},
        {5, "", 0},
        {6, "", -1},
        {-1, "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timing_Of_Cell(c.period, QString::fromUtf8(c.typed)), c.timing) << c.period << " '" << c.typed << "'";
}

TEST(ScheduleTexts, CaptionsAndTheirIndexes)
{
    ASSERT_EQ(Period_Captions().size(), 6);
    const char* periods[] = {" Her gün", " Haftada bir gün", " İki haftada bir gün", " Her ayın bir günü",
                             " Her yılın bir günü", " Her Siparişte / Varsayılan"};
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(Period_Caption(p), QString::fromUtf8(periods[p]));
        EXPECT_EQ(Period_Of_Caption(QString::fromUtf8(periods[p])), p);
    }
    EXPECT_EQ(Period_Caption(6), QString());
    EXPECT_EQ(Period_Of_Caption(QStringLiteral("Her gün")), -1);

    const char* days[] = {" Pazartesi", " Salı", " Çarşamba", " Perşembe", " Cuma", " Cumartesi", " Pazar"};
    for (int d = 0; d < 7; ++d) {
        EXPECT_EQ(Day_Caption(d), QString::fromUtf8(days[d]));
        EXPECT_EQ(Day_Of_Caption(QString::fromUtf8(days[d])), d);
        EXPECT_EQ(Weekday_Name(d), QString::fromUtf8(days[d] + 1));
    }
    EXPECT_EQ(Day_Caption(7), QString());
    EXPECT_EQ(Month_Name(2), QStringLiteral("Şubat"));
    EXPECT_EQ(Month_Name(0), QString());
    EXPECT_EQ(Month_Name(13), QString());
}

TEST(ScheduleTexts, EditorDescriptionFromTheCell)
{
    struct Case {
        int period;
        const char* cell;
        const char* text;
    } cases[] = {
        {0, "", "Her gün"},
        {1, " Salı", "Her Hafta Salı günleri"},
        {2, " Cuma", "İki haftada bir Cuma günleri"},
        {3, " 31", "Her ayın 31. günü"},
        {4, " 31/03", "Her yıl 31/03"},
        {3, " ??", "Her ayın ??. günü"},
        {5, "", "Her Siparişte / Varsayılan"},
        {-1, " 5", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe_Cell(c.period, QString::fromUtf8(c.cell)), QString::fromUtf8(c.text)) << c.period;
}

} // namespace
