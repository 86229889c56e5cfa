#include "platform/Forms.h"
#include "support/QmTest.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test process gets its own configuration and runtime folders, so a test
// never reads or writes a real user's settings or talks to a running program.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseTemporaryUserFolders(home.path());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TQApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
