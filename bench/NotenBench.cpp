// The grade arithmetic that runs in every keystroke of the grade pages:
// 100,000 typed grades parsed and shown again (one in twelve a typing
// mistake), 100,000 point totals turned into grades through a linear key and
// 100,000 grades shown with two decimals. Each figure is per 100,000.

#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"

#include <QCoreApplication>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCount = 100000;

QStringList typedGrades()
{
    const QStringList kinds = {"1", "2+", "3-", "2,5", "4.5", "-3", "X", "", "5", "1,75", "gut"};
    QStringList texts;
    texts.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        texts << kinds[i % kinds.size()];
    return texts;
}

void BM_GradeTextParseAndFormat(benchmark::State& state)
{
    const QStringList texts = typedGrades();
    TNote note;
    for (auto _ : state) {
        qsizetype shown = 0;
        for (const QString& t : texts) {
            note.SetText(t);
            shown += note.GetText().size();
        }
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GradeTextParseAndFormat)->Unit(benchmark::kMillisecond);

void BM_PointsThroughALinearKey(benchmark::State& state)
{
    TKeyParam key;
    key.SetArt(kaLinear);
    key.MaxPunkte = 48;
    key.Punktemin = 24;
    key.Steps = nsViertel;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kCount; ++i)
            sum += PunkteToNote(key, (i % 500) / 10.0, 5);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PointsThroughALinearKey)->Unit(benchmark::kMillisecond);

void BM_GradeShownWithTwoDecimals(benchmark::State& state)
{
    for (auto _ : state) {
        qsizetype shown = 0;
        for (int i = 0; i < kCount; ++i)
            shown += NoteToStr(1 + (i % 400) / 100.0, 0).size();
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GradeShownWithTwoDecimals)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
