/*
 * Answers the HotSync library calls through files under a desktop folder that the registry names.
 * LoadLibrary gives out one handle per file name, and each API method first uses require to check
 * that a library of the matching kind was loaded, throwing if not. Users are read from a text file
 * in that folder, installs are copied to Install/<user>/, and HsSetAppStatus writes a one-line
 * state file that HsCheckApiStatus reads. One service at a time sits behind HotSync(), and
 * SetHotSyncService exchanges it.
 */
#include "platform/Handheld.h"

#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <map>

namespace {

// Says which of the three libraries a file is; require matches on this.
enum class Library { CondMgr, InstAide, HSAPI };

struct LibraryInfo {
    const char* file;
    Library library;
    QStringList entries;
};

// Lists each known file name with the entries Resolves reports for it. A loaded file that is not
// listed here resolves nothing.
const LibraryInfo kLibraries[] = {
    {"CondMgr.dll", Library::CondMgr, {"CmGetLibVersion", "CmGetHotSyncExecPath"}},
    {"InstAide.dll", Library::InstAide, {"PltInstallFile", "PltGetUserCount", "PltGetUser"}},
    {"HSAPI.dll",
     Library::HSAPI,
     {"HsRefreshConduitInfo", "HsSetAppStatus", "HsDisplayCustomDlg", "HsDisplaySetupDlg", "HsCheckApiStatus"}},
};

// What LoadLibrary answers for a file it cannot find.
constexpr HMODULE kFileNotFound = 2;
// Handles count up from here in load order: the first distinct file gets 0x1000, the second
// 0x1001.
constexpr HMODULE kFirstHandle = 0x1000;
constexpr int kCondMgrVersion = 0x0103;
constexpr int kNotRunning = 1;
constexpr int kFailed = -1;

// The match ignores case, so "condmgr.DLL" finds the CondMgr entry. Any other name gives nullptr.
const LibraryInfo* libraryNamed(const QString& fileName)
{
    for (const LibraryInfo& info : kLibraries)
        if (fileName.compare(QLatin1String(info.file), Qt::CaseInsensitive) == 0)
            return &info;
    return nullptr;
}

// The file in folder, letter case aside, as the platform's file system finds it.
QString findIgnoringCase(const QString& folder, const QString& name)
{
    // Tries the exact name first and scans the folder listing only on a miss; the first match that
    // ignores case wins. Gives an empty string when no regular file is found.
    if (QFileInfo(QDir(folder), name).isFile())
        return QDir(folder).filePath(name);
    for (const QString& file : QDir(folder).entryList(QDir::Files))
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(file);
    return QString();
}

// A user's folder under "Install/": a name that would leave it is no user.
bool isPlainName(const QString& user)
{
    // Rejects empty names, "." and "..", and any name with a slash or backslash, so the install
    // target stays inside Install/.
    return !user.isEmpty() && user != "." && user != ".." && !user.contains(u'/') && !user.contains(u'\\');
}

class FileHotSyncService : public THotSyncService {
public:
    HMODULE LoadLibrary(const QString& path) override
    {
        const QFileInfo info(path);
        // A relative path counts as not found, whatever the current folder holds.
        if (!info.isAbsolute() || findIgnoringCase(info.absolutePath(), info.fileName()).isEmpty())
            return kFileNotFound;
        // The key is the lower-cased file name alone. Loading the same name again, in any case or
        // from another folder, returns the first handle.
        const QString key = info.fileName().toLower();
        auto it = loaded_.find(key);
        if (it == loaded_.end()) {
            const LibraryInfo* known = libraryNamed(info.fileName());
            // size() is read before the insertion, so it counts the earlier files. An unknown file
            // still gets a handle, but with no info.
            it = loaded_.emplace(key, Loaded{kFirstHandle + loaded_.size(), known}).first;
        }
        return it->second.handle;
    }

    bool Resolves(HMODULE library, const QString& entry) const override
    {
        // A handle never given out, or one for an unknown file, resolves no entry.
        for (const auto& [name, lib] : loaded_)
            if (lib.handle == library)
                return lib.info && lib.info->entries.contains(entry);
        return false;
    }

    int CmGetLibVersion() override
    {
        require(Library::CondMgr, "CmGetLibVersion");
        return kCondMgrVersion;
    }

    int CmGetHotSyncExecPath(QString& path) override
    {
        require(Library::CondMgr, "CmGetHotSyncExecPath");
        const QString folder = desktopFolder();
        // With no folder configured, path is emptied and kFailed is returned.
        path = folder.isEmpty() ? QString() : folder + "HotSync.exe";
        return folder.isEmpty() ? kFailed : 0;
    }

    uint16_t PltGetUserCount() override
    {
        require(Library::InstAide, "PltGetUserCount");
        // Clamped so that a list of more than 65535 names does not wrap around.
        return static_cast<uint16_t>(std::min<qsizetype>(users().size(), UINT16_MAX));
    }

    int PltGetUser(int index, QString& name) override
    {
        require(Library::InstAide, "PltGetUser");
        const QStringList all = users();
        // An index out of range clears name and returns kFailed.
        if (index < 0 || index >= all.size()) {
            name.clear();
            return kFailed;
        }
        name = all[index];
        return 0;
    }

    uint16_t PltInstallFile(const QString& user, const QString& path) override
    {
        require(Library::InstAide, "PltInstallFile");
        // The name must be plain and must match a line of the users file exactly, case included.
        if (!isPlainName(user) || !users().contains(user))
            return kInstallUnknownUser;
        if (!QFileInfo(path).isFile())
            return kInstallFileMissing;
        const QString folder = desktopFolder() + "Install/" + user + "/";
        const QString target = folder + QFileInfo(path).fileName();
        // Existence is checked before the copy, so the result can tell a newly queued file from
        // one that replaced a file already waiting.
        const bool waiting = QFileInfo::exists(target);
        if (!ForceDirectories(folder) || !CopyFile(path, target, false))
            return kInstallCopyFailed;
        return waiting ? kInstallReplaced : kInstallQueued;
    }

    int HsRefreshConduitInfo() override
    {
        require(Library::HSAPI, "HsRefreshConduitInfo");
        return 0;
    }

    int HsSetAppStatus(int status, int) override
    {
        require(Library::HSAPI, "HsSetAppStatus");
        // Only close and start are recorded; the second argument is ignored.
        if ((status != kHsClose && status != kHsStart) || desktopFolder().isEmpty())
            return kFailed;
        // QSaveFile writes to a temporary file and replaces the state file only on commit, so
        // HsCheckApiStatus never reads half a line.
        QSaveFile state(desktopFolder() + kHotSyncStateFile);
        if (!state.open(QIODevice::WriteOnly))
            return kFailed;
        state.write(status == kHsStart ? "running\n" : "stopped\n");
        return state.commit() ? 0 : kFailed;
    }

    int HsCheckApiStatus() override
    {
        require(Library::HSAPI, "HsCheckApiStatus");
        QFile state(desktopFolder() + kHotSyncStateFile);
        // A missing folder or state file counts as not running. Only the text "running", with
        // whitespace trimmed, counts as running.
        if (desktopFolder().isEmpty() || !state.open(QIODevice::ReadOnly))
            return kNotRunning;
        return state.readAll().trimmed() == "running" ? 0 : kNotRunning;
    }

    int HsDisplayCustomDlg() override
    {
        require(Library::HSAPI, "HsDisplayCustomDlg");
        // Both dialogs only show an information box and return 0.
        return showDialog(QStringLiteral("HotSync Manager - Benutzerdefiniert"));
    }

    int HsDisplaySetupDlg() override
    {
        require(Library::HSAPI, "HsDisplaySetupDlg");
        return showDialog(QStringLiteral("HotSync Manager - Setup"));
    }

private:
    struct Loaded {
        HMODULE handle;
        const LibraryInfo* info;
    };

    static QString desktopFolder()
    {
        // Reads Core/Path and adds a trailing delimiter so that callers can append file names
        // directly. Gives an empty string when the value is unset.
        QString folder = TRegIniFile(kPalmDesktopKey).ReadString("Core", "Path", QString());
        if (!folder.isEmpty() && !folder.endsWith(PathDelim))
            folder += PathDelim;
        return folder;
    }

    static QStringList users()
    {
        QFile file(desktopFolder() + kHandheldUsersFile);
        if (desktopFolder().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList names;
        // One user per line, with surrounding blanks trimmed and blank lines skipped. A missing
        // file gives no users.
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
            if (!line.trimmed().isEmpty())
                names << line.trimmed();
        return names;
    }

    static int showDialog(const QString& title)
    {
        MessageDlg(title +
                       "\r\n\r\nAuf diesem System gibt es keinen HotSync Manager; "
                       "es ist nichts einzustellen.",
                   mtInformation, {mbOK});
        return 0;
    }

    // An entry of a library that was not loaded has no address: calling it
    // is the access violation the platform would raise.
    void require(Library library, const char* entry) const
    {
        // Any loaded file of the right kind passes. Nothing is ever removed from loaded_, so once
        // loaded, a library stays usable.
        for (const auto& [name, lib] : loaded_)
            if (lib.info && lib.info->library == library)
                return;
        throw Exception(QStringLiteral("Zugriffsverletzung: %1 ohne geladene Bibliothek aufgerufen.").arg(entry));
    }

    std::map<QString, Loaded> loaded_;
};

std::unique_ptr<THotSyncService>& service()
{
    // Created on the first call to HotSync or SetHotSyncService.
    static std::unique_ptr<THotSyncService> current = MakeFileHotSyncService();
    return current;
}

}  // namespace

THotSyncService& HotSync() { return *service(); }

std::unique_ptr<THotSyncService> SetHotSyncService(std::unique_ptr<THotSyncService> next)
{
    // Returns the previous service so that a caller can put it back.
    std::swap(service(), next);
    return next;
}

std::unique_ptr<THotSyncService> MakeFileHotSyncService() { return std::make_unique<FileHotSyncService>(); }
