// The lookup lists of the table Params as the main data module keeps them.

#include "core/uDmMain.h"

#include "core/uUtils.h"
#include "platform/db/DataSetKit.h"

#include <QRandomGenerator>

namespace {
void lookupTable(TADOTable& t, const char* name, int ptyp)
{
    t.SetName(name);
    t.SetTableName("Params");
    t.SetIndexFieldNames("Sort");
    t.SetFilter("PTyp=" + IntToStr(ptyp));
    t.SetFiltered(true);
}
}  // namespace

void TdmMain::wireParams()
{
    ADOParams.SetName("ADOParams");
    ADOParams.SetTableName("Params");
    ADOParams.SetIndexFieldNames("Sort");
    ADOParams.AddField("Verwendet", ftBoolean, fkCalculated);
    ADOParams.OnCalcFields = [this](TDataSet* ds) { ds->FieldByName("Verwendet")->SetAsBoolean(usedCount(ds) > 0); };
    ADOParams.BeforePost = [this](TDataSet* ds) { stampModified(ds); };
    ADOParams.AfterPost = [this](TDataSet* ds) {
        const int ptyp = ds->FieldByName("PTyp")->AsInteger();
        if (ptyp == ptFach)
            RefreshFaecherCombos();
        else if (ptyp == ptNotentyp)
            PostMessage(mainWindow(), WM_PARAMSCHANGED, 0, 0);
    };
    dsParams.SetDataSet(&ADOParams);
    dsParams.OnDataChange = [this](TDataSource*, TField*) { dsParamsDataChange(); };

    lookupTable(ADOLookRel, "ADOLookRel", ptReligion);
    lookupTable(ADOLookMSpr, "ADOLookMSpr", ptSprache);
    lookupTable(ADOLookLand, "ADOLookLand", ptLand);
    lookupTable(ADOLookLTyp, "ADOLookLTyp", ptLTyp);
}

int TdmMain::usedCount(TDataSet* ds)
{
    static const std::vector<std::pair<int, std::vector<const char*>>> counts = {
        {ptFach,
         {" SELECT count(*) FROM Notengruppen WHERE FID=", " SELECT count(*) FROM KlassInfo WHERE FID=",
          " SELECT count(*) FROM Themen WHERE FID=", " SELECT count(*) FROM Termine WHERE FID="}},
        {ptNotentyp, {" SELECT count(*) FROM Notengruppen WHERE TypID="}},
        {ptReligion, {" SELECT count(*) FROM Schueler WHERE RID="}},
        {ptSprache, {" SELECT count(*) FROM Schueler WHERE MID="}},
        {ptLand, {" SELECT count(*) FROM Schueler WHERE LID="}},
    };
    const int ptyp = ds->FieldByName("PTyp")->AsInteger();
    const QString pid = ds->FieldByName("PID")->AsString();
    for (const auto& [kind, statements] : counts) {
        if (kind != ptyp)
            continue;
        TADOQuery q(&ADOConn);
        for (const char* sql : statements) {
            q.Close();
            q.SQL.SetText(sql + pid);
            q.Open();
            const int n = q.Fields()[0]->AsInteger();
            if (n > 0)
                return n;
        }
    }
    return 0;
}

bool TdmMain::ParamVerwendet()
{
    return ADOParams.Active() && !ADOParams.IsEmpty() && ADOParams.FieldByName("Verwendet")->AsBoolean();
}

void TdmMain::dsParamsDataChange()
{
    TForm* main = Application->MainForm;
    if (!main || !ADOParams.Active())
        return;
    auto action = [main](const char* name) { return main->findChild<TAction*>(name); };
    const bool empty = ADOParams.IsEmpty();
    if (TAction* a = action("acNachOben"))
        a->SetEnabled(!empty && !ADOParams.Bof() && ADOParams.RecNo() > 1);
    if (TAction* a = action("acNachUnten"))
        a->SetEnabled(!empty && !ADOParams.Eof() && ADOParams.RecNo() < ADOParams.RecordCount());
    if (TAction* a = action("acParamDisable"))
        a->SetCaption(!empty && ADOParams.FieldByName("Disabled")->AsBoolean() ? "Aktivieren" : "Deaktivieren");
    if (TAction* a = action("acDelParam"))
        a->SetEnabled(!empty && !ParamVerwendet());
}

int TdmMain::GetParamColor(int PID)
{
    TADOQuery q(&ADOConn);
    q.SQL.SetText(" SELECT DT1 FROM Params WHERE PID=" + IntToStr(PID));
    q.Open();
    if (!q.IsEmpty() && q.Fields()[0]->AsFloat() > 0.00001)
        return Trunc(q.Fields()[0]->AsFloat());
    return GetMarkColor(QRandomGenerator::global()->bounded(1, 4));
}

int TdmMain::GetParamFlags(int PID)
{
    TADOQuery q(&ADOConn);
    q.SQL.SetText(" SELECT Flags FROM Params WHERE PID=" + IntToStr(PID));
    q.Open();
    if (!q.IsEmpty())
        return q.Fields()[0]->AsInteger();
    return QRandomGenerator::global()->bounded(1, 16777215);
}

// ---------------------------------------------------------------- rows of a list

TdmMain::TParamRow TdmMain::GetParam(int PTyp, int PID)
{
    TADOQuery q(&ADOConn);
    q.SQL.SetText(" SELECT Bezeichnung, Anmerkung, Flags FROM Params WHERE PID=:PID AND PTyp=:PTyp ");
    q.Parameters.ParamByName("PID")->Value = PID;
    q.Parameters.ParamByName("PTyp")->Value = PTyp;
    q.Open();
    if (q.IsEmpty())
        return {};
    return {q.FieldByName("Bezeichnung")->AsString(), q.FieldByName("Anmerkung")->AsString(),
            q.FieldByName("Flags")->AsInteger()};
}

namespace {
int maxOfKind(TADOConnection& conn, const QString& sql, int PTyp)
{
    TADOQuery q(&conn);
    q.SQL.SetText(sql);
    q.Parameters.ParamByName("PTyp")->Value = PTyp;
    q.Open();
    return q.IsEmpty() || q.Fields()[0]->IsNull() ? 0 : q.Fields()[0]->AsInteger();
}
}  // namespace

// Deliberately: an edited row is written as the columns its user changed,
// and only while each of them is still stored as the dialog showed it.
// Another copy of the program on the same file may have renamed the row or
// changed its remark meanwhile: a column the user left alone keeps that
// change, in a column both changed the user is told and nothing is written.
void TdmMain::SaveParam(int PTyp, int PID, const TParamRow& shown, const TParamRow& row, bool withFlags)
{
    if (PID < 1) {
        TADOQuery q(&ADOConn);
        q.SQL.SetText(
            " INSERT INTO Params (PTyp,Sort,Flags,Bezeichnung, Anmerkung, Disabled) "
            " VALUES (:PTyp, :Sort, :Flags, :Bezeichnung, :Anmerkung, 0) ");
        q.Parameters.ParamByName("Sort")->Value =
            maxOfKind(ADOConn, " SELECT MAX(Sort) FROM Params WHERE PTyp=:PTyp ", PTyp) + 1;
        q.Parameters.ParamByName("Flags")->Value = withFlags ? row.Flags : 0;
        q.Parameters.ParamByName("PTyp")->Value = PTyp;
        q.Parameters.ParamByName("Bezeichnung")->Value = row.Bezeichnung;
        q.Parameters.ParamByName("Anmerkung")->Value = row.Anmerkung;
        q.ExecSQL();
    } else {
        std::vector<TColumnEdit> edits = {{"Bezeichnung", shown.Bezeichnung, row.Bezeichnung},
                                          {"Anmerkung", shown.Anmerkung, row.Anmerkung}};
        if (withFlags)
            edits.push_back({"Flags", shown.Flags, row.Flags});
        try {
            updateEditedColumns(ADOConn, "Params", {{"PID", PID}, {"PTyp", PTyp}}, edits);
        } catch (const ERowChanged&) {
            // What the other copy stored is shown before the user is told.
            if (ADOParams.Active())
                ADOParams.Refresh();
            throw;
        }
    }
    if (ADOParams.Active())
        ADOParams.Refresh();
}

int TdmMain::GetMaxParamID(int PTyp)
{
    return maxOfKind(ADOConn, " SELECT MAX(PID) FROM Params Where PTYP=:PTyp", PTyp);
}

// Moves the current row one step towards its neighbour (down: the next
// row, up: the previous one). Different Sort values are swapped; equal ones
// are told apart by shifting every row of the kind from the new value on.
// Deliberately: the rows move only while both are still stored at the
// places shown; another copy of the program on the same file may have
// moved one meanwhile, and the places written from what was shown would
// put two rows on one place.
void TdmMain::MoveParam(bool down)
{
    if (!ADOParams.Active() || ADOParams.IsEmpty())
        return;
    struct Row {
        int PID, Sort;
    };
    auto current = [this] {
        return Row{ADOParams.FieldByName("PID")->AsInteger(), ADOParams.FieldByName("Sort")->AsInteger()};
    };
    const QString kind = ADOParams.FieldByName("PTyp")->AsString();
    const Row moved = current();
    if (down)
        ADOParams.Next();
    else
        ADOParams.Prior();
    const Row other = current();
    if (other.PID == moved.PID)
        return;
    int upper = down ? moved.Sort : other.Sort;  // the Sort of the row that ends first
    int lower = down ? other.Sort : moved.Sort;  // the Sort of the row that ends second
    const int first = down ? other.PID : moved.PID;
    const int second = down ? moved.PID : other.PID;
    auto execute = [this](const QString& sql) {
        ADOCommand.SetCommandText(sql);
        ADOCommand.Execute();
    };
    // An empty Sort, as older files store some, shows as 0.
    const auto shown = [&](const Row& row) {
        const QString sort = row.Sort == 0 ? "(Sort=0 OR Sort IS NULL)" : "Sort=" + IntToStr(row.Sort);
        return "(PID=" + IntToStr(row.PID) + " AND " + sort + ")";
    };
    const auto showMoved = [&] {
        ADOParams.Close();
        ADOParams.Open();
        ADOParams.Locate("PID", moved.PID);
    };
    try {
        RunInTransaction([&] {
            if (queryInt(" SELECT COUNT(*) FROM Params WHERE PTyp=" + kind + " AND (" + shown(moved) + " OR " +
                         shown(other) + ") ") != 2)
                throw ERowChanged();
            execute(" UPDATE Params SET Sort=" + IntToStr(upper) + " WHERE PID=" + IntToStr(first));
            if (lower == upper) {
                lower = upper + 1;
                execute(" UPDATE Params Set Sort=Sort+1 WHERE PTyp=" + kind + " AND Sort>=" + IntToStr(lower));
            }
            execute(" UPDATE Params SET Sort=" + IntToStr(lower) + " WHERE PID=" + IntToStr(second));
        });
    } catch (const ERowChanged&) {
        // The rows as the other copy left them are shown before the user is told.
        showMoved();
        throw;
    }
    showMoved();
}
