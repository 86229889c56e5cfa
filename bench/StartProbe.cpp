// Times programs from their start to their first mapped top-level window
// whose name is <title> or starts with <title> and a blank (so a splash
// screen does not count), and reads their resident memory then, on the
// display $DISPLAY. Several programs, separated by "--", run in turns, one
// run of each per round, so each figure and the ratios to the first program
// come from the same minutes of a machine whose load changes.
//   start_probe <runs> <title> <program> [args...] [-- <title> <program> [args...]]...
// Prints for each program the median milliseconds and resident megabytes,
// and for each after the first the median of its runs' ratios to the first
// program's run of the same round.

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

// A window may go away between the query of the tree and the query of its
// attributes or name; the query then fails, and the window counts as not
// mapped, instead of Xlib's default handler ending the probe and leaving the
// program running.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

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

struct Program {
    std::string title;
    std::vector<char*> argv;  // ends in nullptr
    std::string command;      // as printed
    std::vector<double> times, memory, ratios;
};

std::vector<Program> parsePrograms(int argc, char** argv)
{
    std::vector<Program> programs;
    for (int i = 2; i < argc;) {
        Program program;
        program.title = argv[i++];
        while (i < argc && std::string(argv[i]) != "--") {
            if (!program.command.empty())
                program.command += ' ';
            program.command += argv[i];
            program.argv.push_back(argv[i++]);
        }
        ++i;
        if (program.argv.empty())
            return {};
        program.argv.push_back(nullptr);
        programs.push_back(std::move(program));
    }
    return programs;
}

// One start of the program to its mapped window: false when none showed
// within 30 s. The program is ended either way.
bool timeStart(Display* display, Program& program)
{
    title = program.title;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(program.argv[0], program.argv.data());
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
    if (mapped)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double resident = residentMegabytes(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!mapped) {
        std::fprintf(stderr, "%s showed no window within 30 s\n", program.argv[0]);
        return false;
    }
    program.times.push_back(ms);
    program.memory.push_back(resident);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Program> programs = argc >= 4 ? parsePrograms(argc, argv) : std::vector<Program>{};
    if (programs.empty()) {
        std::fprintf(stderr, "usage: %s <runs> <title> <program> [args...] [-- <title> <program> [args...]]...\n",
                     argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreXError);
    const int runs = std::max(1, std::atoi(argv[1]));
    for (int run = 0; run < runs; ++run)
        for (Program& program : programs) {
            if (!timeStart(display, program))
                return 1;
            if (&program != &programs.front())
                program.ratios.push_back(program.times.back() / programs.front().times.back());
        }
    for (const Program& program : programs) {
        std::printf("%s: start %.1f ms, resident %.1f MB (medians of %d)", program.command.c_str(),
                    median(program.times), median(program.memory), runs);
        if (!program.ratios.empty())
            std::printf(", %.2f times the first (median of the rounds)", median(program.ratios));
        std::printf("\n");
    }
    XCloseDisplay(display);
    return 0;
}
