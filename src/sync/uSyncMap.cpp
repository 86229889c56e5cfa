#include "sync/uSyncMap.h"

#include "core/uDmMain.h"
#include "core/uUtils.h"

#include <QDate>
#include <algorithm>

namespace {

// The highest weekday of a mask, 0 Sunday .. 6 Saturday.
int highestWeekday(int mask)
{
    int w = 6;
    while (w > 0 && !((mask >> w) & 1))
        --w;
    return w;
}

// RepeatOn of the n-th weekday kinds: week x 7 + weekday, week 4 the last.
int nthRepeatOn(const TRecurrencePattern& p)
{
    return (std::clamp(p.Instance, 1, kLastInstance) - 1) * 7 + highestWeekday(p.DayOfWeekMask);
}

// The appointment's exclusion days merged with the item's occurrences.
std::optional<QByteArray> mergeExceptions(const TTermin& t, TAppointmentItem& item)
{
    TRecurrencePattern& p = item.GetRecurrencePattern();
    std::vector<int> days;
    for (int i = 0; i < t.NumOfExceptions(); ++i)
        days.push_back(t.GetException(i));
    // 0 excluded here only, 1 known on both sides; added: deleted in the
    // item only. Deliberately: a day the item changed (not deleted) counts
    // as known too, so its changed occurrence stays in the item.
    std::vector<int> marks(days.size(), 0);
    std::vector<int> added;
    for (const TRecurrenceException& e : p.Exceptions) {
        if (!TTermin::CanBeException(e.OriginalDate))
            continue;
        const int d = Trunc(e.OriginalDate);
        size_t i = 0;
        while (i < days.size() && !(days[i] == d && marks[i] == 0))
            ++i;
        if (i < days.size())
            marks[i] = 1;
        else if (e.Deleted && std::find(days.begin(), days.end(), d) == days.end() &&
                 std::find(added.begin(), added.end(), d) == added.end())
            added.push_back(d);
    }
    // Deliberately: the occurrence is deleted at once; moving it half a day
    // first served only a quirk of the calendar program it was written for.
    const TDateTime time = Frac(t.Beginn);
    for (size_t i = 0; i < days.size(); ++i)
        if (marks[i] == 0)
            item.DeleteOccurrence(days[i] + time);
    if (added.empty())
        return std::nullopt;
    TTermin merged;
    merged.SetExceptions(t.Exceptions());
    for (int d : added)
        merged.AddException(d);
    return merged.Exceptions();
}

}  // namespace

void AlarmOfMinutes(int minutes, int& time, int& unit)
{
    const int m = minutes & 0xFFFF;
    if (m <= 255)
        time = m, unit = 0;
    else if (m <= 1440)
        time = m / 60, unit = 1;
    else
        time = m / 1440, unit = 2;
}

int MinutesOfAlarm(int time, int unit, int minutes)
{
    switch (unit) {
    case 0: return time;
    case 1: return time * 60;
    case 2: return time * 1440;
    default: return minutes;
    }
}

QString CannotTake(const TAppointmentItem& item)
{
    const TRecurrencePattern* p = item.RecurrencePattern();
    if (!p)
        return QString();
    // Deliberately: only weekly appointments repeat every n-th time here;
    // any other series would show on more days than in the calendar.
    if (p->Interval > 1 && p->RecurrenceType != rcWeekly)
        return QStringLiteral("Wiederholung nur jedes %1. Mal; das Programm kann das nur bei wöchentlichen Serien")
            .arg(p->Interval);
    for (const TRecurrenceException& e : p->Exceptions)
        if (!TTermin::CanBeException(e.OriginalDate))
            return QStringLiteral("eine Ausnahme nach dem %1 (%2)")
                .arg(DateToStr(kLastExceptionDay), DateToStr(e.OriginalDate));
    return QString();
}

void TerminFromItem(const TAppointmentItem& item, TTermin& t, bool asOccurrence)
{
    // Deliberately: the bits the exchange does not map (colour, holidays,
    // split series, inactive) stay as they were.
    int F = t.Flags & ~kMappedFlags;
    t.Beginn = item.Start;
    // Deliberately: an all-day item ends at midnight after its last day; the
    // appointment ends on that day, so it does not show on the next as well.
    t.Ende = item.AllDayEvent ? std::max(item.Start, item.End - 1) : item.End;
    t.Lines = item.Subject.split(QStringLiteral("\r\n"));
    if (!item.Subject.isEmpty())
        F |= tfDescription;
    t.Notes = item.Body;
    if (!item.Body.isEmpty())
        F |= tfNotes;
    t.NoTime = item.AllDayEvent;
    if (item.ReminderSet) {
        F |= tfAlarm;
        AlarmOfMinutes(item.ReminderMinutesBeforeStart, t.AlarmAdvanceTime, t.AlarmAdvanceUnit);
    } else {
        t.AlarmAdvanceTime = 0;
    }
    const TRecurrencePattern* p = item.RecurrencePattern();
    if (!p || asOccurrence) {
        t.RepeatType = rtNone;
        t.SetExceptions(QByteArray());
        t.Flags = F;
        return;
    }
    F |= tfSerie;
    switch (p->RecurrenceType) {
    case rcDaily: t.RepeatType = rtDaily; break;
    case rcWeekly: t.RepeatType = rtWeekly, t.RepeatOn = p->DayOfWeekMask; break;
    case rcMonthNth: t.RepeatType = rtMonthlyByWeekday, t.RepeatOn = nthRepeatOn(*p); break;
    case rcMonthly: t.RepeatType = rtMonthlyByDate, t.RepeatOn = p->DayOfMonth; break;
    // Deliberately: the n-th weekday of a month of the year keeps its
    // week and weekday, so the appointment shows on those days only.
    case rcYearNth: t.RepeatType = rtYearlyByWeekday, t.RepeatOn = nthRepeatOn(*p); break;
    default: t.RepeatType = p->RecurrenceType; break;
    }
    // The store's form of an end: the whole last day; 0 for none.
    t.RepeatEndDate = p->NoEndDate ? 0.0 : Trunc(p->PatternEndDate) + 0.9999;
    t.RepeatFreq = p->Interval;
    TTermin days;
    for (const TRecurrenceException& e : p->Exceptions)
        days.AddException(e.OriginalDate);
    t.SetExceptions(days.Exceptions());
    if (t.NumOfExceptions() > 0)
        F |= tfExceptions;
    t.Flags = F;
}

std::optional<QByteArray> ItemFromTermin(const TTermin& t, const QString& body, TAppointmentItem& item)
{
    item.Subject = t.Text();
    item.Body = body;
    if (HasFlag(t.Flags, tfAlarm)) {
        item.ReminderSet = true;
        item.ReminderMinutesBeforeStart =
            MinutesOfAlarm(t.AlarmAdvanceTime, t.AlarmAdvanceUnit, item.ReminderMinutesBeforeStart);
    } else {
        item.ReminderSet = false;
        item.ReminderMinutesBeforeStart = 0;
    }
    std::optional<QByteArray> exceptions;
    // Deliberately: a series of a kind the calendar does not know goes
    // as the single appointment it shows as here, on its first day.
    if (HasFlag(t.Flags, tfSerie) && t.RepeatType >= rtDaily && t.RepeatType <= rtYearlyByWeekday) {
        TRecurrencePattern& p = item.GetRecurrencePattern();
        const QDate first = DateTimeToQDate(t.Beginn);
        p.DayOfWeekMask = 0, p.DayOfMonth = 0, p.MonthOfYear = 0, p.Instance = 0;
        switch (t.RepeatType) {
        case rtDaily: p.RecurrenceType = rcDaily; break;
        case rtWeekly: p.RecurrenceType = rcWeekly, p.DayOfWeekMask = t.RepeatOn; break;
        case rtMonthlyByWeekday:
        case rtYearlyByWeekday:
            p.RecurrenceType = t.RepeatType == rtMonthlyByWeekday ? rcMonthNth : rcYearNth;
            p.DayOfWeekMask = 1 << (t.RepeatOn % 7);
            p.Instance = std::min(t.RepeatOn / 7 + 1, kLastInstance);
            p.MonthOfYear = t.RepeatType == rtYearlyByWeekday ? first.month() : 0;
            break;
        case rtMonthlyByDate: p.RecurrenceType = rcMonthly, p.DayOfMonth = first.day(); break;
        default: p.RecurrenceType = rcYearly, p.DayOfMonth = first.day(), p.MonthOfYear = first.month(); break;
        }
        p.StartTime = t.Beginn;
        p.EndTime = t.Ende;
        p.PatternStartDate = Trunc(t.Beginn);
        p.NoEndDate = t.RepeatEndDate < 1 || t.RepeatEndDate >= NeverDate;
        if (!p.NoEndDate)
            p.PatternEndDate = Trunc(t.RepeatEndDate);
        // Deliberately: only weekly appointments repeat every n-th time
        // here; the others show every time, and so they go.
        p.Interval = t.RepeatType == rtWeekly ? std::max(t.RepeatFreq, 1) : 1;
        item.Start = t.Beginn;
        item.End = t.Ende;
        // Deliberately: a series of tasks is all-day in the calendar too.
        item.AllDayEvent = t.NoTime;
        exceptions = mergeExceptions(t, item);
    } else {
        item.ClearRecurrencePattern();
        item.Start = t.Beginn;
        item.End = t.Ende;
        item.AllDayEvent = t.NoTime;
    }
    if (t.NoTime) {
        // Through its last day, as it shows here.
        item.Start = Trunc(t.Beginn);
        item.End = Trunc(std::max(t.Ende, t.Beginn)) + 1;
        if (item.IsRecurring()) {
            item.GetRecurrencePattern().StartTime = item.Start;
            item.GetRecurrencePattern().EndTime = item.End;
        }
    }
    return exceptions;
}
