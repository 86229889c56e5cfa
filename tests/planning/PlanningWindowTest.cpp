/*
 * Drives the lesson-planning window through its data module and checks what the window shows. Each
 * test stores units, lessons or a series, lets pending messages run, then reads the active page,
 * labels, picture, enabled actions or the shell's record of opened files. The preview helper
 * clears every assignment and assigns one unit to L1 as the current record, so each case starts
 * from a single assignment. Dialog answers are scripted before the action that asks. The last
 * tests check how the window is reached from the calendar and the main menu.
 */
#include "calendar/uCalendar.h"
#include "calendar/uDmQuilmar.h"
#include "core/uMain.h"
#include "planning/PlanningFixture.h"
#include "platform/ComCtrls.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"
#include "support/JpegSamples.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

class PlanningWindowTest : public PlanningTest {
protected:
    // An ASSERT in a void helper leaves only the helper, not the test. The file is closed when f
    // goes out of scope, so the bytes are on disk before a unit reads them.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Makes the unit the one assigned to L1 and current in the assignment list.
    void preview(int DocID)
    {
        // Clearing every assignment first leaves L1 with this one unit, so Locate finds it and the
        // preview cannot show an earlier case's unit.
        dmMain->ADOConn.Execute("DELETE FROM UPL");
        assign(DocID, L1);
        ASSERT_TRUE(dmUPL->ADQUPL.Locate("DocID", DocID));
        // Lets queued messages run so the preview follows the new current record before any check
        // reads it.
        ProcessPendingMessages();
    }
    // The active tab's object name, compared with the page names the cases expect.
    QString page() const { return frmUPL->pcUPL->ActivePage()->objectName(); }
};

}  // namespace

// The cases run one after another against the same window, so each one also checks that nothing of
// the case before it lingers. The second "Bitmap" case between the metafile and PNG cases shows a
// drawable picture again before the next refusal.
TEST_F(PlanningWindowTest, EachKindOfUnitIsPreviewedOnItsPage)
{
    write("notiz.txt",
          "Gr\xfc\xdf"
          "e aus der Schule");  // Windows-1252
    write("plan.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Stundenverlauf\\par Tafelbild}");
    write("bild.jpg", GreyJpeg(40, 30));
    // A real bitmap written by Qt; the "Bitmap" cases expect exactly its 20 by 10 size back.
    QImage(20, 10, QImage::Format_RGB32).save(Path("bild.bmp"), "BMP");
    // Holds text, not a picture; the PNG case still expects the refusal that names the upper-cased
    // extension.
    write("bild.png", "kein Bild");
    // A 22-byte file with the .wmf extension for the metafile case.
    write("bild.wmf", QByteArray("\xd7\xcd\xc6\x9a", 4) + QByteArray(18, '\0'));
    // Holds text, so the player is expected to report an unsuitable format, not a missing file.
    write("lied.wav", "kein Ton");
    write("tabelle.ods", "x");
    addThema("Märchen");
    struct Case {
        QString inhalt;
        int typ;
        QString quellen;
        QString page;
        std::function<void()> check;
    };
    // Each case gives the unit's content, kind, source, expected page and a check. The text case
    // stores CR LF and expects a single newline in the plain text. The sound case's error comes
    // asynchronously, so it is polled for up to 10000 ms.
    const std::vector<Case> cases = {
        {"Rotkäppchen\r\nlesen",
         dtText,
         {},
         "tsRTFUPL",
         [] { EXPECT_EQ(frmUPL->rtfUPL->toPlainText(), "Rotkäppchen\nlesen"); }},
        {"Notiz", dtTextDatei, Path("notiz.txt"), "tsRTFUPL",
         [] { EXPECT_EQ(frmUPL->rtfUPL->toPlainText(), "Grüße aus der Schule"); }},
        {"Plan", dtRTF, Path("plan.rtf"), "tsRTFUPL",
         [] { EXPECT_EQ(frmUPL->rtfUPL->toPlainText(), "Stundenverlauf\nTafelbild"); }},
        {"Fehlt", dtRTF, Path("fehlt.rtf"), "tsNone", [] { EXPECT_EQ(frmUPL->lbInfo->text(), "Keine Datei"); }},
        {"Bild", dtBild, Path("bild.jpg"), "tsimUPL",
         [] { EXPECT_EQ(frmUPL->imUPL->Picture().size(), QSize(40, 30)); }},
        {"Bitmap", dtBild, Path("bild.bmp"), "tsimUPL",
         [] { EXPECT_EQ(frmUPL->imUPL->Picture().size(), QSize(20, 10)); }},
        // A kind of picture the preview cannot draw shows no picture, the
        // previous unit's least of all, and says so.
        {"Metadatei", dtBild, Path("bild.wmf"), "tsNone",
         [] {
             // The 20 by 10 bitmap of the case before must be gone.
             EXPECT_TRUE(frmUPL->imUPL->Picture().isNull());
             EXPECT_EQ(frmUPL->lbInfo->text(), "Bilder der Art .WMF zeigt die Vorschau nicht.");
             // Running stays possible because the file exists; compare the missing picture case,
             // where it is disabled.
             EXPECT_TRUE(frmUPL->btnExec->isEnabled());
         }},
        {"Bitmap", dtBild, Path("bild.bmp"), "tsimUPL",
         [] { EXPECT_EQ(frmUPL->imUPL->Picture().size(), QSize(20, 10)); }},
        {"PNG", dtBild, Path("bild.png"), "tsNone",
         [] {
             EXPECT_TRUE(frmUPL->imUPL->Picture().isNull());
             EXPECT_EQ(frmUPL->lbInfo->text(), "Bilder der Art .PNG zeigt die Vorschau nicht.");
         }},
        {"Kein Bild", dtBild, Path("fehlt.jpg"), "tsNone",
         [] {
             EXPECT_EQ(frmUPL->lbInfo->text(), "Keine Datei");
             // A missing file disables running the unit.
             EXPECT_FALSE(frmUPL->btnExec->isEnabled());
         }},
        {"Tabelle", dtDatei, Path("tabelle.ods"), "tsNone",
         [] {
             // A plain file kind shows no info text and can still be run.
             EXPECT_EQ(frmUPL->lbInfo->text(), "");
             EXPECT_TRUE(frmUPL->btnExec->isEnabled());
         }},
        {"Seite", dtInternet, "https://example.invalid/maerchen", "tsUPLBrowser",
         [] { EXPECT_EQ(frmUPL->BrowserUrl, QUrl("https://example.invalid/maerchen")); }},
        {"Lied", dtMedia, Path("fehlt.wav"), "tsMedia",
         [] { EXPECT_EQ(frmUPL->lbMedia->text(), "Datei nicht gefunden."); }},
        {"Lied", dtMedia, Path("lied.wav"), "tsMedia",
         [] { QTRY_COMPARE_WITH_TIMEOUT(frmUPL->lbMedia->text(), QString("Ungeeignetes Dateiformat."), 10000); }},
    };
    // Each case adds a new unit to the topic; preview then replaces the only assignment with it.
    for (const Case& c : cases) {
        // Content and source together tell the cases apart in a failure message.
        SCOPED_TRACE(c.inhalt.toStdString() + " " + c.quellen.toStdString());
        preview(addDoc(c.inhalt, c.typ, c.quellen));
        EXPECT_EQ(page(), c.page);
        c.check();
    }
}

// acExecDoc hands the file path or the address to the shell, which records each opening in order.
// A unit given only content has no file, and running it shows the missing-file message scripted
// just before.
TEST_F(PlanningWindowTest, RunningAUnitOpensItsFileOrAddressOrSaysWhyNot)
{
    write("tabelle.ods", "x");
    addThema("Märchen");
    preview(addDoc("Tabelle", dtDatei, Path("tabelle.ods")));
    dmUPL->acExecDoc->Execute();
    preview(addDoc("Seite", dtInternet, "https://example.invalid/"));
    dmUPL->acExecDoc->Execute();
    // Exactly two openings: the content-only unit shows a message instead.
    ASSERT_EQ(shell->Opened.size(), 2u);
    EXPECT_EQ(shell->Opened[0].File, Path("tabelle.ods"));
    EXPECT_EQ(shell->Opened[1].File, "https://example.invalid/");
    preview(addDoc("Text"));
    dialogs->Answer("Eine Datei mit dem angegebenen Namen/Pfad existiert nicht!", mrOk);
    dmUPL->acExecDoc->Execute();
}

// Adds one lesson for class 4b; the current class 4a shows three lessons before the switch.
TEST_F(PlanningWindowTest, ChoosingAClassInTheWindowReloadsItsLessons)
{
    lesson(EncodeDate(2009, 11, 3), 0, 0, Count("SELECT KID FROM Klassen WHERE Kurz='4b'"));
    EXPECT_EQ(frmUPL->lbTermine->text(), "Termine (3)");
    EXPECT_EQ(frmUPL->lbKlasse->text(), "4a");
    QComboBox* combo = frmUPL->cbKlGrUPL;
    const int index = combo->findText("4b");
    ASSERT_GE(index, 0);
    // setCurrentIndex alone does not emit activated, so the test emits it to run the window's
    // handler as a user's choice would.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    ProcessPendingMessages();
    // The choice also sets the main module's current class, not just the window's list.
    EXPECT_EQ(dmMain->GetAktKlGrID(), Count("SELECT KID FROM Klassen WHERE Kurz='4b'"));
    EXPECT_EQ(frmUPL->lbTermine->text(), "Termine (1)");
    EXPECT_EQ(frmUPL->lbKlasse->text(), "4b");
}

// A weekly lesson split into single lessons in the calendar shows at once in
// the window, which lists the single lessons of the class and subject.
TEST_F(PlanningWindowTest, ASeriesSplitInTheCalendarShowsAtOnce)
{
    // Day fractions: 10.0/24 is ten o'clock and 0.75/24 adds 45 minutes. Start and end date are
    // both Tuesdays three weeks apart, which gives the four single lessons SplitSerie returns
    // below.
    TTermin series;
    series.Beginn = EncodeDate(2009, 11, 3) + 10.0 / 24;
    series.Ende = series.Beginn + 0.75 / 24;
    series.RepeatType = rtWeekly;
    series.RepeatOn = 1 << 2;  // Tuesdays
    series.RepeatFreq = 1;
    series.RepeatEndDate = EncodeDate(2009, 11, 24);
    series.Flags = tfSerie;
    series.Stpl = true;
    series.KID = klasse;
    series.FID = mathe;
    ASSERT_EQ(dmQuilmar->SaveTermin(series), srOK);
    // With the subject set, the window lists that subject's single lessons; the series itself is
    // not among them, hence zero.
    dmMain->SetAktFach(mathe);
    ProcessPendingMessages();
    EXPECT_EQ(frmUPL->lbTermine->text(), "Termine (0)");

    dialogs->Answer("Serientermin in Einzeltermine splitten?", mrYes);
    // The split asks for confirmation, answered by the line above.
    EXPECT_EQ(dmQuilmar->SplitSerie(series.TID), 4);
    // The count is read only after pending messages run; the test does not tell the window
    // anything itself.
    ProcessPendingMessages();
    EXPECT_EQ(frmUPL->lbTermine->text(), "Termine (4)");
    EXPECT_EQ(dmUPL->ADQTermine.RecordCount(), 4);
}

// Without a lesson, asking for the assignment menu shows a message and the popup stays hidden.
TEST_F(PlanningWindowTest, TheAssignmentMenuNeedsALesson)
{
    dmMain->SetAktFach(mathe);
    ProcessPendingMessages();
    EXPECT_EQ(frmUPL->lbTermine->text(), "Termine (0)");
    dialogs->Answer("Ohne Termin kann keine Einheit zugeordnet werden.", mrOk);
    emit frmUPL->dbgUPL->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(frmUPL->popUPLDocs->isVisible());
    // With a lesson but nothing assigned, only assigning is offered.
    dmMain->SetAktFach(deutsch);
    ProcessPendingMessages();
    // A true result lets the popup open; with an empty list only assigning is enabled.
    EXPECT_TRUE(dmUPL->popUPLDocsPopup());
    EXPECT_TRUE(dmUPL->acConnectDoc->Enabled());
    EXPECT_FALSE(dmUPL->acDisconnectDoc->Enabled());
    EXPECT_FALSE(dmUPL->acEditDoc2->Enabled());
}

// The media system is started only for something to play, so a start of the
// program and every window without media leave it unloaded.
TEST_F(PlanningWindowTest, TheVideoWidgetAndPlayerComeWithTheFirstMediaUnit)
{
    // Before any media unit neither the widget nor the player exists, not even as a named child of
    // the window.
    EXPECT_EQ(frmUPL->videoUPL, nullptr);
    EXPECT_EQ(frmUPL->MPlayer, nullptr);
    EXPECT_EQ(frmUPL->findChild<QWidget*>("videoUPL"), nullptr);
    write("lied.wav", "kein Klang");
    addThema("Lieder");
    preview(addDoc("Lied", dtMedia, Path("lied.wav")));
    ASSERT_NE(frmUPL->videoUPL, nullptr);
    // The video widget is created inside the media tab.
    EXPECT_EQ(frmUPL->videoUPL->parentWidget(), frmUPL->tsMedia);
    EXPECT_NE(frmUPL->MPlayer, nullptr);
    EXPECT_TRUE(MediaLibraryLoaded());
}

// Run twice: first with planning closed, then while it is open behind the calendar. Each round
// activates the calendar and asserts it is active, so the final check shows that acUPL itself
// brings planning to the front.
TEST_F(PlanningWindowTest, LessonPlanningOpenedFromTheCalendarComesToTheFront)
{
    frmUPL->Close();
    FrmMain->findChild<QAction*>("mnTermin")->trigger();
    ProcessPendingMessages();
    ASSERT_NE(FrmCalendar, nullptr);
    // The calendar's menu, and again while the window is open behind it.
    for (int i = 0; i < 2; ++i) {
        FrmCalendar->raise();
        FrmCalendar->activateWindow();
        // Window activation is delivered through Qt's event queue, which is separate from the
        // program's posted messages run by ProcessPendingMessages.
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), FrmCalendar);
        FrmCalendar->acUPL->Execute();
        ProcessPendingMessages();
        QCoreApplication::processEvents();
        EXPECT_TRUE(frmUPL->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), frmUPL) << i;
    }
}

// Closing first makes the visibility check depend on the menu action alone.
TEST_F(PlanningWindowTest, TheMainWindowsMenuOpensLessonPlanning)
{
    frmUPL->Close();
    ASSERT_FALSE(frmUPL->isVisible());
    FrmMain->findChild<QAction*>("mnUPL")->trigger();
    ProcessPendingMessages();
    EXPECT_TRUE(frmUPL->isVisible());
}
