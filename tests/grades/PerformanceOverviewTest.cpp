/*
 * Shows the main form's performance page with the fixture's data and checks what the page builds
 * from it: the overview grid sgLUeb, the grade list behind dbgNoten, the chart in ImageL and the
 * status line under the mouse. The helpers act as a user would, switching pages, clicking the
 * all-grades box or moving the mouse. Each calls ProcessPendingMessages so queued updates run
 * before the checks. AddGrades enters three Mathematik grades of two types and one Deutsch grade,
 * which the tests read back in grid, list and chart. LogInAs swaps the current user for the rights
 * test.
 */
#include "LeistungFixture.h"
#include "core/Uflagbox.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "grades/uObjects.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"
#include "platform/Printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

class PerformanceOverviewTest : public LeistungTest {
protected:
    void SetUp() override
    {
        LeistungTest::SetUp();
        // Sizing and showing the form gives the chart image and the grid real sizes to draw in.
        FrmMain->resize(1100, 750);
        FrmMain->show();
    }

    static void ShowPage()
    {
        FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgLeistung);
        // pcMainChange runs after the page is selected, and pending messages are then processed,
        // so the page is loaded before any check.
        FrmMain->pcMainChange();
        ProcessPendingMessages();
    }

    static void ClickAlleNoten()
    {
        FraLeistung->cbAlleNoten->click();
        ProcessPendingMessages();
    }

    // A row of the overview grid: the subject, then the grades after the
    // year parts' columns.
    static QStringList Row(int row)
    {
        const TMatrix& g = *FraLeistung->sgLUeb;
        QStringList cells{g.Cells(0, row)};
        // Grade columns start at FixedCols. The loop stops at the first empty cell, so a shorter
        // row's trailing blanks are left out.
        for (int col = g.FixedCols(); col < g.ColCount() && !g.Cells(col, row).isEmpty(); ++col)
            cells << g.Cells(col, row);
        return cells;
    }

    static QString MoveMouse(int x, int y)
    {
        // The move goes straight to ImageL. The status caption reads '   ' when no grade is near
        // the pointer.
        QMouseEvent ev(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(FraLeistung->ImageL, &ev);
        return FraLeistung->panLStatus->Caption();
    }

    static int ListRows()
    {
        TDataSource* source = FraLeistung->dbgNoten->DataSource();
        // Gives -1 when there is no source or no open data set, so a missing list is told apart
        // from an empty one.
        return source && source->DataSet() && source->DataSet()->Active() ? source->DataSet()->RecordCount() : -1;
    }

    void AddGrades()
    {
        AddNote(Fach, Typ, "10/15/2009", 2, 0, "SA 1");
        // Grade 3 with flag 0x100 appears in the grid as '3+'.
        AddNote(Fach, Typ, "03/01/2010", 3, 0x100, "SA 2");
        AddNote(Fach, Mitarbeit, "11/20/2009", 1);
        AddNote(Deutsch, Typ, "12/01/2009", 4);
    }

    int AddUser(const QString& name, int kid)
    {
        Sql("INSERT INTO Personen (Username, Passwort, KID, IsAdmin) VALUES ('" + name + "', '', " + IntToStr(kid) +
            ", FALSE)");
        // The new user is taken to be the row with the largest PrID.
        return Count("SELECT MAX(PrID) FROM Personen");
    }

    static void LogInAs(int prid)
    {
        // Changes the current user id first, then reloads the person list and makes that person
        // current.
        AktPrID = prid;
        dmMain->ADOPersonen.Refresh();
        dmMain->SetAktPerson(prid);
        ProcessPendingMessages();
    }
};

TEST_F(PerformanceOverviewTest, ThePageShowsTheStudentsGradesOfTheSubjectOrOfAllSubjects)
{
    AddGrades();
    ShowPage();
    EXPECT_EQ(FraLeistung->cbSchueler->currentText(), "Berger Anna");
    // Two year parts: the grades start in column 3, ordered by type and date.
    EXPECT_EQ(FraLeistung->sgLUeb->FixedCols(), 3);
    EXPECT_EQ(FraLeistung->sgLUeb->FixedRows(), 0);
    EXPECT_EQ(FraLeistung->sgLUeb->RowCount(), 1);
    // For one subject the grades run by type, then date: Typ's 2 and 3+, then Mitarbeit's 1. With
    // all subjects they run by date alone: 2, 1, 3+.
    EXPECT_EQ(Row(0), (QStringList{"Mathematik", "2", "3+", "1"}));
    // The cell holds the same TNote as LNoten[0], so the grid and the chart share their grade
    // objects.
    EXPECT_EQ(FraLeistung->sgLUeb->Objects(3, 0), FraLeistung->LNoten[0].get());
    EXPECT_EQ(FraLeistung->dbgNoten->DataSource(), &dmNoten->dsNotenliste);
    EXPECT_EQ(dmNoten->dsNotenliste.DataSet(), &dmNoten->ADOquSchuelerNoten);
    EXPECT_EQ(ListRows(), 3);
    EXPECT_EQ(dmNoten->ADOquSchuelerNoten.FieldByName("strNote")->AsString(), "2");
    EXPECT_DOUBLE_EQ(dmNoten->ADOquSchuelerNoten.FieldByName("TypGewicht")->AsFloat(), 1.0);
    EXPECT_EQ(FraLeistung->ImageL->Picture().pixelColor(2, 2), Color(clYellow));

    // Ticking all grades disables the subject box and swaps the list's data set; ticking again
    // restores both.
    ClickAlleNoten();
    EXPECT_FALSE(FraLeistung->cbFachL->isEnabled());
    EXPECT_EQ(dmNoten->dsNotenliste.DataSet(), &dmNoten->ADOquSchuelerAlleNoten);
    EXPECT_EQ(ListRows(), 4);
    ASSERT_EQ(FraLeistung->sgLUeb->RowCount(), 2);
    EXPECT_EQ(Row(0), (QStringList{"Mathematik", "2", "1", "3+"}));
    EXPECT_EQ(Row(1), (QStringList{"Deutsch", "4"}));

    ClickAlleNoten();
    EXPECT_TRUE(FraLeistung->cbFachL->isEnabled());
    EXPECT_EQ(FraLeistung->sgLUeb->RowCount(), 1);
    EXPECT_EQ(ListRows(), 3);
}

TEST_F(PerformanceOverviewTest, GradeCellsOfTheOverviewLookAsOnTheGradePage)
{
    AddGrades();
    ShowPage();
    FraLeistung->pcLeistung->SetActivePage(FraLeistung->tsLUeb);
    ProcessPendingMessages();
    const QImage shot = FraLeistung->sgLUeb->viewport()->grab().toImage();
    auto background = [&](int col) {
        const TRect r = FraLeistung->sgLUeb->CellRect(col, 0);
        // Sampling 3 pixels in from a cell's lower right corner avoids the cell's text.
        return shot.pixelColor(r.Right - 3, r.Bottom - 3);
    };
    // The grades of the first year part on its light colour, the free cells plain.
    for (int col : {3, 4, 5})
        EXPECT_EQ(background(col), Color(GetTypColorLight(1))) << col;
    EXPECT_EQ(background(6), Color(ColorToRGB(clWindow)));
}

TEST_F(PerformanceOverviewTest, TheStatusLineNamesTheGradeUnderTheMouse)
{
    AddGrades();
    ShowPage();
    const int x = FraLeistung->LNoten[0]->GraphX(), y = FraLeistung->LNoten[0]->GraphY();
    ASSERT_GT(x, 0);
    // An offset of 6 and 5 is a squared distance of 61, close enough. An offset of 10 and 0 gives
    // 100, and 8 and 6 give 64 + 36 = 100; both are too far.
    EXPECT_EQ(MoveMouse(x + 6, y + 5), "SA 1, Mathematik Schularbeit: 2, 15.10.2009   ");
    // A squared distance of 100 is too far.
    EXPECT_EQ(MoveMouse(x + 10, y), "   ");
    EXPECT_EQ(MoveMouse(x - 8, y - 6), "   ");
    // Nowhere near a grade, and over a chart without grades.
    EXPECT_EQ(MoveMouse(0, 0), "   ");
    // After the switch to Deutsch the chart holds only the Deutsch grade, so the old Mathematik
    // position finds nothing.
    dmMain->SetAktFach(Deutsch);
    ProcessPendingMessages();
    EXPECT_EQ(Row(0), (QStringList{"Deutsch", "4"}));
    EXPECT_EQ(MoveMouse(x + 1, y), "   ");
}

TEST_F(PerformanceOverviewTest, AllSubjectsShowOnlyTheSubjectsTheUserMayRead)
{
    AddGrades();
    const int admin = Count("SELECT PrID FROM Personen WHERE Username='Admin'");
    const int fachlehrer = AddUser("fachlehrer", 0);
    const int klassenvorstand = AddUser("kv", Klasse);
    // The subject teacher has KID 0 and gets right 2 on Deutsch in the class. The class teacher's
    // KID is the class itself.
    dmMain->SetRechte(fachlehrer, Klasse, Deutsch, 2);
    struct Case {
        int prid;
        const char* who;
        int rows;
        QStringList first;
    };
    const Case cases[] = {
        {admin, "administrator", 4, {"Mathematik", "2", "1", "3+"}},
        {klassenvorstand, "class teacher", 4, {"Mathematik", "2", "1", "3+"}},
        {fachlehrer, "teacher of Deutsch", 1, {"Deutsch", "4"}},
    };
    ShowPage();
    ClickAlleNoten();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        LogInAs(c.prid);
        Choose();
        FrmMain->RefreshPage(true);
        EXPECT_EQ(ListRows(), c.rows);
        EXPECT_EQ(Row(0), c.first);
        EXPECT_EQ(FraLeistung->LNoten.size(), size_t(c.rows));
    }

    // One subject: the right on it decides.
    ClickAlleNoten();
    dmMain->SetAktFach(Fach);
    ProcessPendingMessages();
    EXPECT_TRUE(FraLeistung->LNoten.empty());
    EXPECT_EQ(FraLeistung->dbgNoten->DataSource(), nullptr);
    EXPECT_EQ(Row(0), QStringList{""});
    dmMain->SetAktFach(Deutsch);
    ProcessPendingMessages();
    EXPECT_EQ(Row(0), (QStringList{"Deutsch", "4"}));
}

TEST_F(PerformanceOverviewTest, AYearWithoutPartsOrWithPartsOfOneDayShowsThePageSafely)
{
    AddGrades();
    // Parts of zero days still give every grade a positive x.
    Sql("UPDATE JSub SET DVon=#03/01/2010#, DBis=#03/01/2010#");
    ShowPage();
    EXPECT_EQ(Row(0), (QStringList{"Mathematik", "2", "3+", "1"}));
    for (const auto& note : FraLeistung->LNoten)
        EXPECT_GT(note->GraphX(), 0);

    Sql("DELETE FROM JSub");
    ShowPage();
    // Without parts only the subject column stays fixed.
    EXPECT_EQ(FraLeistung->sgLUeb->FixedCols(), 1);
    EXPECT_EQ(Row(0), (QStringList{"Mathematik", "2", "3+", "1"}));
    EXPECT_EQ(MoveMouse(0, 0), "   ");
    // Resizing must still leave a drawn chart, which the yellow corner shows.
    FrmMain->resize(900, 600);
    ProcessPendingMessages();
    EXPECT_EQ(FraLeistung->ImageL->Picture().pixelColor(2, 2), Color(clYellow));
}

TEST_F(PerformanceOverviewTest, TheChartIsPrintedOnOneLandscapePage)
{
    // Printing goes to a simulated printer named 'Laser' that writes into the test directory, and
    // SimulatedJobs records each job.
    SimulatePrinters(QStringList{"Laser"}, Dir());
    Printer()->SetPrinterIndex(0);
    AddGrades();
    ShowPage();
    FraLeistung->acPrintLGraph->Execute();
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs()[0].Printer, "Laser");
    EXPECT_EQ(SimulatedJobs()[0].Orientation, poLandscape);
    EXPECT_EQ(SimulatedJobs()[0].Pages, 1);
    EXPECT_TRUE(QFileInfo(SimulatedJobs()[0].FileName).size() > 0);
    // Switches the printer simulation off again.
    SimulatePrinters(std::nullopt);
}

}  // namespace
