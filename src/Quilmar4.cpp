#include "Quilmar4.h"

#include "calendar/uCalendar.h"
#include "calendar/uCalendarShell.h"
#include "calendar/uDmQuilmar.h"
#include "calendar/uFrmFerien.h"
#include "calendar/uSTPL.h"
#include "calendar/uStplAll.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uPersData.h"
#include "core/uSettings.h"
#include "grades/uDmNoten.h"
#include "grades/uFraKorrektur.h"
#include "grades/uFraLeistung.h"
#include "grades/uFraNoten.h"
#include "planning/uDmUPL.h"
#include "planning/uFrmEditDoc.h"
#include "planning/uPlanningShell.h"
#include "planning/uUPL.h"
#include "printing/uFrmListendruck.h"
#include "printing/uFrmPrinter.h"
#include "printing/uFrmSchlDruck.h"
#include "printing/uPrintShell.h"
#include "school/UUser.h"
#include "school/uDmSchule.h"
#include "school/uFraParams.h"
#include "school/uFraSchueler.h"
#include "sync/uDmSync.h"
#include "sync/uFraKalenderDatei.h"
#include "sync/uPDA.h"
#include "sync/uPalmInstall.h"

#include <QBoxLayout>

namespace {

// The start routines the main window needs; the system's printer is asked
// after them, once the window shows (RunProgram).
void runStartRoutinesBeforeWindow(const QString& progPath)
{
    InitSettingsUnit(progPath);
    InitSTPLUnit();
    InitDmMainUnit();
}

// The selectors of each form, in the order their lists keep them. Typed
// members, not names: a renamed combo fails to build instead of silently
// dropping out of its list. Forms made on first use register when made.
void registerSelectors(TdmMain& dm)
{
    TFrmPrinter* const FrmPrinter = ::FrmPrinter.Made();
    TfrmUPL* const frmUPL = ::frmUPL.Made();
    if (FrmMain) {
        TFraSchueler& s = *FraSchueler;
        for (QComboBox* combo : {s.cbKlasse0, s.cbKlasse6, s.cbKlasse03, s.cbKlasseFehl})
            dm.RegisterKlassenCombo(combo);
        for (QComboBox* combo : {FraLeistung->cbGruppeL, s.cbGruppe6, FraNoten->cbKGN, FraKorrektur->cbKlGrKorr})
            dm.RegisterKlGrCombo(combo);
    }
    if (FrmPrinter) {
        dm.RegisterKlGrCombo(FrmPrinter->cbKlGrSList);
        dm.RegisterKlGrCombo(FrmPrinter->cbKlGrNList);
    }
    if (frmUPL)
        dm.RegisterKlGrCombo(frmUPL->cbKlGrUPL);
    if (FrmMain) {
        dm.RegisterKlGrCombo(FraSchueler->cbKlGrL);
        for (QComboBox* combo : {FraSchueler->cbGruppe03, FraSchueler->cbGruppen6})
            dm.RegisterGruppenCombo(combo);
        for (QComboBox* combo : {FraLeistung->cbFachL, FraNoten->cbFN, FraKorrektur->cbFachKorr})
            dm.RegisterFaecherCombo(combo);
    }
    if (FrmPrinter)
        dm.RegisterFaecherCombo(FrmPrinter->cbFachNList);
    if (frmUPL)
        dm.RegisterFaecherCombo(frmUPL->cbFachUPL);
    if (FrmMain) {
        dm.RegisterJahreCombo(FraParams->cbJahr);
        dm.RegisterLTypenCombo(FraSchueler->cbTyp0);
    }
    if (FrmPrinter)
        dm.RegisterListControl(FrmPrinter->cbSchueler);
}

// The exchange with the external calendar: its data module, the calendar
// window's way to it, and its file on the settings page's exchange tab.
void plugInSync()
{
    Application->CreateForm(dmSync);
    TFrmCalendar::OnSyncOutlook = [] {
        if (dmSync)
            dmSync->SyncOutlook();
    };
    QWidget* tab = FrmMain ? FrmMain->findChild<QWidget*>("tsSync") : nullptr;
    if (!tab)
        return;
    auto* frame = new TfraKalenderDatei(tab);
    if (auto* box = qobject_cast<QBoxLayout*>(tab->layout()))
        box->insertWidget(box->count() - 1, frame);
}

// The grade book's pages, built on the shell's tab sheets before the data
// module registers their selectors.
void plugGradePages()
{
    FrmMain->AddPage(TFrmMain::pgNoten, std::make_unique<TFraNoten>(FrmMain->tsNoten));
    FrmMain->AddPage(TFrmMain::pgKorrektur, std::make_unique<TFraKorrektur>(FrmMain->tsKorrektur));
    FrmMain->AddPage(TFrmMain::pgLeistung, std::make_unique<TFraLeistung>(FrmMain->tsLeistung));
    FrmMain->AddPage(TFrmMain::pgDebug, std::make_unique<TFraNotenDebug>());
}

void createMainWindow()
{
    Application->Title = "Quilmar";
    Application->CreateForm(FrmMain);
}

void createPagesAndModules()
{
    FrmMain->AddPage(TFrmMain::pgSchueler, std::make_unique<TFraSchueler>());
    FrmMain->AddPage(TFrmMain::pgParams, std::make_unique<TFraParams>());
    plugGradePages();
    // The print centre shows the current selection; it follows it by
    // messages only once it exists.
    Application->CreateFormOnDemand<TFrmPrinter>(FrmPrinter, [](TFrmPrinter& form) {
        if (!dmMain)
            return;
        dmMain->JoinKlGrCombo(form.cbKlGrSList);
        dmMain->JoinKlGrCombo(form.cbKlGrNList);
        dmMain->JoinFaecherCombo(form.cbFachNList);
        dmMain->RegisterListControl(form.cbSchueler);
        TMessage msg{};
        form.WMSelectionChanged(msg);
    });
    PlugInPrinting(*FrmMain);
    Application->CreateFormOnDemand<TfrmUPL>(frmUPL, [](TfrmUPL& form) {
        if (!dmMain)
            return;
        dmMain->JoinKlGrCombo(form.cbKlGrUPL);
        dmMain->JoinFaecherCombo(form.cbFachUPL);
    });
    Application->CreateFormOnDemand(FrmEditDoc);
    Application->CreateForm(dmRestruc);
    TdmMain::OnRegisterSelectors = registerSelectors;
    Application->CreateForm(dmMain);
    Application->CreateForm(dmSchule);
    Application->CreateForm(dmUPL);
    PlugInPlanning(*FrmMain);
    Application->CreateForm(dmNoten);
    Application->CreateForm(dmQuilmar);
    PlugInCalendar(*FrmMain);
    plugInSync();
    // Windows a teacher may not open in a session are made when first used:
    // building them all took a tenth of the start.
    Application->CreateFormOnDemand(FrmStplAll);
    Application->CreateFormOnDemand(FrmSTPL);
    Application->CreateFormOnDemand(FrmFerien);
    Application->CreateFormOnDemand(frmUser);
    Application->CreateFormOnDemand(FrmPersData);
    Application->CreateFormOnDemand(FrmListendruck);
    Application->CreateFormOnDemand(FrmSchlDruck);
    // The date dialog is made by ChooseDate when a date is chosen: its month
    // calendar and icons took a twentieth of the start.
    if (FrmMain) {
        AddPalmInstallPage(FrmMain->tsParams);
        AddCloneButton(FrmMain->tsParams);
    }
}

}  // namespace

void RunUnitStartRoutines(const QString& progPath)
{
    runStartRoutinesBeforeWindow(progPath);
    InitSystemPrinter();
}

void CreateMainBlockForms()
{
    createMainWindow();
    createPagesAndModules();
}

void ShutdownProgram()
{
    Application->DestroyOwned();
    FinalizePalmInstallUnit();
    FinalizeSettingsUnit();
}

int RunProgram(const QString& progPath)
{
    StartInstanceChannel();
    runStartRoutinesBeforeWindow(progPath);
    // Until the login the main window shows its menus only, over the splash:
    // its first paint needs no page and no data. So it reaches the screen
    // first, and the pages and the database follow in their order, before
    // the message loop takes the user's input.
    createMainWindow();
    Application->ShowMainForm();
    if (!Application->Terminated) {
        InitSystemPrinter();
        createPagesAndModules();
    }
    Application->Run();
    ShutdownProgram();
    StopInstanceChannel();
    return 0;
}
