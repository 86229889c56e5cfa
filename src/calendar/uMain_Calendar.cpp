// The main window's commands of the calendar.

#include "core/uMain.h"

#include "calendar/uCalendar.h"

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
