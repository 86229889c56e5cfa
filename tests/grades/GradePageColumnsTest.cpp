// The columns of a grade-type block as a teacher changes them: more or fewer
// grade columns, a wider or narrower block, and a new assigned column through
// its information dialog, including a dialog whose row cannot be stored.

#include "GradePageFixture.h"
#include "grades/uEditKlassInfo.h"
#include "platform/DBCtrls.h"

#include <QTest>

namespace {

// Types into a field of a form as a user would, replacing what is there.
void TypeInto(TForm& form, const char* name, const QString& text)
{
    // ASSERT_NE in a void helper ends only this helper, so the test goes on with its next step;
    // the streamed name shows which field was not found.
    auto* edit = form.findChild<TDBEdit*>(name);
    ASSERT_NE(edit, nullptr) << name;
    // Selecting the whole text first makes the typed keys replace the field's value, so "0,5" ends
    // up as 0,5 and not appended to an existing weight.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Finds the button by its object name and clicks it, which runs the button's handler before this
// call returns.
void Click(TForm& form, const char* name) { form.findChild<QPushButton*>(name)->click(); }

// Whether the block's popup offers "Spalte löschen" right now.
bool DelColOffered(TNotenMatrix& block)
{
    // The popup is shown for the grade grid and closed at once, so acDelCol's enabled state is
    // read only after the popup has been prepared for the grid.
    block.popMatrix->PopupFor(block.Matrix, {});
    block.popMatrix->close();
    return block.acDelCol->isEnabled();
}

}  // namespace

TEST_F(GradePageTest, GradeColumnsAndTheBlockWidthGrowAndShrinkByOneColumn)
{
    // Index 1 is the block of the first grade type, the one whose grades Grades(1) shows.
    TNotenMatrix& block = *FraNoten->NotenMatrizen[1];
    TMatrix& m = Grades(1);
    const int cols = m.ColCount();
    const int width = block.width();
    // The expected change in block width per column is the last column's width plus one; for a
    // last column 30 wide the block should grow or shrink by 31.
    const int step = m.ColWidths(cols - 1) + 1;

    // The only grade column stays.
    EXPECT_FALSE(DelColOffered(block));
    // Running the action directly, without the menu, checks that the block itself refuses to
    // remove its only grade column.
    block.acDelCol->Execute();
    EXPECT_EQ(m.ColCount(), cols);

    block.acAddCol->Execute();
    EXPECT_EQ(m.ColCount(), cols + 1);
    EXPECT_EQ(block.width(), width + step);
    EXPECT_TRUE(DelColOffered(block));
    block.acDelCol->Execute();
    EXPECT_EQ(m.ColCount(), cols);
    EXPECT_EQ(block.width(), width);

    // A last column holding a grade is not offered for deletion and stays.
    block.acAddCol->Execute();
    // Column index cols is the newly added last column, and row 1 is the second student, so the
    // stored grade belongs to SID 2.
    TypeIntoCell(m, cols, 1, "3");
    // The grade reaches the database as soon as it is typed, before any other step on the page.
    EXPECT_EQ(Stored("n.SID=2 AND ng.TypID=" + IntToStr(Typ)), "3");
    EXPECT_FALSE(DelColOffered(block));
    block.acDelCol->Execute();
    EXPECT_EQ(m.ColCount(), cols + 1);
    EXPECT_EQ(m.Cells(cols, 1), "3");

    // The measurements restart from the widened block, because the grade column added above was
    // kept.
    const int wide = block.width();
    const int lastStep = m.ColWidths(m.ColCount() - 1) + 1;
    block.btnPlus->click();
    EXPECT_EQ(block.width(), wide + lastStep);
    // btnMinus undoes btnPlus, so acDelWidth then narrows from wide; the buttons and the actions
    // are expected to move by the same step.
    block.btnMinus->click();
    block.acDelWidth->Execute();
    EXPECT_EQ(block.width(), wide - lastStep);
    block.acAddWidth->Execute();
    EXPECT_EQ(block.width(), wide);

    // Narrowing again and again keeps at least one column visible.
    for (int i = 0; i < 50; ++i)
        block.acDelWidth->Execute();
    // After 50 narrowings the left panel is still wider than the last column, and narrowing never
    // removes a grade column.
    EXPECT_GT(block.panLeft->width(), lastStep);
    EXPECT_EQ(m.ColCount(), cols + 1);
}

TEST_F(GradePageTest, ANewAssignedColumnKeepsItsTitleWeightAndGradesAfterARestart)
{
    TNotenMatrix* block = FraNoten->NotenMatrizen[1];
    const int width = block->width();
    // Scripts run when the named form opens modally, so they are queued before the action that
    // opens the form.
    dialogs->OnForm("FrmEditKlassInfo", [](TForm& f) {
        TypeInto(f, "edBezeichnung", "Referat");
        Click(f, "btnCancel");
    });
    block->acNeueSpalte->Execute();
    // Cancel stores nothing: no column is shown and no KlassInfo row is written.
    EXPECT_EQ(block->ColumnCount(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo"), 0);

    dialogs->OnForm("FrmEditKlassInfo", [](TForm& f) {
        EXPECT_EQ(f.Caption(), "RA4: Zusatzinformation");
        TypeInto(f, "edBezeichnung", "Referat");
        // The weight is typed with a decimal comma; the hint below shows it as ",5", without a
        // leading zero.
        TypeInto(f, "edGewicht", "0,5");
        Click(f, "btnOK");
    });
    block->acNeueSpalte->Execute();
    // Done is true only once every queued form script and answer has been used; Remaining is
    // printed to show which were left over.
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    ASSERT_EQ(block->ColumnCount(), 1);
    // The new column is an assigned column, not a test column.
    EXPECT_FALSE(block->IsNotengruppeColumn(0));
    EXPECT_EQ(block->GetColumnHint(0), "Referat Gewicht: ,5");
    EXPECT_GT(block->width(), width);
    // The row is stored with Flags=1 and tied to this class, subject and grade type.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM KlassInfo WHERE Flags=1 AND Bezeichnung='Referat' AND "
                            "KID=%1 AND FID=%2 AND TypID=%3")
                        .arg(Klasse)
                        .arg(Fach)
                        .arg(Typ)),
              1);
    // Header row 0 holds the titles, so row 2 is the second student's grade in the new column.
    TypeIntoCell(Header(1), 0, 2, "2");

    Restart();
    OpenPage();
    // The block is read from NotenMatrizen again after the restart; the earlier pointer is not
    // used.
    block = FraNoten->NotenMatrizen[1];
    ASSERT_EQ(block->ColumnCount(), 1);
    EXPECT_EQ(block->GetColumnHint(0), "Referat Gewicht: ,5");
    EXPECT_EQ(Header(1).Cells(0, 2), "2");
    // The column belongs only to the grade type it was created for; the next block shows none.
    EXPECT_EQ(FraNoten->NotenMatrizen[2]->ColumnCount(), 0);
}

TEST_F(GradePageTest, AnInformationRowThatCannotBeStoredStaysOpenOnAbortAndIsDroppedOnIgnore)
{
    // The trigger makes every insert into KlassInfo fail with this message until it is dropped.
    Sql("CREATE TRIGGER trFull BEFORE INSERT ON KlassInfo BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END");
    const QString failed = "Zusatzinformation konnte nicht gespeichert werden.\r\n";
    TNotenMatrix* block = FraNoten->NotenMatrizen[1];

    dialogs->OnForm("FrmEditKlassInfo", [](TForm& f) {
        TypeInto(f, "edBezeichnung", "Referat");
        Click(f, "btnOK");
    });
    dialogs->Answer(failed, mrAbort);
    dialogs->OnForm("FrmEditKlassInfo", [](TForm& f) {
        EXPECT_EQ(f.findChild<TDBEdit*>("edBezeichnung")->text(), "Referat");
        Click(f, "btnOK");
    });
    dialogs->Answer(failed, mrIgnore);
    // All four scripted steps are queued first because the dialog runs modally inside Execute: OK
    // fails, Abort reopens the dialog, OK fails again, Ignore closes it.
    block->acNeueSpalte->Execute();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    // The two messages are the two failed stores; the reopened dialog shows no message of its own.
    ASSERT_EQ(dialogs->Messages.size(), 2u);
    EXPECT_TRUE(dialogs->Messages[0].Text.startsWith(failed));
    EXPECT_TRUE(dialogs->Messages[0].Text.contains("Datenträger voll"));
    // The message is a confirmation, so the user chooses between Abort and Ignore.
    EXPECT_EQ(dialogs->Messages[0].Type, mtConfirmation);
    EXPECT_EQ(block->ColumnCount(), 0);
    // Ignore leaves the KlassInfo dataset out of edit mode, so the dropped row does not hang over
    // the next store.
    EXPECT_FALSE(dmNoten->ADOKlassInfo.IsEditing());

    // After Abort the teacher's text is still there to be stored once the
    // cause is gone.
    dialogs->OnForm("FrmEditKlassInfo", [](TForm& f) {
        TypeInto(f, "edBezeichnung", "Referat");
        Click(f, "btnOK");
    });
    dialogs->Answer(failed, mrAbort);
    dialogs->OnForm("FrmEditKlassInfo", [](TForm& f) {
        // The trigger is dropped while the reopened dialog is still open, so the second OK stores
        // the same row.
        Sql("DROP TRIGGER trFull");
        Click(f, "btnOK");
    });
    block->acNeueSpalte->Execute();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    ASSERT_EQ(block->ColumnCount(), 1);
    EXPECT_EQ(block->GetColumnBezeichnung(0), "Referat");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo WHERE Flags=1 AND Bezeichnung='Referat'"), 1);
}

TEST_F(GradePageTest, ANegativeWeightIsRefusedWithAMessageWhereverItIsTyped)
{
    const QString refused = "Ungültiger Wert für Gewicht";
    // A test (ngfArbeit) for the first student with grade 2; its NGID is kept to check that its
    // weight stays 1.
    const int NGID = StoreGrade(1, Typ, 1, 2, Klasse, ngfArbeit);
    StoreGrade(2, Typ, 1, 3);
    Sql(QString("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) "
                "VALUES (%1, %2, %3, 'Referat', 0.5, 1, TRUE)")
            .arg(Klasse)
            .arg(Fach)
            .arg(Typ));
    // The program reads the row written beside it.
    dmNoten->ADOKlassInfo.Close();
    FraNoten->LoadNotenGrid();
    TNotenMatrix* block = FraNoten->NotenMatrizen[1];
    // Builds a form script that types a weight and presses OK; the captured text is a string
    // literal, so it outlives the script.
    auto typeWeight = [](const char* text) {
        return [text](TForm& f) {
            TypeInto(f, "edGewicht", text);
            Click(f, "btnOK");
        };
    };

    // The block's weight field.
    dialogs->Answer(refused, mrOk);
    block->edGewicht->setText("-2");
    block->edGewichtExit();
    // The refused weight is replaced by the block's weight before the edit, 1.
    EXPECT_EQ(block->edGewicht->text(), "1");
    EXPECT_DOUBLE_EQ(block->GetGewicht(), 1.0);

    // The grade type's information dialog and an assigned column's: Ignore
    // closes without storing.
    dialogs->OnForm("FrmEditKlassInfo", typeWeight("-1"));
    dialogs->Answer("Zusatzinformation konnte nicht gespeichert werden.\r\n" + refused, mrIgnore);
    block->acEditKlassInfo->Execute();
    // Column 1 of the header grid is the Referat column, so acEditInfo opens its information
    // dialog.
    Header(1).SetCol(1);
    dialogs->OnForm("FrmEditKlassInfo", typeWeight("-0,5"));
    dialogs->Answer("Zusatzinformation konnte nicht gespeichert werden.\r\n" + refused, mrIgnore);
    block->acEditInfo->Execute();

    // The test's dialog stays open.
    Header(1).SetCol(0);
    dialogs->OnForm("FrmNeueArbeit", [](TForm& f) {
        f.findChild<QLineEdit*>("edGewicht")->setText("-3");
        Click(f, "btnOK");
    });
    dialogs->Answer("Fehlende Information - neue Arbeit kann nicht angelegt werden. " + refused, mrOk);
    // After OK on the refusal the test's dialog opens again, and this second script cancels it.
    dialogs->OnForm("FrmNeueArbeit", [](TForm& f) { Click(f, "btnCancel"); });
    block->acEditInfo->Execute();

    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo WHERE Gewicht<0"), 0);
    // Ignore on the type's dialog creates no Flags=0 row of its own.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo WHERE Flags=0"), 0);
    EXPECT_DOUBLE_EQ(Value("SELECT Gewicht FROM Notengruppen WHERE NGID=" + IntToStr(NGID)).toDouble(), 1.0);
    EXPECT_EQ(block->GetColumnHint(1), "Referat Gewicht: ,5");
    // The student grid still shows 3,00, worked out from the unchanged weights.
    EXPECT_EQ(Students().Cells(3, 2), "3,00");
    // Zero is a weight: the type then counts nothing.
    block->edGewicht->setText("0");
    block->edGewichtExit();
    // The recalculation is waited for by handling pending events before the grid is read.
    ProcessPendingMessages();
    EXPECT_DOUBLE_EQ(block->GetGewicht(), 0.0);
    EXPECT_EQ(Students().Cells(3, 2), "");
}
