/*
 * Exchanges appointments between the local Termine table and a calendar file in iCalendar format.
 * The fixture clears dmSync->Service, and the checks on FileText show that each Run then reads and
 * writes the file named by TdmSync::CalendarFileName. FileText unfolds that file for text
 * searches. InCalendarProgram opens a second TICalFileCalendar on the same file to act as another
 * calendar program, and Lookup finds an item there by subject. The tests cover round trips across
 * restarts, the written recurrence rules read back by libical's own iterator, and a file written
 * elsewhere whose foreign properties must survive rewriting.
 */
#include "platform/ICalFile.h"
#include "platform/Registry.h"
#include "sync/SyncFixture.h"

#include <QFile>
#include <libical/ical.h>
#include <set>

namespace {

using cal::D;
using cal::H;

class ICalExchangeTest : public SyncTest {
protected:
    // The clearing comes after the base setup so the base setup cannot overwrite it; RestartOnFile
    // repeats the same step after each Restart.
    void SetUp() override
    {
        SyncTest::SetUp();
        dmSync->Service = nullptr;
    }
    void RestartOnFile()
    {
        Restart();
        dmSync->Service = nullptr;
    }
    QString File() const { return TdmSync::CalendarFileName(); }
    // iCalendar folds long lines by breaking them with CRLF followed by one space, so removing
    // every "\r\n " joins them again and a whole property such as a long RRULE can be searched; a
    // failed open is reported as a test failure and yields an empty array.
    QByteArray FileText()
    {
        QFile f(File());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().replace("\r\n ", "");
    }
    // The calendar program changes the file: its own reader and writer.
    template <class Change>
    void InCalendarProgram(Change change)
    {
        // The second reader gets the fixture's Jetzt as its clock, and Connect, the change and
        // Flush run in this order before it goes out of scope, so the file on disk already holds
        // the change when the next Run reads it.
        TICalFileCalendar other(File(), [this] { return Jetzt(); });
        other.Connect(false);
        change(other);
        other.Flush();
    }
    // Searches every item Find(0) returns for an exact subject; when none matches, the test is
    // marked failed with the subject as message and a default item is returned, so the caller's
    // later steps work on an empty item.
    static TAppointmentItem Lookup(TCalendarService& cal, const QString& subject)
    {
        for (const TAppointmentItem& item : cal.Find(0))
            if (item.Subject == subject)
                return item;
        ADD_FAILURE() << subject.toStdString();
        return {};
    }
};

TEST_F(ICalExchangeTest, AppointmentsGoBothWaysThroughTheFileAcrossRestarts)
{
    // Three kinds go out: a single appointment, a weekly series with mask 1 << 1 (bit 1 is Monday,
    // Sunday being bit 0), written as BYDAY=MO, and an all-day box.
    Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Elternsprechtag");
    auto serie = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), 1 << 1, "Mathematik 4b");
    Store(*serie);
    auto aufgabe = cal::Box(D(2009, 11, 6) + H(8), D(2009, 11, 6) + H(8.5), "Hefte einsammeln");
    // NoTime turns the box into an all-day item written as DATE values whose end is the next day:
    // 2009-11-06 gives DTSTART 20091106 and DTEND 20091107, checked below.
    aufgabe->NoTime = true;
    Store(*aufgabe);
    Run();
    const QByteArray text = FileText();
    EXPECT_TRUE(text.contains("SUMMARY:Elternsprechtag"));
    EXPECT_TRUE(text.contains("RRULE:FREQ=WEEKLY;BYDAY=MO"));
    EXPECT_TRUE(text.contains("DTSTART;VALUE=DATE:20091106\r\nDTEND;VALUE=DATE:20091107"));
    // Kept to check that the restart restores the time of the last run.
    const TDateTime lastRun = LastSyncTime;

    RestartOnFile();
    EXPECT_EQ(DateTimeToStr(LastSyncTime), DateTimeToStr(lastRun));
    Later();
    // Both sides change before the same Run: the other program moves Elternsprechtag from 10:00 to
    // 11:00 and adds the all-day Wandertag from the 12th to the 13th, while the local side renames
    // the series.
    InCalendarProgram([](TCalendarService& c) {
        TAppointmentItem item = Lookup(c, "Elternsprechtag");
        item.Start += H(1);
        item.End += H(1);
        c.Save(item);
        TAppointmentItem neu;
        neu.Subject = "Wandertag";
        neu.AllDayEvent = true;
        neu.Start = D(2009, 11, 12);
        neu.End = D(2009, 11, 13);
        c.Save(neu);
    });
    auto mathe = Row(TIDOf("Mathematik 4b"));
    mathe->Lines = QStringList{"Mathematik 4b (neu)"};
    Store(*mathe);
    Run();

    // 10:00 plus the hour added in the file gives 11:00 on 2009-11-04.
    EXPECT_NEAR(Field(TIDOf("Elternsprechtag"), "Beginn").toDouble(), D(2009, 11, 4) + H(11), 1e-6);
    const auto wandertag = Row(TIDOf("Wandertag"));
    EXPECT_TRUE(wandertag->NoTime);
    EXPECT_TRUE(wandertag->OccursOn(D(2009, 11, 12)));
    // The file's end date is exclusive, so 12 to 13 November covers the 12th alone.
    EXPECT_FALSE(wandertag->OccursOn(D(2009, 11, 13))) << "an all-day item shows on its day only";
    EXPECT_TRUE(FileText().contains("SUMMARY:Mathematik 4b (neu)"));

    // With nothing changed after a restart, two runs must leave the row count and the file's bytes
    // as they were; the second run would show any change the first one caused.
    RestartOnFile();
    const int rows = Count("SELECT COUNT(*) FROM Termine");
    const QByteArray before = FileText();
    Run();
    Run();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), rows) << "nothing doubled";
    EXPECT_EQ(FileText(), before) << "nothing written";
}

// The file read by libical's own recurrence iterator shows every series on
// the days the calendar shows it, over two years.
TEST_F(ICalExchangeTest, AnIndependentReaderOfTheFileFindsTheSameDaysAsTheCalendar)
{
    // text is both subject and lookup key; type, on and freq go to RepeatType, RepeatOn and
    // RepeatFreq, and an end of 0 means no end date, which the local side below treats as
    // unbounded through its RepeatEndDate < 1 test.
    struct Case {
        const char* text;
        int type, on;
        TDateTime start, end;
        int freq;
    };
    // For monthly series by weekday, on is seven per week plus the weekday counted from Sunday as
    // 0, with 28 for the last week: 10 = 7 + 3 is the second Wednesday, 31 = 28 + 3 the last
    // Wednesday, 28 = 28 + 0 the last Sunday. The weekly cases use one bit per weekday.
    const Case cases[] = {
        {"täglich", rtDaily, 0, D(2009, 11, 2), D(2010, 3, 31), 1},
        {"Mo Do alle 2 Wochen ab So", rtWeekly, (1 << 1) | (1 << 4), D(2009, 11, 1), 0, 2},
        {"Di Fr", rtWeekly, (1 << 2) | (1 << 5), D(2009, 11, 3), D(2010, 12, 31), 1},
        {"2. Mittwoch", rtMonthlyByWeekday, 10, D(2009, 11, 11), 0, 1},
        {"Letzter Mittwoch", rtMonthlyByWeekday, 31, D(2009, 11, 25), 0, 1},
        {"Letzter Sonntag ab Monatsanfang", rtMonthlyByWeekday, 28, D(2009, 11, 2), 0, 1},
        {"am 31.", rtMonthlyByDate, 0, D(2009, 12, 31), 0, 1},
        {"jährlich", rtYearly, 0, D(2009, 11, 4), 0, 1},
        {"1. Montag im Dezember", rtYearlyByWeekday, 1, D(2009, 12, 7), 0, 1},
    };
    for (const Case& c : cases) {
        auto t = cal::Box(c.start + H(9), c.start + H(10), c.text);
        t->Flags = tfDescription | tfSerie;
        t->RepeatType = c.type;
        t->RepeatOn = c.on;
        t->RepeatFreq = c.freq;
        t->RepeatEndDate = c.end;
        // Each series gets one exception 35 days after its start, e.g. 2009-11-02 + 35 =
        // 2009-12-07 for the daily case, so the EXDATE lines take part in the comparison.
        t->AddException(c.start + 35);
        Store(*t);
    }
    Run();

    icalcomponent* file = icalparser_parse_string(FileText().constData());
    ASSERT_NE(file, nullptr);
    const TDateTime from = D(2009, 11, 1), to = D(2011, 11, 1);
    int checked = 0;
    for (icalcomponent* e = icalcomponent_get_first_component(file, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(file, ICAL_VEVENT_COMPONENT)) {
        const QString summary = QString::fromUtf8(icalcomponent_get_summary(e));
        // excluded holds the EXDATE days and read holds the days the iterator yields minus those;
        // both are day numbers from Trunc, so they compare with the local days.
        std::set<int> excluded, read;
        for (icalproperty* x = icalcomponent_get_first_property(e, ICAL_EXDATE_PROPERTY); x;
             x = icalcomponent_get_next_property(e, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype t = icalproperty_get_exdate(x);
            excluded.insert(Trunc(EncodeDate(t.year, t.month, t.day)));
        }
        const icaltimetype dtstart = icalcomponent_get_dtstart(e);
        icalproperty* rrule = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY);
        ASSERT_NE(rrule, nullptr) << summary.toStdString();
        icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), dtstart);
        // A series without an end never yields a null time, so the loop ends at the first day on
        // or past to, 2011-11-01; no lower bound is needed because every case starts on or after
        // from.
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
            const int day = Trunc(EncodeDate(t.year, t.month, t.day));
            if (day >= to)
                break;
            if (!excluded.count(day))
                read.insert(day);
        }
        icalrecur_iterator_free(it);
        const auto local = Row(TIDOf(summary));
        std::set<int> shown;
        // The local days come from OccursOn over the same two years, with the end date applied
        // here as an inclusive limit and skipped when RepeatEndDate is below 1.
        for (int d = Trunc(from); d < Trunc(to); ++d)
            if (local->OccursOn(d) && (local->RepeatEndDate < 1 || d <= Trunc(local->RepeatEndDate)))
                shown.insert(d);
        EXPECT_EQ(read, shown) << summary.toStdString();
        // A series absent from both sides would give two equal empty sets, so each must show at
        // least one day.
        EXPECT_FALSE(shown.empty()) << summary.toStdString();
        ++checked;
    }
    icalcomponent_free(file);
    // Ties the VEVENTs found to the nine cases, so a series missing from the file fails here; the
    // ASSERT on RRULE inside the loop ends the test at the first event without a rule.
    EXPECT_EQ(checked, static_cast<int>(std::size(cases)));
}

// As a calendar program of a desktop writes its file.
const char kForeign[] =
    "BEGIN:VCALENDAR\r\nPRODID:-//Anderer Hersteller//Kalender 1.0//DE\r\nVERSION:2.0\r\nX-WR-CALNAME:Schule\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:serie-1@anderer\r\nDTSTAMP:20091020T080000Z\r\nLAST-MODIFIED:20091020T080000Z\r\n"
    "SUMMARY:Konferenz\r\nDTSTART;TZID=Europe/Berlin:20091102T140000\r\nDTEND;TZID=Europe/Berlin:20091102T153000\r\n"
    "RRULE:FREQ=WEEKLY;UNTIL=20091214T130000Z;BYDAY=MO\r\n"
    "EXDATE;TZID=Europe/Berlin:20091109T140000,20091116T140000\r\nX-MOZ-GENERATION:3\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Konferenz\r\nTRIGGER;VALUE=DURATION:-PT15M\r\nEND:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:serie-1@anderer\r\nRECURRENCE-ID;TZID=Europe/Berlin:20091123T140000\r\n"
    "DTSTAMP:20091025T090000Z\r\nLAST-MODIFIED:20091025T090000Z\r\nSUMMARY:Konferenz (Aula)\r\n"
    "DTSTART;TZID=Europe/Berlin:20091123T150000\r\nDTEND;TZID=Europe/Berlin:20091123T163000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:utc-1@anderer\r\nDTSTAMP:20091020T080000Z\r\nSUMMARY:Elternabend\r\n"
    "DTSTART:20091105T170000Z\r\nDURATION:PT2H\r\nLOCATION:Raum 12\r\nX-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:ganztags-1@anderer\r\nDTSTAMP:20091020T080000Z\r\nSUMMARY:Wandertag\r\n"
    "DTSTART;VALUE=DATE:20091110\r\nDTEND;VALUE=DATE:20091112\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:stündlich@anderer\r\nDTSTAMP:20091020T080000Z\r\nSUMMARY:Pausenaufsicht\r\n"
    "DTSTART:20091102T100000\r\nDTEND:20091102T101500\r\nRRULE:FREQ=HOURLY;COUNT=3\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

TEST_F(ICalExchangeTest, AFileOfAnotherCalendarProgramArrivesWhole)
{
    // The foreign file is in place before the first Run, so that run starts from this file alone.
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kForeign);
    f.close();
    // The hourly series is not taken over; its message, which quotes the rule, gets mrOk in
    // advance, and the log line checked below names its UID.
    dialogs->Answer("\"Pausenaufsicht\" vom 02.11.2009: FREQ=HOURLY;COUNT=3 (Wiederholung öfter als täglich)", mrOk);
    Run();

    // Konferenz repeats on Mondays from 2 November; EXDATE removes the 9th and 16th, and the
    // RECURRENCE-ID for the 23rd moves that day into an appointment of its own. UNTIL is 13:00
    // UTC, which is 14:00 in Berlin in winter (+0100), the start time of the 14 December
    // occurrence, so that day is the last.
    const auto konferenz = Row(TIDOf("Konferenz"));
    EXPECT_TRUE(konferenz->OccursOn(D(2009, 11, 2)));
    EXPECT_FALSE(konferenz->OccursOn(D(2009, 11, 9)));
    EXPECT_FALSE(konferenz->OccursOn(D(2009, 11, 23))) << "moved to the appointment of its own";
    EXPECT_TRUE(konferenz->OccursOn(D(2009, 12, 14)));
    EXPECT_EQ(Trunc(konferenz->RepeatEndDate), Trunc(D(2009, 12, 14)));
    // TRIGGER -PT15M becomes an advance of 15 in the minutes unit.
    EXPECT_EQ(Field(TIDOf("Konferenz"), "AlarmAdvanceTime").toInt(), 15);
    EXPECT_GT(TIDOf("Konferenz (Aula)"), 0);
    // The DATE values 20091110 to 20091112, with an exclusive end, cover the 10th and 11th only.
    EXPECT_TRUE(Row(TIDOf("Wandertag"))->OccursOn(D(2009, 11, 11)));
    EXPECT_FALSE(Row(TIDOf("Wandertag"))->OccursOn(D(2009, 11, 12)));
    EXPECT_EQ(TIDOf("Pausenaufsicht"), 0);
    EXPECT_TRUE(Log().join('\n').contains("Termin stündlich@anderer übergangen: FREQ=HOURLY"));
    // Four rows: Konferenz, Konferenz (Aula), Elternabend and Wandertag; the hourly series adds
    // none.
    const int rows = Count("SELECT COUNT(*) FROM Termine");
    EXPECT_EQ(rows, 4);

    // After a local rename and two runs, the rewritten file must still hold what the table has no
    // field for: the calendar name, the location, the unknown X- properties and the whole skipped
    // hourly event, and its five VEVENTs stay five.
    auto elternabend = Row(TIDOf("Elternabend"));
    elternabend->Lines = QStringList{"Elternabend 4b"};
    Store(*elternabend);
    Run();
    Run();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), rows) << "nothing doubled";
    const QByteArray text = FileText();
    for (const char* kept : {"X-WR-CALNAME:Schule", "LOCATION:Raum 12", "X-MICROSOFT-CDO-BUSYSTATUS:BUSY",
                             "X-MOZ-GENERATION:3", "RRULE:FREQ=HOURLY;COUNT=3", "SUMMARY:Elternabend 4b"})
        EXPECT_TRUE(text.contains(kept)) << kept;
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 5);
}

}  // namespace
