// A school of 1,000 students in 40 classes kept one year and then five: each
// year the same students in the classes of that year, 4 subjects, 6 tests
// per class and subject and 18 grades of their own per student and subject
// (96,000 grades a year), a timetable of 30 weekly lessons and 4,000 single
// appointments a year. The current year is the last one; the four years
// before it are added after the one-year runs, so both runs do the same
// actions on the same current year. Measured: the grade page of a class,
// a change of student on it, the calendar's day, and a change of school
// year (five years only). The plans of the grade page's and the calendar's
// statements are printed for each size, and once more at five years with
// SQLite's statistics, to show what ANALYZE would do to them.

#include "BenchProgram.h"
#include "CalendarSql.h"
#include "SchoolFill.h"
#include "calendar/uDmQuilmar.h"
#include "calendar/uTagDaten.h"
#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "grades/uDmNoten.h"
#include "grades/uFraNoten.h"
#include "grades/uNotenMatrix.h"
#include "grades/uObjects.h"
#include "platform/db/JetSql.h"

#include <sqlite3.h>

namespace {

constexpr int kClasses = 40, kPerClass = 25, kSubjects = 4, kTypes = 6, kTests = 6, kFree = 18;
constexpr int kStudents = kClasses * kPerClass;
constexpr int kSingles = 4000;

std::vector<int> gFaecher, gTypen, gJahre;
int gKlasse = 0;    // of the current year
int gFirstSID = 1;  // the students are 1 .. kStudents
double gDay = 0;    // a school day of the current year

sqlite3* db() { return dmMain->ADOConn.Handle(); }

void exec(const char* sql) { sqlite3_exec(db(), sql, nullptr, nullptr, nullptr); }

int addParam(int PTyp, int sort, const QString& name)
{
    dmMain->ADOConn.Execute(QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (%1, %2, '%3', 0)")
                                .arg(PTyp)
                                .arg(sort)
                                .arg(name));
    return dmMain->FirstValue("SELECT MAX(PID) FROM Params", 0).toInt();
}

// School year 2009/10 + offset with its classes, grades and appointments;
// returns the year's first class.
int fillYear(int offset)
{
    const int year = 2009 + offset;
    const int JID = addParam(15, offset + 1, QString("%1/%2").arg(year).arg((year + 1) % 100, 2, 10, QChar('0')));
    gJahre.push_back(JID);
    bench::SchoolShape shape;
    shape.classes = kClasses;
    shape.perClass = kPerClass;
    shape.classesPerGrade = 8;
    shape.tests = kTests;
    shape.free = kFree;
    shape.singles = kSingles;
    return bench::FillSchoolYear(db(), shape, year, JID, gFaecher, gTypen, gFirstSID);
}

void fillSchool()
{
    for (int f = 0; f < kSubjects; ++f)
        gFaecher.push_back(addParam(1, f + 1, QString("Fach %1").arg(f + 1)));
    for (int t = 0; t < kTypes; ++t)
        gTypen.push_back(addParam(6, t + 1, QString("Typ %1").arg(t + 1)));
    exec("BEGIN");
    bench::Insert schueler(db(),
                           "INSERT INTO Schueler (SID, KatNr, Famname, Vorname) VALUES (?1, ?2, 'Name', 'Vorname')");
    for (int s = 0; s < kStudents; ++s)
        schueler({double(gFirstSID + s), double(s % kPerClass + 1)});
    exec("COMMIT");
}

void choose()
{
    dmMain->RefreshLists(ptAlle);
    dmMain->SetAktJahr(gJahre.back());
    dmMain->SetAktKlGr(gKlasse);
    dmMain->SetAktFach(gFaecher[0]);
    ProcessPendingMessages();
    FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgNoten);
    FrmMain->pcMainChange();
    ProcessPendingMessages();
}

// ---------------------------------------------------------------- plans

void printPlan(const char* what, const QString& sql, std::initializer_list<double> values)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = ("EXPLAIN QUERY PLAN " + sql).toUtf8();
    if (sqlite3_prepare_v2(db(), text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::printf("%s: %s\n", what, sqlite3_errmsg(db()));
        return;
    }
    int i = 1;
    for (double v : values)
        sqlite3_bind_double(st, i++, v);
    std::printf("%s:\n", what);
    while (sqlite3_step(st) == SQLITE_ROW)
        std::printf("  %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

void printPlans(const char* when)
{
    std::printf("\nPlans, %s:\n", when);
    const int JID = gJahre.back();
    printPlan("grade page, total grades and grades of the types",
              TranslateJetSql(TdmNoten::NotenListeSql(gKlasse, gFaecher[0], JID, false)), {});
    printPlan("day, single appointments", kDaySinglesSql, {gDay, gDay + 1});
    printPlan("day, series", kDaySeriesSql, {gDay, gDay + 1});
    std::fflush(stdout);
}

// ---------------------------------------------------------------- actions

void BM_LoadGradePage(benchmark::State& state)
{
    for (auto _ : state)
        FraNoten->LoadNotenGrid();
    state.counters["rows"] = FraNoten->sgNoten->RowCount() - 1;
}
BENCHMARK(BM_LoadGradePage)->Unit(benchmark::kMillisecond);

// The next student of the class chosen on the grade page.
void BM_ChangeStudent(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        dmMain->SetAktSchueler(gFirstSID + i++ % kPerClass);
        ProcessPendingMessages();
    }
}
BENCHMARK(BM_ChangeStudent)->Unit(benchmark::kMillisecond);

void BM_LoadDay(benchmark::State& state)
{
    TTagDaten day;
    day.Day = gDay;
    for (auto _ : state)
        dmQuilmar->LoadTermine(day);
    state.counters["boxes"] = day.Count();
}
BENCHMARK(BM_LoadDay)->Unit(benchmark::kMillisecond);

// To the year before and back, with the grade page shown: two changes.
void BM_ChangeYear(benchmark::State& state)
{
    if (gJahre.size() < 2) {
        state.SkipWithError("one year only");
        return;
    }
    for (auto _ : state) {
        dmMain->SetAktJahr(gJahre[gJahre.size() - 2]);
        ProcessPendingMessages();
        dmMain->SetAktJahr(gJahre.back());
        ProcessPendingMessages();
    }
    // The time of one change, as the target is given.
    state.counters["per_change"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChangeYear)->Unit(benchmark::kMillisecond);

class YearsReporter : public RatioReporter {
public:
    std::map<std::string, double> oneYear;
};

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv);
    if (!run.Started())
        return 1;
    fillSchool();

    // One year: the current one.
    gKlasse = fillYear(4);
    gDay = EncodeDate(2014, 2, 12);
    choose();
    printPlans("one year");
    YearsReporter reporter;
    std::printf("\nOne year:\n");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.oneYear = reporter.times;
    reporter.times.clear();

    // Five years: the four before it added.
    const int current = gJahre.back();
    gJahre.clear();
    for (int offset = 0; offset < 4; ++offset)
        fillYear(offset);
    gJahre.push_back(current);
    choose();
    printPlans("five years");
    std::printf("\nFive years:\n");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nFive years / one year:\n");
    for (const auto& [name, time] : reporter.times)
        if (const auto one = reporter.oneYear.find(name); one != reporter.oneYear.end() && one->second > 0)
            std::printf("  %-24s %.2f\n", name.c_str(), time / one->second);

    // What SQLite's statistics would do to the plans.
    exec("ANALYZE");
    printPlans("five years with statistics (ANALYZE)");
    std::printf("\nFive years with statistics:\n");
    benchmark::RunSpecifiedBenchmarks(&reporter);

    return 0;
}
