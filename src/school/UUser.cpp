#include "school/UUser.h"

TfrmUser* frmUser = nullptr;

TfrmUser::TfrmUser()
{
    frmUser = this;
    setObjectName("frmUser");
    SetCaption("Benutzerverwaltung");
}
