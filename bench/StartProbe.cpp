// Times a program from its start to its first mapped top-level window whose
// name is <title> or starts with <title> and a blank (so a splash screen does
// not count), and reads its resident memory then, on the display $DISPLAY.
//   start_probe <runs> <title> <program> [args...]
// Prints the median milliseconds and the median resident megabytes.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string title;

bool namedWindowMapped(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    char* name = nullptr;
    const bool named =
        XFetchName(display, window, &name) && name && (name == title || std::string(name).rfind(title + " ", 0) == 0);
    if (name)
        XFree(name);
    return named;
}

// Top-level windows are children of the root or, under a window manager, of
// its frames.
bool anyMapped(Display* display, Window window, int depth)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i)
        found = namedWindowMapped(display, children[i]) || (depth > 0 && anyMapped(display, children[i], depth - 1));
    if (children)
        XFree(children);
    return found;
}

double residentMegabytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <runs> <title> <program> [args...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    title = argv[2];
    std::vector<double> times, memory;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execv(argv[3], argv + 3);
            _exit(127);
        }
        bool mapped = false;
        while (!mapped && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            mapped = anyMapped(display, DefaultRootWindow(display), 1);
            if (!mapped)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // What the program holds once its window is up and its start is done.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        memory.push_back(residentMegabytes(pid));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!mapped) {
            std::fprintf(stderr, "%s showed no window within 30 s\n", argv[3]);
            return 1;
        }
        times.push_back(ms);
    }
    std::printf("%s: start %.1f ms, resident %.1f MB (medians of %d)\n", argv[3], median(times), median(memory), runs);
    XCloseDisplay(display);
    return 0;
}
