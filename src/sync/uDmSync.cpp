#include "sync/uDmSync.h"

#include "calendar/uDmQuilmar.h"
#include "calendar/uTermin.h"
#include "core/uDebug.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "platform/Dialogs.h"
#include "platform/ICalFile.h"
#include "platform/db/DataSetKit.h"
#include "sync/uSyncMap.h"
#include "sync/uSyncPlan.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <sqlite3.h>

TdmSync* dmSync = nullptr;

namespace {

void log(const QString& line)
{
    if (FrmDebug)
        FrmDebug->Log(line);
}

// The columns of Termine the exchange reads; a row is written only while
// they still hold what the run read.
const QStringList kColumns{"TID",
                           "Beginn",
                           "Ende",
                           "Description",
                           "Notes",
                           "Flags",
                           "AlarmAdvanceTime",
                           "AlarmAdvanceUnit",
                           "RepeatType",
                           "RepeatEndDate",
                           "RepeatFreq",
                           "RepeatOn",
                           "NumOfExceptions",
                           "Exception",
                           "Archived",
                           "Deleted",
                           "NoTime",
                           "Stpl",
                           "Modified"};

// How the summary names an item or appointment.
QString nameOf(const QString& subject, TDateTime first)
{
    const QString text =
        subject.trimmed().isEmpty() ? QStringLiteral("(ohne Text)") : "\"" + subject.simplified() + "\"";
    return first > 0 && IsValidDateTime(first) ? text + " vom " + DateToStr(first) : text + " (ohne Datum)";
}

// At most so many lines name what a run passed over; the rest are counted.
constexpr int kReportedLines = 25;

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

// The exchange file joined to the main connection for the run's writes, so
// one transaction holds the rows and their pairs: SQLite commits both files
// or neither.
class TJoinedExchange {
public:
    TJoinedExchange(TADOConnection& conn, const QString& file) : conn_(conn)
    {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(conn.Handle(), "ATTACH DATABASE ?1 AS Tausch", -1, &st, nullptr);
        const QByteArray name = file.toUtf8();
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(st, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(conn.Handle())), "ATTACH DATABASE", rc);
        sqlite3_exec(conn.Handle(), "PRAGMA Tausch.journal_mode=DELETE; PRAGMA Tausch.synchronous=FULL;", nullptr,
                     nullptr, nullptr);
    }
    ~TJoinedExchange() { sqlite3_exec(conn_.Handle(), "DETACH DATABASE Tausch", nullptr, nullptr, nullptr); }
    TJoinedExchange(const TJoinedExchange&) = delete;
    TJoinedExchange& operator=(const TJoinedExchange&) = delete;

private:
    TADOConnection& conn_;
};

}  // namespace

// What the run writes locally besides the plan, and what it read to check
// its writes against.
class TLocalWrites {
public:
    std::map<int, TRowImage> Images;  // by TID
    QSet<int> Checked;                // TIDs checked in the run's transaction
    struct Exported {
        int Row = -1;
        QString EntryID;
        int Pair = -1;
        int Stand = 0;
    };
    std::vector<Exported> Exports;
    std::map<int, QByteArray> Exceptions;  // row: its new exception buffer
};

TdmSync::TdmSync() : ADO2Query(&dmMain->ADOOutlkConn), ADOQuery(&dmMain->ADOConn)
{
    setObjectName("dmSync");
    dmSync = this;
    ADO2Query.SetName("ADO2Query");
    ADOQuery.SetName("ADOQuery");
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
    TSyncInput in;
    TLocalWrites writes;
    prepareExchangeFile();
    readPairs(in);
    std::unique_ptr<TCalendarService> own;
    TCalendarService* calendar = Service;
    if (!calendar) {
        own = std::make_unique<TICalFileCalendar>(CalendarFileName());
        calendar = own.get();
    }
    openCalendar(*calendar, in);
    struct Release {
        TCalendarService& c;
        ~Release() { c.Disconnect(); }
    } release{*calendar};
    readCalendar(*calendar, in);
    readRows(in, writes);
    in.LastSync = LastSyncTime;
    in.Today = Date();
    in.SyncBackTime = SyncBackTime;
    in.AllSync = AllSync;

    TSyncPlan plan = MakeSyncPlan(in);
    for (const QString& line : plan.Log)
        log(line);
    if (!mayDelete(*calendar, plan)) {
        log("Abgleich abgebrochen; es wurde nichts geändert.");
        return;
    }
    prepareCalendar(*calendar, plan);
    stage(*calendar, in, plan, writes);
    store(in, plan, writes);
    try {
        calendar->Flush();
    } catch (const Exception& e) {
        throw Exception(e.Message +
                        "\r\nDie Änderungen im Programm sind gespeichert; der nächste Abgleich schreibt die "
                        "Kalenderdatei.");
    }
    LastSyncTime = Now();
    SaveLastSyncTime();
    report(plan);
}

// Deliberately: the calendar is opened before anything local changes, so a
// file that cannot be read ends the run with the table as it was. A missing
// calendar is made anew only while nothing is paired with it: else every
// paired appointment would count as deleted in it.
void TdmSync::openCalendar(TCalendarService& calendar, const TSyncInput& in)
{
    const bool paired =
        std::any_of(in.Pairs.begin(), in.Pairs.end(), [](const TPair& p) { return !p.EntryID.isEmpty(); });
    if (!Service && paired && !QFile::exists(CalendarFileName()))
        throw Exception(
            "Die Kalenderdatei \"" + CalendarFileName() +
            "\" fehlt.\r\nStellen Sie die Datei wieder her (etwa aus einer Sicherung), oder wählen Sie in den "
            "Einstellungen auf dem Reiter \"Synchronisation\" eine vorhandene Kalenderdatei. Es wurde nichts "
            "geändert.");
    calendar.Connect(!paired);
}

// The calendar whole: its items, the items of pairs whose ids it spells
// otherwise or cannot tell about, its identity and Stand.
void TdmSync::readCalendar(TCalendarService& calendar, TSyncInput& in)
{
    in.Items = calendar.Find(-std::numeric_limits<double>::max());
    QSet<QString> ids;
    for (const TAppointmentItem& item : in.Items)
        ids.insert(item.EntryID);
    for (const TPair& p : in.Pairs)
        if (!p.EntryID.isEmpty() && !ids.contains(p.EntryID) && !in.Lookups.count(p.EntryID)) {
            TLookup& l = in.Lookups[p.EntryID];
            l.Result = calendar.GetItemFromID(p.EntryID, calendar.StoreID(), l.Item, l.Error);
        }
    for (const QString& line : calendar.TakeLog())
        log(line);
    in.Identity = calendar.Identity();
    in.NewIdentity = QUuid::createUuid().toString(QUuid::WithoutBraces);
    in.Stand = calendar.Stand();
}

// Deliberately: many deletions here (a calendar emptied or swapped) are
// asked for first; No leaves both sides as they are.
bool TdmSync::mayDelete(TCalendarService& calendar, const TSyncPlan& plan)
{
    return !plan.AskFirst() ||
           MessageDlg(QStringLiteral("Der Abgleich würde %1 Termine im Programm löschen, die in der Kalenderdatei "
                                     "\"%2\" fehlen (von %3 abgeglichenen Terminen).\r\nSollen diese Termine gelöscht "
                                     "werden?")
                          .arg(plan.Deletions())
                          .arg(calendar.StoreID())
                          .arg(plan.Paired),
                      mtConfirmation, {mbYes, mbNo}) == mrYes;
}

// Deliberately: a file that cannot be written stops the run before anything
// changes, instead of a run that reports success while the edits never
// reach the calendar. A calendar without the identity (one made anew has
// none, so the plan gives it a new one) is stored with it before the pairs
// name it: a pair never names a calendar that is not there.
void TdmSync::prepareCalendar(TCalendarService& calendar, const TSyncPlan& plan)
{
    if (plan.WriteIdentity || !plan.Exports.empty() || !plan.ItemUpdates.empty() || !plan.ItemDeletes.empty())
        if (const QString why = calendar.CannotWrite(); !why.isEmpty())
            throw Exception(why + "\r\nEs wurde nichts geändert.");
    if (plan.WriteIdentity) {
        calendar.SetIdentity(plan.Identity);
        calendar.Flush();
    }
}

// The OT table of an older exchange file cut the ids at 50 characters: it
// is rebuilt with room for any id. The identity of the calendar and its
// Stand are added to an older one; the remembered occurrences get their
// table.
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
    ADO2Query.Close();
    ADO2Query.SQL.SetText(" SELECT * FROM OT WHERE OID<0 ");
    ADO2Query.Open();
    const bool calendar = ADO2Query.FindField("Kalender") != nullptr, stand = ADO2Query.FindField("Stand") != nullptr;
    ADO2Query.Close();
    if (!calendar)
        conn.Execute("ALTER TABLE OT ADD COLUMN Kalender MEMO");
    if (!stand)
        conn.Execute("ALTER TABLE OT ADD COLUMN Stand integer");
}

void TdmSync::readPairs(TSyncInput& in)
{
    ADO2Query.Close();
    ADO2Query.SQL.SetText(" SELECT OID, TID, EntryID, Kalender, Stand FROM OT ORDER BY OID ");
    for (ADO2Query.Open(); !ADO2Query.Eof(); ADO2Query.Next()) {
        TPair p;
        p.OID = ADO2Query.Fields()[0]->AsInteger();
        p.TID = ADO2Query.Fields()[1]->AsInteger();
        p.EntryID = ADO2Query.Fields()[2]->AsString();
        p.Calendar = ADO2Query.Fields()[3]->AsString();
        p.Stand = ADO2Query.Fields()[4]->AsInteger();
        in.Pairs.push_back(p);
    }
    ADO2Query.Close();
    ADO2Query.SQL.SetText(" SELECT EntryID, Tag, TID FROM OTAusnahmen ");
    for (ADO2Query.Open(); !ADO2Query.Eof(); ADO2Query.Next())
        in.Occurrences.push_back({ADO2Query.Fields()[0]->AsString(), ADO2Query.Fields()[1]->AsInteger(),
                                  ADO2Query.Fields()[2]->AsInteger()});
    ADO2Query.Close();
}

void TdmSync::readRows(TSyncInput& in, TLocalWrites& writes)
{
    QSet<int> occurrences;
    for (const TRemembered& r : in.Occurrences)
        occurrences.insert(r.TID);
    ADOQuery.Close();
    ADOQuery.SQL.SetText(" SELECT " + kColumns.join(", ") + " FROM Termine ");
    ADOQuery.Open();
    auto f = [this](const char* name) { return ADOQuery.FieldByName(name); };
    for (; !ADOQuery.Eof(); ADOQuery.Next()) {
        TLocalRow row;
        TTermin& t = row.Termin;
        t.TID = f("TID")->AsInteger();
        t.Beginn = f("Beginn")->AsFloat();
        t.Ende = f("Ende")->AsFloat();
        t.Lines = f("Description")->AsString().split(QStringLiteral("\r\n"));
        t.Notes = f("Notes")->AsString();
        t.Flags = f("Flags")->AsInteger();
        t.AlarmAdvanceTime = f("AlarmAdvanceTime")->AsInteger();
        t.AlarmAdvanceUnit = f("AlarmAdvanceUnit")->AsInteger();
        t.RepeatType = f("RepeatType")->AsInteger();
        t.RepeatEndDate = f("RepeatEndDate")->IsNull() ? 0.0 : f("RepeatEndDate")->AsFloat();
        t.RepeatFreq = f("RepeatFreq")->AsInteger();
        t.RepeatOn = f("RepeatOn")->AsInteger();
        t.SetExceptions(f("Exception")->AsBytes());
        t.Archived = f("Archived")->AsBoolean();
        t.Deleted = f("Deleted")->AsBoolean();
        t.NoTime = f("NoTime")->AsBoolean();
        t.Stpl = f("Stpl")->AsBoolean();
        row.Modified = f("Modified")->IsNull() ? 0.0 : f("Modified")->AsFloat();
        row.Occurrence = occurrences.contains(t.TID);
        writes.Images[t.TID].Take(ADOQuery, "Termine", kColumns);
        in.Rows.push_back(std::move(row));
    }
    ADOQuery.Close();
}

// The body rule: a lesson's units' texts, else the notes. A lesson-unit
// file that cannot be read is named in the debug log.
QString TdmSync::bodyText(const TLocalRow& row)
{
    const TTermin& t = row.Termin;
    if (!t.Stpl || !dmQuilmar)
        return t.Notes;
    QStringList unreadable;
    const QString text = dmQuilmar->GetUPLText(t.TID, &unreadable);
    for (const QString& file : unreadable)
        log("Datei der Unterrichtsplanung nicht lesbar: " + file);
    return text.trimmed().isEmpty() ? t.Notes : text;
}

// ---------------------------------------------------------------- the calendar's side

// The calendar's changes, staged: nothing is stored before the local side.
// An appointment the calendar cannot take is passed over and told; its
// pair is not made, so a later run tries again.
void TdmSync::stage(TCalendarService& calendar, const TSyncInput& in, TSyncPlan& plan, TLocalWrites& writes)
{
    const int stand = calendar.Stand() + 1;
    auto save = [&](const TLocalRow& row, TAppointmentItem& item) {
        QString why = calendar.CannotHold(item);
        if (why.isEmpty()) {
            try {
                calendar.Save(item);
                return true;
            } catch (const std::exception& e) {
                why = ExceptionMessage(e);
            }
        }
        log("Termin TID " + QString::number(row.Termin.TID) + " nicht in den Kalender geschrieben: " + why);
        // Told to the user once: when it is new or changed since the last run.
        if (plan.Since <= 0 || row.Modified > plan.Since)
            plan.PassedOver.push_back(
                {row.Termin.Text(), row.Termin.Beginn, "nicht in den Kalender geschrieben: " + why, QString()});
        return false;
    };
    for (const TSyncPlan::Export& e : plan.Exports) {
        const TLocalRow& row = in.Rows[e.Row];
        TAppointmentItem item = calendar.CreateItem();
        // Unique without chance: the calendar's identity, the appointment,
        // and the calendar's Stand this run writes.
        item.EntryID = !e.EntryID.isEmpty()
                           ? e.EntryID
                           : QStringLiteral("%1.%2.%3@quilmar").arg(plan.Identity).arg(row.Termin.TID).arg(stand);
        ItemFromTermin(row.Termin, bodyText(row), item);
        if (save(row, item))
            writes.Exports.push_back({e.Row, item.EntryID, e.Pair, stand});
    }
    for (const auto& [r, i] : plan.ItemUpdates) {
        const TLocalRow& row = in.Rows[r];
        TAppointmentItem item = in.Items[i];
        const std::optional<QByteArray> exceptions = ItemFromTermin(row.Termin, bodyText(row), item);
        if (save(row, item) && exceptions)
            writes.Exceptions[r] = *exceptions;
    }
    for (int i : plan.ItemDeletes) {
        try {
            calendar.Delete(in.Items[i]);
        } catch (const std::exception& e) {
            log("Termin " + in.Items[i].EntryID + " nicht im Kalender gelöscht: " + ExceptionMessage(e));
        }
    }
}

// ---------------------------------------------------------------- the local side

namespace {

// Writes rows of Termine and pairs inside the run's transaction.
class TStore {
public:
    TStore(TADOQuery& q, TLocalWrites& writes) : q_(q), writes_(writes) {}

    void exec(const QString& sql, const TSqlParams& values = {}) { execSql(q_, sql, values); }

    // The row still holds what the run read; else nothing of the run is
    // stored.
    void check(int TID)
    {
        if (writes_.Checked.contains(TID))
            return;
        prepareSql(q_, " SELECT " + kColumns.join(", ") + " FROM Termine WHERE TID=:TID ", {{"TID", TID}});
        q_.Open();
        const auto image = writes_.Images.find(TID);
        const bool same = !q_.IsEmpty() && image != writes_.Images.end() && image->second.Matches(q_);
        q_.Close();
        if (!same)
            throw ERowChanged();
        writes_.Checked.insert(TID);
    }

    static TSqlParams fields(const TTermin& t)
    {
        return {{"Beginn", t.Beginn},
                {"Ende", t.Ende},
                {"Description", t.Text()},
                {"Notes", t.Notes},
                {"Flags", t.Flags},
                {"AlarmAdvanceTime", t.AlarmAdvanceTime},
                {"AlarmAdvanceUnit", t.AlarmAdvanceUnit},
                {"RepeatType", t.RepeatType},
                {"RepeatEndDate", t.RepeatEndDate},
                {"RepeatFreq", t.RepeatFreq},
                {"RepeatOn", t.RepeatOn},
                {"NumOfExceptions", t.NumOfExceptions()},
                {"Exception", t.Exceptions()},
                {"NoTime", t.NoTime}};
    }

    // A new appointment; its TID.
    int insert(const TTermin& t, bool handled)
    {
        auto values = fields(t);
        values.push_back({"Handled", handled});
        exec(
            " INSERT INTO Termine (Beginn, Ende, Description, Notes, Flags, AlarmAdvanceTime, AlarmAdvanceUnit, "
            "RepeatType, RepeatEndDate, RepeatFreq, RepeatOn, NumOfExceptions, Exception, NoTime, Handled) VALUES "
            "(:Beginn, :Ende, :Description, :Notes, :Flags, :AlarmAdvanceTime, :AlarmAdvanceUnit, :RepeatType, "
            ":RepeatEndDate, :RepeatFreq, :RepeatOn, :NumOfExceptions, :Exception, :NoTime, :Handled) ",
            values);
        return static_cast<int>(sqlite3_last_insert_rowid(q_.Connection()->Handle()));
    }

    void update(const TTermin& t)
    {
        check(t.TID);
        auto values = fields(t);
        values.push_back({"TID", t.TID});
        exec(
            " UPDATE Termine SET Beginn=:Beginn, Ende=:Ende, Description=:Description, Notes=:Notes, Flags=:Flags, "
            "AlarmAdvanceTime=:AlarmAdvanceTime, AlarmAdvanceUnit=:AlarmAdvanceUnit, RepeatType=:RepeatType, "
            "RepeatEndDate=:RepeatEndDate, RepeatFreq=:RepeatFreq, RepeatOn=:RepeatOn, "
            "NumOfExceptions=:NumOfExceptions, Exception=:Exception, NoTime=:NoTime WHERE TID=:TID ",
            values);
    }

    void markDeleted(int TID)
    {
        check(TID);
        exec(" UPDATE Termine SET Deleted=TRUE, Modified=:Modified WHERE TID=:TID ",
             {{"Modified", Now()}, {"TID", TID}});
    }

    void exceptions(int TID, const QByteArray& buffer)
    {
        check(TID);
        exec(" UPDATE Termine SET Exception=:E, NumOfExceptions=:N WHERE TID=:TID ",
             {{"E", buffer}, {"N", static_cast<int>(buffer.size() / 2)}, {"TID", TID}});
    }

private:
    TADOQuery& q_;
    TLocalWrites& writes_;
};

}  // namespace

// The plan's local side and the pairs, in one transaction over both files.
// Deliberately: the rows and their pairs are committed together (the
// exchange file joined to the main connection), never one before the
// other, so a crash or a full disk leaves no pair without its row and no
// imported row without its pair.
void TdmSync::store(const TSyncInput& in, const TSyncPlan& plan, TLocalWrites& writes)
{
    TADOConnection& conn = dmMain->ADOConn;
    conn.Open();
    ADO2Query.Close();
    TJoinedExchange joined(conn, dmMain->ADOOutlkConn.DataSource());
    struct CloseQuery {
        TADOQuery& q;
        ~CloseQuery() { q.Close(); }
    } closeQuery{ADOQuery};
    TStore db(ADOQuery, writes);
    TADOTransaction t(conn);
    db.exec(" UPDATE Tausch.OT SET Handled=false, O2T=false, T2O=false, Konflikt=false ");
    db.exec(" UPDATE Termine SET Handled=false WHERE Handled<>false ");
    // Pairs made before calendars had identities belong to this one.
    db.exec(" UPDATE Tausch.OT SET Kalender=:K WHERE Kalender IS NULL ", {{"K", plan.Identity}});

    auto newPair = [&](int TID, const QString& entryID, bool o2t, const QVariant& stand) {
        db.exec(
            " INSERT INTO Tausch.OT (TID, EntryID, O2T, T2O, Konflikt, Handled, Kalender, Stand) VALUES "
            "(:TID, :EntryID, :O2T, :T2O, FALSE, TRUE, :Kalender, :Stand) ",
            {{"TID", TID},
             {"EntryID", entryID},
             {"O2T", o2t},
             {"T2O", !o2t},
             {"Kalender", plan.Identity},
             {"Stand", stand}});
    };
    for (int i : plan.Imports) {
        TTermin termin;
        TerminFromItem(in.Items[i], termin);
        newPair(db.insert(termin, true), in.Items[i].EntryID, true, QVariant());
    }
    for (const auto& [r, i] : plan.LocalUpdates) {
        TTermin termin = in.Rows[r].Termin;
        TerminFromItem(in.Items[i], termin);
        db.update(termin);
    }
    QHash<int, const TLocalRow*> rows;
    for (const TLocalRow& r : in.Rows)
        rows.insert(r.Termin.TID, &r);
    for (const TOccurrenceStep& s : plan.Occurrences) {
        const QString series = in.Items[s.Item].EntryID;
        if (s.What == TOccurrenceStep::Delete) {
            if (const TLocalRow* row = rows.value(s.TID); row && !row->Termin.Deleted)
                db.markDeleted(s.TID);
            db.exec(" DELETE FROM Tausch.OTAusnahmen WHERE EntryID=:E AND Tag=:D ", {{"E", series}, {"D", s.Day}});
            continue;
        }
        const TAppointmentItem& changed =
            *in.Items[s.Item].RecurrencePattern()->Exceptions[s.Exception].AppointmentItem;
        if (s.What == TOccurrenceStep::Update) {
            TTermin termin = rows.value(s.TID)->Termin;
            TerminFromItem(changed, termin, true);
            db.update(termin);
            continue;
        }
        TTermin termin;
        TerminFromItem(changed, termin, true);
        const int TID = db.insert(termin, false);
        db.exec(" DELETE FROM Tausch.OTAusnahmen WHERE EntryID=:E AND Tag=:D ", {{"E", series}, {"D", s.Day}});
        db.exec(" INSERT INTO Tausch.OTAusnahmen (EntryID, Tag, TID) VALUES (:E, :D, :T) ",
                {{"E", series}, {"D", s.Day}, {"T", TID}});
    }
    for (int r : plan.LocalDeletes)
        db.markDeleted(in.Rows[r].Termin.TID);
    for (const auto& [r, buffer] : writes.Exceptions)
        db.exceptions(in.Rows[r].Termin.TID, buffer);
    for (const TPairStep& s : plan.PairSteps) {
        const TPair& p = in.Pairs[s.Pair];
        const QString id = s.EntryID.isEmpty() ? p.EntryID : s.EntryID;
        db.exec(" UPDATE Tausch.OT SET O2T=:O2T, T2O=:T2O, Konflikt=:K, Handled=:H, EntryID=:E WHERE OID=:OID ",
                {{"O2T", s.O2T},
                 {"T2O", s.T2O},
                 {"K", s.Konflikt},
                 {"H", s.Handled},
                 {"E", s.ClearEntryID || id.isEmpty() ? QVariant() : QVariant(id)},
                 {"OID", p.OID}});
    }
    for (const TLocalWrites::Exported& e : writes.Exports) {
        if (e.Pair < 0) {
            newPair(in.Rows[e.Row].Termin.TID, e.EntryID, false, e.Stand);
            continue;
        }
        db.exec(" UPDATE Tausch.OT SET EntryID=:E, T2O=TRUE, Handled=TRUE, Stand=:S WHERE OID=:OID ",
                {{"E", e.EntryID}, {"S", e.Stand}, {"OID", in.Pairs[e.Pair].OID}});
    }
    for (int r : plan.HandledRows)
        db.exec(" UPDATE Termine SET Handled=TRUE WHERE TID=:TID ", {{"TID", in.Rows[r].Termin.TID}});
    t.Commit();
}

// What the run passed over, and a calendar it met for the first time, told
// to the user at its end. Deliberately: not only to the debug log, where
// the user never learns that an item was not taken.
void TdmSync::report(const TSyncPlan& plan)
{
    QStringList text;
    if (plan.OtherCalendar)
        text << "Die Kalenderdatei ist ein anderer Kalender als beim letzten Abgleich. Im Programm wurde nichts "
                "gelöscht; die Termine sind jetzt mit diesem Kalender abgeglichen.";
    if (!plan.PassedOver.empty()) {
        QStringList lines;
        for (const TPassedOver& p : plan.PassedOver)
            lines << "- " + nameOf(p.Subject, p.First) + ": " + p.Reason;
        if (lines.size() > kReportedLines) {
            const qsizetype more = lines.size() - kReportedLines;
            lines = lines.mid(0, kReportedLines);
            lines << QStringLiteral("und %1 weitere (siehe Debug-Fenster)").arg(more);
        }
        text << "Diese Termine wurden nicht abgeglichen:\r\n" + lines.join("\r\n");
    }
    if (!text.isEmpty())
        MessageDlg(text.join("\r\n\r\n"), mtInformation, {mbOK});
}
