#pragma once
// Runs a piece of a test in a child process of its own (fork), so that what
// it does to the process (a kill, an end of the program, a hang) is seen
// from outside.

#include <functional>

// Runs body in a child; the child ends with body's answer, or with failed
// when body throws. Answers the child's wait status. With timeoutMs of 0
// or more, a child still running after that long is killed (SIGKILL) and
// timedOut, when given, says so.
int RunInChild(const std::function<int()>& body, int failed, int timeoutMs = -1, bool* timedOut = nullptr);
