// The main window's commands of the calendar.

#include "core/uMain.h"

// The calendar window comes with the appointments; until then the menu item
// and the exchange's request to show it find nothing to open.
void TFrmMain::mnTerminClick() {}
void TFrmMain::WMShowForm(TMessage&) {}
