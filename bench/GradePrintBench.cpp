// The drawn grade documents written as PDF: the grade list of a class of 35
// with six grade types of ten tests each (and of sixty each), and the
// correction overview of 35 students and 12 tasks; both from the pictures
// of the pages the print centre takes.

#include "BenchProgram.h"
#include "core/uMain.h"
#include "platform/Printers.h"
#include "printing/uFrmPrev.h"
#include "printing/uFrmPrinter.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds two in-memory grade models filled with fixed sample text and times how long the printer
// form takes to print them as simulated print jobs. gradeList and correction fill the grid models.
// printList and BM_CorrectionOverview35x12Pdf build one model before timing starts. In each timed
// iteration they pass it to the form's Begin call and run a job whose callback draws one page per
// call, then report the last job's page count. main has to start the printer-enabled bench run and
// set NumColWidth before any benchmark builds a model.
constexpr int kStudents = 35;

// Pads the row number to two digits, so row 7 gives "Familienname07 Vorname" and all 35 names have
// the same length.
QString name(int r) { return QStringLiteral("Familienname%1 Vorname").arg(r, 2, 10, QChar('0')); }

// Returns a student grid with a heading row 0 and one row per student, plus one block per grade
// type that holds that type's tests.
TNotenModel gradeList(int blocks, int tests)
{
    TNotenModel m;
    m.KlasseKurz = "4b";
    m.FachName = "Mathematik";
    const QStringList heads = {"Nr.", " #", "Name", "Ø", "Ø1", "Ø2", "1", "2"};
    m.Schueler = TModelGitter(int(heads.size()), kStudents + 1, NumColWidth);
    m.Schueler.FixedCols = 6;
    m.Schueler.SetBreite(0, 20);
    // The second heading column gets no width, while the name column gets room for five numbers.
    m.Schueler.SetBreite(1, 0);
    m.Schueler.SetBreite(2, 5 * NumColWidth);
    for (int c = 0; c < heads.size(); ++c)
        m.Schueler.SetText(c, 0, heads[c]);
    for (int r = 1; r <= kStudents; ++r) {
        m.Schueler.SetText(0, r, QString::number(r));
        m.Schueler.SetText(2, r, name(r));
        // Columns 3 to 5 get the three averages and column 6 a grade, while column 7 stays empty
        // in every row.
        for (int c = 3; c < 6; ++c)
            m.Schueler.SetText(c, r, "2,45");
        m.Schueler.SetText(6, r, "2");
    }
    for (int b = 0; b < blocks; ++b) {
        TNotenBlock block;
        block.TypCaption = QStringLiteral("Notentyp %1").arg(b + 1);
        block.GewichtText = "1,00";
        // Two of every five tests are the class's tests, in named columns.
        const int named = tests * 2 / 5;
        // With 10 tests, named is 4, so Matrix gets 3 + 6 = 9 columns: three average columns and
        // six unnamed tests. With 60 tests, named is 24 and Matrix has 39 columns.
        block.Matrix = TModelGitter(3 + tests - named, kStudents, NumColWidth);
        block.Matrix.FixedCols = 3;
        // Unlike Matrix, Spalten has a heading row 0, so student r of the loop below goes into its
        // row r + 1.
        block.Spalten = TModelGitter(named, kStudents + 1, NumColWidth);
        for (int c = 0; c < named; ++c) {
            block.SpaltenTitel.push_back(QStringLiteral("Schularbeit %1").arg(c + 1));
            block.SpaltenGewicht.push_back(2);
        }
        for (int r = 0; r < kStudents; ++r) {
            for (int c = 0; c < block.Matrix.ColCount(); ++c)
                block.Matrix.SetText(c, r, c < 3 ? "2,33" : "2-");
            for (int c = 0; c < named; ++c)
                block.Spalten.SetText(c, r + 1, "3+");
        }
        m.Bloecke.push_back(std::move(block));
    }
    return m;
}

// Task t goes into column 6 + t, so 12 tasks fill columns 7 to 18 after the seven fixed columns,
// and the grid has 19 columns.
TKorrekturModel correction(int tasks)
{
    TKorrekturModel m;
    m.KlasseKurz = "4b";
    m.FachName = "Mathematik";
    const QStringList heads = {"Nr.", "#", "Name", "Summe", "Schnitt", "Note", "Anmerkung"};
    // Each width matches the heading at the same index, and only these seven columns get an
    // explicit width.
    const int widths[] = {20, 20, 130, 52, 52, 30, 130};
    m.Matrix = TModelGitter(int(heads.size()) + tasks, kStudents + 1, NumColWidth);
    m.Matrix.FixedCols = 6;
    for (int c = 0; c < heads.size(); ++c) {
        m.Matrix.SetBreite(c, widths[c]);
        m.Matrix.SetText(c, 0, heads[c]);
    }
    m.HatArbeit = true;
    m.ArbeitTitel = "2. Schularbeit";
    for (int t = 1; t <= tasks; ++t) {
        m.Matrix.SetText(6 + t, 0, QString::number(t));
        m.AufgabenPunkte.push_back(5);
    }
    // Columns 4 and 6 stay empty in every student row.
    for (int r = 1; r <= kStudents; ++r) {
        m.Matrix.SetText(0, r, QString::number(r));
        m.Matrix.SetText(1, r, QString::number(r));
        m.Matrix.SetText(2, r, name(r));
        m.Matrix.SetText(3, r, "41,00");
        m.Matrix.SetText(5, r, "2");
        for (int t = 1; t <= tasks; ++t)
            m.Matrix.SetText(6 + t, r, "3,5");
    }
    // Row 0 of the statistics grid holds the headings and row 1 the values, and its first three
    // columns are twice the number width.
    m.XStat = TModelGitter(8, 2, NumColWidth);
    m.XStat.FixedCols = 3;
    const QStringList stat = {"Abw.", "Teilg.", "Schnitt", "1", "2", "3", "4", "5"};
    for (int c = 0; c < stat.size(); ++c) {
        m.XStat.SetBreite(c, c < 3 ? 2 * NumColWidth : NumColWidth);
        m.XStat.SetText(c, 0, stat[c]);
        m.XStat.SetText(c, 1, "7");
    }
    // One column per task with a fixed width of 40, heading in row 0 and average in row 1.
    m.XTeil = TModelGitter(tasks, 2, 40);
    for (int t = 0; t < tasks; ++t) {
        m.XTeil.SetText(t, 0, QString::number(t + 1));
        m.XTeil.SetText(t, 1, "3,50");
    }
    return m;
}

void printList(benchmark::State& state, int tests)
{
    TFrmPrinter& p = *FrmPrinter;
    // The model is built outside the timed loop, so only the Begin call and the printing are
    // measured.
    const TNotenModel model = gradeList(6, tests);
    int pages = 0;
    for (auto _ : state) {
        p.BeginNotenliste(model);
        RunPrint(poLandscape, "QM Korrketurhilfe-Notenübersicht",
                 [&](TCanvas& c, TRect& r, bool& more, int page) { p.DrawNotenPage(c, r, more, page); });
        // The newest simulated job is the one RunPrint has just produced.
        pages = SimulatedJobs().back().Pages;
    }
    state.counters["pages"] = pages;
}

void BM_GradeList35x6x10Pdf(benchmark::State& state) { printList(state, 10); }
void BM_GradeList35x6x60Pdf(benchmark::State& state) { printList(state, 60); }

void BM_CorrectionOverview35x12Pdf(benchmark::State& state)
{
    TFrmPrinter& p = *FrmPrinter;
    const TKorrekturModel model = correction(12);
    int pages = 0;
    for (auto _ : state) {
        p.BeginKorrektur(model);
        RunPrint(poPortrait, "QM Korrketurhilfe-Notenübersicht",
                 [&](TCanvas& c, TRect& r, bool& more, int page) { p.DrawKorrekturPage(c, r, more, page); });
        pages = SimulatedJobs().back().Pages;
    }
    state.counters["pages"] = pages;
}

BENCHMARK(BM_GradeList35x6x10Pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradeList35x6x60Pdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrectionOverview35x12Pdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv, BenchRun::WithPrinter);
    if (!run.Started())
        return 1;
    // This must come before RunSpecifiedBenchmarks, because the models are built inside the
    // benchmarks and read NumColWidth for their default and derived widths.
    NumColWidth = 26;

    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
