#include "platform/SysUtils.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

TEST(SysUtils, DateNumbersMatchTheDateTimeEpoch)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2009, 12, 31), 40178.0);
    EXPECT_EQ(DayOfWeek(EncodeDate(2009, 1, 1)), 5);  // a Thursday
    EXPECT_THROW(EncodeDate(2009, 2, 29), EConvertError);
}

TEST(SysUtils, FormatsAreGermanWhateverTheMachine)
{
    const TDateTime dt = EncodeDate(2009, 1, 5) + EncodeTime(7, 5, 3, 0);
    EXPECT_EQ(DateToStr(dt), "05.01.2009");
    EXPECT_EQ(DateTimeToStr(dt), "05.01.2009 07:05:03");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2009, 1, 5)), "05.01.2009");
    EXPECT_EQ(FormatDateTime("#mm\"/\"dd\"/\"yyyy#", dt), "#01/05/2009#");
    EXPECT_EQ(FormatDateTime("mmmm", dt), QString::fromUtf8("Jänner"));
    EXPECT_EQ(FormatDateTime("hh:mm", dt), "07:05");
    EXPECT_EQ(FloatToStr(4.5), "4,5");
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
    EXPECT_EQ(FormatFloat("0.00", 2.5), "2,50");
}

TEST(SysUtils, ParsingTypedText)
{
    struct Case { const char* text; bool ok; double value; };
    const Case dates[] = {
        {"31.12.2009", true, 40178}, {"1.1.2009", true, 39814}, {" 01.01.09 ", true, 39814},
        {"29.02.2009", false, 0}, {"2009-12-31", false, 0}, {"", false, 0},
    };
    for (const auto& c : dates) {
        TDateTime d = 0;
        EXPECT_EQ(TryStrToDate(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, c.value) << c.text;
        }
    }
    EXPECT_EQ(StrToFloat("4,5"), 4.5);
    EXPECT_EQ(StrToFloat("4.5"), 4.5);
    EXPECT_THROW(StrToFloat("vier"), EConvertError);
    EXPECT_EQ(StrToIntDef("12a", 7), 7);
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
}

TEST(SysUtils, PathParts)
{
    EXPECT_EQ(ExtractFilePath("/a/b/c.mdb"), "/a/b/");
    EXPECT_EQ(ExtractFileName("/a/b/c.mdb"), "c.mdb");
    EXPECT_EQ(ExtractFileExt("/a/b.x/c.JPEG"), ".JPEG");
    EXPECT_EQ(ExtractFileExt("/a/b.x/c"), "");
    EXPECT_EQ(ChangeFileExt("/a/c.mdb", ".log"), "/a/c.log");
}

TEST(SysUtils, OneReplaceableClockGivesNowDateAndTime)
{
    SetClock([] { return QDateTime(QDate(2025, 2, 28), QTime(13, 30)); });
    EXPECT_EQ(DateTimeToStr(Now()), "28.02.2025 13:30:00");
    EXPECT_EQ(DateToStr(Date()), "28.02.2025");
    EXPECT_DOUBLE_EQ(Time(), 13.5 / 24);
    SetClock({});
    EXPECT_EQ(CurrentDate(), QDate::currentDate());
}

// A date typed without its year, or with two digits, is read against the
// day of the clock: the same text means another day in another year.
TEST(SysUtils, TypedDatesTakeTheirYearFromTheClock)
{
    struct Case { QDate today; const char* text; const char* read; };
    const Case cases[] = {
        {{2030, 8, 15}, "1.3.", "01.03.2030"},     {{2031, 1, 2}, "1.3.", "01.03.2031"},
        {{2030, 8, 15}, "1.3.81", "01.03.1981"},   {{2030, 8, 15}, "1.3.79", "01.03.2079"},
        {{2070, 8, 15}, "1.3.09", "01.03.2109"},   {{2026, 12, 31}, "1.3.09", "01.03.2009"},
    };
    for (const Case& c : cases) {
        TestClock clock(QDateTime(c.today, QTime(12, 0)));
        TDateTime d = 0;
        ASSERT_TRUE(TryStrToDate(c.text, d)) << c.text;
        EXPECT_EQ(DateToStr(d), c.read) << c.text << " on " << qPrintable(c.today.toString());
    }
    EXPECT_EQ(CurrentDate(), QDate::currentDate()) << "the system clock is back";
}
