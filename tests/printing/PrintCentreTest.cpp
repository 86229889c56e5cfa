// The print centre as a teacher uses it: its pages and options, the settings
// of each printer, the printer set-up, a machine without printers, and the
// grade documents of a database without classes.

#include "calendar/uCalendar.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "grades/USkala.h"
#include "planning/uUPL.h"
#include "platform/ExtCtrls.h"
#include "platform/PrintDlg.h"
#include "platform/Printers.h"
#include "platform/QuickRep.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"
#include "printing/PrintCentreSteps.h"
#include "printing/uFrmPrev.h"
#include "printing/uFrmPrinter.h"
#include "printing/uFrmSchlDruck.h"
#include "support/ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>

namespace {

class PrintCentreTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Three printers are simulated: "Laser" at 0, "Tinte" at 1 and the PDF printer at 2; index
        // 0 makes "Laser" current unless a test changes it.
        SimulatePrinters(QStringList{"Laser", "Tinte", kPdfPrinterName}, Dir());
        Printer()->SetPrinterIndex(0);
    }
    void TearDown() override
    {
        // Only a program that is still running is stopped, since several tests stop it themselves
        // before restarting.
        if (running)
            StopProgram();
        SimulatePrinters(std::nullopt);
        // An empty clock function undoes the fixed dates the week test sets.
        SetClock({});
        ProgramTest::TearDown();
    }
    // Opens the print centre, lets act work in it, and closes it with
    // "Schließen".
    void InPrintCentre(const std::function<void(TFrmPrinter&)>& act) { ::InPrintCentre(*dialogs, act); }
    static int reg(const QString& section, const char* key)
    {
        // -12345 is returned for a missing key, so an unwritten value cannot pass for a stored 0.
        return TRegIniFile(RegKey).ReadInteger(section, key, -12345);
    }
};

TEST_F(PrintCentreTest, ThePaperBinIsFoundByItsCodeInTheBinTable)
{
    struct Case {
        int stored;
        int index;
        const char* text;
    };
    for (const Case& c : {Case{7, 0, "Auto"}, Case{0, 1, "Erster"}, Case{13, 2, "Letzter"}, Case{2, 3, "Unterer"},
                          Case{4, 4, "Manuell"}, Case{8, 5, "Traktor"}, Case{1, 6, "Oberer"}, Case{5, -1, ""}}) {
        // The stored value is a bin code, not a list position: code 2 is at index 3 ("Unterer"),
        // and code 5 is not in the table, which gives -1.
        EXPECT_EQ(OutputBinIndex(c.stored), c.index) << c.stored;
        if (c.index >= 0) {
            EXPECT_EQ(OutputBinCode(c.index), c.stored);
        }
    }
    // The code stored for "Laser" must come up as the text of its table entry when the program
    // starts with "Laser" as its printer.
    TRegIniFile(RegKey).WriteInteger("Laser", "OutputBin", 2);
    TRegIniFile(RegKey).WriteString("Param", "Drucker", "Laser");
    StartProgram();
    EXPECT_EQ(FrmPrinter->cbOutputbin->currentText(), "Unterer") << "not the list's third entry, \"Letzter\"";
}

TEST_F(PrintCentreTest, TheMainWindowsPrintCommandOpensThePageThatFitsTheMainWindowsPage)
{
    struct Case {
        int mainPage;
        int shown;  // the print centre was left on its lesson-planning page
    };
    StartProgram();
    // The Schüler page opens Schüler. Noten, Korrektur and Leistung all open Noten, and Params
    // opens the lesson-planning page.
    for (const Case& c :
         {Case{TFrmMain::pgSchueler, ppSchueler}, Case{TFrmMain::pgNoten, ppNoten},
          Case{TFrmMain::pgKorrektur, ppNoten}, Case{TFrmMain::pgLeistung, ppNoten}, Case{TFrmMain::pgParams, ppUPL}}) {
        FrmMain->pcMain->SetActivePageIndex(c.mainPage);
        // The centre is put back on the lesson-planning page each round, so any other page that
        // shows up must have been chosen by the command.
        FrmPrinter->pcPrint->SetActivePageIndex(ppUPL);
        int shown = -1;
        dialogs->OnForm("FrmPrinter", [&shown](TForm& f) {
            auto& p = static_cast<TFrmPrinter&>(f);
            shown = p.pcPrint->ActivePageIndex();
            p.btnCancel->click();
        });
        FrmMain->acPrint->Execute();
        EXPECT_EQ(shown, c.shown) << "main page " << c.mainPage;
    }
    // Done() confirms that every scripted form handler was used.
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(PrintCentreTest, BinWaitingCopiesAndRotationAreKeptForThePrinterAcrossARestart)
{
    StartProgram();
    EXPECT_EQ(FrmPrinter->lbPrinter->text(), "Laser");
    InPrintCentre([](TFrmPrinter& p) {
        p.pcPrint->SetActivePageIndex(ppEinstellungen);
        p.cbOutputbin->setCurrentIndex(OutputBinIndex(pbManual));
        p.edCopies->SetValue(3);
        p.cbWaitA5->setChecked(true);
        p.cbInvertRot->setChecked(true);
        p.edLeft->SetValue(180);
    });
    // The bin is stored as its code (pbManual) under the printer's own section, together with
    // copies, the A5 wait and the left margin.
    EXPECT_EQ(reg("Laser", "OutputBin"), pbManual);
    EXPECT_EQ(reg("Laser", "Copies"), 3);
    EXPECT_EQ(reg("Laser", "WaitA5"), 1);
    EXPECT_EQ(reg("Laser", "cLeft"), 180);
    StopProgram();

    // After the restart the saved values come back into the controls, rotation included, which is
    // not checked in the settings.
    StartProgram();
    EXPECT_EQ(FrmPrinter->cbOutputbin->currentText(), "Manuell");
    EXPECT_EQ(FrmPrinter->edCopies->Value(), 3);
    EXPECT_TRUE(FrmPrinter->cbWaitA5->isChecked());
    EXPECT_TRUE(FrmPrinter->cbInvertRot->isChecked());
    EXPECT_EQ(FrmPrinter->edLeft->Value(), 180);
}

TEST_F(PrintCentreTest, CopiesAndBinGoWithEveryJobAndEveryReport)
{
    StartProgram();
    FrmPrinter->edCopies->SetValue(2);
    FrmPrinter->cbOutputbin->setCurrentIndex(OutputBinIndex(pbTractor));
    // The copies and the tractor bin set in the centre must reach both the RunPrint job and the
    // QuickRep report, so two jobs are recorded, each with 2 and pbTractor.
    RunPrint(poPortrait, "Quilmar Termine", [](TCanvas&, TRect&, bool&, int) {});
    TQuickRep report("qrTest");
    new TQRBand(&report, rbDetail, "detail");
    report.Print();
    ASSERT_EQ(SimulatedJobs().size(), 2u);
    for (const TPrintJob& job : SimulatedJobs()) {
        EXPECT_EQ(job.Copies, 2);
        EXPECT_EQ(job.OutputBin, pbTractor);
    }
}

TEST_F(PrintCentreTest, ThePrinterSetUpShowsTheNewPrintersSettingsAndKeepsWhatWasTypedForTheOld)
{
    // "Tinte" gets its own margins and bin beforehand, so the switch can be seen to load them.
    TRegIniFile r(RegKey);
    r.WriteString("Param", "Drucker", "Laser");
    r.WriteInteger("Tinte", "cLeft", 200);
    r.WriteInteger("Tinte", "cTop", 250);
    r.WriteInteger("Tinte", "cHorz", -15);
    r.WriteInteger("Tinte", "OutputBin", pbManual);
    StartProgram();
    InPrintCentre([this](TFrmPrinter& p) {
        p.pcPrint->SetActivePageIndex(ppEinstellungen);
        // This right margin is typed while "Laser" is still the printer, just before the set-up
        // switches to "Tinte".
        p.edRight->SetValue(120);
        dialogs->OnForm("dlgPSetup", [](TForm& f) {
            auto& dlg = static_cast<TPrinterSetupDialog&>(f);
            EXPECT_EQ(dlg.cbPrinter->currentText(), "Laser");
            dlg.cbPrinter->setCurrentIndex(1);
            dlg.btnOK->click();
        });
        p.btnSetup->click();
        EXPECT_EQ(p.lbPrinter->text(), "Tinte");
        EXPECT_EQ(p.edLeft->Value(), 200);
        EXPECT_EQ(p.edTop->Value(), 250);
        EXPECT_EQ(p.edHorz->Value(), -15);
        EXPECT_EQ(p.cbOutputbin->currentText(), "Manuell");
        // At the switch the old printer's typed value is written to its own section.
        EXPECT_EQ(reg("Laser", "cRight"), 120) << "the old printer keeps what was typed for it";

        // Cancelling the set-up changes nothing.
        dialogs->OnForm("dlgPSetup", [](TForm& f) { static_cast<TPrinterSetupDialog&>(f).btnCancel->click(); });
        p.btnSetup->click();
        EXPECT_EQ(p.lbPrinter->text(), "Tinte");
    });
    // Closing writes the margins shown, which are Tinte's, only to Tinte's section.
    EXPECT_EQ(reg("Tinte", "cLeft"), 200) << "closing does not write the old printer's margins over the new";
    // The chosen printer is stored as the Drucker parameter and becomes the current printer.
    EXPECT_EQ(TRegIniFile(RegKey).ReadString("Param", "Drucker", ""), "Tinte");
    EXPECT_EQ(Printer()->PrinterName(), "Tinte");
}

TEST_F(PrintCentreTest, ThePrinterOfTheSessionShowsItsOwnSettingsNotThoseOfThePrinterChosenLastTime)
{
    TRegIniFile r(RegKey);
    // The stored choice is "Tinte", but SetUp made "Laser" current, and the session's printer
    // wins.
    r.WriteString("Param", "Drucker", "Tinte");
    r.WriteInteger("Tinte", "cLeft", 200);
    r.WriteInteger("Laser", "cLeft", 150);
    StartProgram();
    EXPECT_EQ(FrmPrinter->lbPrinter->text(), "Laser");
    EXPECT_EQ(FrmPrinter->edLeft->Value(), 150);
    // Opening and closing the centre must leave both sections as they were written.
    InPrintCentre([](TFrmPrinter&) {});
    EXPECT_EQ(reg("Tinte", "cLeft"), 200);
    EXPECT_EQ(reg("Laser", "cLeft"), 150);
}

TEST_F(PrintCentreTest, WithoutAnyPrinterTheCentreAdvisesToStopAndOkClosesIt)
{
    StartProgram();
    // The printers are removed after the start, so the check runs when the next TFrmPrinter is
    // made.
    SimulatePrinters(QStringList{});
    const QString text =
        "Der aktuelle Drucker konnte nicht festgestellt werden.\r\n"
        "Für Druckfunktionen und Druckvorschau muss ein Drucker installiert sein.\r\n"
        "Druck sollte abgebrochen werden.";
    // The message must match this text exactly; the scripted answer is Ignore.
    dialogs->Answer(text, mrIgnore);
    {
        TFrmPrinter kept;
        // The confirmation with OK and Ignore comes while the form is being made, so it is the
        // last message after construction.
        EXPECT_EQ(dialogs->Messages.back().Type, mtConfirmation);
        EXPECT_TRUE(dialogs->Messages.back().Buttons == (TMsgDlgButtons{mbOK, mbIgnore}));
        EXPECT_EQ(kept.lbPrinter->text(), "");
        kept.Show();
        // Pending events are processed so that a close the answer asked for has taken effect
        // before visibility is checked.
        ProcessPendingMessages();
        EXPECT_TRUE(kept.isVisible()) << "Ignore keeps the dialog";
    }
    dialogs->Answer(text, mrOk);
    TFrmPrinter closed;
    closed.Show();
    ProcessPendingMessages();
    EXPECT_FALSE(closed.isVisible());
}

TEST_F(PrintCentreTest, ThePdfPrinterCountsAsAPrinter)
{
    SimulatePrinters(QStringList{kPdfPrinterName}, Dir());
    StartProgram();
    // A machine whose only printer is the PDF printer still has a current printer and shows no
    // warning.
    EXPECT_EQ(FrmPrinter->lbPrinter->text(), kPdfPrinterName);
    EXPECT_TRUE(dialogs->Messages.empty());
}

TEST_F(PrintCentreTest, APrinterThatCannotBeReachedIsReportedAndNothingIsPrinted)
{
    StartProgram();
    ASSERT_EQ(FrmPrinter->lbPrinter->text(), "Laser");
    InPrintCentre([this](TFrmPrinter& p) {
        // The printer becomes unreachable only after the centre is open, so the failure comes at
        // the moment of printing.
        SimulateUnreachablePrinters({"Laser"});
        dialogs->Answer("Der Drucker \"Laser\" ist nicht erreichbar.\r\nEs wurde nichts gedruckt.", mrOk);
        p.pcPrint->SetActivePageIndex(ppUPL);
        p.btnUPrint->click();
    });
    EXPECT_EQ(dialogs->Messages.back().Type, mtError);
    // No save dialog is shown either, so the PDF printer is not used in place of the missing one.
    EXPECT_TRUE(dialogs->FileRequests.empty()) << "no \"Als PDF speichern\" in place of the printer";
    EXPECT_TRUE(SimulatedJobs().empty());
    EXPECT_FALSE(Printer()->Printing());
}

TEST_F(PrintCentreTest, AQueueThatCannotPrintIsNamedFirstAndNothingIsPrintedWhenTheUserDeclines)
{
    StartProgram();
    SimulateQueueState("Laser", {true, true, "Warte auf Drucker", {"offline-report"}});
    const size_t before = dialogs->Messages.size();
    InPrintCentre([this](TFrmPrinter& p) {
        // "No" declines the warning about the stopped queue; afterwards exactly one message, a
        // warning, must have been added and no job made.
        dialogs->Answer("Der Drucker \"Laser\" kann zurzeit nicht drucken: angehalten, nicht erreichbar.", mrNo);
        p.pcPrint->SetActivePageIndex(ppUPL);
        p.btnUPrint->click();
    });
    ASSERT_EQ(dialogs->Messages.size(), before + 1) << "the question, and no error after it";
    EXPECT_EQ(dialogs->Messages.back().Type, mtWarning);
    EXPECT_TRUE(SimulatedJobs().empty());
    EXPECT_FALSE(Printer()->Printing());
}

TEST_F(PrintCentreTest, ThePdfPrinterReadsTheSettingsOfItsFormerNameAndKeepsItsFolderAcrossARestart)
{
    TRegIniFile settings(RegKey);
    // The PDF printer's own section is erased, so its margin can come only from the section of its
    // former name.
    settings.EraseSection(MakeFileName(kPdfPrinterName));
    settings.WriteInteger(kOldPdfPrinterName, "cLeft", 220);
    settings.UpdateFile();
    // A system queue named "PDF" sits at index 0 and the PDF printer at index 1, which is made
    // current.
    SimulatePrinters(QStringList{"PDF", kPdfPrinterName}, Dir());
    Printer()->SetPrinterIndex(1);
    ASSERT_TRUE(QDir().mkpath(Path("Listen")));
    StartProgram();
    EXPECT_EQ(FrmPrinter->lbPrinter->text(), kPdfPrinterName);
    EXPECT_EQ(FrmPrinter->edLeft->Value(), 220);
    InPrintCentre([this](TFrmPrinter& p) {
        dialogs->SaveFile(Path("Listen/plan.pdf"));
        p.pcPrint->SetActivePageIndex(ppUPL);
        p.btnUPrint->click();
        p.edLeft->SetValue(230);
    });
    // The changed margin goes to the PDF printer's own section, and the former name's section
    // keeps 220.
    EXPECT_EQ(reg(MakeFileName(kPdfPrinterName), "cLeft"), 230);
    EXPECT_EQ(reg(kOldPdfPrinterName, "cLeft"), 220) << "the system queue \"PDF\" keeps its own section";
    StopProgram();

    StartProgram();
    Printer()->SetPrinterIndex(1);
    InPrintCentre([this](TFrmPrinter& p) {
        dialogs->SaveFile("");
        p.pcPrint->SetActivePageIndex(ppUPL);
        p.btnUPrint->click();
    });
    ASSERT_EQ(dialogs->FileRequests.size(), 2u);
    // The second file request opens in the folder of the file saved first, "Listen/".
    EXPECT_EQ(dialogs->FileRequests[1].InitialDir, Path("Listen/"));
}

TEST_F(PrintCentreTest, AppointmentVariantsSetOrientationAndTheWeekdayChoice)
{
    StartProgram();
    TFrmPrinter& p = *FrmPrinter;
    struct Case {
        int variant;
        bool weekdays;
        int orientation;
        bool free;
    };
    // Only the compressed week and the timer week show the weekday choice. Day variants use
    // orientation 0 and the others 1, and orientation can be changed only for the non-timer
    // variants.
    for (const Case& c : {Case{tvTag, false, 0, true}, Case{tvZweiTage, false, 1, true}, Case{tvWoche, false, 1, true},
                          Case{tvWocheKomprimiert, true, 1, true}, Case{tvTimerTag, false, 0, false},
                          Case{tvTimerWoche, true, 1, false}}) {
        p.rgTermindruck->SetItemIndex(c.variant);
        EXPECT_EQ(p.cbWCnt->isVisibleTo(&p), c.weekdays) << c.variant;
        EXPECT_EQ(p.rgOrientation->ItemIndex(), c.orientation) << c.variant;
        EXPECT_EQ(p.rgOrientation->isEnabled(), c.free) << c.variant;
    }
}

TEST_F(PrintCentreTest, TheTeachingWeekKeepsItsDistanceToTheCalendarWeek)
{
    SetClock([] { return QDateTime(QDate(2009, 10, 5), QTime(10, 0)); });  // week 41
    StartProgram();
    EXPECT_EQ(FrmPrinter->seUW->Value(), 41);
    InPrintCentre([](TFrmPrinter& p) { p.seUW->SetValue(4); });
    // The teaching week 4 typed in week 41 keeps a distance of 4 − 41 = −37.
    EXPECT_EQ(DeltaUWKW, -37);
    StopProgram();
    SetClock([] { return QDateTime(QDate(2009, 10, 12), QTime(10, 0)); });
    StartProgram();
    // A week later it is 42 − 37 = 5.
    EXPECT_EQ(FrmPrinter->seUW->Value(), 5);
    StopProgram();
    SetClock([] { return QDateTime(QDate(2010, 1, 4), QTime(10, 0)); });  // week 1
    StartProgram();
    // In calendar week 1, 1 − 37 = −36 is negative, so 52 is added, which gives 16.
    EXPECT_EQ(FrmPrinter->seUW->Value(), 1 - 37 + 52) << "a negative week counts from the year before";
}

TEST_F(PrintCentreTest, StudentListOptionsShowTheirChoicesAndTheFieldMaskAddsTheTickedFields)
{
    StartProgram();
    TFrmPrinter& p = *FrmPrinter;
    EXPECT_EQ(p.ListOption, loSpalte);
    struct Case {
        QRadioButton* button;
        bool fields, addresses, labels, fit;
    };
    // For each option the test checks which of the field list, addresses, label set-up and
    // fit-to-height are visible. The button's "Tag" property becomes ListOption.
    for (const Case& c : {Case{p.rbName, true, false, false, true}, Case{p.rbSpalte, false, false, false, true},
                          Case{p.rbA5, true, false, false, false}, Case{p.rbEtikett, false, false, true, false},
                          Case{p.rbStamm, false, true, false, false}, Case{p.rbFehl, false, false, false, false}}) {
        c.button->click();
        EXPECT_EQ(p.clbListe->isVisibleTo(p.tsSchueler), c.fields) << c.button->objectName().toStdString();
        EXPECT_EQ(p.cbAdressen->isVisibleTo(p.tsSchueler), c.addresses);
        EXPECT_EQ(p.btnSetupEti->isVisibleTo(p.tsSchueler), c.labels);
        EXPECT_EQ(p.cbFitToHeight->isVisibleTo(p.tsSchueler), c.fit);
        EXPECT_EQ(p.ListOption, c.button->property("Tag").toInt());
    }
    p.clbListe->item(1)->setCheckState(Qt::Checked);
    p.clbListe->item(7)->setCheckState(Qt::Checked);
    // A ticked item i adds 2^i, so items 1 and 7 give 2 + 128 = 130.
    EXPECT_EQ(p.FieldMask(), 2 + 128);

    p.cbFitToHeight->setChecked(!FitToHeight);
    EXPECT_EQ(FitToHeight, p.cbFitToHeight->isChecked()) << "written at once";
}

TEST_F(PrintCentreTest, GradeOptionsShowTheirChoicesAndBuildTheFlagWord)
{
    StartProgram();
    TFrmPrinter& p = *FrmPrinter;
    // The final grades show the year choice in place of the mode, with the curve and detail boxes
    // disabled; rbKF turns all of this around.
    p.rbEnd->click();
    EXPECT_TRUE(p.seJSub->isVisibleTo(p.tsNoten));
    EXPECT_FALSE(p.rgMode->isVisibleTo(p.tsNoten));
    EXPECT_FALSE(p.cbKurve->isEnabled());
    EXPECT_FALSE(p.cbOhneDetail->isEnabled());
    p.rbKF->click();
    EXPECT_TRUE(p.rgMode->isVisibleTo(p.tsNoten));
    EXPECT_FALSE(p.seJSub->isVisibleTo(p.tsNoten));
    EXPECT_TRUE(p.cbKurve->isEnabled());
    EXPECT_EQ(p.NotenFlags(), nfDetails);
    p.cbKurve->setChecked(true);
    p.cbOhneDetail->setChecked(true);
    // Ticking both boxes leaves nfKurve as the whole flag word, so nfDetails is no longer in it.
    EXPECT_EQ(p.NotenFlags(), nfKurve);
}

TEST_F(PrintCentreTest, WithoutAClassTheOverviewPrintsItsFrameAndTheFinalGradesNothing)
{
    StartProgram();
    InPrintCentre([&](TFrmPrinter& p) {
        p.btnPrintN->click();
        p.rbEnd->click();
        p.btnPrevN->click();
    });
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    // Without a class the overview still prints one page, its frame.
    EXPECT_EQ(SimulatedJobs().front().Pages, 1);
    // The final grades preview opens no preview window and gives no "noch nicht verfügbar"
    // message.
    EXPECT_FALSE(dialogs->Shown.contains("Form:FrmPrev"));
    for (const ShownMessage& m : dialogs->Messages)
        EXPECT_FALSE(m.Text.contains("noch nicht verfügbar")) << m.Text.toStdString();
}

TEST_F(PrintCentreTest, TheLessonPlanTakesTheSingleLessonsOfItsDaysWithTheDatesBound)
{
    const TDateTime monday = EncodeDate(2009, 10, 5);
    QStringList rows = {
        "INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled) VALUES (501, 15, 1, '2009/10', 0)",
        "INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled) VALUES (502, 1, 1, 'Mathematik', 0)",
        "INSERT INTO Klassen (KID, JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (7, 501, '4b', '4b', 0, 0, 1)"};
    struct Lesson {
        int day;
        int flags;
        int kid;
        int stdNr;
    };
    int tid = 0;
    // The days are offsets from the Monday: days 0, 7, 7 and 8 for class 7, and one lesson for
    // class 8. Flags 32 marks the lesson of a series.
    for (const Lesson& l :
         {Lesson{0, 0, 7, 3}, Lesson{7, 0, 7, 0}, Lesson{7, 32, 7, 1}, Lesson{8, 0, 7, 2}, Lesson{0, 0, 8, 1}})
        rows << QString(
                    "INSERT INTO Termine (TID, Beginn, Ende, KID, FID, Flags, Deleted, Archived, StdNr)"
                    " VALUES (%1, %2, %3, %4, 502, %5, 0, 0, %6)")
                    .arg(++tid)
                    .arg(monday + l.day + 8.0 / 24, 0, 'f', 12)
                    .arg(monday + l.day + 8.0 / 24 + 50.0 / 1440, 0, 'f', 12)
                    .arg(l.kid)
                    .arg(l.flags)
                    .arg(l.stdNr);
    ExecOnFile(rows);
    StartProgram();
    dmMain->SetAktJahr(501);
    dmMain->SetAktKlGr(7);
    dmMain->SetAktFach(502);
    auto lessons = [](TFrmPrinter& p) {
        // The range is set from the current controls before the query is read.
        p.SetUPLRange();
        QStringList seen;
        for (p.ADQTermine.First(); !p.ADQTermine.Eof(); p.ADQTermine.Next())
            seen << p.ADQTermine.FieldByName("TID")->AsString() + " " + p.ADQTermine.FieldByName("_StdNr")->AsString() +
                        " " + p.ADQTermine.FieldByName("VonBis")->AsString();
        return seen;
    };
    InPrintCentre([&](TFrmPrinter& p) {
        // TID 3, the series, and TID 5, of another class, are left out. StdNr 3 shows as "3." and
        // StdNr 0 as empty.
        EXPECT_EQ(lessons(p), (QStringList{"1 3. 08:00 - 08:50", "2  08:00 - 08:50", "4 2. 08:00 - 08:50"}))
            << "every single lesson of 4b Mathematik, the series left out";
        p.cbAlle->setChecked(false);
        p.dtVon->setDate(QDate(2009, 10, 5));
        p.dtBis->setDate(QDate(2009, 10, 12));
        // TID 2 starts at 08:00 on the 12th and is still inside, while TID 4 on the 13th is
        // outside.
        EXPECT_EQ(lessons(p), (QStringList{"1 3. 08:00 - 08:50", "2  08:00 - 08:50"})) << "to the end of the last day";
        // The dates must reach the query as bound values, not as text in the SQL.
        EXPECT_FALSE(p.ADQTermine.SQL.Text().contains('#')) << "no date written into the statement";
    });
}

}  // namespace

// The calendar's and the planning window's print open the print centre on
// their page although it is made only then; the key editor's print is
// there before its report is made.
TEST_F(PrintCentreTest, ThePrintsOfOtherWindowsOpenTheCentreMadeOnFirstUse)
{
    StartProgram();
    ASSERT_EQ(FrmPrinter.Made(), nullptr);
    ASSERT_TRUE(TFrmCalendar::PrintHandler);
    ASSERT_TRUE(TfrmUPL::PrintHandler);
    // The key editor's print handler exists although its print form has not been made yet.
    ASSERT_TRUE(TfrmSkala::OnDrucken) << "the key editor's print";
    EXPECT_EQ(FrmSchlDruck.Made(), nullptr);
    QStringList shown;
    const auto note = [&shown](TForm& f) {
        auto& p = static_cast<TFrmPrinter&>(f);
        shown << p.pcPrint->ActivePage()->objectName() + " " + p.dtDate->date().toString("dd.MM.yyyy");
        p.btnCancel->click();
    };
    dialogs->OnForm("FrmPrinter", note);
    // The calendar's date is taken into the centre, made here for the first time, which opens on
    // the appointments page.
    TFrmCalendar::PrintHandler(EncodeDate(2010, 3, 4));
    ASSERT_NE(FrmPrinter.Made(), nullptr);
    dialogs->OnForm("FrmPrinter", note);
    // The planning print reuses the centre that is already made, so the date set by the calendar
    // remains.
    TfrmUPL::PrintHandler(0, 0);
    EXPECT_EQ(shown, (QStringList{"tsTermine 04.03.2010", "tsUPL 04.03.2010"}));
    // Once the program has ended they make and show nothing.
    StopProgram();
    // After the stop the handlers may be cleared, so each one is called only if it is still set.
    // Neither may make a centre or show anything.
    if (TFrmCalendar::PrintHandler)
        TFrmCalendar::PrintHandler(EncodeDate(2010, 3, 4));
    if (TfrmUPL::PrintHandler)
        TfrmUPL::PrintHandler(0, 0);
    EXPECT_EQ(FrmPrinter.Get(), nullptr);
    EXPECT_EQ(shown.size(), 2);
}
