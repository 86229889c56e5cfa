#pragma once
// The exchange of appointments with the external calendar. One run reads
// both sides whole (the local appointments, the pairs of the exchange file
// and the calendar), plans what goes where (sync/uSyncPlan.h, with the
// field rules of sync/uSyncMap.h), and stores the plan: the local rows and
// the pairs in one transaction over both database files, so a pair exists
// only with its row, and then the calendar once. Changes are told by their
// modification times against the end of the last run that finished
// (LastSyncTime). The exchange file (dmMain's second connection) pairs each
// local appointment with its calendar item (table OT) and remembers the
// changed occurrences of calendar series that became appointments of their
// own (OTAusnahmen).

#include "platform/CalendarService.h"
#include "platform/Forms.h"
#include "platform/db/ADODB.h"

struct TSyncInput;
struct TSyncPlan;
struct TPassedOver;
class TLocalWrites;

class TdmSync : public TDataModule {
public:
    TdmSync();
    ~TdmSync() override;

    TADOQuery ADO2Query;  // statements on the exchange file
    TADOQuery ADOQuery;   // statements on the main database

    // One complete run. Raises, with the message the user reads, what ends
    // it; a run that ends so leaves both sides as they were, or with what a
    // later run completes. Asks before it deletes more than a few local
    // appointments, and tells at its end what it passed over.
    void SyncOutlook();

    // The calendar of a run; none: the iCalendar file of the settings.
    TCalendarService* Service = nullptr;
    // The file the exchange uses: ICalFileName, else "Kalender.ics" in DataPath.
    static QString CalendarFileName();

private:
    void prepareExchangeFile();
    void readPairs(TSyncInput& in);
    void openCalendar(TCalendarService& calendar, const TSyncInput& in);
    void readCalendar(TCalendarService& calendar, TSyncInput& in);
    bool mayDelete(TCalendarService& calendar, const TSyncPlan& plan);
    void prepareCalendar(TCalendarService& calendar, const TSyncPlan& plan);
    void readRows(TSyncInput& in, TLocalWrites& writes);
    QString bodyText(const struct TLocalRow& row);
    void stage(TCalendarService& calendar, const TSyncInput& in, TSyncPlan& plan, TLocalWrites& writes);
    void store(const TSyncInput& in, const TSyncPlan& plan, TLocalWrites& writes);
    void report(const TSyncPlan& plan);
};

extern TdmSync* dmSync;
