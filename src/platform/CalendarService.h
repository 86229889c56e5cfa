#pragma once
// The calendar service appointments are exchanged with: a default calendar
// of appointment items, each with a stable id, the time of its last change,
// its texts and times, a reminder and a recurrence pattern with exceptions.
// Two services stand behind the one interface: a calendar held in memory
// (tests, with their own clock) and an iCalendar file (ICalFile.h).
//
// A run reads the calendar whole when it connects, stages its changes with
// Save and Delete, and stores them all at once with Flush; what was staged
// and not flushed is forgotten at Disconnect.

#include "platform/SysUtils.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Kinds of a recurrence pattern (RecurrenceType).
enum TRecurrenceType {
    rcDaily = 0,
    rcWeekly = 1,
    rcMonthly = 2,   // on a day of the month
    rcMonthNth = 3,  // on the n-th weekday of the month
    rcYearly = 5,    // on a day of a month
    rcYearNth = 6,   // on the n-th weekday of a month
};

// The last of its kind in the month (Instance).
inline constexpr int kLastInstance = 5;

class TAppointmentItem;

// An occurrence of a series that was deleted or changed.
struct TRecurrenceException {
    bool Deleted = false;
    TDateTime OriginalDate = 0;  // the start the pattern gave the occurrence
    // The occurrence as it was changed; empty for a deleted one.
    std::shared_ptr<TAppointmentItem> AppointmentItem;
};

// When a series recurs. Weeks of a weekly pattern with an interval above 1
// are counted in blocks of seven days from PatternStartDate.
struct TRecurrencePattern {
    int RecurrenceType = rcWeekly;
    int Interval = 1;
    int DayOfWeekMask = 0;  // bit 0 Sunday .. bit 6 Saturday
    int DayOfMonth = 0;
    int MonthOfYear = 0;
    int Instance = 0;         // 1..4 the n-th, kLastInstance the last
    TDateTime StartTime = 0;  // start and end of the first occurrence (date and time)
    TDateTime EndTime = 0;
    TDateTime PatternStartDate = 0;  // the day the pattern starts counting from
    TDateTime PatternEndDate = 0;    // its last day, unless NoEndDate
    bool NoEndDate = true;
    std::vector<TRecurrenceException> Exceptions;

    // Whether the pattern gives an occurrence on the day of date; deleted
    // occurrences still count. The end date is honoured.
    bool OccursOnDay(TDateTime date) const;
    // The first day from PatternStartDate on that the pattern gives; -1 when none.
    int FirstDay() const;
};

class TAppointmentItem {
public:
    QString EntryID;  // empty until first saved
    TDateTime LastModificationTime = 0;
    QString Subject;
    QString Body;
    // For an all-day item both lie at midnight and End is the day after the last.
    TDateTime Start = 0;
    TDateTime End = 0;
    bool AllDayEvent = false;
    bool ReminderSet = false;
    int ReminderMinutesBeforeStart = 0;
    // The item was called off in the calendar (it stays there as such).
    bool Cancelled = false;
    // Why the item cannot be exchanged, in German for the user (a rule the
    // pattern cannot hold, a value that cannot be read); empty when it can.
    // Such an item is never written or deleted through the service.
    QString Unsupported;

    bool IsRecurring() const { return pattern_.has_value(); }
    // The pattern; a new item gets a weekly one starting on its Start.
    TRecurrencePattern& GetRecurrencePattern();
    const TRecurrencePattern* RecurrencePattern() const { return pattern_ ? &*pattern_ : nullptr; }
    void ClearRecurrencePattern() { pattern_.reset(); }
    // Deletes the series' occurrence on the day of start from the item (kept
    // when the item is saved); false when the series has none there.
    bool DeleteOccurrence(TDateTime start);

private:
    std::optional<TRecurrencePattern> pattern_;
};

// The answer of a look-up by id.
enum class TLookupResult { Found, NotFound, Failed };

class TCalendarService {
public:
    virtual ~TCalendarService() = default;
    // Opens the default calendar for one run and reads it. A calendar that
    // does not exist yet is made empty when mayCreate, else refused. Raises
    // Exception with the reason the user reads.
    virtual void Connect(bool mayCreate) = 0;
    virtual void Disconnect() = 0;
    // Names the default calendar's store.
    virtual QString StoreID() const = 0;
    // The identity the calendar carries (empty: none yet), which the pairs
    // of a run keep to know the calendar they were made with.
    virtual QString Identity() const = 0;
    virtual void SetIdentity(const QString& identity) = 0;
    // Counts the flushes that changed the calendar; 0 while none is known.
    virtual int Stand() const = 0;
    // A snapshot: every series and every single item that ends after cutoff,
    // also the items it cannot exchange (Unsupported says why).
    virtual std::vector<TAppointmentItem> Find(TDateTime cutoff) = 0;
    // The item with that id. NotFound only when the calendar surely has no
    // such item; Failed, with the reason in error, when it could not tell.
    virtual TLookupResult GetItemFromID(const QString& entryID, const QString& storeID, TAppointmentItem& item,
                                        QString& error) = 0;
    // A new item, not yet in the calendar.
    TAppointmentItem CreateItem() const { return TAppointmentItem(); }
    // Why the calendar cannot hold the item, in German; empty when it can.
    virtual QString CannotHold(const TAppointmentItem& item) const = 0;
    // Stages the item; a new one takes its EntryID. Stamps
    // LastModificationTime. Raises Exception when it cannot be staged.
    virtual void Save(TAppointmentItem& item) = 0;
    // Stages the removal of the item. Raises Exception when it cannot be.
    virtual void Delete(const TAppointmentItem& item) = 0;
    // Why the staged changes could not be stored now, in German; empty
    // when they can.
    virtual QString CannotWrite() const = 0;
    // Stores what was staged, all at once; nothing when nothing was.
    // Raises Exception, the calendar as it was, when it could not.
    virtual void Flush() = 0;
    // Details for the debug log gathered since the last call (what the
    // reader found wrong, in the words of the library that read it).
    virtual QStringList TakeLog() { return {}; }
};

// A calendar in memory. Its clock stamps every save; tests replace it.
class TMemoryCalendar : public TCalendarService {
public:
    explicit TMemoryCalendar(std::function<TDateTime()> clock = Now);
    void Connect(bool mayCreate) override;
    void Disconnect() override;
    QString StoreID() const override { return QStringLiteral("memory"); }
    QString Identity() const override { return connected_ ? stagedIdentity_ : IdentityText; }
    void SetIdentity(const QString& identity) override;
    int Stand() const override { return StandCount; }
    std::vector<TAppointmentItem> Find(TDateTime cutoff) override;
    TLookupResult GetItemFromID(const QString& entryID, const QString& storeID, TAppointmentItem& item,
                                QString& error) override;
    QString CannotHold(const TAppointmentItem&) const override { return QString(); }
    void Save(TAppointmentItem& item) override;
    void Delete(const TAppointmentItem& item) override;
    QString CannotWrite() const override;
    void Flush() override;

    // Faults a test asks for: a non-empty text makes the operation fail with it.
    std::function<QString()> ConnectError;
    std::function<QString(const TAppointmentItem&)> SaveError;
    std::function<QString(const QString& entryID)> LookupError;
    std::function<QString()> WriteError;

    // The items as stored, by id; what a user of the calendar changes.
    std::map<QString, TAppointmentItem> Items;
    QString IdentityText;
    int StandCount = 0;
    std::function<TDateTime()> Clock;

private:
    void checkConnected() const;
    bool connected_ = false;
    bool changed_ = false;
    std::map<QString, TAppointmentItem> staged_;
    QString stagedIdentity_;
    int nextId_ = 1;
};
