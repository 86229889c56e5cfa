// The student lists and labels of the print centre written as PDF: each
// list of a class of 30 students with addresses, remarks and absences, and
// the labels of 20 classes of 25 students, 500 labels.

#include "BenchProgram.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "platform/Printers.h"
#include "printing/uFrmEti.h"
#include "printing/uFrmPrinter.h"
#include "printing/uFrmReports.h"
#include "school/uDmSchule.h"

#include <QComboBox>

namespace {

constexpr int kClasses = 20;
constexpr int kPerLabelClass = 25;
constexpr int kListStudents = 30;
// gJahr and gListe are set by fillDatabase, and gLabelClasses is filled there too; both benchmarks
// read them, so main runs fillDatabase before RunSpecifiedBenchmarks.
int gJahr = 0, gListe = 0;
std::vector<int> gLabelClasses;

void exec(const QString& sql) { dmMain->ADOConn.Execute(sql); }

int addClass(const QString& kurz, int firstSID, int students)
{
    exec(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '%2', '', 0, 0, 1)")
             .arg(gJahr)
             .arg(kurz));
    // The new class's KID is taken as the largest KID right after its insert; no other statement
    // runs between the insert and the query.
    const int kid = dmMain->FirstValue("SELECT MAX(KID) FROM Klassen", 0).toInt();
    for (int s = 0; s < students; ++s) {
        const int sid = firstSID + s;
        // Students are numbered firstSID upward, and KatNr runs 1..students within the class; for
        // s = 0, 5, 10 and so on (6 of 30 in the list class) the remark is a long text, and for
        // the others it is empty.
        exec(QString("INSERT INTO Schueler (SID, KatNr, Famname, Vorname, Geschlecht, GebDat, Strasse, PLZ, Ort, "
                     "TelNr, Anmerkung, Abgemeldet) VALUES (%1, %2, 'Name%1', 'Vorname', FALSE, #03/05/2000#, "
                     "'Hauptstraße %2', '12345', 'Neustadt', '0815/%1', '%3', FALSE)")
                 .arg(sid)
                 .arg(s + 1)
                 .arg(s % 5 == 0 ? "Eine Anmerkung, die über mehr als eine Zeile reicht, weil sie lang ist." : ""));
        exec(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(sid).arg(kid));
        // Each student gets two absence rows with the same date, one for JSubID 1 and one for
        // JSubID 2.
        for (int part = 1; part <= 2; ++part)
            exec(QString("INSERT INTO Fehl (SID, JID, JSubID, Datum, Entschuldigt, Fehltag, Stunden) VALUES "
                         "(%1, %2, %3, #10/05/2009#, TRUE, TRUE, 5)")
                     .arg(sid)
                     .arg(gJahr)
                     .arg(part));
    }
    return kid;
}

void fillDatabase()
{
    // All rows of the year, the list class and the 20 label classes go in one transaction,
    // committed at the end.
    TADOTransaction t(dmMain->ADOConn);
    exec("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
    gJahr = dmMain->FirstValue("SELECT MAX(PID) FROM Params", 0).toInt();
    gListe = addClass("5a", 1, kListStudents);
    for (int k = 0; k < kClasses; ++k)
        gLabelClasses.push_back(addClass(QString("L%1").arg(k + 1), 1000 + k * kPerLabelClass, kPerLabelClass));
    t.Commit();
    // ADOJahre is reopened after the commit so that it holds the new year before SetAktJahr
    // selects it.
    dmMain->ADOJahre.Close();
    dmMain->ADOJahre.Open();
    dmMain->SetAktJahr(gJahr);
    ProcessPendingMessages();
}

void choose(int KID)
{
    // Makes the class current and lets the queued messages run, so the forms see the new class
    // before printing.
    dmMain->SetAktKlGr(KID);
    ProcessPendingMessages();
}

void BM_StudentListToPdf(benchmark::State& state)
{
    const int option = static_cast<int>(state.range(0));
    // loName and loA5 get the mask 0xFF, loStamm gets slAdresse, and every other option gets 0.
    const int mask = option == loName || option == loA5 ? 0xFF : option == loStamm ? slAdresse : 0;
    choose(gListe);
    TFrmReports reports;
    // The job count is taken before the loop; if it is the same after, no print job was produced
    // and the run is marked as an error, otherwise the page count of the last job is reported.
    const size_t jobs = SimulatedJobs().size();
    for (auto _ : state)
        reports.PrintListe(option, mask, false);
    if (SimulatedJobs().size() == jobs)
        state.SkipWithError("nothing printed");
    else
        state.counters["pages"] = SimulatedJobs().back().Pages;
}
BENCHMARK(BM_StudentListToPdf)
    ->ArgName("option")
    ->Arg(loName)
    ->Arg(loSpalte)
    ->Arg(loA5)
    ->Arg(loTimer)
    ->Arg(loStamm)
    ->Arg(loFehl)
    ->Unit(benchmark::kMillisecond);

void BM_500LabelsOf20ClassesToPdf(benchmark::State& state)
{
    TFrmEti eti;
    // The first four fields of cb1 and the fourth of cb2 are set by their visible text.
    for (auto [combo, field] :
         {std::pair{eti.cb1[0], "Famname"}, std::pair{eti.cb1[1], "Vorname"}, std::pair{eti.cb1[2], "Strasse"},
          std::pair{eti.cb1[3], "PLZ"}, std::pair{eti.cb2[3], "Ort"}})
        combo->setCurrentIndex(combo->findText(field));
    for (auto _ : state)
        for (int kid : gLabelClasses) {
            choose(kid);
            eti.PrintEtiketten(false);
        }
    // A fixed count per iteration, 20 classes times 25 students, so 500.
    state.counters["labels"] = kClasses * kPerLabelClass;
    // Clears the modified mark that the choices above left on the label form.
    eti.Modified = false;
}
BENCHMARK(BM_500LabelsOf20ClassesToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv, BenchRun::WithPrinter);
    if (!run.Started())
        return 1;
    FitToHeight = true;
    fillDatabase();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
