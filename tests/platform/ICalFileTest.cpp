/*
 * Tests TICalFileCalendar and TMemoryCalendar through the calendar service interface. It covers
 * reading another program's file into appointment items in local time, saving one item while the
 * rest of the file is kept, writing each recurrence pattern as a rule and reading it back
 * unchanged, and marking what the pattern cannot hold so that it is never written or deleted. It
 * also covers refusing to overwrite a file that changed on disk. The fixture fixes the local zone
 * and a clock that returns now, so stamps are exact. open connects a fresh calendar to the same
 * file each time, and changes stay staged until Flush.
 */
#include "platform/ICalFile.h"

#include "platform/CalendarService.h"
#include "support/LocalZone.h"
#include "support/QmTest.h"
#include "support/TextSamples.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

namespace {

// TDateTime counts days, so D gives midnight of a day and H turns hours into a fraction of a day,
// for example H(1.5) = 1.5 / 24 = 0.0625.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
TDateTime H(double hours) { return hours / 24; }

// A wall-clock time of a zone as this machine's local time.
TDateTime InZone(const char* zone, int y, int mo, int d, int h, int mi)
{
    // The zone's wall-clock time is turned into an instant and then into this machine's local
    // time, which the fixture has set to Europe/Vienna.
    return QDateTimeToDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(zone)).toLocalTime());
}

class ICalFileTest : public QmTest {
protected:
    // Times are written in the local zone: a zone with summer time.
    LocalZone zone{"Europe/Vienna"};
    TDateTime now = D(2009, 11, 1) + H(12);
    // The clock reads now each time it is called, so each Save stamps the item with this exact
    // value.
    std::function<TDateTime()> clock = [this] { return now; };

    std::unique_ptr<TICalFileCalendar> open(bool mayCreate = true)
    {
        // Each call builds a new calendar that reads the file afresh. A second open therefore sees
        // only what a Flush has written.
        auto cal = std::make_unique<TICalFileCalendar>(Path("Kalender.ics"), clock);
        cal->Connect(mayCreate);
        return cal;
    }
    void writeFile(const QByteArray& text)
    {
        QFile f(Path("Kalender.ics"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray fileText()
    {
        QFile f(Path("Kalender.ics"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    TAppointmentItem lookup(TCalendarService& cal, const QString& id)
    {
        TAppointmentItem item;
        QString error;
        // Any result other than Found fails the test and prints the calendar's error text.
        EXPECT_EQ(cal.GetItemFromID(id, cal.StoreID(), item, error), TLookupResult::Found) << error.toStdString();
        return item;
    }
    // Unfolded, so a long property is one line.
    QByteArray unfolded() { return fileText().replace("\r\n ", ""); }
    // The foreign file opened, its parents' evening renamed and staged.
    std::unique_ptr<TICalFileCalendar> renamedEvening(const QString& subject);
};

// As a calendar program of a desktop writes its file: a time zone of its
// own, times in it and in UTC, all-day items, a weekly series ended in UTC
// with a list of deleted days and one changed occurrence, and properties of
// its own that the exchange does not know.
const char kForeign[] =
    "BEGIN:VCALENDAR\r\n"
    "PRODID:-//Anderer Hersteller//Kalender 1.0//DE\r\n"
    "VERSION:2.0\r\n"
    "X-WR-CALNAME:Schule\r\n"
    "BEGIN:VTIMEZONE\r\n"
    "TZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "END:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "END:STANDARD\r\n"
    "END:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:serie-1@anderer\r\n"
    "DTSTAMP:20091020T080000Z\r\n"
    "LAST-MODIFIED:20091020T080000Z\r\n"
    "SUMMARY:Konferenz\r\n"
    "DTSTART;TZID=Europe/Berlin:20091102T140000\r\n"
    "DTEND;TZID=Europe/Berlin:20091102T153000\r\n"
    "RRULE:FREQ=WEEKLY;UNTIL=20091214T130000Z;BYDAY=MO\r\n"
    "EXDATE;TZID=Europe/Berlin:20091109T140000,20091116T140000\r\n"
    "X-MOZ-GENERATION:3\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Konferenz\r\nTRIGGER;VALUE=DURATION:-PT15M\r\nEND:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:serie-1@anderer\r\n"
    "RECURRENCE-ID;TZID=Europe/Berlin:20091123T140000\r\n"
    "DTSTAMP:20091025T090000Z\r\n"
    "LAST-MODIFIED:20091025T090000Z\r\n"
    "SUMMARY:Konferenz (Aula)\r\n"
    "DTSTART;TZID=Europe/Berlin:20091123T150000\r\n"
    "DTEND;TZID=Europe/Berlin:20091123T163000\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:utc-1@anderer\r\n"
    "DTSTAMP:20091020T080000Z\r\n"
    "SUMMARY:Elternabend\r\n"
    "DESCRIPTION:Raum 12\\, 1. Stock\\nBitte pünktlich\r\n"
    "DTSTART:20091105T170000Z\r\n"
    "DURATION:PT2H\r\n"
    "LOCATION:Raum 12\r\n"
    "X-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:ganztags-1@anderer\r\n"
    "DTSTAMP:20091020T080000Z\r\n"
    "SUMMARY:Wandertag\r\n"
    "DTSTART;VALUE=DATE:20091110\r\n"
    "DTEND;VALUE=DATE:20091112\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VTODO\r\n"
    "UID:aufgabe-1@anderer\r\n"
    "SUMMARY:Hefte korrigieren\r\n"
    "END:VTODO\r\n"
    "END:VCALENDAR\r\n";

// The item is saved but not flushed, so callers can flush it or first change the file behind the
// calendar's back.
std::unique_ptr<TICalFileCalendar> ICalFileTest::renamedEvening(const QString& subject)
{
    writeFile(kForeign);
    auto cal = open(false);
    TAppointmentItem item = lookup(*cal, "utc-1@anderer");
    item.Subject = subject;
    cal->Save(item);
    return cal;
}

TEST_F(ICalFileTest, ItemsOfAForeignFileArriveInLocalTimeWithTheirSeriesExceptionsAndReminders)
{
    writeFile(kForeign);
    auto cal = open(false);
    const auto items = cal->Find(D(2009, 10, 1));
    // Three items: the series, the evening given in UTC, and the all-day event. The changed
    // occurrence joins its series as an exception, and the VTODO is not an appointment.
    ASSERT_EQ(items.size(), 3u);

    const TAppointmentItem& serie = items[0];
    EXPECT_EQ(serie.EntryID, "serie-1@anderer");
    EXPECT_TRUE(serie.Unsupported.isEmpty()) << serie.Unsupported.toStdString();
    EXPECT_NEAR(serie.Start, InZone("Europe/Berlin", 2009, 11, 2, 14, 0), 1e-6);
    EXPECT_NEAR(serie.End - serie.Start, H(1.5), 1e-6);
    EXPECT_TRUE(serie.ReminderSet);
    EXPECT_EQ(serie.ReminderMinutesBeforeStart, 15);
    // The latest change of the series and its changed occurrence.
    EXPECT_NEAR(serie.LastModificationTime, InZone("UTC", 2009, 10, 25, 9, 0), 1e-6);
    ASSERT_TRUE(serie.IsRecurring());
    const TRecurrencePattern& p = *serie.RecurrencePattern();
    EXPECT_EQ(p.RecurrenceType, rcWeekly);
    // The mask has one bit per weekday with Sunday as bit 0, so Monday is 1 << 1.
    EXPECT_EQ(p.DayOfWeekMask, 1 << 1);
    EXPECT_FALSE(p.NoEndDate);
    // The rule's UNTIL of 13:00 UTC is 14:00 in Berlin in winter, the start of the last
    // occurrence, so the end date is that day.
    EXPECT_EQ(p.PatternEndDate, D(2009, 12, 14));
    // Two deleted days come from the EXDATE list, and the third exception is the occurrence
    // changed by RECURRENCE-ID.
    ASSERT_EQ(p.Exceptions.size(), 3u);
    EXPECT_TRUE(p.Exceptions[0].Deleted);
    EXPECT_EQ(Trunc(p.Exceptions[0].OriginalDate), Trunc(D(2009, 11, 9)));
    EXPECT_EQ(Trunc(p.Exceptions[1].OriginalDate), Trunc(D(2009, 11, 16)));
    EXPECT_FALSE(p.Exceptions[2].Deleted);
    ASSERT_TRUE(p.Exceptions[2].AppointmentItem);
    EXPECT_EQ(p.Exceptions[2].AppointmentItem->Subject, "Konferenz (Aula)");
    EXPECT_NEAR(p.Exceptions[2].AppointmentItem->Start, InZone("Europe/Berlin", 2009, 11, 23, 15, 0), 1e-6);

    const TAppointmentItem& utc = items[1];
    EXPECT_NEAR(utc.Start, InZone("UTC", 2009, 11, 5, 17, 0), 1e-6);
    EXPECT_NEAR(utc.End - utc.Start, H(2), 1e-6);
    // The escaped comma and the escaped line break in DESCRIPTION are undone.
    EXPECT_EQ(utc.Body, "Raum 12, 1. Stock\nBitte pünktlich");
    EXPECT_FALSE(utc.IsRecurring());
    EXPECT_FALSE(utc.ReminderSet);
    // Without LAST-MODIFIED the stamp of the item counts.
    EXPECT_NEAR(utc.LastModificationTime, InZone("UTC", 2009, 10, 20, 8, 0), 1e-6);

    const TAppointmentItem& allDay = items[2];
    EXPECT_TRUE(allDay.AllDayEvent);
    EXPECT_EQ(allDay.Start, D(2009, 11, 10));
    // The all-day event's exclusive DTEND date is kept unchanged as its End.
    EXPECT_EQ(allDay.End, D(2009, 11, 12));
}

TEST_F(ICalFileTest, SavingOneItemKeepsEverythingElseOfTheFile)
{
    auto cal = renamedEvening("Elternabend 4b");
    const TAppointmentItem item = lookup(*cal, "utc-1@anderer");
    cal->Flush();

    const QByteArray text = unfolded();
    for (const char* kept :
         {"X-WR-CALNAME:Schule", "TZID:Europe/Berlin", "X-MOZ-GENERATION:3", "LOCATION:Raum 12",
          "X-MICROSOFT-CDO-BUSYSTATUS:BUSY", "RECURRENCE-ID;TZID=Europe/Berlin:20091123T140000", "BEGIN:VTODO",
          "SUMMARY:Hefte korrigieren", "SUMMARY:Elternabend 4b", "DTSTART;VALUE=DATE:20091110"})
        EXPECT_TRUE(text.contains(kept)) << kept;
    // The series, its changed occurrence, the evening and the all-day event, with none lost or
    // duplicated.
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 4);

    auto again = open(false);
    const TAppointmentItem read = lookup(*again, "utc-1@anderer");
    EXPECT_EQ(read.Subject, "Elternabend 4b");
    EXPECT_NEAR(read.Start, item.Start, 1e-6);
    EXPECT_NEAR(read.End, item.End, 1e-6);
    EXPECT_EQ(read.Body, item.Body);
    // The saved item carries the clock's time as its modification time.
    EXPECT_NEAR(read.LastModificationTime, now, 1e-6);
    EXPECT_EQ(lookup(*again, "serie-1@anderer").RecurrencePattern()->Exceptions.size(), 3u);
}

TEST_F(ICalFileTest, ANewSeriesIsWrittenWithItsRuleDeletedDaysReminderAndStampAndReadBackAlike)
{
    auto cal = open();
    TAppointmentItem item = cal->CreateItem();
    item.Subject = "Mathematik 4b";
    item.Body = "Bruchrechnen";
    item.ReminderSet = true;
    item.ReminderMinutesBeforeStart = 90;
    // Started on a Sunday, so the first real occurrence is the Monday after.
    TRecurrencePattern& p = item.GetRecurrencePattern();
    p.RecurrenceType = rcWeekly;
    p.DayOfWeekMask = (1 << 1) | (1 << 4);
    p.Interval = 2;
    p.StartTime = D(2009, 11, 1) + H(8);
    p.EndTime = D(2009, 11, 1) + H(8.75);
    p.PatternStartDate = D(2009, 11, 1);
    p.NoEndDate = false;
    p.PatternEndDate = D(2010, 2, 28);
    ASSERT_TRUE(item.DeleteOccurrence(D(2009, 11, 5) + H(8)));
    // Only days that are occurrences can be deleted. The 5th is a Thursday of the series, but a
    // Tuesday never is.
    EXPECT_FALSE(item.DeleteOccurrence(D(2009, 11, 10) + H(8))) << "a Tuesday is no occurrence";
    cal->Save(item);
    EXPECT_FALSE(item.EntryID.isEmpty());
    EXPECT_NEAR(item.LastModificationTime, now, 1e-6);
    cal->Flush();

    // Local times with the local zone and its VTIMEZONE; the rule's end in UTC.
    const QByteArray text = unfolded();
    EXPECT_TRUE(text.contains("BEGIN:VTIMEZONE\r\nTZID:Europe/Vienna\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("DTSTART;TZID=Europe/Vienna:20091102T080000\r\n"));
    EXPECT_TRUE(text.contains("DTEND;TZID=Europe/Vienna:20091102T084500\r\n"));
    // UNTIL is the last second of the pattern's end day in local time. Vienna is one hour ahead of
    // UTC in winter, so 23:59:59 is written as 225959Z.
    EXPECT_TRUE(text.contains("RRULE:FREQ=WEEKLY;UNTIL=20100228T225959Z;INTERVAL=2;BYDAY=MO,TH;WKST=SU\r\n"));
    EXPECT_TRUE(text.contains("EXDATE;TZID=Europe/Vienna:20091105T080000\r\n"));
    // A reminder of 90 minutes is written as a trigger of one hour and thirty minutes before the
    // start.
    EXPECT_TRUE(text.contains("TRIGGER:-PT1H30M\r\n"));
    EXPECT_TRUE(
        text.contains("LAST-MODIFIED:" + DateTimeToQDateTime(now).toUTC().toString("yyyyMMddThhmmssZ").toLatin1()));
    // No file whose name begins with "Kalender.ics." may be left behind after the write.
    EXPECT_FALSE(QDir(Dir()).entryList(QDir::Files).join(' ').contains("Kalender.ics.")) << "no temporary file left";

    auto again = open(false);
    const TAppointmentItem read = lookup(*again, item.EntryID);
    ASSERT_TRUE(read.IsRecurring());
    const TRecurrencePattern& r = *read.RecurrencePattern();
    EXPECT_EQ(r.RecurrenceType, rcWeekly);
    EXPECT_EQ(r.DayOfWeekMask, p.DayOfWeekMask);
    EXPECT_EQ(r.Interval, 2);
    EXPECT_EQ(r.PatternEndDate, D(2010, 2, 28));
    EXPECT_EQ(read.Start, D(2009, 11, 2) + H(8));
    ASSERT_EQ(r.Exceptions.size(), 1u);
    EXPECT_EQ(Trunc(r.Exceptions[0].OriginalDate), Trunc(D(2009, 11, 5)));
    EXPECT_EQ(read.ReminderMinutesBeforeStart, 90);
    EXPECT_EQ(read.Body, "Bruchrechnen");
    // The same days in both: the pattern as saved and as read.
    for (TDateTime d = D(2009, 11, 1); d < D(2010, 3, 7); d += 1)
        EXPECT_EQ(r.OccursOnDay(d), p.OccursOnDay(d)) << DateToStr(d).toStdString();
}

struct RuleCase {
    const char* rule;  // as written
    // type is one of the recurrence constants. mask uses Sunday as bit 0, and an instance of 1
    // means the first such weekday of the month.
    int type;          // as read
    int mask, dayOfMonth, month, instance;
};

TEST_F(ICalFileTest, EveryKindOfPatternIsWrittenAsItsRuleAndReadBackUnchanged)
{
    // Tuesday 3 November 2009 (the first Tuesday), 10:00.
    // libical writes the parts of a rule in its own order.
    const RuleCase cases[] = {
        {"FREQ=DAILY", rcDaily, 0, 0, 0, 0},
        {"FREQ=WEEKLY;BYDAY=TU,FR", rcWeekly, (1 << 2) | (1 << 5), 0, 0, 0},
        {"FREQ=MONTHLY;BYMONTHDAY=3", rcMonthly, 0, 3, 0, 0},
        {"FREQ=MONTHLY;BYDAY=1TU", rcMonthNth, 1 << 2, 0, 0, 1},
        {"FREQ=MONTHLY;BYDAY=-1TU", rcMonthNth, 1 << 2, 0, 0, kLastInstance},
        {"FREQ=YEARLY;BYMONTHDAY=3;BYMONTH=11", rcYearly, 0, 3, 11, 0},
        {"FREQ=YEARLY;BYDAY=1TU;BYMONTH=11", rcYearNth, 1 << 2, 0, 11, 1},
    };
    auto cal = open();
    for (const RuleCase& c : cases) {
        TAppointmentItem item;
        item.Subject = c.rule;
        TRecurrencePattern& p = item.GetRecurrencePattern();
        p.RecurrenceType = c.type;
        p.DayOfWeekMask = c.mask;
        p.DayOfMonth = c.dayOfMonth;
        p.MonthOfYear = c.month;
        p.Instance = c.instance;
        p.StartTime = D(2009, 11, 3) + H(10);
        p.EndTime = p.StartTime + H(1);
        p.PatternStartDate = D(2009, 11, 3);
        // Each case is a new item saved and flushed into the same file. It is then looked up
        // through a fresh calendar.
        cal->Save(item);
        cal->Flush();
        EXPECT_TRUE(unfolded().contains(QByteArray("RRULE:") + c.rule + "\r\n")) << c.rule;
        auto again = open(false);
        const TAppointmentItem read = lookup(*again, item.EntryID);
        ASSERT_TRUE(read.IsRecurring()) << c.rule << " " << read.Unsupported.toStdString();
        const TRecurrencePattern& r = *read.RecurrencePattern();
        EXPECT_EQ(r.RecurrenceType, c.type) << c.rule;
        // A daily rule carries no weekdays, so its mask reads back as 0.
        EXPECT_EQ(r.DayOfWeekMask, c.type == rcDaily ? 0 : c.mask) << c.rule;
        EXPECT_EQ(r.DayOfMonth, c.dayOfMonth) << c.rule;
        EXPECT_EQ(r.MonthOfYear, c.month) << c.rule;
        EXPECT_EQ(r.Instance, c.instance) << c.rule;
        // None of the rules written has an UNTIL or a COUNT, so each reads back without an end.
        EXPECT_TRUE(r.NoEndDate) << c.rule;
    }
}

// Rules read from a file: what the pattern holds, a COUNT as its end date,
// and the rules that are not approximated.
TEST_F(ICalFileTest, RulesThePatternCannotHoldAreMarkedAndNeverWrittenOrDeleted)
{
    struct Case {
        const char* rule;
        bool supported;
    };
    const Case cases[] = {
        {"FREQ=WEEKLY;COUNT=3;BYDAY=MO", true},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", true},
        {"FREQ=MONTHLY;BYDAY=1MO", true},
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2", false},
        {"FREQ=MONTHLY;BYMONTHDAY=2,16", false},
        {"FREQ=HOURLY;INTERVAL=2", false},
        {"FREQ=MONTHLY;BYDAY=5MO", false},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;WKST=MO", true},
        // Started on a Friday: the Monday counts in the Friday's week.
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;WKST=MO;X-START=FR", false},
    };
    for (const Case& c : cases) {
        QByteArray rule = c.rule;
        // X-START=FR exists only in this table. It picks a Friday start and is removed before the
        // rule is written to the file.
        const bool friday = rule.contains(";X-START=FR");
        rule.replace(";X-START=FR", "");
        writeFile(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//DE\r\nBEGIN:VEVENT\r\nUID:r\r\n"
            "DTSTAMP:20091001T000000Z\r\nDTSTART:" +
            QByteArray(friday ? "20091106" : "20091102") + "T100000\r\nDTEND:" + (friday ? "20091106" : "20091102") +
            "T110000\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        auto cal = open(false);
        TAppointmentItem item = lookup(*cal, "r");
        EXPECT_EQ(item.Unsupported.isEmpty(), c.supported) << c.rule << ": " << item.Unsupported.toStdString();
        if (c.supported)
            continue;
        // The mark begins with the rule's FREQ part, for example "FREQ=HOURLY" for the hourly
        // rule.
        EXPECT_TRUE(item.Unsupported.startsWith(rule.left(rule.indexOf(';'))))
            << "names the rule: " << item.Unsupported.toStdString();
        const QByteArray before = fileText();
        EXPECT_THROW(cal->Save(item), Exception);
        EXPECT_THROW(cal->Delete(item), Exception);
        // The refused Save and Delete must leave the file byte for byte as it was.
        EXPECT_EQ(fileText(), before) << c.rule;
    }
    writeFile(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//DE\r\nBEGIN:VEVENT\r\nUID:c\r\n"
        "DTSTART:20091102T100000\r\nRRULE:FREQ=WEEKLY;COUNT=3;BYDAY=MO\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20091102T100000\r\nRDATE:20091225T100000\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n");
    auto cal = open(false);
    const TAppointmentItem counted = lookup(*cal, "c");
    EXPECT_FALSE(counted.RecurrencePattern()->NoEndDate);
    // Three weekly Mondays from the start end two weeks later, so COUNT=3 becomes an end date on
    // the third Monday.
    EXPECT_EQ(counted.RecurrencePattern()->PatternEndDate, D(2009, 11, 16));
    EXPECT_TRUE(lookup(*cal, "d").Unsupported.contains("RDATE"));
    // The search day lies after both items' last days, yet both series are returned.
    EXPECT_EQ(cal->Find(D(2010, 1, 1)).size(), 2u) << "series are found whatever their end";
}

// Only a file without any calendar is refused; an item whose start cannot
// be read is an item of its own that says why, never written or deleted,
// and the file's other items arrive.
TEST_F(ICalFileTest, AFileWithoutACalendarIsRefusedWithItsNameAndABrokenItemIsPassedOverAlone)
{
    writeFile("Das ist kein Kalender.\r\n");
    try {
        open(false);
        FAIL() << "no calendar accepted";
    } catch (const Exception& e) {
        // The message names the file by its full path.
        EXPECT_EQ(e.Message, "Die Datei \"" + Path("Kalender.ics") + "\" ist keine gültige iCalendar-Datei.");
    }
    writeFile(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:kaputt-1\r\nDTSTART:2009-11-02 10:00\r\n"
        "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:gut-1\r\nDTSTART:20091102T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    auto cal = open(false);
    const TAppointmentItem broken = lookup(*cal, "kaputt-1");
    EXPECT_EQ(broken.Unsupported, "nicht lesbar: DTSTART");
    // Save takes a non-const item, hence the cast. It must throw because the item is marked as not
    // readable.
    EXPECT_THROW(cal->Save(const_cast<TAppointmentItem&>(broken)), Exception);
    EXPECT_THROW(cal->Delete(broken), Exception);
    EXPECT_TRUE(lookup(*cal, "gut-1").Unsupported.isEmpty());
}

// An item whose END is missing ends where the calendar ends or the next item
// begins: the calendar keeps its END and its other items, and a new item is
// written inside the calendar, where the next read finds it again.
TEST_F(ICalFileTest, AnItemWithoutItsEndIsPassedOverAndNewItemsStayInsideTheCalendar)
{
    const QByteArray cases[] = {
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20091102T100000\r\nEND:VCALENDAR\r\n",
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20091102T100000\r\n"
        "BEGIN:VEVENT\r\nUID:gut-1\r\nDTSTART:20091103T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
    };
    for (const QByteArray& original : cases) {
        writeFile(original);
        auto cal = open(false);
        EXPECT_EQ(lookup(*cal, "x").Unsupported, "nicht lesbar: unvollständig (END fehlt)") << original.constData();
        TAppointmentItem item;
        item.Subject = "Neu";
        item.Start = D(2009, 11, 20) + H(8);
        item.End = D(2009, 11, 20) + H(9);
        cal->Save(item);
        cal->Flush();
        const QByteArray text = unfolded();
        // The new item is written before the calendar's END. The broken item's lines stay as they
        // were.
        EXPECT_TRUE(text.endsWith("END:VEVENT\r\nEND:VCALENDAR\r\n")) << text.constData();
        EXPECT_EQ(text.count("END:VCALENDAR"), 1) << text.constData();
        EXPECT_TRUE(text.contains("UID:x\r\nDTSTART:20091102T100000\r\n")) << text.constData();
        EXPECT_LT(text.indexOf("UID:x"), text.indexOf("SUMMARY:Neu")) << text.constData();

        cal = open(false);
        EXPECT_EQ(lookup(*cal, item.EntryID).Subject, "Neu") << original.constData();
        // The item without its END is still read as broken after the rewrite, so the new item did
        // not change how it is read.
        EXPECT_FALSE(lookup(*cal, "x").Unsupported.isEmpty());
        if (original.contains("gut-1")) {
            EXPECT_TRUE(lookup(*cal, "gut-1").Unsupported.isEmpty());
        }
    }
}

// An id kept as libical reads it (its escapes undone) finds the item the
// file spells with them, under the file's spelling; a deleted one is gone.
TEST_F(ICalFileTest, AnIdKeptWithoutItsEscapesFindsItsItem)
{
    writeFile(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\\,b@web\r\nSUMMARY:Eins\r\n"
        "DTSTART:20091104T100000\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:c\\;d@web\r\nSUMMARY:Zwei\r\n"
        "DTSTART:20091105T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    auto cal = open(false);
    const std::pair<const char*, const char*> ids[] = {{"a,b@web", "a\\,b@web"}, {"c;d@web", "c\\;d@web"}};
    for (const auto& [kept, spelled] : ids)
        EXPECT_EQ(lookup(*cal, kept).EntryID, spelled) << kept;
    cal->Delete(lookup(*cal, "a,b@web"));
    TAppointmentItem none;
    QString error;
    EXPECT_EQ(cal->GetItemFromID("a,b@web", cal->StoreID(), none, error), TLookupResult::NotFound);
}

TEST_F(ICalFileTest, AMissingFileIsMadeOnlyWhenAskedAndWrittenAtTheFirstSave)
{
    // Without permission to create, a missing file is an error.
    EXPECT_THROW(open(false), Exception);
    auto cal = open(true);
    EXPECT_FALSE(cal->Existed());
    EXPECT_FALSE(QFile::exists(Path("Kalender.ics")));
    // A calendar created empty finds nothing from day 0 on.
    EXPECT_TRUE(cal->Find(0).empty());
    TAppointmentItem item;
    item.Subject = "Ausflug";
    item.AllDayEvent = true;
    item.Start = D(2009, 11, 20);
    item.End = D(2009, 11, 21);
    cal->Save(item);
    EXPECT_FALSE(QFile::exists(Path("Kalender.ics"))) << "staged until the flush";
    cal->Flush();
    const QByteArray text = unfolded();
    EXPECT_TRUE(text.startsWith("BEGIN:VCALENDAR\r\n"));
    // An all-day item is written with plain dates, not times.
    EXPECT_TRUE(text.contains("DTSTART;VALUE=DATE:20091120\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("DTEND;VALUE=DATE:20091121\r\n"));
    QString error;
    TAppointmentItem none;
    EXPECT_EQ(cal->GetItemFromID("fehlt", cal->StoreID(), none, error), TLookupResult::NotFound);
    // An id asked of another store is a failure, not a missing item.
    EXPECT_EQ(cal->GetItemFromID(item.EntryID, "anderer", none, error), TLookupResult::Failed);
    cal->Delete(item);
    EXPECT_EQ(cal->GetItemFromID(item.EntryID, cal->StoreID(), none, error), TLookupResult::NotFound);
    cal->Flush();
    EXPECT_FALSE(fileText().contains("Ausflug"));
}

TEST_F(ICalFileTest, AFileThatCannotBeWrittenSaysSoAndLeavesNothingBehind)
{
    writeFile(kForeign);
    auto cal = open(false);
    TAppointmentItem item = lookup(*cal, "utc-1@anderer");
    item.Subject = "Geändert";
    // The folder is gone and a file has its name: nothing can be written there.
    ASSERT_TRUE(QDir(Dir()).rename("Kalender.ics", "Kalender.alt"));
    ASSERT_TRUE(QDir().mkpath(Path("Kalender.ics")));
    cal->Save(item);
    try {
        cal->Flush();
        FAIL() << "a failed write reported as done";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message.startsWith("Die Kalenderdatei \"" + Path("Kalender.ics") + "\" kann nicht geschrieben werden"))
            << e.Message.toStdString();
    }
    // Only the moved file remains among the files: the failed write left no other file behind.
    EXPECT_EQ(QDir(Dir()).entryList(QDir::Files), QStringList{"Kalender.alt"});
}

// The file as other programs write it: UTF-16 or UTF-8 with their byte
// order marks, line ends of LF or CR alone, folded lines: read alike.
TEST_F(ICalFileTest, EncodingsAndLineEndsOfOtherProgramsAreReadAlike)
{
    const QString text = QStringLiteral(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//DE\r\nBEGIN:VEVENT\r\nUID:u-1\r\n"
        "SUMMARY:Größen ändern\r\nDESCRIPTION:Eine lange Beschreibung\\, die ein Programm nach fünfundsiebzig Zeic\r\n"
        " hen umbricht\r\nDTSTART:20091104T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Each variant holds the same calendar, and the DESCRIPTION is folded in the middle of a word.
    const std::pair<const char*, QByteArray> files[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 mit BOM", "\xEF\xBB\xBF" + text.toUtf8()},
        {"LF", text.toUtf8().replace("\r\n", "\n")},
        {"CR", text.toUtf8().replace("\r\n", "\r")},
        {"UTF-16LE", Utf16WithMark(text, false)},
        {"UTF-16BE", Utf16WithMark(text, true)},
    };
    for (const auto& [what, data] : files) {
        writeFile(data);
        auto cal = open(false);
        const TAppointmentItem item = lookup(*cal, "u-1");
        EXPECT_EQ(item.Subject, "Größen ändern") << what;
        // The folded line is joined without its leading space, so the split word reads whole
        // again.
        EXPECT_EQ(item.Body, "Eine lange Beschreibung, die ein Programm nach fünfundsiebzig Zeichen umbricht") << what;
        EXPECT_NEAR(item.Start, D(2009, 11, 4) + H(10), 1e-6) << what;
    }
}

// A VTIMEZONE whose rules change more often than yearly is no zone rule:
// the system's zone of its name is used, and its times are not expanded.
TEST_F(ICalFileTest, AZoneRuleMoreOftenThanYearlyGivesWayToTheSystemZone)
{
    writeFile(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//DE\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=HOURLY;INTERVAL=2\r\nTZOFFSETFROM:+0100\r\n"
        "TZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\nDTSTART:19700101T010000\r\n"
        "RRULE:FREQ=HOURLY;INTERVAL=2\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:z-1\r\nDTSTART;TZID=Europe/Berlin:20250701T140000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    auto cal = open(false);
    // The file's hourly rules are set aside, and the system zone of the same name gives the time.
    EXPECT_NEAR(lookup(*cal, "z-1").Start, InZone("Europe/Berlin", 2025, 7, 1, 14, 0), 1e-6);
    // Setting the zone aside is reported through the calendar's log, not as an error.
    EXPECT_TRUE(cal->TakeLog().contains("Zeitzone Europe/Berlin: Regeln nicht verwendbar"));
}

// A zone nobody knows (no VTIMEZONE, no system zone of the name) is read as
// the local wall clock, for every item that names it; one whose VTIMEZONE
// cannot be used, and that no system zone stands in for, is not read.
TEST_F(ICalFileTest, ZonesNobodyKnowsAreTheWallClockAndUnusableOnesAreNamed)
{
    writeFile(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//DE\r\nBEGIN:VTIMEZONE\r\nTZID:Kaputt\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=DAILY\r\nTZOFFSETFROM:+0100\r\n"
        "TZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:m-1\r\nDTSTART;TZID=Mars/Olympus:20091104T100000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:m-2\r\nDTSTART;TZID=Mars/Olympus:20091105T100000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:k-1\r\nDTSTART;TZID=Kaputt:20091106T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    auto cal = open(false);
    for (const auto& [id, day] : {std::pair{"m-1", 4}, std::pair{"m-2", 5}}) {
        const TAppointmentItem item = lookup(*cal, id);
        EXPECT_TRUE(item.Unsupported.isEmpty()) << id << ": " << item.Unsupported.toStdString();
        // An unknown zone name is read as the local wall clock: 10:00 in the file is 10:00 local.
        EXPECT_NEAR(item.Start, D(2009, 11, day) + H(10), 1e-6) << id;
    }
    // A zone whose VTIMEZONE cannot be used and for which no system zone exists leaves its item
    // unread, and the mark names the zone.
    EXPECT_EQ(lookup(*cal, "k-1").Unsupported, "Zeitzone Kaputt nicht lesbar");
}

// What another program wrote into the file while it was open is not
// overwritten: the flush refuses and the file stays as that program left it.
TEST_F(ICalFileTest, AFileAnotherProgramChangedMeanwhileIsNotOverwritten)
{
    auto cal = renamedEvening("Elternabend 4b");
    QByteArray other = kForeign;
    other.replace("SUMMARY:Wandertag", "SUMMARY:Wandertag (verschoben)");
    writeFile(other);
    try {
        cal->Flush();
        FAIL() << "the other program's change overwritten";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Die Kalenderdatei \"" + Path("Kalender.ics") +
                                 "\" wurde während des Abgleichs von einem anderen Programm geändert und wird nicht "
                                 "überschrieben.");
    }
    // The refused flush wrote nothing, so the file is exactly what the other program wrote.
    EXPECT_EQ(fileText(), other);
}

TEST_F(ICalFileTest, TheMemoryCalendarStampsSavesAndTellsNotFoundFromFailure)
{
    TMemoryCalendar cal(clock);
    // A memory calendar must be connected before it can be searched.
    EXPECT_THROW(cal.Find(0), Exception) << "not connected";
    cal.Connect(false);
    TAppointmentItem item;
    item.Subject = "Sprechstunde";
    item.Start = D(2009, 11, 3) + H(10);
    item.End = item.Start + H(1);
    cal.Save(item);
    EXPECT_EQ(item.LastModificationTime, now);
    // An item that ends exactly at the given time is not found. Half an hour before its end it is.
    EXPECT_EQ(cal.Find(item.End).size(), 0u);
    EXPECT_EQ(cal.Find(item.End - H(0.5)).size(), 1u);
    // While this hook is set, lookups fail with its message. Once it is cleared, a deleted item is
    // reported as not found rather than as a failure.
    cal.LookupError = [](const QString&) { return QStringLiteral("Zeitüberschreitung"); };
    TAppointmentItem found;
    QString error;
    EXPECT_EQ(cal.GetItemFromID(item.EntryID, cal.StoreID(), found, error), TLookupResult::Failed);
    EXPECT_EQ(error, "Zeitüberschreitung");
    cal.LookupError = nullptr;
    cal.Delete(item);
    EXPECT_EQ(cal.GetItemFromID(item.EntryID, cal.StoreID(), found, error), TLookupResult::NotFound);
}

}  // namespace
