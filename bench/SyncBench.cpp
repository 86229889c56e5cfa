// The exchange with the external calendar on its iCalendar file: 500 local
// appointments (400 single ones, 100 weekly series with exceptions). Measured:
// the first run, which writes every appointment to a new file (the file is
// written whole at each of the 500 saves), and a run in which nothing changed
// on either side, with the 500 items in the file.

#include "BenchProgram.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "sync/uDmSync.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void fillDatabase()
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(
        " INSERT INTO Termine (Beginn, Ende, Description, Notes, Flags, RepeatType, RepeatOn, RepeatFreq, "
        "RepeatEndDate, NumOfExceptions, Exception, Modified) VALUES (:Beginn, :Ende, :Description, :Notes, :Flags, "
        ":RepeatType, :RepeatOn, 1, 0, :N, :E, :Modified) ");
    const TDateTime first = Date() - 7;
    for (int i = 0; i < 500; ++i) {
        const bool serie = i % 5 == 0;
        const TDateTime beginn = first + i / 10 + (8 + i % 10) / 24.0;
        q.Parameters.ParamByName("Beginn")->Value = beginn;
        q.Parameters.ParamByName("Ende")->Value = beginn + 50.0 / 1440;
        q.Parameters.ParamByName("Description")->Value = QString("Termin %1").arg(i);
        q.Parameters.ParamByName("Notes")->Value = QString("Notiz zu Termin %1").arg(i);
        q.Parameters.ParamByName("Flags")->Value = serie ? 0x24 : 0x04;
        q.Parameters.ParamByName("RepeatType")->Value = serie ? 2 : 0;
        q.Parameters.ParamByName("RepeatOn")->Value = serie ? 1 << (Trunc(beginn) % 7 + 13) % 7 : 0;
        const int day = Trunc(beginn) + 14;
        QByteArray blob;
        blob.append(char(day & 0xFF));
        blob.append(char(day >> 8));
        q.Parameters.ParamByName("N")->Value = serie ? 1 : 0;
        q.Parameters.ParamByName("E")->Value = serie ? blob : QByteArray();
        q.Parameters.ParamByName("Modified")->Value = first - 30;
        q.ExecSQL();
    }
}

void resetExchange()
{
    QFile::remove(TdmSync::CalendarFileName());
    dmMain->ADOOutlkConn.Execute("DELETE FROM OT");
    LastSyncTime = 0;
}

void BM_FirstRunExportsAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        resetExchange();
        state.ResumeTiming();
        dmSync->SyncOutlook();
    }
}

void BM_RunWithNothingChanged(benchmark::State& state)
{
    resetExchange();
    dmSync->SyncOutlook();
    for (auto _ : state)
        dmSync->SyncOutlook();
}

BENCHMARK(BM_FirstRunExportsAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RunWithNothingChanged)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchRun run(argc, argv);
    if (!run.Started())
        return 1;
    fillDatabase();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
