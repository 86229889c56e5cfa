// The main window's command that opens lesson planning.

#include "core/uMain.h"
#include "planning/uUPL.h"

void TFrmMain::mnUPLClick()
{
    if (!frmUPL)
        frmUPL = new TfrmUPL;
    frmUPL->Show();
}
