// What the grade page reads and writes through the grade book's data module: the
// students and grades of a class-or-group and subject, the rows of the
// grade-type blocks, and the names a grade shows in its hint.

#include "grades/uDmNoten.h"

#include "core/uUtils.h"
#include "grades/uObjects.h"

std::optional<TdmNoten::TKlassInfoZeile> TdmNoten::FindKlassInfo(int KID, int FID, int TypID)
{
    if (!ADOKlassInfo.Active())
        ADOKlassInfo.Open();
    if (!ADOKlassInfo.Locate("KID;FID;TypID;Flags", QVariantList{KID, FID, TypID, 0}))
        return std::nullopt;
    TKlassInfoZeile row;
    row.KIID = ADOKlassInfo.FieldByName("KIID")->AsInteger();
    row.Flags = ADOKlassInfo.FieldByName("Flags")->AsInteger();
    row.Gewicht = ADOKlassInfo.FieldByName("Gewicht")->AsFloat();
    row.Showing = ADOKlassInfo.FieldByName("Showing")->AsBoolean();
    return row;
}

std::vector<std::unique_ptr<TKlassInfo>> TdmNoten::LoadKlassInfoSpalten(int KID, int FID, int TypID)
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" SELECT * FROM KlassInfo WHERE KID=" + IntToStr(KID) + " AND FID=" + IntToStr(FID) +
                  "                               AND TypID=" + IntToStr(TypID) + " AND Flags=1 ");
    q.Open();
    std::vector<std::unique_ptr<TKlassInfo>> spalten;
    for (q.First(); !q.Eof(); q.Next()) {
        auto info = std::make_unique<TKlassInfo>();
        info->LoadFromDataSet(q);
        spalten.push_back(std::move(info));
    }
    return spalten;
}

void TdmNoten::OpenNotenSchueler(int KID)
{
    dmMain->ADOQuery.Close();
    dmMain->ADOQuery.SQL.SetText(" SELECT * FROM Schueler s WHERE SID IN (SELECT SID FROM Gruppen WHERE KID=" +
                                 IntToStr(KID) + ") " + dmMain->GetSchuelerOrderBy(dmMain->SchuelerSort));
    dmMain->ADOQuery.Open();
}

QString TdmNoten::NotenListeSql(int KID, int FID, int JID, bool geloeschte)
{
    // Only the columns a grade and its test read, in the tables' order, so
    // "NGID" is still the grade's own: a page of a large group reads tens of
    // thousands of these rows. The total grades come in the same walk over
    // the year's tests as the grades of the types; the page orders both,
    // which costs less than sorting thousands of wide joined rows in SQL.
    QString sql =
        " SELECT n.NID, n.SID, n.NGID, n.Flags, n.Wert, n.Punkte, n.Teilnoten, n.Anm1, n.Anm2, n.Deleted, "
        "ng.NGID, ng.JID, ng.JSubID, ng.FID, ng.TypID, ng.STypID, ng.Gewicht, ng.MaxPunkte, ng.Bezeichnung, "
        "ng.NGFlags, ng.KeyInfo, ng.Anmerkung, ng.Datum, ng.KGID, ng.KeyID, ng.PunkteVerteilung "
        " FROM Noten n, Notengruppen ng  WHERE n.NGID=ng.NGID AND ng.FID=" +
        IntToStr(FID) + "     AND +n.SID in (SELECT SID FROM Gruppen WHERE KID=" + IntToStr(KID) + ") " +
        "     AND ng.TypID>=0 AND ng.JID=" + IntToStr(JID) + " AND ng.JSubID>0";
    if (!geloeschte)
        sql += " AND n.Deleted=0 ";
    return sql;
}

std::unique_ptr<TADOQuery> TdmNoten::OpenNotenListe(int KID, int FID, int JID, bool geloeschte)
{
    auto q = std::make_unique<TADOQuery>(&dmMain->ADOConn);
    q->SQL.SetText(NotenListeSql(KID, FID, JID, geloeschte));
    q->Open();
    return q;
}

std::vector<TdmNoten::TNotentyp> TdmNoten::GetNotentypen()
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" SELECT PID, Bezeichnung, Sort, Flags FROM Params WHERE PTyp=6 AND Disabled=0 ORDER BY Sort");
    q.Open();
    std::vector<TNotentyp> typen;
    for (q.First(); !q.Eof(); q.Next())
        typen.push_back({q.FieldByName("PID")->AsInteger(), q.FieldByName("Bezeichnung")->AsString(),
                         q.FieldByName("Sort")->AsInteger(), q.FieldByName("Flags")->AsInteger()});
    return typen;
}

std::vector<double> TdmNoten::GetHJGewichte(int count)
{
    std::vector<double> gewichte(count + 1, 1.0);
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" SELECT JSub, Gewicht FROM JSub WHERE JID=" + IntToStr(dmMain->GetAktJahrID()) + " ");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int k = q.FieldByName("JSub")->AsInteger();
        if (k >= 0 && k <= count)
            gewichte[k] = q.FieldByName("Gewicht")->AsFloat();
    }
    return gewichte;
}

// Deliberately: a new grade and its new column are written together or not
// at all; a grade whose column was stored without it would be a column
// tied to nothing.
bool TdmNoten::SaveNote(TNote& note)
{
    TNotengruppe& g = note.GetNotengruppe();
    const int NGID = g.NGID;
    const int NID = note.NID;
    bool saved = false;
    try {
        // Only the grade's own rows are read, not the whole tables.
        TADOQuery noten(&dmMain->ADOConn);
        noten.SQL.SetText("SELECT * FROM Noten WHERE NID=" + IntToStr(NID));
        TADOQuery gruppen(&dmMain->ADOConn);
        gruppen.SQL.SetText("SELECT * FROM Notengruppen WHERE NGID=" + IntToStr(NGID));
        TADOTransaction t(dmMain->ADOConn);
        saved = note.Save(&noten, &gruppen);
        if (saved)
            t.Commit();
    } catch (const std::exception& e) {
        note.SetFehler(ExceptionMessage(e));
        note.IncludeFlag(nfFehler);
        saved = false;
    }
    if (!saved) {
        g.NGID = NGID;
        note.NID = NID;
    }
    return saved;
}
