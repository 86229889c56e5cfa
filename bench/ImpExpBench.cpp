// The student import and export: 1,000 students read from a spreadsheet's
// file into a class through the student record, and a class of 30 written
// to a file.

#include "BenchProgram.h"
#include "core/uDmMain.h"
#include "platform/DelimitedText.h"
#include "school/uDmSchule.h"

namespace {

constexpr int kImport = 1000;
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
QString importFile()
{
    const QString name = gHome + "/import.txt";
    QByteArray bytes = "Nachname;Vorname;Geburtstag;Geschlecht;Strasse;PLZ;Ort;Telefon;Bemerkung\r\n";
    for (int s = 0; s < kImport; ++s)
        bytes += QString(
                     "M\xFCller%1;J\xFCrgen;05.03.2000;M;Hauptstra\xDF"
                     "e %1;12345;Neustadt;0815/%1;"
                     "\"kommt sp\xE4ter; Bus\"\r\n")
                     .arg(s)
                     .toLatin1();
    QFile f(name);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return name;
}

void BM_Import1000Students(benchmark::State& state)
{
    const QString file = importFile();
    const std::vector<TdmSchule::TImportZiel> ziele = {{"Famname", 0, {}},    {"Vorname", 1, {}}, {"GebDat", 2, {}},
                                                       {"Geschlecht", 3, {}}, {"Strasse", 4, {}}, {"PLZ", 5, {}},
                                                       {"Ort", 6, {}},        {"TelNr", 7, {}},   {"Anmerkung", 8, {}}};
    int imported = 0;
    for (auto _ : state) {
        auto records = SplitDelimited(ReadTextFile(file), u';', u'"');
        records.erase(records.begin());
        imported = dmSchule->ImportSchueler(records, ziele, gImportKlasse).Importiert;
        state.PauseTiming();
        exec(QString("DELETE FROM Schueler WHERE SID IN (SELECT SID FROM Gruppen WHERE KID=%1)").arg(gImportKlasse));
        exec(QString("DELETE FROM Gruppen WHERE KID=%1").arg(gImportKlasse));
        state.ResumeTiming();
    }
    if (imported != kImport)
        state.SkipWithError("not every student imported");
    state.counters["students"] = imported;
}
BENCHMARK(BM_Import1000Students)->Unit(benchmark::kMillisecond);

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
