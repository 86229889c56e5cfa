// Classes, groups and year parts as the main data module answers for them.

#include "core/uDmMain.h"

#include "core/uUtils.h"

// Reads bit 0x1000 of the Flags of the current ADOKlGr row; a closed or empty table gives false
// instead of reading a row that is not there.
bool TdmMain::IsReformiert()
{
    return ADOKlGr.Active() && !ADOKlGr.IsEmpty() && HasFlag(ADOKlGr.FieldByName("Flags")->AsInteger(), 0x1000);
}

void TdmMain::SetReformiert(bool on)
{
    // Returns before any write when there is no row or the bit already matches, so no UPDATE is
    // issued for a change that changes nothing.
    if (!ADOKlGr.Active() || ADOKlGr.IsEmpty() || IsReformiert() == on)
        return;
    try {
        // The whole Flags value is read, one bit changed and all of it written back, so the other
        // bits are kept as read.
        int flags = ADOKlGr.FieldByName("Flags")->AsInteger();
        ChangeFlag(flags, 0x1000, on);
        ADOConn.Execute(" UPDATE Klassen SET Flags=" + IntToStr(flags) + " WHERE KID=" + IntToStr(GetAktKlGrID()));
        // The refresh lets IsReformiert read the value just stored rather than the old one.
        ADOKlGr.Refresh();
    } catch (const std::exception&) {
        // The mark stays as it was; the check box shows the stored state.
    }
}

int TdmMain::GetHJCount()
{
    try {
        if (!ADOJSub.Active())
            ADOJSub.Open();
        return ADOJSub.RecordCount();
    } catch (const std::exception&) {
        // When ADOJSub cannot be opened or counted, two year parts are assumed.
        return 2;
    }
}

// Deliberately: a date between two year parts (the break between them)
// belongs to the next part and a date after the last part to the last one;
// part 0 would leave a grade outside every part of its year.
int TdmMain::GetHJForDate(TDateTime date)
{
    TADOQuery q(&ADOConn);
    try {
        // The parts of the current year, ordered by their start, so the first matching end found
        // below is the earliest one.
        q.SQL.SetText(" SELECT JSub,DVon,DBis FROM JSub WHERE JID=" + IntToStr(GetAktJahrID()) + " ORDER BY DVon ");
        q.Open();
        if (q.IsEmpty())
            return 0;
        // Trunc drops the time of day, so any time on the last day of a part still counts as
        // inside it.
        const TDateTime day = Trunc(date);
        // Example: part 1 ends on day 5 and part 2 on day 20; day 3 gives 1, day 10 gives 2, and
        // day 25 falls past every end and reaches the last part, 2.
        for (q.First(); !q.Eof(); q.Next())
            if (day <= Trunc(q.FieldByName("DBis")->AsDateTime()))
                return q.FieldByName("JSub")->AsInteger();
        q.Last();
        return q.FieldByName("JSub")->AsInteger();
    } catch (const std::exception&) {
        return 0;
    }
}

QString TdmMain::GetJahrNameByID(int PID)
{
    try {
        // Only a Params row of type ptJahr can match, so a PID of another parameter type gives the
        // empty default.
        return FirstValue(
                   " SELECT Bezeichnung FROM Params WHERE PTyp=" + IntToStr(ptJahr) + " AND PID=" + IntToStr(PID) + " ",
                   QString())
            .toString();
    } catch (const std::exception&) {
        return QString();
    }
}

void TdmMain::NeuesJahr(int JID)
{
    const QString today = DateToSQL(Date());
    // Parts 1 and 2 are created together, both starting and ending today, or neither is.
    RunInTransaction([&] {
        for (int i = 1; i <= 2; ++i)
            ADOConn.Execute(" INSERT INTO JSub (JID,JSub,DVon,DBIs) VALUES (" + IntToStr(JID) + "," + IntToStr(i) +
                            "," + today + "," + today + ") ");
    });
    if (ADOJSub.Active())
        ADOJSub.Requery();
}

void TdmMain::DeleteJahr(int JID)
{
    const QString Y = IntToStr(JID);
    // Each dependent table is cleared before the table its subquery reads (Noten before
    // Notengruppen, Gruppen before Klassen, Listen before Listentext), because the subquery finds
    // nothing once its parent rows are gone.
    const QStringList statements = {
        " DELETE FROM Noten WHERE NGID IN (SELECT NGID FROM Notengruppen WHERE  JID=" + Y + ") ",
        " DELETE FROM Notengruppen WHERE  JID=" + Y + " ",
        " DELETE FROM Verbal WHERE  JID=" + Y + " ",
        " DELETE FROM Gruppen WHERE KID IN (SELECT KID FROM Klassen WHERE  JID=" + Y + ") ",
        " DELETE FROM Klassen WHERE  JID=" + Y + " ",
        " DELETE FROM Listen WHERE Kennung IN (SELECT Kennung FROM Listentext WHERE  JID=" + Y + ") ",
        " DELETE FROM Listentext WHERE  JID=" + Y + " ",
        " DELETE FROM Fehl WHERE  JID=" + Y + " ",
        " DELETE FROM JSub WHERE  JID=" + Y + " ",
        " DELETE FROM Params WHERE  PID=" + Y + " ",
    };
    RunInTransaction([&] {
        for (const QString& sql : statements)
            ADOConn.Execute(sql);
    });
    ADOJahre.Close();
    ADOJahre.Open();
    RefreshLists(ptAlle);
}

void TdmMain::UpdateJSub(int JID, int n)
{
    const QString year = IntToStr(JID);
    TADOQuery q(&ADOConn);
    RunInTransaction([&] {
        // Parts above n are dropped; parts 1 to n that exist keep their dates.
        ADOConn.Execute(" DELETE FROM JSub WHERE JID=" + year + " AND JSub>" + IntToStr(n) + " ");
        TDateTime von = Date(), bis = Date();
        for (int i = 1; i <= n; ++i) {
            q.Close();
            q.SQL.SetText(" SELECT * FROM JSub WHERE JID=" + year + " AND JSub=" + IntToStr(i) + " ");
            q.Open();
            // A missing part starts and ends where the last existing part before it ends, or today
            // if none exists. Example: n=3 with parts 1 and 2 stored, part 2 ending on day D,
            // gives part 3 from D to D. An inserted row does not move von, so several missing
            // parts in a row all get the same date.
            if (!q.IsEmpty())
                von = bis = Trunc(q.FieldByName("DBis")->AsDateTime());
            else
                ADOConn.Execute(" INSERT INTO JSub (JID,JSub,DVon,DBIs) VALUES (" + year + "," + IntToStr(i) + "," +
                                DateToSQL(von) + "," + DateToSQL(bis) + ") ");
        }
        q.Close();
    });
    ADOJSub.Close();
    ADOJSub.Open();
}

std::optional<TdmMain::TKlasse> TdmMain::GetKlasse(int KID)
{
    TADOQuery q(&ADOConn);
    q.SQL.SetText(" SELECT * FROM Klassen WHERE KID=:KID ");
    q.Parameters.ParamByName("KID")->Value = KID;
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    // Returns nullopt when no class has that KID.
    return TKlasse{q.FieldByName("JID")->AsInteger(), q.FieldByName("Gruppe")->AsBoolean(),
                   q.FieldByName("Kurz")->AsString(), q.FieldByName("Lang")->AsString()};
}

void TdmMain::SaveKlasse(int KID, const TKlasse& klasse)
{
    TADOQuery q(&ADOConn);
    // A KID below 1 means a new row, with Flags 0; JID and Gruppe are set only here, so an
    // existing class keeps its year and its kind and only Kurz and Lang change.
    if (KID < 1) {
        q.SQL.SetText(" INSERT INTO Klassen (JID,Kurz,Lang,Gruppe,Flags)  VALUES(:JID,:Kurz,:Lang,:Gruppe,0) ");
        q.Parameters.ParamByName("JID")->Value = klasse.JID;
        q.Parameters.ParamByName("Gruppe")->Value = klasse.Gruppe;
    } else {
        q.SQL.SetText(" UPDATE Klassen SET Kurz=:Kurz, Lang=:Lang  WHERE KID=:KID ");
        q.Parameters.ParamByName("KID")->Value = KID;
    }
    q.Parameters.ParamByName("Kurz")->Value = klasse.Kurz;
    q.Parameters.ParamByName("Lang")->Value = klasse.Lang;
    q.ExecSQL();
    RefreshGruppenCombos();
}

TdmMain::TKlasseDelete TdmMain::DeleteKlasse(int KID)
{
    const QString kid = IntToStr(KID);
    // kdFehlt when the class does not exist; kdDetails when any appointment, membership or list
    // text still refers to it (Listentext through KGID); only otherwise is the row deleted.
    if (queryInt(" SELECT COUNT(*) FROM Klassen WHERE KID=" + kid + " ") == 0)
        return kdFehlt;
    for (const char* count : {" SELECT COUNT(*) FROM Termine WHERE KID=", " SELECT COUNT(*) FROM Gruppen WHERE KID=",
                              " SELECT COUNT(*) FROM Listentext WHERE KGID="})
        if (queryInt(count + kid + " ") > 0)
            return kdDetails;
    ADOConn.Execute(" DELETE FROM Klassen WHERE KID=" + kid + " ");
    RefreshLists(ptAlle);
    return kdGeloescht;
}
