/*
 * Drives the lesson-planning window the way a teacher does: making topics and units, assigning
 * units to lessons, shifting and reordering them, deleting, editing, filtering and showing long
 * texts shortened. Every test runs on the fixture's database, which holds three single lessons L1
 * to L3 and a series row that begins on L1's day. Dialogs and editor forms are scripted through
 * dialogs before the action that opens them is executed. Results are checked in two places: in the
 * datasets of dmUPL, and directly in the database through Count, Value and unitsOf.
 */
#include "calendar/uDmQuilmar.h"
#include "planning/PlanningFixture.h"
#include "platform/ComCtrls.h"
#include "printing/uFrmPrinter.h"

#include <QComboBox>
#include <QLabel>
#include <sqlite3.h>

namespace {

// Adds nothing to PlanningTest, so every test here starts from the fixture's database with 4a and
// German current and the planning window open.
class LessonPlanningTest : public PlanningTest {};

}  // namespace

TEST_F(LessonPlanningTest, ATopicWithUnitsAssignedToALessonSurvivesARestart)
{
    addThema("Märchen", 4);
    EXPECT_EQ(Value("SELECT Titel FROM Themen").toString(), "Märchen");
    // The topic is filed under the subject made current by selectClassAndSubject, so its FID
    // equals the German subject's PID.
    EXPECT_EQ(Count("SELECT FID FROM Themen"), deutsch);  // the current subject
    const int a = addDoc("Rotkäppchen lesen");
    const int b = addDoc("Bilder malen");
    // Positions R are counted per topic: the first unit added gets 1 and the second gets 2.
    EXPECT_EQ(Count(QString("SELECT R FROM Dokumente WHERE DocID=%1").arg(a)), 1);
    EXPECT_EQ(Count(QString("SELECT R FROM Dokumente WHERE DocID=%1").arg(b)), 2);
    EXPECT_EQ(dmUPL->ADOThDocs.RecordCount(), 2);
    // The dataset stands on the unit added last, and its description joins the topic title and the
    // unit text after a leading space.
    EXPECT_EQ(dmUPL->ADOThDocs.FieldByName("Beschreibung")->AsString(), " Märchen/Bilder malen");

    assign(a, L1);
    assign(b, L1);
    EXPECT_EQ(unitsOf(L1), (QStringList{"Rotkäppchen lesen", "Bilder malen"}));
    // UPL keeps its own positions per lesson, separate from the topic's positions in Dokumente.
    EXPECT_EQ(Count(QString("SELECT R FROM UPL WHERE DocID=%1").arg(a)), 1);
    EXPECT_EQ(Count(QString("SELECT R FROM UPL WHERE DocID=%1").arg(b)), 2);
    EXPECT_EQ(dmUPL->ADQUPL.RecordCount(), 2);
    EXPECT_EQ(dmUPL->ADQUPL.FieldByName("Titel")->AsString(), "Märchen");
    // The record count label only changes after queued events have run.
    ProcessPendingMessages();
    EXPECT_EQ(frmUPL->lbRecCnt->text(), "2");

    // A restart shows that the assignments live in the database and not only in open datasets; the
    // window is then set to the same class and subject that SetUp chooses.
    StopProgram();
    StartProgram();
    selectClassAndSubject();
    EXPECT_EQ(unitsOf(L1), (QStringList{"Rotkäppchen lesen", "Bilder malen"}));
    // ADQUPL follows the current lesson, so L1 has to be current before its two units are counted.
    ASSERT_TRUE(dmUPL->ADQTermine.Locate("TID", L1));
    EXPECT_EQ(dmUPL->ADQUPL.RecordCount(), 2);
    EXPECT_EQ(dmUPL->ADOThemen.FieldByName("Fach")->AsString(), "Deutsch");
}

TEST_F(LessonPlanningTest, TheLessonListHidesTheSeriesRowAndNamesEachLesson)
{
    // Only the three single lessons are listed; the series row made with tfSerie is left out, even
    // though it starts on L1's day.
    EXPECT_EQ(dmUPL->ADQTermine.RecordCount(), 3);
    EXPECT_FALSE(dmUPL->ADQTermine.Locate("TID", serie));
    dmUPL->ADQTermine.First();
    // The first lesson appears with the weekday, a two-digit year and the 08:00 to 08:45 times
    // that lesson() gives every row.
    EXPECT_EQ(dmUPL->ADQTermine.FieldByName("TerminText")->AsString(), "Mo.,  02.11.09,  08:00 - 08:45");
    EXPECT_EQ(frmUPL->lbTermine->text(), "Termine (3)");
}

TEST_F(LessonPlanningTest, AssigningAUnitASecondTimeAsksFirst)
{
    addThema("Märchen");
    const int a = addDoc("Rotkäppchen");
    assign(a, L1);
    // The answer is registered before the action runs; with No, the second assignment is dropped
    // and UPL keeps one row.
    dialogs->Answer("Einheit ist bereits diesem Termin zugeordnet. Noch einmal zuordnen?", mrNo);
    assign(a, L1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM UPL"), 1);
    // Only part of the question is given here, and it still has to match the dialog that appears.
    dialogs->Answer("Noch einmal zuordnen?", mrYes);
    assign(a, L1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM UPL"), 2);
    // The repeated assignment becomes a second row at the next position, R=2, instead of sharing
    // position 1.
    EXPECT_EQ(Count("SELECT MAX(R) FROM UPL"), 2);
}

// Units A, B, C on the lessons L1, L2, L3; the series row that begins with
// L1 never takes part.
TEST_F(LessonPlanningTest, ShiftingMovesUnitsAlongTheVisibleLessonsOnly)
{
    addThema("Märchen");
    const int a = addDoc("A"), b = addDoc("B"), c = addDoc("C");
    assign(a, L1);
    assign(b, L2);
    assign(c, L3);
    struct Case {
        bool later;
        QStringList l1, l2, l3;
    };
    // Each case gives the expected units of L1, L2 and L3 after a shift from L1. Later: A goes to
    // L2 and B to L3, and C stays on L3 behind B because no lesson follows it. Earlier: B is
    // pulled onto L1 behind A and C onto L2, so L3 ends up empty.
    for (const Case& k : {Case{true, {}, {"A"}, {"B", "C"}}, Case{false, {"A", "B"}, {"C"}, {}}}) {
        SCOPED_TRACE(k.later ? "later" : "earlier");
        // Every case starts again from A, B and C on L1, L2 and L3.
        dmMain->ADOConn.Execute("DELETE FROM UPL");
        assign(a, L1);
        assign(b, L2);
        assign(c, L3);
        // The shift starts at the current lesson.
        ASSERT_TRUE(dmUPL->ADQTermine.Locate("TID", L1));
        dialogs->Answer(
            k.later ? "um einen Termin nach hinten verschieben?" : "um einen Termin nach vorne verschieben?", mrYes);
        (k.later ? dmUPL->acDocsPlus : dmUPL->acDocsMinus)->Execute();
        EXPECT_EQ(unitsOf(L1), k.l1);
        EXPECT_EQ(unitsOf(L2), k.l2);
        EXPECT_EQ(unitsOf(L3), k.l3);
        // In both directions the series row receives nothing.
        EXPECT_EQ(unitsOf(serie), QStringList{});
        EXPECT_EQ(Count("SELECT COUNT(*) FROM UPL"), 3);  // nothing lost
    }
    // From the last lesson there is nothing to shift; No changes nothing.
    ASSERT_TRUE(dmUPL->ADQTermine.Locate("TID", L3));
    // After the earlier case L3 is empty. Shifting later from the last lesson and answering No to
    // an earlier shift both leave it empty.
    dialogs->Answer("nach hinten verschieben?", mrYes);
    dmUPL->acDocsPlus->Execute();
    dialogs->Answer("nach vorne verschieben?", mrNo);
    dmUPL->acDocsMinus->Execute();
    EXPECT_EQ(unitsOf(L3), QStringList{});
}

TEST_F(LessonPlanningTest, ShiftingFromTheSecondPeriodOfADoubleLessonLeavesTheFirstAlone)
{
    // The second period of the double lesson on 9 November, 08:50.
    const int L2b = lesson(EncodeDate(2009, 11, 9));
    // The second Monday gets another lesson, made to stand as the second period of a double
    // lesson.
    dmMain->ADOConn.Execute(
        QString("UPDATE Termine SET Beginn=Beginn+50/1440, Ende=Ende+50/1440 WHERE TID=%1").arg(L2b));
    // Reopening lets the lesson list pick up the row added after the window was shown.
    dmUPL->ADQTermine.Close();
    dmUPL->ADQTermine.Open();
    addThema("Märchen");
    const int a = addDoc("A"), b = addDoc("B"), b2 = addDoc("B2"), c = addDoc("C");
    struct Case {
        bool later;
        QStringList l1, l2, l2b, l3;
    };
    // Later from L2b: only B2 moves, onto L3 ahead of C. Earlier from L2b: C is pulled onto L2b
    // behind B2. In both cases L1 and L2, the first period, stay as they were.
    for (const Case& k : {Case{true, {"A"}, {"B"}, {}, {"B2", "C"}}, Case{false, {"A"}, {"B"}, {"B2", "C"}, {}}}) {
        SCOPED_TRACE(k.later ? "later" : "earlier");
        dmMain->ADOConn.Execute("DELETE FROM UPL");
        assign(a, L1);
        assign(b, L2);
        assign(b2, L2b);
        assign(c, L3);
        ASSERT_TRUE(dmUPL->ADQTermine.Locate("TID", L2b));
        dialogs->Answer(k.later ? "nach hinten verschieben?" : "nach vorne verschieben?", mrYes);
        (k.later ? dmUPL->acDocsPlus : dmUPL->acDocsMinus)->Execute();
        EXPECT_EQ(unitsOf(L1), k.l1);
        EXPECT_EQ(unitsOf(L2), k.l2);
        EXPECT_EQ(unitsOf(L2b), k.l2b);
        EXPECT_EQ(unitsOf(L3), k.l3);
    }
}

TEST_F(LessonPlanningTest, AShiftThatFailsHalfwayLeavesEveryUnitWhereItWas)
{
    addThema("Märchen");
    const int a = addDoc("A"), b = addDoc("B"), c = addDoc("C");
    assign(a, L1);
    assign(b, L2);
    assign(c, L3);
    // The second step of the chain (L1's units onto L2) is refused.
    const QString trigger = QString(
                                "CREATE TRIGGER refuse BEFORE UPDATE OF TID ON UPL WHEN NEW.TID=%1 "
                                "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END")
                                .arg(L2);
    // The trigger is created on the program's own SQLite connection, so the shift's updates run
    // into it.
    ASSERT_EQ(sqlite3_exec(dmMain->ADOConn.Handle(), trigger.toUtf8().constData(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(dmUPL->ADQTermine.Locate("TID", L1));
    // The answers are chained: Yes to the shift question, then OK to the error message that
    // carries the trigger's text.
    dialogs->Answer("nach hinten verschieben?", mrYes).Answer("abgelehnt", mrOk);
    dmUPL->acDocsPlus->Execute();
    // B's move onto L3, already done before the refusal, must be undone as well, so all three
    // units end where they started.
    EXPECT_EQ(unitsOf(L1), QStringList{"A"});
    EXPECT_EQ(unitsOf(L2), QStringList{"B"});
    EXPECT_EQ(unitsOf(L3), QStringList{"C"});
}

TEST_F(LessonPlanningTest, OrderingUnitsOfATopic)
{
    addThema("Märchen");
    const int a = addDoc("A"), b = addDoc("B"), c = addDoc("C");
    // Reads the topic's units in dataset order, which is the order of their positions.
    auto order = [&] {
        QStringList out;
        for (dmUPL->ADOThDocs.First(); !dmUPL->ADOThDocs.Eof(); dmUPL->ADOThDocs.Next())
            out << dmUPL->ADOThDocs.FieldByName("Inhalt")->AsString();
        return out;
    };
    // The first unit cannot move forward, the last not back.
    dmUPL->ADOThDocs.First();
    // Plus moves the current unit one place forward, so on the first unit, A, it changes nothing.
    dmUPL->acRDocsPlus->Execute();
    EXPECT_EQ(order(), (QStringList{"A", "B", "C"}));
    ASSERT_TRUE(dmUPL->ADOThDocs.Locate("DocID", c));
    dmUPL->acRDocsPlus->Execute();
    EXPECT_EQ(order(), (QStringList{"A", "C", "B"}));
    ASSERT_TRUE(dmUPL->ADOThDocs.Locate("DocID", a));
    dmUPL->acRDocsMinus->Execute();
    EXPECT_EQ(order(), (QStringList{"C", "A", "B"}));
    // Equal positions: the unit moved forward comes first, the rest move back.
    dmMain->ADOConn.Execute(QString("UPDATE Dokumente SET R=2 WHERE DocID IN (%1, %2)").arg(a).arg(b));
    dmUPL->ADOThDocs.Refresh();
    ASSERT_TRUE(dmUPL->ADOThDocs.Locate("DocID", b));
    // With A and B both at 2, moving B forward leaves B at 2 and pushes A to 3 instead of swapping
    // them.
    dmUPL->acRDocsPlus->Execute();
    EXPECT_EQ(Count(QString("SELECT R FROM Dokumente WHERE DocID=%1").arg(b)), 2);
    EXPECT_EQ(Count(QString("SELECT R FROM Dokumente WHERE DocID=%1").arg(a)), 3);
}

TEST_F(LessonPlanningTest, OrderingUnitsOfALesson)
{
    addThema("Märchen");
    const int a = addDoc("A"), b = addDoc("B");
    assign(a, L1);
    assign(b, L1);
    dmUPL->ADQUPL.First();
    // On the lesson's first unit, A, Plus does nothing and Minus moves A behind B.
    dmUPL->acRPlus->Execute();
    EXPECT_EQ(unitsOf(L1), (QStringList{"A", "B"}));
    dmUPL->acRMinus->Execute();
    EXPECT_EQ(unitsOf(L1), (QStringList{"B", "A"}));
    // The last unit, now A, cannot move further back.
    dmUPL->ADQUPL.Last();
    dmUPL->acRMinus->Execute();
    EXPECT_EQ(unitsOf(L1), (QStringList{"B", "A"}));
    dmUPL->ADQUPL.First();
    // Only the assignment of the current first unit, B, is removed; A stays on L1.
    dmUPL->acDisconnectDoc->Execute();
    EXPECT_EQ(unitsOf(L1), QStringList{"A"});
}

TEST_F(LessonPlanningTest, DeletingATopicOrAUnitTakesItsAssignmentsAlong)
{
    addThema("Märchen");
    const int a = addDoc("A"), b = addDoc("B");
    // A second topic whose unit C sits on L2 shows that deleting the first topic leaves other
    // topics' assignments alone.
    addThema("Gedichte");
    const int c = addDoc("C");
    assign(c, L2);
    // Märchen is made current again so its units A and B are in ADOThDocs for assign and deletion.
    ASSERT_TRUE(dmUPL->ADOThemen.Locate("Titel", "Märchen"));
    assign(a, L1);
    assign(b, L1);
    ASSERT_TRUE(dmUPL->ADOThDocs.Locate("DocID", a));
    dialogs->Answer("Einheit mit allen Verknüpfungen löschen?", mrNo);
    dmUPL->acDelDoc->Execute();
    EXPECT_EQ(unitsOf(L1), (QStringList{"A", "B"}));
    dialogs->Answer("Einheit mit allen Verknüpfungen löschen?", mrYes);
    dmUPL->acDelDoc->Execute();
    EXPECT_EQ(unitsOf(L1), QStringList{"B"});
    // Yes removes the unit row itself as well as its assignment.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Dokumente WHERE DocID=%1").arg(a)), 0);

    dialogs->Answer("Thema mit allen Verknüpfungen löschen?", mrYes);
    // Märchen is still current, so it goes together with its remaining unit B and B's assignment
    // on L1; Gedichte and C remain.
    dmUPL->acDelThema->Execute();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Themen"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Dokumente"), 1);
    EXPECT_EQ(unitsOf(L1), QStringList{});
    EXPECT_EQ(unitsOf(L2), QStringList{"C"});
}

TEST_F(LessonPlanningTest, TheUnitEditorOnAVanishedUnitSaysSoAndClosesWithCancel)
{
    addThema("Märchen");
    const int a = addDoc("A");
    const int b = addDoc("B");
    assign(a, L1);
    dmUPL->ADQUPL.First();
    // The unit of the current assignment is deleted in the database while the datasets still show
    // it.
    dmMain->ADOConn.Execute(QString("DELETE FROM Dokumente WHERE DocID=%1").arg(a));
    // The editor ends without the OK button being of any use.
    dialogs->Answer("gibt es nicht mehr", mrOk).OnForm("FrmEditDoc", [](TForm&) {});
    dmUPL->acEditDoc2->Execute();
    EXPECT_EQ(FrmEditDoc->ModalResult(), mrCancel);
    // Unit B's text is unchanged, so the editor did not write onto another row in place of the
    // vanished one.
    EXPECT_EQ(Value(QString("SELECT Inhalt FROM Dokumente WHERE DocID=%1").arg(b)).toString(), "B");
    EXPECT_FALSE(FrmEditDoc->ADODocs.IsEditing());
}

TEST_F(LessonPlanningTest, ANewUnitWithoutATopicIsRefusedAndNothingIsAssigned)
{
    // There are no topics yet, so the action stops with this message before any unit is made.
    dialogs->Answer("Kein aktuelles Thema - neue Einheiten können nicht erstellt werden.", mrOk);
    dmUPL->acConnectNew->Execute();
    // Reached without a topic, the editor refuses the new row and ends with Cancel.
    FrmEditDoc->SetDocID(0);
    dialogs->Answer("Kein aktuelles Thema", mrOk).OnForm("FrmEditDoc", [](TForm&) {});
    EXPECT_EQ(FrmEditDoc->ShowModal(), mrCancel);
    // Neither a unit nor an assignment was written.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Dokumente"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM UPL"), 0);
}

TEST_F(LessonPlanningTest, ANewUnitAssignedAtOnceGoesToTheCurrentLesson)
{
    addThema("Märchen");
    // The current lesson decides where the new unit is assigned.
    ASSERT_TRUE(dmUPL->ADQTermine.Locate("TID", L2));
    dialogs->OnForm("FrmEditDoc", [](TForm& f) {
        static_cast<TFrmEditDoc&>(f).edInhalt->setPlainText("Neu");
        f.findChild<TButton*>("btnOK")->Click();
    });
    dmUPL->acConnectNew->Execute();
    EXPECT_EQ(unitsOf(L2), QStringList{"Neu"});
    // Cancelled, nothing is made and nothing assigned.
    dialogs->OnForm("FrmEditDoc", [](TForm& f) { f.findChild<TButton*>("btnCancel")->Click(); });
    dmUPL->acConnectNew->Execute();
    // After Cancel, the unit count stays at the one made before and L2 keeps only that unit.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Dokumente"), 1);
    EXPECT_EQ(unitsOf(L2), QStringList{"Neu"});
}

TEST_F(LessonPlanningTest, FilteringTopicsBySubjectAndLevel)
{
    addThema("Märchen", 4);
    addThema("Balladen", 7);
    // The queued events must run so the switch to Mathematics applies before Brüche is added,
    // which files it under that subject.
    dmMain->SetAktFach(mathe);
    ProcessPendingMessages();
    addThema("Brüche", 4);
    // The subject filter follows the current subject.
    EXPECT_EQ(dmUPL->ADOThemen.RecordCount(), 1);
    EXPECT_EQ(frmUPL->lbWarnFilter->text(), "...gefiltert nach Fach: Mathematik");
    dmUPL->acDelFilter->Execute();
    EXPECT_EQ(dmUPL->ADOThemen.RecordCount(), 3);

    dialogs->OnForm("FrmFilterThema", [](TForm& f) {
        auto* fach = f.findChild<QComboBox*>("cbFach");
        // The subjects follow "(alle)" in their Sort order, so index 1 picks Deutsch.
        EXPECT_EQ(ComboItems(fach), (QStringList{"(alle)", "Deutsch", "Mathematik"}));
        fach->setCurrentIndex(1);
        f.findChild<TSpinEdit*>("seStufe")->SetValue(4);
        f.findChild<TButton*>("btnApply")->Click();
    });
    dmUPL->acFilterThema->Execute();
    // Deutsch at level 4 leaves Märchen: Balladen is level 7 and Brüche is Mathematics.
    EXPECT_EQ(dmUPL->ADOThemen.RecordCount(), 1);
    EXPECT_EQ(dmUPL->ADOThemen.FieldByName("Titel")->AsString(), "Märchen");
    EXPECT_EQ(frmUPL->lbWarnFilter->text(), "... gefiltert: Fach=Deutsch und Stufe=4");

    // "Schließen" switches the filter off as "Filter löschen" does.
    dialogs->OnForm("FrmFilterThema", [](TForm& f) { f.findChild<TButton*>("btnClose")->Click(); });
    dmUPL->acFilterThema->Execute();
    EXPECT_EQ(dmUPL->ADOThemen.RecordCount(), 3);
}

TEST_F(LessonPlanningTest, LongTextsOfAUnitShowShortenedOnOneLine)
{
    const QString satz = "Rotkäppchen lesen, Inhalt nacherzählen und Bilder dazu malen";
    const QString adresse = "https://example.invalid/maerchen/rotkaeppchen/arbeitsblatt.html?seite=2";
    // A shortened text is its first 47 characters followed by "...", 50 characters in all.
    auto kurz = [](const QString& text) { return text.left(47) + "..."; };
    addThema("Märchen");
    dialogs->OnForm("FrmEditDoc", [&](TForm& f) {
        auto& editor = static_cast<TFrmEditDoc&>(f);
        editor.edInhalt->setPlainText(satz + "\nin der Gruppe");
        editor.edQuellen->setPlainText(adresse);
        editor.edMedien->setPlainText("Medien: " + satz);
        editor.edPunkte->setPlainText("Punkte: " + satz);
        editor.edVerlauf->setPlainText("Verlauf: " + satz);
        f.findChild<TButton*>("btnOK")->Click();
    });
    dmUPL->acAddDoc->Execute();
    ProcessPendingMessages();
    // The editor keeps the DocID of the unit it just saved.
    const int doc = FrmEditDoc->DocID();
    // Typed text is kept whole.
    EXPECT_EQ(Value(QString("SELECT Inhalt FROM Dokumente WHERE DocID=%1").arg(doc)).toString(),
              satz + "\r\nin der Gruppe");
    auto checkTopicUnits = [&] {
        ASSERT_TRUE(dmUPL->ADOThDocs.Active());
        ASSERT_EQ(dmUPL->ADOThDocs.RecordCount(), 1);
        TADOTable& units = dmUPL->ADOThDocs;
        // In the short field the line break becomes a space before the text is cut.
        EXPECT_EQ(units.FieldByName("strInhalt")->AsString(), kurz(satz + " in der Gruppe"));
        EXPECT_EQ(units.FieldByName("strQuellen")->AsString(), kurz(adresse));
        EXPECT_EQ(units.FieldByName("strMedien")->AsString(), kurz("Medien: " + satz));
        EXPECT_EQ(units.FieldByName("strPunkte")->AsString(), kurz("Punkte: " + satz));
        EXPECT_EQ(units.FieldByName("strVerlauf")->AsString(), kurz("Verlauf: " + satz));
        // The description is cut after the " Märchen/" prefix is joined, so only 38 characters of
        // the sentence remain.
        EXPECT_EQ(units.FieldByName("Beschreibung")->AsString(), kurz(" Märchen/" + satz));
    };
    checkTopicUnits();
    assign(doc, L1);
    ASSERT_EQ(dmUPL->ADQUPL.RecordCount(), 1);
    EXPECT_EQ(dmUPL->ADQUPL.FieldByName("strInhalt")->AsString(), kurz(satz + " in der Gruppe"));
    EXPECT_EQ(dmUPL->ADQUPL.FieldByName("strQuellen")->AsString(), kurz(adresse));

    // The lesson's documents as the calendar reads them: the address's
    // "extension" (".html?seite=2") is longer than its field.
    EXPECT_EQ(dmQuilmar->GetUPLText(L1), "\r\n" + satz + "\r\nin der Gruppe");
    dmMain->ADOConn.Execute(QString("UPDATE Dokumente SET DTID=%1 WHERE DocID=%2").arg(dtInternet).arg(doc));
    // Once the unit's type is dtInternet, the calendar reads the source address instead of the
    // content.
    EXPECT_EQ(dmQuilmar->GetUPLText(L1), "\r\n" + adresse);
    dmQuilmar->ADQUPL.Parameters.ParamByName("TID")->Value = L1;
    dmQuilmar->ADQUPL.Open();
    dmQuilmar->ADODocs.Open();
    // The extension field keeps 10 characters: ".html?s" and then "...".
    EXPECT_EQ(dmQuilmar->ADODocs.FieldByName("Ext")->AsString(), ".html?s...");
    dmQuilmar->ADODocs.Close();
    dmQuilmar->ADQUPL.Close();
    // The type is set back so the print centre and the restart check see a text unit again.
    dmMain->ADOConn.Execute(QString("UPDATE Dokumente SET DTID=%1 WHERE DocID=%2").arg(dtText).arg(doc));

    // The lesson plan of the print centre lists the unit on one line.
    FrmPrinter->Show();
    ASSERT_TRUE(FrmPrinter->ADQTermine.Locate("TID", L1));
    ASSERT_EQ(FrmPrinter->ADQUPL.RecordCount(), 1);
    // The sentence alone is longer than 47 characters, so this matches the shortened content shown
    // in the planning window.
    EXPECT_EQ(FrmPrinter->ADQUPL.FieldByName("strInhalt")->AsString(), kurz(satz));
    EXPECT_EQ(FrmPrinter->ADQUPL.FieldByName("strQuellen")->AsString(), kurz(adresse));
    FrmPrinter->Close();

    // After a restart, the shortened fields are built again from the stored rows and must come out
    // the same.
    StopProgram();
    StartProgram();
    selectClassAndSubject();
    checkTopicUnits();
}
