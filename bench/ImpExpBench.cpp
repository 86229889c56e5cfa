// The student import and export: 10,000 students read from a spreadsheet's
// file through the import window into the class the main window shows and
// into another one, the memory an import of 10 MB takes at its peak as a
// multiple of the file's size, the preview of that file as its options
// change, and a class of 30 written to a file.

#include "BenchProgram.h"
#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "platform/DelimitedText.h"
#include "school/uDmSchule.h"
#include "school/uImpForm.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <malloc.h>

namespace {

constexpr int kImport = 10000;
// About 10 MB of file.
constexpr int kLargeImport = 100000;
constexpr int kExport = 30;
int gJahr = 0, gExportKlasse = 0, gImportKlasse = 0;
QString gHome;

void exec(const QString& sql) { dmMain->ADOConn.Execute(sql); }

int addClass(const QString& kurz)
{
    exec(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '%2', '', 0, 0, 1)")
             .arg(gJahr)
             .arg(kurz));
    return dmMain->FirstValue("SELECT MAX(KID) FROM Klassen", 0).toInt();
}

void fillDatabase()
{
    TADOTransaction t(dmMain->ADOConn);
    exec("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
    gJahr = dmMain->FirstValue("SELECT MAX(PID) FROM Params", 0).toInt();
    gExportKlasse = addClass("5a");
    gImportKlasse = addClass("6b");
    for (int s = 1; s <= kExport; ++s) {
        exec(QString::fromUtf8("INSERT INTO Schueler (SID, KatNr, Famname, Vorname, Geschlecht, GebDat, Strasse, PLZ, "
                               "Ort, TelNr, ADR1N, Anmerkung, Abgemeldet) VALUES (%1, %1, 'Müller%1', 'Jürgen', "
                               "TRUE, #03/05/2000#, 'Hauptstraße %1', '12345', 'Groß Köris', '0815/%1', "
                               "'Familie Müller', 'kommt später; Bus', FALSE)")
                 .arg(s));
        exec(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(s).arg(gExportKlasse));
    }
    t.Commit();
    dmMain->ADOJahre.Close();
    dmMain->ADOJahre.Open();
    dmMain->SetAktJahr(gJahr);
    dmMain->SetAktKlGr(gExportKlasse);
    ProcessPendingMessages();
}

// A spreadsheet's file of the students: a header and one line each.
QString importFile(int students)
{
    const QString name = gHome + QString("/import-%1.txt").arg(students);
    if (QFile::exists(name))
        return name;
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write("Nachname;Vorname;Geburtstag;Geschlecht;Strasse;PLZ;Ort;Telefon;Bemerkung\r\n");
    for (int s = 0; s < students; ++s)
        f.write(QString("M\xFCller%1;J\xFCrgen;05.03.2000;M;Hauptstra\xDF"
                        "e %1;12345;Neustadt;0815/%1;"
                        "\"kommt sp\xE4ter; Bus\"\r\n")
                    .arg(s)
                    .toLatin1());
    return name;
}

// The file's fields, from 0, and the student columns they go to.
const std::pair<int, const char*> kZuordnung[] = {{0, "Famname"},    {1, "Vorname"}, {2, "GebDat"},
                                                  {3, "Geschlecht"}, {4, "Strasse"}, {5, "PLZ"},
                                                  {6, "Ort"},        {7, "TelNr"},   {8, "Anmerkung"}};

int count(const QString& sql) { return dmMain->FirstValue(sql, 0).toInt(); }

// Imports the file through the import window into the class (0 the
// current one, -1 none) as a user does; answers the students stored.
int importInto(const QString& file, int kid)
{
    const int before = count("SELECT COUNT(*) FROM Schueler");
    TImpForm form;
    form.Show();
    form.cbFirstLine->setChecked(true);
    form.SetFileName(file);
    for (auto [quelle, feld] : kZuordnung)
        for (int r = 1; r < form.DestGrid->RowCount(); ++r)
            if (form.DestGrid->Cells(0, r) == feld) {
                form.DestGrid->SetCells(1, r, feld);
                form.DestGrid->SetCellObject(1, r, new TDragPoint(quelle));
            }
    form.SetZielKlasse(kid);
    form.btnImportClick();
    return count("SELECT COUNT(*) FROM Schueler") - before;
}

// Removes what the import stored: the students after the class of the export.
void removeImported()
{
    exec(QString("DELETE FROM Gruppen WHERE SID > %1").arg(kExport));
    exec(QString("DELETE FROM Schueler WHERE SID > %1").arg(kExport));
}

void runImport(benchmark::State& state, int kid)
{
    const QString file = importFile(kImport);
    int imported = 0;
    for (auto _ : state) {
        imported = importInto(file, kid);
        state.PauseTiming();
        removeImported();
        state.ResumeTiming();
    }
    if (imported != kImport)
        state.SkipWithError("not every student imported");
    state.counters["students"] = imported;
}

// The class the main window shows: each student used to count the class
// anew. At most 2 s.
void BM_Import10000StudentsIntoTheCurrentClass(benchmark::State& state) { runImport(state, 0); }
BENCHMARK(BM_Import10000StudentsIntoTheCurrentClass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import10000StudentsIntoAnotherClass(benchmark::State& state) { runImport(state, gImportKlasse); }
BENCHMARK(BM_Import10000StudentsIntoAnotherClass)->Unit(benchmark::kMillisecond)->Iterations(3);

// A value of /proc/self/status in kB.
qint64 statusKb(const char* key)
{
    QFile f("/proc/self/status");
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The peak memory of the process during a large import, above what it held
// before, as a multiple of the file's size (the counter peak_per_file_size;
// at most 3). The memory freed before is given back first, so the import
// cannot hide its own in it.
void BM_PeakMemoryOfALargeImport(benchmark::State& state)
{
    const QString file = importFile(kLargeImport);
    const double fileKb = static_cast<double>(QFile(file).size()) / 1024;
    double ratio = 0;
    int imported = 0;
    for (auto _ : state) {
        malloc_trim(0);
        // Resets the peak to what the process holds now.
        QFile clear("/proc/self/clear_refs");
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
            state.SkipWithError("the peak memory cannot be reset");
            return;
        }
        clear.close();
        const qint64 before = statusKb("VmRSS:");
        // Into no class: a class's catalogue numbers end at 32,767.
        imported = importInto(file, -1);
        ratio = static_cast<double>(statusKb("VmHWM:") - before) / fileKb;
        state.PauseTiming();
        removeImported();
        state.ResumeTiming();
    }
    if (imported != kLargeImport)
        state.SkipWithError("not every student imported");
    state.counters["file_MB"] = fileKb / 1024;
    state.counters["peak_per_file_size"] = ratio;
}
BENCHMARK(BM_PeakMemoryOfALargeImport)->Unit(benchmark::kMillisecond)->Iterations(1);

// The preview of the 10 MB file as the options change: it reads the lines it
// shows, not the file (a second at 50 MB for every change, when it did).
void BM_PreviewOfALargeFileAtEachOption(benchmark::State& state)
{
    const QString file = importFile(kLargeImport);
    TImpForm form;
    form.Show();
    form.SetFileName(file);
    for (auto _ : state) {
        form.cbFirstLine->setChecked(!form.cbFirstLine->isChecked());
        form.edFieldChar->setText(form.edFieldChar->text() == "\"" ? "'" : "\"");
    }
}
BENCHMARK(BM_PreviewOfALargeFileAtEachOption)->Unit(benchmark::kMillisecond);

void BM_ExportClassOf30(benchmark::State& state)
{
    const QString file = gHome + "/export.txt";
    for (auto _ : state)
        dmSchule->ExportSchueler(file);
    if (SplitDelimited(ReadTextFile(file), u';', u'"').size() != kExport + 1)
        state.SkipWithError("not every student exported");
}
BENCHMARK(BM_ExportClassOf30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv);
    if (!run.Started())
        return 1;
    gHome = run.Home();
    fillDatabase();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
