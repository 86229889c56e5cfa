#pragma once
// Kills or breaks the program at the file events of an operation on its
// database files and checks what the next start finds.
//
// For each chosen event N a child process (fork) starts the data module on a
// fresh copy of the scenario's program folder and runs the operation through
// the SQLite file layer of FaultVfs, which kills the child before event N
// (a crash) or fails event N and all later ones (a dying disk; the child goes
// on as the program would). Then the program starts again, in a child: it
// must leave no file of an interrupted copy anywhere in the program folder,
// and each judged file is missing or opens through the program's connection
// with an integrity check that passes, and holds exactly its old or its new
// content (or, for the schema upgrade, becomes the new one when the next
// start upgrades it).

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct CrashScenario {
    QString name;  // what the teacher does
    QString key;   // for test names and the tool's arguments
    // Builds the program folder (DATA/, BACKUP/) in the parent.
    std::function<void(const QString& prog)> prepare;
    // The operation, in the child; runs after the data module started,
    // unless the operation is the start itself.
    std::function<void(const QString& prog)> act;
    bool startsDataModule = true;
    // The whole program with its windows, for an operation of a window.
    bool startsProgram = false;
    bool actIsStart = false;
    // Files (below the program folder) whose content is judged.
    QStringList files;
    // The next start completes the operation (the upgrade): the file must
    // then hold the new content.
    bool completedByNextStart = false;
    // What the program does next besides the start, where that (and not the
    // start) removes what a broken-off run left: the next backup there.
    std::function<void(const QString& prog)> next = {};
    // What must hold across the judged files after the next start (a pair
    // only with its row), and after what the program does next; the
    // faults, one line each.
    std::function<QStringList(const QString& prog)> check = {};
};

struct CrashSweepResult {
    int events = 0;      // file events of the undisturbed operation
    int points = 0;      // events at which the operation was broken off
    int runs = 0;        // children run (kills and failures)
    QStringList faults;  // what the next start found wrong, one line each
};

// The operations: saving a student, a backup (over an older one, to a new
// file and into another folder), a restore, the schema upgrade of an old
// file, a new database; in the grade book saving a grade, a new test with
// its column, another key for a test with grades, deleting a test with its
// grades; splitting a timetable series; shifting the lesson units; a run
// of the calendar exchange.
std::vector<CrashScenario> CrashScenarios();

// Runs the scenario in folder work; samples > 0 breaks off at about that
// many events spread over all of them, 0 at every event.
CrashSweepResult RunCrashSweep(const CrashScenario& scenario, const QString& work, int samples);
