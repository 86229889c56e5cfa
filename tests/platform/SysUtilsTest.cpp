/*
 * Tests the date, number, path, clock and file-copy helpers of the platform layer. Day numbers
 * count from the date-time epoch. Text is written and read in German form whatever the machine's
 * locale. Numbers outside the range of a whole number or of the years 1 to 9999 raise
 * EConvertError or give empty text and zero parts, never a wrapped value. SetClock and TestClock
 * replace the clock that Now, Date, Time and the year-less date parsing read, so every test that
 * sets it must restore the system clock before later tests use CurrentDate.
 */
#include "platform/SysUtils.h"

#include "support/TestClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(SysUtils, DateNumbersMatchTheDateTimeEpoch)
{
    // Day zero is the epoch itself, and each whole number counts the days since it, so a whole
    // number is midnight of that day.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2009, 12, 31), 40178.0);
    EXPECT_EQ(DayOfWeek(EncodeDate(2009, 1, 1)), 5);  // a Thursday
    // A day that does not exist in its month throws instead of rolling over into the next month.
    EXPECT_THROW(EncodeDate(2009, 2, 29), EConvertError);
}

TEST(SysUtils, FormatsAreGermanWhateverTheMachine)
{
    const TDateTime dt = EncodeDate(2009, 1, 5) + EncodeTime(7, 5, 3, 0);
    EXPECT_EQ(DateToStr(dt), "05.01.2009");
    EXPECT_EQ(DateTimeToStr(dt), "05.01.2009 07:05:03");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2009, 1, 5)), "05.01.2009");
    // Text in double quotes is copied as it stands, so these slashes stay slashes while the month
    // and day fields are still filled in.
    EXPECT_EQ(FormatDateTime("#mm\"/\"dd\"/\"yyyy#", dt), "#01/05/2009#");
    EXPECT_EQ(FormatDateTime("mmmm", dt), QString::fromUtf8("Jänner"));
    EXPECT_EQ(FormatDateTime("hh:mm", dt), "07:05");
    EXPECT_EQ(FloatToStr(4.5), "4,5");
    // The binary rounding error of 0.1 + 0.2 does not show in the text.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
    EXPECT_EQ(FormatFloat("0.00", 2.5), "2,50");
}

TEST(SysUtils, ThePrintedPagesDatePatternsComeOutGerman)
{
    // Wednesday 4 November 2009, 07:05; "nn" is minutes, "/" the point.
    const TDateTime dt = EncodeDate(2009, 11, 4) + EncodeTime(7, 5, 0, 0);
    // Each pair is a pattern and the German text it must give for the time above; "yyy" gives the
    // full year just as "yyyy" does.
    const std::pair<const char*, const char*> cases[] = {
        {"dd/mm/yy hh:nn", "04.11.09 07:05"},
        {"dddd, dd/mm/yy", "Mittwoch, 04.11.09"},
        {"dd/mm/yyy", "04.11.2009"},
        {"dd/mm/yyyy", "04.11.2009"},
        {"dd/mm", "04.11"},
        {"hh:nn", "07:05"},
        {"ddd, d.m.yy", "Mi., 4.11.09"},
    };
    for (const auto& [pattern, text] : cases)
        EXPECT_EQ(FormatDateTime(pattern, dt), QString::fromUtf8(text)) << pattern;
}

TEST(SysUtils, ParsingTypedText)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case dates[] = {
        {"31.12.2009", true, 40178}, {"1.1.2009", true, 39814}, {" 01.01.09 ", true, 39814},
        {"29.02.2009", false, 0},    {"2009-12-31", false, 0},  {"", false, 0},
    };
    for (const auto& c : dates) {
        // d is only compared when parsing succeeds, so a failed parse may leave it as it likes.
        TDateTime d = 0;
        EXPECT_EQ(TryStrToDate(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, c.value) << c.text;
        }
    }
    // Both the comma and the point are taken as the decimal separator.
    EXPECT_EQ(StrToFloat("4,5"), 4.5);
    EXPECT_EQ(StrToFloat("4.5"), 4.5);
    EXPECT_THROW(StrToFloat("vier"), EConvertError);
    // Trailing characters that are not digits make the whole text invalid, so the default comes
    // back.
    EXPECT_EQ(StrToIntDef("12a", 7), 7);
    // Halves round to the even neighbour: 2.5 goes down to 2 while 3.5 goes up to 4.
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
}

TEST(SysUtils, PathParts)
{
    EXPECT_EQ(ExtractFilePath("/a/b/c.mdb"), "/a/b/");
    EXPECT_EQ(ExtractFileName("/a/b/c.mdb"), "c.mdb");
    // The extension is looked for only in the last part of the path, so the dot in "b.x" does not
    // count, and its case is kept.
    EXPECT_EQ(ExtractFileExt("/a/b.x/c.JPEG"), ".JPEG");
    EXPECT_EQ(ExtractFileExt("/a/b.x/c"), "");
    EXPECT_EQ(ChangeFileExt("/a/c.mdb", ".log"), "/a/c.log");
}

TEST(SysUtils, OneReplaceableClockGivesNowDateAndTime)
{
    // The replacement clock is a function, so every call of Now, Date or Time asks it afresh.
    SetClock([] { return QDateTime(QDate(2025, 2, 28), QTime(13, 30)); });
    EXPECT_EQ(DateTimeToStr(Now()), "28.02.2025 13:30:00");
    EXPECT_EQ(DateToStr(Date()), "28.02.2025");
    // 13:30 is 13.5 hours, so the time of day is 13.5 / 24 of a day.
    EXPECT_DOUBLE_EQ(Time(), 13.5 / 24);
    // An empty function puts the system clock back.
    SetClock({});
    EXPECT_EQ(CurrentDate(), QDate::currentDate());
}

// A date typed without its year, or with two digits, is read against the
// day of the clock: the same text means another day in another year.
TEST(SysUtils, TypedDatesTakeTheirYearFromTheClock)
{
    struct Case {
        QDate today;
        const char* text;
        const char* read;
    };
    // Year-less text takes the clock's year, so the same "1.3." lands in different years. A
    // two-digit year goes to the century that puts it nearest the clock's year: with the clock in
    // 2030, "81" is 1981 (49 back) and "79" is 2079 (49 ahead); with the clock in 2070, "09" is
    // 2109 rather than 2009.
    const Case cases[] = {
        {{2030, 8, 15}, "1.3.", "01.03.2030"},   {{2031, 1, 2}, "1.3.", "01.03.2031"},
        {{2030, 8, 15}, "1.3.81", "01.03.1981"}, {{2030, 8, 15}, "1.3.79", "01.03.2079"},
        {{2070, 8, 15}, "1.3.09", "01.03.2109"}, {{2026, 12, 31}, "1.3.09", "01.03.2009"},
    };
    for (const Case& c : cases) {
        // TestClock holds the clock only for its own lifetime, so each loop pass starts on its own
        // day.
        TestClock clock(QDateTime(c.today, QTime(12, 0)));
        TDateTime d = 0;
        ASSERT_TRUE(TryStrToDate(c.text, d)) << c.text;
        EXPECT_EQ(DateToStr(d), c.read) << c.text << " on " << qPrintable(c.today.toString());
    }
    EXPECT_EQ(CurrentDate(), QDate::currentDate()) << "the system clock is back";
}

TEST(SysUtils, DateTimeTextBeforeTheEpochRoundTrips)
{
    // Before 30.12.1899 the time of day counts away from zero.
    struct Case {
        const char* text;
        double value;
    };
    // -1.25 is one day before the epoch plus a quarter day, that is 06:00 of that day; -1.75 is
    // 18:00 of the same day, because the fraction is added away from zero.
    for (const Case& c :
         {Case{"29.12.1899 06:00:00", -1.25}, Case{"29.12.1899 18:00:00", -1.75}, Case{"30.12.1899 06:00:00", 0.25},
          Case{"01.01.1800 12:00:00", -36522.5}, Case{"31.12.2009 18:00:00", 40178.75}}) {
        TDateTime dt = 0;
        ASSERT_TRUE(TryStrToDateTime(c.text, dt)) << c.text;
        EXPECT_DOUBLE_EQ(dt, c.value) << c.text;
        EXPECT_EQ(DateTimeToStr(dt), c.text);
        // The value must come back unchanged through QDateTime, the negative fraction included.
        EXPECT_DOUBLE_EQ(QDateTimeToDateTime(DateTimeToQDateTime(dt)), c.value) << c.text;
    }
    int y, m, d, h, n, s, ms;
    // Decoding a negative value splits it the same way: day -1, then 0.25 of a day gives 06:00.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 29));
    EXPECT_EQ(h, 6);
}

TEST(SysUtils, WholeNumbersBeyondTheRangeAreAnErrorNeverAWrappedValue)
{
    // The smallest 64-bit integer is exactly representable as a double, so it is in range and
    // comes back unchanged.
    EXPECT_EQ(Round(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
    // Trunc cuts towards zero, so -2147483648.9 becomes the smallest int rather than overflowing.
    EXPECT_EQ(Trunc(-2147483648.9), std::numeric_limits<int>::min());
    // Each value is just past the 64-bit range, far beyond it, not a number, or infinite.
    for (double bad : {9223372036854775808.0, 1e300, -1e19, std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(Round(bad), EConvertError) << bad;
        int64_t r = 7;
        EXPECT_FALSE(TryRound(bad, r)) << bad;
        // A failed TryRound leaves its output untouched.
        EXPECT_EQ(r, 7);
        EXPECT_THROW(Trunc(bad), EConvertError) << bad;
    }
    // 2147483648 is one more than the largest int.
    EXPECT_THROW(Trunc(2147483648.0), EConvertError);
}

TEST(SysUtils, ANumberBeyondTheYearsOneTo9999IsNoDate)
{
    EXPECT_EQ(DateTimeToStr(EncodeDate(1, 1, 1)), "01.01.0001");
    EXPECT_EQ(DateTimeToStr(EncodeDate(9999, 12, 31) + 0.5), "31.12.9999 12:00:00");
    // 9.3e18 fits into a 64-bit integer but lies far beyond the years 1 to 9999, as do the days
    // just before the first and just after the last allowed day.
    for (double bad : {HUGE_VAL, -HUGE_VAL, std::nan(""), 1e300, -1e19, 9.3e18, EncodeDate(1, 1, 1) - 1,
                       EncodeDate(9999, 12, 31) + 1}) {
        EXPECT_FALSE(IsValidDateTime(bad)) << bad;
        EXPECT_EQ(DateTimeToStr(bad), "") << bad;
        EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", bad), "") << bad;
        EXPECT_FALSE(DateTimeToQDate(bad).isValid()) << bad;
        // Every part starts at 1, so a sum of zero shows that DecodeDate and DecodeTime set all
        // seven parts to zero.
        int y = 1, m = 1, d = 1, h = 1, n = 1, s = 1, ms = 1;
        DecodeDate(bad, y, m, d);
        DecodeTime(bad, h, n, s, ms);
        EXPECT_EQ(y + m + d + h + n + s + ms, 0) << bad;
    }
}

TEST(SysUtils, CopyFileReplacesTheTargetOnlyWithACompleteCopy)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    const auto read = [&](const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
    };
    write("a", "neu");
    write("b", "alt");

    // With the third argument true an existing target is refused and keeps its old content.
    EXPECT_FALSE(CopyFile(dir.filePath("a"), dir.filePath("b"), true));
    EXPECT_EQ(read("b"), "alt");
    // A missing source, or a target whose directory does not exist, fails without touching
    // anything.
    EXPECT_FALSE(CopyFile(dir.filePath("fehlt"), dir.filePath("b"), false));
    EXPECT_EQ(read("b"), "alt");
    EXPECT_FALSE(CopyFile(dir.filePath("a"), dir.filePath("nicht/da/b"), false));

    EXPECT_TRUE(CopyFile(dir.filePath("a"), dir.filePath("b"), false));
    EXPECT_EQ(read("b"), "neu");
    EXPECT_TRUE(CopyFile(dir.filePath("a"), dir.filePath("c"), true));
    EXPECT_EQ(read("c"), "neu");
    // Onto itself the file keeps what it holds.
    EXPECT_TRUE(CopyFile(dir.filePath("a"), dir.filePath("a"), false));
    EXPECT_EQ(read("a"), "neu");
    // Exactly a, b and c remain, so no copy leaves a temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}
