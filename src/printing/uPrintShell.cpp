#include "printing/uPrintShell.h"

#include "core/uMain.h"
#include "printing/uFrmListendruck.h"
#include "printing/uFrmPrinter.h"

void acPrintExecute(const TFrmMain& main)
{
    if (!FrmPrinter)
        return;
    const int page = main.pcMain->ActivePageIndex();
    if (page == TFrmMain::pgSchueler)
        FrmPrinter->pcPrint->SetActivePage(FrmPrinter->tsSchueler);
    else if (page >= TFrmMain::pgNoten && page <= TFrmMain::pgLeistung)
        FrmPrinter->pcPrint->SetActivePage(FrmPrinter->tsNoten);
    FrmPrinter->ShowModal();
}

void PrintKorrekturhilfe(bool preview)
{
    if (FrmPrinter)
        FrmPrinter->PrintKorrekturhilfe(preview, false);
}

void PlugInPrinting(TFrmMain& main)
{
    main.acPrint->OnExecute = [&main] { acPrintExecute(main); };
    main.OnPrintKorrekturhilfe = PrintKorrekturhilfe;
    TdmSchule::OnPrintListe = PrintListendruck;
}
