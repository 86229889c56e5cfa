#pragma once
// A fixed day and time for the program's clock while a test runs; the
// system clock is back when the object goes.

#include "platform/SysUtils.h"

#include <QDateTime>

class TestClock {
public:
    explicit TestClock(const QDateTime& now) : now_(now)
    {
        SetClock([this] { return now_; });
    }
    ~TestClock() { SetClock({}); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void Set(const QDateTime& now) { now_ = now; }
    void AddDays(int days) { now_ = now_.addDays(days); }

private:
    QDateTime now_;
};
