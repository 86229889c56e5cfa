/*
 * Connects the main window's calendar menu command and its show-form message to the calendar
 * window, which is created on first use and then reused.
 */
#include "calendar/uCalendarShell.h"

#include "calendar/uCalendar.h"
#include "core/uDmMain.h"
#include "core/uMain.h"

void mnTerminClick()
{
    if (!FrmCalendar)
        Application->CreateForm(FrmCalendar);
    FrmCalendar->Show();
}

void WMShowForm(TMessage&)
{
    // The message only shows a window that already exists; it never creates one.
    if (FrmCalendar)
        FrmCalendar->Show();
}

void PlugInCalendar(TFrmMain& main)
{
    ConnectGuarded(main.mnTermin, &QAction::triggered, main.mnTermin, [] { mnTerminClick(); });
    main.OnMessage(WM_SHOWFORM, WMShowForm);
}
