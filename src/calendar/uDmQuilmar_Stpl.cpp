// The timetable's lessons in the table Termine, and the splitting of a
// weekly series into single appointments.

#include "calendar/uDmQuilmar.h"

#include "calendar/uSTPL.h"
#include "calendar/uTermin.h"
#include "core/uDmMain.h"
#include "core/uUtils.h"

#include <QSet>

namespace {

// What the timetable reads of a lesson and compares again before it writes
// or deletes the lesson; Dirty and Modified change with every exchange and
// are left out.
const QStringList kStplGelesen = {"KID",           "FID",         "StdNr",    "Beginn",     "Ende",
                                  "RepeatEndDate", "RepeatType",  "RepeatOn", "RepeatFreq", "Flags",
                                  "Exception",     "Description", "Stpl",     "Deleted",    "Archived"};

// The lesson or series TID as stored now, in the caller's transaction.
void openLesson(TADOQuery& q, int TID)
{
    q.SQL.SetText(" SELECT * FROM Termine WHERE TID=:TID ");
    q.Parameters.ParamByName("TID")->Value = TID;
    q.Open();
}

}  // namespace

void TdmQuilmar::LoadStplEntries(std::vector<std::unique_ptr<TEntry>>& items, TDateTime D1, TDateTime D2, int JID)
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(
        " SELECT t.TID, t.KID, t.FID, t.StdNr, t.Beginn, t.Ende, t.RepeatEndDate,  t.RepeatType, t.RepeatOn, "
        "t.RepeatFreq, t.Flags, t.Exception, t.Description, t.Stpl, t.Deleted, t.Archived, k.Kurz AS KlGr, "
        "p.Bezeichnung AS Fach, (SELECT Count(*) FROM Termine s WHERE s.StplID=t.TID) AS Anzahl "
        " FROM Termine t, Klassen k, Params p  WHERE t.KID=k.KID AND t.FID=p.PID  AND Stpl<>0 AND "
        "Deleted=0 AND Archived=0 AND RepeatType=2  AND Beginn<:D1 AND (RepeatEndDate>=:D2 OR "
        "RepeatEndDate<1 OR RepeatEndDate IS NULL)  AND "
        "k.JID=:JID  ORDER BY Beginn ");
    // Deliberately: a lesson shows only when its validity meets the range;
    // joined by OR the two halves let every lesson through, so one that had
    // ended showed beside its successor and a double click edited it. The
    // range's last day counts whole, whatever time the lesson begins; a
    // lesson without a last day stays valid.
    q.Parameters.ParamByName("D1")->Value = TDateTime(Trunc(D1) + 1);
    q.Parameters.ParamByName("D2")->Value = D2;
    q.Parameters.ParamByName("JID")->Value = JID;
    q.Open();
    for (; !q.Eof(); q.Next()) {
        auto e = std::make_unique<TEntry>();
        e->KID = q.FieldByName("KID")->AsInteger();
        e->FID = q.FieldByName("FID")->AsInteger();
        if (!q.FieldByName("StdNr")->IsNull())
            e->StdNr = q.FieldByName("StdNr")->AsInteger();
        e->TID = q.FieldByName("TID")->AsInteger();
        e->KlGr = q.FieldByName("KlGr")->AsString();
        e->Fach = q.FieldByName("Fach")->AsString();
        e->Beginn = q.FieldByName("Beginn")->AsDateTime();
        e->Ende = Trunc(q.FieldByName("RepeatEndDate")->AsDateTime()) + Frac(q.FieldByName("Ende")->AsDateTime());
        e->Anzahl = q.FieldByName("Anzahl")->AsInteger();
        e->New = false;
        e->Gelesen.Take(q, "Termine", kStplGelesen);
        items.push_back(std::move(e));
    }
}

bool TdmQuilmar::GetSchuljahrRange(int JID, TDateTime& von, TDateTime& bis)
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" SELECT MIN(DVon), MAX(DBis) FROM JSub WHERE JID=:JID ");
    q.Parameters.ParamByName("JID")->Value = JID;
    q.Open();
    if (q.Fields()[0]->IsNull() || q.Fields()[1]->IsNull())
        return false;
    von = Trunc(q.Fields()[0]->AsFloat());
    bis = Trunc(q.Fields()[1]->AsFloat());
    return true;
}

// Deliberately: a lesson read from the list is written only while it is
// stored as read. Another copy of the program on the same file may have
// changed, split or deleted it while the editor was open; written from a
// row read just now, its change would be overwritten without a word. The
// write transaction holds the file from the compare to the write.
void TdmQuilmar::SaveStplEntry(TEntry& e)
{
    TADOTransaction transaction(dmMain->ADOConn);
    TADOQuery t(&dmMain->ADOConn);
    openLesson(t, e.New ? 0 : e.TID);
    if (!e.New && !e.Gelesen.IsEmpty() && (t.IsEmpty() || !e.Gelesen.Matches(t)))
        throw ERowChanged();
    int flags = 0;
    if (e.New || t.IsEmpty()) {
        t.Append();
    } else {
        t.Edit();
        flags = t.FieldByName("Flags")->AsInteger();
    }
    // Deliberately: the split and holiday bits of a stored lesson are kept,
    // so editing it does not make it a series that was never split.
    flags = (flags & (tfExceptions | tfAnFeiertagen | tfGesplittet)) | tfDescription | tfSerie;
    t.FieldByName("Beginn")->SetAsDateTime(e.Beginn);
    t.FieldByName("Ende")->SetAsDateTime(Trunc(e.Beginn) + Frac(e.Ende));
    t.FieldByName("RepeatEndDate")->SetAsDateTime(Trunc(e.Ende));
    t.FieldByName("KID")->SetAsInteger(e.KID);
    t.FieldByName("FID")->SetAsInteger(e.FID);
    t.FieldByName("StdNr")->SetAsInteger(e.StdNr);
    t.FieldByName("Description")->SetAsString(e.KlGr + " " + e.Fach);
    t.FieldByName("Flags")->SetAsInteger(flags);
    t.FieldByName("RepeatType")->SetAsInteger(rtWeekly);
    t.FieldByName("RepeatOn")->SetAsInteger(1 << (DayOfWeek(e.Beginn) - 1));
    t.FieldByName("RepeatFreq")->SetAsInteger(1);
    t.FieldByName("Stpl")->SetAsBoolean(true);
    t.FieldByName("Dirty")->SetAsBoolean(true);
    t.FieldByName("Modified")->SetAsDateTime(Now());
    t.Post();
    transaction.Commit();
    e.TID = t.FieldByName("TID")->AsInteger();
    e.New = false;
    e.Gelesen.Take(t, "Termine", kStplGelesen);
}

// Deliberately: a lesson goes only while it is stored as the timetable read
// it, and its split appointments only while they are as many as it showed.
// Another copy of the program on the same file may have changed, moved or
// split it while the user was asked; then nothing is deleted and the user is
// told. The write transaction holds the file from the compare to the write.
void TdmQuilmar::DeleteStplEntry(TEntry& e)
{
    TADOTransaction transaction(dmMain->ADOConn);
    TADOQuery q(&dmMain->ADOConn);
    openLesson(q, e.TID);
    if (!e.Gelesen.IsEmpty() && (q.IsEmpty() || !e.Gelesen.Matches(q)))
        throw ERowChanged();
    q.Close();
    q.SQL.SetText(" UPDATE Termine SET Deleted=1 WHERE TID=:TID  ");
    q.Parameters.ParamByName("TID")->Value = e.TID;
    q.ExecSQL();
    openLesson(q, e.TID);
    transaction.Commit();
    if (!q.IsEmpty())
        e.Gelesen.Take(q, "Termine", kStplGelesen);
}

void TdmQuilmar::DeleteStplDetails(const TEntry& e)
{
    TADOTransaction transaction(dmMain->ADOConn);
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" SELECT Count(*) FROM Termine WHERE StplID=:TID ");
    q.Parameters.ParamByName("TID")->Value = e.TID;
    q.Open();
    if (!e.Gelesen.IsEmpty() && q.Fields()[0]->AsInteger() != e.Anzahl)
        throw ERowChanged();
    q.Close();
    q.SQL.SetText(" UPDATE Termine SET Deleted=1 WHERE StplID=:TID  ");
    q.Parameters.ParamByName("TID")->Value = e.TID;
    q.ExecSQL();
    transaction.Commit();
}

namespace {

// What a split reads of its series and compares again before it writes.
const QStringList kSerieGelesen = {"Beginn",
                                   "Ende",
                                   "RepeatEndDate",
                                   "RepeatType",
                                   "RepeatOn",
                                   "RepeatFreq",
                                   "Exception",
                                   "NumOfExceptions",
                                   "Flags",
                                   "Description",
                                   "Notes",
                                   "FID",
                                   "KID",
                                   "StdNr",
                                   "AlarmAdvanceTime",
                                   "AlarmAdvanceUnit",
                                   "Archived",
                                   "Deleted"};

// The holiday periods and single holidays, read once for a whole split.
class THolidays {
public:
    THolidays()
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(" SELECT PTyp, DT1, DT2 FROM Params WHERE PTyp=2 OR PTyp=3 ");
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const double dt1 = q.Fields()[1]->AsFloat(), dt2 = q.Fields()[2]->AsFloat();
            if (q.Fields()[0]->AsInteger() == ptFeiertag)
                singles_.insert(Trunc(dt1));  // a time of day on the row still names its day
            else
                periods_.emplace_back(dt1, dt2);
        }
    }
    bool Contains(int day) const
    {
        if (singles_.contains(day))
            return true;
        for (const auto& [from, to] : periods_)
            if (from <= day && to >= day)
                return true;
        return false;
    }

private:
    QSet<int> singles_;
    std::vector<std::pair<double, double>> periods_;
};

}  // namespace

int TdmQuilmar::SplitSerie(int TID)
{
    TADOQuery s(&dmMain->ADOConn);
    openLesson(s, TID);
    if (s.IsEmpty())
        return spNotFound;
    if (s.FieldByName("Archived")->AsBoolean() || s.FieldByName("Deleted")->AsBoolean())
        return spArchived;
    if (s.FieldByName("RepeatType")->AsInteger() != rtWeekly)
        return spNotWeekly;

    TTermin serie;
    serie.SetExceptions(s.FieldByName("Exception")->AsBytes());
    const int S = Trunc(s.FieldByName("Beginn")->AsDateTime());
    const int E = Trunc(s.FieldByName("RepeatEndDate")->AsDateTime());
    // Deliberately: a series that cannot be split is refused with the reason,
    // and keeps its state, instead of being marked split with nothing made.
    QString refusal;
    if (E < 1)
        refusal = "Der Serientermin hat kein Enddatum und kann nicht in Einzeltermine gesplittet werden.";
    else if (serie.ExceptionsDamaged())
        refusal =
            "Die Liste der Ausnahmen dieses Serientermins ist beschädigt (ungerade Länge); der Termin wird "
            "nicht gesplittet.";
    else if (!TTermin::CanBeException(E))
        refusal =
            "Ein Serientermin, der nach dem " + DateToStr(kLastExceptionDay) + " endet, kann nicht gesplittet werden.";
    if (!refusal.isEmpty()) {
        MessageDlg(refusal, mtError, {mbOK});
        return spRefused;
    }
    // The series as read, so that the split can tell whether another copy
    // of the program changed it while the user was asked.
    TRowImage gelesen;
    gelesen.Take(s, "Termine", kSerieGelesen);
    if (MessageDlg("Serientermin in Einzeltermine splitten?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return spNotWeekly;

    const int repeatOn = s.FieldByName("RepeatOn")->AsInteger();
    const int freq = std::max(1, s.FieldByName("RepeatFreq")->AsInteger());
    const int w0 = WeekdayOf(S);
    const int flags = s.FieldByName("Flags")->AsInteger();
    const double beginTime = Frac(s.FieldByName("Beginn")->AsDateTime());
    const double endTime = Frac(s.FieldByName("Ende")->AsDateTime());
    const QString description = s.FieldByName("Description")->AsString();
    const QString notes = s.FieldByName("Notes")->AsString();
    const int singleFlags =
        (description.isEmpty() ? 0 : tfDescription) | (notes.isEmpty() ? 0 : tfNotes) | (flags & tfAlarm);
    const bool onHolidays = HasFlag(flags, tfAnFeiertagen);
    const THolidays holidays;

    int count = 0;
    try {
        // Deliberately: the series is split only while it is stored as read.
        // Another copy of the program on the same file may have split, moved
        // or ended it while the user was asked; written from what was read,
        // its lessons would be made twice or on the wrong days. The write
        // transaction holds the file from the compare to the last write.
        TADOTransaction transaction(dmMain->ADOConn);
        TADOQuery stored(&dmMain->ADOConn);
        openLesson(stored, TID);
        if (stored.IsEmpty() || !gelesen.Matches(stored))
            throw ERowChanged();
        stored.Close();
        TADOQuery insert(&dmMain->ADOConn);
        insert.SQL.SetText(
            " INSERT INTO Termine (FID, KID, Beginn, Ende, Description, Notes, RepeatType, AlarmAdvanceTime, "
            "AlarmAdvanceUnit, Flags, Dirty, Stpl, StplID, StdNr, Modified) VALUES (:FID, :KID, :Beginn, :Ende, "
            ":Description, :Notes, 0, :AlarmAdvanceTime, :AlarmAdvanceUnit, :Flags, TRUE, TRUE, :StplID, :StdNr, "
            ":Modified) ");
        auto param = [&insert](const char* name) { return insert.Parameters.ParamByName(name); };
        param("FID")->Value = s.FieldByName("FID")->AsInteger();
        param("KID")->Value = s.FieldByName("KID")->AsInteger();
        param("Description")->Value = description;
        param("Notes")->Value = notes;
        param("AlarmAdvanceTime")->Value = s.FieldByName("AlarmAdvanceTime")->AsInteger();
        param("AlarmAdvanceUnit")->Value = s.FieldByName("AlarmAdvanceUnit")->AsInteger();
        param("Flags")->Value = singleFlags;
        param("StplID")->Value = TID;
        param("StdNr")->Value = s.FieldByName("StdNr")->AsInteger();
        param("Modified")->Value = Now();

        for (int w = 0; w <= 6; ++w) {
            if (!((repeatOn >> w) & 1))
                continue;
            const int first = S + ((w - w0) % 7 + 7) % 7;
            for (int day = first; day <= E; day += 7) {
                bool create = ((day - first) / 7) % freq == 0;
                if (create && !onHolidays && holidays.Contains(day))
                    create = false;
                const bool known = serie.IsException(day);
                if (create && !known) {
                    param("Beginn")->Value = day + beginTime;
                    param("Ende")->Value = day + endTime;
                    insert.ExecSQL();
                    ++count;
                }
                if (!known)
                    serie.AddException(day);
            }
        }

        TADOQuery update(&dmMain->ADOConn);
        update.SQL.SetText(
            " UPDATE Termine SET NumOfExceptions=:N, Exception=:E, Flags=:Flags, Dirty=TRUE, "
            "Modified=:Modified WHERE TID=:TID ");
        update.Parameters.ParamByName("N")->Value = serie.NumOfExceptions();
        update.Parameters.ParamByName("E")->Value = serie.Exceptions();
        update.Parameters.ParamByName("Flags")->Value = flags | tfGesplittet;
        update.Parameters.ParamByName("Modified")->Value = Now();
        update.Parameters.ParamByName("TID")->Value = TID;
        if (update.ExecSQL() != 1)
            return spNotFoundAgain;
        transaction.Commit();
    } catch (const ERowChanged&) {
        // Told once the transaction has let go of the file.
        MessageDlg(ERowChanged::Text(), mtError, {mbOK});
        return spRefused;
    } catch (const std::exception&) {
        return spWriteFailed;
    }
    if (OnSerieSplit)
        OnSerieSplit();
    return count;
}
