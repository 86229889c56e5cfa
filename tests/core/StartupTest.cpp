/*
 * Tests the program's start and shutdown through the ProgramTest fixture: a plain start on a new
 * database, the order in which the first start paints and loads, a start with a command-line
 * parameter, the settings written on shutdown, and the choice of the school year when none is
 * stored. Most tests start the program with StartProgram and read the global forms and data module
 * it leaves behind. The year test starts and stops the program once per case, each time after
 * rewriting the stored settings under RegKey.
 */
#include "Quilmar4.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "platform/Printers.h"
#include "platform/Registry.h"
#include "school/uFraParams.h"
#include "school/uFraSchueler.h"
#include "support/ProgramFixture.h"
#include "support/TestClock.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>

class StartupTest : public ProgramTest {};

TEST_F(StartupTest, FullStartOnANewDatabaseLogsInSilently)
{
    StartProgram();
    EXPECT_TRUE(DBReady);
    EXPECT_TRUE(dmMain->LoggedIn);
    EXPECT_TRUE(FrmMain->pcMain->isVisibleTo(FrmMain));
    EXPECT_EQ(dmMain->ADOPersonen.FieldByName("Username")->AsString(), "Admin");
    EXPECT_EQ(FrmMain->Caption(), "Quilmar Schülerverwaltung:  ");
    // No form was shown, so the Admin login happened without a dialog.
    EXPECT_TRUE(dialogs->Shown.filter("Form:").isEmpty());
    EXPECT_TRUE(dmMain->ADOJahre.Active());
    EXPECT_EQ(Application->MainForm, FrmMain);
}

// Until the login the main window shows its menus only, over the splash; so
// the start paints it before it builds the pages, opens the database and asks
// the system for its printer, and then ends as before: logged in, with the
// pages shown and the system's printer current.
TEST_F(StartupTest, TheStartPaintsTheMainWindowBeforeItLoadsThePagesAndTheDatabase)
{
    // One simulated printer, so an empty printer name at the first paint can be told apart from
    // the "Laser" chosen later.
    SimulatePrinters(QStringList{"Laser"});
    // Records the program's state at the main window's first paint; each field starts at the
    // opposite of the value expected, so a paint that is never seen fails the checks.
    struct FirstPaint : QObject {
        bool seen = false;
        QString printerThen = "?";
        bool dataThen = true;
        bool pagesThen = true;
        bool pagesVisibleThen = true;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // The filter is installed before the main window exists, so FrmMain is checked for
            // null before it is compared.
            if (!seen && e->type() == QEvent::Paint && FrmMain && o == FrmMain) {
                seen = true;
                printerThen = Drucker;
                dataThen = dmMain != nullptr;
                pagesThen = FrmMain->Page(TFrmMain::pgSchueler) != nullptr;
                pagesVisibleThen = FrmMain->pcMain->isVisibleTo(FrmMain);
            }
            // Returning false lets the paint go on normally.
            return false;
        }
    } firstPaint;
    qApp->installEventFilter(&firstPaint);
    bool loggedIn = false;
    bool pagesShown = false;
    QElapsedTimer waited;
    waited.start();
    // Every 10 ms the poll looks for the login and ends the program once it sees it, or after 20
    // seconds, so RunProgram returns even if no login comes.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (DBReady && dmMain && dmMain->LoggedIn) {
            loggedIn = true;
            // The pages are checked at the moment the login is first seen, not after the program
            // ends.
            pagesShown = FrmMain->pcMain->isVisible() && FrmMain->Page(TFrmMain::pgSchueler);
        }
        if (loggedIn || waited.elapsed() > 20000)
            Application->Terminate();
    });
    poll.start(10);
    SetCommandLine({"Quilmar4"});
    // Cleared so that the program's loop runs; the poll's Terminate sets it again.
    Application->Terminated = false;
    EXPECT_EQ(RunProgram(Prog()), 0);
    // Removed before firstPaint goes out of scope at the end of the test.
    qApp->removeEventFilter(&firstPaint);

    SimulatePrinters(std::nullopt);

    EXPECT_TRUE(firstPaint.seen);
    EXPECT_EQ(firstPaint.printerThen, "");
    EXPECT_EQ(Drucker, "Laser");
    EXPECT_FALSE(firstPaint.dataThen);
    EXPECT_FALSE(firstPaint.pagesThen);
    EXPECT_FALSE(firstPaint.pagesVisibleThen);
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(pagesShown);
}

TEST_F(StartupTest, AnyParameterLeavesTheBaseTablesClosed)
{
    // With any parameter, here "/X", the connection opens but the year and student tables stay
    // closed.
    StartProgram({"/X"});
    EXPECT_TRUE(dmMain->ADOConn.Connected());
    EXPECT_FALSE(dmMain->ADOJahre.Active());
    EXPECT_FALSE(dmMain->ADOquSchueler.Active());
}

TEST_F(StartupTest, ShutdownWritesTheSettings)
{
    StartProgram();
    // Page 3 is chosen so the stored PageIndex differs from the -1 read when the value is missing.
    FrmMain->pcMain->SetActivePageIndex(3);
    StopProgram();
    TRegIniFile reg(RegKey);
    EXPECT_EQ(reg.ReadString("Info", "INIFile", ""), "Quilmar4 INI-File");
    EXPECT_EQ(reg.ReadInteger("Ansicht", "PageIndex", -1), 3);
    EXPECT_EQ(reg.ReadString("Dateien", "DataPath", ""), Prog() + "DATA/");
    EXPECT_EQ(reg.ReadInteger("Param", "cTendenz", 0), 25);
}

// A session that was killed never wrote its selection: the next start finds
// no school year in the settings, or one since deleted. A year made later
// whose parts still lie on the day it was made does not win over the year
// running.
TEST_F(StartupTest, WithoutAStoredYearTheStartTakesTheYearOfTodayElseTheNewest)
{
    // The date literals are month/day/year. 2009/10 runs from 09/01/2009 to 07/31/2010, while both
    // parts of "2010/11 neu" lie on 03/01/2010. Only 2009/10 gets a class, 5a.
    ExecOnFile({"INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, '2010/11')",
                "INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 2, '2008/09')",
                "INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 3, '2009/10')",
                "INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 4, '2010/11 neu')",
                "INSERT INTO JSub (JID, JSub, DVon, DBis) SELECT PID, 1, #03/01/2010#, #03/01/2010# FROM Params "
                "WHERE Bezeichnung='2010/11 neu'",
                "INSERT INTO JSub (JID, JSub, DVon, DBis) SELECT PID, 2, #03/01/2010#, #03/01/2010# FROM Params "
                "WHERE Bezeichnung='2010/11 neu'",
                "INSERT INTO JSub (JID, JSub, DVon, DBis) SELECT PID, 1, #09/01/2008#, #07/31/2009# FROM Params "
                "WHERE Bezeichnung='2008/09'",
                "INSERT INTO JSub (JID, JSub, DVon, DBis) SELECT PID, 1, #09/01/2009#, #01/31/2010# FROM Params "
                "WHERE Bezeichnung='2009/10'",
                "INSERT INTO JSub (JID, JSub, DVon, DBis) SELECT PID, 2, #02/01/2010#, #07/31/2010# FROM Params "
                "WHERE Bezeichnung='2009/10'",
                "INSERT INTO JSub (JID, JSub, DVon, DBis) SELECT PID, 1, #09/01/2010#, #07/31/2011# FROM Params "
                "WHERE Bezeichnung='2010/11'",
                "INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) "
                "SELECT PID, '5a', 'Klasse 5a', 0, 0, 1 FROM Params WHERE Bezeichnung='2009/10'"});
    struct Case {
        const char* stored;
        QDate today;
        const char* year;
    };
    // 2010-03-01 lies in 2009/10 and also on the parts of "2010/11 neu", and 2009/10 is expected.
    // The stored id 4711 matches none of the years inserted here, so 2009-02-01 falls back to
    // 2008/09. On 2012-01-01 no year covers the day, and 2010/11 is expected.
    for (const Case& c : {Case{nullptr, QDate(2010, 3, 1), "2009/10"}, Case{"4711", QDate(2009, 2, 1), "2008/09"},
                          Case{nullptr, QDate(2012, 1, 1), "2010/11"}}) {
        TestClock clock(QDateTime(c.today, QTime(8, 0)));
        // Reset so the year chosen in the previous case does not carry into this start.
        AktJID = 0;
        TRegIniFile reg(RegKey);
        reg.EraseSection("Param");
        if (c.stored)
            reg.WriteString("Param", "AktJID", c.stored);
        // Flushed so the start reads the erased or rewritten section.
        reg.UpdateFile();
        StartProgram();
        EXPECT_EQ(dmMain->GetAktJahrName(), c.year) << c.today.toString().toStdString();
        EXPECT_EQ(FraParams->cbJahr->currentText(), c.year);
        // Only 2009/10 has a class, so only that case can check the class list.
        if (QString(c.year) == "2009/10") {
            EXPECT_EQ(FraSchueler->cbKlasse0->currentText(), "5a");
        }
        StopProgram();
    }
}
