#include "Quilmar4.h"
#include "platform/Forms.h"

#include <unistd.h>

int main(int argc, char** argv)
{
    // The lesson-planning browser's page processes cannot be sandboxed for
    // the superuser.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    TQApplication app(argc, argv);
    return RunProgram();
}
