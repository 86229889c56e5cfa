/*
 * Wraps SQLite's default file layer so that each write, truncate, sync and delete passes through
 * one counter in the shared state g before it reaches the real file. Install builds the wrapper
 * once, makes it the default and arms counting. Arm then picks the mode and the 1-based target
 * event. Opened files are laid out as a File header directly followed by the real layer's file, so
 * each method forwards to the block behind it. Trace, Events and Struck read the state the hooks
 * leave behind.
 */
#include "support/FaultVfs.h"

#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace FaultVfs {
namespace {

// One state for the whole process, since SQLite calls the hooks without context; Arm resets all
// but base and skipSyncs.
struct State {
    sqlite3_vfs* base = nullptr;
    Mode mode = Mode::Count;
    int target = 0;
    int events = 0;
    bool struck = false;
    bool skipSyncs = false;
    std::vector<std::string> trace;
} g;

// base must stay the first member: SQLite hands back the same pointer it gave vOpen, and wrap
// casts it straight to File.
struct File {
    sqlite3_file base;   // our methods
    sqlite3_file* real;  // the wrapped file, right behind this struct
    char name[72];       // for the trace
};

// Keeps what follows the last slash, cut to 71 characters and always terminated; a null path gives
// an empty name.
void keepName(char (&out)[72], const char* path)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    std::strncpy(out, slash ? slash + 1 : path ? path : "", sizeof out - 1);
    out[sizeof out - 1] = 0;
}

File* wrap(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

// Counts one event; answers whether it must fail. Kills the process when
// the crash point is reached.
bool event(const char* kind, const char* name)
{
    ++g.events;
    g.trace.push_back(std::string(kind) + ' ' + name);
    // With Arm(Fail, 3), events 1 and 2 pass and every event from 3 on fails, because the test is
    // events < target and not equality.
    if (g.mode == Mode::Count || g.events < g.target)
        return false;
    // The signal is sent before the real call, so the file never sees event N, just as after a
    // crash.
    if (g.mode == Mode::Kill)
        ::kill(::getpid(), SIGKILL);
    g.struck = true;
    return true;
}

int xClose(sqlite3_file* f)
{
    sqlite3_file* real = wrap(f)->real;
    // A file whose real open failed has no methods, so there is nothing to close.
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off)
{
    return wrap(f)->real->pMethods->xRead(wrap(f)->real, buf, n, off);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off)
{
    if (event("write", wrap(f)->name))
        return SQLITE_FULL;
    return wrap(f)->real->pMethods->xWrite(wrap(f)->real, buf, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (event("truncate", wrap(f)->name))
        return SQLITE_IOERR_TRUNCATE;
    return wrap(f)->real->pMethods->xTruncate(wrap(f)->real, size);
}
int xSync(sqlite3_file* f, int flags)
{
    // The fault check comes before the skip, so skipped syncs still count and can still be chosen
    // to fail.
    if (event("sync", wrap(f)->name))
        return SQLITE_IOERR_FSYNC;
    if (g.skipSyncs)
        return SQLITE_OK;
    return wrap(f)->real->pMethods->xSync(wrap(f)->real, flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return wrap(f)->real->pMethods->xFileSize(wrap(f)->real, size); }
int xLock(sqlite3_file* f, int lock) { return wrap(f)->real->pMethods->xLock(wrap(f)->real, lock); }
int xUnlock(sqlite3_file* f, int lock) { return wrap(f)->real->pMethods->xUnlock(wrap(f)->real, lock); }
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return wrap(f)->real->pMethods->xCheckReservedLock(wrap(f)->real, out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return wrap(f)->real->pMethods->xFileControl(wrap(f)->real, op, arg);
}
int xSectorSize(sqlite3_file* f) { return wrap(f)->real->pMethods->xSectorSize(wrap(f)->real); }
int xDeviceCharacteristics(sqlite3_file* f) { return wrap(f)->real->pMethods->xDeviceCharacteristics(wrap(f)->real); }

// Version 1: no shared memory and no memory mapping, which the rollback
// journal the program uses does not need.
const sqlite3_io_methods kMethods = {
    1,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = wrap(f);
    // Room for the real file exists because Install sets szOsFile to sizeof(File) plus the base
    // layer's size.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    keepName(file->name, name);
    std::memset(file->real, 0, static_cast<size_t>(g.base->szOsFile));
    const int rc = g.base->xOpen(g.base, name, file->real, flags, outFlags);
    // After a failed open the methods stay null, so SQLite does not call back into this file.
    file->base.pMethods = rc == SQLITE_OK && file->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int vDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    char shortName[72];
    keepName(shortName, name);
    if (event("delete", shortName))
        return SQLITE_IOERR_DELETE;
    // Deleting without a directory sync when syncs are skipped keeps deletes as cheap as the
    // skipped syncs.
    return g.base->xDelete(g.base, name, g.skipSyncs ? 0 : syncDir);
}
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g.base->xAccess(g.base, name, flags, out); }
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g.base->xFullPathname(g.base, name, n, out);
}
void* vDlOpen(sqlite3_vfs*, const char* name) { return g.base->xDlOpen(g.base, name); }
void vDlError(sqlite3_vfs*, int n, char* out) { g.base->xDlError(g.base, n, out); }
void (*vDlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return g.base->xDlSym(g.base, h, sym); }
void vDlClose(sqlite3_vfs*, void* h) { g.base->xDlClose(g.base, h); }
int vRandomness(sqlite3_vfs*, int n, char* out) { return g.base->xRandomness(g.base, n, out); }
int vSleep(sqlite3_vfs*, int us) { return g.base->xSleep(g.base, us); }
int vCurrentTime(sqlite3_vfs*, double* t) { return g.base->xCurrentTime(g.base, t); }
int vGetLastError(sqlite3_vfs*, int n, char* out) { return g.base->xGetLastError(g.base, n, out); }
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g.base->xCurrentTimeInt64(g.base, t); }

sqlite3_vfs g_vfs;

}  // namespace

void Install()
{
    // The wrapper is built only on the first call; later calls only register it again and re-arm.
    if (!g.base) {
        g.base = sqlite3_vfs_find(nullptr);
        g_vfs = sqlite3_vfs{};
        // Version 2 adds xCurrentTimeInt64 and stops there, so the later system-call hooks stay
        // unset.
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g.base->szOsFile;
        g_vfs.mxPathname = g.base->mxPathname;
        g_vfs.zName = "qmfault";
        g_vfs.xOpen = vOpen;
        g_vfs.xDelete = vDelete;
        g_vfs.xAccess = vAccess;
        g_vfs.xFullPathname = vFullPathname;
        g_vfs.xDlOpen = vDlOpen;
        g_vfs.xDlError = vDlError;
        g_vfs.xDlSym = vDlSym;
        g_vfs.xDlClose = vDlClose;
        g_vfs.xRandomness = vRandomness;
        g_vfs.xSleep = vSleep;
        g_vfs.xCurrentTime = vCurrentTime;
        g_vfs.xGetLastError = vGetLastError;
        g_vfs.xCurrentTimeInt64 = vCurrentTimeInt64;
    }
    sqlite3_vfs_register(&g_vfs, 1);
    // Starts every install from zero in count mode, so a leftover target cannot strike.
    Arm(Mode::Count, 0);
}

void Uninstall()
{
    if (g.base) {
        sqlite3_vfs_unregister(&g_vfs);
        // Registering the saved layer with makeDflt 1 is what makes it the default again;
        // unregistering alone would not choose it.
        sqlite3_vfs_register(g.base, 1);
    }
}

void Arm(Mode mode, int event)
{
    g.mode = mode;
    g.target = event;
    g.events = 0;
    g.struck = false;
    g.trace.clear();
}

int Events() { return g.events; }
const std::vector<std::string>& Trace() { return g.trace; }
bool Struck() { return g.struck; }
void SkipSyncs(bool skip) { g.skipSyncs = skip; }

}  // namespace FaultVfs
