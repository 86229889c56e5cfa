// The grade documents of the print centre written as PDF for a class of 30
// students with 8 subjects and a year of grades (two grade types, 7 tests
// of each subject a year part, and the year parts' total grades): the
// performance overview of the class with all subjects, grade rows and a
// chart per student, the same without charts, and the final grades.

#include "BenchProgram.h"
#include "core/uDmMain.h"
#include "platform/Printers.h"
#include "platform/QuickRep.h"
#include "printing/uFrmEnd.h"
#include "printing/uFrmPrinter.h"
#include "printing/uFrmReportsN.h"

namespace {

// Fills the database with one school year of sample data for a single class, then times the print
// centre's forms as they print class-wide grade reports from it. fillDatabase runs once in main,
// after the printer-enabled bench run has started and before any benchmark, and leaves that year
// and class selected in dmMain, so all benchmarks read the same data. The PDF benchmarks compare
// the simulated job count before and after the timed loop to detect whether anything was printed.
// The layout benchmark reports the report's own page count.
constexpr int kStudents = 30;
constexpr int kSubjects = 8;
constexpr int kTestsPerPart = 7;  // 3 Schularbeiten and 4 Mitarbeit grades
// Hold the IDs of the inserted year and class; later inserts use them, and so does the selection
// made at the end of fillDatabase.
int gJahr = 0, gKlasse = 0;

void exec(const QString& sql) { dmMain->ADOConn.Execute(sql); }
// Returns the first value of the query result as an int; the callers use it to read back the ID of
// the row just inserted.
int lastID(const char* sql) { return dmMain->FirstValue(sql, 0).toInt(); }

void fillDatabase()
{
    // Every insert runs in this one transaction, and nothing is committed until the end.
    TADOTransaction t(dmMain->ADOConn);
    exec("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
    // The new year is taken to be the row with the highest PID, which holds only if each insert
    // gets a higher ID.
    gJahr = lastID("SELECT MAX(PID) FROM Params");
    // The year is split into two parts of weight 1 each; part numbers 1 and 2 are reused below as
    // JSubID.
    exec(QString("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (%1, 1, #09/01/2009#, #01/31/2010#, 1)")
             .arg(gJahr));
    exec(QString("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (%1, 2, #02/15/2010#, #07/09/2010#, 1)")
             .arg(gJahr));
    exec("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (6, 1, 'Schularbeit', 0)");
    const int sa = lastID("SELECT MAX(PID) FROM Params");
    exec("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (6, 2, 'Mitarbeit', 0)");
    const int ma = lastID("SELECT MAX(PID) FROM Params");
    exec(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '4b', '', 0, 0, 1)")
             .arg(gJahr));
    gKlasse = lastID("SELECT MAX(KID) FROM Klassen");
    // Student IDs are set explicitly to 1 to 30, and each student joins the class through a
    // Gruppen row.
    for (int s = 1; s <= kStudents; ++s) {
        exec(QString("INSERT INTO Schueler (SID, KatNr, Famname, Vorname, GebDat) "
                     "VALUES (%1, %1, 'Name%1', 'Vorname', #03/05/2000#)")
                 .arg(s));
        exec(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(s).arg(gKlasse));
    }
    for (int f = 1; f <= kSubjects; ++f) {
        exec(QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, %1, 'Fach %1', 0)").arg(f));
        const int fid = lastID("SELECT MAX(PID) FROM Params");
        exec(QString("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) "
                     "VALUES (%1, %2, %3, 'Schularbeit', 2, 0, TRUE)")
                 .arg(gKlasse)
                 .arg(fid)
                 .arg(sa));
        // The test loop runs to kTestsPerPart inclusive, giving 8 grade groups per part, so 8
        // subjects × 2 parts × 8 gives 128 groups.
        for (int part = 1; part <= 2; ++part)
            for (int test = 0; test <= kTestsPerPart; ++test) {
                // Tests 0 to 2 are Schularbeit, tests 3 to 6 are Mitarbeit, and the eighth group
                // gets type 0.
                const int typ = test == kTestsPerPart ? 0 : test < 3 ? sa : ma;
                // Example: in part 1, test 4 gives month 13, which becomes January 2010, and test
                // 5 wraps back to September. All part 2 dates fall between February and June 2010.
                const int month = (part == 1 ? 9 : 2) + test % 5;
                exec(QString("INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, Bezeichnung, "
                             "NGFlags, Datum, KGID, KeyID) VALUES (%1, %2, %3, %4, 0, 1, 'Test %5', 0, #%6/10/%7#, "
                             "%8, 0)")
                         .arg(gJahr)
                         .arg(part)
                         .arg(fid)
                         .arg(typ)
                         .arg(test + 1)
                         .arg(month > 12 ? month - 12 : month)
                         .arg(month > 12 || part == 2 ? 2010 : 2009)
                         .arg(gKlasse));
                // Adds one grade per class member to the group just inserted, which is found as
                // MAX(NGID). Values run from 1 to 5; for example, SID 1 with test 0 in subject 1
                // gives 1 + 2 % 5 = 3. Each group gets 30 grades, 3840 in all.
                exec(QString("INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Deleted) "
                             "SELECT SID, (SELECT MAX(NGID) FROM Notengruppen), 0, 1 + (SID + %1) % 5, 0, FALSE "
                             "FROM Gruppen WHERE KID=%2")
                         .arg(test * 3 + f)
                         .arg(gKlasse));
            }
    }
    t.Commit();
    // The year list is reopened so that it contains the new year before SetAktJahr selects it.
    dmMain->ADOJahre.Close();
    dmMain->ADOJahre.Open();
    dmMain->SetAktJahr(gJahr);
    dmMain->SetAktKlGr(gKlasse);
    dmMain->RefreshLists(ptAlle);
    dmMain->RefreshLTypenCombos();
    // Queued events are handled here, so the refreshed lists and combos are in place before the
    // first benchmark starts.
    ProcessPendingMessages();
}

void BM_PerformanceOverviewOfTheClassToPdf(benchmark::State& state)
{
    // The benchmark runs once with argument 1, with charts, and once with 0, without them.
    const bool kurve = state.range(0) != 0;
    TFrmReportsN reports;
    const int flags = nfDetails | nfSeitenweise | (kurve ? nfKurve : 0);
    // The job count is taken before the loop, so the check after it sees whether any iteration
    // added a job.
    const size_t jobs = SimulatedJobs().size();
    for (auto _ : state)
        reports.PrintUebersicht(noKA, flags, false);
    if (SimulatedJobs().size() == jobs)
        state.SkipWithError("nothing printed");
    else
        state.counters["pages"] = SimulatedJobs().back().Pages;
}
BENCHMARK(BM_PerformanceOverviewOfTheClassToPdf)->ArgName("chart")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The pages laid out for the preview, without drawing them.
void BM_PerformanceOverviewOfTheClassLaidOut(benchmark::State& state)
{
    TFrmReportsN reports;
    // The preview handler answers mrCancel, so the call returns without showing anything, and the
    // page count is then read from qrLUeb.
    SetReportPreview([](TQuickRep&) { return mrCancel; });
    for (auto _ : state)
        reports.PrintUebersicht(noKA, nfDetails | nfSeitenweise | nfKurve, true);
    state.counters["pages"] = reports.qrLUeb.PageCount();
}
BENCHMARK(BM_PerformanceOverviewOfTheClassLaidOut)->Unit(benchmark::kMillisecond);

void BM_FinalGradesOfTheClassToPdf(benchmark::State& state)
{
    const size_t jobs = SimulatedJobs().size();
    for (auto _ : state) {
        // The form is constructed in each iteration, so its creation is timed along with the
        // printing.
        TFrmEnd end;
        end.DoPrint(noEnd, 1, false);
    }
    // Only the printed check is made here; no page counter is reported.
    if (SimulatedJobs().size() == jobs)
        state.SkipWithError("nothing printed");
}
BENCHMARK(BM_FinalGradesOfTheClassToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv, BenchRun::WithPrinter);
    if (!run.Started())
        return 1;
    // The data are inserted once, outside any timing, and shared by every benchmark.
    fillDatabase();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
