/*
 * Tests the file-based handheld sync service installed with SetHotSyncService. In it a library
 * counts as loaded when a file of its name is in the desktop folder that a registry value names.
 * Entries resolve only in their own library, the users are read from a text file, installing
 * copies into per-user folders, and the manager's status is kept in a state file. SetUp builds the
 * folder with empty library files, a users file and a program file to install. Most tests call
 * LoadAll first, because entries of a library that is not loaded throw.
 */
#include "platform/Handheld.h"

#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "support/QmTest.h"

#include <QDir>
#include <QFile>

// The file-backed stand-in of the desktop suite on a prepared desktop folder.
class HandheldTest : public QmTest {
protected:
    void SetUp() override
    {
        QmTest::SetUp();
        // Each test starts with a fresh service in which no library is loaded yet. TearDown
        // installs another one so that nothing carries over between tests.
        SetHotSyncService(MakeFileHotSyncService());
        QDir().mkpath(Desktop());
        // The service finds the desktop folder through this registry value.
        // WithoutADesktopFolderThereIsNoManager empties it.
        TRegIniFile(kPalmDesktopKey).WriteString("Core", "Path", Desktop());
        for (const char* library : {"CondMgr.dll", "InstAide.dll", "HSAPI.dll"})
            Write(Desktop() + library, "");
        // The blank line is skipped and the spaces around the second name are trimmed, which gives
        // exactly two users.
        Write(Desktop() + kHandheldUsersFile, "Anna\n\n  Bernd  \n");
        Write(Path("QM41.prc"), "Programm");
    }
    void TearDown() override
    {
        SetHotSyncService(MakeFileHotSyncService());
        QmTest::TearDown();
    }

    QString Desktop() const { return Path("Palm/"); }
    static void Write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file gives an empty array, so the comparison fails plainly
        // instead of aborting the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The tests treat a handle above 32 as loaded and one of 32 or below as a failure. An ASSERT
    // inside this helper only leaves the helper, so the calling test goes on after a failed load.
    static void LoadAll()
    {
        for (const char* library : {"CondMgr.dll", "InstAide.dll", "HSAPI.dll"})
            ASSERT_GT(HotSync().LoadLibrary(TRegIniFile(kPalmDesktopKey).ReadString("Core", "Path", "") + library),
                      32u);
    }
};

TEST_F(HandheldTest, ALibraryLoadsWhenItsFileIsInTheFolder)
{
    THotSyncService& hs = HotSync();
    // A file of the right name in another folder does not count.
    EXPECT_LE(hs.LoadLibrary(Path("Anderswo/CondMgr.dll")), 32u);
    EXPECT_LE(hs.LoadLibrary("CondMgr.dll"), 32u) << "a path without its folder finds nothing";
    // The file now has different letter case from the name used to load it.
    QFile::rename(Desktop() + "HSAPI.dll", Desktop() + "hsapi.DLL");

    const HMODULE condMgr = hs.LoadLibrary(Desktop() + "CondMgr.dll");
    const HMODULE instAide = hs.LoadLibrary(Desktop() + "InstAide.dll");
    const HMODULE hsapi = hs.LoadLibrary(Desktop() + "HSAPI.dll");
    EXPECT_GT(condMgr, 32u);
    EXPECT_GT(hsapi, 32u) << "letter case does not matter";
    EXPECT_NE(condMgr, instAide);
    // Loading the same file again under other letter case returns the handle it already has.
    EXPECT_EQ(hs.LoadLibrary(Desktop() + "condmgr.dll"), condMgr) << "loaded once";

    EXPECT_TRUE(hs.Resolves(condMgr, "CmGetHotSyncExecPath"));
    EXPECT_TRUE(hs.Resolves(instAide, "PltInstallFile"));
    EXPECT_TRUE(hs.Resolves(hsapi, "HsDisplaySetupDlg"));
    EXPECT_FALSE(hs.Resolves(condMgr, "PltInstallFile")) << "another library's entry";
    EXPECT_FALSE(hs.Resolves(instAide, "PltGetUserName"));
    // 2 is no handle that was loaded, so nothing resolves in it.
    EXPECT_FALSE(hs.Resolves(2, "CmGetLibVersion")) << "no library";
}

TEST_F(HandheldTest, AnEntryOfALibraryNotLoadedFailsAsTheAccessViolation)
{
    THotSyncService& hs = HotSync();
    ASSERT_GT(hs.LoadLibrary(Desktop() + "CondMgr.dll"), 32u);
    QString path;
    // Only the library that was loaded answers. The executable path is built from the desktop
    // folder.
    EXPECT_EQ(hs.CmGetHotSyncExecPath(path), 0);
    EXPECT_EQ(path, Desktop() + "HotSync.exe");
    EXPECT_THROW(hs.PltGetUserCount(), Exception);
    EXPECT_THROW(hs.PltInstallFile("Anna", Path("QM41.prc")), Exception);
    EXPECT_THROW(hs.HsSetAppStatus(kHsStart, 0), Exception);
    EXPECT_THROW(hs.HsDisplayCustomDlg(), Exception);
    // The failed install did not create the install folder.
    EXPECT_FALSE(QDir(Desktop() + "Install").exists());
}

TEST_F(HandheldTest, TheUsersAreTheFilledLinesOfTheUsersFile)
{
    LoadAll();
    THotSyncService& hs = HotSync();
    ASSERT_EQ(hs.PltGetUserCount(), 2);
    QString name;
    EXPECT_EQ(hs.PltGetUser(0, name), 0);
    EXPECT_EQ(name, "Anna");
    EXPECT_EQ(hs.PltGetUser(1, name), 0);
    EXPECT_EQ(name, "Bernd");
    // An index past the last user is an error and clears the name.
    EXPECT_NE(hs.PltGetUser(2, name), 0);
    EXPECT_TRUE(name.isEmpty());

    QFile::remove(Desktop() + kHandheldUsersFile);
    // Without a users file there are no users. This is a count of 0, not an error.
    EXPECT_EQ(hs.PltGetUserCount(), 0);
}

TEST_F(HandheldTest, InstallingCopiesTheFileIntoTheUsersInstallFolder)
{
    LoadAll();
    THotSyncService& hs = HotSync();
    // The first copy is queued. Copying again over a file already there reports the replacement.
    EXPECT_EQ(hs.PltInstallFile("Anna", Path("QM41.prc")), kInstallQueued);
    EXPECT_EQ(Read(Desktop() + "Install/Anna/QM41.prc"), "Programm");
    Write(Path("QM41.prc"), "Neuer");
    EXPECT_EQ(hs.PltInstallFile("Anna", Path("QM41.prc")), kInstallReplaced);
    EXPECT_EQ(Read(Desktop() + "Install/Anna/QM41.prc"), "Neuer");

    Write(Desktop() + kHandheldUsersFile, "Anna\n../Bernd\nCarla\n");
    QDir().mkpath(Desktop() + "Install");
    Write(Desktop() + "Install/Carla", "eine Datei, kein Ordner");
    // An unlisted user, a listed name with a parent-folder step, a missing source file, and a
    // plain file standing where the user's folder must go.
    const struct {
        const char* user;
        QString file;
        uint16_t result;
    } cases[] = {
        {"Dora", Path("QM41.prc"), kInstallUnknownUser},
        {"../Bernd", Path("QM41.prc"), kInstallUnknownUser},
        {"Anna", Path("fehlt.prc"), kInstallFileMissing},
        {"Carla", Path("QM41.prc"), kInstallCopyFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hs.PltInstallFile(c.user, c.file), c.result) << c.user;
    // None of the refused installs created anything, neither beside the install folder nor for the
    // unknown user.
    EXPECT_FALSE(QFile::exists(Desktop() + "Bernd"));
    EXPECT_FALSE(QFile::exists(Desktop() + "Install/Dora"));
}

TEST_F(HandheldTest, TheManagersStatusIsKeptInTheStateFile)
{
    LoadAll();
    THotSyncService& hs = HotSync();
    EXPECT_NE(hs.HsCheckApiStatus(), 0) << "not started yet";
    EXPECT_EQ(hs.HsSetAppStatus(kHsStart, 0), 0);
    EXPECT_EQ(hs.HsCheckApiStatus(), 0);
    EXPECT_EQ(hs.HsSetAppStatus(kHsClose, 0), 0);
    EXPECT_NE(hs.HsCheckApiStatus(), 0);
    // 7 is not one of the status codes, so it fails.
    EXPECT_NE(hs.HsSetAppStatus(7, 0), 0);

    // A state that cannot be written is a failure, and the manager stays as it was.
    QFile::remove(Desktop() + kHotSyncStateFile);
    // A folder with the state file's name makes writing the state fail.
    QDir().mkpath(Desktop() + kHotSyncStateFile);
    EXPECT_NE(hs.HsSetAppStatus(kHsStart, 0), 0);
    EXPECT_NE(hs.HsCheckApiStatus(), 0);
}

TEST_F(HandheldTest, WithoutADesktopFolderThereIsNoManager)
{
    LoadAll();
    TRegIniFile(kPalmDesktopKey).WriteString("Core", "Path", "");
    THotSyncService& hs = HotSync();
    QString path = "alt";
    EXPECT_NE(hs.CmGetHotSyncExecPath(path), 0);
    // The failing call also empties the path it was given.
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(hs.PltGetUserCount(), 0);
    EXPECT_NE(hs.HsSetAppStatus(kHsStart, 0), 0);
}

TEST_F(HandheldTest, TheManagersDialogsSayThereIsNothingToSet)
{
    LoadAll();
    // Both dialogs are answered by title, in the order they appear.
    dialogs->Answer("HotSync Manager - Benutzerdefiniert", mrOk).Answer("HotSync Manager - Setup", mrOk);
    EXPECT_EQ(HotSync().HsDisplayCustomDlg(), 0);
    EXPECT_EQ(HotSync().HsDisplaySetupDlg(), 0);
    EXPECT_EQ(dialogs->Messages.at(0).Type, mtInformation);
}
