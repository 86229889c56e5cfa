// A check list of a class of 30 students with 32 dated columns and marks in
// them: opening the list with its computed fields (against reading the same
// rows with SQLite's C API), a mark toggled and shown again, the printed
// list written as PDF.

#include "BenchProgram.h"
#include "core/uDmMain.h"
#include "platform/Printers.h"
#include "school/uDmSchule.h"

#include <sqlite3.h>

namespace {

// fillDatabase builds the class, its 30 students and one check list, and leaves the list's
// datasets open and positioned. The benchmarks then run in registration order on that state. The
// raw toggle reads the LID of the row that the layer's toggle left current. The PDF benchmark
// prints through the simulated printer that BenchRun installs for this program.
constexpr int kStudents = 30;
int gKlasse = 0;

void exec(const QString& sql) { dmMain->ADOConn.Execute(sql); }

void fillDatabase()
{
    TADOTransaction t(dmMain->ADOConn);
    exec("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
    // The year's ID is taken as the highest PID right after its insert, and the class's KID is
    // found the same way.
    const int jahr = dmMain->FirstValue("SELECT MAX(PID) FROM Params", 0).toInt();
    exec(
        QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '5a', '', 0, 0, 1)").arg(jahr));
    gKlasse = dmMain->FirstValue("SELECT MAX(KID) FROM Klassen", 0).toInt();
    for (int sid = 1; sid <= kStudents; ++sid) {
        exec(QString("INSERT INTO Schueler (SID, KatNr, Famname, Vorname, Geschlecht, Abgemeldet) VALUES (%1, %1, "
                     "'Name%1', 'Vorname', FALSE, FALSE)")
                 .arg(sid));
        exec(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(sid).arg(gKlasse));
    }
    t.Commit();
    dmMain->ADOJahre.Close();
    dmMain->ADOJahre.Open();
    dmMain->SetAktJahr(jahr);
    dmMain->SetAktKlGr(gKlasse);
    ProcessPendingMessages();

    dmSchule->ADOListentext.Open();
    const int kennung = dmSchule->NeueListe(gKlasse, ltAnwesenheit, "Anwesenheit 5a");
    dmSchule->ADOListentext.Refresh();
    // This leaves the list text dataset on the new list, whose Kennung BM_OpenListOf30RawSqlite
    // reads later.
    dmSchule->ADOListentext.Locate("Kennung", kennung);
    dmSchule->ADOquListen.Open();
    // One call per p: column min(p, kListeSpalteMax) gets the date p days after the first
    // column's.
    for (int p = 0; p < kListenSpalten; ++p) {
        dmSchule->SetListeSpalte(std::min(p, kListeSpalteMax));
        dmSchule->SetListeDatum(QDateToDateTime(QDate(2009, 9, 1).addDays(p)));
    }
    // Every row of Listen gets fixed bit patterns, written directly. The Refresh below makes the
    // dataset show them.
    exec(QString("UPDATE Listen SET FlagA=%1, FlagB=%2").arg(0x5A5A5A5A).arg(0x0F0F0F0F));
    dmSchule->ADOquListen.Refresh();
}

// Reads what the grid shows of every row.
int readShown(TDataSet& ds)
{
    // Reading each display text makes the computed fields be computed. The dataset is left at its
    // end.
    int chars = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        for (const char* f : {"Gesname", "SummeA", "MarkeA", "SummeB", "Info"})
            chars += static_cast<int>(ds.FieldByName(f)->DisplayText().size());
    return chars;
}

void BM_OpenListOf30With32Columns(benchmark::State& state)
{
    TADOQuery& q = dmSchule->ADOquListen;
    for (auto _ : state) {
        q.Close();
        q.Open();
        benchmark::DoNotOptimize(readShown(q));
    }
    state.counters["rows"] = q.RecordCount();
}
BENCHMARK(BM_OpenListOf30With32Columns)->Unit(benchmark::kMillisecond);

void BM_OpenListOf30RawSqlite(benchmark::State& state)
{
    sqlite3* db = dmMain->ADOConn.Handle();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT l.LID, l.SID, l.FlagA, l.FlagB, l.Kennung, s.Famname, s.Vorname, s.KatNr, "
                       "s.Geschlecht, s.GebDat, s.RID, s.MID, s.LID, s.ADR1P FROM Listen l, Schueler s WHERE "
                       "l.SID=s.SID AND l.Kennung=? ORDER BY s.Famname, s.Vorname",
                       -1, &stmt, nullptr);
    const int kennung = dmSchule->ADOListentext.FieldByName("Kennung")->AsInteger();
    for (auto _ : state) {
        sqlite3_bind_int(stmt, 1, kennung);
        int chars = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 5))) + " " +
                                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 6)));
            const auto a = static_cast<uint32_t>(sqlite3_column_int(stmt, 2));
            const auto b = static_cast<uint32_t>(sqlite3_column_int(stmt, 3));
            // The raw side builds as much text as the grid shows: the name, the bit counts of both
            // flags, and a mark of one or two characters from bit 0. With the flags from
            // fillDatabase both counts are 16 and bit 0 of FlagA is clear, so Name7 Vorname gives
            // 13 + 2 + 2 + 1 = 18.
            chars += static_cast<int>(name.size() + QString::number(std::popcount(a)).size() +
                                      QString::number(std::popcount(b)).size()) +
                     ((a & 1) ? 2 : 1);
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(chars);
    }
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_OpenListOf30RawSqlite)->Unit(benchmark::kMillisecond);

void BM_ToggleMarkAndShowAgain(benchmark::State& state)
{
    TADOQuery& q = dmSchule->ADOquListen;
    // This is row 15 of 30, counted from the first, and every iteration flips the mark on that
    // same row.
    q.First();
    q.MoveBy(kStudents / 2);
    for (auto _ : state) {
        dmSchule->ToggleMarke(false);
        benchmark::DoNotOptimize(q.FieldByName("MarkeA")->DisplayText());
    }
}
BENCHMARK(BM_ToggleMarkAndShowAgain)->Unit(benchmark::kMillisecond);

// The same write with SQLite's C API on the same connection: each toggle is
// a commit of its own, which the database waits to have on disk.
void BM_ToggleMarkRawSqlite(benchmark::State& state)
{
    sqlite3* db = dmMain->ADOConn.Handle();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE Listen SET FlagA=(FlagA | 8) - (FlagA & 8), FlagB=FlagB & ~8, Modified=? WHERE LID=?",
                       -1, &stmt, nullptr);
    // This is the row the layer's toggle benchmark left current, so both sides write the same row.
    const int lid = dmSchule->ADOquListen.FieldByName("l.LID")->AsInteger();
    for (auto _ : state) {
        sqlite3_bind_double(stmt, 1, Now());
        sqlite3_bind_int(stmt, 2, lid);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}
BENCHMARK(BM_ToggleMarkRawSqlite)->Unit(benchmark::kMillisecond);

void BM_PrintedListToPdf(benchmark::State& state)
{
    const size_t jobs = SimulatedJobs().size();
    for (auto _ : state)
        dmSchule->acPrintListe->Execute();
    // A run that adds no simulated job is reported as an error. Otherwise the last job's page
    // count is shown.
    if (SimulatedJobs().size() == jobs)
        state.SkipWithError("nothing printed");
    else
        state.counters["pages"] = SimulatedJobs().back().Pages;
}
BENCHMARK(BM_PrintedListToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv, BenchRun::WithPrinter);
    if (!run.Started())
        return 1;
    fillDatabase();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_OpenListOf30With32Columns", "BM_OpenListOf30RawSqlite", "Opening the list of 30");
    reporter.PrintRatio("BM_ToggleMarkAndShowAgain", "BM_ToggleMarkRawSqlite", "A mark toggled");
    return 0;
}
