#pragma once
// Helpers of the calendar tests: dates and times as the tests write them,
// texts printed readably when a comparison fails, and the running program
// on a fixed day.

#include "calendar/uTermin.h"
#include "platform/SysUtils.h"
#include "support/ProgramFixture.h"

#include <QStringList>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace cal {
inline TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
inline TDateTime H(double hours) { return hours / 24; }

// The school year 2009/10 (PID 501) with the class 4b (KID 7) and the
// subjects Mathematik (PID 502) and Deutsch (PID 503).
inline QStringList SchoolYear4b()
{
    return {"INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled) VALUES (501, 15, 1, '2009/10', 0)",
            "INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled) VALUES (502, 1, 1, 'Mathematik', 0)",
            "INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled) VALUES (503, 1, 2, 'Deutsch', 0)",
            "INSERT INTO Klassen (KID, JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (7, 501, '4b', 'Klasse 4b', 0, 0, "
            "1)"};
}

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
