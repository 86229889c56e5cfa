// The current student: the students of the current class or class-or-group
// in the chosen order, the record that follows that list, and what the shell
// reads of the current year's parts and the current class's mark.

#include "core/uDmMain.h"

#include "core/uUtils.h"
#include "platform/db/DataSetKit.h"

namespace {

// The student list of the current class-or-group, line by line; it ends with
// its order, the line ApplySchuelerSort rewrites.
const QString kSchuelerOfKlGr[] = {"SELECT s.*, g.KID AS gKID", "FROM Schueler s, Gruppen g",
                                   "WHERE s.SID=g.SID  and g.KID=:KID ", "ORDER BY s.KatNr"};

}  // namespace

void calcGesname(TDataSet* ds)
{
    ds->FieldByName("Gesname")->SetAsString(ds->FieldByName("Famname")->AsString() + " " +
                                            ds->FieldByName("Vorname")->AsString());
}

void addGesname(TDataSet& ds) { ds.AddField("Gesname", ftString, fkCalculated, 81); }

// The school data module adds what a new, changed or deleted record does to
// the record's class and details.
void TdmMain::wireStudents()
{
    ADOquSchueler.SetName("ADOquSchueler");
    ADOquSchueler.SQL.SetText(sqlText(kSchuelerOfKlGr));
    ADOquSchueler.SetDataSource(&dsKlGr);
    dsquSchueler.SetDataSet(&ADOquSchueler);

    ADOSchueler.SetName("ADOSchueler");
    ADOSchueler.SetTableName("SCHUELER");
    ADOSchueler.SetIndexFieldNames("SID");
    ADOSchueler.SetMasterSource(&dsquSchueler);
    ADOSchueler.SetMasterFields("SID");
    addGesname(ADOSchueler);
    addLookup(ADOSchueler, "Religion", ADOLookRel, "RID");
    addLookup(ADOSchueler, "MSpr", ADOLookMSpr, "MID");
    addLookup(ADOSchueler, "Land", ADOLookLand, "LID");
    // The date button of the record's birth date is bound to this field
    // before the table is first opened.
    ADOSchueler.AddField("GebDat", ftDateTime, fkData);
    ADOSchueler.OnCalcFields = calcGesname;
    ADOSchueler.BeforeOpen = [this](TDataSet*) {
        for (TDataSet* look : {&ADOLookRel, &ADOLookMSpr, &ADOLookLand})
            if (!look->Active())
                look->Open();
    };
    ADOSchueler.BeforePost = [this](TDataSet* ds) { stampModified(ds); };
    dsSchueler.SetDataSet(&ADOSchueler);
    dsSchueler.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            dsSchuelerDataChange();
    };

    ADOquLookS.SetName("ADOquLookS");
    ADOquLookS.SQL.SetText(
        "SELECT s.*, g.KID AS gKID\r\nFROM Schueler s, Gruppen g\r\n"
        "WHERE s.SID=g.SID  and g.KID=:KID and (not s.Abgemeldet)\r\nORDER BY s.KatNr");
    addGesname(ADOquLookS);
    ADOquLookS.OnCalcFields = calcGesname;
    dsquLookS.SetDataSet(&ADOquLookS);
    ADOquLookS.SetDataSource(&dsKlGr);
}

// ---------------------------------------------------------------- the record

int TdmMain::GetAktSchuelerID()
{
    if (!ADOSchueler.Active() || ADOSchueler.IsEmpty())
        return -1;
    return ADOSchueler.FieldByName("SID")->AsInteger();
}

void TdmMain::SetAktSchueler(int SID)
{
    if (ADOquSchueler.Active() && SID >= 1)
        ADOquSchueler.Locate("SID", SID);
}

QString TdmMain::GetSchuelerCaption()
{
    if (!ADOSchueler.Active() || ADOSchueler.IsEmpty())
        return QString();
    return ADOSchueler.FieldByName("Gesname")->AsString() + " (" + ADOSchueler.FieldByName("SID")->AsString() + ")";
}

void TdmMain::SetSchuelerQuelle(bool nurKlasse)
{
    NurKlasse = nurKlasse;
    ADOquSchueler.SetDataSource(nurKlasse ? &dsKlassen : &dsKlGr);
}

int TdmMain::queryInt(const QString& sql)
{
    ADOQuery.Close();
    ADOQuery.SQL.SetText(sql);
    ADOQuery.Open();
    const int value = ADOQuery.IsEmpty() ? 0 : ADOQuery.Fields()[0]->AsInteger();
    ADOQuery.Close();
    return value;
}

// ---------------------------------------------------------------- sort orders

QString TdmMain::GetSchuelerOrderBy(int sort)
{
    static const char* const clauses[] = {
        " s.KatNr ",
        " s.Famname, s.Vorname ",
        " s.Geschlecht DESC, s.Famname, s.Vorname ",
        " s.Geschlecht ASC, s.Famname, s.Vorname ",
        " s.GebDat, s.Famname, s.Vorname ",
        " s.ADR1P, s.Famname, s.Vorname ",
        " s.RID, s.Famname, s.Vorname ",
        " s.MID, s.Famname, s.Vorname ",
        " s.LID, s.Famname, s.Vorname ",
    };
    const char* clause = sort >= 0 && sort <= 8 ? clauses[sort] : clauses[0];
    return QStringLiteral(" ORDER BY ") + clause;
}

void TdmMain::SetSchuelerSort(int n)
{
    SchuelerSort = n;
    ApplySchuelerSort();
}

// The subsystems' student lists take the order after the current list.
void TdmMain::ApplySchuelerSort()
{
    const bool wasOpen = ADOquSchueler.Active();
    ADOquSchueler.Close();
    ADOquSchueler.SQL[orderLine(kSchuelerOfKlGr)] = GetSchuelerOrderBy(SchuelerSort);
    if (wasOpen)
        ADOquSchueler.Open();
    for (TSubModule* module : subModules_)
        module->SortChanged();
    PostMessage(mainWindow(), WM_SORTCHANGED, SchuelerSort, 0);
}

// ---------------------------------------------------------------- the current year's parts and class mark

bool TdmMain::IsReformiert()
{
    return ADOKlGr.Active() && !ADOKlGr.IsEmpty() &&
           HasFlag(ADOKlGr.FieldByName("Flags")->AsInteger(), kKlasseReformiert);
}

// Deliberately: the mark is written as the change of its one bit, on the
// flags as they are stored now, and only while the bit is still stored as
// this copy showed it. Another copy of the program on the same file may
// have changed another flag of the class meanwhile, which is kept, or this
// mark, of which the user is told and nothing is written. The write
// transaction holds the file from the compare to the update.
void TdmMain::SetReformiert(bool on)
{
    if (!ADOKlGr.Active() || ADOKlGr.IsEmpty() || IsReformiert() == on)
        return;
    const int KID = GetAktKlGrID();
    try {
        TADOTransaction t(ADOConn);
        TADOQuery q(&ADOConn);
        q.SQL.SetText(" SELECT Flags FROM Klassen WHERE KID=:KID ");
        q.Parameters.ParamByName("KID")->Value = KID;
        q.Open();
        if (q.IsEmpty() || HasFlag(q.FieldByName("Flags")->AsInteger(), kKlasseReformiert) == on)
            throw ERowChanged();
        int flags = q.FieldByName("Flags")->AsInteger();
        q.Close();
        ChangeFlag(flags, kKlasseReformiert, on);
        q.SQL.SetText(" UPDATE Klassen SET Flags=:Flags WHERE KID=:KID ");
        q.Parameters.ParamByName("Flags")->Value = flags;
        q.Parameters.ParamByName("KID")->Value = KID;
        q.ExecSQL();
        t.Commit();
    } catch (const std::exception&) {
        // The mark as stored (by the other copy) is shown before the user is told.
        ADOKlGr.Refresh();
        PostMessage(mainWindow(), WM_REFORMCHANGED, 0, 0);
        throw;
    }
    ADOKlGr.Refresh();
}

int TdmMain::GetHJCount()
{
    try {
        if (!ADOJSub.Active())
            ADOJSub.Open();
        return ADOJSub.RecordCount();
    } catch (const std::exception&) {
        return 2;
    }
}
