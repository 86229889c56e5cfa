#pragma once
// The values of an iCalendar file as libical reads them, and the program's
// own: times (a wall clock, UTC, a zone), zones (the file's VTIMEZONE and
// the system's zone of its name), recurrence rules and the recurrence
// pattern of the calendar service, reminders.

#include "platform/CalendarService.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <libical/ical.h>
#include <limits>

namespace ical {

inline constexpr int kSecondsPerDay = 86400;

QString fromUtf8(const char* s);
// Takes a string libical allocated for the caller.
QByteArray takeString(char* s);
// 0 Sunday .. 6 Saturday; day 0, 30 December 1899, was a Saturday.
int weekdayOf(int day);

// ---- times
// A date (and time) that exists: years 1 to 9999, a real day and time.
bool validTime(const icaltimetype& t);
// The wall clock of a time, as a date-time number.
TDateTime wallClock(const icaltimetype& t);
// Seconds since 1970 (UTC) as the local wall clock.
TDateTime fromSeconds(qint64 secs);
// A local time as a wall-clock time of no zone, or a date.
icaltimetype wallTime(TDateTime t, bool date);
// A local time as UTC, to the whole second below.
icaltimetype utcTime(TDateTime local);
// The day after the last day of an all-day item.
int allDayEnd(TDateTime start, TDateTime end);
// Whether two times are the same to the second.
bool sameTime(TDateTime a, TDateTime b);
QByteArray tzidOf(icalproperty* p);
icaltimetype valueTime(icalproperty* p);

// ---- zones
// The system's zone of a name (an IANA name, a Windows name, or a TZID of
// libical's own form); none when there is none.
icaltimezone* systemZone(const QByteArray& name);
// A VTIMEZONE as read from the file: the last moment (wall clock) its rules
// reach, and whether they can be used at all (a rule more often than yearly
// is no zone rule and would be expanded for seconds).
struct ZoneRules {
    TDateTime coveredUntil = -std::numeric_limits<double>::infinity();
    bool usable = true;
};
ZoneRules rulesOf(icalcomponent* vtimezone);

// ---- recurrence
QString ruleText(icalproperty* rrule);
// Fills the pattern from the rule; why it does not fit, or empty.
QString patternOf(const icalrecurrencetype& r, TDateTime start, TRecurrencePattern& p);
// RRULE text of a pattern; until is the rule's end as the file writes it.
QByteArray ruleOf(const TRecurrencePattern& p, const QByteArray& until);
// The same rule and the same deleted days.
bool samePattern(const TRecurrencePattern* a, const TRecurrencePattern* b);

// ---- reminders
// The minutes before the start a trigger gives; toLocal reads a time of the
// file.
int reminderMinutes(const icaltriggertype& t, icalproperty* trigger, TDateTime start, TDateTime end,
                    const std::function<TDateTime(icaltimetype, const QByteArray&)>& toLocal);

}  // namespace ical
