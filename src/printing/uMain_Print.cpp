// The main window's print command.

#include "core/uMain.h"

#include "printing/uFrmPrinter.h"

// Opens the print centre modally, on the students tab for the student page and on the grades tab
// for any page from pgNoten to pgLeistung. Other pages keep the centre's current tab.
void TFrmMain::acPrintExecute()
{
    if (!FrmPrinter)
        return;
    const int page = pcMain->ActivePageIndex();
    if (page == pgSchueler)
        FrmPrinter->pcPrint->SetActivePage(FrmPrinter->tsSchueler);
    else if (page >= pgNoten && page <= pgLeistung)
        FrmPrinter->pcPrint->SetActivePage(FrmPrinter->tsNoten);
    FrmPrinter->ShowModal();
}

void TFrmMain::PrintKorrekturhilfe(bool preview)
{
    if (FrmPrinter)
        FrmPrinter->PrintKorrekturhilfe(preview, false);
}
