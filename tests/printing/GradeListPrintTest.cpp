// The drawn grade list: students down, grade-type blocks across; blocks
// that do not fit in the width go on to the right on further pages with the
// same students, before the next students follow.

#include "grades/GradePageFixture.h"
#include "grades/uNotenModel.h"
#include "platform/Printers.h"
#include "printing/PrintCentreSteps.h"
#include "printing/RecordingPage.h"
#include "printing/uFrmPrev.h"
#include "printing/uFrmPrinter.h"

#include <QRadioButton>
#include <QRegularExpression>

namespace {

// A grade page of students "Name01" ... with two year parts, and blocks
// "Typ1" ... with the given numbers of grade columns (each cell "2") and of
// named columns.
struct BlockSpec {
    // Grade columns after the block matrix's three fixed columns; gradePage fills every one of
    // them with "2" for each student.
    int grades = 3;
    // Named columns, each titled "SA n", weighted 2 and filled with "3"; the first test shows that
    // they make the heads taller and so take rows from a page.
    int named = 0;
    // Copied to the block's Aktiv flag; a block with false is drawn nowhere, so the next block's
    // heading becomes the first one on the page.
    bool active = true;
};

// The student grid keeps row 0 for the heads and rows 1 to students for the students, while each
// block's Matrix has one row per student and no head row. The block's named columns again keep row
// 0 free and write student r at row r + 1, so all three grids line up by student. Every grid takes
// its column width from NumColWidth, so the fixture's SetUp must have run first.
TNotenModel gradePage(int students, const std::vector<BlockSpec>& blocks)
{
    TNotenModel m;
    m.KlasseKurz = "1a";
    m.FachName = "Mathematik";
    const QStringList heads = {"Nr.", " #", "Name", "Ø", "Ø1", "Ø2", "1", "2"};
    m.Schueler = TModelGitter(int(heads.size()), students + 1, NumColWidth);
    // The six fixed columns run from "Nr." to "Ø2", so "Ø1" is among them, and its presence tells
    // viewOf that a page carries the whole fixed part.
    m.Schueler.FixedCols = 6;
    m.Schueler.SetBreite(0, 20);
    m.Schueler.SetBreite(1, 0);
    m.Schueler.SetBreite(2, 130);
    for (int c = 0; c < heads.size(); ++c)
        m.Schueler.SetText(c, 0, heads[c]);
    for (int r = 1; r <= students; ++r) {
        m.Schueler.SetText(0, r, QString::number(r));
        // Zero-padded to two digits, e.g. r = 7 gives "Name07"; viewOf matches exactly two digits
        // after "Name", so it counts students 1 to 99.
        m.Schueler.SetText(2, r, QStringLiteral("Name%1").arg(r, 2, 10, QChar('0')));
        m.Schueler.SetText(3, r, "2,50");
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const BlockSpec& spec = blocks[i];
        TNotenBlock b;
        // i = 0 gives "Typ1"; viewOf recognizes only one digit after "Typ", which covers up to
        // nine blocks.
        b.TypCaption = QStringLiteral("Typ%1").arg(i + 1);
        b.GewichtText = "1,00";
        b.Aktiv = spec.active;
        // Three fixed columns plus the grade columns, e.g. BlockSpec{14} gives 17 columns.
        b.Matrix = TModelGitter(3 + spec.grades, students, NumColWidth);
        b.Matrix.FixedCols = 3;
        // students + 1 rows because row 0 is kept for the heads, as in the student grid.
        b.Spalten = TModelGitter(spec.named, students + 1, NumColWidth);
        for (int c = 0; c < spec.named; ++c) {
            b.SpaltenTitel.push_back(QStringLiteral("SA %1").arg(c + 1));
            b.SpaltenGewicht.push_back(2);
        }
        for (int r = 0; r < students; ++r) {
            for (int c = 3; c < 3 + spec.grades; ++c)
                b.Matrix.SetText(c, r, "2");
            for (int c = 0; c < spec.named; ++c)
                b.Spalten.SetText(c, r + 1, "3");
        }
        m.Bloecke.push_back(std::move(b));
    }
    return m;
}

// What a page shows: its first student, the first block heading, whether
// it has all columns of the student grid (the averages among them).
struct PageView {
    // The first text in drawing order that matches a student name; empty on a page that shows no
    // student.
    QString firstStudent;
    QString firstBlock;
    // Set once any text equals "Ø1"; PrintTo shows it as "all", or as "0-2" for pages that repeat
    // only the first three columns.
    bool allColumns;
    int students;
    // Defaulted equality lets EXPECT_EQ compare whole vectors of views.
    friend bool operator==(const PageView&, const PageView&) = default;
};

// Google Test calls this overload to print a PageView in failure messages, e.g. {Name35, Typ1,
// all, 1}.
void PrintTo(const PageView& v, std::ostream* os)
{
    *os << "{" << v.firstStudent.toStdString() << ", " << v.firstBlock.toStdString() << ", "
        << (v.allColumns ? "all" : "0-2") << ", " << v.students << "}";
}

PageView viewOf(const RecordingPage& page)
{
    // Static, so both patterns are compiled once for all calls.
    static const QRegularExpression student("^Name\\d\\d$"), block("^Typ\\d$");
    PageView v{{}, {}, false, 0};
    for (const QString& t : page.Texts()) {
        if (student.match(t).hasMatch()) {
            if (v.firstStudent.isEmpty())
                v.firstStudent = t;
            ++v.students;
        }
        // Only the first match counts, so a page that shows Typ2 and then Typ3 reads as Typ2.
        if (v.firstBlock.isEmpty() && block.match(t).hasMatch())
            v.firstBlock = t;
        // Sticky: once "Ø1" has been seen, later texts cannot clear it.
        v.allColumns = v.allColumns || t == "Ø1";
    }
    return v;
}

class GradeListPrintTest : public GradePageTest {
protected:
    // The base set-up comes first; NumColWidth is then set before any test builds a grade page
    // with gradePage.
    void SetUp() override
    {
        GradePageTest::SetUp();
        // The grade columns' width on screen, as a new user has it.
        NumColWidth = 26;
        // Two simulated printers that write into the test's folder; index 0 then picks the first
        // one.
        SimulatePrinters(QStringList{"Laser", kPdfPrinterName}, Dir());
        Printer()->SetPrinterIndex(0);
        TFrmPrinter& p = *FrmPrinter;
        // All four margins are set to 100 and both offsets to 0; the row and column counts the
        // tests expect, such as 34 rows on a landscape page, rest on these values.
        for (TSpinEdit* e : {p.edLeft, p.edRight, p.edTop, p.edBottom})
            e->SetValue(100);
        p.edHorz->SetValue(0);
        p.edVert->SetValue(0);
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the base is torn down before the printer simulation ends.
        GradePageTest::TearDown();
        SimulatePrinters(std::nullopt);
    }

    // The pages of a grade list as the renderer draws them.
    static std::vector<std::unique_ptr<RecordingPage>> Pages(TNotenModel model, bool landscape = true)
    {
        // BeginNotenliste takes the model, and DrawnPages then calls the lambda page by page.
        // DrawNotenPage sets more while pages remain, so one call of Pages yields the whole list.
        TFrmPrinter& p = *FrmPrinter;
        p.BeginNotenliste(std::move(model));
        return DrawnPages(landscape, 40, [&p](TCanvas& canvas, TRect& rect, bool& more, int) {
            p.DrawNotenPage(canvas, rect, more, 1);
        });
    }
    void InPrintCentre(const std::function<void(TFrmPrinter&)>& act) { ::InPrintCentre(*dialogs, act); }
    // One PageView per drawn page, in page order.
    static std::vector<PageView> Views(TNotenModel model, bool landscape = true)
    {
        std::vector<PageView> views;
        for (const auto& page : Pages(std::move(model), landscape))
            views.push_back(viewOf(*page));
        return views;
    }
};

TEST_F(GradeListPrintTest, StudentsGoOnToANewPageWithTheHeadsAgain)
{
    // A landscape page has room for 34 rows below the two rows of heads.
    struct Case {
        const char* what;
        int students;
        std::vector<BlockSpec> blocks;
        std::vector<PageView> pages;
    };
    // A landscape page holds 34 rows, so 35 students give 34 + 1 and 70 give 34 + 34 + 2; with no
    // student, a single page still carries the heads and the first block.
    const Case cases[] = {
        {"a class that fits", 10, {{3}}, {{"Name01", "Typ1", true, 10}}},
        {"a full page", 34, {{3}}, {{"Name01", "Typ1", true, 34}}},
        {"one row too many", 35, {{3}}, {{"Name01", "Typ1", true, 34}, {"Name35", "Typ1", true, 1}}},
        {"three pages",
         70,
         {{3}, {2}},
         {{"Name01", "Typ1", true, 34}, {"Name35", "Typ1", true, 34}, {"Name69", "Typ1", true, 2}}},
        {"no block", 5, {}, {{"Name01", "", true, 5}}},
        {"no student", 0, {{3}, {2}}, {{"", "Typ1", true, 0}}},
        {"a switched-off block is left out", 3, {{3, 0, false}, {2}}, {{"Name01", "Typ2", true, 3}}},
    };
    // Each failure names its case through c.what.
    for (const Case& c : cases)
        EXPECT_EQ(Views(gradePage(c.students, c.blocks)), c.pages) << c.what;

    // Named columns need taller heads, on every page alike.
    const auto named = Views(gradePage(35, {{3, 2}}));
    // The ASSERT stops the test before named[1] could be read from a shorter vector.
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0], (PageView{"Name01", "Typ1", true, 32}));
    EXPECT_EQ(named[1], (PageView{"Name33", "Typ1", true, 3}));
}

TEST_F(GradeListPrintTest, BlocksThatDoNotFitGoOnToTheRightWithTheSameStudentsFirst)
{
    // Blocks of 14 grade columns: one fits beside the students' columns,
    // two do not.
    const std::vector<BlockSpec> wide(3, BlockSpec{14});
    // Each band of students takes three pages, one per block. Only the first page of a band shows
    // all fixed columns; the others show columns 0 to 2 beside their block. The 40 students split
    // as 34 + 6.
    const std::vector<PageView> expected = {
        {"Name01", "Typ1", true, 34}, {"Name01", "Typ2", false, 34}, {"Name01", "Typ3", false, 34},
        {"Name35", "Typ1", true, 6},  {"Name35", "Typ2", false, 6},  {"Name35", "Typ3", false, 6},
    };
    EXPECT_EQ(Views(gradePage(40, wide)), expected);

    // A block too wide even beside the students' columns alone leaves the
    // first page of a band to those columns.
    const auto huge = Views(gradePage(3, {{40}, {2}}));
    ASSERT_EQ(huge.size(), 3u);
    EXPECT_EQ(huge[0], (PageView{"Name01", "", true, 3}));
    EXPECT_EQ(huge[1], (PageView{"Name01", "Typ1", false, 3}));
    EXPECT_EQ(huge[2], (PageView{"Name01", "Typ2", false, 3}));
}

TEST_F(GradeListPrintTest, EveryCellStaysInsideTheBody)
{
    // Both orientations, with 40 students and six blocks of 10 grade and 3 named columns, so the
    // pages break both down and across.
    for (bool landscape : {true, false})
        for (const auto& page : Pages(gradePage(40, std::vector<BlockSpec>(6, BlockSpec{10, 3})), landscape)) {
            // The body's right edge lies 10 px in from the page width; each line's right end may
            // pass it by at most 1, to allow for rounding.
            const double right = page->Width() - RecordingPage::Px(10);
            for (const QLineF& l : page->lines)
                EXPECT_LE(std::max(l.x1(), l.x2()), right + 1) << landscape;
        }
}

TEST_F(GradeListPrintTest, EachOptionPrintsAndPreviewsTheListInItsOrientation)
{
    // One stored grade gives the list some content.
    StoreGrade(1, Typ, 1, 2);
    // Upright, the second block goes on to a page of its own.
    struct Case {
        // A pointer to the option's radio button member, applied with .* to the dialog inside the
        // lambda.
        QRadioButton* TFrmPrinter::*option;
        TPrinterOrientation orientation;
        bool scaled;
        int pages;
    };
    // Portrait needs two pages; only rbNTimerQuer scales the preview.
    const Case cases[] = {{&TFrmPrinter::rbKFMatrix, poPortrait, false, 2},
                          {&TFrmPrinter::rbKFMatrixQuer, poLandscape, false, 1},
                          {&TFrmPrinter::rbNTimerQuer, poLandscape, true, 1}};
    for (const Case& c : cases) {
        const size_t before = SimulatedJobs().size();
        // The preview handler is registered before btnPrevN is clicked. btnPrintN prints straight
        // away, and the preview's own print button adds the second job, hence before + 2.
        InPrintCentre([&](TFrmPrinter& p) {
            (p.*c.option)->click();
            p.btnPrintN->click();
            dialogs->OnForm("FrmPrev", [&](TForm& f) {
                auto& prev = static_cast<TFrmPrev&>(f);
                // Compares two booleans, so portrait passes when neither side is landscape.
                EXPECT_EQ(prev.Orientation() == kPreviewLandscape, c.orientation == poLandscape);
                EXPECT_EQ(prev.Scaled(), c.scaled);
                EXPECT_EQ(prev.PageCount(), c.pages);
                prev.btnPrint->click();
            });
            p.btnPrevN->click();
        });
        ASSERT_EQ(SimulatedJobs().size(), before + 2);
        for (size_t i = before; i < before + 2; ++i) {
            const TPrintJob& job = SimulatedJobs()[i];
            EXPECT_EQ(job.Title, "QM Korrekturhilfe-Notenübersicht");
            EXPECT_EQ(job.Orientation, c.orientation);
            EXPECT_EQ(job.Pages, c.pages);
        }
    }
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(GradeListPrintTest, TheListIsTheGradePageLoadedAfreshWhenAnotherPageIsShown)
{
    // Switches the main window to the parameters page, so the grades stored next are made while
    // the grade page is not shown.
    FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgParams);
    FrmMain->pcMainChange();
    StoreGrade(2, Typ, 1, 4);
    StoreGrade(3, Typ2, 2, 5);
    InPrintCentre([](TFrmPrinter& p) {
        p.rbKFMatrixQuer->click();
        p.btnPrintN->click();
    });
    // Exactly one job, because the print button prints without a preview.
    ASSERT_EQ(SimulatedJobs().size(), 1u);

    // NotenModelOf gives the grade frame's model, which must already hold the grades stored after
    // the page switch.
    const auto pages = Pages(NotenModelOf(*FraNoten));
    ASSERT_EQ(pages.size(), 1u);
    const QStringList texts = pages[0]->Texts();
    for (const char* t : {"Adler Anna", "Berger Ben", "Cerny Clara", "Schularbeit", "Mitarbeit", "4", "5"})
        EXPECT_TRUE(texts.contains(t)) << t;
    const RecordingPage& page = *pages[0];
    // Each grade sits in its student's row, within 1 of the name's y.
    EXPECT_NEAR(page.Find("4")->at.y(), page.Find("Berger Ben")->at.y(), 1);
    EXPECT_NEAR(page.Find("5")->at.y(), page.Find("Cerny Clara")->at.y(), 1);
    EXPECT_LT(page.Find("Schularbeit")->at.x(), page.Find("Mitarbeit")->at.x());
}

TEST_F(GradeListPrintTest, AClassWithoutStudentsOrRightsPrintsAPageWithoutRows)
{
    StoreGrade(1, Typ, 1, 2);
    // A class of its own without students.
    Sql(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '1b', '', FALSE, 0, 2)")
            .arg(Jahr));
    const int leer = Count("SELECT MAX(KID) FROM Klassen");
    // The lists are refreshed before the new class is made current.
    dmMain->RefreshLists(ptAlle);
    dmMain->SetAktKlGr(leer);
    ProcessPendingMessages();
    InPrintCentre([](TFrmPrinter& p) {
        p.rbKFMatrixQuer->click();
        p.btnPrintN->click();
    });
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    // One page, with block headings but no student rows.
    EXPECT_EQ(SimulatedJobs()[0].Pages, 1);
    const auto pages = Pages(NotenModelOf(*FraNoten));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0]->Texts().contains("Schularbeit"));
    EXPECT_FALSE(pages[0]->Texts().contains("Adler Anna"));

    // A teacher without rights on 1a sees nothing of it, printed or not.
    dmMain->SetAktKlGr(Klasse);
    ProcessPendingMessages();
    // LogInTeacher(0) logs in a teacher with no rights on 1a.
    LogInTeacher(0);
    FraNoten->LoadNotenGrid();
    const TNotenModel m = NotenModelOf(*FraNoten);
    // A row count of 1 is the heads row alone, and no block is built.
    EXPECT_EQ(m.Schueler.RowCount(), 1);
    EXPECT_EQ(m.BlockCount(), 0);
}

}  // namespace
