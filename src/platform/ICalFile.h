#pragma once
// The calendar service on an iCalendar file (RFC 5545) that the user's
// calendar program subscribes to or imports. Each item is a VEVENT: its UID
// the item's id, LAST-MODIFIED and DTSTAMP stamped by every save, times as
// local wall-clock times (UTC and TZID times are converted when read), DATE
// values for all-day items, RRULE, EXDATE and RECURRENCE-ID components for
// a series with its deleted and changed occurrences, a VALARM for the
// reminder. Properties and components the service does not map are kept.
// Every save and delete writes the whole file under a temporary name and
// renames it into place, so the file is always whole.

#include "platform/CalendarService.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <unordered_map>

struct icalcomponent_impl;

class TICalFileCalendar : public TCalendarService {
public:
    explicit TICalFileCalendar(QString path, std::function<TDateTime()> clock = Now);
    ~TICalFileCalendar() override;
    TICalFileCalendar(const TICalFileCalendar&) = delete;
    TICalFileCalendar& operator=(const TICalFileCalendar&) = delete;

    // Reads the file. Refuses, with a German message naming the file, one
    // that is not iCalendar or has a component that does not parse, and a
    // missing one unless mayCreate.
    void Connect(bool mayCreate) override;
    void Disconnect() override;
    QString StoreID() const override { return path_; }
    std::vector<TAppointmentItem> Find(TDateTime cutoff) override;
    TLookupResult GetItemFromID(const QString& entryID, const QString& storeID, TAppointmentItem& item,
                                QString& error) override;
    void Save(TAppointmentItem& item) override;
    void Delete(const TAppointmentItem& item) override;

    const QString& Path() const { return path_; }
    // Whether the file was there when the calendar was opened.
    bool Existed() const { return existed_; }

private:
    using Component = icalcomponent_impl;
    struct Series {
        Component* master = nullptr;
        std::vector<Component*> overrides;
        QString duplicate;  // why the UID cannot be told apart; empty when it can
    };
    void index();
    TAppointmentItem itemOf(const QString& uid, const Series& series) const;
    void writeMaster(Component* event, TAppointmentItem& item);
    void removeComponent(Component* c);
    void writeFile();
    void checkOpen() const;

    QString path_;
    std::function<TDateTime()> clock_;
    Component* calendar_ = nullptr;
    bool existed_ = false;
    QHash<QString, Series> series_;
    QStringList order_;  // UIDs in the order of the file
    // Each top-level component's text, so a save serialises only what changed.
    std::unordered_map<Component*, QByteArray> text_;
};
