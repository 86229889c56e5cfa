// Student details of the main data module: the photo record, the absences
// with their sums and the verbal assessments.

#include "core/uDmMain.h"

namespace {
// A detail closed with the tab that shows it keeps what was typed.
void postPending(TDataSet* ds)
{
    if (ds->State() == dsEdit || ds->State() == dsInsert)
        ds->Post();
}
}  // namespace

void TdmMain::wireDetails()
{
    ADOSchueler2.SetName("ADOSchueler2");
    ADOSchueler2.SetTableName("Schueler2");
    ADOSchueler2.SetIndexFieldNames("SID");
    ADOSchueler2.SetMasterSource(&dsSchueler);
    ADOSchueler2.SetMasterFields("SID");
    dsSchueler2.SetDataSet(&ADOSchueler2);

    ADOFehl.SetName("ADOFehl");
    ADOFehl.SetTableName("Fehl");
    ADOFehl.SetIndexFieldNames("SID;Datum");
    ADOFehl.SetMasterSource(&dsSchueler);
    ADOFehl.SetMasterFields("SID");
    ADOFehl.AfterInsert = [this](TDataSet* ds) { ds->FieldByName("JID")->SetAsInteger(GetAktJahrID()); };
    ADOFehl.AfterOpen = [this](TDataSet* ds) {
        ds->FieldByName("Datum")->OnChange = [this](TField* f) {
            const TDataSetState s = f->DataSet()->State();
            if (s == dsEdit || s == dsInsert)
                f->DataSet()->FieldByName("JSubID")->SetAsInteger(GetHJForDate(f->AsDateTime()));
        };
    };
    ADOFehl.BeforeClose = postPending;
    auto refreshSums = [this](TDataSet*) {
        if (ADOquFehlSum.Active())
            ADOquFehlSum.Refresh();
    };
    ADOFehl.AfterPost = refreshSums;
    ADOFehl.AfterDelete = refreshSums;
    dsFehl.SetDataSet(&ADOFehl);

    // Jet's comparison yields -1 where SQLite's yields 1: the unexcused days
    // are counted with IIf so the sum is right on both.
    ADOquFehlSum.SetName("ADOquFehlSum");
    ADOquFehlSum.SQL.SetText(
        "SELECT\r\n"
        "  p.Bezeichnung as Schuljahr, f.JSubID AS Halbjahr, sum(f.Stunden) AS StdSumme, sum(-f.Fehltag) AS AnzFTage,\r\n"
        "  sum(f.Entschuldigt*f.Fehltag) AS Entsch, sum(IIf(f.Entschuldigt=0,-f.Fehltag,0)) AS Unentsch\r\n"
        "FROM\r\n"
        "  Params p, Fehl f\r\n"
        "WHERE\r\n"
        "  p.PID=f.JID AND f.SID=:SID\r\n"
        "GROUP BY\r\n"
        "  p.Bezeichnung, f.JSubID\r\n"
        "ORDER BY p.Bezeichnung DESC");
    ADOquFehlSum.SetDataSource(&dsSchueler);
    dsquFehlSum.SetDataSet(&ADOquFehlSum);

    ADOVerbal.SetName("ADOVerbal");
    ADOVerbal.SetTableName("Verbal");
    ADOVerbal.SetIndexFieldNames("SID");
    ADOVerbal.SetMasterSource(&dsSchueler);
    ADOVerbal.SetMasterFields("SID");
    ADOVerbal.SetFiltered(true);
    ADOVerbal.OnFilterRecord = [this](TDataSet* ds, bool& accept) {
        accept = ds->FieldByName("JID")->AsInteger() == GetAktJahrID();
    };
    ADOVerbal.AfterInsert = [this](TDataSet* ds) { ds->FieldByName("JID")->SetAsInteger(GetAktJahrID()); };
    ADOVerbal.BeforeClose = postPending;
    dsVerbal.SetDataSet(&ADOVerbal);
}
