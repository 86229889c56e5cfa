#include "support/ProgramFixture.h"

#include "Quilmar4.h"
#include "core/uMain.h"
#include "core/uNewDatabase.h"
#include "platform/Forms.h"

void ProgramTest::SetUp()
{
    QmTest::SetUp();
    ForceDirectories(Prog() + "DATA");
    CreateNewDatabase(Prog() + "DATA");
}

void ProgramTest::TearDown()
{
    if (running)
        StopProgram();
    QmTest::TearDown();
}

void ProgramTest::StartProgram(const QStringList& params)
{
    SetCommandLine(QStringList{"Quilmar4"} + params);
    Application->Terminated = false;
    RunUnitStartRoutines(Prog());
    CreateMainBlockForms();
    running = true;
    ProcessPendingMessages();
}

void ProgramTest::StopProgram()
{
    if (FrmMain && !Application->Terminated)
        FrmMain->Close();
    ProcessPendingMessages();
    ShutdownProgram();
    running = false;
}
