#pragma once
// The calendar in the main window: its menu command and the message that
// asks for its window.

class TFrmMain;
struct TMessage;

// Opens the calendar window.
void mnTerminClick();
// Shows the calendar window again, when it was open.
void WMShowForm(TMessage& msg);
// Connects the calendar to the main window's menu and messages.
void PlugInCalendar(TFrmMain& main);
