// The print centre's lessons and lesson-planning units for the lesson plan.

#include "printing/uFrmPrinter.h"

#include "calendar/uTermin.h"
#include "core/uDmMain.h"
#include "core/uUtils.h"

#include <QCheckBox>
#include <QDateEdit>

namespace {

enum { kRangeLine = 3 };
constexpr int kInhaltChars = 50;

QString hhnn(const TField* f) { return FormatDateTime("hh:nn", f->AsFloat()); }

}  // namespace

void TFrmPrinter::setupUPLQueries()
{
    ADQTermine.SQL.Add("SELECT *");
    ADQTermine.SQL.Add("FROM Termine ");
    ADQTermine.SQL.Add("WHERE KID=:KID1 AND FID=:FID1 AND Deleted=0 AND Archived=0 ");
    ADQTermine.SQL.Add("");
    ADQTermine.SQL.Add("ORDER BY Beginn");
    ADQTermine.AddField("VonBis", ftString, fkCalculated, 13);
    ADQTermine.AddField("_StdNr", ftString, fkCalculated, 3);
    ADQTermine.OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName("VonBis")->SetAsString(hhnn(ds->FieldByName("Beginn")) + " - " + hhnn(ds->FieldByName("Ende")));
        const int stdNr = ds->FieldByName("StdNr")->AsInteger();
        ds->FieldByName("_StdNr")->SetAsString(stdNr >= 1 ? QString::number(stdNr) + "." : QString());
    };
    // The single lessons only: a series is planned through its occurrences.
    ADQTermine.OnFilterRecord = [](TDataSet* ds, bool& accept) {
        accept = !HasFlag(ds->FieldByName("Flags")->AsInteger(), tfSerie);
    };
    ADQTermine.SetFiltered(true);
    dsTermine.SetDataSet(&ADQTermine);

    ADQUPL.SQL.Add("SELECT u.UID,  u.DocID, u.Flags AS uFlags, u.R,u.TID,");
    ADQUPL.SQL.Add("  d.Inhalt, d.Quellen, d.Medien, d.Verlauf, d.Punkte,");
    ADQUPL.SQL.Add("  d.DTID, d.Flags AS dFlags,");
    ADQUPL.SQL.Add("  t.Titel");
    ADQUPL.SQL.Add("FROM UPL u, Dokumente d, Themen t");
    // The parameter is named after the lesson's field, so each move in the
    // lessons brings their units.
    ADQUPL.SQL.Add("WHERE u.DocID=d.DocID AND d.ThID=t.ThID AND u.TID=:TID");
    ADQUPL.SQL.Add("ORDER BY u.R");
    ADQUPL.AddField("strInhalt", ftString, fkCalculated, kInhaltChars);
    ADQUPL.AddField("strQuellen", ftString, fkCalculated, kInhaltChars);
    ADQUPL.OnCalcFields = [](TDataSet* ds) {
        // Deliberately: a first line longer than the field is shortened, as
        // the lesson-planning window shows it; it made the calculation fail.
        ds->FieldByName("strInhalt")
            ->SetAsString(ShortText(FirstLine(ds->FieldByName("Inhalt")->AsString()), kInhaltChars));
        ds->FieldByName("strQuellen")
            ->SetAsString(ShortText(FirstLine(ds->FieldByName("Quellen")->AsString()), kInhaltChars));
    };
    ADQUPL.SetDataSource(&dsTermine);
}

void TFrmPrinter::KlGrFachChange()
{
    if (!ADQTermine.Active() || !ADQUPL.Active())
        return;
    ADQTermine.Close();
    ADQTermine.Parameters.ParamByName("KID1")->Value = dmMain->GetAktKlGrID();
    ADQTermine.Parameters.ParamByName("FID1")->Value = dmMain->GetAktFachID();
    ADQTermine.Open();
}

void TFrmPrinter::SetUPLRange()
{
    if (!ADQTermine.Connection())
        return;
    // Deliberately: the dates are bound as parameters instead of being
    // written into the statement as date literals.
    if (cbAlle->isChecked()) {
        ADQTermine.SQL[kRangeLine] = " ";
    } else {
        ADQTermine.SQL[kRangeLine] = " AND Beginn BETWEEN :Von AND :Bis ";
        ADQTermine.Parameters.ParamByName("Von")->Value = Trunc(QDateToDateTime(dtVon->date()));
        ADQTermine.Parameters.ParamByName("Bis")->Value = Trunc(QDateToDateTime(dtBis->date())) + 1;
    }
    ADQTermine.Parameters.ParamByName("KID1")->Value = dmMain->GetAktKlGrID();
    ADQTermine.Parameters.ParamByName("FID1")->Value = dmMain->GetAktFachID();
    ADQTermine.Open();
    if (!ADQUPL.Active())
        ADQUPL.Open();
}

void TFrmPrinter::FormHide()
{
    ADQUPL.Close();
    ADQTermine.Close();
}
