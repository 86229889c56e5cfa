/*
 * Tests the main window: its function and file menus, page switching with the captions and menus
 * that go with each page, help on the hidden debug page, and page index and window size kept in
 * the registry across restarts. It also covers the instance message, the splash screen, and the
 * debug log written to the working directory. SwitchTo triggers the function menu item whose Tag
 * is the page index.
 */
#include "core/uDebug.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "core/uSplash.h"
#include "core/uUtils.h"
#include "platform/Registry.h"
#include "support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

class MainWindowTest : public ProgramTest {
protected:
    void SwitchTo(int page)
    {
        // The first matching item wins. Items named mnTermin or mnUPL are skipped, because they
        // may carry a page's tag.
        for (QAction* item : FrmMain->mnFunktion->actions())
            if (!item->isSeparator() && Tag(item) == page && !item->objectName().startsWith("mnTermin") &&
                !item->objectName().startsWith("mnUPL")) {
                item->trigger();
                return;
            }
        // FAIL() returns only from SwitchTo, so the calling test goes on to its next line.
        FAIL() << "kein Menüpunkt für Seite " << page;
    }
};

TEST_F(MainWindowTest, FunctionMenuSwitchesPagesAndCaptions)
{
    StartProgram();
    QStringList texts;
    for (QAction* item : FrmMain->mnFunktion->actions())
        if (!item->isSeparator())
            texts << item->text();
    EXPECT_EQ(texts, (QStringList{"Schülerdaten", "Notenlisten", "Korrekturhilfe", "Leistungsübersicht",
                                  "Einstellungen", "Terminplanung", "Unterrichtsplanung"}));
    // Page 4 is the settings page, as its caption shows.
    SwitchTo(4);
    EXPECT_EQ(FrmMain->pcMain->ActivePageIndex(), 4);
    EXPECT_EQ(FrmMain->Caption(), "Quilmar Einstellungen");
    SwitchTo(1);
    // Each page shows only its own menu, so the grades page shows mnAnzeige and hides mnKorr.
    EXPECT_TRUE(FrmMain->mnAnzeige->menuAction()->isVisible());
    EXPECT_FALSE(FrmMain->mnKorr->menuAction()->isVisible());
    EXPECT_EQ(FrmMain->Caption(), "Quilmar Notenverwaltung:   ");
    SwitchTo(2);
    EXPECT_TRUE(FrmMain->mnKorr->menuAction()->isVisible());
    EXPECT_FALSE(FrmMain->mnAnzeige->menuAction()->isVisible());
}

TEST_F(MainWindowTest, ShiftF3ShowsTheHiddenDebugPageAndHelpIgnoresIt)
{
    StartProgram();
    // Shift+F3 brings up tsDebug0, which has no item in the function menu.
    QTest::keyClick(FrmMain, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(FrmMain->pcMain->ActivePage(), FrmMain->tsDebug0);
    FrmMain->acHelp->Execute();
    // Help opens nothing for the debug page, even before any page is installed.
    EXPECT_TRUE(shell->Opened.empty());
    InstallHelpPage("Schueler.htm");
    SwitchTo(0);
    FrmMain->acHelp->Execute();
    ASSERT_EQ(shell->Opened.size(), 1u);
    EXPECT_EQ(shell->Opened[0].Verb, "OPEN");
    EXPECT_EQ(shell->Opened[0].File, Prog() + "HELP/Schueler.htm");
    // The help page is opened maximized.
    EXPECT_EQ(shell->Opened[0].ShowCmd, SW_SHOWMAXIMIZED);
}

TEST_F(MainWindowTest, SavedPageIsRestoredExceptTheSettingsPage)
{
    // PageIndex 3 is restored at start. The stop writes 4, but a restart falls back to page 0
    // instead of the settings page.
    TRegIniFile(RegKey).WriteInteger("Ansicht", "PageIndex", 3);
    StartProgram();
    EXPECT_EQ(FrmMain->pcMain->ActivePageIndex(), 3);
    SwitchTo(4);
    StopProgram();
    EXPECT_EQ(TRegIniFile(RegKey).ReadInteger("Ansicht", "PageIndex", -1), 4);
    StartProgram();
    EXPECT_EQ(FrmMain->pcMain->ActivePageIndex(), 0);
}

TEST_F(MainWindowTest, TheInstanceMessageReloadsOnlyWithCode500)
{
    StartProgram();
    // The query is closed first so that a reload shows as Active again. WParam 499 must leave it
    // closed.
    TMessage other{WM_QUILMAR, 499, 0, 0};
    dmMain->ADOquSchueler.Close();
    FrmMain->WndProc(other);
    EXPECT_FALSE(dmMain->ADOquSchueler.Active());
    TMessage reload{WM_QUILMAR, 500, 0, 0};
    FrmMain->WndProc(reload);
    EXPECT_TRUE(dmMain->ADOquSchueler.Active());
}

TEST_F(MainWindowTest, WindowPlacementSurvivesARestart)
{
    StartProgram();
    // Only the width and height are checked after the restart.
    FrmMain->SetBounds(40, 30, 900, 650);
    StopProgram();
    StartProgram();
    EXPECT_EQ(FrmMain->Width(), 900);
    EXPECT_EQ(FrmMain->Height(), 650);
}

TEST_F(MainWindowTest, FileMenuHoldsTheDatabaseAndUserCommands)
{
    StartProgram();
    QStringList texts;
    for (QAction* item : FrmMain->mnDatei->actions())
        if (!item->isSeparator())
            texts << item->text();
    EXPECT_EQ(texts, (QStringList{"Datenbank öffnen...", "Drucken...", "Schülerdaten importieren...",
                                  "Schülerdaten exportieren...", "Kennwort/Namen ändern...", "Benutzerverwaltung...",
                                  "Datenbank sichern...", "Sicherung zurückspielen...", "Beenden"}));
    // acClose ends the program, as does Beenden in the menu.
    FrmMain->acClose->Execute();
    EXPECT_TRUE(Application->Terminated);
}

TEST_F(MainWindowTest, SplashShowsTheVersionUntilStartUpIsComplete)
{
    // ReadVersionInfo fills FileVersion, ProductVersion and ProductName before a splash is built.
    ReadVersionInfo();
    {
        TFrmSplash splash;
        EXPECT_EQ(splash.lbRelease->text(), "Release: " + FileVersion);
        EXPECT_EQ(FileVersion.split('.').size(), 4);
        EXPECT_EQ(splash.lbVersion->text(), ProductVersion + " ");
        EXPECT_EQ(ProductName, "Quilmar");
        // Clearing FileVersion changes the second splash, so the label reads the global when the
        // splash is constructed.
        FileVersion.clear();
        TFrmSplash bare;
        EXPECT_EQ(bare.lbRelease->text(), "Release: ");
    }

    StartProgram();
    // Once start-up is done, no splash form remains open.
    for (TForm* f : Screen->Forms())
        EXPECT_NE(f->objectName(), "FrmSplash");
}

TEST_F(MainWindowTest, DebugLogHoldsTheLinesOfTheLastRunOnly)
{
    const QString old = QDir::currentPath();
    // The log goes to the working directory, which is pointed at the test directory and restored
    // at the end.
    QDir::setCurrent(Dir());
    {
        TFrmDebug debug;
        debug.Log("START");
        debug.Log("Sync gestartet.");
    }
    {
        TFrmDebug debug;
        debug.Log("Sync beendet.");
    }
    QFile log(Path("QMDebug.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The second TFrmDebug replaced the file, so only its own line is left.
    EXPECT_EQ(QString::fromUtf8(log.readAll()), "Sync beendet.\n");
    QDir::setCurrent(old);
}

TEST_F(MainWindowTest, ARunWithoutTheCalendarWritesNoDebugLog)
{
    const QString old = QDir::currentPath();
    QDir::setCurrent(Dir());
    StartProgram();
    StopProgram();
    // A normal start and stop, without the calendar, leaves no log file.
    EXPECT_FALSE(QFile::exists(Path("QMDebug.log")));
    QDir::setCurrent(old);
}
