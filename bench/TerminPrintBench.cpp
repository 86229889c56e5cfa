// The printed appointment pages of a full teaching week: 30 weekly lessons,
// 10 appointments and 5 tasks. Measured: the three pages of the week
// overview and the Dediv week page, each printed as a PDF file.

#include "BenchProgram.h"
#include "calendar/uDmQuilmar.h"
#include "calendar/uTermin.h"
#include "core/uDmMain.h"
#include "platform/ExtCtrls.h"
#include "platform/Printers.h"
#include "printing/uFrmPrinter.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The week's first day; every appointment and the print date below are whole-day offsets from it.
const TDateTime kMonday = EncodeDate(2009, 11, 2);

// Adds tfDescription to whatever flags the caller set, so the lessons keep tfSerie next to it.
void save(TTermin& t)
{
    t.Flags |= tfDescription;
    dmQuilmar->SaveTermin(t);
}

void fillWeek()
{
    // One transaction around all 45 saves (30 lessons, 10 appointments, 5 tasks), committed once
    // at the end.
    TADOTransaction transaction(dmMain->ADOConn);
    for (int day = 0; day < 5; ++day) {
        for (int n = 1; n <= 6; ++n) {
            TTermin lesson;
            // The start is 8 o'clock plus 50 minutes per lesson, as a fraction of a day: n = 1
            // starts at 8:00 and n = 6 at 8 + 250/60 hours, 12:10. Each lesson lasts 45/1440 of a
            // day.
            lesson.Beginn = kMonday + day + (8 + (n - 1) * 50.0 / 60) / 24;
            lesson.Ende = lesson.Beginn + 45.0 / 1440;
            lesson.RepeatType = rtWeekly;
            // Day 0 of the week sets bit 1 and day 4 sets bit 5.
            lesson.RepeatOn = 1 << (day + 1);
            lesson.Flags = tfSerie;
            lesson.Stpl = true;
            lesson.StdNr = n;
            lesson.Lines = QStringList{"4b Mathematik"};
            save(lesson);
        }
    }
    for (int i = 0; i < 10; ++i) {
        TTermin t;
        // Two per day for days 0 to 4, starting at 9 + i % 4 o'clock: i = 0 at 9:00, i = 3 at
        // 12:00 and i = 4 at 9:00 again. Each lasts 1.5 hours.
        t.Beginn = kMonday + i / 2 + (9 + i % 4) / 24.0;
        t.Ende = t.Beginn + 1.5 / 24;
        t.Lines = QStringList{"Besprechung mit den Eltern", "im Konferenzzimmer"};
        save(t);
    }
    for (int i = 0; i < 5; ++i) {
        TTermin t;
        // Start equals end at midnight with NoTime set: one task per weekday.
        t.Beginn = t.Ende = kMonday + i;
        t.NoTime = true;
        t.Lines = QStringList{"Hefte der 4b korrigieren"};
        save(t);
    }
    transaction.Commit();
}

void printVariant(benchmark::State& state, int variant)
{
    TFrmPrinter& p = *FrmPrinter;
    // All settings are made once before the loop, so every iteration prints the same week again.
    p.rgTermindruck->SetItemIndex(variant);
    p.SetPrintDate(kMonday + 2);
    p.seFirst->SetValue(7);
    p.seLast->SetValue(16);
    for (auto _ : state)
        p.btnTPrintClick();
}

void BM_WeekOverviewPdf(benchmark::State& state) { printVariant(state, tvWoche); }
void BM_DedivWeekPdf(benchmark::State& state) { printVariant(state, tvTimerWoche); }

BENCHMARK(BM_WeekOverviewPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DedivWeekPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv, BenchRun::WithPrinter);
    if (!run.Started())
        return 1;
    fillWeek();

    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
