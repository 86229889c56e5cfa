#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "platform/Registry.h"
#include "support/ProgramFixture.h"

#include <QComboBox>

class StartupTest : public ProgramTest {};

TEST_F(StartupTest, FullStartOnANewDatabaseLogsInSilently)
{
    StartProgram();
    EXPECT_TRUE(DBReady);
    EXPECT_TRUE(dmMain->LoggedIn);
    EXPECT_TRUE(FrmMain->pcMain->isVisibleTo(FrmMain));
    EXPECT_EQ(dmMain->ADOPersonen.FieldByName("Username")->AsString(), "Admin");
    EXPECT_EQ(FrmMain->Caption(), "Quilmar Schülerverwaltung:  ");
    EXPECT_TRUE(dialogs->Shown.filter("Form:").isEmpty());
    EXPECT_TRUE(dmMain->ADOJahre.Active());
    EXPECT_EQ(Application->MainForm, FrmMain);
}

TEST_F(StartupTest, AnyParameterLeavesTheBaseTablesClosed)
{
    StartProgram({"/X"});
    EXPECT_TRUE(dmMain->ADOConn.Connected());
    EXPECT_FALSE(dmMain->ADOJahre.Active());
    EXPECT_FALSE(dmMain->ADOquSchueler.Active());
}

TEST_F(StartupTest, ShutdownWritesTheSettings)
{
    StartProgram();
    FrmMain->pcMain->SetActivePageIndex(3);
    StopProgram();
    TRegIniFile reg(RegKey);
    EXPECT_EQ(reg.ReadString("Info", "INIFile", ""), "Quilmar4 INI-File");
    EXPECT_EQ(reg.ReadInteger("Ansicht", "PageIndex", -1), 3);
    EXPECT_EQ(reg.ReadString("Dateien", "DataPath", ""), Prog() + "DATA/");
    EXPECT_EQ(reg.ReadInteger("Param", "cTendenz", 0), 25);
}
