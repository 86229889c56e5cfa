#include "printing/uPrintShell.h"

#include "calendar/uCalendar.h"
#include "core/uMain.h"
#include "grades/USkala.h"
#include "planning/uUPL.h"
#include "printing/uFrmListendruck.h"
#include "printing/uFrmPrev.h"
#include "printing/uFrmPrinter.h"
#include "printing/uFrmSchlDruck.h"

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
    // The print centre and the key print are made when first used; these
    // reach them through their globals, which makes them then.
    InstallReportPreview();
    // Once the program has ended the globals make nothing: then these do nothing.
    TfrmUPL::PrintHandler = [](int KID, int FID) {
        if (TFrmPrinter* printer = FrmPrinter)
            printer->ShowUPLPage(KID, FID);
    };
    TFrmCalendar::PrintHandler = [](TDateTime date) {
        TFrmPrinter* printer = FrmPrinter;
        if (!printer)
            return;
        printer->SetPrintDate(date);
        printer->pcPrint->SetActivePage(printer->tsTermine);
        printer->ShowModal();
    };
    TfrmSkala::OnDrucken = [](const TSkalaDruck& key) {
        if (TFrmSchlDruck* print = FrmSchlDruck)
            print->PrintSchluessel(key, true);
    };
}
