#pragma once
// The handheld desktop suite's three libraries, which the program loads at
// run time from the desktop folder: the conduit manager "CondMgr.dll", the
// install aide "InstAide.dll" and the HotSync API "HSAPI.dll". No such suite
// runs on this system, and no handheld software here reads what is written
// for it. The file-backed service keeps in the desktop folder what the calls
// would do there:
//   - a library loads when its file is in the folder (letter case aside);
//   - the handheld users are the lines of kHandheldUsersFile;
//   - installing a file for a user copies it into "Install/<user>/";
//   - whether the HotSync Manager runs is kept in kHotSyncStateFile.
// The desktop folder is the value Core/Path of kPalmDesktopKey in the
// settings store. Tests replace the service or prepare such a folder.

#include <QString>
#include <cstdint>
#include <memory>

using HMODULE = uint64_t;

// The desktop suite's key in the settings store.
inline const QString kPalmDesktopKey = QStringLiteral("Software\\U.S. Robotics\\Pilot Desktop");
inline const QString kHandheldUsersFile = QStringLiteral("Users.txt");
inline const QString kHotSyncStateFile = QStringLiteral("HotSync.state");

// What PltInstallFile answers: the first two mean the file is queued for the
// user's next HotSync.
inline constexpr uint16_t kInstallQueued = 0x0000;
inline constexpr uint16_t kInstallReplaced = 0xFE00;  // queued; the copy waiting before is replaced
inline constexpr uint16_t kInstallUnknownUser = 0xFE01;
inline constexpr uint16_t kInstallFileMissing = 0xFE02;
inline constexpr uint16_t kInstallCopyFailed = 0xFE03;

// HsSetAppStatus's status.
inline constexpr int kHsClose = 0, kHsStart = 1;

class THotSyncService {
public:
    virtual ~THotSyncService() = default;

    // The platform's LoadLibrary: a handle above 32 when the library at the
    // full path loaded, a code of 32 or below when it did not. A library
    // loads once; it is never unloaded.
    virtual HMODULE LoadLibrary(const QString& path) = 0;
    // Whether the loaded library has the entry, as resolving its address
    // would answer.
    virtual bool Resolves(HMODULE library, const QString& entry) const = 0;

    // "CondMgr.dll"
    virtual int CmGetLibVersion() = 0;
    // The HotSync Manager program's full path; 0 when found.
    virtual int CmGetHotSyncExecPath(QString& path) = 0;

    // "InstAide.dll"
    virtual uint16_t PltGetUserCount() = 0;
    // The name of user index (0-based); 0 when there is one.
    virtual int PltGetUser(int index, QString& name) = 0;
    // Queues the file for the user's next HotSync.
    virtual uint16_t PltInstallFile(const QString& user, const QString& path) = 0;

    // "HSAPI.dll"
    virtual int HsRefreshConduitInfo() = 0;
    // kHsClose or kHsStart; 0 when done.
    virtual int HsSetAppStatus(int status, int flags) = 0;
    // 0 while the HotSync Manager runs.
    virtual int HsCheckApiStatus() = 0;
    // The HotSync Manager's own settings and setup dialogs.
    virtual int HsDisplayCustomDlg() = 0;
    virtual int HsDisplaySetupDlg() = 0;
};

THotSyncService& HotSync();
// Replaces the service (tests); answers the previous one.
std::unique_ptr<THotSyncService> SetHotSyncService(std::unique_ptr<THotSyncService> service);
// The file-backed service, installed by default, with no library loaded.
std::unique_ptr<THotSyncService> MakeFileHotSyncService();
