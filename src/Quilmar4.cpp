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

void RunUnitStartRoutines(const QString& progPath)
{
    InitSettingsUnit(progPath);
    InitSTPLUnit();
    InitDmMainUnit();
}

void CreateMainBlockForms()
{
    Application->Title = "Quilmar";
    Application->CreateForm(FrmMain);
    Application->CreateForm(FrmPrinter);
    Application->CreateForm(frmUPL);
    Application->CreateForm(FrmEditDoc);
    Application->CreateForm(dmRestruc);
    Application->CreateForm(dmMain);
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
