// The correction aid's part of the grade book's data module.

#include "grades/uDmNoten.h"

// Reuses the main module's shared ADOQuery, so whatever another caller had open on it is closed
// and replaced.
TADOQuery& TdmNoten::OpenKorrekturSchueler(int KGID)
{
    dmMain->ADOQuery.Close();
    dmMain->ADOQuery.SQL.SetText(
        " SELECT * FROM Schueler s WHERE (SID IN (SELECT SID FROM Gruppen WHERE KID=:KGID) ) "
        " AND (Abgemeldet=0) " +
        dmMain->GetSchuelerOrderBy(dmMain->SchuelerSort));
    dmMain->ADOQuery.Parameters.ParamByName("KGID")->Value = KGID;
    dmMain->ADOQuery.Open();
    return dmMain->ADOQuery;
}

TADOQuery& TdmNoten::OpenArbeitNoten(int NGID)
{
    dmMain->ADOQuery.Close();
    // No Deleted filter: every grade of the test, deleted ones too, comes back ordered by student.
    dmMain->ADOQuery.SQL.SetText(" SELECT * FROM Noten n  WHERE n.NGID=:NGID ORDER BY n.SID ");
    dmMain->ADOQuery.Parameters.ParamByName("NGID")->Value = NGID;
    dmMain->ADOQuery.Open();
    return dmMain->ADOQuery;
}

TDataSet* TdmNoten::ArbeitNotenSet(int NGID)
{
    // The text is set only on first use, so later calls just change the parameter.
    if (ADOquArbeitNoten.SQL.Count() == 0)
        ADOquArbeitNoten.SQL.SetText("SELECT * FROM Noten WHERE NGID=:NGID");
    ADOquArbeitNoten.Close();
    ADOquArbeitNoten.Parameters.ParamByName("NGID")->Value = NGID;
    // Returned closed with the parameter set; the caller opens it.
    return &ADOquArbeitNoten;
}
