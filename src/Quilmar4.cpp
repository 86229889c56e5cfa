#include "Quilmar4.h"

#include "calendar/uDmQuilmar.h"
#include "calendar/uFrmFerien.h"
#include "calendar/uSTPL.h"
#include "calendar/uStplAll.h"
#include "core/uDmMain.h"
#include "core/uFrmDatum.h"
#include "core/uMain.h"
#include "core/uPersData.h"
#include "core/uSettings.h"
#include "planning/uFrmEditDoc.h"
#include "planning/uUPL.h"
#include "printing/uFrmListendruck.h"
#include "printing/uFrmPrinter.h"
#include "printing/uFrmSchlDruck.h"
#include "school/UUser.h"
#include "school/uDmSchule.h"
#include "school/uFraParams.h"
#include "school/uFraSchueler.h"

void RunUnitStartRoutines(const QString& progPath)
{
    InitSettingsUnit(progPath);
    InitSTPLUnit();
    InitDmMainUnit();
}

namespace {

// The selectors of each form, in the order their lists keep them. Typed
// members, not names: a renamed combo fails to build instead of silently
// dropping out of its list.
void registerSelectors(TdmMain& dm)
{
    if (FrmMain) {
        TFrmMain& f = *FrmMain;
        TFraSchueler& s = *FraSchueler;
        for (QComboBox* combo : {s.cbKlasse0, s.cbKlasse6, s.cbKlasse03, s.cbKlasseFehl})
            dm.RegisterKlassenCombo(combo);
        for (QComboBox* combo : {f.cbGruppeL, s.cbGruppe6, f.cbKGN, f.cbKlGrKorr})
            dm.RegisterKlGrCombo(combo);
    }
    if (FrmPrinter) {
        dm.RegisterKlGrCombo(FrmPrinter->cbKlGrSList);
        dm.RegisterKlGrCombo(FrmPrinter->cbKlGrNList);
    }
    if (frmUPL)
        dm.RegisterKlGrCombo(frmUPL->cbKlGrUPL);
    if (FrmMain) {
        TFrmMain& f = *FrmMain;
        dm.RegisterKlGrCombo(FraSchueler->cbKlGrL);
        for (QComboBox* combo : {FraSchueler->cbGruppe03, FraSchueler->cbGruppen6})
            dm.RegisterGruppenCombo(combo);
        for (QComboBox* combo : {f.cbFachL, f.cbFN, f.cbFachKorr})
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

}  // namespace

void CreateMainBlockForms()
{
    Application->Title = "Quilmar";
    Application->CreateForm(FrmMain);
    FrmMain->AddPage(TFrmMain::pgSchueler, std::make_unique<TFraSchueler>());
    FrmMain->AddPage(TFrmMain::pgParams, std::make_unique<TFraParams>());
    Application->CreateForm(FrmPrinter);
    Application->CreateForm(frmUPL);
    Application->CreateForm(FrmEditDoc);
    Application->CreateForm(dmRestruc);
    TdmMain::OnRegisterSelectors = registerSelectors;
    Application->CreateForm(dmMain);
    Application->CreateForm(dmSchule);
    Application->CreateForm(dmQuilmar);
    Application->CreateForm(FrmStplAll);
    Application->CreateForm(FrmSTPL);
    Application->CreateForm(FrmFerien);
    Application->CreateForm(frmUser);
    Application->CreateForm(FrmPersData);
    Application->CreateForm(FrmListendruck);
    Application->CreateForm(FrmSchlDruck);
    Application->CreateForm(FrmDatum);
}

void ShutdownProgram()
{
    Application->DestroyOwned();
    FinalizeSettingsUnit();
}

int RunProgram()
{
    StartInstanceChannel();
    RunUnitStartRoutines();
    CreateMainBlockForms();
    Application->Run();
    ShutdownProgram();
    StopInstanceChannel();
    return 0;
}
