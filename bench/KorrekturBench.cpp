// The correction aid after a key change: a test of 35 students with 12 tasks,
// every student with points in every task, in a database that also holds a
// school year of other grades of the class (60 tests). Measured: the key of
// the test switched on the page (each row read, computed, stored; the test
// stored, the test list refilled, the statistics), and the same computation
// with the grades written through SQLite's C API. The ratio is printed after
// the runs.

#include "BenchProgram.h"
#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "grades/uDmNoten.h"
#include "grades/uFraKorrektur.h"
#include "grades/uObjects.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The school's figures: 35 students, 12 tasks in the scored test, and 60 other tests that only
// fill the year around it.
constexpr int kSchueler = 35;
constexpr int kAufgaben = 12;
constexpr int kAndereArbeiten = 60;

// Builds a points key with 120 points at most (12 tasks of 10). The entries run from grade 5 down
// to 1 with first values 20, 40, 60, 80 and 100 plus the shift, so A (shift 0) and B (shift 5)
// grade some totals differently.
std::unique_ptr<TKeyParam> punkteKey(const QString& name, double shift)
{
    auto key = std::make_unique<TKeyParam>();
    key->SetName(name);
    key->SetArt(kaPunkte);
    key->MaxPunkte = kAufgaben * 10;
    for (int g = 5; g >= 1; --g)
        key->Entries.push_back({(6 - g) * 20.0 + shift, double(g), 0});
    // Raises the last entry's bound to the full 120 points.
    key->Entries.back().Grenze = key->MaxPunkte;
    return key;
}

// Stores one test of the class and answers the NGID its Save assigns. A key is set only when one
// is given, so the 60 filler tests stay keyless.
int addArbeit(int jid, int kid, int fid, const QString& name, int tasks, const TKeyParam* key)
{
    TNotengruppe arbeit;
    arbeit.Bezeichnung = name;
    arbeit.NGFlags = ngfArbeit;
    arbeit.JID = jid;
    arbeit.KGID = kid;
    arbeit.FID = fid;
    arbeit.Datum = EncodeDate(2010, 2, 1);
    arbeit.SetAufgabenCount(tasks);
    if (key)
        arbeit.SetKeyInfo(key->ToKeyInfo());
    arbeit.Save(&dmNoten->ADONotengruppen);
    return arbeit.NGID;
}

// Answers the NGID of the scored test. Each lookup by PTyp or of Klassen finds the single row
// inserted just before it.
int fillDatabase()
{
    TADOConnection& c = dmMain->ADOConn;
    c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
    c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 1, 'Mathematik', 0)");
    const int jid = dmMain->FirstValue("SELECT PID FROM Params WHERE PTyp=15", 0).toInt();
    const int fid = dmMain->FirstValue("SELECT PID FROM Params WHERE PTyp=1", 0).toInt();
    c.Execute(QString("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (%1, 1, #09/01/2009#, #07/09/2010#, 1)")
                  .arg(jid));
    c.Execute(
        QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '4b', '', 0, 0, 1)").arg(jid));
    const int kid = dmMain->FirstValue("SELECT KID FROM Klassen", 0).toInt();
    {
        TADOTransaction t(c);
        for (int s = 1; s <= kSchueler; ++s) {
            // The name number is padded to two digits, as in Schüler01.
            c.Execute(QString("INSERT INTO Schueler (SID, KatNr, Famname, Vorname, Abgemeldet) VALUES "
                              "(%1, %1, 'Schüler%2', 'Vorname', 0)")
                          .arg(s)
                          .arg(s, 2, 10, QChar('0')));
            c.Execute(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(s).arg(kid));
        }
        t.Commit();
    }
    // One transaction covers all 61 tests and their 2,135 grades.
    TADOTransaction t(c);
    TADOQuery note(&c);
    note.SQL.SetText("INSERT INTO Noten (SID, NGID, Wert, Flags, Deleted, Teilnoten) VALUES (:S, :N, :W, 0, 0, :T)");
    // Each grade's partial grades are copied as raw TTeilnote structs. The page and the raw run
    // read them back by sizeof, so the layout must match. Values run from 0 to 10: student 1, task
    // 0 gives 7.
    auto addNoten = [&](int ngid, int tasks) {
        for (int s = 1; s <= kSchueler; ++s) {
            QByteArray teile;
            for (int i = 0; i < tasks; ++i) {
                TTeilnote teil;
                teil.Wert = float((s * 7 + i * 3) % 11);
                teile.append(reinterpret_cast<const char*>(&teil), sizeof teil);
            }
            note.Parameters.ParamByName("S")->Value = s;
            note.Parameters.ParamByName("N")->Value = ngid;
            note.Parameters.ParamByName("W")->Value = 1 + s % 5;
            note.Parameters.ParamByName("T")->Value = teile;
            note.ExecSQL();
        }
    };
    for (int a = 0; a < kAndereArbeiten; ++a)
        addNoten(addArbeit(jid, kid, fid, QString("Test %1").arg(a), 4, nullptr), 4);
    // The test is stored with key A; the first timed change switches to B.
    const auto key = punkteKey("A", 0);
    const int ngid = addArbeit(jid, kid, fid, "Schularbeit", kAufgaben, key.get());
    addNoten(ngid, kAufgaben);
    t.Commit();
    // The selections are made last and their messages handled, so the page sees the finished data.
    dmMain->SetAktJahr(jid);
    dmMain->SetAktKlGr(kid);
    dmMain->SetAktFach(fid);
    ProcessPendingMessages();
    return ngid;
}

// Set by main before any benchmark runs.
int gNGID = 0;

void BM_KeyChange_Page(benchmark::State& state)
{
    // Opened once, outside the timing.
    FraKorrektur->GotoKorrektur(gNGID);
    const auto a = punkteKey("A", 0);
    const auto b = punkteKey("B", 5);
    bool flip = false;
    for (auto _ : state) {
        // Alternates B and A starting with B, so every iteration changes the key. The page gets
        // its own clone of the key.
        FraKorrektur->SetAktKey((flip ? a : b)->Clone());
        flip = !flip;
    }
    // 35 student rows plus the header row.
    if (FraKorrektur->sgMatrix->RowCount() != kSchueler + 1 || FraKorrektur->GetAktNGID() != gNGID)
        state.SkipWithError("the test is not shown");
}
BENCHMARK(BM_KeyChange_Page)->Unit(benchmark::kMillisecond);

// The same grades computed and written with SQLite's C API, one statement
// per grade in one transaction, as the page stores them.
void BM_KeyChange_Raw(benchmark::State& state)
{
    // The same SQLite connection the page uses, so both runs work on the same rows.
    sqlite3* db = dmMain->ADOConn.Handle();
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    // Ordered by SID, as the page reads the rows.
    sqlite3_prepare_v2(db, "SELECT NID, SID, Teilnoten FROM Noten WHERE NGID=? AND Deleted=0 ORDER BY SID", -1, &read,
                       nullptr);
    sqlite3_prepare_v2(db, "UPDATE Noten SET Wert=?, Punkte=?, Flags=? WHERE NID=?", -1, &write, nullptr);
    const auto a = punkteKey("A", 0);
    const auto b = punkteKey("B", 5);
    bool flip = false;
    for (auto _ : state) {
        const TKeyParam* key = flip ? a.get() : b.get();
        flip = !flip;
        // IMMEDIATE takes the write lock at the start instead of at the first UPDATE.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int(read, 1, gNGID);
        while (sqlite3_step(read) == SQLITE_ROW) {
            TNote note;
            const int bytes = sqlite3_column_bytes(read, 2);
            const auto* teile = static_cast<const TTeilnote*>(sqlite3_column_blob(read, 2));
            // The task count comes from the blob's length: 12 structs give 12 partial grades.
            for (int i = 0; i < bytes / int(sizeof(TTeilnote)); ++i)
                note.SetTeilnote(i, teile[i]);
            note.Berechne(key);
            sqlite3_bind_double(write, 1, note.Wert());
            sqlite3_bind_int(write, 2, note.Punkte);
            sqlite3_bind_int(write, 3, note.Flags);
            // The NID of the row just read identifies the grade to update.
            sqlite3_bind_int(write, 4, sqlite3_column_int(read, 0));
            sqlite3_step(write);
            // Reset so the next row can bind again.
            sqlite3_reset(write);
        }
        // Reset so the next iteration can rebind the NGID and read from the start.
        sqlite3_reset(read);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
}
BENCHMARK(BM_KeyChange_Raw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv);
    if (!run.Started())
        return 1;
    gNGID = fillDatabase();

    // The reporter keeps the results, so the ratio of page to raw time can be printed after the
    // runs.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_KeyChange_Page", "BM_KeyChange_Raw", "key change of a test");
    return 0;
}
