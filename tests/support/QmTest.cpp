#include "support/QmTest.h"

#include "platform/Windows.h"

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
