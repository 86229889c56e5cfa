#include "support/QmTest.h"

#include "platform/Forms.h"
#include "platform/Printers.h"
#include "platform/SysUtils.h"
#include "platform/Windows.h"

#include <QDir>
#include <QFile>

void UseTemporaryUserFolders(const QString& home)
{
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/data").toUtf8());
    QDir().mkpath(home + "/runtime");
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

namespace {

std::vector<std::function<void()>>& globalResets()
{
    static std::vector<std::function<void()>> resets;
    return resets;
}

}  // namespace

void AddGlobalReset(std::function<void()> reset) { globalResets().push_back(std::move(reset)); }

void ResetGlobalState()
{
    Application->Terminated = false;
    Application->MainForm = nullptr;
    SetClock({});
    SimulatePrinters(std::nullopt);
    for (const auto& reset : globalResets())
        reset();
}

void QmTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    auto d = std::make_unique<ScriptedDialogs>();
    dialogs = d.get();
    SetDialogService(std::move(d));
    auto s = std::make_unique<RecordingShell>();
    shell = s.get();
    SetShellService(std::move(s));
}

void QmTest::TearDown()
{
    ProcessPendingMessages();
    EXPECT_TRUE(dialogs->Done()) << "Nicht gezeigte Dialoge: " << dialogs->Remaining().toStdString();
}
