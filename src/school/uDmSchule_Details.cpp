// Student details of the main data module: the photo record, the absences
// with their sums and the verbal assessments.

#include "school/uDmSchule.h"

namespace {
// A detail closed with the tab that shows it keeps what was typed.
void postPending(TDataSet* ds)
{
    if (ds->IsEditing())
        ds->Post();
}

// A table of the current student's details, shown through source.
void studentDetail(TADOTable& table, TDataSource& source, TDataSource& student, const char* name, const char* tableName,
                   const char* order)
{
    table.SetName(name);
    table.SetTableName(tableName);
    table.SetIndexFieldNames(order);
    // Master-detail link: the table holds only the rows whose SID is the current student's in
    // student, and follows that cursor as it moves.
    table.SetMasterSource(&student);
    table.SetMasterFields("SID");
    source.SetDataSet(&table);
}
}  // namespace

void TdmSchule::wireDetails()
{
    studentDetail(ADOSchueler2, dsSchueler2, dmMain->dsSchueler, "ADOSchueler2", "Schueler2", "SID");

    studentDetail(ADOFehl, dsFehl, dmMain->dsSchueler, "ADOFehl", "Fehl", "SID;Datum");
    // A new absence belongs to the year shown, so the sums group it under that year.
    ADOFehl.AfterInsert = [this](TDataSet* ds) { ds->FieldByName("JID")->SetAsInteger(dmMain->GetAktJahrID()); };
    ADOFehl.AfterOpen = [this](TDataSet* ds) {
        ds->FieldByName("Datum")->OnChange = [this](TField* f) {
            // Only while a row is being edited does a new date set JSubID to the part of the year
            // that holds it.
            if (f->DataSet()->IsEditing())
                f->DataSet()->FieldByName("JSubID")->SetAsInteger(GetHJForDate(f->AsDateTime()));
        };
    };
    ADOFehl.BeforeClose = postPending;
    auto refreshSums = [this](TDataSet*) {
        // Posting or deleting an absence recomputes the sums; a closed sum query stays closed.
        if (ADOquFehlSum.Active())
            ADOquFehlSum.Refresh();
    };
    ADOFehl.AfterPost = refreshSums;
    ADOFehl.AfterDelete = refreshSums;

    ADOquFehlSum.SetName("ADOquFehlSum");
    // Fehltag and Entschuldigt are flags with true as -1, so negating one or multiplying two
    // counts days: an excused absence day gives (-1)*(-1) = 1.
    ADOquFehlSum.SQL.SetText(
        "SELECT\r\n"
        "  p.Bezeichnung as Schuljahr, f.JSubID AS Halbjahr, sum(f.Stunden) AS StdSumme, sum(-f.Fehltag) AS "
        "AnzFTage,\r\n"
        "  sum(f.Entschuldigt*f.Fehltag) AS Entsch, sum((f.Entschuldigt=0)*f.Fehltag) AS Unentsch\r\n"
        "FROM\r\n"
        "  Params p, Fehl f\r\n"
        "WHERE\r\n"
        "  p.PID=f.JID AND f.SID=:SID\r\n"
        "GROUP BY\r\n"
        "  p.Bezeichnung, f.JSubID\r\n"
        "ORDER BY p.Bezeichnung DESC");
    // The :SID parameter is taken from the current student, so the sums follow him.
    ADOquFehlSum.SetDataSource(&dmMain->dsSchueler);
    dsquFehlSum.SetDataSet(&ADOquFehlSum);

    studentDetail(ADOVerbal, dsVerbal, dmMain->dsSchueler, "ADOVerbal", "Verbal", "SID");
    ADOVerbal.SetFiltered(true);
    // Only the current year's assessments show; the AfterInsert below gives new ones that year so
    // they pass the filter.
    ADOVerbal.OnFilterRecord = [this](TDataSet* ds, bool& accept) {
        accept = ds->FieldByName("JID")->AsInteger() == dmMain->GetAktJahrID();
    };
    ADOVerbal.AfterInsert = [this](TDataSet* ds) { ds->FieldByName("JID")->SetAsInteger(dmMain->GetAktJahrID()); };
    ADOVerbal.BeforeClose = postPending;
}
