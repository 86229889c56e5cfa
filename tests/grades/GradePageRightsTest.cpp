// What a teacher may do on the grade page and the performance overview with
// no right, the read right only or the write right on the class and subject:
// one row per operation, done as the teacher does it, and whether it took
// effect.

#include "GradePageFixture.h"
#include "core/uSettings.h"
#include "grades/uLeistungsGraph.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/Printers.h"

#include <QTest>

namespace {

// The order sets the index into Operation::allowed, into the rights flags in SetUp and into the
// names in caseName.
enum TRecht { kKeinRecht, kLeserecht, kSchreibrecht };

class GradePageRightsTest;

// PrintTo is declared before Operation's use as a test parameter so gtest prints an operation by
// its name, not as raw bytes.
struct Operation;
void PrintTo(const Operation& op, std::ostream* os);

struct Operation {
    // Also the first part of each test name, so it must contain only letters, digits and
    // underscores.
    const char* name;
    // Does the operation; true when it took effect. The dialogs it opens are
    // expected only where the user may act.
    bool (*run)(GradePageRightsTest& t, bool allowed);
    // Indexed by TRecht: no right, read, write.
    bool allowed[3];  // by TRecht
};

class GradePageRightsTest : public GradePageTest, public testing::WithParamInterface<std::tuple<Operation, TRecht>> {
protected:
    void SetUp() override
    {
        GradePageTest::SetUp();
        // Data every operation finds: the first student's grade 2 and a total grade 1, a test for
        // the second student with grade 3, and the Referat column (weight 0.5) holding the third
        // student's 4.
        StoreGrade(1, Typ, 1, 2);
        StoreGrade(1, TypGesamtnote, 1, 1);
        Test = StoreGrade(2, Typ, 1, 3, Klasse, ngfArbeit);
        Sql(QString("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) "
                    "VALUES (%1, %2, %3, 'Referat', 0.5, 1, TRUE)")
                .arg(Klasse)
                .arg(Fach)
                .arg(Typ));
        Referat = Count("SELECT MAX(KIID) FROM KlassInfo");
        // The program reads the row written beside it.
        dmNoten->ADOKlassInfo.Close();
        StoreGrade(3, Typ, 1, 4, 0, 0, 1, Referat);
        // The page shows the class as the administrator saw it before.
        FraNoten->LoadNotenGrid();
        // By TRecht: no right 0, read bit 2, write bit 4.
        const int flags[] = {0, 2, 4};
        LogInTeacher(flags[std::get<1>(GetParam())]);
        // The first student is made current so the performance overview shows her grades.
        dmMain->SetAktSchueler(1);
        OpenPage();
    }

public:
    TNotenMatrix& Block() { return *FraNoten->NotenMatrizen[1]; }

    // A double click on the header row of a block's column.
    static void DoubleClickColumnTitle(int col)
    {
        const TRect r = Header(1).CellRect(col, 0);
        // A double click is simulated by calling the page's mouse handler with ssDouble at a point
        // 2 pixels inside the title cell.
        FraNoten->NotenMouseDown(&Header(1), Qt::LeftButton, ssDouble, r.Left + 2, r.Top + 2);
    }

    // Static so the captureless form scripts below can call it.
    static void SetGewicht(TForm& f, const QString& text)
    {
        auto* edit = f.findChild<TDBEdit*>("edGewicht");
        edit->selectAll();
        QTest::keyClicks(edit, text);
        f.findChild<QPushButton*>("btnOK")->click();
    }

    // Flags 0 selects the grade type's own row, flags 1 the assigned column.
    double KlassInfoGewicht(int flags)
    {
        return Value(QString("SELECT Gewicht FROM KlassInfo WHERE TypID=%1 AND Flags=%2").arg(Typ).arg(flags))
            .toDouble();
    }

    void ShowLeistung()
    {
        FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgLeistung);
        FrmMain->pcMainChange();
        ProcessPendingMessages();
    }

    // Gives the free operation functions the scripted dialogs; the using declarations below make
    // the fixture's protected helpers callable from them.
    ScriptedDialogs& Script() { return *dialogs; }
    using GradePageTest::Count;
    using GradePageTest::Klasse;
    using GradePageTest::Path;
    using GradePageTest::Stored;
    using GradePageTest::Typ;
    using GradePageTest::Value;
    // Test is the NGID of the second student's test, Referat the KIID of the assigned column.
    int Test = 0, Referat = 0;
};

// Types one character into a cell and commits it, as far as the grid lets
// the user: a grid that takes no typing opens no editor.
void typeInto(TMatrix& grid, int col, int row, const QString& key)
{
    // Without write right the grid opens no editor, so Return is pressed only when one is open.
    TypeOnly(grid, col, row, key);
    if (grid.EditorMode())
        PressKey(grid.InplaceEditor(), Qt::Key_Return, "\r");
}

bool seeTheGrades(GradePageRightsTest&, bool)
{
    // Takes effect only if loading returns 0, the student grid is visible in the main window and
    // the first student's grade 2 shows in column 3.
    return FraNoten->LoadNotenGrid() == 0 && Students().isVisibleTo(FrmMain) && Grades(1).Cells(3, 0) == "2";
}

bool seeStatisticsOrWeightShares(GradePageRightsTest&, bool)
{
    // Any text in the status panel or in the statistics grid's first row counts as shown.
    bool shown = !FraNoten->panStatusRight->Caption().isEmpty();
    for (int c = 0; c < FraNoten->sgNStat->ColCount(); ++c)
        shown = shown || !FraNoten->sgNStat->Cells(c, 0).isEmpty();
    return shown;
}

bool typeAGrade(GradePageRightsTest& t, bool)
{
    // Row 2 is the third student; STypID=0 leaves out her grade 4 in the Referat column, so only a
    // newly typed grade matches.
    typeInto(Grades(1), 3, 2, "4");
    return t.Stored("n.SID=3 AND ng.STypID=0") == "4";
}

bool typeATotalGrade(GradePageRightsTest& t, bool)
{
    // Column 6 of the student grid takes the total grade; row 2 is the second student.
    typeInto(Students(), 6, 2, "3");
    return t.Stored("n.SID=2 AND ng.TypID=0") == "3";
}

bool editAGradeInItsDialog(GradePageRightsTest& t, bool allowed)
{
    // The form is scripted only when allowed, so without the right the dialog is expected not to
    // open.
    if (allowed)
        t.Script().OnForm("FrmNote", [](TForm& f) {
            f.findChild<QLineEdit*>("edNote")->setText("1");
            f.findChild<QPushButton*>("btnOK")->click();
        });
    Grades(1).SetCol(3);
    Grades(1).SetRow(0);
    FraNoten->NotenDblClick(&Grades(1));
    // KGID=0 leaves out the second student's test, so the match is the first student's grade
    // changed from 2 to 1.
    return t.Stored("n.SID=1 AND ng.TypID>0 AND ng.KGID=0") == "1";
}

bool changeABlocksWeight(GradePageRightsTest& t, bool)
{
    QLineEdit* edit = t.Block().edGewicht;
    edit->selectAll();
    QTest::keyClicks(edit, "3");
    // Return commits the field; the type's own KlassInfo row must then hold 3.
    QTest::keyClick(edit, Qt::Key_Return);
    return t.KlassInfoGewicht(0) == 3;
}

bool changeATypesWeightInItsDialog(GradePageRightsTest& t, bool allowed)
{
    if (allowed)
        t.Script().OnForm("FrmEditKlassInfo", [](TForm& f) { GradePageRightsTest::SetGewicht(f, "3"); });
    // A double click on the block's top panel opens the grade type's information dialog.
    t.Block().panTop->OnDblClick();
    return t.KlassInfoGewicht(0) == 3;
}

bool switchAGradeTypeOff(GradePageRightsTest& t, bool)
{
    FrmMain->mnAnzeige->actions()[0]->trigger();
    // Either a hidden block or a stored hidden Flags=0 row counts as the type being switched off.
    return !t.Block().IsActive() ||
           t.Count("SELECT COUNT(*) FROM KlassInfo WHERE Flags=0 AND Showing=0 AND TypID=" + IntToStr(t.Typ)) > 0;
}

bool editATestFromItsColumnTitle(GradePageRightsTest& t, bool allowed)
{
    if (allowed)
        t.Script().OnForm("FrmNeueArbeit", [](TForm& f) {
            f.findChild<QLineEdit*>("edGewicht")->setText("2");
            f.findChild<QPushButton*>("btnOK")->click();
        });
    // Column 0 of the first block is the second student's test.
    GradePageRightsTest::DoubleClickColumnTitle(0);
    return t.Value("SELECT Gewicht FROM Notengruppen WHERE NGID=" + IntToStr(t.Test)).toDouble() == 2;
}

bool addAnAssignedColumn(GradePageRightsTest& t, bool allowed)
{
    if (allowed)
        t.Script().OnForm("FrmEditKlassInfo", [](TForm& f) { f.findChild<QPushButton*>("btnOK")->click(); });
    t.Block().acNeueSpalte->Execute();
    // Two Flags=1 rows mean a second assigned column beside Referat.
    return t.Count("SELECT COUNT(*) FROM KlassInfo WHERE Flags=1") == 2;
}

bool editAnAssignedColumnFromItsTitle(GradePageRightsTest& t, bool allowed)
{
    if (allowed)
        t.Script().OnForm("FrmEditKlassInfo", [](TForm& f) { GradePageRightsTest::SetGewicht(f, "2"); });
    // Column 1 is Referat, whose weight goes from 0.5 to 2.
    GradePageRightsTest::DoubleClickColumnTitle(1);
    return t.KlassInfoGewicht(1) == 2;
}

bool deleteAnAssignedColumn(GradePageRightsTest& t, bool allowed)
{
    if (allowed)
        t.Script().Answer("Spalte mit zugehörigen Noten löschen?", mrYes);
    Header(1).SetCol(1);
    t.Block().popSpalten->PopupFor(&Header(1), {});
    t.Block().popSpalten->close();
    // The popup is prepared for the header grid before acDelSpalte runs, as when the user opens
    // it.
    t.Block().acDelSpalte->Execute();
    return t.Count("SELECT COUNT(*) FROM KlassInfo WHERE Flags=1") == 0;
}

bool markTheClassReformed(GradePageRightsTest& t, bool)
{
    FraNoten->cbReformiert->click();
    ProcessPendingMessages();
    // 0x1000 is the reformed mark's bit in Klassen.Flags, as in the other-user tests.
    return (t.Count("SELECT Flags FROM Klassen WHERE KID=" + IntToStr(t.Klasse)) & 0x1000) != 0;
}

bool seeTheGradesOfTheStudentsPerformance(GradePageRightsTest& t, bool)
{
    t.ShowLeistung();
    // The grades must be loaded, bound to the grid, and the first non-fixed cell of the overview's
    // title row filled.
    return !FraLeistung->LNoten.empty() && FraLeistung->dbgNoten->DataSource() != nullptr &&
           !FraLeistung->sgLUeb->Cells(FraLeistung->sgLUeb->FixedCols(), 0).isEmpty();
}

bool printThePerformanceChartWithItsGrades(GradePageRightsTest& t, bool)
{
    t.ShowLeistung();
    // A simulated printer "Laser" writes its jobs under the test's path; exactly one job means the
    // chart was printed.
    SimulatePrinters(QStringList{"Laser"}, t.Path(""));
    Printer()->SetPrinterIndex(0);
    FraLeistung->acPrintLGraph->Execute();
    const bool printed = SimulatedJobs().size() == 1;
    // The simulation is switched off before returning so later tests use no simulated printer.
    SimulatePrinters(std::nullopt);
    // A graph position other than kNichtGezeichnet shows the first grade was drawn on the chart.
    return printed && !FraLeistung->LNoten.empty() && FraLeistung->LNoten[0]->GraphX() != kNichtGezeichnet;
}

void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

// clang-format off
const Operation kOperations[] = {
    //                                                                    none   read   write
    {"SeeTheGrades",                        seeTheGrades,                         {false, true,  true}},
    {"SeeStatisticsOrWeightShares",         seeStatisticsOrWeightShares,          {false, true,  true}},
    {"TypeAGrade",                          typeAGrade,                           {false, false, true}},
    {"TypeATotalGrade",                     typeATotalGrade,                      {false, false, true}},
    {"EditAGradeInItsDialog",               editAGradeInItsDialog,                {false, false, true}},
    {"ChangeABlocksWeight",                 changeABlocksWeight,                  {false, false, true}},
    {"ChangeATypesWeightInItsDialog",       changeATypesWeightInItsDialog,        {false, false, true}},
    {"SwitchAGradeTypeOff",                 switchAGradeTypeOff,                  {false, false, true}},
    {"EditATestFromItsColumnTitle",         editATestFromItsColumnTitle,          {false, false, true}},
    {"AddAnAssignedColumn",                 addAnAssignedColumn,                  {false, false, true}},
    {"EditAnAssignedColumnFromItsTitle",    editAnAssignedColumnFromItsTitle,     {false, false, true}},
    {"DeleteAnAssignedColumn",              deleteAnAssignedColumn,               {false, false, true}},
    {"MarkTheClassReformed",                markTheClassReformed,                 {false, false, true}},
    {"SeeTheStudentsPerformance",           seeTheGradesOfTheStudentsPerformance, {false, true,  true}},
    {"PrintThePerformanceChartWithItsGrades", printThePerformanceChartWithItsGrades, {false, true, true}},
};
// clang-format on

TEST_P(GradePageRightsTest, AnOperationTakesEffectOnlyWithItsRight)
{
    const auto& [op, recht] = GetParam();
    // The operation gets whether it is allowed so it scripts dialogs only then, and its effect
    // must match: an allowed operation has to take effect, a forbidden one must not.
    EXPECT_EQ(op.run(*this, op.allowed[recht]), op.allowed[recht]);
}

std::string caseName(const testing::TestParamInfo<std::tuple<Operation, TRecht>>& info)
{
    static const char* const rechte[] = {"NoRight", "ReadOnly", "Write"};
    // Gives names such as TypeAGrade_ReadOnly.
    return std::string(std::get<0>(info.param).name) + "_" + rechte[std::get<1>(info.param)];
}

// Every operation is run with every right: 15 operations by 3 rights give 45 cases.
INSTANTIATE_TEST_SUITE_P(Table, GradePageRightsTest,
                         testing::Combine(testing::ValuesIn(kOperations),
                                          testing::Values(kKeinRecht, kLeserecht, kSchreibrecht)),
                         caseName);

}  // namespace
