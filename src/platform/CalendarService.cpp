/*
 * Decides which days a recurrence pattern gives, deletes single occurrences of a series, and keeps
 * a calendar in memory. OccursOnDay works on whole day numbers, tests weekday mask, day or month,
 * then the interval counted in days, seven-day blocks, months or years from the pattern start;
 * FirstDay scans forward with it. TMemoryCalendar copies Items and IdentityText into staged copies
 * at Connect, works on those until Flush writes them back, and only Flush changes Items.
 */
#include "platform/CalendarService.h"

#include <QDate>
#include <algorithm>

namespace {

// 0 Sunday .. 6 Saturday; day 0, 30 December 1899, was a Saturday.
int weekdayOf(int day) { return ((day % 7) + 13) % 7; }

// Months counted from year 0, so a difference is whole months across year ends: March 2025 (24302)
// minus November 2024 (24298) is 4.
int monthIndex(const QDate& d) { return d.year() * 12 + d.month() - 1; }

// Whether the day is the n-th (kLastInstance: the last) of its weekday in its month.
bool isInstance(const QDate& d, int instance)
{
    // Last when a week later falls past the month's end: in a 31-day month day 25 qualifies (32 >
    // 31), day 24 does not.
    if (instance == kLastInstance)
        return d.day() + 7 > d.daysInMonth();
    // Days 1-7 are the first instance, 8-14 the second: day 15 gives 14 / 7 + 1 = 3.
    return (d.day() - 1) / 7 + 1 == instance;
}

// The longest stretch a pattern can go without an occurrence: a yearly
// pattern on 29 February with the largest interval a rule is given.
constexpr int kLongestGap = 8 * 366 * 99;

}  // namespace

bool TRecurrencePattern::OccursOnDay(TDateTime date) const
{
    // All three dates must be valid, the end date even when NoEndDate is set.
    if (!IsValidDateTime(date) || !IsValidDateTime(PatternStartDate) || !IsValidDateTime(PatternEndDate))
        return false;
    const int d = Trunc(date);
    const int start = Trunc(PatternStartDate);
    if (d < start || (!NoEndDate && d > Trunc(PatternEndDate)))
        return false;
    // An interval of zero or below counts as 1, which also keeps the modulo off zero.
    const int interval = std::max(Interval, 1);
    const QDate day = DateTimeToQDate(d), first = DateTimeToQDate(start);
    const bool onWeekday = (DayOfWeekMask >> weekdayOf(d)) & 1;
    switch (RecurrenceType) {
    case rcDaily: return (d - start) % interval == 0;
    // Weeks are seven-day blocks from the start day, not calendar weeks: with interval 2, days 0-6
    // after start count, days 7-13 do not.
    case rcWeekly: return onWeekday && ((d - start) / 7) % interval == 0;
    // A DayOfMonth of 31 matches no day in shorter months.
    case rcMonthly: return day.day() == DayOfMonth && (monthIndex(day) - monthIndex(first)) % interval == 0;
    case rcMonthNth:
        return onWeekday && isInstance(day, Instance) && (monthIndex(day) - monthIndex(first)) % interval == 0;
    case rcYearly:
        return day.month() == MonthOfYear && day.day() == DayOfMonth && (day.year() - first.year()) % interval == 0;
    case rcYearNth:
        return day.month() == MonthOfYear && onWeekday && isInstance(day, Instance) &&
               (day.year() - first.year()) % interval == 0;
    // Any other type value gives no occurrence.
    default: return false;
    }
}

int TRecurrencePattern::FirstDay() const
{
    if (!IsValidDateTime(PatternStartDate))
        return -1;
    const int start = Trunc(PatternStartDate);
    // Bounds the scan when NoEndDate, so a pattern that never matches returns -1.
    int last = start + kLongestGap;
    if (!NoEndDate && IsValidDateTime(PatternEndDate))
        last = std::min(last, Trunc(PatternEndDate));
    for (int d = start; d <= last; ++d)
        if (OccursOnDay(d))
            return d;
    return -1;
}

TRecurrencePattern& TAppointmentItem::GetRecurrencePattern()
{
    if (!pattern_) {
        // Filled once from Start and End as they are now; later changes to them do not reach the
        // pattern.
        pattern_.emplace();
        pattern_->StartTime = Start;
        pattern_->EndTime = End;
        pattern_->PatternStartDate = IsValidDateTime(Start) ? Trunc(Start) : 0;
        // A Start on a Monday sets bit 1 (value 2); an invalid Start leaves day 0 and an empty
        // mask.
        pattern_->DayOfWeekMask = IsValidDateTime(Start) ? 1 << weekdayOf(Trunc(Start)) : 0;
    }
    return *pattern_;
}

bool TAppointmentItem::DeleteOccurrence(TDateTime start)
{
    if (!pattern_ || !IsValidDateTime(start) || !pattern_->OccursOnDay(start))
        return false;
    const int day = Trunc(start);
    auto& list = pattern_->Exceptions;
    auto sameDay = [day](const TRecurrenceException& e) {
        return IsValidDateTime(e.OriginalDate) && Trunc(e.OriginalDate) == day;
    };
    // An occurrence already deleted is refused; a changed one on that day is replaced by the
    // deletion.
    if (std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.Deleted && sameDay(e); }))
        return false;
    list.erase(std::remove_if(list.begin(), list.end(), sameDay), list.end());
    TRecurrenceException gone;
    gone.Deleted = true;
    // Records the start the pattern gave: that day plus the time of day of StartTime.
    gone.OriginalDate = day + Frac(pattern_->StartTime);
    list.push_back(gone);
    return true;
}

// ---------------------------------------------------------------- in memory

TMemoryCalendar::TMemoryCalendar(std::function<TDateTime()> clock) : Clock(std::move(clock)) {}

void TMemoryCalendar::Connect(bool)
{
    // A connect fault throws before any state changes.
    if (ConnectError)
        if (const QString error = ConnectError(); !error.isEmpty())
            throw Exception(error);
    connected_ = true;
    changed_ = false;
    staged_ = Items;
    stagedIdentity_ = IdentityText;
}

// Staged changes are dropped; Items keep their last flushed state.
void TMemoryCalendar::Disconnect()
{
    connected_ = false;
    changed_ = false;
    staged_.clear();
}

void TMemoryCalendar::checkConnected() const
{
    if (!connected_)
        throw Exception(QStringLiteral("Der Kalender ist nicht geöffnet."));
}

void TMemoryCalendar::SetIdentity(const QString& identity)
{
    checkConnected();
    // Once set, changed_ stays set until Flush; repeating the same identity adds no change.
    changed_ = changed_ || identity != stagedIdentity_;
    stagedIdentity_ = identity;
}

std::vector<TAppointmentItem> TMemoryCalendar::Find(TDateTime cutoff)
{
    checkConnected();
    std::vector<TAppointmentItem> found;
    // Series always come back; single items only when End lies after cutoff, so one ending exactly
    // at cutoff is left out.
    for (const auto& [id, item] : staged_)
        if (item.IsRecurring() || item.End > cutoff)
            found.push_back(item);
    return found;
}

TLookupResult TMemoryCalendar::GetItemFromID(const QString& entryID, const QString& storeID, TAppointmentItem& item,
                                             QString& error)
{
    checkConnected();
    if (LookupError)
        if (error = LookupError(entryID); !error.isEmpty())
            return TLookupResult::Failed;
    if (storeID != StoreID()) {
        error = QStringLiteral("Unbekannter Kalender: ") + storeID;
        return TLookupResult::Failed;
    }
    const auto it = staged_.find(entryID);
    if (it == staged_.end())
        return TLookupResult::NotFound;
    item = it->second;
    return TLookupResult::Found;
}

void TMemoryCalendar::Save(TAppointmentItem& item)
{
    checkConnected();
    if (!item.Unsupported.isEmpty())
        throw Exception(QStringLiteral("Der Termin kann nicht geschrieben werden: ") + item.Unsupported);
    if (SaveError)
        if (const QString error = SaveError(item); !error.isEmpty())
            throw Exception(error);
    if (item.EntryID.isEmpty())
        item.EntryID = QStringLiteral("M%1").arg(nextId_++);
    item.LastModificationTime = Clock();
    // The caller's item and the staged copy carry the same id and time.
    staged_[item.EntryID] = item;
    changed_ = true;
}

void TMemoryCalendar::Delete(const TAppointmentItem& item)
{
    checkConnected();
    if (!item.Unsupported.isEmpty())
        throw Exception(QStringLiteral("Der Termin kann nicht gelöscht werden: ") + item.Unsupported);
    // erase returns the count removed; 0 means the id was not staged.
    if (staged_.erase(item.EntryID) == 0)
        throw Exception(QStringLiteral("Der Termin ist nicht im Kalender: ") + item.EntryID);
    changed_ = true;
}

QString TMemoryCalendar::CannotWrite() const { return WriteError ? WriteError() : QString(); }

void TMemoryCalendar::Flush()
{
    checkConnected();
    // A flush without changes leaves StandCount alone.
    if (!changed_)
        return;
    if (const QString error = CannotWrite(); !error.isEmpty())
        throw Exception(error);
    // Copied only after the write check, so a failing flush leaves Items and IdentityText as they
    // were.
    Items = staged_;
    IdentityText = stagedIdentity_;
    ++StandCount;
    changed_ = false;
}
