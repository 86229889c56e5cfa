// The correction overview: the correction aid's grid scaled to the page's
// width, students continued over pages under the heads, the statistics
// after the last row or on a page of their own. The print centre's option
// needs a test chosen in the correction aid.

#include "grades/CorrectionAidFixture.h"
#include "grades/uNotenModel.h"
#include "grades/uObjects.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"
#include "printing/PrintCentreSteps.h"
#include "printing/RecordingPage.h"
#include "printing/uFrmPrev.h"
#include "printing/uFrmPrinter.h"

#include <QComboBox>
#include <QRadioButton>
#include <QRegularExpression>

namespace {

// A correction aid of students "Name01" ... and a test "SA 1" of the given
// tasks, each task's points 20 + its number; the task means as wide as the
// correction aid has them.
TKorrekturModel korrektur(int students, int tasks)
{
    // Fills the correction aid's grid and the two statistics grids that the overview draws. A
    // page's students can then be told apart by their names, and the statistics by their head
    // "Abw.".
    TKorrekturModel m;
    m.KlasseKurz = "1a";
    m.FachName = "Mathematik";
    const QStringList heads = {"Nr.", "#", "Name", "Summe", "Schnitt", "Note", "Anmerkung"};
    // There are seven head columns plus one per task, and one row per student below the head row.
    // With 4 tasks the grid is 11 columns wide, task 1 in column 7 and task 4 in column 10.
    m.Matrix = TModelGitter(int(heads.size()) + tasks, students + 1, 26);
    m.Matrix.FixedCols = 5;
    const int widths[] = {20, 0, 130, 52, 52, 30, 0};
    for (int c = 0; c < heads.size(); ++c) {
        m.Matrix.SetBreite(c, widths[c]);
        m.Matrix.SetText(c, 0, heads[c]);
    }
    m.HatArbeit = true;
    m.ArbeitTitel = "SA 1";
    // Task t's number heads column 6 + t, right after the seven heads. Its points are kept in task
    // order, so with 12 tasks they run from 21 to 32.
    for (int t = 1; t <= tasks; ++t) {
        m.Matrix.SetText(6 + t, 0, QString::number(t));
        m.AufgabenPunkte.push_back(20 + t);
    }
    for (int r = 1; r <= students; ++r) {
        m.Matrix.SetText(0, r, QString::number(r));
        // Two-digit padding gives Name01 to Name99, which korrPageOf's pattern matches. Student
        // 100 becomes Name100, which it does not match.
        m.Matrix.SetText(2, r, QStringLiteral("Name%1").arg(r, 2, 10, QChar('0')));
        m.Matrix.SetText(5, r, "2");
    }
    // Only the head row of the statistics is filled. Its first head "Abw." is what korrPageOf
    // takes as the sign that the statistics are on a page.
    const QStringList stat = {"Abw.", "Teilg.", "Schnitt", "1", "2", "3", "4", "5"};
    m.XStat = TModelGitter(int(stat.size()), 2, 26);
    m.XStat.FixedCols = 3;
    for (int c = 0; c < stat.size(); ++c) {
        // The first three statistics columns are 52 wide and the five grade columns 26, so 286
        // together.
        m.XStat.SetBreite(c, c < 3 ? 52 : 26);
        m.XStat.SetText(c, 0, stat[c]);
    }
    // The grid has at least one column even with no tasks, and the loop then writes nothing.
    // Otherwise row 0 numbers the tasks and row 1 holds each mean "3,50", which the second test
    // counts.
    m.XTeil = TModelGitter(std::max(tasks, 1), 2, 40);
    for (int t = 0; t < tasks; ++t) {
        m.XTeil.SetText(t, 0, QString::number(t + 1));
        m.XTeil.SetText(t, 1, "3,50");
    }
    return m;
}

// What a page of the overview shows: its students, and whether the
// statistics are on it.
struct KorrPage {
    // The texts that match Name plus two digits, in the order they were drawn.
    QStringList students;
    // True once any text on the page equals "Abw.", the first statistics head.
    bool statistik = false;
};

// A page that holds only the statistics gives an empty list and true.
KorrPage korrPageOf(const RecordingPage& page)
{
    static const QRegularExpression student("^Name\\d\\d$");
    KorrPage p;
    for (const QString& t : page.Texts()) {
        if (student.match(t).hasMatch())
            p.students << t;
        p.statistik = p.statistik || t == "Abw.";
    }
    return p;
}

class PrintCorrectionTest : public CorrectionAidTest {
protected:
    // Each test starts with two simulated printers, with "Laser" selected, the four margins at 100
    // and no horizontal or vertical shift.
    void SetUp() override
    {
        CorrectionAidTest::SetUp();
        SimulatePrinters(QStringList{"Laser", kPdfPrinterName}, Dir());
        Printer()->SetPrinterIndex(0);
        TFrmPrinter& p = *FrmPrinter;
        for (TSpinEdit* e : {p.edLeft, p.edRight, p.edTop, p.edBottom})
            e->SetValue(100);
        p.edHorz->SetValue(0);
        p.edVert->SetValue(0);
    }
    void TearDown() override
    {
        CorrectionAidTest::TearDown();
        SimulatePrinters(std::nullopt);
    }

    // The pages of the overview, portrait, as the renderer draws them.
    static std::vector<std::unique_ptr<RecordingPage>> Pages(TKorrekturModel model)
    {
        // The model is moved into BeginKorrektur before DrawnPages runs the drawing callback. The
        // callback ignores its last argument, always passes 1 to DrawKorrekturPage, and leaves
        // rect and more to it.
        TFrmPrinter& p = *FrmPrinter;
        p.BeginKorrektur(std::move(model));
        return DrawnPages(false, 20, [&p](TCanvas& canvas, TRect& rect, bool& more, int) {
            p.DrawKorrekturPage(canvas, rect, more, 1);
        });
    }
    static std::vector<KorrPage> Views(TKorrekturModel model)
    {
        std::vector<KorrPage> views;
        for (const auto& page : Pages(std::move(model)))
            views.push_back(korrPageOf(*page));
        return views;
    }
    // The leading :: calls the free InPrintCentre with the fixture's dialogs, not this member
    // itself.
    void InPrintCentre(const std::function<void(TFrmPrinter&)>& act) { ::InPrintCentre(*dialogs, act); }
};

TEST_F(PrintCorrectionTest, StudentsGoOnUnderTheHeadsAndTheStatisticsFollowWhereFiveRowsStillFit)
{
    // How many students a page holds.
    const auto full = Views(korrektur(100, 4));
    // P, the first page's count, is the unit of the cases below. Page 2 starts at student P + 1,
    // whose name needs no padding since P > 20.
    ASSERT_GE(full.size(), 2u);
    const int P = int(full[0].students.size());
    ASSERT_GT(P, 20);
    EXPECT_EQ(full[1].students.first(), QStringLiteral("Name%1").arg(P + 1));

    struct Case {
        const char* what;
        int students;
        std::vector<int> rows;  // students per page
        int statistikPage;      // from 0
    };
    // Six spare rows keep the statistics under the last student. One spare row or a full page
    // sends them alone to page 2. One student too many goes on page 2 above them. An empty class
    // gets one page with the statistics.
    const Case cases[] = {
        {"six rows to spare", P - 6, {P - 6}, 0},
        {"one row to spare", P - 1, {P - 1, 0}, 1},
        {"a full page", P, {P, 0}, 1},
        {"one row too many", P + 1, {P, 1}, 1},
        {"no student", 0, {0}, 0},
    };
    for (const Case& c : cases) {
        const auto pages = Views(korrektur(c.students, 4));
        ASSERT_EQ(pages.size(), c.rows.size()) << c.what;
        // next is the number expected for each page's first student. For "one row too many", page
        // 0 starts at Name01 and page 1 at Name(P + 1).
        int next = 1;
        for (size_t i = 0; i < pages.size(); ++i) {
            ASSERT_EQ(pages[i].students.size(), c.rows[i]) << c.what << " page " << i;
            if (c.rows[i] > 0) {
                EXPECT_EQ(pages[i].students.first(), QStringLiteral("Name%1").arg(next, 2, 10, QChar('0'))) << c.what;
            }
            next += c.rows[i];
            // Only the page named by statistikPage may show "Abw.".
            EXPECT_EQ(pages[i].statistik, int(i) == c.statistikPage) << c.what << " page " << i;
        }
    }
}

TEST_F(PrintCorrectionTest, TheHeadsShowTheTestAndEachTasksPointsAndTheMeansStayOnThePage)
{
    // Twelve tasks: their means are wider than the statistics.
    const auto pages = Pages(korrektur(3, 12));
    // Three students and twelve tasks fit on one page.
    ASSERT_EQ(pages.size(), 1u);
    const RecordingPage& page = *pages[0];
    const QStringList texts = page.Texts();
    EXPECT_TRUE(texts.contains("Korrektur - Übersicht"));
    EXPECT_TRUE(texts.contains("1a, Mathematik"));
    // Each task number and its points (21 to 32) lie within 1 px of the same x, with the points
    // below since y grows downward. Find takes the first equal text.
    for (int t = 1; t <= 12; ++t) {
        const RecordingPage::Text* number = page.Find(QString::number(t));
        const RecordingPage::Text* points = page.Find(QString::number(20 + t));
        ASSERT_TRUE(number && points) << t;
        EXPECT_NEAR(points->at.x(), number->at.x(), 1) << t;
        EXPECT_GT(points->at.y(), number->at.y()) << t;
    }
    // The test's title is centred.
    const RecordingPage::Text* title = page.Find("SA 1");
    ASSERT_TRUE(title);
    // The title's baseline start plus 40 px must lie within 150 px (12.7 mm at 300 dpi) of the
    // middle, 1240 px on the 2480 px portrait page.
    EXPECT_NEAR(title->at.x() + 40, page.Width() / 2.0, 150);

    // Px(10) is 118.1 px, so no line may end right of about 2361.9 px (+1). The grid is scaled
    // into the page's width.
    const double right = page.Width() - RecordingPage::Px(10);
    for (const QLineF& l : page.lines)
        EXPECT_LE(std::max(l.x1(), l.x2()), right + 1);
    // One "3,50" per task mean, so the means of all twelve tasks are drawn.
    EXPECT_EQ(texts.count("3,50"), 12);
}

TEST_F(PrintCorrectionTest, TheOverviewShowsTheCorrectionAidAsItIsAndPrintsAndPreviewsPortrait)
{
    const int ngid = AddArbeit("Schularbeit 2", 2);
    FraKorrektur->GotoKorrektur(ngid);
    TypePoints(1, {"4", "3"});
    TypeIntoCell(grid(), TFraKorrektur::kmNote, 1, "2");

    // KorrekturModelOf builds the model from the frame as it is shown, so the fixture's three
    // students, the test's title and the statistics heads are all on the single page.
    const auto pages = Pages(KorrekturModelOf(*FraKorrektur));
    ASSERT_EQ(pages.size(), 1u);
    const QStringList texts = pages[0]->Texts();
    for (const char* t : {"Anger Anna", "Berger Ben", "Czerny Clara", "Schularbeit 2", "Abw.", "Teilg."})
        EXPECT_TRUE(texts.contains(t)) << t;

    // Printing through the frame's action gives one portrait job of one page, under the title that
    // is proposed below as the PDF file name.
    FraKorrektur->acPrintKorr->Execute();
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs()[0].Title, "QM Korrekturhilfe-Notenübersicht");
    EXPECT_EQ(SimulatedJobs()[0].Orientation, poPortrait);
    EXPECT_EQ(SimulatedJobs()[0].Pages, 1);

    // The preview's "Drucken" prints the same.
    int shown = 0;
    // The handler is registered before the preview opens. It checks that the preview is not
    // landscape, counts its pages and presses print, which adds a second one-page job.
    dialogs->OnForm("FrmPrev", [&](TForm& f) {
        auto& prev = static_cast<TFrmPrev&>(f);
        EXPECT_NE(prev.Orientation(), kPreviewLandscape);
        shown = prev.PageCount();
        prev.btnPrint->click();
    });
    FraKorrektur->acPrevKorr->Execute();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(SimulatedJobs().size(), 2u);
    EXPECT_EQ(SimulatedJobs()[1].Pages, 1);

    // Saved as PDF, the file is proposed under the document's name.
    Printer()->SetPrinterIndex(Printer()->Printers().indexOf(kPdfPrinterName));
    dialogs->SaveFile(Path("korrektur.pdf"));
    FraKorrektur->acPrintKorr->Execute();
    ASSERT_EQ(dialogs->FileRequests.size(), 1u);
    EXPECT_EQ(dialogs->FileRequests[0].FileName, "QM Korrekturhilfe-Notenübersicht");
    EXPECT_TRUE(QFile::exists(Path("korrektur.pdf")));
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(PrintCorrectionTest, AnAbsentStudentWithoutPointsHasNoSumOnPaper)
{
    const int ngid = AddArbeit("SA 3", 3, Punkte);
    FraKorrektur->GotoKorrektur(ngid);
    // Row 1 scores 4, 3 and 5. Row 2 gets only the remark "krank". Row 3 gets typed zeros.
    TypePoints(1, {"4", "3", "5"});
    TypeIntoCell(grid(), TFraKorrektur::kmAnm, 2, "krank");
    TypePoints(3, {"0", "0", "0"});
    const auto pages = Pages(KorrekturModelOf(*FraKorrektur));
    ASSERT_EQ(pages.size(), 1u);
    const RecordingPage& page = *pages[0];
    // The texts in a student's row right of the name, left to right.
    auto row = [&page](const QString& name) {
        // If the name is missing, at stays null and the row comes back empty. A text counts as
        // part of the row when its baseline is within 1 px of the name's and it lies to the right;
        // the texts are then sorted by x.
        const RecordingPage::Text* at = page.Find(name);
        std::vector<std::pair<double, QString>> cells;
        for (const RecordingPage::Text& t : page.texts)
            if (at && std::abs(t.at.y() - at->at.y()) < 1 && t.at.x() > at->at.x())
                cells.emplace_back(t.at.x(), t.text);
        std::sort(cells.begin(), cells.end());
        QStringList texts;
        for (const auto& c : cells)
            texts << c.second;
        return texts;
    };
    // The sum 12,00 (4 + 3 + 5) comes first after the name. An absent student without points shows
    // only the remark, while typed zeros still print the sum 0,00.
    EXPECT_EQ(row("Anger Anna"), (QStringList{"12,00", "4", "4", "3", "5"}));
    EXPECT_EQ(row("Berger Ben"), QStringList{"krank"}) << "absent, no points";
    EXPECT_EQ(row("Czerny Clara").mid(0, 1), QStringList{"0,00"}) << "no points scored";
}

TEST_F(PrintCorrectionTest, TheCorrectionPageNeedsAChosenTest)
{
    // A test saved straight into the table for the fixture's class, subject and year, so that
    // GotoKorrektur can choose it by its new NGID.
    TNotengruppe arbeit;
    arbeit.Bezeichnung = "SA 1";
    arbeit.NGFlags = ngfArbeit;
    arbeit.KGID = Klasse;
    arbeit.FID = Fach;
    arbeit.JID = Jahr;
    arbeit.Datum = EncodeDate(2010, 2, 20);
    ASSERT_TRUE(arbeit.Save(&dmNoten->ADONotengruppen));

    FraKorrektur->GotoKorrektur(arbeit.NGID);
    ASSERT_EQ(FraKorrektur->GetAktNGID(), arbeit.NGID);
    // With a test chosen, the option is enabled. The preview is closed without printing, so only
    // the print button makes a job.
    InPrintCentre([&](TFrmPrinter& p) {
        EXPECT_TRUE(p.rbMatrix->isEnabled());
        p.rbMatrix->click();
        dialogs->OnForm("FrmPrev", [](TForm& f) { static_cast<TFrmPrev&>(f).btnClose->click(); });
        p.btnPrevN->click();
        p.btnPrintN->click();
    });
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs()[0].Orientation, poPortrait);

    // The option stays chosen while the correction aid lets go of its test.
    FraKorrektur->SetAktNGID(-1);
    EXPECT_EQ(FraKorrektur->GetAktNGID(), -1);
    // Without a test, the option is disabled yet still chosen. Printing then shows the error that
    // no test is chosen, answered with OK, and makes no job.
    InPrintCentre([&](TFrmPrinter& p) {
        EXPECT_FALSE(p.rbMatrix->isEnabled());
        dialogs->Answer("Es ist aktuell keine Arbeit ausgewählt.", mrOk);
        p.btnPrintN->click();
    });
    EXPECT_EQ(dialogs->Messages.back().Type, mtError);
    EXPECT_EQ(SimulatedJobs().size(), 1u);
}

}  // namespace
