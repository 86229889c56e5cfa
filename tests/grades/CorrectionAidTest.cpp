// The correction aid as a teacher uses it: a test chosen, points typed task
// by task, the grade through the test's key or typed, the key changed, tests
// made and deleted, and what is stored read back after a restart.

#include "CorrectionAidFixture.h"
#include "core/Uflagbox.h"
#include "core/uSettings.h"
#include "grades/USkala.h"
#include "grades/uFrmPunkte.h"
#include "grades/uNeueArbeit.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/ExtCtrls.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <cstring>

namespace {

TEST_F(CorrectionAidTest, PointsTypedTaskByTaskGiveTheGradeThroughTheKeyAndStayAfterARestart)
{
    // Four tasks with the points key, whose maximum the debug label shows as 20.
    const int ngid = AddArbeit("SA 1", 4, Punkte);
    AddArbeit("SA 0", 2, 0, EncodeDate(2009, 10, 1));
    // A fourth student is added, yet the grid keeps three student rows under its header row, as
    // RowCount 4 shows.
    AddStudent(4, "Dorn", "Dora", true);
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(FraKorrektur->GetAktNGID(), ngid);
    EXPECT_EQ(ComboItems(FraKorrektur->cbArbeit), (QStringList{"SA 1", "SA 0"}));
    EXPECT_EQ(FraKorrektur->cbSchluessel->currentText(), "Punkte20");
    EXPECT_EQ(FraKorrektur->lbDebug->text(), "NGID: " + IntToStr(ngid) + " Key: Punkte20");
    EXPECT_EQ(FraKorrektur->lbDebug2->text(), "Punktemax: 20");

    // One row per student still in the class, four task columns; with a
    // points key the sum shows and the average does not.
    EXPECT_EQ(grid().RowCount(), 4);
    EXPECT_EQ(cell(TFraKorrektur::kmName, 2), "Berger Ben");
    EXPECT_EQ(cell(TFraKorrektur::kmNr, 3), "3");
    // Task columns start at kmAufgabe1, so four tasks make kmAufgabe1 + 4 columns; the header of
    // the last one reads 4.
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 4);
    EXPECT_EQ(cell(task(4), 0), "4");
    // With a key every column up to the remark is fixed, the grade included, since the grade comes
    // from the points.
    EXPECT_EQ(grid().FixedCols(), TFraKorrektur::kmAnm);
    EXPECT_GT(grid().ColWidths(TFraKorrektur::kmSumme), 1);
    EXPECT_LT(grid().ColWidths(TFraKorrektur::kmSchnitt), 1);

    // Both decimal marks are taken: 5 + 4,5 + 4.5 + 3 = 17 of 20, shown as 17,00, which the key
    // turns into grade 2.
    TypePoints(1, {"5", "4,5", "4.5", "3"});
    EXPECT_EQ(cell(TFraKorrektur::kmSumme, 1), "17,00");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "2");
    // 20 of 20 gives grade 1, so the two grades average 1,50 below.
    TypePoints(2, {"5", "5", "5", "5"});
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 2), "1");
    TypeIntoCell(grid(), TFraKorrektur::kmAnm, 2, "sauber");

    // The statistics: one absent, two took part, mean 1.5; the task means.
    EXPECT_EQ(stat(0), "1");
    EXPECT_EQ(stat(1), "2");
    EXPECT_EQ(stat(2), "1,50");
    EXPECT_EQ(stat(3), "1");  // one grade 1
    EXPECT_EQ(stat(4), "1");  // one grade 2
    EXPECT_EQ(stat(5), "0");
    // Grade buckets start in column 3 of sgXStat, so column 3 + 4 is headed by grade 5.
    EXPECT_EQ(FraKorrektur->sgXStat->Cells(3 + 4, 0), "5");
    // sgXTeil holds the task means, task n in column n - 1: task 2 is (4,5 + 5) / 2 = 4,75 and
    // task 4 is (3 + 5) / 2 = 4,00.
    EXPECT_EQ(FraKorrektur->sgXTeil->Cells(1, 1), "4,75");
    EXPECT_EQ(FraKorrektur->sgXTeil->Cells(3, 1), "4,00");

    EXPECT_DOUBLE_EQ(Stored(1, "Wert", ngid).toDouble(), 2);
    EXPECT_EQ(Stored(1, "Punkte", ngid).toInt(), 17);
    EXPECT_EQ(Stored(2, "Anm1", ngid).toString(), "sauber");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=3"), 0) << "an absent student gets no grade";

    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    // After the restart the point typed as 4.5 is shown with a comma like the others.
    EXPECT_EQ((QStringList{cell(task(1), 1), cell(task(2), 1), cell(task(3), 1), cell(task(4), 1)}),
              (QStringList{"5", "4,5", "4,5", "3"}));
    EXPECT_EQ(cell(TFraKorrektur::kmSumme, 1), "17,00");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "2");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 2), "1");
    EXPECT_EQ(cell(TFraKorrektur::kmAnm, 2), "sauber");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 3), "");
    EXPECT_EQ(stat(2), "1,50");
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, WhatIsTypedIsStoredAndCheckedWhenTheEditEndsAndEscapeBringsBackTheCell)
{
    const int ohne = AddArbeit("Test ohne Schlüssel", 2);
    const int mit = AddArbeit("Test mit Schlüssel", 2, Punkte);
    FraKorrektur->GotoKorrektur(ohne);
    // Without a key the grade is typed; nothing is stored while typing.
    EXPECT_EQ(grid().FixedCols(), TFraKorrektur::kmNote);
    // TypeOnly leaves the editor open, so nothing is stored yet and Escape can still bring the
    // empty cell back.
    TypeOnly(TFraKorrektur::kmNote, 1, "2");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "2");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 0);
    PressKey(grid().InplaceEditor(), Qt::Key_Escape, "\x1b");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 0);

    // 3+ is stored as 3 with nfPlus set, and the mean shows 3 minus cTendenz with a comma.
    TypeOnly(TFraKorrektur::kmNote, 1, "3+");
    PressKey(grid().InplaceEditor(), Qt::Key_Tab, "\t");
    EXPECT_DOUBLE_EQ(Stored(1, "Wert", ohne).toDouble(), 3);
    EXPECT_EQ(Stored(1, "Flags", ohne).toInt() & nfPlus, nfPlus);
    EXPECT_EQ(stat(2), QString::number(3 - cTendenz, 'f', 2).replace('.', ','));

    // A wrong text is said once, when the edit ends, and stores nothing.
    dialogs->Answer("'gut' ist kein gültiger Gleitkommawert.", mrOk);
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 1, "gut");
    EXPECT_DOUBLE_EQ(Stored(1, "Wert", ohne).toDouble(), 3);
    // 7 is not taken as a grade, and row 2 gets no stored row at all.
    dialogs->Answer("Notenwert/Punktezahl ungültig.", mrOk);
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 2, "7");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=2"), 0);

    // Points without a grade are kept with an empty grade; leaving the page
    // ends the edit.
    TypeOnly(task(2), 3, "4,5");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=3"), 0);
    FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgNoten);
    FrmMain->pcMainChange();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=3 AND Deleted=0"), 1);

    // With a key the points are checked when the edit ends, not per key.
    FraKorrektur->GotoKorrektur(mit);
    EXPECT_EQ(grid().FixedCols(), TFraKorrektur::kmAnm) << "the grade follows from the key";
    // 25 is more than the maximum of 20; the message appears when Key_Down ends the edit, not
    // while typing.
    TypeOnly(task(1), 1, "25");
    dialogs->Answer("Mehr Punkte als maximal möglich!", mrOk);
    PressKey(grid().InplaceEditor(), Qt::Key_Down, "");
    // The over-limit sum still shows as 25,00, but the grade shows - and no grade row is stored.
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "-");
    EXPECT_EQ(cell(TFraKorrektur::kmSumme, 1), "25,00");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=1 AND NGID=" + IntToStr(mit)), 0);
    // 15 of 20 gives grade 3, which is stored.
    TypeIntoCell(grid(), task(1), 1, "15");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "3");
    EXPECT_DOUBLE_EQ(Stored(1, "Wert", mit).toDouble(), 3);

    Restart();
    FraKorrektur->GotoKorrektur(ohne);
    // The plus stored in Flags comes back as 3+ after the restart.
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "3+");
    EXPECT_EQ(cell(task(2), 3), "4,5");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 3), "");
    EXPECT_TRUE(dialogs->Done());
}

// Points typed row by row with Tab: the last student's last task is stored
// as every other cell, and the sum, the grade, the task mean and the counts
// follow it.
TEST_F(CorrectionAidTest, TabStoresTheLastCellAsEveryOtherCell)
{
    const int ngid = AddArbeit("SA 1", 4, Punkte);
    FraKorrektur->GotoKorrektur(ngid);
    ASSERT_EQ(grid().RowCount(), 4);
    // Row 3 starts in task 1; each Tab below moves one task right, and tasks 2 to 4 get 5, 5 and
    // 2.
    TypeOnly(task(1), 3, "5");
    for (const char* points : {"5", "5", "2"}) {
        PressKey(grid().InplaceEditor(), Qt::Key_Tab, "\t");
        // Typing on the grid itself opens a new editor in the cell that Tab moved to.
        PressKey(&grid(), points[0], points);
    }
    ASSERT_EQ(grid().Col(), task(4));
    // Tab in the last task of the last row must end the edit and store the cell like every other
    // one.
    PressKey(grid().InplaceEditor(), Qt::Key_Tab, "\t");
    EXPECT_FALSE(grid().EditorMode());
    EXPECT_EQ(cell(task(4), 3), "2");
    // 5 + 5 + 5 + 2 = 17 of 20 gives grade 2, one student took part, and task 4's mean is 2,00.
    EXPECT_EQ(cell(TFraKorrektur::kmSumme, 3), "17,00");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 3), "2");
    EXPECT_EQ(stat(1), "1");
    EXPECT_EQ(FraKorrektur->sgXTeil->Cells(3, 1), "2,00");
    EXPECT_EQ(Stored(3, "Punkte", ngid).toInt(), 17);
    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(cell(task(4), 3), "2");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 3), "2");
}

TEST_F(CorrectionAidTest, AnotherKeyRecomputesTheGradesOnlyWhenTheTeacherAgrees)
{
    const int ngid = AddArbeit("SA 1", 4, Punkte);
    // Percent of 40: 50, 60, 75, 90 for the grades 5 down to 2.
    const int prozent =
        SaveKey("Prozent", kaProzent, 40, {{50, 5, 0}, {60, 4, 0}, {75, 3, 0}, {90, 2, 0}, {100, 1, 0}});
    FraKorrektur->GotoKorrektur(ngid);
    TypePoints(1, {"5", "5", "5", "2"});  // 17 of 20: grade 2; 42.5 % of 40: grade 5
    ASSERT_EQ(cell(TFraKorrektur::kmNote, 1), "2");
    // The grade's cell object is kept to prove it is the same object after the key change below.
    const TNote* note = dynamic_cast<TNote*>(grid().GetCellObject(TFraKorrektur::kmNote, 1));
    ASSERT_TRUE(note);

    // On No the key, the grade and the stored KeyID all stay as they were.
    dialogs->Answer("Durch das Ändern des Schlüssels werden alle Noten neu berechnet. Weitermachen?", mrNo);
    ChooseKey(prozent);
    EXPECT_EQ(FraKorrektur->cbSchluessel->currentText(), "Punkte20");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "2");
    EXPECT_EQ(Value("SELECT KeyID FROM Notengruppen WHERE NGID=" + IntToStr(ngid)).toInt(), Punkte);

    // The test list is refilled with new copies of the tests while the
    // grades hold the one they had: they follow the new one and stay valid.
    const std::weak_ptr<TNotengruppe> listed = FraKorrektur->GetAktNotengruppe();
    dialogs->Answer("Durch das Ändern des Schlüssels werden alle Noten neu berechnet. Weitermachen?", mrYes);
    ChooseKey(prozent);
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "5");
    EXPECT_DOUBLE_EQ(Stored(1, "Wert", ngid).toDouble(), 5);
    EXPECT_EQ(FraKorrektur->lbDebug2->text(), "Punktemax: 40");
    // The grade is the same object but now belongs to the freshly listed test, whose maximum is
    // 40; the old test object is gone.
    ASSERT_EQ(note, dynamic_cast<TNote*>(grid().GetCellObject(TFraKorrektur::kmNote, 1)));
    EXPECT_TRUE(listed.expired());
    EXPECT_EQ(&const_cast<TNote*>(note)->GetNotengruppe(), FraKorrektur->GetAktNotengruppe().get());
    EXPECT_EQ(const_cast<TNote*>(note)->GetNotengruppe().MaxPunkte, 40);
    // 38 of 40 is 95 %, in the band ending at 100, so grade 1.
    TypeIntoCell(grid(), task(1), 2, "38");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 2), "1");

    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(FraKorrektur->cbSchluessel->currentText(), "Prozent");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "5");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 2), "1");

    // A test without grades takes another key without a question.
    const int leer = AddArbeit("SA 2", 4, Punkte);
    // The test list is read again so the test just added by SQL can be chosen.
    FraKorrektur->acAdjustArbeit->Execute();
    FraKorrektur->SetAktNGID(leer);
    ChooseKey(prozent);
    EXPECT_EQ(Value("SELECT KeyID FROM Notengruppen WHERE NGID=" + IntToStr(leer)).toInt(), prozent);
    // Without a key the combo shows nothing, -1 is stored, and the grade column takes typing
    // again.
    FraKorrektur->acNoKey->Execute();
    EXPECT_EQ(FraKorrektur->cbSchluessel->currentIndex(), -1);
    EXPECT_EQ(Value("SELECT KeyID FROM Notengruppen WHERE NGID=" + IntToStr(leer)).toInt(), -1);
    EXPECT_EQ(grid().FixedCols(), TFraKorrektur::kmNote);
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, AWeightingKeyLaysOutOneColumnPerPartGrade)
{
    // Three parts weighted 1, 1 and 2.
    const int drei = SaveKey("Gewichte", kaGewichtung, 0, {{1, 1, 0}, {1, 2, 0}, {2, 3, 0}});
    const int sechs =
        SaveKey("Sechs", kaGewichtung, 0, {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0}, {1, 5, 0}, {1, 6, 0}});
    const int ngid = AddArbeit("Mündlich", 0);
    FraKorrektur->GotoKorrektur(ngid);
    // A test with no tasks still shows four task columns until a key lays them out.
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 4) << "a test without tasks shows four";
    ChooseKey(drei);
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 3);
    EXPECT_LT(grid().ColWidths(TFraKorrektur::kmSumme), 1);
    EXPECT_GT(grid().ColWidths(TFraKorrektur::kmSchnitt), 1);
    // Weighted: (2 * 1 + 3 * 1 + 4 * 2) / 4 = 13 / 4 = 3,25, shown as both average and grade.
    TypePoints(1, {"2", "3", "4"});
    EXPECT_EQ(cell(TFraKorrektur::kmSchnitt, 1), "3,25");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "3,25");
    TypePoints(2, {"2", "3"});
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 2), "") << "a missing part grade leaves the grade empty";
    // The task-mean table follows the key and shows one column per part.
    EXPECT_EQ(FraKorrektur->sgXTeil->ColCount(), 3);

    // Row 1 holds a grade, so changing the key asks first.
    dialogs->Answer("Durch das Ändern des Schlüssels", mrYes);
    ChooseKey(sechs);
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 6);
    EXPECT_EQ(cell(task(6), 0), "6");
    // Row 1 has three of the six parts, so its grade goes empty like row 2's did.
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "");
    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 6);
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, ANewKeyGoesIntoTheLibraryOnlyOnYesAndTheTestKeepsItsCopyEitherWay)
{
    const int ngid = AddArbeit("SA 1", 2);
    FraKorrektur->GotoKorrektur(ngid);
    const int keys = Count("SELECT COUNT(*) FROM Schluessel");
    // Each call confirms the key form as it is and answers the library question with the given
    // button.
    auto newKey = [&](int answer) {
        dialogs->OnForm("frmSkala", [](TForm& f) { static_cast<TfrmSkala&>(f).btnOK->click(); });
        dialogs->Answer("Neuen Schlüssel als allgemeinen Schlüssel speichern?", answer);
        FraKorrektur->acNewKey->Execute();
    };
    // On No the library count stays, the test keeps its own copy named NEU, and the combo shows
    // nothing because the key is not in the library.
    newKey(mrNo);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schluessel"), keys);
    EXPECT_EQ(KeyInfoName(Value("SELECT KeyInfo FROM Notengruppen WHERE NGID=" + IntToStr(ngid)).toByteArray()), "NEU");
    EXPECT_EQ(FraKorrektur->cbSchluessel->currentIndex(), -1);
    EXPECT_EQ(FraKorrektur->lbDebug->text(), "NGID: " + IntToStr(ngid) + " Key: NEU");

    // On Yes the key is added to the library and the test points at its KeyID, the largest one.
    newKey(mrYes);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schluessel"), keys + 1);
    const int keyID = Count("SELECT MAX(KeyID) FROM Schluessel");
    EXPECT_EQ(FraKorrektur->cbSchluessel->currentText(), "NEU");
    EXPECT_EQ(Value("SELECT KeyID FROM Notengruppen WHERE NGID=" + IntToStr(ngid)).toInt(), keyID);
    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(FraKorrektur->cbSchluessel->currentText(), "NEU");
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + Maxnote) << "one column per row of the new key";
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, TheTestsOwnKeyIsEditedAndTheLibraryAsked)
{
    const int ngid = AddArbeit("SA 1", 4, Punkte);
    FraKorrektur->GotoKorrektur(ngid);
    TypePoints(1, {"5", "5", "5", "2"});
    // The ASSERT inside the lambda only leaves the lambda, not the test.
    auto editThisKey = [&](int answer) {
        dialogs->OnForm("frmSkala", [](TForm& f) {
            auto& e = static_cast<TfrmSkala&>(f);
            e.edBezeichnung->setText("Streng");
            e.btnOK->click();
        });
        dialogs->Answer("Durch das Ändern des Schlüssels", mrYes);
        dialogs->Answer("Geänderten Schlüssel als Standard speichern?", answer);
        FrmMain->popKey->OnPopup();
        ASSERT_TRUE(FraKorrektur->acEditThisKey->Enabled());
        FraKorrektur->acEditThisKey->Execute();
    };
    // On No the library key keeps its name and only the test's copy is renamed.
    editThisKey(mrNo);
    EXPECT_EQ(KeyInfoName(Value("SELECT KeyInfo FROM Schluessel WHERE KeyID=" + IntToStr(Punkte)).toByteArray()),
              "Punkte20");
    EXPECT_EQ(KeyInfoName(Value("SELECT KeyInfo FROM Notengruppen WHERE NGID=" + IntToStr(ngid)).toByteArray()),
              "Streng");
    FrmMain->popKey->OnPopup();
    // After OnPopup refreshes the actions, acBasisKey is offered because the two copies differ.
    EXPECT_TRUE(FraKorrektur->acBasisKey->Enabled()) << "the test's key differs from the library's";
    // On Yes the library key takes the new name, so both copies match again and acBasisKey is off.
    editThisKey(mrYes);
    EXPECT_EQ(KeyInfoName(Value("SELECT KeyInfo FROM Schluessel WHERE KeyID=" + IntToStr(Punkte)).toByteArray()),
              "Streng");
    EXPECT_EQ(FraKorrektur->cbSchluessel->currentText(), "Streng");
    FrmMain->popKey->OnPopup();
    EXPECT_FALSE(FraKorrektur->acBasisKey->Enabled());
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, ATestIsDeletedWithItsGradesOnlyOnYes)
{
    const int ngid = AddArbeit("SA 1", 2, Punkte);
    const int other = AddArbeit("SA 0", 2, 0, EncodeDate(2009, 11, 1));
    FraKorrektur->GotoKorrektur(ngid);
    TypePoints(1, {"5", "5"});
    // The question names the test with its title and date.
    const QString frage = "Arbeit \"SA 1\" vom 20.02.2010 und alle zugehörigen Noten löschen?";
    // On No the test, its selection and its one grade stay.
    dialogs->Answer(frage, mrNo);
    FraKorrektur->acDelArbeit->Execute();
    EXPECT_EQ(dialogs->Shown.last(), frage);
    EXPECT_EQ(FraKorrektur->GetAktNGID(), ngid);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE NGID=" + IntToStr(ngid)), 1);

    // On Yes the test and its grades go, no test is chosen, and the frame is read-only until
    // another test is chosen.
    dialogs->Answer(frage, mrYes);
    FraKorrektur->acDelArbeit->Execute();
    EXPECT_EQ(FraKorrektur->GetAktNGID(), -1);
    EXPECT_EQ(ComboItems(FraKorrektur->cbArbeit), QStringList{"SA 0"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE NGID=" + IntToStr(ngid)), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Notengruppen WHERE NGID=" + IntToStr(ngid)), 0);
    EXPECT_EQ(cell(task(1), 1), "");
    EXPECT_FALSE(FraKorrektur->cbSchluessel->isEnabled());
    EXPECT_FALSE(grid().Options() & goEditing);
    EXPECT_EQ(FraKorrektur->lbDebug->text(), "");
    FraKorrektur->SetAktNGID(other);
    EXPECT_TRUE(grid().Options() & goEditing);
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, ANewTestIsChosenWithEmptyRowsAndAnEditedOneStaysChosen)
{
    const int ngid = AddArbeit("SA 1", 2);
    FraKorrektur->GotoKorrektur(ngid);
    TypePoints(1, {"3", "4"});
    dialogs->OnForm("FrmNeueArbeit", [](TForm& f) {
        auto& d = static_cast<TFrmNeueArbeit&>(f);
        d.cbBezNeu->setEditText("SA 2");
        d.btnOK->click();
    });
    // The new test is chosen at once, with empty rows and the default four task columns.
    FraKorrektur->btnNeu->click();
    const int neu = Count("SELECT MAX(NGID) FROM Notengruppen");
    ASSERT_NE(neu, ngid);
    EXPECT_EQ(FraKorrektur->GetAktNGID(), neu);
    EXPECT_EQ(FraKorrektur->cbArbeit->currentText(), "SA 2");
    EXPECT_EQ(cell(task(1), 1), "");
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 4);

    // Cancel changes nothing; OK keeps the edited test chosen with its grades.
    FraKorrektur->SetAktNGID(ngid);
    // Cancel in the test dialog keeps the test that was chosen.
    dialogs->OnForm("FrmNeueArbeit", [](TForm& f) { static_cast<TFrmNeueArbeit&>(f).btnCancel->click(); });
    FraKorrektur->acNeueArbeit->Execute();
    EXPECT_EQ(FraKorrektur->GetAktNGID(), ngid);
    // Editing opens the dialog with the current title, and after OK the test stays chosen with its
    // points.
    dialogs->OnForm("FrmNeueArbeit", [](TForm& f) {
        auto& d = static_cast<TFrmNeueArbeit&>(f);
        EXPECT_EQ(d.cbBezNeu->currentText(), "SA 1");
        d.cbBezNeu->setEditText("SA 1 (Nachtrag)");
        d.btnOK->click();
    });
    FraKorrektur->acEditArbeit->Execute();
    EXPECT_EQ(FraKorrektur->GetAktNGID(), ngid);
    EXPECT_EQ(FraKorrektur->cbArbeit->currentText(), "SA 1 (Nachtrag)");
    EXPECT_EQ(cell(task(2), 1), "4");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Notengruppen WHERE NGFlags >= 65536"), 2);
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, TaskColumnsTheirMaximumPointsAndAGradeDeleted)
{
    const int ngid = AddArbeit("SA 1", 0);
    FraKorrektur->GotoKorrektur(ngid);
    // Adding a task to the four default columns makes a fifth, headed 5.
    FraKorrektur->acAddCol->Execute();
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 5);
    EXPECT_EQ(cell(task(5), 0), "5");
    TypeIntoCell(grid(), task(5), 2, "1");
    // Task 5 holds an entry in row 2, so removing the column is refused.
    FraKorrektur->acDelCol->Execute();
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 5) << "a task with an entry stays";

    dialogs->OnForm("FrmPunkte", [](TForm& f) {
        auto& p = static_cast<TFrmPunkte&>(f);
        // One header row plus a row for each of the five tasks.
        EXPECT_EQ(p.gridPunkte->RowCount(), 6);
        TypeIntoCell(*p.gridPunkte, 1, 1, "8");
        TypeIntoCell(*p.gridPunkte, 1, 5, "3");
        p.btnOK->click();
    });
    FraKorrektur->acPunkte->Execute();
    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 5);
    const auto arbeit = FraKorrektur->GetAktNotengruppe();
    EXPECT_EQ(arbeit->GetAufgabenPunkte(1), 8);
    // Task 2's row was left empty in the form and reads back as 0.
    EXPECT_EQ(arbeit->GetAufgabenPunkte(2), 0) << "an empty row counts as no points";
    EXPECT_EQ(arbeit->GetAufgabenPunkte(5), 3);

    // The grade of a row goes with its points, on Yes.
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 2, "2");
    grid().SetRow(2);
    // On No the row keeps its points.
    dialogs->Answer("Note und Teilnoten löschen für Berger Ben (2)", mrNo);
    FraKorrektur->acDelXNote->Execute();
    EXPECT_EQ(cell(task(5), 2), "1");
    // On Yes the points and the grade are removed; the row is kept with nfLeer and empty
    // Teilnoten.
    dialogs->Answer("Note und Teilnoten löschen für Berger Ben (2)", mrYes);
    FraKorrektur->acDelXNote->Execute();
    EXPECT_EQ(cell(task(5), 2), "");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 2), "");
    EXPECT_EQ(Stored(2, "Flags", ngid).toInt() & nfLeer, nfLeer);
    EXPECT_EQ(Stored(2, "Teilnoten", ngid).toByteArray().size(), 0);
    // With task 5 empty again, the column can now be removed, and that stays after the restart.
    FraKorrektur->acDelCol->Execute();
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 4);
    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(grid().ColCount(), TFraKorrektur::kmAufgabe1 + 4);
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, TheStatisticsCountGradesIntoTheirBuckets)
{
    const int ngid = AddArbeit("SA 1", 2);
    FraKorrektur->GotoKorrektur(ngid);
    // With no grade the mean shows * and all three students count as absent.
    EXPECT_EQ(stat(2), "*") << "nobody graded";
    EXPECT_EQ(stat(0), "3");
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 1, "2,5");
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 2, "2,51");
    TypeIntoCell(grid(), task(1), 1, "3");
    TypeIntoCell(grid(), task(1), 2, "4");
    // 9 in row 3 has no grade, so the row stays absent and the task 1 mean is only (3 + 4) / 2 =
    // 3,50.
    TypeIntoCell(grid(), task(1), 3, "9");  // a row without a grade is absent
    EXPECT_EQ(stat(0), "1");
    EXPECT_EQ(stat(1), "2");
    EXPECT_EQ(stat(3 + 1), "1") << "2.5 counts as a 2";
    EXPECT_EQ(stat(3 + 2), "1") << "2.51 counts as a 3";
    EXPECT_EQ(FraKorrektur->sgXTeil->Cells(0, 1), "3,50");
    // Nobody has points in task 2, so its mean stays empty.
    EXPECT_EQ(FraKorrektur->sgXTeil->Cells(1, 1), "");
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, AReformedClassCountsPointsFromZeroToFifteen)
{
    // A reformed class grades with points from 0 to 15.
    dmMain->SetReformiert(true);
    const int ngid = AddArbeit("Klausur", 2);
    FraKorrektur->GotoKorrektur(ngid);
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 1, "0");
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 2, "15");
    TypeIntoCell(grid(), task(1), 2, "7");
    TypeIntoCell(grid(), task(2), 2, "8");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "0") << "no points are a grade";
    // 7 and 8 average 7,5, which the column shows as 8.
    EXPECT_EQ(cell(TFraKorrektur::kmSchnitt, 2), "8");
    // Three leading columns plus 16 buckets for 0 to 15 make 19.
    EXPECT_EQ(FraKorrektur->sgXStat->ColCount(), 19);
    EXPECT_EQ(FraKorrektur->sgXStat->Cells(3, 0), "0");
    EXPECT_EQ(FraKorrektur->sgXStat->Cells(18, 0), "15");
    // Grades 0 and 15 give a mean of 7,50 and one count each in the first and last buckets.
    EXPECT_EQ((QStringList{stat(0), stat(1), stat(2), stat(3), stat(18)}), (QStringList{"1", "2", "7,50", "1", "1"}));
    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "0");
    EXPECT_EQ(stat(1), "2");
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, TheRemarkColumnIsShownOrHiddenAcrossARestart)
{
    const int ngid = AddArbeit("SA 1", 2);
    FraKorrektur->GotoKorrektur(ngid);
    ASSERT_GT(grid().ColWidths(TFraKorrektur::kmAnm), 1);
    // Remark and sum are hidden; the popup then updates the checks, and the average stays shown
    // since this test has no key.
    FraKorrektur->acShowHideAnm->Execute();
    FraKorrektur->acShowHideSumme->Execute();
    FrmMain->popMatrix->OnPopup();
    EXPECT_FALSE(FraKorrektur->acShowHideAnm->Checked());
    EXPECT_FALSE(FraKorrektur->acShowHideSumme->Checked());
    EXPECT_TRUE(FraKorrektur->acShowHideSchnitt->Checked());
    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_LT(grid().ColWidths(TFraKorrektur::kmAnm), 1);
    FraKorrektur->acShowHideAnm->Execute();
    // Shown again, the remark column gets five number widths.
    EXPECT_EQ(grid().ColWidths(TFraKorrektur::kmAnm), 5 * NumColWidth);
}

TEST_F(CorrectionAidTest, TheMenuChecksSayWhichColumnsAreShownAlsoWhenChosenFromTheMenuBar)
{
    const int ngid = AddArbeit("SA 1", 2, Punkte);
    FraKorrektur->GotoKorrektur(ngid);
    // A points key shows the sum and hides the average; nothing was opened.
    EXPECT_TRUE(FraKorrektur->acShowHideSumme->isChecked());
    EXPECT_FALSE(FraKorrektur->acShowHideSchnitt->isChecked());
    EXPECT_TRUE(FraKorrektur->acShowHideAnm->isChecked());
    // Chosen from the menu bar, the item toggles its own check first.
    for (TAction* item :
         {FraKorrektur->acShowHideSumme, FraKorrektur->acShowHideSchnitt, FraKorrektur->acShowHideAnm}) {
        const bool shown = item->isChecked();
        item->trigger();
        EXPECT_EQ(item->isChecked(), !shown) << item->objectName().toStdString();
    }
    EXPECT_LT(grid().ColWidths(TFraKorrektur::kmSumme), 1);
    EXPECT_GT(grid().ColWidths(TFraKorrektur::kmSchnitt), 1);
    EXPECT_LT(grid().ColWidths(TFraKorrektur::kmAnm), 1);
    FraKorrektur->acNoKey->Execute();
    EXPECT_TRUE(FraKorrektur->acShowHideSumme->isChecked()) << "without a key both columns show";
    EXPECT_TRUE(FraKorrektur->acShowHideSchnitt->isChecked());
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, ADeletedGradeStaysDeletedWhenShownRecomputedOrSavedUntilItsPointsAreTyped)
{
    const int ngid = AddArbeit("SA 1", 4, Punkte);
    const int prozent =
        SaveKey("Prozent", kaProzent, 20, {{50, 5, 0}, {60, 4, 0}, {75, 3, 0}, {90, 2, 0}, {100, 1, 0}});
    FraKorrektur->GotoKorrektur(ngid);
    TypePoints(1, {"5", "5", "5", "5"});
    TypePoints(2, {"4", "4", "4", "4"});
    // The first row is marked deleted behind the frame's back, then shown with the deleted rows
    // included.
    Sql("UPDATE Noten SET Deleted=TRUE WHERE SID=1");
    auto showDeleted = [] { return FrmMain->tsNoten->findChild<QCheckBox*>("cbShowDeleted"); };
    showDeleted()->setChecked(true);
    auto deleted = [&] { return Stored(1, "Deleted", ngid).toInt() != 0; };

    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(cell(task(1), 1), "5") << "the deleted grade's points show";
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "");
    // Rows 1 and 3 count as absent and only row 2 as taking part.
    EXPECT_EQ((QStringList{stat(0), stat(1)}), (QStringList{"2", "1"})) << "it counts nowhere";
    // A new key recomputes and stores every row; a remark stores the row.
    dialogs->Answer("Durch das Ändern des Schlüssels", mrYes);
    // The new key recomputes and stores each row, yet row 1 must keep its deleted mark.
    ChooseKey(prozent);
    EXPECT_TRUE(deleted());
    TypeIntoCell(grid(), TFraKorrektur::kmAnm, 1, "nachgeschrieben");
    EXPECT_TRUE(deleted());
    EXPECT_EQ(Stored(1, "Anm1", ngid).toString(), "nachgeschrieben");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "");
    EXPECT_EQ(stat(1), "1");

    Restart();
    showDeleted()->setChecked(true);
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "");
    EXPECT_EQ(stat(1), "1");
    EXPECT_TRUE(deleted());
    // Typing its points brings it back on purpose.
    TypeIntoCell(grid(), task(4), 1, "4");
    EXPECT_FALSE(deleted());
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "1");
    EXPECT_EQ(stat(1), "2");
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, ARemarkForAStudentWithoutAGradeIsStoredAndStaysAfterARestart)
{
    const int ngid = AddArbeit("SA 1", 2);
    FraKorrektur->GotoKorrektur(ngid);
    // The third row has no grade; the remark alone is stored.
    TypeIntoCell(grid(), TFraKorrektur::kmAnm, 3, "krank");
    EXPECT_EQ(Stored(3, "Anm1", ngid).toString(), "krank");
    EXPECT_EQ(stat(0), "3") << "a remark is no grade";
    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    EXPECT_EQ(cell(TFraKorrektur::kmAnm, 3), "krank");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 3), "");
    EXPECT_EQ(stat(0), "3");
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, ARefusedGradeLeavesTheStoredOneShownAndCounted)
{
    const int ngid = AddArbeit("SA 1", 2);
    FraKorrektur->GotoKorrektur(ngid);
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 1, "3");
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 2, "2");
    dialogs->Answer("Notenwert/Punktezahl ungültig.", mrOk);
    // 7 and 9 are refused: row 1 keeps its 3, row 3 gets nothing stored, and the mean stays (3 +
    // 2) / 2 = 2,50.
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 1, "7");
    dialogs->Answer("Notenwert/Punktezahl ungültig.", mrOk);
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 3, "9");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), "3");
    EXPECT_EQ(cell(TFraKorrektur::kmNote, 3), "");
    EXPECT_EQ((QStringList{stat(0), stat(1), stat(2)}), (QStringList{"1", "2", "2,50"}));
    EXPECT_DOUBLE_EQ(Stored(1, "Wert", ngid).toDouble(), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=3"), 0);
    // A new valid grade still takes: (4 + 2) / 2 = 3,00.
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 1, "4");
    EXPECT_EQ(stat(2), "3,00") << "the grade takes typing again";
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, PointsBeyondWhatAGradeHoldsShowNothingAndCountNowhere)
{
    const int ngid = AddArbeit("SA 1", 2);
    FraKorrektur->GotoKorrektur(ngid);
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 1, "2");
    TypePoints(1, {"3", "4"});
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 2, "3");
    // Each value is outside what a task holds; the sum goes empty and neither the task mean nor
    // the grade mean moves.
    for (const char* punkte : {"1e20", "40000", "-3"}) {
        dialogs->Answer("Notenwert/Punktezahl ungültig.", mrOk);
        TypeIntoCell(grid(), task(1), 2, punkte);
        EXPECT_EQ(cell(TFraKorrektur::kmSumme, 2), "") << punkte;
        EXPECT_EQ(FraKorrektur->sgXTeil->Cells(0, 1), "3,00") << punkte;
        EXPECT_EQ(stat(2), "2,50") << punkte;
    }
    EXPECT_EQ(Stored(2, "Teilnoten", ngid).toByteArray().size(), 0);

    // A damaged stored figure: task 1 holds 1e20, task 2 holds 2.
    QByteArray teilnoten(16, '\0');
    const float werte[] = {1e20f, 2.0f};
    std::memcpy(teilnoten.data(), &werte[0], 4);
    std::memcpy(teilnoten.data() + 8, &werte[1], 4);
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(
        "INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Teilnoten, Deleted) "
        "VALUES (3, :N, 0, 4, 0, :T, FALSE)");
    q.Parameters.ParamByName("N")->Value = ngid;
    q.Parameters.ParamByName("T")->Value = teilnoten;
    q.ExecSQL();
    Restart();
    FraKorrektur->GotoKorrektur(ngid);
    // The out-of-range value is shown empty and left out of the sum, which is 2,00.
    EXPECT_EQ(cell(task(1), 3), "");
    EXPECT_EQ(cell(task(2), 3), "2");
    EXPECT_EQ(cell(TFraKorrektur::kmSumme, 3), "2,00");
    // Task 1's mean stays 3,00, task 2's is (4 + 2) / 2 = 3,00, and the grades 2, 3 and 4 average
    // 3,00.
    EXPECT_EQ(FraKorrektur->sgXTeil->Cells(0, 1), "3,00");
    EXPECT_EQ(FraKorrektur->sgXTeil->Cells(1, 1), "3,00");
    EXPECT_EQ(stat(2), "3,00");
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, PrintAndPreviewGoToThePrintCentre)
{
    const int ngid = AddArbeit("SA 1", 2);
    FraKorrektur->GotoKorrektur(ngid);
    // One simulated printer takes the jobs instead of a real one.
    SimulatePrinters(QStringList{"Laser"}, Dir());
    Printer()->SetPrinterIndex(0);
    // The preview is closed with Cancel, so it must not print anything.
    dialogs->OnForm("FrmPrev", [](TForm& f) { f.SetModalResult(mrCancel); });
    FraKorrektur->acPrevKorr->Execute();
    const bool printedFromPreview = !SimulatedJobs().empty();
    FraKorrektur->acPrintKorr->Execute();
    const std::vector<TPrintJob> jobs = SimulatedJobs();
    // The simulation is ended before the checks, so a failing ASSERT cannot leave it running.
    SimulatePrinters(std::nullopt);
    EXPECT_FALSE(printedFromPreview);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Title, "QM Korrekturhilfe-Notenübersicht");
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(CorrectionAidTest, PointsARemarkOrAGradeTypedAndNotConfirmedAreStoredOrReportedWhenTheProgramIsClosed)
{
    const int mit = AddArbeit("SA 1", 2, Punkte);
    const int ohne = AddArbeit("Test ohne Schlüssel", 2);
    FrmMain->Show();
    FraKorrektur->GotoKorrektur(mit);
    // Typed without ending the edit; closing must still store it, and 15 of 20 reads back as grade
    // 3.
    TypeOnly(task(1), 1, "15");
    FrmMain->close();
    ASSERT_TRUE(Application->Terminated);
    Restart();
    FraKorrektur->GotoKorrektur(mit);
    TypeOnly(TFraKorrektur::kmAnm, 1, "krank");
    FrmMain->acClose->Execute();
    ASSERT_TRUE(Application->Terminated);
    Restart();
    EXPECT_DOUBLE_EQ(Stored(1, "Wert", mit).toDouble(), 3);
    EXPECT_EQ(Stored(1, "Anm1", mit).toString(), "krank");
    FraKorrektur->GotoKorrektur(mit);
    EXPECT_EQ(cell(task(1), 1), "15");

    // A grade that is no grade keeps the program open with its message.
    FraKorrektur->GotoKorrektur(ohne);
    // An invalid grade left in the editor shows its message on close and stops the program from
    // ending, with nothing stored.
    TypeOnly(TFraKorrektur::kmNote, 2, "gut");
    dialogs->Answer("'gut' ist kein gültiger Gleitkommawert.", mrOk);
    FrmMain->acClose->Execute();
    EXPECT_FALSE(Application->Terminated);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE NGID=" + IntToStr(ohne)), 0);
    EXPECT_TRUE(dialogs->Done());
}

}  // namespace
