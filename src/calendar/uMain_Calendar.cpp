// The main window's commands of the calendar.

#include "calendar/uCalendar.h"
#include "core/uMain.h"

void TFrmMain::mnTerminClick()
{
    if (!FrmCalendar)
        Application->CreateForm(FrmCalendar);
    FrmCalendar->Show();
}

void TFrmMain::WMShowForm(TMessage&)
{
    if (FrmCalendar)
        FrmCalendar->Show();
}
