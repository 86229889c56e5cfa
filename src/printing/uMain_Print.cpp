// The main window's print command.

#include "core/uMain.h"
#include "printing/uFrmPrinter.h"

void TFrmMain::acPrintExecute()
{
    if (!FrmPrinter)
        return;
    const int page = pcMain->ActivePageIndex();
    if (page == 0)
        FrmPrinter->pcPrint->SetActivePageIndex(2);
    else if (page >= 1 && page <= 3)
        FrmPrinter->pcPrint->SetActivePageIndex(3);
    FrmPrinter->ShowModal();
}
