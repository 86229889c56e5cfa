#pragma once
// The pairing of the exchange: from the local appointments, the pairs of
// the exchange file and the items of the calendar, what one run does on
// either side. Pure: the run reads everything first and stores the plan.
//
// The rules, in the order of the designed run: a first pass over the
// calendar's items (changes there come here, changes here go there, both
// changed is a conflict, new items are imported), a second pass over the
// local appointments changed since the last run (or all in the days looked
// back, with "Alle Termine synchronisieren"): new ones are exported, deleted
// ones deleted there, one whose item is gone is deleted here. Beyond those:
// every paired appointment is checked against the calendar; the pairs keep
// the identity of their calendar, so another calendar deletes nothing; and
// an item the last run exported that never reached the calendar is exported
// again instead of being taken for one deleted there.

#include "calendar/uTermin.h"
#include "platform/CalendarService.h"

#include <map>
#include <vector>

// An appointment of the table Termine as the run read it.
struct TLocalRow {
    TTermin Termin;
    TDateTime Modified = 0;  // 0 when not set
    // A changed occurrence of a calendar series kept as an appointment.
    bool Occurrence = false;
};

// A row of the pairs (OT).
struct TPair {
    int OID = 0;
    int TID = 0;
    QString EntryID;   // empty: the item was found missing
    QString Calendar;  // the identity of its calendar; empty: made before identities
    int Stand = 0;     // the calendar's Stand the item was first written with; 0: read from it
};

// A changed occurrence kept as an appointment (OTAusnahmen).
struct TRemembered {
    QString SeriesID;
    int Day = 0;
    int TID = 0;
};

// The answer of the calendar for an id of a pair that is not among its items.
struct TLookup {
    TLookupResult Result = TLookupResult::NotFound;
    TAppointmentItem Item;  // Found: the item under another spelling of its id
    QString Error;
};

struct TSyncInput {
    std::vector<TLocalRow> Rows;
    std::vector<TPair> Pairs;
    std::vector<TRemembered> Occurrences;
    std::vector<TAppointmentItem> Items;  // every item of the calendar
    std::map<QString, TLookup> Lookups;   // by the id of a pair
    QString Identity;                     // the calendar's; empty: none
    QString NewIdentity;                  // the identity a calendar without one gets
    int Stand = 0;                        // the calendar's
    TDateTime LastSync = 0;
    TDateTime Today = 0;
    int SyncBackTime = 14;
    bool AllSync = false;
};

// A changed occurrence of a series item: a new appointment, an update of
// the one kept, or the deletion of one kept whose occurrence is no longer
// changed.
struct TOccurrenceStep {
    enum Kind { Create, Update, Delete } What = Create;
    int Item = -1;       // the series (index into Items)
    int Exception = -1;  // its pattern's exception (Create, Update)
    int Day = 0;
    int TID = 0;  // the appointment kept (Update, Delete)
};

// What the run does with a pair it keeps.
struct TPairStep {
    int Pair = -1;  // index into Pairs
    bool O2T = false, T2O = false, Konflikt = false, Handled = false;
    bool ClearEntryID = false;
    QString EntryID;  // the id it takes (another spelling found); empty: kept
};

// An item or appointment the run passes over, for the user.
struct TPassedOver {
    QString Subject;
    TDateTime First = 0;
    QString Reason;
    QString EntryID;
};

struct TSyncPlan {
    QString Identity;                               // the calendar's identity from this run on
    bool WriteIdentity = false;                     // the calendar takes it now
    bool OtherCalendar = false;                     // the pairs were made with another calendar
    std::vector<int> Imports;                       // items that become appointments, with a pair
    std::vector<std::pair<int, int>> LocalUpdates;  // row, item: the item into the appointment
    std::vector<int> LocalDeletes;                  // rows marked deleted, each once; none deleted before
    struct Export {
        int Row = -1;
        QString EntryID;  // the id it is written with; empty: a new one
        int Pair = -1;    // the pair it keeps; -1: a new pair
    };
    std::vector<Export> Exports;
    std::vector<std::pair<int, int>> ItemUpdates;  // row, item: the appointment into the item
    std::vector<int> ItemDeletes;                  // items deleted in the calendar
    std::vector<TOccurrenceStep> Occurrences;
    std::vector<TPairStep> PairSteps;
    std::vector<int> HandledRows;  // rows the run visited
    std::vector<TPassedOver> PassedOver;
    QStringList Log;  // for the debug log
    // Changes after it are new to this calendar: the last run's end, or 0
    // for a calendar the pairs do not know yet.
    TDateTime Since = 0;
    int Paired = 0;  // pairs with an item in this calendar before the run

    // Appointments the run would delete here that are not deleted yet.
    int Deletions() const { return static_cast<int>(LocalDeletes.size()); }
    // Whether the run deletes more than a few appointments here: more than
    // 10 and more than a quarter of the paired ones.
    bool AskFirst() const;
};

TSyncPlan MakeSyncPlan(const TSyncInput& in);
