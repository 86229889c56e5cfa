// The field rules of the exchange without a database or a file: an
// appointment and an item as each other's copy.

#include "sync/uSyncMap.h"

#include <gtest/gtest.h>

namespace {

// Monday 2 November 2009, and the days of the weekly series after it.
constexpr int kMonday = 40119;

std::vector<int> deletedDays(const TAppointmentItem& item)
{
    std::vector<int> days;
    for (const TRecurrenceException& e : item.RecurrencePattern()->Exceptions)
        if (e.Deleted)
            days.push_back(Trunc(e.OriginalDate));
    std::sort(days.begin(), days.end());
    return days;
}

std::vector<int> daysOf(const QByteArray& buffer)
{
    TTermin t;
    t.SetExceptions(buffer);
    std::vector<int> days;
    for (int i = 0; i < t.NumOfExceptions(); ++i)
        days.push_back(t.GetException(i));
    return days;
}

// The appointment's exclusion days and the item's occurrences: a day
// excluded here alone is deleted there, a day deleted there alone comes
// here, and a changed occurrence stays on both sides.
TEST(SyncMapTest, ExceptionsAreMergedAndChangedOccurrencesLeftAlone)
{
    struct Case {
        const char* name;
        std::vector<int> local;    // weeks after the first Monday excluded here
        std::vector<int> deleted;  // ... deleted there
        std::vector<int> changed;  // ... changed there
        std::vector<int> deletedAfter, localAfter;
    };
    const Case cases[] = {
        {"excluded here only", {1}, {}, {}, {1}, {1}},
        {"deleted on both sides", {1}, {1}, {}, {1}, {1}},
        {"deleted there only", {}, {2}, {}, {2}, {2}},
        {"changed there, excluded here by the import", {1, 2}, {}, {1, 2}, {}, {1, 2}},
        {"all at once", {1, 3}, {2}, {3}, {1, 2}, {1, 3, 2}},
    };
    for (const Case& c : cases) {
        TTermin t;
        t.Beginn = kMonday + 8.0 / 24;
        t.Ende = kMonday + 9.0 / 24;
        t.Flags = tfSerie;
        t.RepeatType = rtWeekly;
        t.RepeatOn = 1 << 1;
        for (int w : c.local)
            t.AddException(kMonday + 7 * w);
        TAppointmentItem item;
        TRecurrencePattern& p = item.GetRecurrencePattern();
        for (int w : c.deleted)
            p.Exceptions.push_back({true, kMonday + 7 * w + 8.0 / 24, nullptr});
        for (int w : c.changed)
            p.Exceptions.push_back({false, kMonday + 7 * w + 8.0 / 24, std::make_shared<TAppointmentItem>()});
        const std::optional<QByteArray> buffer = ItemFromTermin(t, QString(), item);

        auto weeks = [](const std::vector<int>& w) {
            std::vector<int> days;
            for (int n : w)
                days.push_back(kMonday + 7 * n);
            return days;
        };
        std::vector<int> expected = weeks(c.deletedAfter);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(deletedDays(item), expected) << c.name;
        EXPECT_EQ(daysOf(buffer ? *buffer : t.Exceptions()), weeks(c.localAfter)) << c.name;
        int changedLeft = 0;
        for (const TRecurrenceException& e : item.RecurrencePattern()->Exceptions)
            changedLeft += !e.Deleted;
        EXPECT_EQ(changedLeft, static_cast<int>(c.changed.size())) << c.name << ": changed occurrences stay";
    }
}

// The reminder keeps one lead time in the store's whole units.
TEST(SyncMapTest, ReminderMinutesBecomeTheStoresUnitsAndBack)
{
    struct Case {
        int minutes, time, unit, back;
    };
    for (const Case& c : {Case{90, 90, 0, 90}, Case{255, 255, 0, 255}, Case{256, 4, 1, 240}, Case{1440, 24, 1, 1440},
                          Case{1441, 1, 2, 1440}, Case{2880, 2, 2, 2880}, Case{65536 + 30, 30, 0, 30}}) {
        int time = -1, unit = -1;
        AlarmOfMinutes(c.minutes, time, unit);
        EXPECT_EQ(time, c.time) << c.minutes;
        EXPECT_EQ(unit, c.unit) << c.minutes;
        EXPECT_EQ(MinutesOfAlarm(time, unit, -1), c.back) << c.minutes;
    }
    EXPECT_EQ(MinutesOfAlarm(5, 7, 42), 42) << "another unit leaves the minutes as they are";
}

// An item the store cannot hold says why.
TEST(SyncMapTest, SeriesTheStoreCannotHoldAreNamed)
{
    TAppointmentItem monthly;
    monthly.GetRecurrencePattern().RecurrenceType = rcMonthly;
    monthly.GetRecurrencePattern().Interval = 2;
    EXPECT_EQ(CannotTake(monthly), "Wiederholung nur jedes 2. Mal; das Programm kann das nur bei wöchentlichen Serien");
    TAppointmentItem weekly;
    weekly.GetRecurrencePattern().Interval = 2;
    EXPECT_EQ(CannotTake(weekly), "");
    TAppointmentItem late;
    late.GetRecurrencePattern().Exceptions.push_back({true, kLastExceptionDay + 1.0, nullptr});
    EXPECT_EQ(CannotTake(late), "eine Ausnahme nach dem 04.06.2079 (05.06.2079)");
}

}  // namespace
