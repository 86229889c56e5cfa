// Classes, groups and year parts as the school data module answers for them.

#include "school/uDmSchule.h"

#include "core/uUtils.h"
#include "platform/db/DataSetKit.h"

// Deliberately: a date between two year parts (the break between them)
// belongs to the next part and a date after the last part to the last one;
// part 0 would leave a grade outside every part of its year.
int TdmSchule::GetHJForDate(TDateTime date)
{
    TADOQuery q(&dmMain->ADOConn);
    try {
        q.SQL.SetText(" SELECT JSub,DVon,DBis FROM JSub WHERE JID=" + IntToStr(dmMain->GetAktJahrID()) +
                      " ORDER BY DVon ");
        q.Open();
        if (q.IsEmpty())
            return 0;
        const TDateTime day = Trunc(date);
        for (q.First(); !q.Eof(); q.Next())
            if (day <= Trunc(q.FieldByName("DBis")->AsDateTime()))
                return q.FieldByName("JSub")->AsInteger();
        q.Last();
        return q.FieldByName("JSub")->AsInteger();
    } catch (const std::exception&) {
        return 0;
    }
}

QString TdmSchule::GetJahrNameByID(int PID)
{
    try {
        return dmMain
            ->FirstValue(
                " SELECT Bezeichnung FROM Params WHERE PTyp=" + IntToStr(ptJahr) + " AND PID=" + IntToStr(PID) + " ",
                QString())
            .toString();
    } catch (const std::exception&) {
        return QString();
    }
}

void TdmSchule::NeuesJahr(int JID)
{
    const QString today = DateToSQL(Date());
    dmMain->RunInTransaction([&] {
        for (int i = 1; i <= 2; ++i)
            dmMain->ADOConn.Execute(" INSERT INTO JSub (JID,JSub,DVon,DBIs) VALUES (" + IntToStr(JID) + "," +
                                    IntToStr(i) + "," + today + "," + today + ") ");
    });
    if (dmMain->ADOJSub.Active())
        dmMain->ADOJSub.Requery();
}

void TdmSchule::DeleteJahr(int JID)
{
    const QString Y = IntToStr(JID);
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
    dmMain->RunInTransaction([&] {
        for (const QString& sql : statements)
            dmMain->ADOConn.Execute(sql);
    });
    dmMain->ADOJahre.Close();
    dmMain->ADOJahre.Open();
    dmMain->RefreshLists(ptAlle);
}

void TdmSchule::UpdateJSub(int JID, int n)
{
    const QString year = IntToStr(JID);
    TADOQuery q(&dmMain->ADOConn);
    dmMain->RunInTransaction([&] {
        dmMain->ADOConn.Execute(" DELETE FROM JSub WHERE JID=" + year + " AND JSub>" + IntToStr(n) + " ");
        TDateTime von = Date(), bis = Date();
        for (int i = 1; i <= n; ++i) {
            q.Close();
            q.SQL.SetText(" SELECT * FROM JSub WHERE JID=" + year + " AND JSub=" + IntToStr(i) + " ");
            q.Open();
            if (!q.IsEmpty())
                von = bis = Trunc(q.FieldByName("DBis")->AsDateTime());
            else
                dmMain->ADOConn.Execute(" INSERT INTO JSub (JID,JSub,DVon,DBIs) VALUES (" + year + "," + IntToStr(i) +
                                        "," + DateToSQL(von) + "," + DateToSQL(bis) + ") ");
        }
        q.Close();
    });
    dmMain->ADOJSub.Close();
    dmMain->ADOJSub.Open();
}

std::optional<TdmSchule::TKlasse> TdmSchule::GetKlasse(int KID)
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" SELECT * FROM Klassen WHERE KID=:KID ");
    q.Parameters.ParamByName("KID")->Value = KID;
    q.Open();
    if (q.IsEmpty())
        return std::nullopt;
    return TKlasse{q.FieldByName("JID")->AsInteger(), q.FieldByName("Gruppe")->AsBoolean(),
                   q.FieldByName("Kurz")->AsString(), q.FieldByName("Lang")->AsString()};
}

// Deliberately: an edited class is written as the names its user changed,
// and only while each of them is still stored as the dialog showed it.
// Another copy of the program on the same file may have renamed the class
// meanwhile: a name the user left alone keeps that change, in a name both
// changed the user is told and nothing is written.
void TdmSchule::SaveKlasse(int KID, const TKlasse& shown, const TKlasse& klasse)
{
    if (KID < 1) {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(" INSERT INTO Klassen (JID,Kurz,Lang,Gruppe,Flags)  VALUES(:JID,:Kurz,:Lang,:Gruppe,0) ");
        q.Parameters.ParamByName("JID")->Value = klasse.JID;
        q.Parameters.ParamByName("Gruppe")->Value = klasse.Gruppe;
        q.Parameters.ParamByName("Kurz")->Value = klasse.Kurz;
        q.Parameters.ParamByName("Lang")->Value = klasse.Lang;
        q.ExecSQL();
    } else {
        updateEditedColumns(dmMain->ADOConn, "Klassen", {{"KID", KID}},
                            {{"Kurz", shown.Kurz, klasse.Kurz}, {"Lang", shown.Lang, klasse.Lang}});
    }
    dmMain->RefreshGruppenCombos();
}

TdmSchule::TKlasseDelete TdmSchule::DeleteKlasse(int KID)
{
    const QString kid = IntToStr(KID);
    if (queryInt(" SELECT COUNT(*) FROM Klassen WHERE KID=" + kid + " ") == 0)
        return kdFehlt;
    for (const char* count : {" SELECT COUNT(*) FROM Termine WHERE KID=", " SELECT COUNT(*) FROM Gruppen WHERE KID=",
                              " SELECT COUNT(*) FROM Listentext WHERE KGID="})
        if (queryInt(count + kid + " ") > 0)
            return kdDetails;
    dmMain->ADOConn.Execute(" DELETE FROM Klassen WHERE KID=" + kid + " ");
    dmMain->RefreshLists(ptAlle);
    return kdGeloescht;
}
