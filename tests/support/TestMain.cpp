#include "platform/Forms.h"
#include "support/QmTest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Every test gets its own configuration and runtime folders, also when a whole
// test program runs in one process, so no test sees the settings file, the
// instance socket or the data folder a test before it left behind.
class FreshUserFolders : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        home_ = std::make_unique<QTemporaryDir>();
        UseTemporaryUserFolders(home_->path());
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        ResetGlobalState();
        home_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> home_;
};

}  // namespace

// A test process never reads or writes a real user's settings or talks to a
// running program.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseTemporaryUserFolders(home.path());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TQApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshUserFolders);
    return RUN_ALL_TESTS();
}
