// The exchange with the external calendar on its iCalendar file, in Vienna.
// Measured:
// - the first run, which writes every local appointment to a new file: 500
//   and 5,000 appointments (four in five single ones, one in five a weekly
//   series with an exception);
// - the first run that imports every item of a file another program wrote
//   (5,000 items in Europe/Berlin: single ones and weekly series, each series
//   followed through its occurrences to see it keeps its local time);
// - a run in which nothing changed on either side, with 500 items;
// - a run over a file whose VTIMEZONE has a rule more often than yearly.

#include "BenchProgram.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "sync/uDmSync.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

void fillDatabase(int count)
{
    dmMain->ADOConn.Execute("DELETE FROM Termine");
    TADOTransaction t(dmMain->ADOConn);
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(
        " INSERT INTO Termine (Beginn, Ende, Description, Notes, Flags, RepeatType, RepeatOn, RepeatFreq, "
        "RepeatEndDate, NumOfExceptions, Exception, Modified) VALUES (:Beginn, :Ende, :Description, :Notes, :Flags, "
        ":RepeatType, :RepeatOn, 1, 0, :N, :E, :Modified) ");
    const TDateTime first = Date() - 7;
    for (int i = 0; i < count; ++i) {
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
    t.Commit();
}

void resetExchange()
{
    QFile::remove(TdmSync::CalendarFileName());
    dmMain->ADOOutlkConn.Execute("DELETE FROM OT");
    QStringList tables;
    dmMain->ADOOutlkConn.GetTableNames(tables);
    if (tables.contains("OTAusnahmen"))
        dmMain->ADOOutlkConn.Execute("DELETE FROM OTAusnahmen");
    LastSyncTime = 0;
}

const QByteArray kBerlin =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// A file of another calendar program with count items in Europe/Berlin,
// from a week ago; zone: its VTIMEZONE.
QByteArray foreignFile(int count, const QByteArray& zone = kBerlin)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Anderer Hersteller//Kalender//DE\r\n" + zone;
    const QDate first = CurrentDate().addDays(-7);
    for (int i = 0; i < count; ++i) {
        const QByteArray day = first.addDays(i / 10).toString("yyyyMMdd").toLatin1();
        const QByteArray hour = QByteArray::number(10 + i % 10);
        text += "BEGIN:VEVENT\r\nUID:fremd-" + QByteArray::number(i) +
                "@anderer\r\nDTSTAMP:20090101T000000Z\r\nLAST-MODIFIED:20090101T000000Z\r\nSUMMARY:Fremd " +
                QByteArray::number(i) + "\r\nDESCRIPTION:Beschreibung " + QByteArray::number(i) + "\r\nLOCATION:Raum " +
                QByteArray::number(i % 30) + "\r\nDTSTART;TZID=Europe/Berlin:" + day + "T" + hour +
                "0000\r\nDTEND;TZID=Europe/Berlin:" + day + "T" + hour + "4500\r\n";
        if (i % 5 == 0)
            text +=
                "RRULE:FREQ=WEEKLY;UNTIL=" + first.addYears(1).toString("yyyyMMdd").toLatin1() +
                "T225959Z\r\nEXDATE;TZID=Europe/Berlin:" + first.addDays(i / 10 + 14).toString("yyyyMMdd").toLatin1() +
                "T" + hour + "0000\r\n";
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

void writeFile(const QByteArray& text)
{
    QFile f(TdmSync::CalendarFileName());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

void BM_FirstRunExportsAll(benchmark::State& state)
{
    fillDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        resetExchange();
        state.ResumeTiming();
        dmSync->SyncOutlook();
    }
}

// First runs into an empty database, each over the file.
void importRuns(benchmark::State& state, const QByteArray& file)
{
    for (auto _ : state) {
        state.PauseTiming();
        dmMain->ADOConn.Execute("DELETE FROM Termine");
        resetExchange();
        writeFile(file);
        state.ResumeTiming();
        dmSync->SyncOutlook();
    }
}

void BM_FirstRunImportsAll(benchmark::State& state)
{
    importRuns(state, foreignFile(static_cast<int>(state.range(0))));
}

void BM_RunWithNothingChanged(benchmark::State& state)
{
    fillDatabase(500);
    resetExchange();
    dmSync->SyncOutlook();
    for (auto _ : state)
        dmSync->SyncOutlook();
}

void BM_RunOverAZoneWithAnHourlyRule(benchmark::State& state)
{
    const QByteArray hourly =
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=HOURLY;INTERVAL=2\r\nTZOFFSETFROM:+0100\r\n"
        "TZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nDTSTART:19700101T010000\r\n"
        "RRULE:FREQ=HOURLY;INTERVAL=2\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    importRuns(state, foreignFile(50, hourly));
}

BENCHMARK(BM_FirstRunExportsAll)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstRunImportsAll)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RunWithNothingChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunOverAZoneWithAnHourlyRule)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // The program's users live in a zone with summer time.
    qputenv("TZ", "Europe/Vienna");
    ::tzset();
    BenchRun run(argc, argv);
    if (!run.Started())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
