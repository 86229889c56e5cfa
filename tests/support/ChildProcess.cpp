#include "support/ChildProcess.h"

#include <QElapsedTimer>
#include <QThreadPool>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

int RunInChild(const std::function<int()>& body, int failed, int timeoutMs, bool* timedOut)
{
    if (timedOut)
        *timedOut = false;
    // Only this thread lives on in the child. The global pool's threads
    // (where the raster engine fills large areas after a window was shown)
    // would be waited for there for ever: the child starts with none.
    QThreadPool::globalInstance()->waitForDone();
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = failed;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (timeoutMs < 0) {
        ::waitpid(pid, &status, 0);
        return status;
    }
    QElapsedTimer clock;
    clock.start();
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (clock.elapsed() > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            if (timedOut)
                *timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}
