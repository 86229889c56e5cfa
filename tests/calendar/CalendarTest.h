#pragma once
// Helpers of the calendar tests: dates and times as the tests write them,
// texts printed readably when a comparison fails, and the running program
// on a fixed day.

#include "calendar/uTermin.h"
#include "platform/SysUtils.h"
#include "support/ProgramFixture.h"

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace cal {
inline TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
inline TDateTime H(double hours) { return hours / 24; }

// A box with its times and text lines ("\r\n" between them).
inline std::unique_ptr<TTermin> Box(TDateTime beginn, TDateTime ende, const QString& text)
{
    auto t = std::make_unique<TTermin>();
    t->Beginn = beginn;
    t->Ende = ende;
    t->Lines = text.split("\r\n");
    return t;
}
}  // namespace cal

// The program started on a new database; today is Sunday 1 November 2009, 12:00.
class CalendarProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartCalendar();
    }
    void TearDown() override
    {
        SetClock({});
        ProgramTest::TearDown();
    }
    virtual void StartCalendar()
    {
        StartProgram();
        SetClock([] { return QDateTime(QDate(2009, 11, 1), QTime(12, 0)); });
    }
};
