// The performance chart of a student with 120 grades of one school year
// (four grade types, spread over the year), drawn into a 1200 x 800 image:
// the whole chart as the printed report and the page draw it, for one
// subject and for all four subjects, and the painting alone. Reading the
// grades through the dataset layer is also done with SQLite's C API (the
// same join, rows read into the same grade objects), and the ratio printed
// after the runs.

#include "BenchProgram.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "grades/uDmNoten.h"
#include "grades/uLeistungsGraph.h"
#include "grades/uObjects.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Main builds one student's grades, makes the year, class and first subject current, and then runs
// the benchmarks in two rounds. The first round is the one-subject chart, run while all 120 grades
// belong to the first subject. The second round holds the rest, run after spreadOverSubjects has
// moved the grades over four subjects. The drawing benchmarks share dmNoten's state:
// DrawLeistungsuebersicht fills LeistungsNoten, which the paint-only run draws from and the grades
// counter reads.
constexpr int kJahr = 9001, kKlasse = 9001, kSchueler = 7;
constexpr int kFaecher[] = {9011, 9012, 9013, 9014};
constexpr int kTypen[] = {9021, 9022, 9023, 9024};
constexpr int kNoten = 120;
constexpr int kW = 1200, kH = 800;

// Rows get fixed IDs from the constants above, so the later queries and the current year, class
// and subject refer to them. The year's two parts are written as Jet date literals, month first.
void fillDatabase()
{
    TADOConnection& c = dmMain->ADOConn;
    TADOTransaction t(c);
    c.Execute(QString("INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled) VALUES (%1, 15, 1, '2009/10', 0)")
                  .arg(kJahr));
    for (int i = 0; i < 4; ++i) {
        c.Execute(QString("INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Flags, Disabled) "
                          "VALUES (%1, 1, %2, 'Fach %2', %3, 0)")
                      .arg(kFaecher[i])
                      .arg(i + 1)
                      .arg(0x3050 * (i + 1)));
        c.Execute(QString("INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Flags, Disabled) "
                          "VALUES (%1, 6, %2, 'Typ %2', %3, 0)")
                      .arg(kTypen[i])
                      .arg(i + 1)
                      .arg(0x503000 * (i + 1)));
    }
    c.Execute(QString("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (%1, 1, #09/01/2009#, #01/31/2010#, 1)")
                  .arg(kJahr));
    c.Execute(QString("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (%1, 2, #02/15/2010#, #07/09/2010#, 1)")
                  .arg(kJahr));
    c.Execute(
        QString("INSERT INTO Klassen (KID, JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, %2, '4b', '', 0, 0, 1)")
            .arg(kKlasse)
            .arg(kJahr));
    c.Execute(
        QString("INSERT INTO Schueler (SID, KatNr, Famname, Vorname) VALUES (%1, 1, 'Berger', 'Anna')").arg(kSchueler));
    c.Execute(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(kSchueler).arg(kKlasse));
    TADOQuery gruppe(&c);
    gruppe.SQL.SetText(
        "INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, Bezeichnung, NGFlags, Datum, KGID) "
        "VALUES (:JID, 1, :FID, :TypID, 0, 1, 'Arbeit', 0, :Datum, :KGID)");
    TADOQuery note(&c);
    // Each grade takes the highest NGID, which is the group inserted just before it. The group
    // insert and the grade insert must therefore stay paired and in this order.
    note.SQL.SetText(
        "INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Deleted) "
        "SELECT :SID, MAX(NGID), :Flags, :Wert, 0, FALSE FROM Notengruppen");
    const TDateTime start = EncodeDate(2009, 9, 1);
    for (int i = 0; i < kNoten; ++i) {
        gruppe.Parameters.ParamByName("JID")->Value = kJahr;
        gruppe.Parameters.ParamByName("FID")->Value = kFaecher[0];
        gruppe.Parameters.ParamByName("TypID")->Value = kTypen[i % 4];
        // Integer division gives whole days 0 to 308 after start: i = 1 gives 311 / 120 = 2, and i
        // = 119 gives 36989 / 120 = 308.
        gruppe.Parameters.ParamByName("Datum")->Value = start + (i * 311) / kNoten;
        gruppe.Parameters.ParamByName("KGID")->Value = kKlasse;
        gruppe.ExecSQL();
        note.Parameters.ParamByName("SID")->Value = kSchueler;
        note.Parameters.ParamByName("Flags")->Value = i % 3 == 0 ? 0x100 : 0;
        note.Parameters.ParamByName("Wert")->Value = 1 + i % 5;
        note.ExecSQL();
    }
    t.Commit();
}

// The 120 grades, all of the first subject so far, shared out over the four.
void spreadOverSubjects()
{
    // Groups whose NGID % 4 is 1, 2 or 3 move to the second, third or fourth subject; those
    // divisible by 4 stay with the first. The statement goes straight to SQLite, so % is SQLite's
    // modulo.
    for (int i = 1; i < 4; ++i) {
        const QByteArray sql = QString("UPDATE Notengruppen SET FID=%1 WHERE NGID %2 4 = %3 AND JID=%4")
                                   .arg(kFaecher[i])
                                   .arg(QChar('%'))
                                   .arg(i)
                                   .arg(kJahr)
                                   .toUtf8();
        sqlite3_exec(dmMain->ADOConn.Handle(), sql.constData(), nullptr, nullptr, nullptr);
    }
}

// The years are reopened so the inserted year is listed, and the lists and grade-type combos are
// refreshed. Then year, class and subject are made current in that order, and queued messages run
// before any timing starts.
void choose()
{
    dmMain->ADOJahre.Close();
    dmMain->ADOJahre.Open();
    dmMain->RefreshLists(ptAlle);
    dmMain->RefreshLTypenCombos();
    dmMain->SetAktJahr(kJahr);
    dmMain->SetAktKlGr(kKlasse);
    dmMain->SetAktFach(kFaecher[0]);
    ProcessPendingMessages();
}

// One image serves all iterations. Each iteration draws a whole chart through a fresh canvas, and
// End finishes painting before the pixels are touched. The grades counter reads LeistungsNoten as
// the last draw left it.
void drawChart(benchmark::State& state, int FID)
{
    QImage image(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        TCanvas canvas(&image);
        dmNoten->DrawLeistungsuebersicht(kSchueler, FID, Rect(0, 0, kW, kH), canvas);
        canvas.End();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["grades"] = double(dmNoten->LeistungsNoten.size());
}

void BM_Chart_OneSubject(benchmark::State& state) { drawChart(state, kFaecher[0]); }
// -1 is also what the paint-only and loading benchmarks pass. It runs only after
// spreadOverSubjects, in the second round.
void BM_Chart_AllSubjects(benchmark::State& state) { drawChart(state, -1); }

void BM_Chart_PaintOnly(benchmark::State& state)
{
    QImage image(kW, kH, QImage::Format_RGB32);
    {
        TCanvas canvas(&image);
        dmNoten->DrawLeistungsuebersicht(kSchueler, -1, Rect(0, 0, kW, kH), canvas);
    }
    // The year parts are fetched once, so the loop times only the layout and painting of
    // TLeistungsGraph.
    const TJahresteile teile = dmNoten->GetJahresteile();
    for (auto _ : state) {
        TCanvas canvas(&image);
        TLeistungsGraph graph(canvas, Rect(0, 0, kW, kH), teile, Maxnote, false);
        graph.Draw("Leistungsübersicht: Berger Anna", dmNoten->LeistungsNoten, true, TMonatsnamen::Lang);
        canvas.End();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_LoadGrades_Layer(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<std::shared_ptr<TNote>> list;
        // The student's grade list query is opened for -1, and its rows are loaded into a new list
        // in each iteration.
        TADOQuery& q = dmNoten->OpenNotenliste(kSchueler, -1);
        dmNoten->LoadLeistungsNoten(q, list);
        benchmark::DoNotOptimize(list.size());
    }
}

void BM_LoadGrades_Raw(benchmark::State& state)
{
    sqlite3* db = dmMain->ADOConn.Handle();
    sqlite3_stmt* st = nullptr;
    // The join is written out by hand. Deleted, Punkte, the remarks, JID, JSubID and Gewicht are
    // selected but never read, so only what the grade objects get is converted.
    sqlite3_prepare_v2(db,
                       "SELECT n.NID, n.SID, n.Flags, n.Deleted, n.Wert, n.Punkte, n.Anm1, n.Anm2, ng.NGID, ng.JID, "
                       "ng.JSubID, ng.FID, ng.TypID, ng.Datum, ng.Bezeichnung, ng.Gewicht, p1.Bezeichnung, "
                       "p2.Bezeichnung FROM Noten n, Notengruppen ng, Params p1, Params p2 "
                       "WHERE n.NGID=ng.NGID AND n.SID=?1 AND ng.JID=?2 AND ng.TypID>0 AND n.Wert>0 AND n.Deleted=0 "
                       "AND p1.PID=ng.FID AND p2.PID=ng.TypID ORDER BY ng.FID, ng.Datum",
                       -1, &st, nullptr);
    for (auto _ : state) {
        std::vector<std::shared_ptr<TNote>> list;
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, kSchueler);
        sqlite3_bind_int(st, 2, kJahr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto note = std::make_shared<TNote>();
            note->NID = sqlite3_column_int(st, 0);
            note->SID = sqlite3_column_int(st, 1);
            note->Flags = sqlite3_column_int(st, 2);
            note->SetWert(sqlite3_column_double(st, 4));
            TNotengruppe& g = note->GetNotengruppe();
            g.NGID = sqlite3_column_int(st, 8);
            g.FID = sqlite3_column_int(st, 11);
            g.TypID = sqlite3_column_int(st, 12);
            g.Datum = sqlite3_column_double(st, 13);
            g.Bezeichnung = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 14)));
            note->SetFachText(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 16))));
            note->SetTypText(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 17))));
            list.push_back(std::move(note));
        }
        benchmark::DoNotOptimize(list.size());
    }
    sqlite3_finalize(st);
}

BENCHMARK(BM_Chart_OneSubject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chart_AllSubjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chart_PaintOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGrades_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGrades_Raw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv);
    if (!run.Started())
        return 1;
    fillDatabase();
    choose();

    RatioReporter reporter;
    // The first round runs before spreadOverSubjects, so the one-subject chart draws all 120
    // grades. The second filter is a regular expression, and BM_LoadGrades_ matches both loading
    // benchmarks.
    benchmark::RunSpecifiedBenchmarks(&reporter, "BM_Chart_OneSubject");
    spreadOverSubjects();
    benchmark::RunSpecifiedBenchmarks(&reporter, "BM_Chart_AllSubjects|BM_Chart_PaintOnly|BM_LoadGrades_");
    reporter.PrintRatio("BM_LoadGrades_Layer", "BM_LoadGrades_Raw", "reading 120 grades");
    return 0;
}
