#pragma once
// The field rules of the exchange: an appointment of the calendar (TTermin)
// and an item of the external calendar as each other's copy. Pure: no
// database, no file; the caller reads and stores.

#include "calendar/uTermin.h"
#include "platform/CalendarService.h"

#include <optional>

// The Flags bits the exchange maps; every other bit is the appointment's own.
inline constexpr int kMappedFlags = tfDescription | tfExceptions | tfNotes | tfSerie | tfAlarm;

// Why the appointment store cannot hold the item, in German; empty when it can.
QString CannotTake(const TAppointmentItem& item);

// Copies the item into the appointment: texts, times, the reminder and, for
// a series (unless asOccurrence: a changed occurrence becomes a single
// appointment), its pattern and the days of its deleted and changed
// occurrences. The bits the exchange does not map stay.
void TerminFromItem(const TAppointmentItem& item, TTermin& t, bool asOccurrence = false);

// Copies the appointment into the item, a new one or the calendar's as it
// was read, with body as its text. A series keeps the item's deleted and
// changed occurrences: the days the appointment excludes that the item
// still has are deleted from it, and the days the item deleted alone come
// back as the appointment's new exception buffer. Changed occurrences stay
// as they are on both sides.
std::optional<QByteArray> ItemFromTermin(const TTermin& t, const QString& body, TAppointmentItem& item);

// The reminder's lead time in the store's units: minutes up to 255, hours
// up to a day, else days; and back to minutes.
void AlarmOfMinutes(int minutes, int& time, int& unit);
int MinutesOfAlarm(int time, int unit, int minutes);
