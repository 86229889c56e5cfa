/*
 * Runs the whole program through ProgramTest's StartProgram and StopProgram. It checks what a
 * start takes from the settings file, the command line, the database and the printer setup, and
 * what a stop writes back. Settings are planted with TRegIniFile before a start. Database rows go
 * in through ExecOnFile before the start or through the open connection after it. Where a test
 * starts twice, the second start sees only what the first stop saved.
 */
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "grades/uDmNoten.h"
#include "planning/uUPL.h"
#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/Registry.h"
#include "printing/uFrmPrinter.h"
#include "school/UUser.h"
#include "support/ProgramFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

class StartupShutdownTest : public ProgramTest {
protected:
    // Writes one setting through the store; it is called before StartProgram, so the start reads
    // it.
    static void setting(const QString& section, const QString& key, const QString& value)
    {
        TRegIniFile(RegKey).WriteString(section, key, value);
    }
    // Reads the structure script log in the data folder, or returns an empty string when there is
    // none.
    QString strukturLog() const
    {
        QFile f(DataPath + "DBStruktur.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(StartupShutdownTest, PageIndexFourIsReadButTheMainWindowOpensTheFirstPage)
{
    // The 4 is read into PageIndex, yet the main window opens the first page; a stored 3 is
    // restored in a later test.
    setting("Ansicht", "PageIndex", "4");
    StartProgram();
    EXPECT_EQ(PageIndex, 4);
    EXPECT_EQ(FrmMain->pcMain->ActivePageIndex(), 0);
}

TEST_F(StartupShutdownTest, ADataFolderWithoutTheDatabaseFallsBackToTheOneBesideTheProgram)
{
    // An existing but empty folder holds no database, so the start switches to the DATA folder
    // beside the program without showing anything.
    QDir().mkpath(Path("leer"));
    setting("Dateien", "DataPath", Path("leer/"));
    StartProgram();
    EXPECT_EQ(DataPath, Prog() + "DATA/");
    EXPECT_EQ(dmMain->ADOConn.DataSource(), Prog() + "DATA/Quilmar4.mdb");
    EXPECT_TRUE(dmMain->LoggedIn);
    EXPECT_TRUE(dialogs->Shown.isEmpty());
}

TEST_F(StartupShutdownTest, OnlyAnExactSlashNRunsTheScriptsAndAnyParameterLeavesTheTablesClosed)
{
    // A pending structure statement for version 4 that inserts one marker row into Params when it
    // runs.
    ExecOnFile(
        {"INSERT INTO Struktur (Version, Sub, Command, Erledigt) "
         "VALUES (4, 0, 'INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, 9, ''Skript'')', FALSE)"});
    const QString scriptRows = "SELECT COUNT(*) FROM Params WHERE Bezeichnung='Skript'";
    // Only the exact, upper-case /N runs the pending statement; /X, /n and N do not. Yet every
    // parameter leaves the year and grade queries closed while the connection is open.
    for (const QString& param : QStringList{"/X", "/n", "N", "/N"}) {
        StartProgram({param});
        EXPECT_TRUE(dmMain->ADOConn.Connected()) << param.toStdString();
        EXPECT_FALSE(dmMain->ADOJahre.Active()) << param.toStdString();
        EXPECT_FALSE(dmNoten->ADOquSNoten.Active()) << param.toStdString();
        EXPECT_EQ(Count(scriptRows), param == "/N" ? 1 : 0) << param.toStdString();
        StopProgram();
    }
    // After all four starts the log holds the lines of a single run, reporting the statement as
    // executed.
    EXPECT_EQ(strukturLog(), "Strukuturinfo Version: 4.0 geöffnet.\n1: ausgeführt.\n");

    // A second /N start finds the statement marked done and logs that instead of running it.
    StartProgram({"/N"});
    EXPECT_EQ(Count(scriptRows), 1) << "a statement already done is not run again";
    EXPECT_EQ(strukturLog(), "Strukuturinfo Version: 4.0 geöffnet.\n1: bereits erledigt.\n");
}

TEST_F(StartupShutdownTest, TheNextStartRestoresYearClassSubjectAndPage)
{
    StartProgram();
    TADOConnection& c = dmMain->ADOConn;
    // Year rows have PTyp 15 and subject rows PTyp 1; the new year's PID becomes the classes' JID.
    c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, '2009/10')");
    const int jid = Count("SELECT MAX(PID) FROM Params WHERE PTyp=15");
    for (const char* kurz : {"5a", "5b"})
        c.Execute(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '%2', '', 0, 0, 1)")
                      .arg(jid)
                      .arg(kurz));
    c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, 1, 'Deutsch')");
    c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, 2, 'Mathematik')");
    const int kid = Count("SELECT KID FROM Klassen WHERE Kurz='5b'");
    const int fid = Count("SELECT PID FROM Params WHERE Bezeichnung='Mathematik'");
    // Reopening the years and refreshing the lists makes the new rows selectable before they are
    // chosen.
    dmMain->ADOJahre.Close();
    dmMain->ADOJahre.Open();
    dmMain->RefreshLists(-1);
    dmMain->SetAktJahr(jid);
    dmMain->SetAktKlGr(kid);
    dmMain->SetAktFach(fid);
    FrmMain->pcMain->SetActivePageIndex(3);
    // Pending messages are processed, so the selection and the page change take effect before the
    // stop saves them.
    ProcessPendingMessages();
    ASSERT_EQ(dmMain->GetAktKlGrID(), kid);
    ASSERT_EQ(dmMain->GetAktFachID(), fid);
    StopProgram();

    // What the next start restores must come from the settings file.
    AktJID = AktKID = AktFID = PageIndex = 0;
    StartProgram();
    EXPECT_EQ(dmMain->GetAktJahrID(), jid);
    EXPECT_EQ(dmMain->GetAktKlGrID(), kid);
    EXPECT_EQ(dmMain->GetAktKlasseKurz(), "5b");
    EXPECT_EQ(dmMain->GetAktFachID(), fid);
    EXPECT_EQ(dmMain->GetAktFachName(), "Mathematik");
    EXPECT_EQ(FrmMain->pcMain->ActivePageIndex(), 3);
}

TEST_F(StartupShutdownTest, WithoutAPrinterStartUpSaysSoAndGoesOn)
{
    // An empty printer list leaves no current printer to find.
    SimulatePrinters(QStringList{});
    dialogs->Answer(
        "Der aktuelle Drucker konnte nicht festgestellt werden.\r\n"
        "Für Druckfunktionen und Druckvorschau muss ein Drucker installiert sein.",
        mrOk);
    // The print centre, made when first used, asks whether printing should
    // stop; OK only closes the print centre.
    dialogs->Answer("Druck sollte abgebrochen werden.", mrOk);
    // The start shows only the information message and carries on with an empty Drucker.
    StartProgram();
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Type, mtInformation);
    EXPECT_EQ(Drucker, "");
    EXPECT_TRUE(DBReady);
    EXPECT_TRUE(dmMain->LoggedIn);
    // Get makes the print centre here, which raises the second, queued confirmation.
    ASSERT_NE(FrmPrinter.Get(), nullptr);
    ASSERT_EQ(dialogs->Messages.size(), 2u);
    EXPECT_EQ(dialogs->Messages[1].Type, mtConfirmation);
    StopProgram();
    // With no printer, the stop writes no Drucker key at all.
    EXPECT_EQ(TRegIniFile(RegKey).ReadString("Param", "Drucker", "<fehlt>"), "<fehlt>");
    SimulatePrinters(std::nullopt);
}

// The print centre, the planning window and the user administration are made
// when first used, with the selection of that moment, and once the program
// has ended nothing makes them again.
TEST_F(StartupShutdownTest, WindowsMadeOnFirstUseFollowTheSelectionAndEndWithTheProgram)
{
    // Made reports an existing window without making one, so all three are still absent after the
    // start.
    StartProgram();
    EXPECT_EQ(FrmPrinter.Made(), nullptr);
    EXPECT_EQ(frmUPL.Made(), nullptr);
    EXPECT_EQ(frmUser.Made(), nullptr);
    TADOConnection& c = dmMain->ADOConn;
    c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, 1, 'Deutsch')");
    c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, 2, 'Mathematik')");
    dmMain->RefreshLists(-1);
    const int fid = Count("SELECT PID FROM Params WHERE Bezeichnung='Mathematik'");
    const int other = Count("SELECT PID FROM Params WHERE Bezeichnung='Deutsch'");
    dmMain->SetAktFach(fid);
    ProcessPendingMessages();
    // Touching FrmPrinter and frmUPL makes them, and each shows the subject selected before.
    EXPECT_EQ(FrmPrinter->cbFachNList->currentData().toInt(), fid);
    EXPECT_EQ(frmUPL->cbFachUPL->currentData().toInt(), fid);
    EXPECT_EQ(ComboItems(frmUPL->cbKlGrUPL), ComboItems(FrmPrinter->cbKlGrSList));
    // A joined combo changes the selection as the others do.
    QComboBox* combo = frmUPL->cbFachUPL;
    // Emitting activated stands in for a user's choice in the joined combo.
    combo->setCurrentIndex(combo->findData(other));
    emit combo->activated(combo->currentIndex());
    ProcessPendingMessages();
    EXPECT_EQ(dmMain->GetAktFachID(), other);
    EXPECT_EQ(FrmPrinter->cbFachNList->currentData().toInt(), other);
    StopProgram();
    // After the stop, Get returns nullptr instead of making the windows again.
    EXPECT_EQ(FrmPrinter.Get(), nullptr);
    EXPECT_EQ(frmUPL.Get(), nullptr);
    EXPECT_EQ(frmUser.Get(), nullptr);
}

// The printer of the last session is taken as it is stored; the system is
// asked only when none is.
TEST_F(StartupShutdownTest, AStoredPrinterIsTakenWithoutAskingTheSystem)
{
    TRegIniFile(RegKey).WriteString("Param", "Drucker", "Laser");
    // No printers exist, yet the stored Laser is taken and no message is shown.
    SimulatePrinters(QStringList{});
    StartProgram();
    EXPECT_TRUE(dialogs->Messages.empty());
    EXPECT_EQ(Drucker, "Laser");
    StopProgram();
    SimulatePrinters(std::nullopt);
}

TEST_F(StartupShutdownTest, ADamagedSettingsFileStartsWithTheDefaultsAndNoMessage)
{
    const QString ini = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Selvan-Works/RA4.ini";
    QDir().mkpath(QFileInfo(ini).path());
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Words, control bytes and an empty value in number keys, a negative page, bytes outside any
    // text line, a NUL and an unclosed section header.
    QByteArray text(
        "[Dateien]\nDataPath=\n[Param]\ncDayCount=sieben\nAktJID=x\nAktKID=\x01\x02\nAktSort=\n"
        "cTendenz=viel\nLastSyncTime=nie\nSTPLVon=gestern\n[Ansicht]\nPageIndex=-3\n\xff\xfe");
    // The NUL is appended because the constructor from a C string stops at the first NUL.
    text.append('\0').append("[Param\ncLeft=");
    f.write(text);
    f.close();
    StartProgram();
    EXPECT_TRUE(dialogs->Shown.isEmpty());
    EXPECT_TRUE(dmMain->LoggedIn);
    // The empty DataPath falls back to the DATA folder, and the unreadable numbers fall back to
    // their defaults, 7 and 0.25.
    EXPECT_EQ(DataPath, Prog() + "DATA/");
    EXPECT_EQ(cDayCount, 7);
    EXPECT_DOUBLE_EQ(cTendenz, 0.25);
    EXPECT_EQ(STPLVon, 0) << "no timetable range stored";
    EXPECT_EQ(FrmMain->pcMain->ActivePageIndex(), 0);
    StopProgram();
    EXPECT_EQ(TRegIniFile(RegKey).ReadInteger("Param", "cDayCount", 0), 7) << "the next end writes a clean file";
}

TEST_F(StartupShutdownTest, AnUnreadableSettingsFileStartsAndEndsWithoutAMessage)
{
    // A directory at the settings path makes the file unreadable; start and stop must still run
    // without a message.
    ASSERT_TRUE(QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Selvan-Works/RA4.ini"));
    StartProgram();
    EXPECT_TRUE(dialogs->Shown.isEmpty());
    EXPECT_TRUE(dmMain->LoggedIn);
    EXPECT_EQ(cDayCount, 7);
    StopProgram();
}

TEST_F(StartupShutdownTest, OutOfRangeSelectionsInTheSettingsStartOnTheFirstYearClassAndSubject)
{
    // One year, one subject and one class in that year; INSERT...SELECT gives the class the year's
    // PID as its JID.
    ExecOnFile({"INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, '2009/10')",
                "INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, 1, 'Deutsch')",
                "INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) "
                "SELECT PID, '5a', 'Klasse 5a', 0, 0, 1 FROM Params WHERE PTyp=15"});
    // 4711 matches no row, and -7 goes into AktJahrBID.
    for (const char* key : {"AktJID", "AktKID", "AktFID", "LastPrID"})
        setting("Param", key, "4711");
    setting("Param", "AktJahrBID", "-7");
    StartProgram();
    EXPECT_TRUE(dialogs->Shown.isEmpty());
    EXPECT_TRUE(dmMain->LoggedIn);
    const int year = Count("SELECT PID FROM Params WHERE PTyp=15");
    const int klasse = Count("SELECT KID FROM Klassen");
    // Each unmatched ID falls back to the first row of its kind, and the class combo shows 5a.
    EXPECT_EQ(dmMain->GetAktJahrID(), year);
    EXPECT_EQ(dmMain->GetAktKlGrID(), klasse);
    EXPECT_EQ(dmMain->GetAktFachID(), Count("SELECT PID FROM Params WHERE PTyp=1"));
    EXPECT_EQ(FrmMain->findChild<QComboBox*>("cbKlasse0")->currentText(), "5a");
    // The stop writes the IDs actually selected, not the 4711 read at the start.
    StopProgram();
    TRegIniFile settings(RegKey);
    EXPECT_EQ(settings.ReadInteger("Param", "AktJID", 0), year);
    EXPECT_EQ(settings.ReadInteger("Param", "AktKID", 0), klasse);
}
