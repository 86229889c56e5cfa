#include "planning/uPlanningShell.h"

#include "calendar/uCalendar.h"
#include "calendar/uDmQuilmar.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "planning/uDmUPL.h"
#include "planning/uUPL.h"

void mnUPLClick()
{
    if (!frmUPL)
        frmUPL = new TfrmUPL;
    frmUPL->Show();
    // Deliberately: the window the user asked for comes to the front and
    // takes the keyboard, also when opened from the calendar in front of it.
    frmUPL->activateWindow();
}

void PlugInPlanning(TFrmMain& main)
{
    ConnectGuarded(main.mnUPL, &QAction::triggered, main.mnUPL, [] { mnUPLClick(); });
    dmMain->OnKlGrFachChanged = [] {
        if (dmUPL)
            dmUPL->SetUPLTermineParams();
    };
    dmMain->OnSelectionRestored = [] {
        if (dmUPL)
            dmUPL->SetFachFilter(true);
    };
    TdmQuilmar::OnSerieSplit = [] {
        if (dmUPL)
            dmUPL->SetUPLTermineParams();
    };
    TFrmCalendar::OpenPlanning = [](int TID) {
        mnUPLClick();
        if (TID != 0 && dmUPL)
            dmUPL->LocateTermin(TID);
    };
}
