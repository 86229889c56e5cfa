// The grade page's cells as a teacher meets them in the open window: what
// is typed and not yet confirmed when the program is closed, clearing a
// grade with Delete or Backspace, and grids that stay where they are while
// the teacher moves between rows that all fit.

#include "GradePageFixture.h"

#include <QTest>

class GradeCellsTest : public GradePageTest {
protected:
    void SetUp() override
    {
        GradePageTest::SetUp();
        ShowWindow();
    }

    static void ShowWindow()
    {
        FrmMain->Show();
        QApplication::processEvents();
    }

    // The first row in view of sgNoten and of every block's two grids.
    static QList<int> TopRows()
    {
        QList<int> tops{Students().TopRow()};
        for (size_t b = 1; b < FraNoten->NotenMatrizen.size(); ++b)
            tops << Grades(b).TopRow() << Header(b).TopRow();
        return tops;
    }
};

namespace {

// The two ways a teacher closes the program.
struct CloseWay {
    const char* name;
    std::function<void()> close;
};
const CloseWay kCloseWays[] = {
    {"Beenden", [] { FrmMain->acClose->Execute(); }},
    {"Titelleiste", [] { FrmMain->close(); }},
};

}  // namespace

TEST_F(GradeCellsTest, AGradeTypedAndNotConfirmedIsStoredWhenTheProgramIsClosed)
{
    int row = 0;
    for (const CloseWay& way : kCloseWays) {
        SCOPED_TRACE(way.name);
        SetVorgabe(2009, 10, 1);
        TypeOnly(Grades(1), 3, row, "2-");
        TypeOnly(Students(), 6, row + 1, "3");
        way.close();
        EXPECT_TRUE(Application->Terminated);
        Restart();
        OpenPage();
        EXPECT_EQ(Grades(1).Cells(3, row), "2-");
        EXPECT_EQ(Stored("n.SID=" + IntToStr(row + 1) + " AND ng.TypID=" + IntToStr(Typ)), "2");
        EXPECT_EQ(Students().Cells(6, row + 1), "3");
        ShowWindow();
        ++row;
    }
    EXPECT_TRUE(dialogs->Shown.isEmpty());
}

TEST_F(GradeCellsTest, AGradeRefusedWhenTheProgramIsClosedIsReportedAndTheProgramStaysOpen)
{
    StoreGrade(1, Typ, 1, 2);
    FraNoten->LoadNotenGrid();
    for (const CloseWay& way : kCloseWays) {
        SCOPED_TRACE(way.name);
        dialogs->Shown.clear();
        TypeOnly(Grades(1), 3, 0, "9");
        dialogs->Answer("Notenwert/Punktezahl ungültig.", mrOk);
        way.close();
        EXPECT_EQ(dialogs->Shown, QStringList{"Notenwert/Punktezahl ungültig."});
        EXPECT_FALSE(Application->Terminated);
        EXPECT_TRUE(FrmMain->isVisible());
        EXPECT_EQ(Grades(1).Cells(3, 0), "2");
        EXPECT_EQ(Stored("n.SID=1"), "2");
    }
    // Nothing is pending any more: the next close ends the program.
    FrmMain->acClose->Execute();
    EXPECT_TRUE(Application->Terminated);
}

TEST_F(GradeCellsTest, DeleteAndBackspaceClearAGradeAsAnEmptyGradeTypedDoes)
{
    StoreGrade(1, Typ, 1, 2);
    StoreGrade(2, Typ, 1, 4);
    StoreGrade(3, 0, 1, 3);
    FraNoten->LoadNotenGrid();
    struct Case {
        TMatrix* grid;
        int col, row, sid, key;
    };
    for (const Case& c : {Case{&Grades(1), 3, 0, 1, Qt::Key_Delete}, Case{&Grades(1), 3, 1, 2, Qt::Key_Backspace},
                          Case{&Students(), 6, 3, 3, Qt::Key_Delete}}) {
        SCOPED_TRACE(c.sid);
        c.grid->setFocus();
        c.grid->SetCol(c.col);
        c.grid->SetRow(c.row);
        PressKey(c.grid, c.key, c.key == Qt::Key_Delete ? "\x7f" : "\b");
        EXPECT_FALSE(c.grid->EditorMode());
        EXPECT_EQ(c.grid->Cells(c.col, c.row), "");
        EXPECT_EQ(c.grid->GetCellObject(c.col, c.row), nullptr);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE Deleted<>0 AND SID=" + IntToStr(c.sid)), 1);
        // Enter opens the empty cell and closes it again without a word.
        PressKey(c.grid, Qt::Key_Return, "\r");
        PressKey(c.grid->InplaceEditor(), Qt::Key_Return, "\r");
        EXPECT_EQ(c.grid->Cells(c.col, c.row), "");
    }
    EXPECT_EQ(Students().Cells(3, 1), "");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE Deleted=0"), 0);
    EXPECT_TRUE(dialogs->Shown.isEmpty());
}

TEST_F(GradeCellsTest, GridsScrollOnlyForARowOutOfView)
{
    const QList<int> start = TopRows();
    ASSERT_EQ(start, (QList<int>{1, 0, 1, 0, 1}));
    const TRect cell = Grades(2).CellRect(3, 2);
    QTest::mouseClick(Grades(2).viewport(), Qt::LeftButton, {}, QPoint(cell.Left + 3, cell.Top + 3));
    EXPECT_EQ(Students().Row(), 3);
    EXPECT_EQ(TopRows(), start) << "a click on the last student";

    dialogs->Answer("Notenwert/Punktezahl ungültig.", mrOk);
    TypeIntoCell(Grades(1), 3, 1, "9");
    EXPECT_EQ(TopRows(), start) << "after an error box";

    FraKorrektur->GotoKorrektur(-1);
    EXPECT_EQ(dmMain->GetAktSchuelerID(), 2);
    OpenPage();
    EXPECT_EQ(Students().Row(), 2);
    EXPECT_EQ(TopRows(), start) << "back from the correction aid";
}
