#pragma once
// The calendar service on an iCalendar file (RFC 5545) that the user's
// calendar program subscribes to or imports. Each item is a VEVENT: its UID
// the item's id (as the file spells it, byte for byte), LAST-MODIFIED and
// DTSTAMP stamped by every save, DATE values for all-day items, RRULE,
// EXDATE and RECURRENCE-ID components for a series with its deleted and
// changed occurrences, a VALARM for the reminder.
//
// Times are read as the local wall clock shows them (UTC and zone times are
// converted); a series is taken only where every occurrence shows at the
// same local time on the same day as in its own zone. Times are written
// with the local zone's TZID and its VTIMEZONE (UTC where the local zone is
// UTC all year).
//
// What the service does not map is kept as the file had it: a component
// the service does not change is written back line for line, and in one it
// changes only the properties it writes are replaced. A VEVENT that cannot
// be read is an item of its own with the reason, never written or deleted;
// only a file without any calendar is refused. The file is written once per
// Flush under a temporary name in the folder of the file (of a symbolic
// link's target) and renamed into place, with the old file's mode.
//
// The calendar's identity and its Stand (the number of flushes that
// changed it) are the VCALENDAR properties X-QUILMAR-KALENDER and
// X-QUILMAR-STAND.

#include "platform/CalendarService.h"

#include <memory>

class TICalFileCalendar : public TCalendarService {
public:
    explicit TICalFileCalendar(QString path, std::function<TDateTime()> clock = Now);
    ~TICalFileCalendar() override;
    TICalFileCalendar(const TICalFileCalendar&) = delete;
    TICalFileCalendar& operator=(const TICalFileCalendar&) = delete;

    // Reads the file. Refuses, with a German message naming the file, one
    // that holds no calendar, and a missing one unless mayCreate.
    void Connect(bool mayCreate) override;
    void Disconnect() override;
    QString StoreID() const override { return path_; }
    QString Identity() const override;
    void SetIdentity(const QString& identity) override;
    int Stand() const override;
    std::vector<TAppointmentItem> Find(TDateTime cutoff) override;
    TLookupResult GetItemFromID(const QString& entryID, const QString& storeID, TAppointmentItem& item,
                                QString& error) override;
    QString CannotHold(const TAppointmentItem& item) const override;
    void Save(TAppointmentItem& item) override;
    void Delete(const TAppointmentItem& item) override;
    QString CannotWrite() const override;
    void Flush() override;
    QStringList TakeLog() override;

    const QString& Path() const { return path_; }
    // Whether the file was there when the calendar was opened.
    bool Existed() const;

    struct File;

private:
    void checkOpen() const;

    QString path_;
    std::function<TDateTime()> clock_;
    std::unique_ptr<File> file_;
};
