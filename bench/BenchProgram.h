#pragma once
// What the benchmarks of the running program share: the program started on
// a new database in a temporary folder, every question answered with Yes,
// and a reporter that keeps each benchmark's time for the ratios printed
// after the runs.

#include "Quilmar4.h"
#include "core/uNewDatabase.h"
#include "platform/Forms.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

// Answers every question with Yes and every form with OK.
class YesDialogs : public TDialogService {
public:
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrYes; }
    int ShowModal(TForm&) override { return mrOk; }
    bool OpenFile(TFileDialogRequest&) override { return false; }
    bool SaveFile(TFileDialogRequest&) override { return false; }
    bool ChooseColor(int&) override { return false; }
    bool ChooseFont(QFont&) override { return false; }
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints what the layer's time is to the raw time, when both ran.
    void PrintRatio(const std::string& layer, const std::string& raw, const char* what) const
    {
        const auto l = times.find(layer), r = times.find(raw);
        if (l != times.end() && r != times.end() && r->second > 0)
            std::printf("\n%s, layer time / raw SQLite time: %.2f\n", what, l->second / r->second);
    }
};

// Points the settings and the platform at home; before the application object.
inline void PrepareBenchEnvironment(const QTemporaryDir& home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
}

// Starts the program with its windows on a new database in home.
inline void StartBenchProgram(const QTemporaryDir& home)
{
    const QString prog = home.path() + "/prog/";
    ForceDirectories(prog + "DATA");
    CreateNewDatabase(prog + "DATA");
    SetCommandLine({"Quilmar4"});
    RunUnitStartRoutines(prog);
    CreateMainBlockForms();
    ProcessPendingMessages();
}
