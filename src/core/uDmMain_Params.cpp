// The lookup lists of the table Params as the main data module keeps them.

#include "core/uDmMain.h"
#include "core/uUtils.h"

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
        {ptFach, {" SELECT count(*) FROM Notengruppen WHERE FID=", " SELECT count(*) FROM KlassInfo WHERE FID=",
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
