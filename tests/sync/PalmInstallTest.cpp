/*
 * Tests the settings tab that installs the handheld conduit and program. Turning to the tab loads
 * the desktop's users. The install button registers the conduit under the desktop's registry key,
 * copies it into the desktop folder, queues the program for the chosen user, writes sync presets
 * and closes and restarts the manager, noting each step in the tab's text. The fixture prepares
 * the desktop folder and the program folder, and preset dialog answers drive each run. Edge cases
 * cover taken registry sections, missing libraries or files, no chosen user and a manager that
 * cannot be stopped.
 */
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "platform/ComCtrls.h"
#include "platform/Handheld.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"
#include "support/ProgramFixture.h"
#include "sync/uPalmInstall.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {
// The helper object, the desktop folder and the libraries the suite loaded
// outlive a program run, as they do in the program.
[[maybe_unused]] const bool kPalmReset = (AddGlobalReset([] {
                                              // Runs as a global reset between tests; tests that
                                              // restart the program inside one test repeat the
                                              // first and last step themselves but leave
                                              // PalmDesktopPath, which the next tab visit sets
                                              // again.
                                              FinalizePalmInstallUnit();
                                              PalmDesktopPath.clear();
                                              SetHotSyncService(MakeFileHotSyncService());
                                          }),
                                          true);

// SetUp puts these three empty files in the desktop folder; a test removes some of them to make a
// library missing.
const QStringList kLibraries = {"CondMgr.dll", "InstAide.dll", "HSAPI.dll"};
}  // namespace

// The program on a prepared desktop folder: the suite's three libraries, two
// handheld users, and the conduit and the handheld program beside the program.
class PalmInstallTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        QDir().mkpath(Desktop());
        for (const QString& library : kLibraries)
            Write(Desktop() + library, "");
        // One user per line; the tab lists them in this order and selects Anna, the first.
        Write(Desktop() + kHandheldUsersFile, "Anna\nBernd\n");
        // Distinct contents let the tests tell these copies from an older conduit ("alt") or a
        // file picked elsewhere ("Geladen").
        Write(Prog() + "QMPalm4.dll", "Conduit");
        Write(Prog() + "QM41.prc", "Programm");
        // The tab reads the desktop folder from this key.
        SetDesktopPath(Desktop());
        // The one enabled year row written here is what the installation names as the year to
        // sync, 2024/25 with its JID.
        ExecOnFile({"INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2024/25', FALSE)"});
    }

    QString Desktop() const { return Path("Palm/"); }
    static void SetDesktopPath(const QString& path) { TRegIniFile(kPalmDesktopKey).WriteString("Core", "Path", path); }
    // ASSERT_TRUE in a void helper returns from the helper only; the failure is recorded and the
    // calling test goes on.
    static void Write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(content);
    }
    // A missing file reads as "(fehlt)" so it cannot be mistaken for an empty one; Reg uses the
    // same text for a missing value.
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
    }
    static QString Reg(const QString& key, const QString& section, const QString& ident)
    {
        return TRegIniFile(key).ReadString(section, ident, "(fehlt)");
    }
    // Priority 7 differs from the 2 the installation writes, so finding 7 later shows that a
    // section was left alone.
    static void RegisterOther(int n, const QString& conduit)
    {
        TRegIniFile r(kPalmDesktopKey);
        r.WriteString("Application" + QString::number(n), "Conduit", conduit);
        r.WriteInteger("Application" + QString::number(n), "Priority", 7);
    }

    // Found by object name below the settings page; null when the page lacks the frame.
    TfraPalmInstall* Page() const { return FrmMain->tsParams->findChild<TfraPalmInstall*>("fraPalmInstall"); }
    // The user turns to the tab "Synchronisation".
    void ShowSyncTab()
    {
        // OnChange is called after switching the page; the users are loaded only once it has run,
        // as the first test checks.
        auto* pages = FrmMain->tsParams->findChild<TPageControl*>("pcEinstellungen");
        pages->SetActivePage(static_cast<TTabSheet*>(Page()->parentWidget()));
        pages->OnChange();
    }
    QStringList Users() const
    {
        QStringList names;
        for (int i = 0; i < Page()->lstUser->count(); ++i)
            names << Page()->lstUser->item(i)->text();
        return names;
    }
    // The first line is the heading "(Hinweise)", and the lines show the latest installation's
    // notes only.
    QStringList Notes() const { return Page()->edPalmInfo->toPlainText().split(u'\n'); }
    // The installation after the user answered the restart's question.
    void Install(int answer)
    {
        // Preset answers for the three messages an installation shows: the HotSync prompt, the
        // question whether the next HotSync uses a one-time type (answered with answer), and the
        // prompt for another HotSync. With mrYes, SyncTypeTemp 2 stays pending with
        // SyncTypeTempHandled 0; with mrNo, Handled is 1 and SyncTypeTemp is absent.
        dialogs->Answer("Starten Sie jetzt einen Hotsync", mrOk)
            .Answer("Soll für den nächsten Hotsync", answer)
            .Answer("Starten Sie jetzt einen weiteren Hotsync", mrOk);
        Page()->btnPALM->Click();
    }
};

TEST_F(PalmInstallTest, TurningToTheTabListsTheUsersAndSelectsTheFirst)
{
    StartProgram();
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(Page()->parentWidget()->objectName(), "tsSync");
    EXPECT_TRUE(Users().isEmpty()) << "nothing is loaded before the tab is shown";
    ShowSyncTab();
    EXPECT_EQ(Users(), QStringList({"Anna", "Bernd"}));
    EXPECT_EQ(Page()->lstUser->currentRow(), 0);
    // The folder from the registry key becomes PalmDesktopPath at the visit.
    EXPECT_EQ(PalmDesktopPath, Desktop());
    EXPECT_EQ(Page()->btnPALM->text(), "PALM Installation");
    EXPECT_EQ(Page()->btnHotsync->text(), "Hotsync - Einstellungen");
    EXPECT_EQ(Page()->btnHSSetup->text(), "Hotsync - Setup");
}

TEST_F(PalmInstallTest, TheInstallationRegistersCopiesQueuesAndPresets)
{
    StartProgram();
    ShowSyncTab();
    // Choosing row 1 queues the program for Bernd alone, so no folder for Anna appears.
    Page()->lstUser->setCurrentRow(1);
    // Read first because a notes line names this ID together with the year.
    const int jahr = dmMain->GetAktJahrID();
    ASSERT_GT(jahr, 0);
    Install(mrYes);

    const QString desktop = Desktop();
    // The notes begin with closing the manager and a dump of the section the conduit gets, here
    // Application0 as none is taken. Then come one block per step and the manager's restart; the
    // last line follows from the mrYes answer.
    EXPECT_EQ(Notes(), QStringList({"(Hinweise)",
                                    "HotSync Manager wurde geschlossen.",
                                    " ",
                                    "***** Lesen der Palm Registry *****",
                                    "Software\\U.S. Robotics\\Pilot Desktop\\Application0",
                                    "Conduit=QMPalm4.dll",
                                    "Creator=QM40",
                                    "Directory=",
                                    "Priority=2",
                                    "Remote0=RA4DB",
                                    "***** Installation Conduit (QMPalm4.dll) *****",
                                    "QMPalm4.dll nach " + desktop + " kopiert.",
                                    "Palm Conduit (QMPalm4.dll) ist im Palm-Verzeichnis  (" + desktop + ") vorhanden.",
                                    "Conduit in der Registry eingetragen.",
                                    "***** Installation RA4 für Palm (QM41.prc) *****",
                                    "Anwendung QM41.prc wurde zur Installation vorbereitet.",
                                    "Die Installation erfolgt beim nächsten HotSync.",
                                    "***** Voreinstellungen für die Synchronisation *****",
                                    "Zu synchronisierendes Schuljahr: 2024/25 (JID:" + QString::number(jahr) + ")",
                                    "Synchronisationsart: schnell",
                                    "WICHTIG: Sie können die Einstellungen im Menü 'Benutzerdefiniert' ",
                                    "des Programms HotSync ändern.",
                                    "HotSync Manager wurde wieder gestartet.",
                                    "Nächster Hotsync mit Synchronisationsart: Desktop überschreibt Handheld"}));
    EXPECT_EQ(Page()->lbPalmPath->text(), "Palm-Ordner: " + desktop);
    EXPECT_EQ(dialogs->Messages.at(0).Type, mtInformation);
    EXPECT_EQ(dialogs->Messages.at(0).Text,
              "Starten Sie jetzt einen Hotsync, um das Programm auf den Palm zu übertragen.\r\n"
              "Schließen Sie danach dieses Dialogfenster.");
    EXPECT_EQ(dialogs->Messages.at(1).Type, mtConfirmation);

    // The installation's values in the first free section, Application0; below, the conduit is
    // copied and the program placed under Install/<user>/.
    const QString s = "Application0";
    EXPECT_EQ(Reg(kPalmDesktopKey, s, "Conduit"), "QMPalm4.dll");
    EXPECT_EQ(Reg(kPalmDesktopKey, s, "Creator"), QString::number(0x514D3430));
    EXPECT_EQ(Reg(kPalmDesktopKey, s, "Directory"), "");
    EXPECT_EQ(Reg(kPalmDesktopKey, s, "Priority"), "2");
    EXPECT_EQ(Reg(kPalmDesktopKey, s, "Remote0"), "RA4DB");
    EXPECT_EQ(Reg(kPalmDesktopKey, s, "Name"), "QM40");
    EXPECT_EQ(Read(desktop + "QMPalm4.dll"), "Conduit");
    EXPECT_EQ(Read(desktop + "Install/Bernd/QM41.prc"), "Programm");
    EXPECT_FALSE(QFile::exists(desktop + "Install/Anna"));
    EXPECT_EQ(HotSync().HsCheckApiStatus(), 0) << "the manager runs again";

    // The presets land in the conduit's own key: SyncJID is the year's ID, and SyncTypeTempHandled
    // 0 keeps the one-time type 2 pending.
    EXPECT_EQ(Reg(ConduitRegKey, "Einstellungen", "SyncJID"), QString::number(jahr));
    EXPECT_EQ(Reg(ConduitRegKey, "Einstellungen", "SyncType"), "0");
    EXPECT_EQ(Reg(ConduitRegKey, "Einstellungen", "SyncTypeTemp"), "2");
    EXPECT_EQ(Reg(ConduitRegKey, "Einstellungen", "SyncTypeTempHandled"), "0");
}

TEST_F(PalmInstallTest, NoToTheQuestionLeavesNoOneTimeTypePending)
{
    StartProgram();
    ShowSyncTab();
    Install(mrNo);
    EXPECT_EQ(Notes().last(), "HotSync Manager wurde wieder gestartet.");
    EXPECT_EQ(Reg(ConduitRegKey, "Einstellungen", "SyncTypeTemp"), "(fehlt)");
    EXPECT_EQ(Reg(ConduitRegKey, "Einstellungen", "SyncTypeTempHandled"), "1");
}

TEST_F(PalmInstallTest, AConduitRegisteredAlreadyIsNotRewrittenButCopiedAgain)
{
    // Sections 0 to 2 belong to other programs, and section 3 already holds the conduit in another
    // letter case. The match ignores case, so section 3 is reported and left as it is (priority 7,
    // name qmpalm4.DLL), while the file is copied again over its old content "alt".
    for (int n = 0; n < 3; ++n)
        RegisterOther(n, "Anderes" + QString::number(n) + ".dll");
    RegisterOther(3, "qmpalm4.DLL");
    Write(Desktop() + "QMPalm4.dll", "alt");
    StartProgram();
    ShowSyncTab();
    Install(mrNo);

    EXPECT_TRUE(Notes().contains("Conduit wurde bereits installiert - Application3"));
    EXPECT_TRUE(Notes().contains("Software\\U.S. Robotics\\Pilot Desktop\\Application3"));
    EXPECT_FALSE(Notes().contains("Conduit in der Registry eingetragen."));
    EXPECT_EQ(Reg(kPalmDesktopKey, "Application3", "Priority"), "7");
    EXPECT_EQ(Reg(kPalmDesktopKey, "Application3", "Conduit"), "qmpalm4.DLL");
    EXPECT_EQ(Read(Desktop() + "QMPalm4.dll"), "Conduit");
}

TEST_F(PalmInstallTest, TheFirstFreeSectionTakesTheRegistration)
{
    // With 0, 1 and 3 taken, the gap at 2 is used, and the taken sections keep their conduit and
    // priority.
    RegisterOther(0, "Anderes0.dll");
    RegisterOther(1, "Anderes1.dll");
    RegisterOther(3, "Anderes3.dll");
    StartProgram();
    ShowSyncTab();
    Install(mrNo);

    EXPECT_TRUE(Notes().contains("Software\\U.S. Robotics\\Pilot Desktop\\Application2"));
    EXPECT_EQ(Reg(kPalmDesktopKey, "Application2", "Conduit"), "QMPalm4.dll");
    for (int n : {0, 1, 3}) {
        const QString section = "Application" + QString::number(n);
        EXPECT_EQ(Reg(kPalmDesktopKey, section, "Conduit"), "Anderes" + QString::number(n) + ".dll");
        EXPECT_EQ(Reg(kPalmDesktopKey, section, "Priority"), "7");
    }
}

TEST_F(PalmInstallTest, WhenEverySectionBelongsToAnotherProgramNoneIsOverwritten)
{
    // All twenty sections the search looks at, Application0 to Application19, are taken. None is
    // overwritten, no section is dumped, and the program is still queued for the first user.
    for (int n = 0; n < 20; ++n)
        RegisterOther(n, "Anderes" + QString::number(n) + ".dll");
    StartProgram();
    ShowSyncTab();
    Install(mrNo);

    EXPECT_TRUE(Notes().contains(
        "Kein freier Eintrag für das Conduit in der Palm Registry (Application0 bis Application19 sind belegt)."));
    EXPECT_TRUE(Notes().contains("Conduit wurde nicht in der Registry eingetragen."));
    EXPECT_FALSE(Notes().contains("Conduit=QMPalm4.dll"));
    const TRegIniFile reg(kPalmDesktopKey);
    EXPECT_EQ(reg.ReadSections().filter("Application").size(), 20);
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(reg.ReadString("Application" + QString::number(n), "Conduit", ""),
                  "Anderes" + QString::number(n) + ".dll");
    // The rest of the installation still runs.
    EXPECT_EQ(Read(Desktop() + "Install/Anna/QM41.prc"), "Programm");
}

TEST_F(PalmInstallTest, AConduitInTheDesktopFolderItselfIsNotCopiedOntoItself)
{
    // The program lies in the desktop folder, reached once directly and once
    // through a link.
    for (const QString& library : kLibraries)
        Write(Prog() + library, "");
    Write(Prog() + kHandheldUsersFile, "Anna\n");
    // The program folder doubles as the desktop folder, with the libraries and a single user
    // there; the second pass reaches it through the link made here.
    ASSERT_TRUE(QFile::link(QDir(Prog()).absolutePath(), Path("Verweis")));
    // Both paths must be recognised as the folder the conduit already lies in, so no copy line
    // appears and the content stays "Conduit"; between passes the program stops and the unit and
    // the service are reset.
    for (const QString& desktop : {Prog(), Path("Verweis/")}) {
        SetDesktopPath(desktop);
        StartProgram();
        ShowSyncTab();
        Install(mrNo);
        EXPECT_FALSE(Notes().contains("QMPalm4.dll nach " + desktop + " kopiert.")) << desktop.toStdString();
        EXPECT_TRUE(
            Notes().contains("Palm Conduit (QMPalm4.dll) ist im Palm-Verzeichnis  (" + desktop + ") vorhanden."));
        EXPECT_EQ(Read(Prog() + "QMPalm4.dll"), "Conduit");
        StopProgram();
        FinalizePalmInstallUnit();
        SetHotSyncService(MakeFileHotSyncService());
    }
}

TEST_F(PalmInstallTest, TheInstallAideResultCodes)
{
    // The first run queues the program for Anna; the later runs use the same list without a new
    // visit to the tab.
    StartProgram();
    ShowSyncTab();
    Install(mrNo);
    ASSERT_TRUE(Notes().contains("Anwendung QM41.prc wurde zur Installation vorbereitet."));

    // Queued again, replacing the copy that waits (0xFE00): still queued.
    Install(mrNo);
    EXPECT_TRUE(Notes().contains("Anwendung QM41.prc wurde zur Installation vorbereitet."));

    // The listed user is gone from the handheld desktop (0xFE01).
    Write(Desktop() + kHandheldUsersFile, "Bernd\n");
    // The users file now lacks Anna, but the list still shows her because the tab is not visited
    // again, so queueing for Anna fails with -511 and the notes point to installing by hand.
    Install(mrNo);
    EXPECT_FALSE(Notes().contains("Anwendung QM41.prc wurde zur Installation vorbereitet."));
    EXPECT_TRUE(
        Notes().contains("Die Anwendung QM41.prc Konnte nicht zur Installation vorbereitet werden. (ErrCode:-511)"));
    EXPECT_TRUE(
        Notes().contains("Sie können QM41.prc auch mit dem Programm 'InstApp' im Palm-Verzeichnis installieren."));
}

// Without a user to queue the program for, the installation says so and
// leaves the suite's key, the desktop folder, the presets and the HotSync
// Manager as they were.
TEST_F(PalmInstallTest, WithoutAChosenUserTheInstallationSaysSoAndDoesNothingElse)
{
    // In one case the file has no users; in the other it has users, but the selection is cleared
    // after the visit. Both must give one error box and change nothing.
    const struct {
        const char* users;
        const char* situation;
    } cases[] = {{"", "no handheld user"}, {"Anna\nBernd\n", "no user chosen"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Write(Desktop() + kHandheldUsersFile, c.users);
        StartProgram();
        ShowSyncTab();
        Page()->lstUser->clearSelection();
        // The manager's state file is compared byte for byte, read as "(fehlt)" when absent, to
        // show that the manager was neither closed nor started.
        const QByteArray managerBefore = Read(Desktop() + kHotSyncStateFile);
        dialogs->Answer("Es muss ein User ausgewählt werden.", mrOk);
        Page()->btnPALM->Click();

        ASSERT_EQ(dialogs->Messages.size(), 1u);
        EXPECT_EQ(dialogs->Messages.at(0).Type, mtError);
        EXPECT_EQ(Notes(), QStringList({"(Hinweise)", "Die Installation wurde nicht ausgeführt."}));
        EXPECT_FALSE(QDir(Desktop() + "Install").exists());
        EXPECT_FALSE(QFile::exists(Desktop() + "QMPalm4.dll"));
        EXPECT_EQ(Read(Desktop() + kHotSyncStateFile), managerBefore);
        EXPECT_TRUE(TRegIniFile(kPalmDesktopKey).ReadSections().filter("Application").isEmpty());
        EXPECT_EQ(Reg(ConduitRegKey, "Einstellungen", "SyncJID"), "(fehlt)");
        // Stopping the program and clearing the messages lets the next case start with a fresh
        // visit and an empty message list.
        StopProgram();
        dialogs->Messages.clear();
    }
}

TEST_F(PalmInstallTest, MissingFilesAreSearchedForAndCancellingGoesOn)
{
    QFile::remove(Prog() + "QMPalm4.dll");
    QFile::remove(Prog() + "QM41.prc");
    StartProgram();
    ShowSyncTab();
    // Both files are gone from the program folder; each search is announced, then its file dialog
    // is answered with an empty name, which cancels it.
    dialogs->Answer("Die zu installierende Datei QMPalm4.dll muss gesucht werden.", mrOk)
        .OpenFile("")
        .Answer("Die zu installierende Datei QM41.prc muss gesucht werden.", mrOk)
        .OpenFile("");
    Install(mrNo);

    // The two requests name the file, start in the program folder and filter by its extension.
    ASSERT_EQ(dialogs->FileRequests.size(), 2u);
    EXPECT_EQ(dialogs->FileRequests[0].Title, "QMPalm4.dll suchen:");
    EXPECT_EQ(dialogs->FileRequests[0].FileName, "QMPalm4.dll");
    EXPECT_EQ(dialogs->FileRequests[0].InitialDir, Prog());
    EXPECT_EQ(dialogs->FileRequests[0].Filter, "*.dll|*.dll");
    EXPECT_EQ(dialogs->FileRequests[1].Title, "QM41.prc suchen:");
    EXPECT_EQ(dialogs->FileRequests[1].Filter, "*.prc|*.prc");
    EXPECT_TRUE(Notes().contains("Palm Conduit (QMPalm4.dll) wurde nicht kopiert."));
    EXPECT_TRUE(Notes().contains("Palm Programm (QM41.prc) nicht in " + Prog() + " gefunden."));
    // Cancelling does not stop the installation: the conduit is still registered and the manager
    // restarted, while the notes name both files as not copied or not found.
    EXPECT_TRUE(Notes().contains("Conduit in der Registry eingetragen."));
    EXPECT_EQ(Notes().last(), "HotSync Manager wurde wieder gestartet.");
}

TEST_F(PalmInstallTest, TheProgramFoundElsewhereIsQueuedAndItsFolderKept)
{
    // The program file exists only in Download, where the dialog answer picks it.
    QFile::remove(Prog() + "QM41.prc");
    QDir().mkpath(Path("Download"));
    Write(Path("Download/QM41.prc"), "Geladen");
    StartProgram();
    ShowSyncTab();
    dialogs->Answer("QM41.prc muss gesucht werden.", mrOk).OpenFile(Path("Download/QM41.prc"));
    Install(mrNo);

    // PRCPath keeps the folder of the picked file with a trailing slash, and the queued copy holds
    // its content "Geladen".
    EXPECT_EQ(PRCPath, Path("Download/"));
    EXPECT_EQ(Read(Desktop() + "Install/Anna/QM41.prc"), "Geladen");
    StopProgram();
    // Read after StopProgram, the folder is kept in the program's own key under Dateien.
    EXPECT_EQ(TRegIniFile(RegKey).ReadString("Dateien", "PRCPath", ""), Path("Download/"));
}

// A missing library is named on the tab, not in a box at every visit; the
// installation then says what is missing and does nothing else, and once the
// file is there the next visit finds it without a restart.
TEST_F(PalmInstallTest, AMissingLibraryIsNamedOnTheTabStopsTheInstallationAndIsFoundOnceAdded)
{
    const struct {
        QStringList missing;
        QString line;
        bool managerLoaded;  // HSAPI.dll loaded: the manager's entries can be called
    } cases[] = {
        {{"CondMgr.dll"}, "Für Palm-User: CondMgr.dll nicht gefunden.", false},
        {{"InstAide.dll"}, "InstAide.dll nicht gefunden.", true},
        {{"HSAPI.dll"}, "HSAPI.dll nicht gefunden.", false},
        {{"InstAide.dll", "HSAPI.dll"}, "InstAide.dll nicht gefunden.\nHSAPI.dll nicht gefunden.", false},
    };
    // Each case starts with all three libraries and removes the listed ones; the tab must name
    // them on a label without any box and leave the user list empty, also at a second visit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        for (const QString& library : kLibraries)
            Write(Desktop() + library, "");
        for (const QString& library : c.missing)
            QFile::remove(Desktop() + library);
        StartProgram();
        ShowSyncTab();
        EXPECT_TRUE(dialogs->Messages.empty());
        EXPECT_FALSE(Page()->lbPalmLibs->isHidden());
        EXPECT_EQ(Page()->lbPalmLibs->text(), c.line);
        EXPECT_TRUE(Users().isEmpty());

        // A second visit says it again, still without a box; the buttons
        // call no entry that was never resolved (the stand-in would fail as
        // an access violation, shown as an error box).
        ShowSyncTab();
        EXPECT_EQ(Page()->lbPalmLibs->text(), c.line);
        EXPECT_TRUE(Users().isEmpty());
        // With HSAPI.dll loaded, the two manager buttons still show their dialogs, answered here;
        // otherwise they show nothing, and the install button stops at the check either way.
        if (c.managerLoaded)
            dialogs->Answer("HotSync Manager - Benutzerdefiniert", mrOk).Answer("HotSync Manager - Setup", mrOk);
        Page()->btnHotsync->Click();
        Page()->btnHSSetup->Click();
        Page()->btnPALM->Click();
        EXPECT_EQ(dialogs->Messages.size(), c.managerLoaded ? 2u : 0u);
        // The notes are the heading, the label's lines and the refusal, and nothing was queued,
        // registered or preset.
        EXPECT_EQ(Notes(), QStringList{"(Hinweise)"} + c.line.split('\n') +
                               QStringList{"Die Installation wurde nicht ausgeführt."});
        EXPECT_FALSE(QDir(Desktop() + "Install").exists());
        EXPECT_TRUE(TRegIniFile(kPalmDesktopKey).ReadSections().filter("Application").isEmpty());
        EXPECT_EQ(Reg(ConduitRegKey, "Einstellungen", "SyncJID"), "(fehlt)");

        // The teacher adds the file and turns to the tab again.
        for (const QString& library : c.missing)
            Write(Desktop() + library, "");
        // With the files back, a further visit without a restart hides the label and loads the
        // users, and an installation runs through.
        ShowSyncTab();
        EXPECT_TRUE(Page()->lbPalmLibs->isHidden());
        EXPECT_EQ(Users(), QStringList({"Anna", "Bernd"}));
        Install(mrNo);
        EXPECT_EQ(Read(Desktop() + "Install/Anna/QM41.prc"), "Programm");
        EXPECT_EQ(Reg(kPalmDesktopKey, "Application0", "Conduit"), "QMPalm4.dll");

        // Cleanup so the next case starts as after SetUp: the program stops, the unit and the
        // service are reset, and the section, the presets, the install folder and the copied
        // conduit are removed.
        StopProgram();
        FinalizePalmInstallUnit();
        SetHotSyncService(MakeFileHotSyncService());
        dialogs->Messages.clear();
        TRegIniFile(kPalmDesktopKey).EraseSection("Application0");
        TRegIniFile(ConduitRegKey).EraseSection("Einstellungen");
        QDir(Desktop() + "Install").removeRecursively();
        QFile::remove(Desktop() + "QMPalm4.dll");
    }
}

TEST_F(PalmInstallTest, AManagerThatCannotBeClosedOrStartedIsOnlyNoted)
{
    // A folder in place of the manager's state file makes both closing and starting fail; each
    // failure is a note rather than a box, and the program is still queued between them.
    QDir().mkpath(Desktop() + kHotSyncStateFile);
    StartProgram();
    ShowSyncTab();
    Page()->btnPALM->Click();
    EXPECT_EQ(Notes().at(1), "HotSync Manager konnte nicht geschlossen werden.");
    EXPECT_EQ(Notes().last(), "HotSync Manager konnte nicht gestartet werden.");
    EXPECT_EQ(Read(Desktop() + "Install/Anna/QM41.prc"), "Programm");
    EXPECT_TRUE(dialogs->Messages.empty());
}

TEST_F(PalmInstallTest, TheManagersDialogsStartItFirst)
{
    StartProgram();
    // Before any visit to the tab the libraries are not loaded, so the button shows nothing.
    Page()->btnHotsync->Click();
    EXPECT_TRUE(dialogs->Messages.empty()) << "nothing before the libraries are loaded";
    ShowSyncTab();
    // After the visit the manager's status is not 0; opening its custom settings starts it first,
    // after which the status is 0.
    ASSERT_NE(HotSync().HsCheckApiStatus(), 0);
    dialogs->Answer("HotSync Manager - Benutzerdefiniert", mrOk).Answer("HotSync Manager - Setup", mrOk);
    Page()->btnHotsync->Click();
    EXPECT_EQ(HotSync().HsCheckApiStatus(), 0);
    Page()->btnHSSetup->Click();
    EXPECT_EQ(dialogs->Messages.size(), 2u);
}

TEST_F(PalmInstallTest, ASettingsPageWithoutTheTabGetsOne)
{
    // The page has a pcEinstellungen page control with one Parameter tab. AddPalmInstallPage adds
    // a second tab captioned Synchronisation that holds the frame, and it returns null for a null
    // page.
    StartProgram();
    QWidget page;
    auto* pages = new TPageControl(&page, "pcEinstellungen");
    new TTabSheet(pages, "tsParameter", "Parameter");
    TfraPalmInstall* frame = AddPalmInstallPage(&page);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->Pages(1)->Caption(), "Synchronisation");
    EXPECT_EQ(frame->parentWidget(), pages->Pages(1));
    EXPECT_EQ(AddPalmInstallPage(nullptr), nullptr);
}
