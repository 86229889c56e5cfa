#pragma once
// The exchange of appointments with the external calendar. One run first
// brings what changed in the calendar into the table Termine, then what
// changed locally into the calendar; changes are told by their modification
// times against the end of the last run that finished (LastSyncTime). The
// exchange file (dmMain's second connection) pairs each local appointment
// with its calendar item (table OT) and remembers the changed occurrences of
// calendar series that became appointments of their own (OTAusnahmen).

#include "platform/CalendarService.h"
#include "platform/Forms.h"
#include "platform/db/ADODB.h"

#include <QHash>
#include <QSet>
#include <utility>

class TdmSync : public TDataModule {
public:
    TdmSync();
    ~TdmSync() override;

    TADOTable OT;            // the pairs, in the exchange file
    TADOQuery ADO2Query;     // statements on the exchange file
    TADOTable ADOTermine;    // every appointment
    TADOQuery ADOquTermine;  // the local appointments the second pass visits
    TADOQuery ADOquUPL;      // the lesson units of an appointment (:TID), by R
    TDataSource dsUPL;
    TADOTable ADODocs;  // the document of the current lesson unit
    TADOQuery ADOQuery;

    // One complete run. Raises what ends it; rows posted before stay.
    void SyncOutlook();
    // Copies the item into the current row of ADOTermine (being edited or
    // inserted) and posts it.
    void OutlookToTermin(const TAppointmentItem& item);
    // Copies the current row of ADOTermine into the item and saves it.
    // Never raises: false, with the reason in the debug log, when the item
    // was not saved.
    bool TerminToOutlook(TAppointmentItem* item);

    // The calendar of a run; none: the iCalendar file of the settings.
    TCalendarService* Service = nullptr;
    // The file the exchange uses: ICalFileName, else "Kalender.ics" in DataPath.
    static QString CalendarFileName();

private:
    void prepareExchangeFile();
    void firstPass(TCalendarService& calendar);
    void secondPass(TCalendarService& calendar);
    void importOccurrences(const QString& seriesID, const TRecurrencePattern& pattern);
    void mergeExceptions(TAppointmentItem& item);
    QString bodyText();
    bool locateTermin(int TID);
    void editTermin();
    // Why the exchange passes the item over; empty when it does not.
    static QString unsupported(const TAppointmentItem& item);
    void forgetOccurrence(const QString& seriesID, int day);

    bool FInOccurrence = false;
    TCalendarService* calendar_ = nullptr;
    // Changed occurrences of calendar series kept as appointments: (series, day) -> TID.
    QHash<std::pair<QString, int>, int> occurrences_;
    QSet<int> occurrenceTIDs_;
};

extern TdmSync* dmSync;
