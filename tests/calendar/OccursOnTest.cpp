/*
 * Checks when an appointment occurs on a given day, how its list of exception days is stored and
 * read, and how its hint and colours are chosen. make builds a TTermin from a compact Serie, and
 * OccursOn is then asked about a single date. Exceptions are held as a byte buffer of 16-bit
 * little-endian day numbers, which days builds from a list of ints. The last test feeds dates
 * outside any calendar, such as NaN and huge values, and requires a plain false with no exception.
 */
#include "calendar/uTermin.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

QByteArray days(std::initializer_list<int> list)
{
    QByteArray b;
    for (int d : list) {
        // Only the low 16 bits of each day number are kept, low byte first.
        b.append(char(d & 0xFF));
        b.append(char(d >> 8));
    }
    return b;
}

// Fields are in brace initialisation order, so a case giving ende must also spell out on, freq,
// end and exceptions.
struct Serie {
    int type;
    TDateTime beginn;
    int on = 0;
    int freq = 1;
    TDateTime end = 0;
    QByteArray exceptions = {};
    TDateTime ende = 0;  // single appointments
};

TTermin make(const Serie& s)
{
    TTermin t;
    t.RepeatType = s.type;
    t.Beginn = s.beginn;
    // With no ende given, an appointment lasts one hour.
    t.Ende = s.ende ? s.ende : s.beginn + 1.0 / 24;
    t.RepeatOn = s.on;
    t.RepeatFreq = s.freq;
    t.RepeatEndDate = s.end;
    t.SetExceptions(s.exceptions);
    return t;
}

// One bit per weekday, with Sunday as bit 0; 0x7F sets all seven.
constexpr int Sun = 1, Mon = 2, Thu = 16, Wed = 8;

struct Case {
    const char* what;
    Serie serie;
    TDateTime day;
    bool occurs;
};

}  // namespace

TEST(OccursOn, EveryRepeatTypeAsItsRuleSays)
{
    // 2009-11-02 is a Monday, 2009-11-05 a Thursday.
    const Serie single{rtNone, D(2009, 11, 2) + 10.0 / 24, 0, 1, 0, {}, D(2009, 11, 4) + 9.0 / 24};
    // Its start falls on a Thursday, so the Monday of the same week, 2 November, comes before it.
    const Serie everyOther{rtWeekly, D(2009, 11, 5) + 8.0 / 24, Mon | Thu, 2};
    // on counts the weekday from Sunday as 0 plus seven per week: 7 + 3 is the second Wednesday, 0
    // the first Sunday, and 28 + 3, a fifth week, is taken as the last Wednesday of any month.
    const Serie lastWed{rtMonthlyByWeekday, D(2009, 1, 1), 28 + 3};
    const Serie secondWed{rtMonthlyByWeekday, D(2009, 1, 1), 7 + 3};
    const Serie firstSun{rtMonthlyByWeekday, D(2009, 1, 1), 0};
    const Serie on31st{rtMonthlyByDate, D(2009, 1, 31)};
    const Serie leapDay{rtYearly, D(2008, 2, 29)};
    // Adding 0.9999 keeps the whole of 6 November inside the end date.
    const Serie daily{rtDaily, D(2009, 11, 2), 0, 1, D(2009, 11, 6) + 0.9999};
    const Serie dailyNoEnd{rtDaily, D(2009, 11, 2)};
    // Starts at noon while the exception is the whole day number, so the time of day must be
    // ignored when matching.
    const Serie firstDayExcluded{rtDaily, D(2009, 11, 2) + 0.5, 0, 1, 0, days({Trunc(D(2009, 11, 2))})};
    const Serie weeklyFreq0{rtWeekly, D(2009, 11, 2), Mon, 0};
    const Serie unknown{9, D(2009, 11, 2)};
    const Case cases[] = {
        {"single: the day before", single, D(2009, 11, 1), false},
        {"single: first day", single, D(2009, 11, 2), true},
        {"single: day between", single, D(2009, 11, 3) + 0.99, true},
        {"single: last day", single, D(2009, 11, 4), true},
        {"single: after", single, D(2009, 11, 5), false},

        {"weekly/2: Monday before the start", everyOther, D(2009, 11, 2), false},
        {"weekly/2: first day", everyOther, D(2009, 11, 5), true},
        {"weekly/2: Monday of the start block", everyOther, D(2009, 11, 9), true},
        {"weekly/2: Friday, not a weekday of it", everyOther, D(2009, 11, 6), false},
        {"weekly/2: Thursday of the skipped block", everyOther, D(2009, 11, 12), false},
        {"weekly/2: Monday of the skipped block", everyOther, D(2009, 11, 16), false},
        {"weekly/2: Thursday two blocks on", everyOther, D(2009, 11, 19), true},
        {"weekly/2: Monday two blocks on", everyOther, D(2009, 11, 23), true},
        {"weekly/2: no end of its own", everyOther, D(2012, 3, 8), true},  // a Thursday, block 122
        {"weekly/2: its Thursday of an odd block", everyOther, D(2012, 3, 1), false},
        {"weekly, frequency 0 counts as 1", weeklyFreq0, D(2009, 11, 9), true},

        {"last Wednesday, 31-day month", lastWed, D(2009, 12, 30), true},
        {"last Wednesday, 30-day month", lastWed, D(2009, 9, 30), true},
        {"last Wednesday, 28-day February", lastWed, D(2009, 2, 25), true},
        {"last Wednesday, 29-day February", lastWed, D(2012, 2, 29), true},
        {"not the last Wednesday", lastWed, D(2009, 12, 23), false},
        {"last Wednesday: not a Wednesday", lastWed, D(2009, 12, 31), false},
        {"second Wednesday on the 8th", secondWed, D(2010, 9, 8), true},
        {"second Wednesday on the 14th", secondWed, D(2009, 10, 14), true},
        {"second Wednesday: the first", secondWed, D(2009, 10, 7), false},
        {"second Wednesday: the third", secondWed, D(2009, 10, 21), false},
        {"first Sunday", firstSun, D(2009, 11, 1), true},
        {"first Sunday: the second", firstSun, D(2009, 11, 8), false},

        {"31st in January", on31st, D(2009, 1, 31), true},
        {"31st: none in April", on31st, D(2009, 4, 30), false},
        {"31st: March", on31st, D(2009, 3, 31), true},
        {"31st: not the 30th of March", on31st, D(2009, 3, 30), false},
        {"29 February: next leap year", leapDay, D(2012, 2, 29), true},
        {"29 February: not on 28 February", leapDay, D(2009, 2, 28), false},
        {"29 February: not on 1 March", leapDay, D(2009, 3, 1), false},

        {"daily: last day", daily, D(2009, 11, 6) + 0.7, true},
        {"daily: after its end", daily, D(2009, 11, 7), false},
        {"daily without end", dailyNoEnd, D(2030, 1, 1), true},
        {"exception on the first day", firstDayExcluded, D(2009, 11, 2) + 0.75, false},
        {"the day after the exception", firstDayExcluded, D(2009, 11, 3), true},

        {"unknown repeat type: its first day", unknown, D(2009, 11, 2) + 0.3, true},
        {"unknown repeat type: no other day", unknown, D(2009, 11, 3), false},
    };
    // Worked example for block 122: 8 March 2012 is 854 days after 5 November 2009, and 854 / 7 =
    // 122 is even, so it occurs; 1 March 2012 is 847 days, block 121, odd, so it does not.
    for (const Case& c : cases)
        EXPECT_EQ(make(c.serie).OccursOn(c.day), c.occurs) << c.what;
}

TEST(OccursOn, AnExceptionSuppressesExactlyItsOccurrence)
{
    // The day number of Tuesday 10 November, with no time of day.
    const int tue = Trunc(D(2009, 11, 10));
    for (int type : {rtDaily, rtWeekly, rtMonthlyByDate, rtYearly}) {
        // The exceptions are listed out of order, so matching must not depend on the buffer being
        // sorted.
        TTermin t = make({type, D(2009, 11, 10), 0x7F, 1, 0, days({tue + 7, tue})});
        EXPECT_FALSE(t.OccursOn(tue)) << type;
        // 7.5 is noon of the next Tuesday; the time of day does not get it past the exception.
        EXPECT_FALSE(t.OccursOn(tue + 7.5)) << type;
    }
    TTermin weekly = make({rtWeekly, D(2009, 11, 10), 0x7F, 1, 0, days({tue})});
    EXPECT_TRUE(weekly.OccursOn(tue + 1));
    EXPECT_TRUE(weekly.OccursOn(tue + 7));
}

TEST(Exceptions, TheBufferCountsAndSixteenBitsEndOn4June2079)
{
    TTermin t;
    t.SetExceptions(days({40000, 40001, 40002}));
    EXPECT_EQ(t.NumOfExceptions(), 3);
    EXPECT_EQ(t.GetException(2), 40002);
    // An index past the end, or below zero, reads as 0.
    EXPECT_EQ(t.GetException(3), 0);
    EXPECT_EQ(t.GetException(-1), 0);
    EXPECT_TRUE(t.IsException(40001.6));

    // Day 65535 counted from 30 December 1899.
    EXPECT_TRUE(t.AddException(D(2079, 6, 4) + 0.5));
    EXPECT_EQ(t.GetException(3), 0xFFFF);
    // 65535 is the largest day number that fits in 16 bits, so it is stored as two 0xFF bytes.
    EXPECT_EQ(t.Exceptions().right(2), QByteArray("\xFF\xFF", 2));
    EXPECT_FALSE(t.AddException(D(2079, 6, 5)));
    // A negative day cannot be stored either, and neither failed add changes the count.
    EXPECT_FALSE(t.AddException(-1));
    EXPECT_EQ(t.NumOfExceptions(), 4);

    // Little-endian: 0x9C40 is 40000.
    EXPECT_EQ(days({40000}), QByteArray("\x40\x9C", 2));

    // A damaged buffer: whole entries still count, nothing is added to it.
    TTermin damaged;
    // One trailing byte too many makes the buffer damaged: the whole entry before it is still
    // read.
    damaged.SetExceptions(days({40000}) + QByteArray(1, '\x01'));
    EXPECT_TRUE(damaged.ExceptionsDamaged());
    EXPECT_EQ(damaged.NumOfExceptions(), 1);
    EXPECT_TRUE(damaged.IsException(40000));
    EXPECT_FALSE(damaged.AddException(40010));
    // The failed add left the three bytes as they were.
    EXPECT_EQ(damaged.Exceptions().size(), 3);
}

TEST(TerminBox, HintAndColourAsTheDayViewShowsThem)
{
    TTermin t;
    t.Beginn = D(2009, 11, 2) + 10.0 / 24;
    t.Ende = D(2009, 11, 2) + 11.5 / 24;
    t.Klasse = "4b";
    t.Fach = "Mathematik";
    EXPECT_EQ(t.Hint(), "10:00 - 11:30, 4b, Mathematik");
    EXPECT_EQ(t.GetTimeRangeText(), "10:00-11:30");
    // The colour depends on Flags and then on Stpl: with no flags it differs from each flagged
    // case.
    EXPECT_EQ(t.Color(), 0xFFDDDD);
    t.Flags = tfFarbe;
    EXPECT_EQ(t.Color(), 0xAAAAFF);
    t.Flags = tfSerie;
    EXPECT_EQ(t.Color(), 0xDDFFDD);
    t.Stpl = true;
    EXPECT_EQ(t.Color(), 0xDDDDFF);
    t.Flags = 0;
    // With Stpl still true and no flags, the colour matches the one for tfFarbe.
    EXPECT_EQ(t.Color(), 0xAAAAFF);
    EXPECT_EQ(t.FontColor(), clGray);
    t.NoTime = true;
    t.Fach.clear();
    EXPECT_EQ(t.Hint(), "ToDo, 4b");
    t.Flags = tfInaktiv;
    // tfInaktiv replaces the whole hint and changes both colours.
    EXPECT_EQ(t.Hint(), "Termin nicht aktiv.");
    EXPECT_EQ(t.Color(), cl3DLight);
    EXPECT_EQ(t.FontColor(), clBlack);
}

TEST(OccursOn, ADateNoCalendarHoldsNeitherOccursNorOverflows)
{
    // 2009-11-02 is a Monday; a year of 10000 and more, or before year 1, is no date.
    const TDateTime mon = D(2009, 11, 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        Serie serie;
        TDateTime day;
    } cases[] = {
        {"single ending at 1e12", {rtNone, mon + 0.4, 0, 1, 0, {}, 1e12}, mon + 1},
        {"single starting at -1e10", {rtNone, -1e10, 0, 1, 0, {}, mon + 0.4}, mon},
        {"weekly starting two billion days ago", {rtWeekly, -2147000000.0, 0x7F}, mon},
        {"daily ending at 1e12", {rtDaily, mon, 0, 1, 1e12}, mon + 1},
        {"monthly starting at -1e10", {rtMonthlyByDate, -1e10}, mon},
        {"yearly starting at NaN", {rtYearly, nan}, mon},
        {"a day of 1e12", {rtDaily, mon}, 1e12},
        {"a day of NaN", {rtWeekly, mon, 0x7F}, nan},
    };
    for (const auto& c : cases) {
        // Starting at true means that if OccursOn throws, the following check fails too.
        bool occurs = true;
        EXPECT_NO_THROW(occurs = make(c.serie).OccursOn(c.day)) << c.what;
        EXPECT_FALSE(occurs) << c.what;
    }
    // The healthy neighbours of such dates still occur.
    EXPECT_TRUE(make({rtWeekly, D(1, 1, 1), 0x7F}).OccursOn(D(9999, 12, 31)));
    EXPECT_TRUE(make({rtNone, mon, 0, 1, 0, {}, D(9999, 12, 31) + 0.5}).OccursOn(D(9999, 12, 31)));
}
