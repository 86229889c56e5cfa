#include "sync/uDmSync.h"

#include "calendar/uTermin.h"
#include "core/uDebug.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "platform/ICalFile.h"
#include "platform/RichEdit.h"

#include <QFile>
#include <algorithm>
#include <memory>
#include <sqlite3.h>

TdmSync* dmSync = nullptr;

namespace {

// The Flags bits the exchange maps; every other bit is the appointment's own.
constexpr int kMappedFlags = tfDescription | tfExceptions | tfNotes | tfSerie | tfAlarm;

// Kinds of lesson-unit documents (DTID).
enum TDocKind { dkText = 1, dkTextFile = 2, dkRtfFile = 3, dkFile = 4, dkWebAddress = 7 };

void log(const QString& line)
{
    if (FrmDebug)
        FrmDebug->Log(line);
}

QByteArray dayBlob(const std::vector<int>& days)
{
    QByteArray blob;
    for (int d : days) {
        blob.append(static_cast<char>(d & 0xFF));
        blob.append(static_cast<char>((d >> 8) & 0xFF));
    }
    return blob;
}

std::vector<int> blobDays(const QByteArray& blob)
{
    std::vector<int> days;
    const auto* p = reinterpret_cast<const unsigned char*>(blob.constData());
    for (qsizetype i = 0; i + 1 < blob.size(); i += 2)
        days.push_back(p[i] | (p[i + 1] << 8));
    return days;
}

// The highest weekday of a mask, 0 Sunday .. 6 Saturday.
int highestWeekday(int mask)
{
    int w = 6;
    while (w > 0 && !((mask >> w) & 1))
        --w;
    return w;
}

// RepeatOn of the n-th weekday kinds: week x 7 + weekday, week 4 the last.
int nthRepeatOn(const TRecurrencePattern& p)
{
    return (std::clamp(p.Instance, 1, kLastInstance) - 1) * 7 + highestWeekday(p.DayOfWeekMask);
}

// A text file as lines, each ended by CR LF.
QString textFileLines(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (lines.isEmpty())
        return lines;
    if (!lines.endsWith(u'\n'))
        lines += u'\n';
    return lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

bool tableHasLimitedEntryID(TADOConnection& conn)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn.Handle(), "SELECT sql FROM sqlite_master WHERE type='table' AND name='OT'", -1, &st,
                       nullptr);
    bool limited = false;
    if (st && sqlite3_step(st) == SQLITE_ROW) {
        const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        limited = sql && QByteArray(sql).contains("length(\"EntryID\")");
    }
    sqlite3_finalize(st);
    return limited;
}

const QString kCreateOT = QStringLiteral(
    "CREATE TABLE %1 (OID AUTOINCREMENT PRIMARY KEY, TID integer, EntryID MEMO, O2T BIT, T2O BIT, Konflikt BIT, "
    "Handled BIT)");
const QString kOTColumns = QStringLiteral("OID, TID, EntryID, O2T, T2O, Konflikt, Handled");

}  // namespace

TdmSync::TdmSync()
    : OT(&dmMain->ADOOutlkConn), ADO2Query(&dmMain->ADOOutlkConn), ADOTermine(&dmMain->ADOConn),
      ADOquTermine(&dmMain->ADOConn), ADOquUPL(&dmMain->ADOConn), ADODocs(&dmMain->ADOConn), ADOQuery(&dmMain->ADOConn)
{
    setObjectName("dmSync");
    dmSync = this;
    OT.SetName("OT");
    OT.SetTableName("OT");
    ADOTermine.SetName("ADOTermine");
    ADOTermine.SetTableName("Termine");
    ADOquTermine.SetName("ADOquTermine");
    ADOquUPL.SetName("ADOquUPL");
    for (const char* line : {"SELECT *", "FROM UPL", "WHERE TID=:TID", "ORDER BY R"})
        ADOquUPL.SQL.Add(line);
    dsUPL.SetDataSet(&ADOquUPL);
    ADODocs.SetName("ADODocs");
    ADODocs.SetTableName("Dokumente");
    ADODocs.SetIndexFieldNames("DocID");
    ADODocs.SetMasterSource(&dsUPL);
    ADODocs.SetMasterFields("DocID");
}

TdmSync::~TdmSync()
{
    if (dmSync == this)
        dmSync = nullptr;
}

QString TdmSync::CalendarFileName()
{
    return ICalFileName.isEmpty() ? IncludeTrailingPathDelimiter(DataPath) + QStringLiteral("Kalender.ics")
                                  : ICalFileName;
}

// ---------------------------------------------------------------- the run

void TdmSync::SyncOutlook()
{
    FInOccurrence = false;
    prepareExchangeFile();
    std::unique_ptr<TCalendarService> own;
    calendar_ = Service;
    if (!calendar_) {
        own = std::make_unique<TICalFileCalendar>(CalendarFileName());
        calendar_ = own.get();
    }
    struct Release {
        TdmSync& s;
        ~Release()
        {
            s.calendar_->Disconnect();
            s.calendar_ = nullptr;
            s.OT.Close();
            s.ADOTermine.Close();
            s.ADOquTermine.Close();
        }
    };
    // Deliberately: the calendar is opened before anything local changes, so
    // a file that cannot be read ends the run with the table as it was. A
    // missing calendar is made anew only while nothing is paired with it:
    // else every paired appointment would count as deleted in it.
    ADO2Query.Close();
    ADO2Query.SQL.SetText(" SELECT COUNT(*) FROM OT WHERE NOT EntryID IS NULL ");
    ADO2Query.Open();
    const bool paired = ADO2Query.Fields()[0]->AsInteger() > 0;
    ADO2Query.Close();
    calendar_->Connect(!paired);
    Release release{*this};

    // Deliberately: the rows of a run are written in one transaction per
    // file, committed at its end and also when an error ends it, so what was
    // posted stays; one commit per row took seconds.
    TADOTransaction local(dmMain->ADOConn);
    TADOTransaction pairs(dmMain->ADOOutlkConn);
    try {
        ADO2Query.SQL.SetText(" UPDATE OT SET Handled=false, O2T=false, T2O=false, Konflikt=false ");
        ADO2Query.ExecSQL();
        ADOQuery.Close();
        ADOQuery.SQL.SetText(" UPDATE Termine SET Handled=false ");
        ADOQuery.ExecSQL();
        OT.Open();
        ADOTermine.Open();
        firstPass(*calendar_);
        secondPass(*calendar_);
    } catch (...) {
        OT.Cancel();
        ADOTermine.Cancel();
        try {
            pairs.Commit();
            local.Commit();
        } catch (const std::exception&) {
            // The run's own error is the one the user reads.
        }
        throw;
    }
    pairs.Commit();
    local.Commit();
    LastSyncTime = Now();
    SaveLastSyncTime();
}

// The OT table of an older exchange file cut the ids at 50 characters: it
// is rebuilt with room for any id. The remembered occurrences get their table.
void TdmSync::prepareExchangeFile()
{
    TADOConnection& conn = dmMain->ADOOutlkConn;
    if (!conn.Connected())
        conn.Open();
    QStringList tables;
    conn.GetTableNames(tables);
    if (tables.contains("OT") && tableHasLimitedEntryID(conn)) {
        TADOTransaction t(conn);
        conn.Execute(kCreateOT.arg("OTNeu"));
        conn.Execute("INSERT INTO OTNeu (" + kOTColumns + ") SELECT " + kOTColumns + " FROM OT");
        conn.Execute("DROP TABLE OT");
        conn.Execute(kCreateOT.arg("OT"));
        conn.Execute("INSERT INTO OT (" + kOTColumns + ") SELECT " + kOTColumns + " FROM OTNeu");
        conn.Execute("DROP TABLE OTNeu");
        t.Commit();
    } else if (!tables.contains("OT")) {
        conn.Execute(kCreateOT.arg("OT"));
    }
    if (!tables.contains("OTAusnahmen"))
        conn.Execute("CREATE TABLE OTAusnahmen (EntryID MEMO, Tag integer, TID integer)");
    occurrences_.clear();
    occurrenceTIDs_.clear();
    ADO2Query.Close();
    ADO2Query.SQL.SetText(" SELECT EntryID, Tag, TID FROM OTAusnahmen ");
    for (ADO2Query.Open(); !ADO2Query.Eof(); ADO2Query.Next()) {
        const int TID = ADO2Query.Fields()[2]->AsInteger();
        occurrences_.insert({ADO2Query.Fields()[0]->AsString(), ADO2Query.Fields()[1]->AsInteger()}, TID);
        occurrenceTIDs_.insert(TID);
    }
    ADO2Query.Close();
}

QString TdmSync::unsupported(const TAppointmentItem& item)
{
    if (!item.Unsupported.isEmpty())
        return item.Unsupported;
    // Deliberately: only weekly appointments repeat every n-th time here;
    // any other series would show on more days than in the calendar.
    if (const TRecurrencePattern* p = item.RecurrencePattern(); p && p->Interval > 1 && p->RecurrenceType != rcWeekly)
        return QStringLiteral("INTERVAL=%1 bei Art %2").arg(p->Interval).arg(p->RecurrenceType);
    return QString();
}

bool TdmSync::locateTermin(int TID) { return ADOTermine.Locate("TID", TID); }

void TdmSync::editTermin()
{
    if (!ADOTermine.IsEditing())
        ADOTermine.Edit();
}

void TdmSync::firstPass(TCalendarService& calendar)
{
    const TDateTime back = Date() - SyncBackTime;
    for (const TAppointmentItem& item : calendar.Find(back)) {
        if (const QString why = unsupported(item); !why.isEmpty()) {
            log("Termin " + item.EntryID + " übergangen: " + why);
            continue;
        }
        const TRecurrencePattern* pattern = item.RecurrencePattern();
        if (pattern && !pattern->NoEndDate && back >= pattern->PatternEndDate)
            continue;
        const bool itemChanged = item.LastModificationTime > LastSyncTime;
        if (OT.Locate("EntryID", item.EntryID)) {
            OT.Edit();
            OT.FieldByName("Handled")->SetAsBoolean(true);
            if (locateTermin(OT.FieldByName("TID")->AsInteger())) {
                editTermin();
                ADOTermine.FieldByName("Handled")->SetAsBoolean(true);
                const bool deleted = ADOTermine.FieldByName("Deleted")->AsBoolean();
                const bool modified = ADOTermine.FieldByName("Modified")->AsDateTime() > LastSyncTime;
                if (deleted || modified) {
                    if (itemChanged) {
                        OT.FieldByName("Konflikt")->SetAsBoolean(true);
                    } else if (deleted) {
                        calendar.Delete(item);
                    } else {
                        OT.FieldByName("T2O")->SetAsBoolean(true);
                        TAppointmentItem copy = item;
                        TerminToOutlook(&copy);
                    }
                } else if (itemChanged && !ADOTermine.FieldByName("Archived")->AsBoolean()) {
                    OT.FieldByName("O2T")->SetAsBoolean(true);
                    OutlookToTermin(item);
                }
                if (ADOTermine.IsEditing())
                    ADOTermine.Post();
            }
            OT.Post();
            continue;
        }
        ADOTermine.Append();
        ADOTermine.FieldByName("Handled")->SetAsBoolean(true);
        OutlookToTermin(item);
        const int TID = ADOTermine.FieldByName("TID")->AsInteger();
        OT.Append();
        OT.FieldByName("EntryID")->SetAsString(item.EntryID);
        OT.FieldByName("TID")->SetAsInteger(TID);
        OT.FieldByName("O2T")->SetAsBoolean(true);
        OT.FieldByName("Handled")->SetAsBoolean(true);
        OT.Post();
    }
}

void TdmSync::secondPass(TCalendarService& calendar)
{
    ADOquTermine.Close();
    if (AllSync)
        ADOquTermine.SQL.SetText(" SELECT * FROM Termine WHERE  ((Ende>" + DateToSQL(Date() - SyncBackTime) +
                                 ") OR (RepeatType>0)) AND (Handled=0) ");
    else
        ADOquTermine.SQL.SetText(" SELECT * FROM Termine WHERE Modified>=" + DateToSQL(LastSyncTime) +
                                 " AND Handled=0 ");
    const QString storeID = calendar.StoreID();
    for (ADOquTermine.Open(); !ADOquTermine.Eof(); ADOquTermine.Next()) {
        if (HasFlag(ADOquTermine.FieldByName("Flags")->AsInteger(), tfGesplittet))
            continue;
        const int TID = ADOquTermine.FieldByName("TID")->AsInteger();
        if (!locateTermin(TID))
            continue;
        const bool deleted = ADOTermine.FieldByName("Deleted")->AsBoolean();
        if (!OT.Locate("TID", TID)) {
            if (deleted || ADOTermine.FieldByName("Archived")->AsBoolean() || occurrenceTIDs_.contains(TID))
                continue;
            TAppointmentItem item = calendar.CreateItem();
            // Deliberately: a pair is recorded only for an item that was
            // saved and has its id; else the next run tries again instead of
            // taking the missing item for one deleted in the calendar.
            if (!TerminToOutlook(&item) || item.EntryID.isEmpty()) {
                log("Termin TID " + QString::number(TID) + " nicht übertragen; der nächste Lauf versucht es wieder.");
                continue;
            }
            OT.Append();
            OT.FieldByName("EntryID")->SetAsString(item.EntryID);
            OT.FieldByName("TID")->SetAsInteger(TID);
            OT.FieldByName("T2O")->SetAsBoolean(true);
            OT.FieldByName("Handled")->SetAsBoolean(true);
            OT.Post();
            continue;
        }
        OT.Edit();
        if (!OT.FieldByName("Handled")->AsBoolean()) {
            TAppointmentItem item;
            QString error;
            const QString entryID = OT.FieldByName("EntryID")->AsString();
            const TLookupResult found = OT.FieldByName("EntryID")->IsNull()
                                            ? TLookupResult::NotFound
                                            : calendar.GetItemFromID(entryID, storeID, item, error);
            if (found == TLookupResult::Found && !unsupported(item).isEmpty()) {
                log("Termin " + entryID + " übergangen: " + unsupported(item));
            } else if (found == TLookupResult::Found) {
                OT.FieldByName("T2O")->SetAsBoolean(true);
                OT.FieldByName("Handled")->SetAsBoolean(true);
                if (deleted)
                    calendar.Delete(item);
                else if (ADOTermine.FieldByName("Modified")->AsDateTime() > LastSyncTime)
                    TerminToOutlook(&item);
            } else if (found == TLookupResult::NotFound) {
                if (!OT.FieldByName("EntryID")->IsNull())
                    log("Item (alt) nicht zugewiesen.");
                editTermin();
                ADOTermine.FieldByName("Deleted")->SetAsBoolean(true);
                ADOTermine.FieldByName("Modified")->SetAsDateTime(Now());
                ADOTermine.Post();
                OT.FieldByName("EntryID")->Clear();
            } else {
                // Deliberately: only an item the calendar surely does not
                // have deletes the appointment; any other failure passes the
                // pair over until a later run can tell.
                log("Item (alt) nicht zugewiesen. " + entryID + ": " + error);
            }
        }
        OT.Post();
    }
    ADOquTermine.Close();
}

// ---------------------------------------------------------------- calendar to local

void TdmSync::OutlookToTermin(const TAppointmentItem& item)
{
    auto f = [this](const char* name) { return ADOTermine.FieldByName(name); };
    struct PostAtEnd {
        TADOTable& t;
        ~PostAtEnd() noexcept(false)
        {
            if (t.IsEditing() && !std::uncaught_exceptions())
                t.Post();
        }
    } postAtEnd{ADOTermine};
    if (f("Deleted")->AsBoolean())
        return;
    // Deliberately: the bits the exchange does not map (colour, holidays,
    // split series, inactive) stay as they were.
    int F = f("Flags")->AsInteger() & ~kMappedFlags;
    f("Beginn")->SetAsDateTime(item.Start);
    // Deliberately: an all-day item ends at midnight after its last day; the
    // appointment ends on that day, so it does not show on the next as well.
    f("Ende")->SetAsDateTime(item.AllDayEvent ? std::max(item.Start, item.End - 1) : item.End);
    f("Description")->SetAsString(item.Subject);
    if (!item.Subject.isEmpty())
        F |= tfDescription;
    f("Notes")->SetAsString(item.Body);
    if (!item.Body.isEmpty())
        F |= tfNotes;
    f("NoTime")->SetAsBoolean(item.AllDayEvent);
    if (item.ReminderSet) {
        F |= tfAlarm;
        const int m = item.ReminderMinutesBeforeStart & 0xFFFF;
        const auto [time, unit] = m <= 255    ? std::pair{m, 0}
                                  : m <= 1440 ? std::pair{m / 60, 1}
                                              : std::pair{m / 1440, 2};
        f("AlarmAdvanceTime")->SetAsInteger(time);
        f("AlarmAdvanceUnit")->SetAsInteger(unit);
    } else {
        f("AlarmAdvanceTime")->SetAsInteger(0);
    }
    const TRecurrencePattern* p = item.RecurrencePattern();
    if (p && !FInOccurrence) {
        F |= tfSerie;
        int type = rtNone, repeatOn = f("RepeatOn")->AsInteger();
        switch (p->RecurrenceType) {
        case rcDaily: type = rtDaily; break;
        case rcWeekly: type = rtWeekly, repeatOn = p->DayOfWeekMask; break;
        case rcMonthNth: type = rtMonthlyByWeekday, repeatOn = nthRepeatOn(*p); break;
        case rcMonthly: type = rtMonthlyByDate, repeatOn = p->DayOfMonth; break;
        // Deliberately: the n-th weekday of a month of the year keeps its
        // week and weekday, so the appointment shows on those days only.
        case rcYearNth: type = rtYearlyByWeekday, repeatOn = nthRepeatOn(*p); break;
        default: type = p->RecurrenceType; break;
        }
        f("RepeatType")->SetAsInteger(type);
        // The store's form of an end: the whole last day; 0 for none.
        f("RepeatEndDate")->SetAsFloat(p->NoEndDate ? 0.0 : Trunc(p->PatternEndDate) + 0.9999);
        f("RepeatFreq")->SetAsInteger(p->Interval);
        f("RepeatOn")->SetAsInteger(repeatOn);
        std::vector<int> days;
        for (const TRecurrenceException& e : p->Exceptions)
            if (TTermin::CanBeException(e.OriginalDate))
                days.push_back(Trunc(e.OriginalDate));
        f("Exception")->SetAsBytes(dayBlob(days));
        f("NumOfExceptions")->SetAsInteger(static_cast<int>(days.size()));
        if (!days.empty())
            F |= tfExceptions;
        f("Flags")->SetAsInteger(F);
        importOccurrences(item.EntryID, *p);
        return;
    }
    f("RepeatType")->SetAsInteger(rtNone);
    f("NumOfExceptions")->SetAsInteger(0);
    f("Exception")->SetAsBytes(QByteArray());
    f("Flags")->SetAsInteger(F);
}

// Deliberately: a changed occurrence becomes an appointment of its own once
// and is updated at every later import of its series, instead of a new
// appointment each time; one the calendar no longer has changed is deleted.
void TdmSync::importOccurrences(const QString& seriesID, const TRecurrencePattern& pattern)
{
    auto isChanged = [](const TRecurrenceException& e) {
        return !e.Deleted && e.AppointmentItem && TTermin::CanBeException(e.OriginalDate);
    };
    const auto keys = occurrences_.keys();
    const bool remembered =
        std::any_of(keys.begin(), keys.end(), [&](const auto& key) { return key.first == seriesID; });
    if (!remembered && std::none_of(pattern.Exceptions.begin(), pattern.Exceptions.end(), isChanged))
        return;
    // The series' row is written first: a new one takes its TID.
    if (ADOTermine.IsEditing())
        ADOTermine.Post();
    const int seriesTID = ADOTermine.FieldByName("TID")->AsInteger();
    QSet<int> changedDays;
    for (const TRecurrenceException& e : pattern.Exceptions) {
        if (!isChanged(e))
            continue;
        const int day = Trunc(e.OriginalDate);
        changedDays.insert(day);
        const auto key = std::pair{seriesID, day};
        const int known = occurrences_.value(key, 0);
        const bool found = known && locateTermin(known);
        if (found)
            editTermin();
        else
            ADOTermine.Append();
        FInOccurrence = true;
        try {
            OutlookToTermin(*e.AppointmentItem);
        } catch (...) {
            FInOccurrence = false;
            throw;
        }
        FInOccurrence = false;
        if (found)
            continue;
        forgetOccurrence(seriesID, day);
        const int TID = ADOTermine.FieldByName("TID")->AsInteger();
        ADO2Query.Close();
        ADO2Query.SQL.SetText(" INSERT INTO OTAusnahmen (EntryID, Tag, TID) VALUES (:EntryID, :Tag, :TID) ");
        ADO2Query.Parameters.ParamByName("EntryID")->Value = seriesID;
        ADO2Query.Parameters.ParamByName("Tag")->Value = day;
        ADO2Query.Parameters.ParamByName("TID")->Value = TID;
        ADO2Query.ExecSQL();
        occurrences_.insert(key, TID);
        occurrenceTIDs_.insert(TID);
    }
    for (const auto& key : keys) {
        if (key.first != seriesID || changedDays.contains(key.second))
            continue;
        if (locateTermin(occurrences_.value(key))) {
            editTermin();
            ADOTermine.FieldByName("Deleted")->SetAsBoolean(true);
            ADOTermine.FieldByName("Modified")->SetAsDateTime(Now());
            ADOTermine.Post();
        }
        forgetOccurrence(key.first, key.second);
    }
    locateTermin(seriesTID);
    editTermin();
}

void TdmSync::forgetOccurrence(const QString& seriesID, int day)
{
    const auto key = std::pair{seriesID, day};
    if (!occurrences_.contains(key))
        return;
    occurrenceTIDs_.remove(occurrences_.take(key));
    ADO2Query.Close();
    ADO2Query.SQL.SetText(" DELETE FROM OTAusnahmen WHERE EntryID=:EntryID AND Tag=:Tag ");
    ADO2Query.Parameters.ParamByName("EntryID")->Value = seriesID;
    ADO2Query.Parameters.ParamByName("Tag")->Value = day;
    ADO2Query.ExecSQL();
}

// ---------------------------------------------------------------- local to calendar

bool TdmSync::TerminToOutlook(TAppointmentItem* item)
{
    if (!item)
        return false;
    const int TID = ADOTermine.FieldByName("TID")->AsInteger();
    try {
        auto f = [this](const char* name) { return ADOTermine.FieldByName(name); };
        const int flags = f("Flags")->AsInteger();
        const TDateTime beginn = f("Beginn")->AsDateTime(), ende = f("Ende")->AsDateTime();
        const bool noTime = f("NoTime")->AsBoolean();
        item->Subject = f("Description")->AsString();
        item->Body = bodyText();
        if (HasFlag(flags, tfAlarm)) {
            item->ReminderSet = true;
            const int time = f("AlarmAdvanceTime")->AsInteger();
            switch (f("AlarmAdvanceUnit")->AsInteger()) {
            case 0: item->ReminderMinutesBeforeStart = time; break;
            case 1: item->ReminderMinutesBeforeStart = time * 60; break;
            case 2: item->ReminderMinutesBeforeStart = time * 1440; break;
            default: break;
            }
        } else {
            item->ReminderSet = false;
            item->ReminderMinutesBeforeStart = 0;
        }
        const int type = f("RepeatType")->AsInteger();
        // Deliberately: a series of a kind the calendar does not know goes
        // as the single appointment it shows as here, on its first day.
        if (HasFlag(flags, tfSerie) && type >= rtDaily && type <= rtYearlyByWeekday) {
            TRecurrencePattern& p = item->GetRecurrencePattern();
            const int repeatOn = f("RepeatOn")->AsInteger();
            const QDate first = DateTimeToQDate(beginn);
            p.DayOfWeekMask = 0, p.DayOfMonth = 0, p.MonthOfYear = 0, p.Instance = 0;
            switch (type) {
            case rtDaily: p.RecurrenceType = rcDaily; break;
            case rtWeekly: p.RecurrenceType = rcWeekly, p.DayOfWeekMask = repeatOn; break;
            case rtMonthlyByWeekday:
            case rtYearlyByWeekday:
                p.RecurrenceType = type == rtMonthlyByWeekday ? rcMonthNth : rcYearNth;
                p.DayOfWeekMask = 1 << (repeatOn % 7);
                p.Instance = std::min(repeatOn / 7 + 1, kLastInstance);
                p.MonthOfYear = type == rtYearlyByWeekday ? first.month() : 0;
                break;
            case rtMonthlyByDate: p.RecurrenceType = rcMonthly, p.DayOfMonth = first.day(); break;
            default: p.RecurrenceType = rcYearly, p.DayOfMonth = first.day(), p.MonthOfYear = first.month(); break;
            }
            p.StartTime = beginn;
            p.EndTime = ende;
            p.PatternStartDate = Trunc(beginn);
            const TDateTime end = f("RepeatEndDate")->AsFloat();
            p.NoEndDate = f("RepeatEndDate")->IsNull() || end < 1 || end >= NeverDate;
            if (!p.NoEndDate)
                p.PatternEndDate = Trunc(end);
            // Deliberately: only weekly appointments repeat every n-th time
            // here; the others show every time, and so they go.
            p.Interval = type == rtWeekly ? std::max(f("RepeatFreq")->AsInteger(), 1) : 1;
            item->Start = beginn;
            item->End = ende;
            // Deliberately: a series of tasks is all-day in the calendar too.
            item->AllDayEvent = noTime;
            mergeExceptions(*item);
        } else {
            item->ClearRecurrencePattern();
            item->Start = beginn;
            item->End = ende;
            item->AllDayEvent = noTime;
        }
        if (noTime) {
            // Through its last day, as it shows here.
            item->Start = Trunc(beginn);
            item->End = Trunc(std::max(ende, beginn)) + 1;
            if (item->IsRecurring()) {
                item->GetRecurrencePattern().StartTime = item->Start;
                item->GetRecurrencePattern().EndTime = item->End;
            }
        }
        calendar_->Save(*item);
        return true;
    } catch (const std::exception& e) {
        log("Termin TID " + QString::number(TID) + " nicht in den Kalender geschrieben: " + ExceptionMessage(e));
        return false;
    }
}

// Local exceptions the calendar does not have are deleted there; days the
// calendar deleted on its own are added here.
void TdmSync::mergeExceptions(TAppointmentItem& item)
{
    TRecurrencePattern& p = item.GetRecurrencePattern();
    std::vector<int> days = blobDays(ADOTermine.FieldByName("Exception")->AsBytes());
    if (days.empty() && p.Exceptions.empty())
        return;
    std::vector<int> marks(days.size(), 0);
    for (const TRecurrenceException& e : p.Exceptions) {
        if (!e.Deleted || !TTermin::CanBeException(e.OriginalDate))
            continue;
        const int d = Trunc(e.OriginalDate);
        size_t i = 0;
        while (i < days.size() && !(days[i] == d && marks[i] == 0))
            ++i;
        if (i < days.size()) {
            marks[i] = 1;
        } else if (std::find(days.begin(), days.end(), d) == days.end()) {
            days.push_back(d);
            marks.push_back(2);
        }
    }
    // Deliberately: the occurrence is deleted at once; moving it half a day
    // first served only a quirk of the calendar program it was written for.
    const TDateTime time = Frac(ADOTermine.FieldByName("Beginn")->AsDateTime());
    for (size_t i = 0; i < days.size(); ++i)
        if (marks[i] == 0)
            item.DeleteOccurrence(days[i] + time);
    if (std::find(marks.begin(), marks.end(), 2) == marks.end())
        return;
    editTermin();
    ADOTermine.FieldByName("Exception")->SetAsBytes(dayBlob(days));
    ADOTermine.FieldByName("NumOfExceptions")->SetAsInteger(static_cast<int>(days.size()));
    ADOTermine.Post();
}

// The body rule: a lesson's units' texts, else the notes. A lesson-unit
// file that cannot be read adds nothing.
QString TdmSync::bodyText()
{
    const QString notes = ADOTermine.FieldByName("Notes")->AsString();
    if (!ADOTermine.FieldByName("Stpl")->AsBoolean())
        return notes;
    QString text;
    ADOquUPL.Close();
    ADOquUPL.Parameters.ParamByName("TID")->Value = ADOTermine.FieldByName("TID")->AsInteger();
    ADOquUPL.Open();
    ADODocs.Open();
    for (; !ADOquUPL.Eof(); ADOquUPL.Next()) {
        if (ADODocs.IsEmpty())
            continue;
        const int kind = ADODocs.FieldByName("DTID")->AsInteger();
        const QString quellen = ADODocs.FieldByName("Quellen")->AsString();
        if (kind == dkText) {
            text += "\r\n" + ADODocs.FieldByName("Inhalt")->AsString();
        } else if (kind == dkTextFile || kind == dkRtfFile) {
            QFile file(quellen);
            // Deliberately: an unreadable file is logged and left out instead
            // of keeping the whole appointment from the calendar.
            if (!file.open(QIODevice::ReadOnly)) {
                log("Datei der Unterrichtsplanung nicht lesbar: " + quellen + " (" + file.errorString() + ")");
                continue;
            }
            const QByteArray bytes = file.readAll();
            text += "\r\n" + (kind == dkTextFile ? textFileLines(DecodeText(bytes)) : RtfToPlainText(bytes));
        } else if (kind >= dkFile && kind <= dkWebAddress) {
            text += "\r\n" + quellen;
        }
    }
    ADODocs.Close();
    ADOquUPL.Close();
    return text.trimmed().isEmpty() ? notes : text;
}
