// Breaks each operation on the database files off at every one of its file
// events, once by killing the program and once by a failing disk, and
// checks what the next start finds (see tests/support/CrashSweep.h). The
// tests run a sample of the events; this runs them all, for some minutes.
//
//   Quilmar4-crashsweep [Operation ...]   (SaveStudent, Restore, ...; none: all)

#include "support/CrashSweep.h"

#include "platform/Forms.h"
#include "support/QmTest.h"

#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseTemporaryUserFolders(home.path());
    TQApplication app(argc, argv);
    QStringList wanted;
    for (int i = 1; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);

    int failed = 0;
    for (const CrashScenario& scenario : CrashScenarios()) {
        if (!wanted.isEmpty() && !wanted.contains(scenario.key))
            continue;
        const CrashSweepResult r = RunCrashSweep(scenario, home.path() + "/" + scenario.key, 0);
        std::printf("%-40s %5d Ereignisse, %5d Läufe, %s\n", scenario.name.toLocal8Bit().constData(), r.events, r.runs,
                    r.faults.isEmpty() ? "alle bestanden" : "FEHLER");
        for (const QString& fault : r.faults)
            std::printf("    %s\n", fault.toLocal8Bit().constData());
        std::fflush(stdout);
        failed += !r.faults.isEmpty();
    }
    return failed == 0 ? 0 : 1;
}
