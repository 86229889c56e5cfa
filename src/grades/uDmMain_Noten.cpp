// The grade book as the main data module answers for it.

#include "core/uDmMain.h"

void TdmMain::createGradeDataSets()
{
    ADOKlassInfo.SetName("ADOKlassInfo");
    ADOKlassInfo.SetTableName("KlassInfo");
    ADOKlassInfo.AfterInsert = [](TDataSet* ds) {
        ds->FieldByName("Gewicht")->SetAsFloat(1.0);
        ds->FieldByName("Flags")->SetAsInteger(0);
        ds->FieldByName("Showing")->SetAsBoolean(true);
    };
    ADONoten.SetName("ADONoten");
    ADONoten.SetTableName("Noten");
    // The current student's grades, as they are stored.
    ADOquSNoten.SetName("ADOquSNoten");
    ADOquSNoten.SQL.SetText("SELECT *\r\nFROM Noten\r\nWHERE SID=:SID");
    ADOKeys.SetName("ADOKeys");
    ADOKeys.SetTableName("Schluessel");
    ADOKeys.SetIndexFieldNames("KeyID");
    ADOquBez.SetName("ADOquBez");
    ADOquBez.SQL.SetText("SELECT Distinct Bezeichnung\r\nFROM Notengruppen\r\nORDER BY Bezeichnung");
    ADOquNGBez.SetName("ADOquNGBez");
    ADOquNGBez.SQL.SetText("SELECT Distinct Bezeichnung\r\nFROM Notengruppen\r\nWHERE KGID<>0\r\nORDER BY Bezeichnung");
}
