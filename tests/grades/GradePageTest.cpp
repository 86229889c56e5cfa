// The grade page as a teacher uses it: typing grades into the student grid
// and the grade-type blocks, averages of the three kinds, tests and
// assigned columns, rights, and what a restart finds.

#include "GradePageFixture.h"
#include "school/uFraParams.h"

// Tests that drive the grade page as a user would and check what it shows and stores. The page is
// a student grid with a header row, plus one block per grade type. Each block has a free-grade
// grid with one row per student and a header grid for test and assigned columns. Each test either
// seeds rows with StoreGrade and calls LoadNotenGrid, or types through the editors. It then
// compares grid cells (addressed column first, then row), the Noten, Notengruppen and KlassInfo
// tables, and the log of dialogs shown. The global FraNoten, FrmMain and dmMain objects and the
// database are shared across these steps, so every check reads the state left by the calls before
// it.
TEST_F(GradePageTest, ThePageShowsTheStudentsAndOneBlockPerGradeType)
{
    TMatrix& s = Students();
    // One header row plus three students.
    ASSERT_EQ(s.RowCount(), 4);
    EXPECT_EQ(s.ColCount(), 8);
    // The six fixed columns are number, #, name, the overall average and one average per year
    // part. Columns 6 and 7 hold the total grade of part 1 and part 2.
    EXPECT_EQ(s.FixedCols(), 6);
    EXPECT_EQ(s.Cells(2, 1), "Adler Anna");
    EXPECT_EQ(s.Cells(2, 3), "Cerny Clara");
    EXPECT_EQ(s.IntObject(0, 2), 2);
    QStringList header;
    for (int c = 0; c < s.ColCount(); ++c)
        header << s.Cells(c, 0);
    EXPECT_EQ(header, QStringList({"Nr.", " #", "Name", "Ø", "Ø1", "Ø2", "1", "2"}));
    // Only entries 1 and 2 are grade-type blocks; entry 0 is never used as a block, and the loops
    // in PageTexts and EmptyPage also start at 1.
    ASSERT_EQ(FraNoten->NotenMatrizen.size(), 3u);
    EXPECT_EQ(FraNoten->NotenMatrizen[1]->GetTypCaption(), "Schularbeit");
    EXPECT_EQ(FraNoten->NotenMatrizen[2]->GetTypCaption(), "Mitarbeit");
    EXPECT_EQ(FraNoten->NotenMatrizen[1]->edGewicht->text(), "1");
    EXPECT_TRUE(FraNoten->NotenMatrizen[1]->IsActive());
    // A block has no header row, so block row r lines up with student-grid row r+1.
    EXPECT_EQ(Grades(1).RowCount(), 3);
    // The three fixed columns of a block are its overall average, its part 1 average and its part
    // 2 average; the first grade goes into column 3.
    EXPECT_EQ(Grades(1).FixedCols(), 3);
    EXPECT_EQ(FraNoten->sgNStat->Cells(0, 0), "Statistik für 3 Schüler/innen");
    // Each grade type gets one checkable menu action, and its checked state mirrors whether that
    // block counts. Action 1 is Mitarbeit, which a later test switches off.
    const QList<QAction*> items = FrmMain->mnAnzeige->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Schularbeit");
    EXPECT_TRUE(items[0]->isChecked());
}

TEST_F(GradePageTest, TypingShowsOnlyAndTheCommittedGradeIsStoredOnce)
{
    // 1.10.2009 lies in part 1, so the committed grades land under JSubID 1.
    SetVorgabe(2009, 10, 1);
    TypeOnly(Grades(1), 3, 0, "2,5");
    // Nothing is parsed or stored while the teacher types.
    EXPECT_EQ(Grades(1).Cells(3, 0), "2,5");
    // TypeOnly changes only the editor's text, so no row exists yet.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 0);
    EXPECT_TRUE(dialogs->Shown.isEmpty());
    // The arrow key commits and moves on; the next grade goes with Enter.
    PressKey(Grades(1).InplaceEditor(), Qt::Key_Down);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 1);
    // The decimal comma typed by the user is stored with a dot.
    EXPECT_EQ(Stored("n.SID=1"), "2.5");
    EXPECT_EQ(Grades(1).Row(), 1);
    // The answer is queued before typing so the dialog returns at once, and Shown records every
    // message that appeared.
    dialogs->Answer("Notenwert/Punktezahl ungültig.", mrOk);
    TypeIntoCell(Grades(1), 3, 1, "12");
    // A grade with a tendency sign such as "1-" is valid input.
    TypeIntoCell(Grades(1), 3, 2, "1-");
    // A grade column typed with Enter: only the out-of-range 12 was reported.
    ASSERT_EQ(dialogs->Shown, QStringList({"Notenwert/Punktezahl ungültig."}));
    EXPECT_EQ(Grades(1).Cells(3, 1), "");
    EXPECT_EQ(Grades(1).GetCellObject(3, 1), nullptr);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 2);
    // Once committed, the typed "2,5" is redrawn in the page's two-decimal format.
    EXPECT_EQ(Grades(1).Cells(3, 0), "2,50");
    EXPECT_EQ(Grades(1).Cells(3, 2), "1-");
    // SID 3 is the student in block row 2, typed via the default date of part 1.
    EXPECT_EQ(Value("SELECT ng.JSubID FROM Noten n, Notengruppen ng WHERE n.NGID=ng.NGID AND n.SID=3").toInt(), 1);
    EXPECT_EQ(Value("SELECT ng.TypID FROM Noten n, Notengruppen ng WHERE n.NGID=ng.NGID AND n.SID=3").toInt(), Typ);
    // Averages of the block and of the row follow the committed grades.
    EXPECT_EQ(Grades(1).Cells(1, 0), "2,50");
    // Column 3 is the row's overall average, column 4 the part 1 average and column 5 the part 2
    // average, which stays empty because part 2 has no grade.
    EXPECT_EQ(Students().Cells(3, 1), "2,50");
    EXPECT_EQ(Students().Cells(4, 1), "2,50");
    EXPECT_EQ(Students().Cells(5, 1), "");
}

TEST_F(GradePageTest, EscapeRestoresTheStoredGradeAndADeletedGradeLeavesOrStays)
{
    // The arguments are student, grade type, year part and value.
    StoreGrade(1, Typ, 1, 2);
    StoreGrade(2, Typ, 1, 4);
    FraNoten->LoadNotenGrid();
    ASSERT_EQ(Grades(1).Cells(3, 0), "2");
    TypeOnly(Grades(1), 3, 0, "5");
    // Escape drops the edited "5", and neither the cell nor the database changes.
    PressKey(Grades(1).InplaceEditor(), Qt::Key_Escape, "\x1b");
    EXPECT_EQ(Grades(1).Cells(3, 0), "2");
    EXPECT_EQ(Stored("n.SID=1"), "2");
    EXPECT_TRUE(dialogs->Shown.isEmpty());

    // Unchecked "Gelöschte Noten": the cell empties; the row stays, marked deleted.
    TypeIntoCell(Grades(1), 3, 0, " ");
    EXPECT_EQ(Grades(1).GetCellObject(3, 0), nullptr);
    EXPECT_EQ(Grades(1).Cells(3, 0), "");
    // Deletion keeps the Noten row and only sets its Deleted flag.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=1 AND Deleted<>0"), 1);
    // With no live grade left, Anna's overall average is empty.
    EXPECT_EQ(Students().Cells(3, 1), "");

    // Checked: the deleted grade keeps its cell.
    FraNoten->cbShowDeleted->setChecked(true);
    // The steps below clear Ben's grade by ending editor mode instead of pressing Enter; ending
    // editor mode is what commits the edit.
    TypeOnly(Grades(1), 3, 1, "");
    Grades(1).SetCol(3);
    Grades(1).SetRow(1);
    Grades(1).SetEditorMode(true);
    Grades(1).InplaceEditor()->setText("");
    emit Grades(1).InplaceEditor()->textEdited("");
    Grades(1).SetEditorMode(false);
    // With deleted grades shown, the cell keeps its TNote object, now marked deleted.
    auto* note = dynamic_cast<TNote*>(Grades(1).GetCellObject(3, 1));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsDeleted());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=2 AND Deleted<>0"), 1);
}

TEST_F(GradePageTest, AnOutOfRangeOrUnreadableGradeIsReportedOnceAndTheStoredGradeComesBack)
{
    // Anna's first stored grade is another one: the cell gets its own back.
    StoreGrade(1, Typ2, 1, 3);
    StoreGrade(1, Typ, 1, 2);
    FraNoten->LoadNotenGrid();
    struct Case {
        const char* typed;
        const char* message;
    };
    // The first case is out of range. The second cannot be read, and its message contains the
    // typed text itself.
    for (const Case& c : {Case{"7", "Notenwert/Punktezahl ungültig."}, Case{"2x", "2x"}}) {
        SCOPED_TRACE(c.typed);
        dialogs->Shown.clear();
        dialogs->Answer(c.message, mrOk);
        TypeIntoCell(Grades(1), 3, 0, c.typed);
        ASSERT_EQ(dialogs->Shown.size(), 1);
        // contains is used because the message may wrap the searched text in more words.
        EXPECT_TRUE(dialogs->Shown[0].contains(c.message)) << dialogs->Shown[0].toStdString();
        EXPECT_EQ(Grades(1).Cells(3, 0), "2");
        EXPECT_EQ(Stored("n.SID=1 AND ng.TypID=" + IntToStr(Typ)), "2");
        // The other block keeps its grade.
        EXPECT_EQ(Grades(2).Cells(3, 0), "3");
        // The block average is still Anna's 2, so nothing was counted in between.
        EXPECT_EQ(Grades(1).Cells(1, 0), "2,00");
    }
}

TEST_F(GradePageTest, TheDefaultDateDecidesTheYearPartEvenInAGapOrAfterTheYear)
{
    struct Case {
        QDate date;
        int part;
    };
    // Parts: 1.9.2009-31.1.2010 and 15.2.-9.7.2010.
    const Case cases[] = {{{2009, 10, 1}, 1}, {{2010, 2, 5}, 2}, {{2010, 8, 20}, 2}, {{2009, 8, 1}, 1}};
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        // Emptying Noten each time leaves one grade, so the JSubID query reads that grade alone.
        Sql("DELETE FROM Noten");
        FraNoten->LoadNotenGrid();
        FraNoten->dtVorgabe->setDate(c.date);
        TypeIntoCell(Grades(2), 3, row, "3");
        EXPECT_EQ(Value("SELECT ng.JSubID FROM Noten n, Notengruppen ng WHERE n.NGID=ng.NGID").toInt(), c.part);
        // Column 3+part is that part's average (4 or 5), and row+1 skips the student grid's header
        // row.
        EXPECT_EQ(Students().Cells(3 + c.part, row + 1), "3,00");
        // Read back, the grade is in the same place, counted once.
        FraNoten->LoadNotenGrid();
        EXPECT_EQ(Grades(2).Cells(3, row), "3");
        EXPECT_EQ(Students().Cells(3 + c.part, row + 1), "3,00");
        EXPECT_EQ(Students().Cells(3, row + 1), "3,00");
    }
}

TEST_F(GradePageTest, AGradeOfAYearPartTheYearNoLongerHasCountsNowhere)
{
    StoreGrade(1, Typ, 1, 2);
    // The year has only two parts, so this 5 belongs to a part that no longer exists.
    StoreGrade(1, Typ, 3, 5);  // a part taken away
    FraNoten->LoadNotenGrid();
    // Only the 2 counts: in the overall, in the block's overall and in its part 1 average.
    EXPECT_EQ(Students().Cells(3, 1), "2,00");
    EXPECT_EQ(Grades(1).Cells(0, 0), "2,00");
    EXPECT_EQ(Grades(1).Cells(1, 0), "2,00");
    // The 5 is ignored whichever average kind is chosen.
    for (int kind : {0, 1, 2}) {
        FraNoten->cbSchnittArt->setCurrentIndex(kind);
        EXPECT_EQ(Students().Cells(3, 1), "2,00") << kind;
    }
}

TEST_F(GradePageTest, TheThreeAverageKindsWeighTypesAndYearParts)
{
    // Schularbeit (weight 2): 2 and 3 in part 1, 1 in part 2; Mitarbeit: 1 in part 1.
    StoreGrade(1, Typ, 1, 2);
    StoreGrade(1, Typ, 1, 3);
    StoreGrade(1, Typ, 2, 1);
    StoreGrade(1, Typ2, 1, 1);
    FraNoten->LoadNotenGrid();
    FraNoten->NotenMatrizen[1]->edGewicht->setText("2");
    // edGewichtExit is the handler that commits the weight; setting the text alone stores nothing.
    FraNoten->NotenMatrizen[1]->edGewichtExit();
    ProcessPendingMessages();
    // The new weight is kept per type in KlassInfo.
    EXPECT_EQ(Value("SELECT Gewicht FROM KlassInfo WHERE TypID=" + IntToStr(Typ)).toDouble(), 2.0);
    struct Case {
        int kind;
        const char *all, *part1, *part2;
    };
    // 0: (2*(2+3+1) + 1)/(2*3 + 1) = 13/7; part 1: (2*5 + 1)/5.
    // 1: (2*2 + 1*1)/3 over the types' averages; part 1: (2*2.5 + 1)/3.
    // 2: parts weighted 1 and 2: (1*2.2 + 2*1)/3 = 1.4.
    for (const Case& c :
         {Case{0, "1,86", "2,20", "1,00"}, Case{1, "1,67", "2,00", "1,00"}, Case{2, "1,40", "2,20", "1,00"}}) {
        SCOPED_TRACE(c.kind);
        FraNoten->cbSchnittArt->setCurrentIndex(c.kind);
        EXPECT_EQ(dmMain->GetSchnittart(), c.kind);
        EXPECT_EQ(Students().Cells(3, 1), c.all);
        EXPECT_EQ(Students().Cells(4, 1), c.part1);
        // Part 2 holds only Schularbeit's 1, so every kind gives 1,00.
        EXPECT_EQ(Students().Cells(5, 1), c.part2);
    }
    // Weights 2 and 1 give shares of 2/3 = 66,67% and 1/3 = 33,33%.
    EXPECT_EQ(FraNoten->panStatusRight->Caption(), " Schularbeit 66,67% Mitarbeit 33,33%");
    // Switched off, a type counts nothing.
    QAction* mitarbeit = FrmMain->mnAnzeige->actions()[1];
    // The click toggles the type off, unchecking its action and deactivating its block.
    FraNoten->KategorieClick(mitarbeit);
    EXPECT_FALSE(FraNoten->NotenMatrizen[2]->IsActive());
    EXPECT_FALSE(mitarbeit->isChecked());
    // With Mitarbeit gone, part 1 holds only Schularbeit's 2 and 3: 2,50.
    EXPECT_EQ(Students().Cells(4, 1), "2,50");
    EXPECT_EQ(FraNoten->panStatusRight->Caption(), " Schularbeit 100,00%");
    // The switched-off state is stored in KlassInfo.Showing.
    EXPECT_FALSE(Value("SELECT Showing FROM KlassInfo WHERE TypID=" + IntToStr(Typ2)).toBool());
}

TEST_F(GradePageTest, TheStatisticsRowAveragesEachColumn)
{
    StoreGrade(1, Typ, 1, 2);
    StoreGrade(2, Typ, 1, 3);
    // Type 0 is the total grade; here Anna gets a 1 for part 1, shown in column 6.
    StoreGrade(1, 0, 1, 1);
    FraNoten->LoadNotenGrid();
    EXPECT_EQ(Students().Cells(6, 1), "1");
    // Statistics columns sit two to the left of the student grid's: column 1 averages the overall
    // column, (2+3)/2 = 2,50 over two students.
    EXPECT_EQ(FraNoten->sgNStat->Cells(1, 0), "2,50");
    EXPECT_EQ(FraNoten->sgNStat->Cells(2, 0), "2,50");
    // Nobody has a part 2 grade, so the cell is empty and its hint counts 0.
    EXPECT_EQ(FraNoten->sgNStat->Cells(3, 0), "");
    // Column 4 averages the part 1 total grades, which is only Anna's 1.
    EXPECT_EQ(FraNoten->sgNStat->Cells(4, 0), "1,00");
    EXPECT_EQ(FraNoten->NotenGridHint(FraNoten->sgNStat, 1, 0), "Schnitt gesamt (Anz=2)");
    EXPECT_EQ(FraNoten->NotenGridHint(FraNoten->sgNStat, 3, 0), "Schnitt 2. Halbjahr (Anz=0)");
    EXPECT_EQ(FraNoten->NotenGridHint(&Students(), 2, 1), "Name");
    EXPECT_EQ(FraNoten->NotenGridHint(&Grades(1), 1, 0), "Schnitt 1. HJ");
}

TEST_F(GradePageTest, ATotalGradeTypedIntoTheStudentGridIsStoredForItsYearPart)
{
    // Column 7 is Ben's part 2 total grade.
    TypeIntoCell(Students(), 7, 2, "3+");
    EXPECT_EQ(Value("SELECT ng.JSubID FROM Noten n, Notengruppen ng WHERE n.NGID=ng.NGID AND ng.TypID=0").toInt(), 2);
    EXPECT_EQ(Students().Cells(7, 2), "3+");
    // A total grade does not feed the overall average.
    EXPECT_EQ(Students().Cells(3, 2), "");
}

TEST_F(GradePageTest, GradesOfATestGoToTheCorrectionAidAndStayAsTheyAre)
{
    // The flag makes the grade part of a test (a Notengruppe of its own), placed in part 2; the
    // call returns the test's NGID.
    const int NGID = StoreGrade(1, Typ, 2, 2, Klasse, ngfArbeit);
    FraNoten->LoadNotenGrid();
    TNotenMatrix* block = FraNoten->NotenMatrizen[1];
    // The test becomes a column of the header grid, not a free grade.
    ASSERT_EQ(block->ColumnCount(), 1);
    EXPECT_TRUE(block->IsNotengruppeColumn(0));
    EXPECT_EQ(Header(1).Cells(0, 1), "2");
    EXPECT_EQ(Grades(1).Cells(2, 0), "2,00");

    // Typing into a test column stores nothing. Instead it switches to the correction page with
    // that test chosen, and the stored 2 stays.
    TypeIntoCell(Header(1), 0, 1, "4");
    EXPECT_EQ(FrmMain->pcMain->ActivePageIndex(), TFrmMain::pgKorrektur);
    EXPECT_EQ(FraKorrektur->GetAktNGID(), NGID);
    EXPECT_EQ(Stored("n.SID=1"), "2");

    // An empty cell of the test column: the grade belongs to the test too.
    OpenPage();
    TypeIntoCell(Header(1), 0, 2, "3");
    EXPECT_EQ(FrmMain->pcMain->ActivePageIndex(), TFrmMain::pgKorrektur);
    EXPECT_EQ(FraKorrektur->GetAktNGID(), NGID);
    // Ben's keystrokes created no grade row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 1);
    EXPECT_TRUE(dialogs->Shown.isEmpty());
}

TEST_F(GradePageTest, ATestColumnOffersNoDeleteAndAnAssignedColumnAsksFirst)
{
    StoreGrade(1, Typ, 2, 2, Klasse, ngfArbeit);
    // A KlassInfo row with Flags 1 and weight 0.5 adds the assigned column "Referat" to
    // Schularbeit.
    Sql(QString("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) "
                "VALUES (%1, %2, %3, 'Referat', 0.5, 1, TRUE)")
            .arg(Klasse)
            .arg(Fach)
            .arg(Typ));
    const int KIID = Count("SELECT MAX(KIID) FROM KlassInfo");
    // The trailing argument links Ben's grade to that column, as header column 1 then shows.
    StoreGrade(2, Typ, 1, 1, 0, 0, 1, KIID);
    FraNoten->LoadNotenGrid();
    TNotenMatrix* block = FraNoten->NotenMatrizen[1];
    ASSERT_EQ(block->ColumnCount(), 2);
    EXPECT_TRUE(block->IsNotengruppeColumn(0));
    // The hint prints the weight 0.5 as ",5".
    EXPECT_EQ(block->GetColumnHint(1), "Referat Gewicht: ,5");
    EXPECT_EQ(Header(1).Cells(1, 2), "1");

    Header(1).SetCol(0);
    // Opening the popup for the current column updates whether the delete action is enabled.
    block->popSpalten->PopupFor(&Header(1), {});
    block->popSpalten->close();
    EXPECT_FALSE(block->acDelSpalte->isEnabled());
    // Even when called directly, the delete handler leaves the test column alone.
    block->acDelSpalteExecute();
    EXPECT_EQ(block->ColumnCount(), 2);

    Header(1).SetCol(1);
    block->popSpalten->PopupFor(&Header(1), {});
    block->popSpalten->close();
    EXPECT_TRUE(block->acDelSpalte->isEnabled());
    // Deleting an assigned column asks first, and No keeps it.
    dialogs->Answer("Spalte mit zugehörigen Noten löschen?", mrNo);
    block->acDelSpalte->Execute();
    EXPECT_EQ(block->ColumnCount(), 2);
    dialogs->Answer("Spalte mit zugehörigen Noten löschen?", mrYes);
    block->acDelSpalte->Execute();
    EXPECT_EQ(block->ColumnCount(), 1);
    // Yes removes the KlassInfo row, and Ben's grade in it is soft-deleted.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo WHERE Flags=1"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=2 AND Deleted<>0"), 1);
}

TEST_F(GradePageTest, AReformedClassShowsWholePointsAndNoOverallColumn)
{
    // Flag 4096 marks the class as reformed.
    Sql(QString("UPDATE Klassen SET Flags=4096 WHERE KID=%1").arg(Klasse));
    // The class data is refreshed so the page reads the new flag.
    dmMain->ADOKlGr.Refresh();
    StoreGrade(1, Typ, 1, 12);
    StoreGrade(1, Typ, 1, 13);
    StoreGrade(1, Typ, 2, 9);
    FraNoten->LoadNotenGrid();
    EXPECT_TRUE(FraNoten->cbReformiert->isChecked());
    // A width of -1 hides the overall columns.
    EXPECT_EQ(Students().ColWidths(3), -1);
    EXPECT_EQ(Grades(1).ColWidths(0), -1);
    // Part 1 averages (12+13)/2 = 12,5, which is shown in whole points as 13.
    EXPECT_EQ(Students().Cells(4, 1), "13");
    EXPECT_EQ(Students().Cells(5, 1), "9");
    EXPECT_EQ(Students().Cells(3, 1), "11");
}

TEST_F(GradePageTest, WithoutReadRightNothingShowsAndWithoutWriteRightEverythingIsLocked)
{
    StoreGrade(1, Typ, 1, 2);
    // A new non-admin person has no rights for the chosen class and subject.
    Sql("INSERT INTO Personen (Username, Passwort, KID, IsAdmin) VALUES ('lehrer', '', 0, FALSE)");
    const int prid = Count("SELECT MAX(PrID) FROM Personen");
    AktPrID = prid;
    dmMain->ADOPersonen.Refresh();
    dmMain->SetAktPerson(prid);
    dmMain->ReopenKFRechte();
    // Without a read right the load returns -1 and hides the grids.
    EXPECT_EQ(FraNoten->LoadNotenGrid(), -1);
    EXPECT_FALSE(Students().isVisibleTo(FrmMain));
    EXPECT_FALSE(FraNoten->NotenMatrizen[1]->isVisibleTo(FrmMain));

    // Right level 2 lets the page load, but no grid allows editing.
    dmMain->SetRechte(prid, Klasse, Fach, 2);
    dmMain->ReopenKFRechte();
    EXPECT_EQ(FraNoten->LoadNotenGrid(), 0);
    EXPECT_TRUE(Students().isVisibleTo(FrmMain));
    EXPECT_EQ(Grades(1).Cells(3, 0), "2");
    for (TMatrix* grid : {&Students(), &Grades(1), &Header(1)})
        EXPECT_FALSE(grid->Options() & goEditing) << grid->objectName().toStdString();
    Grades(1).SetCol(3);
    Grades(1).SetRow(0);
    // A key on a locked grid does not open the editor.
    PressKey(&Grades(1), Qt::Key_5, "5");
    EXPECT_FALSE(Grades(1).EditorMode());
    EXPECT_EQ(Grades(1).Cells(3, 0), "2");
}

TEST_F(GradePageTest, TheScrollBarAndTheSelectionMoveEveryGridAlike)
{
    // Selecting in one block moves every grid to the same student. Block row 2 is student-grid row
    // 3, and the header grid has a header row too.
    Grades(2).SetCol(3);
    Grades(2).SetRow(2);
    EXPECT_EQ(Students().Row(), 3);
    EXPECT_EQ(Grades(1).Row(), 2);
    EXPECT_EQ(Header(1).Row(), 3);
    EXPECT_EQ(dmMain->GetAktSchuelerID(), 3);
    // Scroll bar value v selects block row v and student-grid row v+1. The maximum of 2 covers
    // three students counted from 0.
    FraNoten->sbSchueler->setValue(1);
    EXPECT_EQ(Students().Row(), 2);
    EXPECT_EQ(Grades(1).Row(), 1);
    EXPECT_EQ(Grades(2).Row(), 1);
    EXPECT_EQ(FraNoten->sbSchueler->maximum(), 2);
}

TEST_F(GradePageTest, AClassWithoutStudentsTakesNoGrades)
{
    // Removing every group membership leaves the class without students.
    Sql("DELETE FROM Gruppen");
    FraNoten->LoadNotenGrid();
    // The name column shows a placeholder; editing and the scroll bar are off.
    EXPECT_EQ(Students().Cells(2, 1), "KEINE SCHÜLERDATEN");
    EXPECT_FALSE(Students().Options() & goEditing);
    EXPECT_FALSE(FraNoten->sbSchueler->isEnabled());
    EXPECT_EQ(FraNoten->sgNStat->Cells(0, 0), "Statistik für 0 Schüler/innen");
}

TEST_F(GradePageTest, TypedGradesAreInTheSameCellsWithTheSameAveragesAfterARestart)
{
    // Both first grades fall in part 1; after the date moves to March 2010, the Mitarbeit 1 falls
    // in part 2.
    SetVorgabe(2009, 11, 2);
    TypeIntoCell(Grades(1), 3, 0, "2");
    TypeIntoCell(Grades(1), 3, 1, "4-");
    SetVorgabe(2010, 3, 1);
    TypeIntoCell(Grades(2), 3, 0, "1");
    // A part 1 total grade for Anna, which does not enter her overall average.
    TypeIntoCell(Students(), 6, 1, "2");
    const auto snapshot = [] {
        QStringList cells;
        for (TMatrix* grid : {&Students(), &Grades(1), &Grades(2)})
            for (int r = 0; r < grid->RowCount(); ++r)
                for (int c = 0; c < grid->ColCount(); ++c)
                    cells << grid->Cells(c, r);
        return cells;
    };
    const QStringList before = snapshot();
    // Anna's overall is the mean of her 2 and 1; the 4- is Ben's.
    EXPECT_EQ(Students().Cells(3, 1), "1,50");
    // Restarting reloads everything from the database, so equal snapshots mean every grade was
    // stored where it was shown.
    Restart();
    OpenPage();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(GradePageTest, ADoubleClickEditsTheGradeInItsDialogAndStoresItOnOk)
{
    StoreGrade(2, Typ, 1, 3);
    FraNoten->LoadNotenGrid();
    // Builds a handler for the FrmNote dialog that types a grade and presses OK or Cancel.
    auto edit = [](const QString& text, bool ok) {
        return [text, ok](TForm& f) {
            f.findChild<QLineEdit*>("edNote")->setText(text);
            f.findChild<QPushButton*>(ok ? "btnOK" : "btnCancel")->click();
        };
    };
    Grades(1).SetCol(3);
    Grades(1).SetRow(1);
    dialogs->OnForm("FrmNote", edit("2-", true));
    FraNoten->NotenDblClick(&Grades(1));
    EXPECT_EQ(Grades(1).Cells(3, 1), "2-");
    EXPECT_EQ(Stored("n.SID=2"), "2");
    // "2-" is stored as value 2 with the minus flag.
    EXPECT_EQ(Count("SELECT Flags FROM Noten WHERE SID=2") & nfMinus, nfMinus);
    // The minus raises the grade by a quarter: 2,25.
    EXPECT_EQ(Grades(1).Cells(1, 1), "2,25");

    // A new grade given up in the dialog leaves its cell again.
    Grades(1).SetRow(0);
    dialogs->OnForm("FrmNote", edit("1", false));
    FraNoten->NotenDblClick(&Grades(1));
    // Cancelling the dialog on an empty cell leaves no object and no row.
    EXPECT_EQ(Grades(1).GetCellObject(3, 0), nullptr);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 1);

    // The total grades' double click recomputes the row.
    Students().SetRow(2);
    // Blanking Ben's overall shows that the double click rebuilds it from his 2-.
    Students().SetCells(3, 2, "");
    FraNoten->sgNotenDblClick();
    EXPECT_EQ(Students().Cells(3, 2), "2,25");
}

TEST_F(GradePageTest, ABlocksWeightIsStoredOnlyWhenItChangesAndATextThatIsNoNumberCountsOne)
{
    TNotenMatrix* block = FraNoten->NotenMatrizen[1];
    // 1.0005 does not count as a change from the current 1, so no KlassInfo row is written.
    block->edGewicht->setText("1.0005");
    block->edGewichtExit();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo"), 0);

    dialogs->Answer("Ungültiges Zahlenformat für Gewicht", mrOk);
    // Text that is no number is refused with a message, and the field falls back to 1.
    block->edGewicht->setText("zwei");
    block->edGewichtExit();
    EXPECT_EQ(block->edGewicht->text(), "1");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo"), 0);

    // A dot is accepted on input, and after the restart the weight is shown with a comma.
    block->edGewicht->setText("1.5");
    block->edGewichtExit();
    EXPECT_DOUBLE_EQ(block->GetGewicht(), 1.5);
    Restart();
    OpenPage();
    EXPECT_EQ(FraNoten->NotenMatrizen[1]->edGewicht->text(), "1,5");
    EXPECT_DOUBLE_EQ(FraNoten->NotenMatrizen[1]->GetGewicht(), 1.5);
}

TEST_F(GradePageTest, ATestIsEditedInItsDialogFromItsColumnAndANewTestNeedsAType)
{
    const int NGID = StoreGrade(1, Typ, 2, 2, Klasse, ngfArbeit);
    FraNoten->LoadNotenGrid();
    TNotenMatrix* block = FraNoten->NotenMatrizen[1];
    Header(1).SetCol(0);
    // When an existing test is edited, the dialog offers Speichern and shows its short name. Its
    // grade type cannot be changed there.
    dialogs->OnForm("FrmNeueArbeit", [](TForm& f) {
        EXPECT_EQ(f.Caption(), "QM: Arbeit editieren");
        EXPECT_EQ(f.findChild<QPushButton*>("btnOK")->text(), "Speichern");
        EXPECT_EQ(f.findChild<QComboBox*>("cbBezNeu")->currentText(), "SA");
        EXPECT_FALSE(f.findChild<QComboBox*>("cbTypNeu")->isEnabled());
        f.findChild<QComboBox*>("cbBezNeu")->setEditText("1. Schularbeit");
        f.findChild<QLineEdit*>("edGewicht")->setText("2");
        f.findChild<QPushButton*>("btnOK")->click();
    });
    // acEditInfo edits the test of the header grid's current column.
    block->acEditInfo->Execute();
    EXPECT_EQ(Value("SELECT Bezeichnung FROM Notengruppen WHERE NGID=" + IntToStr(NGID)).toString(), "1. Schularbeit");
    EXPECT_EQ(block->GetColumnBezeichnung(0), "1. Schularbeit");
    EXPECT_EQ(block->GetColumnHint(0), "1. Schularbeit Gewicht: 2");

    // A new test without a grade type is refused and the dialog stays open.
    TFrmNeueArbeit neu;
    EXPECT_EQ(neu.Caption(), "QM: Neue Arbeit");
    EXPECT_EQ(neu.btnOK->text(), "Anlegen");
    neu.cbTypNeu->setCurrentIndex(-1);
    // The queued steps run in order: OK, the refusal message, then Cancel. The refusal keeps the
    // dialog open, so only Cancel ends it.
    dialogs->OnForm("FrmNeueArbeit", [](TForm& f) { f.findChild<QPushButton*>("btnOK")->click(); });
    dialogs->Answer("Fehlende Information - neue Arbeit kann nicht angelegt werden.", mrOk);
    dialogs->OnForm("FrmNeueArbeit", [](TForm& f) { f.findChild<QPushButton*>("btnCancel")->click(); });
    EXPECT_EQ(neu.ShowModal(), mrCancel);
    // Only the test stored above exists.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Notengruppen"), 1);
}

TEST_F(GradePageTest, ADeletedTotalGradeShownOnRequestCountsNowhereAndStaysDeleted)
{
    // Anna: a live 1 and, later, a deleted 4 in the same cell; Ben: a deleted 5.
    StoreGrade(1, TypGesamtnote, 1, 1);
    StoreGrade(1, TypGesamtnote, 1, 4);
    StoreGrade(2, TypGesamtnote, 1, 5);
    // This soft-deletes Anna's 4 and Ben's 5.
    Sql("UPDATE Noten SET Deleted=TRUE WHERE Wert>3");
    // click both checks the box and reloads the page with deleted grades.
    FraNoten->cbShowDeleted->click();
    ASSERT_TRUE(FraNoten->cbShowDeleted->isChecked());
    auto* ben = dynamic_cast<TNote*>(Students().GetCellObject(6, 2));
    ASSERT_NE(ben, nullptr);
    EXPECT_TRUE(ben->IsDeleted());
    // Anna's cell shows the live 1 rather than the later, deleted 4.
    EXPECT_EQ(Students().Cells(6, 1), "1");
    EXPECT_EQ(FraNoten->sgNStat->Cells(4, 0), "1,00");
    EXPECT_EQ(FraNoten->NotenGridHint(FraNoten->sgNStat, 4, 0), "Schnitt 1. Halbjahr (Anz=1)");

    // A grade typed over Ben's deleted one is a grade of its own.
    SetVorgabe(2009, 9, 15);
    TypeIntoCell(Students(), 6, 2, "2");
    // The deleted 5 keeps its row and is not overwritten.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=2 AND Wert=5 AND Deleted<>0"), 1);
    EXPECT_EQ(Stored("n.SID=2 AND ng.TypID=0"), "2");
    // (1+2)/2 = 1,50 over the two live total grades.
    EXPECT_EQ(FraNoten->sgNStat->Cells(4, 0), "1,50");

    Restart();
    OpenPage();
    FraNoten->cbShowDeleted->click();
    EXPECT_EQ(Students().Cells(6, 1), "1");
    EXPECT_EQ(Students().Cells(6, 2), "2");
    EXPECT_EQ(FraNoten->sgNStat->Cells(4, 0), "1,50");
    // Both soft-deleted rows are still there after the restart.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE Deleted<>0"), 2);
}

TEST_F(GradePageTest, AYearPartAddedOrRemovedOnTheSettingsPageChangesThePageAtOnce)
{
    StoreGrade(1, Typ, 1, 2);
    // A part 3 grade is stored before part 3 exists, so it counts nowhere yet.
    StoreGrade(1, Typ, 3, 4);
    FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgParams);
    FrmMain->pcMainChange();
    // Adding a year part on the settings page must show on the grade page once the page is opened
    // again.
    FraParams->acHJplusExecute();
    ASSERT_EQ(dmMain->GetHJCount(), 3);
    OpenPage();
    QStringList header;
    for (int c = 0; c < Students().ColCount(); ++c)
        header << Students().Cells(c, 0);
    EXPECT_EQ(header, QStringList({"Nr.", " #", "Name", "Ø", "Ø1", "Ø2", "Ø3", "1", "2", "3"}));
    // Each block gains a third part-average column.
    EXPECT_EQ(Grades(1).FixedCols(), 4);
    EXPECT_EQ(Students().Cells(6, 1), "4,00");
    // Overall (2+4)/2 = 3,00, now that the part 3 grade counts.
    EXPECT_EQ(Students().Cells(3, 1), "3,00");
    // The statistics grid has a label column plus one column per student-grid column from 3 on:
    // 1+3+2*2 = 8.
    EXPECT_EQ(FraNoten->sgNStat->ColCount(), 8);
    // Column 9 is Ben's part 3 total grade.
    TypeIntoCell(Students(), 9, 2, "3");
    EXPECT_EQ(Value("SELECT ng.JSubID FROM Noten n, Notengruppen ng WHERE n.NGID=ng.NGID AND ng.TypID=0").toInt(), 3);

    FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgParams);
    FrmMain->pcMainChange();
    FraParams->acHJMinusExecute();
    OpenPage();
    EXPECT_EQ(Students().FixedCols(), 6);
    EXPECT_EQ(Students().Cells(5, 0), "Ø2");
    EXPECT_EQ(FraNoten->sgNStat->ColCount(), 6);
    EXPECT_EQ(Grades(1).FixedCols(), 3);
    // Removing the part again drops the 4, and the overall returns to 2,00.
    EXPECT_EQ(Students().Cells(3, 1), "2,00");
}

TEST_F(GradePageTest, BothAverageTypeBoxesSayWhatTheyChoose)
{
    for (QComboBox* box : {FraNoten->cbSchnittArt, FraParams->cbSchnittart2})
        EXPECT_EQ(box->toolTip(), "Berechnungsart für Notenschnitte") << box->objectName().toStdString();
}

namespace {

// Every text of the page's grids, as far as each grid reaches.
QStringList PageTexts()
{
    // Each entry names the grid, column and row, so a difference shows where it is.
    QStringList texts;
    auto add = [&](const QString& name, const TMatrix& grid) {
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColCount(); ++c)
                texts << QString("%1 %2,%3: %4").arg(name).arg(c).arg(r).arg(grid.Cells(c, r));
    };
    add("students", Students());
    for (size_t b = 1; b < FraNoten->NotenMatrizen.size(); ++b) {
        add(QString("grades %1").arg(b), Grades(int(b)));
        add(QString("header %1").arg(b), Header(int(b)));
    }
    return texts;
}

// Empties every grid, as the page was before its first load.
void EmptyPage()
{
    // Block entry 0 is skipped, as in PageTexts.
    std::vector<TMatrix*> grids{&Students()};
    for (size_t b = 1; b < FraNoten->NotenMatrizen.size(); ++b)
        grids.insert(grids.end(), {&Grades(int(b)), &Header(int(b))});
    for (TMatrix* grid : grids) {
        // Clears the cell objects as well as the texts, so nothing of the earlier load can be
        // reused.
        grid->ClearObjects();
        // Only the student grid has a header row to keep; the block grids are cleared from row 0.
        for (int r = grid == &Students() ? 1 : 0; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->ColCount(); ++c)
                grid->SetCells(c, r, QString());
    }
}

}  // namespace

// A reload writes only what changed; what it leaves must be what a load into
// an empty page shows, when grades, a test, a total grade and a student are
// gone since the last load and another grade is new.
TEST_F(GradePageTest, AReloadShowsWhatALoadIntoAnEmptyPageShows)
{
    // Each student gets two Schularbeit grades (sid and 5-sid), a part 2 Mitarbeit 2, and a total
    // grade in part sid%2+1: part 2 for SID 1 and 3, part 1 for SID 2.
    for (int sid = 1; sid <= 3; ++sid) {
        StoreGrade(sid, Typ, 1, sid);
        StoreGrade(sid, Typ, 1, 5 - sid);
        StoreGrade(sid, Typ2, 2, 2);
        StoreGrade(sid, TypGesamtnote, sid % 2 + 1, sid);
    }
    const int test1 = StoreGrade(1, Typ, 1, 1, Klasse, ngfArbeit);
    const int test2 = StoreGrade(2, Typ, 2, 3, Klasse, ngfArbeit);
    // Clara also gets a 4 in test2, directly in Noten.
    Sql(QString("INSERT INTO Noten (SID, NGID, Flags, Wert, Deleted) VALUES (3, %1, 0, 4, 0)").arg(test2));
    FraNoten->LoadNotenGrid();
    ASSERT_EQ(FraNoten->NotenMatrizen[1]->ColumnCount(), 2);
    ASSERT_EQ(Header(1).Cells(1, 2), "3");

    // Empties test1, so its column must vanish.
    Sql(QString("DELETE FROM Noten WHERE NGID=%1").arg(test1));
    // Removes Anna's free 4 (5-1) of Schularbeit.
    Sql("DELETE FROM Noten WHERE SID=1 AND Wert=4");
    Sql("UPDATE Noten SET Deleted=TRUE WHERE SID=2 AND NGID IN (SELECT NGID FROM Notengruppen WHERE TypID=0)");
    // Clara leaves the class, so only two student rows remain.
    Sql(QString("DELETE FROM Gruppen WHERE SID=3 AND KID=%1").arg(Klasse));
    StoreGrade(2, Typ2, 1, 1);
    FraNoten->LoadNotenGrid();
    const QStringList reloaded = PageTexts();
    ASSERT_EQ(Students().RowCount(), 3);
    EXPECT_EQ(Students().Cells(2, 2), "Berger Ben");

    // The second load starts from an empty page, so its texts are the reference for what the
    // reload must show.
    EmptyPage();
    FraNoten->LoadNotenGrid();
    EXPECT_EQ(reloaded, PageTexts());
}

// The free grades of a student stand in the order of their year part and
// date, a grade without a date first, and of their entry where both agree;
// the students' rows and the types do not mix them.
TEST_F(GradePageTest, FreeGradesStandByYearPartAndDateAGradeWithoutDateFirst)
{
    // Datum takes date literals in #month/day/year# form, or NULL.
    const struct {
        int SID, TypID, JSubID;
        double Wert;
        const char* Datum;
    } grades[] = {{1, Typ, 2, 1, "#03/01/2010#"}, {1, Typ, 1, 2, "#11/01/2009#"}, {1, Typ, 1, 3, "#10/01/2009#"},
                  {1, Typ, 1, 4, "NULL"},         {2, Typ, 1, 5, "#10/01/2009#"}, {1, Typ2, 1, 1, "#09/15/2009#"},
                  {1, Typ, 1, 1, "#10/01/2009#"}};
    for (const auto& g : grades) {
        const int NGID = StoreGrade(g.SID, g.TypID, g.JSubID, g.Wert);
        // Each grade has a Notengruppe of its own, and its date is set here.
        Sql(QString("UPDATE Notengruppen SET Datum=%1 WHERE NGID=%2").arg(g.Datum).arg(NGID));
    }
    FraNoten->LoadNotenGrid();
    auto row = [](int b, int r) {
        QStringList texts;
        for (int c = Grades(b).FixedCols(); c < Grades(b).ColCount(); ++c)
            texts << Grades(b).Cells(c, r);
        return texts;
    };
    // Anna's Schularbeit grades: the undated 4 first; then in part 1 the two 10/01 grades in entry
    // order (3, 1) and the 11/01 2; then the part 2 1.
    EXPECT_EQ(row(1, 0), QStringList({"4", "3", "1", "2", "1"}));
    // Ben's 5 stands in his own row from the first grade column; the rest stays empty.
    EXPECT_EQ(row(1, 1), QStringList({"5", "", "", "", ""}));
    // The Mitarbeit grade goes to its own block and does not mix with the Schularbeit ones.
    EXPECT_EQ(row(2, 0), QStringList({"1"}));
}
