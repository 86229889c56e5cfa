/*
 * Converts between libical's values and the program's own. Times become date-time numbers (days,
 * with the fraction as the time of day) and are turned back again. VTIMEZONE rules are checked for
 * how far they reach. RRULEs are mapped onto the calendar service's TRecurrencePattern and written
 * back from it, and alarm triggers become minutes before the start. patternOf and ruleOf work as a
 * pair: ruleOf writes a weekly rule of every n weeks with WKST set to the start's weekday, and
 * that is the case patternOf's WKST check accepts. No function keeps state between calls.
 */
#include "platform/ICalValues.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace ical {

// A null pointer gives a null QString.
QString fromUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

QByteArray takeString(char* s)
{
    // Copies the text before freeing libical's buffer, so the result owns its bytes; a null
    // pointer gives an empty array.
    QByteArray text(s ? s : "");
    icalmemory_free_buffer(s);
    return text;
}

// The +13 keeps the result non-negative for days before day 0, where % leaves a negative
// remainder: day 0 gives 6 (Saturday), day -1 gives (-1 + 13) % 7 = 5 (Friday), day 1 gives 0
// (Sunday).
int weekdayOf(int day) { return ((day % 7) + 13) % 7; }

// ---------------------------------------------------------------- times

bool validTime(const icaltimetype& t)
{
    // QDate catches days that do not exist, such as 31 April or 29 February in a common year.
    if (t.year < 1 || t.year > 9999 || !QDate(t.year, t.month, t.day).isValid())
        return false;
    // A date has no time to check; second 60 is let through for a leap second.
    return t.is_date ||
           (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second <= 60);
}

// The wall clock of a time, as a date-time number.
TDateTime wallClock(const icaltimetype& t)
{
    const TDateTime day = EncodeDate(t.year, t.month, t.day);
    // Second 60, which validTime allows, is counted as 59, so the time stays within its day.
    return t.is_date ? day : day + EncodeTime(t.hour, t.minute, std::min(t.second, 59), 0);
}

TDateTime fromSeconds(qint64 secs) { return QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(secs)); }

// A local time as a wall-clock time of no zone, or a date.
icaltimetype wallTime(TDateTime t, bool date)
{
    // Rounding to whole seconds first turns a stored 09:59:59.9999 into 10:00:00 instead of losing
    // a second.
    const qint64 secs = std::llround(t * kSecondsPerDay);
    // Floor division, so times before day 0 fall on the day before: t = -0.25 gives secs = -21600,
    // day = -1 and inDay = 64800, that is 18:00 on day -1, where plain / would give day 0 and a
    // negative time of day.
    const qint64 day = secs >= 0 ? secs / kSecondsPerDay : -((-secs + kSecondsPerDay - 1) / kSecondsPerDay);
    const qint64 inDay = secs - day * kSecondsPerDay;
    const QDate d = DateTimeToQDate(static_cast<double>(day));
    icaltimetype tt = icaltime_null_time();
    tt.year = d.year();
    tt.month = d.month();
    tt.day = d.day();
    // A date keeps hour, minute and second at zero from icaltime_null_time.
    tt.is_date = date ? 1 : 0;
    if (!date) {
        tt.hour = static_cast<int>(inDay / 3600);
        tt.minute = static_cast<int>(inDay / 60 % 60);
        tt.second = static_cast<int>(inDay % 60);
    }
    return tt;
}

// A local time as UTC, to the whole second below.
icaltimetype utcTime(TDateTime local)
{
    const qint64 secs = DateTimeToQDateTime(local).toSecsSinceEpoch();
    // is_date 0 asks for a date-time; the UTC zone marks the result as UTC.
    return icaltime_from_timet_with_zone(static_cast<time_t>(secs), 0, icaltimezone_get_utc_timezone());
}

// The day after the last day of an all-day item.
int allDayEnd(TDateTime start, TDateTime end)
{
    // The end day is exclusive: an end at midnight already is the day after, and an end with a
    // time of day counts its own day. Start 10.0 with end 12.5 gives 13, with end 12.0 gives 12,
    // and an end at or before the start still gives 11, one day.
    const int first = Trunc(start);
    const int after = Frac(end) > 0 ? Trunc(end) + 1 : Trunc(end);
    return std::max(after, first + 1);
}

QByteArray tzidOf(icalproperty* p)
{
    icalparameter* tz = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    const char* id = tz ? icalparameter_get_tzid(tz) : nullptr;
    return id ? QByteArray(id) : QByteArray();
}

icaltimetype valueTime(icalproperty* p)
{
    icalvalue* v = p ? icalproperty_get_value(p) : nullptr;
    return v ? icalvalue_get_datetime(v) : icaltime_null_time();
}

// ---------------------------------------------------------------- zones

// The system's zone of a name (an IANA name, a Windows name, or a TZID of
// libical's own form); none when there is none.
icaltimezone* systemZone(const QByteArray& name)
{
    // Tried in order: libical's builtin location name, then libical's own TZID form, then a
    // Windows name mapped to its default IANA name.
    if (icaltimezone* z = icaltimezone_get_builtin_timezone(name.constData()))
        return z;
    if (icaltimezone* z = icaltimezone_get_builtin_timezone_from_tzid(name.constData()))
        return z;
    // A name Qt does not know as a Windows name maps to an empty id, which answers no zone.
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(name);
    return iana.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(iana.constData());
}

ZoneRules rulesOf(icalcomponent* vtimezone)
{
    ZoneRules z;
    // Only STANDARD and DAYLIGHT parts count. A part that cannot be read makes the whole zone
    // unusable but does not stop the walk, so coveredUntil still takes the latest moment any
    // readable part names.
    for (icalcomponent* o = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); o;
         o = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(o);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        const icaltimetype start = valueTime(icalcomponent_get_first_property(o, ICAL_DTSTART_PROPERTY));
        if (!validTime(start)) {
            z.usable = false;
            continue;
        }
        // DTSTART alone covers up to itself; the RDATEs and RRULEs below can reach later.
        z.coveredUntil = std::max(z.coveredUntil, wallClock(start));
        for (icalproperty* r = icalcomponent_get_first_property(o, ICAL_RDATE_PROPERTY); r;
             r = icalcomponent_get_next_property(o, ICAL_RDATE_PROPERTY)) {
            const icaltimetype t = icalproperty_get_rdate(r).time;
            if (validTime(t))
                z.coveredUntil = std::max(z.coveredUntil, wallClock(t));
        }
        for (icalproperty* r = icalcomponent_get_first_property(o, ICAL_RRULE_PROPERTY); r;
             r = icalcomponent_get_next_property(o, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(r);
            // A rule that is not yearly marks the zone unusable and leaves coveredUntil as it is.
            if (rule.freq != ICAL_YEARLY_RECURRENCE) {
                z.usable = false;
            } else if (validTime(rule.until)) {
                z.coveredUntil = std::max(z.coveredUntil, wallClock(rule.until));
            } else if (rule.count > 0) {
                // COUNT without UNTIL is bounded by 366 days per occurrence, which no yearly step
                // exceeds: COUNT=3 from a start on day d reaches d + 1098.
                z.coveredUntil = std::max(z.coveredUntil, wallClock(start) + 366.0 * rule.count);
            } else {
                // A yearly rule without an end covers every later time.
                z.coveredUntil = std::numeric_limits<double>::infinity();
            }
        }
    }
    return z;
}

// ---------------------------------------------------------------- recurrence

QString ruleText(icalproperty* rrule) { return fromUtf8(icalproperty_get_value_as_string(rrule)); }

namespace {

// The values of one BY... list, up to its end mark.
std::vector<int> byList(const short* list, int size)
{
    std::vector<int> values;
    // Stops at the first end mark or after size entries, whichever comes first.
    for (int i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        values.push_back(list[i]);
    return values;
}

const char* const kWeekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

}  // namespace

// A BYDAY entry: its weekday (0 Sunday) and its position (0 none).
struct ByDay {
    int weekday;
    int position;
};

std::vector<ByDay> byDays(const icalrecurrencetype& r)
{
    std::vector<ByDay> days;
    for (int code : byList(r.by_day, ICAL_BY_DAY_SIZE))
        days.push_back({static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(code))) - 1,
                        icalrecurrencetype_day_position(static_cast<short>(code))});
    return days;
}

// Fills the pattern from the rule; why it does not fit, or empty.
QString patternOf(const icalrecurrencetype& r, TDateTime start, TRecurrencePattern& p)
{
    // The checks run from the broadest misfit to the narrowest, and the first one found is
    // returned. p can already be partly filled (Interval, RecurrenceType) when a reason comes
    // back.
    if (r.freq == ICAL_SECONDLY_RECURRENCE || r.freq == ICAL_MINUTELY_RECURRENCE || r.freq == ICAL_HOURLY_RECURRENCE)
        return QStringLiteral("Wiederholung öfter als täglich");
    if (!byList(r.by_second, ICAL_BY_SECOND_SIZE).empty() || !byList(r.by_minute, ICAL_BY_MINUTE_SIZE).empty() ||
        !byList(r.by_hour, ICAL_BY_HOUR_SIZE).empty())
        return QStringLiteral("mehrere Uhrzeiten am Tag (BYHOUR/BYMINUTE/BYSECOND)");
    if (!byList(r.by_set_pos, ICAL_BY_SETPOS_SIZE).empty())
        return QStringLiteral("Auswahl nach Position (BYSETPOS)");
    if (!byList(r.by_year_day, ICAL_BY_YEARDAY_SIZE).empty() || !byList(r.by_week_no, ICAL_BY_WEEKNO_SIZE).empty())
        return QStringLiteral("Tag des Jahres oder Kalenderwoche (BYYEARDAY/BYWEEKNO)");
    const std::vector<ByDay> days = byDays(r);
    const std::vector<int> monthDays = byList(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const std::vector<int> months = byList(r.by_month, ICAL_BY_MONTH_SIZE);
    // A single positive month day fits; BYMONTHDAY=-1 (counted from the month's end) or two days
    // such as 1,15 do not.
    if (monthDays.size() > 1 || (monthDays.size() == 1 && monthDays[0] < 1))
        return QStringLiteral("mehrere oder vom Monatsende gezählte Monatstage (BYMONTHDAY)");
    if (months.size() > 1)
        return QStringLiteral("mehrere Monate (BYMONTH)");
    const QDate first = DateTimeToQDate(start);
    // An interval below 1 counts as 1.
    p.Interval = std::max<int>(r.interval, 1);
    auto weekMask = [&]() {
        int mask = 0;
        for (const ByDay& d : days)
            mask |= 1 << d.weekday;
        return mask;
    };
    const bool plainDays = std::all_of(days.begin(), days.end(), [](const ByDay& d) { return d.position == 0; });
    const QString nthMisfit = QStringLiteral("mehrere oder fünfte Wochentage im Monat (BYDAY)");
    auto nthDay = [&]() -> bool {
        if (days.size() != 1 || !monthDays.empty())
            return false;
        const int pos = days[0].position;
        // Only the first to fourth or the last weekday fit: 2TU fits, 5TU and -2TU do not.
        if (pos < -1 || pos == 0 || pos > 4)
            return false;
        p.DayOfWeekMask = 1 << days[0].weekday;
        p.Instance = pos == -1 ? kLastInstance : pos;
        return true;
    };
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (!monthDays.empty() || !months.empty() || !plainDays)
            return QStringLiteral("tägliche Wiederholung mit Auswahl (BYDAY/BYMONTHDAY/BYMONTH)");
        if (days.empty()) {
            p.RecurrenceType = rcDaily;
            return QString();
        }
        // Every day on some weekdays is a weekly pattern on them.
        if (p.Interval > 1)
            return QStringLiteral("jeden n-ten Tag an bestimmten Wochentagen (INTERVAL mit BYDAY)");
        p.RecurrenceType = rcWeekly;
        p.DayOfWeekMask = weekMask();
        return QString();
    case ICAL_WEEKLY_RECURRENCE: {
        if (!monthDays.empty() || !months.empty() || !plainDays)
            return QStringLiteral("wöchentliche Wiederholung mit Auswahl (BYDAY/BYMONTHDAY/BYMONTH)");
        p.RecurrenceType = rcWeekly;
        // Without BYDAY the rule repeats on the start's own weekday.
        p.DayOfWeekMask = days.empty() ? 1 << weekdayOf(Trunc(start)) : weekMask();
        // Weeks count from WKST; the pattern counts seven-day blocks from
        // its first day. They agree unless a weekday of the rule lies
        // between WKST and the first day's weekday.
        const int wkst = r.week_start == ICAL_NO_WEEKDAY ? 1 : static_cast<int>(r.week_start) - 1;
        // offset is how many days the first day lies after the start of its week.
        const int offset = (weekdayOf(Trunc(start)) - wkst + 7) % 7;
        // Example: start on a Wednesday (3) with WKST Monday (1) gives offset 2. For TU,WE every 2
        // weeks, Tuesday gives (2 - 1 + 7) % 7 = 1 < 2: the rule puts that Tuesday in the first
        // day's week, while the pattern's block from Wednesday would put it a week later, so the
        // rule is refused. With interval 1 every week counts and the check is skipped.
        for (int w = 0; w < 7 && p.Interval > 1; ++w)
            if (((p.DayOfWeekMask >> w) & 1) && (w - wkst + 7) % 7 < offset)
                return QStringLiteral("Wochenbeginn (WKST) bei Wiederholung alle n Wochen");
        return QString();
    }
    case ICAL_MONTHLY_RECURRENCE:
        if (!months.empty())
            return QStringLiteral("monatliche Wiederholung in bestimmten Monaten (BYMONTH)");
        if (!days.empty()) {
            p.RecurrenceType = rcMonthNth;
            return nthDay() ? QString() : nthMisfit;
        }
        p.RecurrenceType = rcMonthly;
        // Without BYMONTHDAY the start's day of the month is used.
        p.DayOfMonth = monthDays.empty() ? first.day() : monthDays[0];
        return QString();
    case ICAL_YEARLY_RECURRENCE:
        // A yearly rule without BYMONTH uses the start's month, for both the dated form and the
        // weekday form.
        p.MonthOfYear = months.empty() ? first.month() : months[0];
        if (!days.empty()) {
            p.RecurrenceType = rcYearNth;
            return nthDay() ? QString() : nthMisfit;
        }
        p.RecurrenceType = rcYearly;
        p.DayOfMonth = monthDays.empty() ? first.day() : monthDays[0];
        return QString();
    default: return QStringLiteral("unbekannte Art der Wiederholung (FREQ)");
    }
}

// RRULE text of a pattern; until is the rule's end as the file writes it.
QByteArray ruleOf(const TRecurrencePattern& p, const QByteArray& until)
{
    // Indexed by the pattern type's number: both monthly types share a frequency, as do both
    // yearly ones, and the empty slot 4 is refused below.
    static const char* const freqs[] = {"DAILY", "WEEKLY", "MONTHLY", "MONTHLY", "", "YEARLY", "YEARLY"};
    if (p.RecurrenceType < rcDaily || p.RecurrenceType > rcYearNth || p.RecurrenceType == 4)
        throw Exception(QStringLiteral("Unbekannte Art der Wiederholung: %1").arg(p.RecurrenceType));
    QByteArray rule = QByteArray("FREQ=") + freqs[p.RecurrenceType];
    if (p.Interval > 1)
        rule += ";INTERVAL=" + QByteArray::number(p.Interval);
    auto nth = [&]() {
        int w = 6;
        // Only one weekday can be written: the highest set bit is taken, and an empty mask ends at
        // w = 0, Sunday.
        while (w > 0 && !((p.DayOfWeekMask >> w) & 1))
            --w;
        // An Instance at or beyond kLastInstance writes -1, and anything below 1 writes 1:
        // Instance 2 with Wednesday set gives ;BYDAY=2WE.
        const int n = p.Instance >= kLastInstance ? -1 : std::max(p.Instance, 1);
        return ";BYDAY=" + QByteArray::number(n) + kWeekdays[w];
    };
    switch (p.RecurrenceType) {
    case rcWeekly: {
        QByteArrayList days;
        for (int w = 0; w < 7; ++w)
            if ((p.DayOfWeekMask >> w) & 1)
                days << kWeekdays[w];
        rule += ";BYDAY=" + days.join(',');
        if (p.Interval > 1)
            rule += QByteArray(";WKST=") + kWeekdays[weekdayOf(Trunc(p.PatternStartDate))];
        break;
    }
    case rcMonthly: rule += ";BYMONTHDAY=" + QByteArray::number(p.DayOfMonth); break;
    case rcMonthNth: rule += nth(); break;
    case rcYearly:
        rule += ";BYMONTH=" + QByteArray::number(p.MonthOfYear) + ";BYMONTHDAY=" + QByteArray::number(p.DayOfMonth);
        break;
    case rcYearNth: rule += ";BYMONTH=" + QByteArray::number(p.MonthOfYear) + nth(); break;
    default: break;
    }
    if (!until.isEmpty())
        rule += ";UNTIL=" + until;
    return rule;
}

bool samePattern(const TRecurrencePattern* a, const TRecurrencePattern* b)
{
    // Two nulls are the same pattern; one null differs from any pattern.
    if (!a || !b)
        return a == b;
    auto deletedDays = [](const TRecurrencePattern& p) {
        std::set<int> days;
        // Deleted exceptions are compared as sets of days, so their order and duplicates do not
        // matter; exceptions that are not deleted are ignored.
        for (const TRecurrenceException& e : p.Exceptions)
            if (e.Deleted && IsValidDateTime(e.OriginalDate))
                days.insert(Trunc(e.OriginalDate));
        return days;
    };
    // Intervals 0 and 1 compare equal, and end dates are compared by day and only when the
    // patterns have an end.
    return a->RecurrenceType == b->RecurrenceType && std::max(a->Interval, 1) == std::max(b->Interval, 1) &&
           a->DayOfWeekMask == b->DayOfWeekMask && a->DayOfMonth == b->DayOfMonth && a->MonthOfYear == b->MonthOfYear &&
           a->Instance == b->Instance && a->NoEndDate == b->NoEndDate &&
           (a->NoEndDate || Trunc(a->PatternEndDate) == Trunc(b->PatternEndDate)) && a->FirstDay() == b->FirstDay() &&
           deletedDays(*a) == deletedDays(*b);
}

// Compares in seconds: times less than one second apart are the same, so rounding in the stored
// fraction does not count as a change.
bool sameTime(TDateTime a, TDateTime b) { return std::abs(a - b) * kSecondsPerDay < 1; }

// ---------------------------------------------------------------- reminders

int reminderMinutes(const icaltriggertype& t, icalproperty* trigger, TDateTime start, TDateTime end,
                    const std::function<TDateTime(icaltimetype, const QByteArray&)>& toLocal)
{
    double minutes = 0;
    if (!icaltime_is_null_time(t.time)) {
        // An absolute trigger is measured against the start: a trigger at 09:30 for a start at
        // 10:00 gives 0.0208 days × 1440 = 30 minutes.
        minutes = (start - toLocal(t.time, tzidOf(trigger))) * 1440;
    } else {
        // A trigger before the start is a negative duration: -PT15M is -900 seconds, which gives
        // 15 minutes.
        minutes = -icaldurationtype_as_int(t.duration) / 60.0;
        icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        // RELATED=END measures from the end, so the item's length is subtracted: -PT15M on a
        // 60-minute item gives 15 - 60 = -45.
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
            minutes -= (end - start) * 1440;
    }
    // A trigger after the start, such as the -45 above, becomes 0; other values round to whole
    // minutes.
    return static_cast<int>(std::max(0.0, std::round(minutes)));
}

}  // namespace ical
