#pragma once
// What the benchmarks of the running program share: the program started on
// a new database in a temporary folder, every question answered with Yes,
// and the reporter of the ratios printed after the runs (BenchReporter.h).

#include "BenchReporter.h"
#include "Quilmar4.h"
#include "core/uNewDatabase.h"
#include "platform/Forms.h"
#include "platform/Printers.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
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

// The run every benchmark of the running program shares: the settings and
// the platform in a temporary home, the application, the benchmark's own
// arguments, every question answered with Yes, with a printer a simulated
// one that writes into home, and the program started with its windows on a
// new database there. At the end the benchmarks and the program are shut
// down.
class BenchRun {
public:
    enum Printing { NoPrinter, WithPrinter };

    BenchRun(int& argc, char** argv, Printing printing = NoPrinter) : printing_(printing)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (home_.path() + "/runtime").toUtf8());
        app_ = std::make_unique<TQApplication>(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return;
        SetDialogService(std::make_unique<YesDialogs>());
        if (printing_ == WithPrinter)
            SimulatePrinters(QStringList{"Laser"}, home_.path());
        const QString prog = home_.path() + "/prog/";
        ForceDirectories(prog + "DATA");
        CreateNewDatabase(prog + "DATA");
        SetCommandLine({"Quilmar4"});
        RunUnitStartRoutines(prog);
        CreateMainBlockForms();
        ProcessPendingMessages();
        if (printing_ == WithPrinter)
            Printer()->SetPrinterIndex(0);
        started_ = true;
    }
    ~BenchRun()
    {
        benchmark::Shutdown();
        if (!started_)
            return;
        ShutdownProgram();
        if (printing_ == WithPrinter)
            SimulatePrinters(std::nullopt);
    }
    BenchRun(const BenchRun&) = delete;
    BenchRun& operator=(const BenchRun&) = delete;

    // False when an argument was not understood: nothing was started.
    bool Started() const { return started_; }
    QString Home() const { return home_.path(); }

private:
    QTemporaryDir home_;
    std::unique_ptr<TQApplication> app_;
    Printing printing_;
    bool started_ = false;
};
