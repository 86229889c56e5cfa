// The correction aid's part of the main data module.

#include "core/uDmMain.h"

// Reuses the shared ADOQuery, so any earlier result it held is closed, and the returned reference
// lasts only until its next reuse.
TADOQuery& TdmMain::OpenKorrekturSchueler(int KGID)
{
    ADOQuery.Close();
    ADOQuery.SQL.SetText(
        " SELECT * FROM Schueler s WHERE (SID IN (SELECT SID FROM Gruppen WHERE KID=:KGID) ) "
        " AND (Abgemeldet=0) " +
        GetSchuelerOrderBy(SchuelerSort));
    ADOQuery.Parameters.ParamByName("KGID")->Value = KGID;
    ADOQuery.Open();
    return ADOQuery;
}

// Deleted rows are left out unless mitGeloeschten is set.
TADOQuery& TdmMain::OpenArbeitNoten(int NGID, bool mitGeloeschten)
{
    ADOQuery.Close();
    ADOQuery.SQL.SetText(QStringLiteral(" SELECT * FROM Noten n  WHERE n.NGID=:NGID") +
                         (mitGeloeschten ? QString() : QStringLiteral(" AND n.Deleted=0 ")) + " ORDER BY n.SID ");
    ADOQuery.Parameters.ParamByName("NGID")->Value = NGID;
    ADOQuery.Open();
    return ADOQuery;
}

// The SQL is set only on first use; the query is left closed with NGID bound, for the caller to
// open.
TDataSet* TdmMain::ArbeitNotenSet(int NGID)
{
    if (ADOquArbeitNoten.SQL.Count() == 0)
        ADOquArbeitNoten.SQL.SetText("SELECT * FROM Noten WHERE NGID=:NGID");
    ADOquArbeitNoten.Close();
    ADOquArbeitNoten.Parameters.ParamByName("NGID")->Value = NGID;
    return &ADOquArbeitNoten;
}
