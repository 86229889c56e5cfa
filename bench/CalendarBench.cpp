// The calendar on a database of five school years: a full timetable of 30
// weekly lessons a week per year (every other one split into single lessons),
// each lesson with exceptions, the holidays of each year, and 20,000 single
// appointments. Measured: loading one week of day views, TTermin::OccursOn,
// and splitting a year-long weekly series. Loading a week is also done with
// SQLite's C API (the same three queries per day, rows read into the same
// boxes), and the ratio printed after the runs.

#include "BenchProgram.h"
#include "CalendarSql.h"
#include "calendar/uDmQuilmar.h"
#include "calendar/uTagDaten.h"
#include "core/uDmMain.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <sqlite3.h>
#include <tuple>

namespace {

// Main fills the database once, through the program's own connection (dmMain), and splits every
// other lesson through dmQuilmar before any benchmark runs. After that, every benchmark works on
// the same rows. The layer loads a week through LoadTermine, and the raw side reads the same rows
// with the shared statements of CalendarSql.h. BM_OccursOn works on a TTermin in memory only.
// BM_SplitSerie adds its own series to the database as it runs. The reporter keeps the times so
// main can print the week's ratio last.
constexpr int kYears = 5;
const TDateTime kFirstMonday = EncodeDate(2005, 9, 5);
// A week in the middle of the third year.
const TDateTime kWeek = EncodeDate(2008, 2, 11);

// Packs each number as two bytes, low byte first: 300 becomes 0x2C, 0x01. Only the low 16 bits of
// each number are kept.
QByteArray dayNumbers(std::initializer_list<int> days)
{
    QByteArray b;
    for (int d : days) {
        b.append(char(d & 0xFF));
        b.append(char((d >> 8) & 0xFF));
    }
    return b;
}

// The lesson lasts 50 minutes (50/1440 of a day) and repeats until end on the weekday bits in on.
// It gets two exceptions: exceptionDay and the same weekday a week later.
void insertLesson(TADOQuery& q, TDateTime beginn, TDateTime end, int on, int kid, int fid, int exceptionDay)
{
    q.Parameters.ParamByName("Beginn")->Value = beginn;
    q.Parameters.ParamByName("Ende")->Value = beginn + 50.0 / 1440;
    q.Parameters.ParamByName("End")->Value = end;
    q.Parameters.ParamByName("On")->Value = on;
    q.Parameters.ParamByName("KID")->Value = kid;
    q.Parameters.ParamByName("FID")->Value = fid;
    q.Parameters.ParamByName("E")->Value = dayNumbers({exceptionDay, exceptionDay + 7});
    q.ExecSQL();
}

// One transaction holds all inserts and is committed before the splitting. The generator's fixed
// seed 7 gives the same appointments in every run, so timings compare across runs.
void fillDatabase()
{
    TADOTransaction t(dmMain->ADOConn);
    std::mt19937 random(7);
    TADOQuery lesson(&dmMain->ADOConn);
    lesson.SQL.SetText(
        "INSERT INTO Termine (Beginn, Ende, KID, FID, Description, Flags, RepeatType, RepeatEndDate, RepeatFreq, "
        "RepeatOn, NumOfExceptions, Exception, Stpl, Deleted, Archived) VALUES (:Beginn, :Ende, :KID, :FID, "
        "'4b Mathematik', 36, 2, :End, 1, :On, 2, :E, TRUE, FALSE, FALSE)");
    TADOQuery holiday(&dmMain->ADOConn);
    holiday.SQL.SetText("INSERT INTO Params (PTyp, Bezeichnung, DT1, DT2) VALUES (:PTyp, 'Ferien', :DT1, :DT2)");
    for (int y = 0; y < kYears; ++y) {
        // 364 days are 52 weeks, so every year starts on a Monday, as kFirstMonday does. The
        // timetable runs 300 days from there.
        const TDateTime start = kFirstMonday + 364 * y;
        const TDateTime end = start + 300;
        dmMain->ADOConn.Execute(QString("INSERT INTO Klassen (KID, JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES "
                                        "(%1, 1, '%2b', '', 0, 0, 1)")
                                    .arg(100 + y)
                                    .arg(y + 1));
        // Six lessons a weekday: i % 5 picks the day and i / 5 the hour from 8 to 13, so i = 17 is
        // Wednesday at 11:00. The day's bit is 1 << (weekday + 1), which makes Monday 2, as in
        // BM_SplitSerie. The exceptions fall in the third and fourth week.
        for (int i = 0; i < 30; ++i) {
            const int weekday = i % 5;  // Monday .. Friday
            const TDateTime beginn = start + weekday + (8 + i / 5) / 24.0;
            insertLesson(lesson, beginn, end, 1 << (weekday + 1), 100 + y, 1, Trunc(start) + 14 + weekday);
        }
        // Each tuple is (first day, length in days, PTyp): two ranges of 9 and 14 days of PTyp 2,
        // and two single days of PTyp 3, the two types BM_LoadWeek_Raw's holiday query asks for.
        for (const auto& [from, days, typ] : {std::tuple{start + 56, 9, 2}, std::tuple{start + 110, 14, 2},
                                              std::tuple{start + 200, 0, 3}, std::tuple{start + 230, 0, 3}}) {
            holiday.Parameters.ParamByName("PTyp")->Value = typ;
            holiday.Parameters.ParamByName("DT1")->Value = from;
            holiday.Parameters.ParamByName("DT2")->Value = from + days;
            holiday.ExecSQL();
        }
    }
    TADOQuery single(&dmMain->ADOConn);
    single.SQL.SetText(
        "INSERT INTO Termine (Beginn, Ende, KID, FID, Description, Flags, RepeatType, Deleted, "
        "Archived) VALUES (:Beginn, :Ende, 0, 0, 'Termin', 4, 0, FALSE, FALSE)");
    // Days 0 to 1819 cover all five years. The latest start is 19:00, and 19:00 plus the longest
    // 180 minutes ends at 22:00, so no appointment runs past its own day.
    std::uniform_int_distribution<int> day(0, kYears * 364 - 1), hour(7, 19), length(15, 180);
    for (int i = 0; i < 20000; ++i) {
        const TDateTime beginn = kFirstMonday + day(random) + hour(random) / 24.0;
        single.Parameters.ParamByName("Beginn")->Value = beginn;
        single.Parameters.ParamByName("Ende")->Value = beginn + length(random) / 1440.0;
        single.ExecSQL();
    }
    t.Commit();
    // Every other lesson split into single lessons.
    TADOQuery ids(&dmMain->ADOConn);
    ids.SQL.SetText("SELECT TID FROM Termine WHERE RepeatType=2 ORDER BY TID");
    ids.Open();
    std::vector<int> lessons;
    for (; !ids.Eof(); ids.Next())
        lessons.push_back(ids.Fields()[0]->AsInteger());
    // The TIDs were read in full, in ascending order, before the first split, so what SplitSerie
    // writes cannot change which lessons are visited.
    for (size_t i = 0; i < lessons.size(); i += 2)
        dmQuilmar->SplitSerie(lessons[i]);
}

void BM_LoadWeek_Layer(benchmark::State& state)
{
    // The seven day objects are made once and loaded again in each iteration. boxes is reset every
    // time, so the counter shows one week's boxes, not a sum over the iterations.
    std::vector<TTagDaten> days(7);
    for (int i = 0; i < 7; ++i)
        days[i].Day = kWeek + i;
    int boxes = 0;
    for (auto _ : state) {
        boxes = 0;
        for (TTagDaten& d : days) {
            dmQuilmar->LoadTermine(d);
            boxes += d.Count();
        }
    }
    state.counters["boxes"] = boxes;
}

// The same queries and rows with SQLite's C API, each row into a box.
void BM_LoadWeek_Raw(benchmark::State& state)
{
    sqlite3* db = dmMain->ADOConn.Handle();
    const char* singles = kDaySinglesSql;
    const char* series = kDaySeriesSql;
    const char* holidays = "SELECT DT1, DT2, PTyp FROM Params WHERE (PTyp=2 OR PTyp=3) AND DT1<=?1 AND DT2>=?1";
    sqlite3_stmt* stmts[3];
    sqlite3_prepare_v2(db, singles, -1, &stmts[0], nullptr);
    sqlite3_prepare_v2(db, series, -1, &stmts[1], nullptr);
    sqlite3_prepare_v2(db, holidays, -1, &stmts[2], nullptr);
    for (auto _ : state) {
        for (int i = 0; i < 7; ++i) {
            TTagDaten d;
            const double D = kWeek + i;
            // Statements 0 and 1 take the day and the day after as ?1 and ?2; the holiday query
            // takes only ?1. Holiday rows are stepped through but make no box.
            for (int s = 0; s < 3; ++s) {
                sqlite3_stmt* st = stmts[s];
                sqlite3_reset(st);
                sqlite3_bind_double(st, 1, D);
                if (s < 2)
                    sqlite3_bind_double(st, 2, D + 1);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    if (s == 2)
                        continue;
                    auto t = std::make_unique<TTermin>();
                    t->Beginn = sqlite3_column_double(st, 1);
                    t->Ende = sqlite3_column_double(st, 2);
                    t->Lines =
                        QStringList{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 5)))};
                    t->RepeatType = sqlite3_column_int(st, 11);
                    t->RepeatOn = sqlite3_column_int(st, 15);
                    t->RepeatFreq = sqlite3_column_int(st, 14);
                    t->SetExceptions(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 19)),
                                                sqlite3_column_bytes(st, 19)));
                    // Singles are boxed as they come. The series query returns every series begun
                    // before the next day and not yet ended, so a series is boxed only when
                    // OccursOn confirms the day.
                    if (s == 0 || t->OccursOn(D))
                        d.Add(std::move(t));
                }
            }
            benchmark::DoNotOptimize(d.Count());
        }
    }
    for (sqlite3_stmt* st : stmts)
        sqlite3_finalize(st);
}

void BM_OccursOn(benchmark::State& state)
{
    TTermin weekly;
    weekly.Beginn = kFirstMonday + 8.0 / 24;
    weekly.RepeatType = state.range(0);
    // 0x3E sets bits 1 to 5, the bits the timetable lessons use for Monday to Friday.
    weekly.RepeatOn = weekly.RepeatType == rtWeekly ? 0x3E : 28 + 3;
    weekly.RepeatFreq = 2;
    QByteArray exceptions;
    for (int i = 0; i < 40; ++i)
        exceptions += dayNumbers({Trunc(kFirstMonday) + 7 * i});
    weekly.SetExceptions(exceptions);
    int day = 0;
    for (auto _ : state) {
        // day++ & 511 walks 512 days from kWeek and then starts again, so the calls are not all
        // for one date.
        benchmark::DoNotOptimize(weekly.OccursOn(kWeek + (day++ & 511)));
    }
}

// Each iteration saves a new series untimed and times only its split. Iterations(20) fixes the
// count, so 20 series are added to the shared database.
void BM_SplitSerie(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TTermin t;
        t.Beginn = EncodeDate(2010, 9, 6) + 8.0 / 24;
        t.Ende = t.Beginn + 50.0 / 1440;
        t.RepeatType = rtWeekly;
        t.RepeatOn = 2 | 16;  // Monday and Thursday
        t.RepeatEndDate = EncodeDate(2011, 7, 1);
        t.Flags = tfSerie | tfDescription;
        t.Stpl = true;
        t.Lines = QStringList{"5b Deutsch"};
        dmQuilmar->SaveTermin(t);
        state.ResumeTiming();
        benchmark::DoNotOptimize(dmQuilmar->SplitSerie(t.TID));
    }
}

BENCHMARK(BM_LoadWeek_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWeek_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OccursOn)->Arg(rtWeekly)->Arg(rtMonthlyByWeekday)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_SplitSerie)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv);
    if (!run.Started())
        return 1;
    fillDatabase();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_LoadWeek_Layer", "BM_LoadWeek_Raw", "loading a week");
    return 0;
}
