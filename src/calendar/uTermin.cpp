#include "calendar/uTermin.h"

#include "core/uUtils.h"

#include <QDate>

int WeekdayOf(TDateTime date)
{
    // Day 0, 30 December 1899, was a Saturday.
    const int d = Trunc(date);
    return ((d % 7) + 13) % 7;
}

namespace {

int dayOfMonth(int day) { return DateTimeToQDate(day).day(); }

int firstOfNextMonth(int day)
{
    const QDate d = DateTimeToQDate(day);
    return Trunc(QDateToDateTime(QDate(d.year(), d.month(), 1).addMonths(1)));
}

// RepeatOn of the monthly kinds by weekday: week x 7 + weekday, week 4 the last.
bool isNthWeekday(int d, int repeatOn)
{
    if (WeekdayOf(d) != repeatOn % 7)
        return false;
    if (repeatOn / 7 == (dayOfMonth(d) - 1) / 7)
        return true;
    return repeatOn >= 28 && firstOfNextMonth(d) - d <= 7;
}

}  // namespace

quint64 TTermin::NextSerial()
{
    static quint64 serial = 0;
    return ++serial;
}

bool TTermin::HasValidDates() const
{
    return IsValidDateTime(Beginn) && IsValidDateTime(Ende) && (RepeatType == rtNone || IsValidDateTime(RepeatEndDate));
}

bool TTermin::OccursOn(TDateTime date) const
{
    // Deliberately: a date beyond the calendar (a damaged or foreign row)
    // occurs on no day, so no day number and no distance of days overflows.
    if (!IsValidDateTime(date) || !HasValidDates())
        return false;
    const int d = Trunc(date);
    const int start = Trunc(Beginn);
    if (d < start)
        return false;
    if (RepeatType == rtNone)
        return d <= Trunc(Ende);
    if (IsException(d))
        return false;
    switch (RepeatType) {
    case rtDaily: return Trunc(RepeatEndDate) == 0 || d <= Trunc(RepeatEndDate);
    case rtWeekly: {
        if (!((RepeatOn >> WeekdayOf(d)) & 1))
            return false;
        // Deliberately: a frequency below 1 (typed 0, or read from an
        // exchanged item) counts as every week instead of dividing by zero.
        const int freq = RepeatFreq < 1 ? 1 : RepeatFreq;
        return ((d - start) / 7) % freq == 0;
    }
    case rtMonthlyByWeekday: return isNthWeekday(d, RepeatOn);
    // Deliberately: the n-th weekday of a month of the year, as series of
    // the external calendar have it, occurs in the month of Beginn only.
    case rtYearlyByWeekday:
        return DateTimeToQDate(d).month() == DateTimeToQDate(start).month() && isNthWeekday(d, RepeatOn);
    case rtMonthlyByDate: return dayOfMonth(d) == dayOfMonth(start);
    case rtYearly: {
        const QDate a = DateTimeToQDate(d), b = DateTimeToQDate(start);
        return a.month() == b.month() && a.day() == b.day();
    }
    default:
        // Deliberately: a repeat type the program does not know occurs on
        // its first day only, not on every day from then on.
        return d == start;
    }
}

bool TTermin::IsException(TDateTime date) const
{
    const int d = Trunc(date);
    const auto* p = reinterpret_cast<const unsigned char*>(exceptions_.constData());
    for (qsizetype i = 0, n = exceptions_.size() / 2; i < n; ++i)
        if ((p[2 * i] | (p[2 * i + 1] << 8)) == d)
            return true;
    return false;
}

bool TTermin::CanBeException(TDateTime date)
{
    // Compared as a number, so no date converts beyond the integers.
    return date > -1 && date < kLastExceptionDay + 1.0;
}

bool TTermin::AddException(TDateTime date)
{
    if (!CanBeException(date) || ExceptionsDamaged())
        return false;
    const int d = Trunc(date);
    exceptions_.append(static_cast<char>(d & 0xFF));
    exceptions_.append(static_cast<char>((d >> 8) & 0xFF));
    return true;
}

int TTermin::GetException(int i) const
{
    if (i < 0 || i >= NumOfExceptions())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(exceptions_.constData());
    return p[2 * i] | (p[2 * i + 1] << 8);
}

void TTermin::SetExceptions(const QByteArray& bytes) { exceptions_ = bytes; }

QString TTermin::Hint() const
{
    if (HasFlag(Flags, tfInaktiv))
        return QStringLiteral("Termin nicht aktiv.");
    QString hint = NoTime ? QStringLiteral("ToDo") : TimeToStr(Beginn).left(5) + " - " + TimeToStr(Ende).left(5);
    if (!Klasse.isEmpty())
        hint += ", " + Klasse;
    if (!Fach.isEmpty())
        hint += ", " + Fach;
    return hint;
}

QString TTermin::GetTimeRangeText() const
{
    return FormatDateTime(QStringLiteral("hh:nn"), Beginn) + "-" + FormatDateTime(QStringLiteral("hh:nn"), Ende);
}

TColor TTermin::Color() const
{
    if (HasFlag(Flags, tfInaktiv))
        return cl3DLight;
    const bool serie = HasFlag(Flags, tfSerie);
    if (Stpl)
        return serie ? TColor(0xDDDDFF) : TColor(0xAAAAFF);
    if (serie)
        return 0xDDFFDD;
    return HasFlag(Flags, tfFarbe) ? TColor(0xAAAAFF) : TColor(0xFFDDDD);
}

TColor TTermin::FontColor() const { return HasFlag(Flags, tfInaktiv) ? clBlack : clGray; }
