#include "platform/ICalFile.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <libical/ical.h>
#include <set>

namespace {

constexpr int kSecondsPerDay = 86400;
const char* const kWeekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

QString fromUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// Takes a string libical allocated for the caller.
QByteArray takeString(char* s)
{
    QByteArray text(s ? s : "");
    icalmemory_free_buffer(s);
    return text;
}

int weekdayOf(int day) { return ((day % 7) + 13) % 7; }

// ---------------------------------------------------------------- times

// The zone a property's TZID names: the file's own VTIMEZONE, else the
// system's zone of that name; none for a name nobody knows (read as local).
icaltimezone* zoneOf(icalcomponent* calendar, icalproperty* p)
{
    icalparameter* tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (!tz)
        return nullptr;
    const char* id = icalparameter_get_tzid(tz);
    if (!id)
        return nullptr;
    icaltimezone* zone = calendar ? icalcomponent_get_timezone(calendar, id) : nullptr;
    if (!zone)
        zone = icaltimezone_get_builtin_timezone(id);
    if (!zone)
        zone = icaltimezone_get_builtin_timezone_from_tzid(id);
    return zone;
}

// A time as the local wall clock shows it.
TDateTime localTime(icaltimetype t, icaltimezone* zone)
{
    if (icaltime_is_null_time(t))
        return 0;
    if (icaltime_is_date(t))
        return EncodeDate(t.year, t.month, t.day);
    if (!icaltime_is_utc(t) && !zone)
        return EncodeDate(t.year, t.month, t.day) + EncodeTime(t.hour, t.minute, t.second, 0);
    const time_t secs = icaltime_as_timet_with_zone(t, icaltime_is_utc(t) ? icaltimezone_get_utc_timezone() : zone);
    return QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(secs));
}

TDateTime propertyTime(icalcomponent* calendar, icalproperty* p)
{
    if (!p)
        return 0;
    icalvalue* v = icalproperty_get_value(p);
    if (!v)
        return 0;
    return localTime(icalvalue_get_datetime(v), zoneOf(calendar, p));
}

bool propertyIsDate(icalproperty* p)
{
    icalvalue* v = p ? icalproperty_get_value(p) : nullptr;
    return v && icaltime_is_date(icalvalue_get_datetime(v));
}

// A local time as a floating time (no zone), or a date.
icaltimetype floatingTime(TDateTime t, bool date)
{
    const qint64 secs = std::llround(t * kSecondsPerDay);
    const qint64 day = secs >= 0 ? secs / kSecondsPerDay : -((-secs + kSecondsPerDay - 1) / kSecondsPerDay);
    const qint64 inDay = secs - day * kSecondsPerDay;
    const QDate d = DateTimeToQDate(static_cast<double>(day));
    icaltimetype tt = icaltime_null_time();
    tt.year = d.year();
    tt.month = d.month();
    tt.day = d.day();
    tt.is_date = date ? 1 : 0;
    if (!date) {
        tt.hour = static_cast<int>(inDay / 3600);
        tt.minute = static_cast<int>(inDay / 60 % 60);
        tt.second = static_cast<int>(inDay % 60);
    }
    return tt;
}

// A local time as UTC, to the whole second below.
icaltimetype utcStamp(TDateTime local)
{
    const qint64 secs = DateTimeToQDateTime(local).toSecsSinceEpoch();
    return icaltime_from_timet_with_zone(static_cast<time_t>(secs), 0, icaltimezone_get_utc_timezone());
}

// The day after the last day of an all-day item.
int allDayEnd(TDateTime start, TDateTime end)
{
    const int first = Trunc(start);
    const int after = Frac(end) > 0 ? Trunc(end) + 1 : Trunc(end);
    return std::max(after, first + 1);
}

// ---------------------------------------------------------------- properties

void removeAll(icalcomponent* c, icalproperty_kind kind)
{
    while (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

void setText(icalcomponent* c, icalproperty_kind kind, const QString& text)
{
    removeAll(c, kind);
    if (text.isEmpty())
        return;
    const QByteArray utf8 = text.toUtf8();
    icalproperty* p = icalproperty_new(kind);
    icalproperty_set_value(p, icalvalue_new_text(utf8.constData()));
    icalcomponent_add_property(c, p);
}

void addTime(icalcomponent* c, icalproperty_kind kind, icaltimetype t)
{
    icalproperty* p = icalproperty_new(kind);
    icalproperty_set_value(p, t.is_date ? icalvalue_new_date(t) : icalvalue_new_datetime(t));
    icalcomponent_add_property(c, p);
}

TDateTime lastChange(icalcomponent* calendar, icalcomponent* c)
{
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_LASTMODIFIED_PROPERTY);
    if (!p)
        p = icalcomponent_get_first_property(c, ICAL_DTSTAMP_PROPERTY);
    return propertyTime(calendar, p);
}

// ---------------------------------------------------------------- recurrence

// The values of one BY... list, up to its end mark.
std::vector<int> byList(const short* list, int size)
{
    std::vector<int> values;
    for (int i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        values.push_back(list[i]);
    return values;
}

QString ruleText(icalproperty* rrule) { return fromUtf8(icalproperty_get_value_as_string(rrule)); }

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

// Fills the pattern from the rule; the part that does not fit, or empty.
QString patternOf(const icalrecurrencetype& r, TDateTime start, TRecurrencePattern& p)
{
    if (r.freq == ICAL_SECONDLY_RECURRENCE || r.freq == ICAL_MINUTELY_RECURRENCE || r.freq == ICAL_HOURLY_RECURRENCE)
        return QStringLiteral("FREQ");
    if (!byList(r.by_second, ICAL_BY_SECOND_SIZE).empty() || !byList(r.by_minute, ICAL_BY_MINUTE_SIZE).empty() ||
        !byList(r.by_hour, ICAL_BY_HOUR_SIZE).empty())
        return QStringLiteral("BYHOUR/BYMINUTE/BYSECOND");
    if (!byList(r.by_set_pos, ICAL_BY_SETPOS_SIZE).empty())
        return QStringLiteral("BYSETPOS");
    if (!byList(r.by_year_day, ICAL_BY_YEARDAY_SIZE).empty() || !byList(r.by_week_no, ICAL_BY_WEEKNO_SIZE).empty())
        return QStringLiteral("BYYEARDAY/BYWEEKNO");
    const std::vector<ByDay> days = byDays(r);
    const std::vector<int> monthDays = byList(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const std::vector<int> months = byList(r.by_month, ICAL_BY_MONTH_SIZE);
    if (monthDays.size() > 1 || (monthDays.size() == 1 && monthDays[0] < 1))
        return QStringLiteral("BYMONTHDAY");
    if (months.size() > 1)
        return QStringLiteral("BYMONTH");
    const QDate first = DateTimeToQDate(start);
    p.Interval = std::max<int>(r.interval, 1);
    auto weekMask = [&]() {
        int mask = 0;
        for (const ByDay& d : days)
            mask |= 1 << d.weekday;
        return mask;
    };
    const bool plainDays = std::all_of(days.begin(), days.end(), [](const ByDay& d) { return d.position == 0; });
    auto nthDay = [&]() -> bool {
        if (days.size() != 1 || !monthDays.empty())
            return false;
        const int pos = days[0].position;
        if (pos < -1 || pos == 0 || pos > 4)
            return false;
        p.DayOfWeekMask = 1 << days[0].weekday;
        p.Instance = pos == -1 ? kLastInstance : pos;
        return true;
    };
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (!monthDays.empty() || !months.empty() || !plainDays)
            return QStringLiteral("BYDAY/BYMONTHDAY/BYMONTH");
        if (days.empty()) {
            p.RecurrenceType = rcDaily;
            return QString();
        }
        // Every day on some weekdays is a weekly pattern on them.
        if (p.Interval > 1)
            return QStringLiteral("INTERVAL mit BYDAY");
        p.RecurrenceType = rcWeekly;
        p.DayOfWeekMask = weekMask();
        return QString();
    case ICAL_WEEKLY_RECURRENCE: {
        if (!monthDays.empty() || !months.empty() || !plainDays)
            return QStringLiteral("BYDAY/BYMONTHDAY/BYMONTH");
        p.RecurrenceType = rcWeekly;
        p.DayOfWeekMask = days.empty() ? 1 << weekdayOf(Trunc(start)) : weekMask();
        // Weeks count from WKST; the pattern counts seven-day blocks from
        // its first day. They agree unless a weekday of the rule lies
        // between WKST and the first day's weekday.
        const int wkst = r.week_start == ICAL_NO_WEEKDAY ? 1 : static_cast<int>(r.week_start) - 1;
        const int offset = (weekdayOf(Trunc(start)) - wkst + 7) % 7;
        for (int w = 0; w < 7 && p.Interval > 1; ++w)
            if (((p.DayOfWeekMask >> w) & 1) && (w - wkst + 7) % 7 < offset)
                return QStringLiteral("WKST");
        return QString();
    }
    case ICAL_MONTHLY_RECURRENCE:
        if (!months.empty())
            return QStringLiteral("BYMONTH");
        if (!days.empty()) {
            p.RecurrenceType = rcMonthNth;
            return nthDay() ? QString() : QStringLiteral("BYDAY");
        }
        p.RecurrenceType = rcMonthly;
        p.DayOfMonth = monthDays.empty() ? first.day() : monthDays[0];
        return QString();
    case ICAL_YEARLY_RECURRENCE:
        p.MonthOfYear = months.empty() ? first.month() : months[0];
        if (!days.empty()) {
            p.RecurrenceType = rcYearNth;
            return nthDay() ? QString() : QStringLiteral("BYDAY");
        }
        p.RecurrenceType = rcYearly;
        p.DayOfMonth = monthDays.empty() ? first.day() : monthDays[0];
        return QString();
    default: return QStringLiteral("FREQ");
    }
}

// The local day of the last occurrence a COUNT allows.
TDateTime countEnd(const icalrecurrencetype& r, icaltimetype dtstart, icaltimezone* zone)
{
    icalrecur_iterator* it = icalrecur_iterator_new(r, dtstart);
    if (!it)
        return 0;
    icaltimetype last = icaltime_null_time();
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it))
        last = t;
    icalrecur_iterator_free(it);
    return icaltime_is_null_time(last) ? 0 : Trunc(localTime(last, zone));
}

// RRULE text of a pattern; dtstart is the first occurrence.
QByteArray ruleOf(const TRecurrencePattern& p, bool allDay)
{
    static const char* const freqs[] = {"DAILY", "WEEKLY", "MONTHLY", "MONTHLY", "", "YEARLY", "YEARLY"};
    if (p.RecurrenceType < rcDaily || p.RecurrenceType > rcYearNth || p.RecurrenceType == 4)
        throw Exception(QStringLiteral("Unbekannte Art der Wiederholung: %1").arg(p.RecurrenceType));
    QByteArray rule = QByteArray("FREQ=") + freqs[p.RecurrenceType];
    if (p.Interval > 1)
        rule += ";INTERVAL=" + QByteArray::number(p.Interval);
    auto nth = [&]() {
        int w = 6;
        while (w > 0 && !((p.DayOfWeekMask >> w) & 1))
            --w;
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
    if (!p.NoEndDate) {
        const QDate end = DateTimeToQDate(Trunc(p.PatternEndDate));
        rule += ";UNTIL=" + end.toString(QStringLiteral("yyyyMMdd")).toLatin1() + (allDay ? "" : "T235959");
    }
    return rule;
}

// ---------------------------------------------------------------- reminders

icalcomponent* firstAlarm(icalcomponent* event)
{
    return icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
}

void readReminder(icalcomponent* calendar, icalcomponent* event, TAppointmentItem& item)
{
    icalcomponent* alarm = firstAlarm(event);
    icalproperty* trigger = alarm ? icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY) : nullptr;
    if (!trigger)
        return;
    const icaltriggertype t = icalproperty_get_trigger(trigger);
    double minutes = 0;
    if (!icaltime_is_null_time(t.time)) {
        minutes = (item.Start - localTime(t.time, zoneOf(calendar, trigger))) * 1440;
    } else {
        double before = -icaldurationtype_as_int(t.duration) / 60.0;
        icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
            before -= (item.End - item.Start) * 1440;
        minutes = before;
    }
    item.ReminderSet = true;
    item.ReminderMinutesBeforeStart = static_cast<int>(std::max(0.0, std::round(minutes)));
}

void writeReminder(icalcomponent* event, const TAppointmentItem& item)
{
    if (!item.ReminderSet) {
        while (icalcomponent* alarm = firstAlarm(event)) {
            icalcomponent_remove_component(event, alarm);
            icalcomponent_free(alarm);
        }
        return;
    }
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(-60 * std::max(item.ReminderMinutesBeforeStart, 0));
    icalcomponent* alarm = firstAlarm(event);
    if (!alarm) {
        alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        const QByteArray text = (item.Subject.isEmpty() ? QStringLiteral("Erinnerung") : item.Subject).toUtf8();
        icalcomponent_add_property(alarm, icalproperty_new_description(text.constData()));
        icalcomponent_add_component(event, alarm);
    }
    removeAll(alarm, ICAL_TRIGGER_PROPERTY);
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
}

// The first error libical found in the component or below it: the text and
// the UID of the event it is in.
bool firstError(icalcomponent* c, const QString& uid, QString& text, QString& where)
{
    const QString own = icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT ? fromUtf8(icalcomponent_get_uid(c)) : uid;
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY)) {
        text = fromUtf8(icalproperty_get_xlicerror(p));
        where = own;
        return true;
    }
    for (icalcomponent* sub = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); sub;
         sub = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        if (firstError(sub, own, text, where))
            return true;
    return false;
}

}  // namespace

TICalFileCalendar::TICalFileCalendar(QString path, std::function<TDateTime()> clock)
    : path_(std::move(path)), clock_(std::move(clock))
{
}

TICalFileCalendar::~TICalFileCalendar() { Disconnect(); }

void TICalFileCalendar::Disconnect()
{
    if (calendar_)
        icalcomponent_free(calendar_);
    calendar_ = nullptr;
    series_.clear();
    order_.clear();
    text_.clear();
}

void TICalFileCalendar::checkOpen() const
{
    if (!calendar_)
        throw Exception(QStringLiteral("Die Kalenderdatei \"%1\" ist nicht geöffnet.").arg(path_));
}

void TICalFileCalendar::Connect(bool mayCreate)
{
    Disconnect();
    QFile file(path_);
    existed_ = file.exists();
    if (!existed_) {
        if (!mayCreate)
            throw Exception(QStringLiteral("Die Kalenderdatei \"%1\" fehlt.").arg(path_));
        calendar_ = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
        icalcomponent_add_property(calendar_, icalproperty_new_version("2.0"));
        icalcomponent_add_property(calendar_, icalproperty_new_prodid("-//Quilmar//Kalender//DE"));
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Die Kalenderdatei \"%1\" kann nicht gelesen werden: %2").arg(path_, file.errorString()));
    const QByteArray data = file.readAll();
    icalcomponent* parsed = data.contains("BEGIN:VCALENDAR") ? icalparser_parse_string(data.constData()) : nullptr;
    if (!parsed || icalcomponent_isa(parsed) != ICAL_VCALENDAR_COMPONENT) {
        if (parsed)
            icalcomponent_free(parsed);
        throw Exception(QStringLiteral("Die Datei \"%1\" ist keine gültige iCalendar-Datei.").arg(path_));
    }
    QString error, uid;
    if (firstError(parsed, QString(), error, uid)) {
        icalcomponent_free(parsed);
        throw Exception(
            QStringLiteral("Die Kalenderdatei \"%1\" enthält einen Eintrag, der nicht gelesen werden kann").arg(path_) +
            (uid.isEmpty() ? QString() : " (UID " + uid + ")") + ": " + error);
    }
    calendar_ = parsed;
    index();
}

void TICalFileCalendar::index()
{
    series_.clear();
    order_.clear();
    for (icalcomponent* c = icalcomponent_get_first_component(calendar_, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar_, ICAL_VEVENT_COMPONENT)) {
        const QString uid = fromUtf8(icalcomponent_get_uid(c));
        if (!series_.contains(uid))
            order_ << uid;
        Series& s = series_[uid];
        if (uid.isEmpty())
            s.duplicate = QStringLiteral("ohne UID");
        if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            s.overrides.push_back(c);
        else if (s.master)
            s.duplicate = QStringLiteral("UID mehrfach vorhanden");
        else
            s.master = c;
    }
}

TAppointmentItem TICalFileCalendar::itemOf(const QString& uid, const Series& s) const
{
    TAppointmentItem item;
    item.EntryID = uid;
    icalcomponent* event = s.master ? s.master : s.overrides.front();
    if (!s.duplicate.isEmpty())
        item.Unsupported = s.duplicate;
    else if (!s.master)
        item.Unsupported = QStringLiteral("RECURRENCE-ID ohne Serie");
    item.Subject = fromUtf8(icalcomponent_get_summary(event));
    item.Body = fromUtf8(icalcomponent_get_description(event));
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!dtstart) {
        item.Unsupported = QStringLiteral("ohne DTSTART");
        return item;
    }
    item.AllDayEvent = propertyIsDate(dtstart);
    item.Start = propertyTime(calendar_, dtstart);
    if (icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY))
        item.End = propertyTime(calendar_, dtend);
    else if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY))
        item.End = item.Start + icaldurationtype_as_int(icalproperty_get_duration(duration)) / double(kSecondsPerDay);
    else
        item.End = item.AllDayEvent ? item.Start + 1 : item.Start;
    item.End = std::max(item.End, item.Start);
    readReminder(calendar_, event, item);
    item.LastModificationTime = lastChange(calendar_, event);
    for (icalcomponent* o : s.overrides)
        item.LastModificationTime = std::max(item.LastModificationTime, lastChange(calendar_, o));
    if (!item.Unsupported.isEmpty())
        return item;

    icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    if (icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY)) {
        item.Unsupported = QStringLiteral("RDATE");
        return item;
    }
    if (!rrule) {
        if (!s.overrides.empty())
            item.Unsupported = QStringLiteral("RECURRENCE-ID ohne RRULE");
        return item;
    }
    if (icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        item.Unsupported = QStringLiteral("mehrere RRULE");
        return item;
    }
    const QString rule = ruleText(rrule);
    const icalrecurrencetype r = icalproperty_get_rrule(rrule);
    TRecurrencePattern p;
    p.StartTime = item.Start;
    p.EndTime = item.End;
    p.PatternStartDate = Trunc(item.Start);
    icaltimetype start = icalvalue_get_datetime(icalproperty_get_value(dtstart));
    if (const QString misfit = patternOf(r, item.Start, p); !misfit.isEmpty()) {
        item.Unsupported = rule + " (" + misfit + ")";
        return item;
    }
    if (r.count > 0) {
        // The rule counts in the event's own zone.
        p.PatternEndDate = countEnd(r, start, zoneOf(calendar_, dtstart));
        p.NoEndDate = false;
    } else if (!icaltime_is_null_time(r.until)) {
        const TDateTime until = localTime(r.until, zoneOf(calendar_, dtstart));
        int last = Trunc(until);
        // An end before the occurrence's time of day leaves that day out.
        if (!icaltime_is_date(r.until) && !item.AllDayEvent && Frac(until) + 1e-9 < Frac(item.Start))
            --last;
        p.PatternEndDate = last;
        p.NoEndDate = false;
    }
    if (!p.OccursOnDay(item.Start)) {
        item.Unsupported = rule + " (DTSTART nicht in der Regel)";
        return item;
    }
    for (icalproperty* ex = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); ex;
         ex = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        TRecurrenceException e;
        e.Deleted = true;
        e.OriginalDate = propertyTime(calendar_, ex);
        p.Exceptions.push_back(e);
    }
    for (icalcomponent* o : s.overrides) {
        icalproperty* rid = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
        if (icalproperty_get_first_parameter(rid, ICAL_RANGE_PARAMETER)) {
            item.Unsupported = QStringLiteral("RECURRENCE-ID mit RANGE");
            return item;
        }
        TRecurrenceException e;
        e.OriginalDate = propertyTime(calendar_, rid);
        icalproperty* status = icalcomponent_get_first_property(o, ICAL_STATUS_PROPERTY);
        e.Deleted = status && icalproperty_get_status(status) == ICAL_STATUS_CANCELLED;
        if (!e.Deleted) {
            Series single;
            single.master = o;
            auto changed = std::make_shared<TAppointmentItem>(itemOf(uid, single));
            changed->Unsupported.clear();
            e.AppointmentItem = std::move(changed);
        }
        p.Exceptions.push_back(std::move(e));
    }
    item.GetRecurrencePattern() = std::move(p);
    return item;
}

std::vector<TAppointmentItem> TICalFileCalendar::Find(TDateTime cutoff)
{
    checkOpen();
    std::vector<TAppointmentItem> found;
    for (const QString& uid : order_) {
        const Series& s = series_[uid];
        TAppointmentItem item = itemOf(uid, s);
        icalcomponent* event = s.master ? s.master : s.overrides.front();
        const bool rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
                          icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
        if (item.IsRecurring() || rule || item.End > cutoff)
            found.push_back(std::move(item));
    }
    return found;
}

TLookupResult TICalFileCalendar::GetItemFromID(const QString& entryID, const QString& storeID, TAppointmentItem& item,
                                               QString& error)
{
    if (!calendar_) {
        error = QStringLiteral("Die Kalenderdatei \"%1\" ist nicht geöffnet.").arg(path_);
        return TLookupResult::Failed;
    }
    if (storeID != path_) {
        error = QStringLiteral("Unbekannte Kalenderdatei: ") + storeID;
        return TLookupResult::Failed;
    }
    const auto it = series_.constFind(entryID);
    if (it == series_.constEnd() || entryID.isEmpty())
        return TLookupResult::NotFound;
    if (!it->duplicate.isEmpty()) {
        error = entryID + ": " + it->duplicate;
        return TLookupResult::Failed;
    }
    item = itemOf(entryID, *it);
    return TLookupResult::Found;
}

void TICalFileCalendar::Save(TAppointmentItem& item)
{
    checkOpen();
    if (!item.Unsupported.isEmpty())
        throw Exception(QStringLiteral("Der Termin kann nicht geschrieben werden: ") + item.Unsupported);
    if (item.EntryID.isEmpty())
        item.EntryID = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@quilmar");
    Series& s = series_[item.EntryID];
    if (!s.duplicate.isEmpty())
        throw Exception(item.EntryID + ": " + s.duplicate);
    if (!s.master) {
        s.master = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_set_uid(s.master, item.EntryID.toUtf8().constData());
        icalcomponent_add_component(calendar_, s.master);
        order_ << item.EntryID;
    }
    writeMaster(s.master, item);
    // Changed occurrences stay as long as the series still has them.
    const TRecurrencePattern* p = item.RecurrencePattern();
    std::set<int> deleted;
    if (p)
        for (const TRecurrenceException& e : p->Exceptions)
            if (e.Deleted && IsValidDateTime(e.OriginalDate))
                deleted.insert(Trunc(e.OriginalDate));
    std::vector<icalcomponent*> kept;
    for (icalcomponent* o : s.overrides) {
        const TDateTime rid = propertyTime(calendar_, icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY));
        const bool stays = p && p->OccursOnDay(rid) && !deleted.count(Trunc(rid)) &&
                           (item.AllDayEvent || std::abs(Frac(rid) - Frac(p->StartTime)) * kSecondsPerDay < 1);
        if (stays)
            kept.push_back(o);
        else
            removeComponent(o);
    }
    s.overrides = kept;
    writeFile();
}

void TICalFileCalendar::writeMaster(icalcomponent* event, TAppointmentItem& item)
{
    text_.erase(event);
    setText(event, ICAL_SUMMARY_PROPERTY, item.Subject);
    setText(event, ICAL_DESCRIPTION_PROPERTY, item.Body);
    for (icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DURATION_PROPERTY,
                                   ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY})
        removeAll(event, kind);
    TDateTime start = item.Start, end = item.End;
    const TRecurrencePattern* p = item.RecurrencePattern();
    if (p) {
        // The first occurrence opens the series: a start the pattern skips
        // would be an extra occurrence in the file.
        const int first = p->FirstDay();
        if (first < 0)
            throw Exception(QStringLiteral("Die Terminserie hat keinen Termin."));
        start = first + Frac(p->StartTime);
        end = start + (p->EndTime - p->StartTime);
        if (item.AllDayEvent)
            end = first + (allDayEnd(p->StartTime, p->EndTime) - Trunc(p->StartTime));
    }
    if (item.AllDayEvent) {
        addTime(event, ICAL_DTSTART_PROPERTY, floatingTime(Trunc(start), true));
        addTime(event, ICAL_DTEND_PROPERTY, floatingTime(allDayEnd(start, end), true));
    } else {
        addTime(event, ICAL_DTSTART_PROPERTY, floatingTime(start, false));
        addTime(event, ICAL_DTEND_PROPERTY, floatingTime(std::max(end, start), false));
    }
    if (p) {
        const QByteArray rule = ruleOf(*p, item.AllDayEvent);
        icalcomponent_add_property(event, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.constData())));
        std::set<int> written;
        for (const TRecurrenceException& e : p->Exceptions)
            if (e.Deleted && IsValidDateTime(e.OriginalDate) && written.insert(Trunc(e.OriginalDate)).second)
                addTime(event, ICAL_EXDATE_PROPERTY,
                        floatingTime(Trunc(e.OriginalDate) + (item.AllDayEvent ? 0 : Frac(start)), item.AllDayEvent));
    }
    writeReminder(event, item);
    const icaltimetype stamp = utcStamp(clock_());
    removeAll(event, ICAL_LASTMODIFIED_PROPERTY);
    removeAll(event, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(event, icalproperty_new_lastmodified(stamp));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    item.LastModificationTime = localTime(stamp, nullptr);
}

void TICalFileCalendar::Delete(const TAppointmentItem& item)
{
    checkOpen();
    if (!item.Unsupported.isEmpty())
        throw Exception(QStringLiteral("Der Termin kann nicht gelöscht werden: ") + item.Unsupported);
    const auto it = series_.find(item.EntryID);
    if (it == series_.end() || item.EntryID.isEmpty())
        throw Exception(QStringLiteral("Der Termin ist nicht in der Kalenderdatei: ") + item.EntryID);
    if (!it->duplicate.isEmpty())
        throw Exception(item.EntryID + ": " + it->duplicate);
    if (it->master)
        removeComponent(it->master);
    for (icalcomponent* o : it->overrides)
        removeComponent(o);
    series_.erase(it);
    order_.removeAll(item.EntryID);
    writeFile();
}

void TICalFileCalendar::removeComponent(icalcomponent* c)
{
    text_.erase(c);
    icalcomponent_remove_component(calendar_, c);
    icalcomponent_free(c);
}

void TICalFileCalendar::writeFile()
{
    QByteArray out("BEGIN:VCALENDAR\r\n");
    for (icalproperty* p = icalcomponent_get_first_property(calendar_, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(calendar_, ICAL_ANY_PROPERTY))
        out += takeString(icalproperty_as_ical_string_r(p));
    for (icalcomponent* c = icalcomponent_get_first_component(calendar_, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar_, ICAL_ANY_COMPONENT)) {
        auto it = text_.find(c);
        if (it == text_.end())
            it = text_.emplace(c, takeString(icalcomponent_as_ical_string_r(c))).first;
        out += it->second;
    }
    out += "END:VCALENDAR\r\n";
    // Written beside its place and renamed into it, so the file is whole at
    // any moment. Not synced to the disk: a run saves hundreds of items, and
    // a sync each would take seconds.
    const QString temporary = path_ + QStringLiteral(".neu");
    QFile file(temporary);
    const bool written =
        file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(out) == out.size() && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!written || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path_).constData()) != 0) {
        QFile::remove(temporary);
        throw Exception(QStringLiteral("Die Kalenderdatei \"%1\" kann nicht geschrieben werden: %2")
                            .arg(path_, written ? QString::fromLocal8Bit(std::strerror(errno)) : error));
    }
    existed_ = true;
}
