// The main window's command that opens lesson planning.

#include "core/uMain.h"

#include "planning/uUPL.h"

void TFrmMain::mnUPLClick()
{
    if (!frmUPL)
        frmUPL = new TfrmUPL;
    frmUPL->Show();
    // Deliberately: the window the user asked for comes to the front and
    // takes the keyboard, also when opened from the calendar in front of it.
    frmUPL->activateWindow();
}
