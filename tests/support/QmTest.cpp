/*
 * Sets up the process and each test. UseTemporaryUserFolders points the XDG folders into a given
 * home and selects the offscreen platform. SetUp installs a new ScriptedDialogs and a new
 * RecordingShell, and keeps raw pointers to them in the fixture. TearDown first delivers pending
 * messages and then checks the dialog script.
 */
#include "support/QmTest.h"

#include "platform/Forms.h"
#include "platform/Windows.h"

#include <QDir>
#include <QFile>

void UseTemporaryUserFolders(const QString& home)
{
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    QDir().mkpath(home + "/runtime");
    // The runtime folder is made owner-only because Qt expects that mode for the runtime
    // directory.
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void QmTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    auto d = std::make_unique<ScriptedDialogs>();
    // The service takes ownership. The fixture keeps only a raw pointer, which stays valid while
    // the service holds the object.
    dialogs = d.get();
    SetDialogService(std::move(d));
    auto s = std::make_unique<RecordingShell>();
    shell = s.get();
    SetShellService(std::move(s));
}

void QmTest::TearDown()
{
    // Dialogs raised by messages that are still pending must meet the script before Done() is
    // checked.
    ProcessPendingMessages();
    // A test that ended the program leaves no quitting application behind.
    Application->Terminated = false;
    EXPECT_TRUE(dialogs->Done()) << "Nicht gezeigte Dialoge: " << dialogs->Remaining().toStdString();
}
