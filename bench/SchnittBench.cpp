// The averages of one class: 35 students, 60 tests over 4 grade types and 2
// year parts, one grade per student and test. Measured: the class averages of
// all tests after a grade changed; the printed class's data, that is every
// student's grade list with its weighted values and class averages and the
// averages table filled from it; and the grade lists alone. Each is also done
// with SQLite's C API and a loop over the rows, and the ratios printed after
// the runs. Besides, the grade page's averages of all students under each of
// the three average types.

#include "BenchProgram.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "grades/uDmNoten.h"
#include "grades/uFraNoten.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "grades/uSchnitt.h"
#include "platform/ComCtrls.h"

#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <sqlite3.h>

namespace {

constexpr int kSchueler = 35;
constexpr int kArbeiten = 60;
constexpr int kTypen = 4;

struct Klasse {
    int JID = 0, KID = 0, FID = 0;
    std::vector<int> NGIDs;
};
Klasse klasse;

int lastID(const QString& sql) { return dmMain->FirstValue(sql, 0).toInt(); }

void fillDatabase()
{
    TADOConnection& c = dmMain->ADOConn;
    TADOTransaction t(c);
    c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
    // Reading max(PID) right after the insert gives the new row's PID; the same pattern follows
    // each insert below.
    klasse.JID = lastID("SELECT max(PID) FROM Params");
    c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 1, 'Mathematik', 0)");
    klasse.FID = lastID("SELECT max(PID) FROM Params");
    std::vector<int> typen;
    for (int i = 0; i < kTypen; ++i) {
        c.Execute(
            QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (6, %1, 'Typ %1', 0)").arg(i + 1));
        typen.push_back(lastID("SELECT max(PID) FROM Params"));
    }
    const QString jahr = IntToStr(klasse.JID);
    c.Execute("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (" + jahr +
              ", 1, #09/01/2009#, #01/31/2010#, 1)");
    c.Execute("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (" + jahr +
              ", 2, #02/01/2010#, #07/09/2010#, 1)");
    c.Execute("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (" + jahr +
              ", '4b', '', FALSE, 0, 1)");
    klasse.KID = lastID("SELECT max(KID) FROM Klassen");
    const QString kf = IntToStr(klasse.KID) + ", " + IntToStr(klasse.FID) + ", ";
    // Type weights in the order of typen: the first type counts 2, the next two 1, and the last
    // 0.5; these rows have Flags 0.
    const double typGewicht[kTypen] = {2, 1, 1, 0.5};
    for (int i = 0; i < kTypen; ++i)
        c.Execute("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) VALUES (" + kf +
                  IntToStr(typen[i]) + ", 'Typ', " + QString::number(typGewicht[i]) + ", 0, TRUE)");
    std::vector<int> spalten;
    // Two column entries, both of the second type, weight 1.5 and Flags 1; Raw::klassInfo puts
    // Flags 1 rows only into its columns and not into its types.
    for (int i = 0; i < 2; ++i) {
        c.Execute("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) VALUES (" + kf +
                  IntToStr(typen[1]) + ", 'Spalte', 1.5, 1, TRUE)");
        spalten.push_back(lastID("SELECT max(KIID) FROM KlassInfo"));
    }
    for (int s = 1; s <= kSchueler; ++s) {
        c.Execute(QString("INSERT INTO Schueler (SID, KatNr, Famname, Vorname, KID) VALUES (%1, %1, 'Name%1', "
                          "'Vorname', %2)")
                      .arg(s)
                      .arg(klasse.KID));
        c.Execute(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(s).arg(klasse.KID));
    }
    TADOQuery gruppe(&c);
    gruppe.SQL.SetText(
        "INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, Bezeichnung, NGFlags, "
        "Datum, KGID, KeyID) VALUES (:JID, :JSubID, :FID, :TypID, :STypID, 1, :Bez, 65536, :Datum, "
        ":KGID, 0)");
    for (int i = 0; i < kArbeiten; ++i) {
        gruppe.Parameters.ParamByName("JID")->Value = klasse.JID;
        // Integer division splits the tests between the two year parts: i = 0..29 gives 1 + 0 = 1,
        // and i = 30..59 gives 1 + 60/60 = 2.
        gruppe.Parameters.ParamByName("JSubID")->Value = 1 + i * 2 / kArbeiten;
        gruppe.Parameters.ParamByName("FID")->Value = klasse.FID;
        gruppe.Parameters.ParamByName("TypID")->Value = typen[i % kTypen];
        // Only the tests with i % 4 == 1 and i % 3 == 0, that is i = 9, 21, 33, 45 and 57, get a
        // column; such i are odd, so each of them gets spalten[1], and all other tests get 0.
        gruppe.Parameters.ParamByName("STypID")->Value = i % kTypen == 1 && i % 3 == 0 ? spalten[i % 2] : 0;
        gruppe.Parameters.ParamByName("Bez")->Value = "Arbeit " + IntToStr(i + 1);
        // Test dates start on 7 September 2009 and are 5 days apart.
        gruppe.Parameters.ParamByName("Datum")->Value = EncodeDate(2009, 9, 7) + i * 5;
        gruppe.Parameters.ParamByName("KGID")->Value = klasse.KID;
        gruppe.ExecSQL();
        klasse.NGIDs.push_back(lastID("SELECT max(NGID) FROM Notengruppen"));
    }
    // The fixed seed gives the same grades in every run; wert is drawn only for non-empty grades,
    // so the sequence depends on the art draws.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> wert(1, 5), art(0, 99);
    TADOQuery note(&c);
    note.SQL.SetText(
        "INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Deleted) VALUES (:SID, :NGID, :Flags, "
        ":Wert, 0, :Deleted)");
    for (int s = 1; s <= kSchueler; ++s)
        for (int ngid : klasse.NGIDs) {
            const int a = art(random);
            note.Parameters.ParamByName("SID")->Value = s;
            note.Parameters.ParamByName("NGID")->Value = ngid;
            // art gives 0..99: 0-2 is an empty grade with value 0 (3%), 3-29 plus, 30-54 minus,
            // and 55-99 no flag; 99 alone is also deleted.
            note.Parameters.ParamByName("Flags")->Value = a < 3 ? nfLeer : a < 30 ? nfPlus : a < 55 ? nfMinus : 0;
            note.Parameters.ParamByName("Wert")->Value = a < 3 ? 0 : wert(random);
            note.Parameters.ParamByName("Deleted")->Value = a == 99;
            note.ExecSQL();
        }
    t.Commit();
    // These datasets are refreshed after the commit so that they show the new year, year parts,
    // class, subject and class info.
    for (TDataSet* ds : std::initializer_list<TDataSet*>{&dmMain->ADOJahre, &dmMain->ADOJSub, &dmMain->ADOKlassen,
                                                         &dmMain->ADOKlGr, &dmMain->ADOFaecher, &dmNoten->ADOKlassInfo})
        ds->Refresh();
    dmMain->RefreshLists(ptAlle);
    dmMain->SetAktJahr(klasse.JID);
    dmMain->SetAktKlGr(klasse.KID);
    dmMain->SetAktFach(klasse.FID);
    ProcessPendingMessages();
}

// A grade changes, as between two printings: the class averages are read anew.
void gradeChanged() { dmMain->ADOConn.Execute("UPDATE Noten SET Dirty=NOT Dirty WHERE NID=1"); }

// ---------------------------------------------------------------- the program's way

void BM_KlassenSchnitte_Layer(benchmark::State& state)
{
    for (auto _ : state) {
        // The grade change is made outside the timing, so that each timed pass reads all 60 class
        // averages after a change.
        state.PauseTiming();
        gradeChanged();
        state.ResumeTiming();
        for (int ngid : klasse.NGIDs)
            benchmark::DoNotOptimize(dmNoten->GetKlassenSchnitt(ngid));
    }
}

// The query is closed, given the student's SID and opened again; the benchmarks reuse the one
// ADOquNList for every student.
void openNList(int SID)
{
    dmNoten->ADOquNList.Close();
    dmNoten->ADOquNList.Parameters.ParamByName("SID")->Value = SID;
    dmNoten->ADOquNList.Open();
}

void BM_Klasse_Layer(benchmark::State& state)
{
    // The number of year parts sizes each TSchnitt, in the same way as in BM_Klasse_Raw.
    const int teile = dmMain->GetHJCount();
    for (auto _ : state) {
        state.PauseTiming();
        gradeChanged();
        state.ResumeTiming();
        for (int s = 1; s <= kSchueler; ++s) {
            openNList(s);
            // A new TSchnitt per student, filled from that student's grade list just opened.
            TSchnitt schnitt(teile);
            schnitt.SetID(klasse.FID);
            dmNoten->FillSchnitt(schnitt);
            // Reading one sum keeps the filling from being optimised away.
            benchmark::DoNotOptimize(schnitt.Noten[1][0].Summe);
        }
    }
    // Closed after the runs so that the last student's list is not left open.
    dmNoten->ADOquNList.Close();
}

void BM_NList_Layer(benchmark::State& state)
{
    // No grade is changed here: only opening each of the 35 lists and reading its row count is
    // measured.
    for (auto _ : state) {
        int rows = 0;
        for (int s = 1; s <= kSchueler; ++s) {
            openNList(s);
            rows += dmNoten->ADOquNList.RecordCount();
        }
        benchmark::DoNotOptimize(rows);
    }
    dmNoten->ADOquNList.Close();
}

// The grade page of the class, its averages of every student computed again
// under each average type.
void BM_SchnittArt_Layer(benchmark::State& state)
{
    // Switches to the grade page only when it is not already active, calling pcMainChange so that
    // the page is set up.
    if (FrmMain->pcMain->ActivePageIndex() != TFrmMain::pgNoten) {
        FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgNoten);
        FrmMain->pcMainChange();
        ProcessPendingMessages();
    }
    // The average type comes from the benchmark argument, 0 to 2 as registered with DenseRange
    // below.
    dmMain->SetSchnittart(static_cast<int>(state.range(0)));
    ProcessPendingMessages();
    for (auto _ : state)
        FraNoten->RecalcAll();
    // The number of students whose averages are recomputed in one iteration.
    state.counters["students"] = FraNoten->SchuelerCount;
}

// ---------------------------------------------------------------- the same with SQLite's C API

struct Raw {
    // Uses the same SQLite handle as the program's connection, so both ways read the same rows.
    sqlite3* db = dmMain->ADOConn.Handle();
    sqlite3_stmt* schnitt = nullptr;
    sqlite3_stmt* liste = nullptr;
    sqlite3_stmt* info = nullptr;
    sqlite3_stmt* schnitte = nullptr;
    Raw()
    {
        // ?1 is the class (KGID) and ?2 the year; it reads every non-deleted grade of the class's
        // tests in one query.
        sqlite3_prepare_v2(db,
                           "SELECT n.NGID, n.Wert, n.Flags FROM Noten n, Notengruppen g WHERE n.NGID=g.NGID "
                           "AND g.KGID=?1 AND g.JID=?2 AND n.Deleted=0",
                           -1, &schnitte, nullptr);
        sqlite3_prepare_v2(db, "SELECT Wert, Flags FROM Noten WHERE NGID=?1 AND Deleted=0", -1, &schnitt, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT n.*, g.*, p.Sort, p.Bezeichnung AS Fach FROM Noten n, Notengruppen g, Params p "
                           "WHERE n.SID=?1 AND n.NGID=g.NGID AND g.FID=p.PID AND n.Deleted=0 AND g.JID=?2 "
                           "ORDER BY p.Sort, g.Datum",
                           -1, &liste, nullptr);
        sqlite3_prepare_v2(db, "SELECT KIID, FID, TypID, Flags, Gewicht, Bezeichnung FROM KlassInfo WHERE KID=?1", -1,
                           &info, nullptr);
    }
    ~Raw()
    {
        // Each of the four statements prepared in the constructor is finalized.
        for (sqlite3_stmt* st : {schnitt, liste, info, schnitte})
            sqlite3_finalize(st);
    }

    // One test's class average: rows flagged nfLeer are skipped, and the others are summed after
    // ApplyTendenz and divided by their count; for example, adjusted values 2.0 and 3.5 give 2.75.
    // A test without any counted grade gives an empty string.
    QString klassenSchnitt(int ngid)
    {
        const TNotenOptionen o = AktNotenOptionen();
        sqlite3_reset(schnitt);
        sqlite3_bind_int(schnitt, 1, ngid);
        double sum = 0;
        int count = 0;
        while (sqlite3_step(schnitt) == SQLITE_ROW) {
            const int flags = sqlite3_column_int(schnitt, 1);
            if (flags & nfLeer)
                continue;
            sum += ApplyTendenz(flags, sqlite3_column_double(schnitt, 0), o);
            ++count;
        }
        return count > 0 ? FloatToStrX(sum / count) : QString();
    }

    // The class averages of every test of the class in one query.
    QHash<int, QString> klassenSchnitte()
    {
        const TNotenOptionen o = AktNotenOptionen();
        sqlite3_reset(schnitte);
        sqlite3_bind_int(schnitte, 1, klasse.KID);
        sqlite3_bind_int(schnitte, 2, klasse.JID);
        // Sum and count per NGID; a test whose grades are all empty or deleted gets no entry, so
        // it is missing from the returned hash.
        QHash<int, std::pair<double, int>> summen;
        while (sqlite3_step(schnitte) == SQLITE_ROW) {
            const int flags = sqlite3_column_int(schnitte, 2);
            if (flags & nfLeer)
                continue;
            auto& s = summen[sqlite3_column_int(schnitte, 0)];
            s.first += ApplyTendenz(flags, sqlite3_column_double(schnitte, 1), o);
            ++s.second;
        }
        QHash<int, QString> texte;
        for (auto it = summen.cbegin(); it != summen.cend(); ++it)
            texte.insert(it.key(), FloatToStrX(it.value().first / it.value().second));
        return texte;
    }

    struct Typ {
        double gewicht = 1;
        int flags = 0;
    };
    struct Spalte {
        double gewicht = 0;
        QString bezeichnung;
    };
    // The class's types by subject and type, its columns by KIID.
    void klassInfo(std::map<std::pair<int, int>, Typ>& typen, QHash<int, Spalte>& spalten)
    {
        sqlite3_reset(info);
        sqlite3_bind_int(info, 1, klasse.KID);
        while (sqlite3_step(info) == SQLITE_ROW) {
            const int flags = sqlite3_column_int(info, 3);
            const double gewicht = sqlite3_column_double(info, 4);
            spalten.insert(sqlite3_column_int(info, 0),
                           {gewicht, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 5)))});
            if (flags == 0)
                typen[{sqlite3_column_int(info, 1), sqlite3_column_int(info, 2)}] = {gewicht, flags};
        }
    }

    // Index of the first result column of liste with the given name, or -1 if there is none.
    // Noten's columns come first in the select, so a name found in both tables gives Noten's
    // column.
    int column(const char* name)
    {
        for (int i = 0; i < sqlite3_column_count(liste); ++i)
            if (qstrcmp(sqlite3_column_name(liste, i), name) == 0)
                return i;
        return -1;
    }
};

void BM_KlassenSchnitte_Raw(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state) {
        QHash<int, QString> schnitte = raw.klassenSchnitte();
        for (int ngid : klasse.NGIDs)
            benchmark::DoNotOptimize(schnitte.value(ngid));
    }
}

void BM_Klasse_Raw(benchmark::State& state)
{
    Raw raw;
    const int teile = dmMain->GetHJCount();
    // Column indices are looked up once, outside the timed loop; sqlite3_column_name works on a
    // prepared statement before any step.
    const int cNGID = raw.column("NGID"), cFlags = raw.column("Flags"), cWert = raw.column("Wert"),
              cKGID = raw.column("KGID"), cFID = raw.column("FID"), cTypID = raw.column("TypID"),
              cSTypID = raw.column("STypID"), cGewicht = raw.column("Gewicht"),
              cBezeichnung = raw.column("Bezeichnung"), cJSubID = raw.column("JSubID");
    for (auto _ : state) {
        // Unlike BM_Klasse_Layer, no grade is changed between passes; the class averages and class
        // info are read once per pass and shared by all 35 students.
        QHash<int, QString> schnitte = raw.klassenSchnitte();
        std::map<std::pair<int, int>, Raw::Typ> typen;
        QHash<int, Raw::Spalte> spalten;
        raw.klassInfo(typen, spalten);
        const TNotenOptionen o = AktNotenOptionen();
        for (int s = 1; s <= kSchueler; ++s) {
            TSchnitt schnitt(teile);
            schnitt.SetID(klasse.FID);
            sqlite3_reset(raw.liste);
            sqlite3_bind_int(raw.liste, 1, s);
            sqlite3_bind_int(raw.liste, 2, klasse.JID);
            while (sqlite3_step(raw.liste) == SQLITE_ROW) {
                sqlite3_stmt* st = raw.liste;
                const int flags = sqlite3_column_int(st, cFlags);
                const double effWert = ApplyTendenz(flags, sqlite3_column_double(st, cWert), o);
                const int ngid = sqlite3_column_int(st, cNGID);
                QString klSchnitt;
                // Only rows of class tests (KGID > 0) get a class average. A test missing from the
                // hash, such as one whose grades are all empty, is computed alone and inserted, so
                // it is read only once per pass.
                if (sqlite3_column_int(st, cKGID) > 0) {
                    auto hit = schnitte.find(ngid);
                    if (hit == schnitte.end())
                        hit = schnitte.insert(ngid, raw.klassenSchnitt(ngid));
                    klSchnitt = *hit;
                }
                const int fid = sqlite3_column_int(st, cFID), typID = sqlite3_column_int(st, cTypID);
                const auto typ = typen.find({fid, typID});
                // A subject and type with no Flags 0 entry counts with weight 1 and flags 0.
                const Raw::Typ typInfo = typ == typen.end() ? Raw::Typ{} : typ->second;
                double effGewicht = sqlite3_column_double(st, cGewicht);
                QString bezeichnung =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, cBezeichnung)));
                // A row with a column takes the column's name, and its weight is multiplied by the
                // column's weight unless that weight is below 0.00001; for example, 1 × 1.5 = 1.5
                // for the column entries above.
                if (const int styp = sqlite3_column_int(st, cSTypID); styp > 0) {
                    const Raw::Spalte spalte = spalten.value(styp);
                    if (spalte.gewicht >= 0.00001)
                        effGewicht *= spalte.gewicht;
                    bezeichnung = spalte.bezeichnung;
                }
                benchmark::DoNotOptimize(klSchnitt);
                benchmark::DoNotOptimize(bezeichnung);
                const int jsub = sqlite3_column_int(st, cJSubID);
                // An overall grade is set with its stored value, even when it is flagged empty;
                // other rows are added only when not empty, with the adjusted value and weights.
                if (typID == TypGesamtnote)
                    schnitt.SetGesamtnote(jsub, sqlite3_column_double(st, cWert));
                else if (!(flags & nfLeer))
                    schnitt.AddNote(jsub, typID, effWert, effGewicht, typInfo.flags, typInfo.gewicht);
            }
            benchmark::DoNotOptimize(schnitt.Noten[1][0].Summe);
        }
    }
}

// Every row read into memory, each value in its type, as a dataset holds it.
void BM_NList_Raw(benchmark::State& state)
{
    Raw raw;
    for (auto _ : state) {
        int rows = 0;
        for (int s = 1; s <= kSchueler; ++s) {
            // The cells are gathered per student and dropped before the next student, as each list
            // is opened anew.
            std::vector<QVariant> cells;
            sqlite3_stmt* st = raw.liste;
            sqlite3_reset(st);
            sqlite3_bind_int(st, 1, s);
            sqlite3_bind_int(st, 2, klasse.JID);
            // The column count belongs to the prepared statement, so it is read once before
            // stepping.
            const int n = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < n; ++i) {
                    // Each cell is stored by its SQLite storage type; a NULL gives an empty
                    // QVariant.
                    switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER: cells.emplace_back(qlonglong(sqlite3_column_int64(st, i))); break;
                    case SQLITE_FLOAT: cells.emplace_back(sqlite3_column_double(st, i)); break;
                    case SQLITE_TEXT:
                        cells.emplace_back(
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                        break;
                    case SQLITE_BLOB:
                        cells.emplace_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                                      sqlite3_column_bytes(st, i)));
                        break;
                    default: cells.emplace_back(); break;
                    }
                }
                ++rows;
            }
        }
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(BM_KlassenSchnitte_Layer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KlassenSchnitte_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Klasse_Layer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Klasse_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NList_Layer)->Unit(benchmark::kMicrosecond);
// Three runs, one for each average type 0, 1 and 2.
BENCHMARK(BM_SchnittArt_Layer)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NList_Raw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv);
    if (!run.Started())
        return 1;
    fillDatabase();

    // The reporter collects each benchmark's time by name, which the loop below reads after all
    // runs.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    // For each pair, the program's time is divided by the raw SQLite time, for example 900 us
    // against 300 us gives 3.00; a pair is passed over if either run is missing or the raw time is
    // 0.
    for (const std::string name : {"BM_KlassenSchnitte", "BM_Klasse", "BM_NList"}) {
        const auto layer = reporter.times.find(name + "_Layer"), raw = reporter.times.find(name + "_Raw");
        if (layer != reporter.times.end() && raw != reporter.times.end() && raw->second > 0)
            std::printf("%s: program %.0f us, raw SQLite %.0f us, ratio %.2f\n", name.c_str(), layer->second,
                        raw->second, layer->second / raw->second);
    }
    return 0;
}
