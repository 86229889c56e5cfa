#pragma once
// A file layer for SQLite that wraps its default one, as SQLite's own crash
// tests do, and counts the events that change files: write, truncate, sync
// and delete. Armed, it ends the process at the chosen event as a crash
// would (before the event happens), or fails that event and every later one
// as a full or broken disk does. The database layer deletes its files
// through SQLite's file layer too, so those deletes are events as well.

#include <sqlite3.h>
#include <string>
#include <vector>

namespace FaultVfs {

enum class Mode {
    Count,  // only count
    Kill,   // SIGKILL before the event
    Fail,   // the event and all later ones fail (writes: disk full)
};

// Registers the layer as SQLite's default; connections opened afterwards
// use it. Counting starts at zero, unarmed.
void Install();
// Makes SQLite's own layer the default again.
void Uninstall();
// Starts counting anew; event is 1-based.
void Arm(Mode mode, int event);
// Events since the last Arm.
int Events();
// Whether an armed failure has struck.
bool Struck();
// The events since the last Arm, each as "write Quilmar4.mdb-journal" (the
// kind and the file's name without its folder).
const std::vector<std::string>& Trace();
// Skips the real sync calls (still counted): a killed process loses nothing
// the kernel holds, so a crash test needs no syncs, and runs much faster.
void SkipSyncs(bool skip);

}  // namespace FaultVfs
