// The main window's command that opens the user administration.

#include "core/uMain.h"

#include "core/uDmMain.h"
#include "school/UUser.h"

void TFrmMain::acUserExecute()
{
    TADOTable& person = dmMain->ADOPersonen;
    if (!frmUser || !dmMain->LoggedIn || !person.Active() || person.IsEmpty() ||
        !person.FieldByName("IsAdmin")->AsBoolean())
        return;
    frmUser->ShowModal();
}
