// The main window's command that opens the user administration.

#include "school/uFraParams.h"

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "school/UUser.h"

void TFraParams::acUserExecute()
{
    TADOTable& person = dmMain->ADOPersonen;
    if (!frmUser || !dmMain->LoggedIn || !person.Active() || person.IsEmpty() ||
        !person.FieldByName("IsAdmin")->AsBoolean())
        return;
    frmUser->ShowModal();
}
