#pragma once
// One appointment, task, lesson or series of the table Termine as the day
// view shows it, with the rules of its recurrence and its exceptions.

#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "platform/db/ADODB.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>

// RepeatType values.
enum TRepeatType {
    rtNone = 0,
    rtDaily = 1,
    rtWeekly = 2,
    rtMonthlyByWeekday = 3,
    rtMonthlyByDate = 4,
    rtYearly = 5,
    rtYearlyByWeekday = 6,  // the week and weekday of RepeatOn in the month of Beginn
};

// Flags bits of an appointment.
inline constexpr int tfDescription = 0x04;
inline constexpr int tfExceptions = 0x08;
inline constexpr int tfNotes = 0x10;
inline constexpr int tfSerie = 0x20;
inline constexpr int tfAlarm = 0x40;
inline constexpr int tfFarbe = 0x10000;
inline constexpr int tfAnFeiertagen = 0x20000;
inline constexpr int tfGesplittet = 0x40000;
inline constexpr int tfInaktiv = 0x10000000;

// The last day an exception can name: day numbers are 16 bits, so day
// 65535 after 30 December 1899, which is 4 June 2079.
inline constexpr int kLastExceptionDay = 0xFFFF;

class TTermin {
public:
    // Tells boxes apart in messages and drags: unique in the run, also
    // where a new box takes the memory of a freed one.
    quint64 Serial = NextSerial();
    static quint64 NextSerial();

    TDateTime Beginn = 0;
    TDateTime Ende = 0;
    QString Notes;
    int Flags = 0;
    bool HasDocuments = false;
    int RepeatType = rtNone;
    int RepeatOn = 0;
    int RepeatFreq = 1;
    int AlarmAdvanceUnit = 0;
    int AlarmAdvanceTime = 0;
    TDateTime RepeatEndDate = 0;
    int RepeatStartWeek = 0;
    bool Secret = false;
    bool Changed = false;  // set when the editor stored the box
    bool Archived = false;
    bool Deleted = false;
    bool NoTime = false;
    QStringList Lines;  // the description
    bool Stpl = false;
    int StplID = 0;
    int StdNr = 0;
    QString Klasse;
    QString Fach;
    int TID = 0;
    int FID = 0;
    int KID = 0;

    // Where the day view placed the box at its last paint.
    TRect BoundsRect;
    // The stored row as read or last written, so a save can tell that
    // another user changed it meanwhile.
    TRowImage Gelesen;

    bool OccursOn(TDateTime date) const;
    // Beginn, Ende and a series' end are dates of the years 1 to 9999; a row
    // with any other number cannot be placed on a day.
    bool HasValidDates() const;

    // ---- exceptions: little-endian 16-bit day numbers, the buffer's length
    // counts, not a stored count.
    int NumOfExceptions() const { return static_cast<int>(exceptions_.size() / 2); }
    bool IsException(TDateTime date) const;
    // Appends Trunc(date); false, and nothing changes, for a day that 16
    // bits cannot hold or while the buffer is damaged.
    bool AddException(TDateTime date);
    int GetException(int i) const;  // 0 when i is out of range
    void SetExceptions(const QByteArray& bytes);
    const QByteArray& Exceptions() const { return exceptions_; }
    // An odd length: the last byte belongs to no day. Such a buffer is
    // written back as read and takes no new entries.
    bool ExceptionsDamaged() const { return exceptions_.size() % 2 != 0; }
    static bool CanBeException(TDateTime date);

    // ---- what the day view shows
    QString Text() const { return Lines.join(QStringLiteral("\r\n")); }
    QString Hint() const;
    QString GetTimeRangeText() const;
    TColor Color() const;
    TColor FontColor() const;

private:
    QByteArray exceptions_;
};

// Weekday of a date: 0 Sunday .. 6 Saturday.
int WeekdayOf(TDateTime date);
