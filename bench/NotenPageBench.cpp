// The grade page on a class of 35 students with 6 grade types, 60 tests of
// the class (10 per type) and 8 free grades per student and type, spread
// over two year parts, and on a course group of 200 students with the same.
// Measured: switching to the page and loading it complete with all averages
// and statistics, one typed grade committed (parsed, stored, its row and the
// columns recomputed), switching the average type, and loading the group.

#include "BenchProgram.h"
#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "grades/uFraNoten.h"
#include "grades/uNotenMatrix.h"
#include "grades/uObjects.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

constexpr int kTypes = 6;
constexpr int kTestsPerType = 10;
constexpr int kFreePerTypeAndPart = 4;
int gJahr = 0, gFach = 0, gKlasse = 0, gKurs = 0;

void exec(const QString& sql) { dmMain->ADOConn.Execute(sql); }

void fillClass(int KID, int firstSID, int students, const std::vector<int>& typen)
{
    for (int s = 0; s < students; ++s) {
        exec(QString("INSERT INTO Schueler (SID, KatNr, Famname, Vorname) VALUES (%1, %2, 'Name%1', 'Vorname')")
                 .arg(firstSID + s)
                 .arg(s + 1));
        exec(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(firstSID + s).arg(KID));
    }
    TADOQuery gruppe(&dmMain->ADOConn);
    gruppe.SQL.SetText(
        "INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, NGFlags, Datum, KGID, "
        "Bezeichnung) VALUES (:JID, :JSub, :FID, :Typ, 0, 1, :Flags, :Datum, :KGID, 'SA')");
    TADOQuery note(&dmMain->ADOConn);
    note.SQL.SetText("INSERT INTO Noten (SID, NGID, Flags, Wert, Deleted) VALUES (:SID, :NGID, 0, :Wert, 0)");
    auto addGruppe = [&](int typ, int part, bool test, int KGID) {
        gruppe.Parameters.ParamByName("JID")->Value = gJahr;
        gruppe.Parameters.ParamByName("JSub")->Value = part;
        gruppe.Parameters.ParamByName("FID")->Value = gFach;
        gruppe.Parameters.ParamByName("Typ")->Value = typ;
        gruppe.Parameters.ParamByName("Flags")->Value = test ? ngfArbeit : 0;
        gruppe.Parameters.ParamByName("Datum")->Value = EncodeDate(part == 1 ? 2009 : 2010, part == 1 ? 10 : 3, 1);
        gruppe.Parameters.ParamByName("KGID")->Value = KGID;
        gruppe.ExecSQL();
        return dmMain->FirstValue("SELECT MAX(NGID) FROM Notengruppen", 0).toInt();
    };
    auto addNote = [&](int SID, int NGID, double wert) {
        note.Parameters.ParamByName("SID")->Value = SID;
        note.Parameters.ParamByName("NGID")->Value = NGID;
        note.Parameters.ParamByName("Wert")->Value = wert;
        note.ExecSQL();
    };
    for (int typ : typen)
        for (int t = 0; t < kTestsPerType; ++t) {
            const int NGID = addGruppe(typ, t % 2 + 1, true, KID);
            for (int s = 0; s < students; ++s)
                addNote(firstSID + s, NGID, 1 + (s + t) % 5);
        }
    for (int s = 0; s < students; ++s)
        for (int typ : typen)
            for (int part = 1; part <= 2; ++part)
                for (int i = 0; i < kFreePerTypeAndPart; ++i)
                    addNote(firstSID + s, addGruppe(typ, part, false, 0), 1 + (s + i) % 5);
}

void fillDatabase()
{
    TADOTransaction t(dmMain->ADOConn);
    exec("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
    gJahr = dmMain->FirstValue("SELECT MAX(PID) FROM Params", 0).toInt();
    exec("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 1, 'Mathematik', 0)");
    gFach = dmMain->FirstValue("SELECT MAX(PID) FROM Params", 0).toInt();
    std::vector<int> typen;
    for (int i = 0; i < kTypes; ++i) {
        exec(QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (6, %1, 'Typ %1', 0)").arg(i + 1));
        typen.push_back(dmMain->FirstValue("SELECT MAX(PID) FROM Params", 0).toInt());
    }
    exec(QString("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (%1, 1, #09/01/2009#, #01/31/2010#, 1)")
             .arg(gJahr));
    exec(QString("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (%1, 2, #02/15/2010#, #07/09/2010#, 2)")
             .arg(gJahr));
    exec(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '5a', '', 0, 0, 1)")
             .arg(gJahr));
    gKlasse = dmMain->FirstValue("SELECT MAX(KID) FROM Klassen", 0).toInt();
    exec(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, 'K1', '', -1, 0, 2)")
             .arg(gJahr));
    gKurs = dmMain->FirstValue("SELECT MAX(KID) FROM Klassen", 0).toInt();
    fillClass(gKlasse, 1, 35, typen);
    fillClass(gKurs, 1000, 200, typen);
    t.Commit();
}

void choose(int KID)
{
    dmMain->SetAktJahr(gJahr);
    dmMain->SetAktKlGr(KID);
    dmMain->SetAktFach(gFach);
    ProcessPendingMessages();
}

void showPage(int page)
{
    FrmMain->pcMain->SetActivePageIndex(page);
    FrmMain->pcMainChange();
}

void BM_SwitchToPageAndLoad(benchmark::State& state)
{
    choose(gKlasse);
    for (auto _ : state) {
        state.PauseTiming();
        showPage(TFrmMain::pgParams);
        state.ResumeTiming();
        showPage(TFrmMain::pgNoten);
    }
    state.counters["rows"] = FraNoten->sgNoten->RowCount() - 1;
}
BENCHMARK(BM_SwitchToPageAndLoad)->Unit(benchmark::kMillisecond);

void BM_LoadLargeGroup(benchmark::State& state)
{
    choose(gKurs);
    showPage(TFrmMain::pgNoten);
    for (auto _ : state)
        FraNoten->LoadNotenGrid();
    state.counters["rows"] = FraNoten->sgNoten->RowCount() - 1;
    choose(gKlasse);
}
BENCHMARK(BM_LoadLargeGroup)->Unit(benchmark::kMillisecond);

// A grade of the first free column of the first type, typed over and over.
void BM_CommitTypedGrade(benchmark::State& state)
{
    choose(gKlasse);
    showPage(TFrmMain::pgNoten);
    TMatrix& grid = *FraNoten->NotenMatrizen[1]->Matrix;
    const int col = grid.FixedCols();
    grid.SetCol(col);
    grid.SetRow(5);
    int i = 0;
    for (auto _ : state) {
        grid.SetEditorMode(true);
        const QString text = QString::number(1 + i++ % 4);
        grid.InplaceEditor()->setText(text);
        emit grid.InplaceEditor()->textEdited(text);
        grid.SetEditorMode(false);
    }
}
BENCHMARK(BM_CommitTypedGrade)->Unit(benchmark::kMillisecond);

void BM_SwitchAverageType(benchmark::State& state)
{
    choose(gKlasse);
    showPage(TFrmMain::pgNoten);
    int i = 0;
    for (auto _ : state)
        FraNoten->cbSchnittArt->setCurrentIndex(i++ % 3);
}
// Each switch waits on the settings store's commit to disk: timed as it
// lasts, with a fixed count, so a busy disk neither hides it nor stretches
// the run to minutes.
BENCHMARK(BM_SwitchAverageType)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The same without the storing of the setting: the page's own part.
void BM_RecalcAll(benchmark::State& state)
{
    choose(gKlasse);
    showPage(TFrmMain::pgNoten);
    for (auto _ : state)
        FraNoten->RecalcAll();
}
BENCHMARK(BM_RecalcAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv);
    if (!run.Started())
        return 1;
    fillDatabase();
    dmMain->RefreshLists(ptAlle);
    FraNoten->SetupNotenGrid();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
