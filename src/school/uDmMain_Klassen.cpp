// Classes, groups and year parts as the main data module answers for them.

#include "core/uDmMain.h"
#include "core/uUtils.h"

bool TdmMain::IsReformiert()
{
    return ADOKlGr.Active() && !ADOKlGr.IsEmpty() && HasFlag(ADOKlGr.FieldByName("Flags")->AsInteger(), 0x1000);
}

void TdmMain::SetReformiert(bool on)
{
    if (!ADOKlGr.Active() || ADOKlGr.IsEmpty() || IsReformiert() == on)
        return;
    try {
        int flags = ADOKlGr.FieldByName("Flags")->AsInteger();
        ChangeFlag(flags, 0x1000, on);
        ADOConn.Execute(" UPDATE Klassen SET Flags=" + IntToStr(flags) + " WHERE KID=" + IntToStr(GetAktKlGrID()));
        ADOKlGr.Refresh();
    } catch (const std::exception&) {
        // The mark stays as it was; the check box shows the stored state.
    }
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

int TdmMain::GetHJForDate(TDateTime date)
{
    TADOQuery q(&ADOConn);
    try {
        q.SQL.SetText(" SELECT JSub,DVon,DBis FROM JSub WHERE JID=" + IntToStr(GetAktJahrID()) + " ORDER BY DVon ");
        q.Open();
        if (q.IsEmpty())
            return 0;
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName("DVon")->AsDateTime() <= date && date <= q.FieldByName("DBis")->AsDateTime())
                return q.FieldByName("JSub")->AsInteger();
        q.Last();
        if (q.FieldByName("DVon")->AsDateTime() < date)
            return q.FieldByName("JSub")->AsInteger();
        q.First();
        if (q.FieldByName("DVon")->AsDateTime() > date)
            return q.FieldByName("JSub")->AsInteger();
        return 0;
    } catch (const std::exception&) {
        return 0;
    }
}
