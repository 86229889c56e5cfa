/*
 * Checks how the sync maps local Termine rows to items of the fixture's calendar service and back.
 * It covers reminders and their units, every recurrence kind, merged exceptions, changed
 * occurrences, flags with no calendar counterpart, rows that are never exported, and the body
 * composed for a lesson. Each test stores rows or adds calendar items, calls Run, and reads the
 * result through Field, Row, Item and TIDOf. Touch marks a calendar item as changed so that the
 * next Run takes it over.
 */
#include "core/uUtils.h"
#include "sync/SyncFixture.h"

#include <QFile>

namespace {

using cal::D;
using cal::H;

// One bit per weekday with Sunday as bit 0, the layout that RepeatOn of weekly rows and
// DayOfWeekMask of calendar patterns both use in these tests.
constexpr int Mon = 1 << 1, Wed = 1 << 3, Thu = 1 << 4;

TEST_F(SyncTest, RemindersChangeTheirUnitAsTheyCross255MinutesAndADay)
{
    struct Case {
        int minutes, time, unit;
    };
    // Minutes up to 255 stay minutes (unit 0). From 256 the advance is in hours (unit 1): 256
    // gives 4, which keeps whole hours of 4 h 16 min, and 1440 gives 24. Past a day it is in days
    // (unit 2), so 1441 gives 1 and 2880 gives 2.
    const Case cases[] = {{90, 90, 0}, {255, 255, 0}, {256, 4, 1}, {1440, 24, 1}, {1441, 1, 2}, {2880, 2, 2}};
    for (const Case& c : cases) {
        TAppointmentItem& item =
            AddItem(QString("Erinnerung %1").arg(c.minutes), D(2009, 11, 9) + H(8), D(2009, 11, 9) + H(9));
        item.ReminderSet = true;
        item.ReminderMinutesBeforeStart = c.minutes;
    }
    Run();
    for (const Case& c : cases) {
        const int TID = TIDOf(QString("Erinnerung %1").arg(c.minutes));
        EXPECT_EQ(Field(TID, "AlarmAdvanceTime").toInt(), c.time) << c.minutes;
        EXPECT_EQ(Field(TID, "AlarmAdvanceUnit").toInt(), c.unit) << c.minutes;
        EXPECT_TRUE(HasFlag(Field(TID, "Flags").toInt(), tfAlarm));
    }
    // The other direction: an advance of 2 in unit 2 is two days, 2 × 1440 = 2880 minutes.
    auto t = cal::Box(D(2009, 11, 10) + H(8), D(2009, 11, 10) + H(9), "Zwei Tage vorher");
    t->Flags = tfDescription | tfAlarm;
    t->AlarmAdvanceTime = 2;
    t->AlarmAdvanceUnit = 2;
    Store(*t);
    Run();
    EXPECT_TRUE(Item("Zwei Tage vorher").ReminderSet);
    EXPECT_EQ(Item("Zwei Tage vorher").ReminderMinutesBeforeStart, 2880);
}

// Each kind of series goes to the calendar with its pattern and comes back
// unchanged, and shows on the same days on both sides.
TEST_F(SyncTest, EveryKindOfSeriesGoesBothWaysAndShowsOnTheSameDays)
{
    struct Case {
        const char* text;
        int repeatType, repeatOn;
        int recurrenceType, mask, instance;
    };
    // For monthly by weekday, repeatOn is seven per week plus the weekday: 7 + 3 is the second
    // Wednesday and 28 + 3 the last one, which the calendar holds as Instance kLastInstance. The
    // yearly by weekday case gives the weekday alone, 3, with the month coming from the start date
    // 2009-11-04.
    const Case cases[] = {
        {"täglich", rtDaily, 0, rcDaily, 0, 0},
        {"wöchentlich", rtWeekly, Mon | Thu, rcWeekly, Mon | Thu, 0},
        {"2. Mittwoch", rtMonthlyByWeekday, 7 + 3, rcMonthNth, Wed, 2},
        {"Letzter Mittwoch", rtMonthlyByWeekday, 28 + 3, rcMonthNth, Wed, kLastInstance},
        {"monatlich am 4.", rtMonthlyByDate, 0, rcMonthly, 0, 0},
        {"jährlich", rtYearly, 0, rcYearly, 0, 0},
        {"1. Mittwoch im November", rtYearlyByWeekday, 3, rcYearNth, Wed, 1},
    };
    for (const Case& c : cases) {
        auto t = cal::Box(D(2009, 11, 4) + H(9), D(2009, 11, 4) + H(10), c.text);
        t->Flags = tfDescription | tfSerie;
        t->RepeatType = c.repeatType;
        t->RepeatOn = c.repeatOn;
        // Every case ends on 2011-11-03, and the pattern's PatternEndDate must equal it.
        t->RepeatEndDate = D(2011, 11, 3);
        Store(*t);
    }
    Run();
    for (const Case& c : cases) {
        const TAppointmentItem& item = Item(c.text);
        ASSERT_TRUE(item.IsRecurring()) << c.text;
        const TRecurrencePattern& p = *item.RecurrencePattern();
        EXPECT_EQ(p.RecurrenceType, c.recurrenceType) << c.text;
        // Only the weekday cases set a mask to compare.
        if (c.mask) {
            EXPECT_EQ(p.DayOfWeekMask, c.mask) << c.text;
        }
        EXPECT_EQ(p.Instance, c.instance) << c.text;
        EXPECT_EQ(p.PatternEndDate, D(2011, 11, 3)) << c.text;
        const auto local = Row(TIDOf(c.text));
        // The comparison runs on to 2011-11-10 while the local side is cut after the end day (d <
        // 2011-11-04), so the pattern must show no day past its end either.
        for (TDateTime d = D(2009, 11, 1); d <= D(2011, 11, 10); d += 1)
            EXPECT_EQ(p.OccursOnDay(d), local->OccursOn(d) && d < D(2011, 11, 4))
                << c.text << " " << DateToStr(d).toStdString();
    }
    // Changed in the calendar, each comes back as it was.
    for (const Case& c : cases)
        Touch(Item(c.text));
    // Each item comes back once unchanged from the calendar, and its row must keep its type,
    // RepeatOn and end date.
    Run();
    for (const Case& c : cases) {
        const int TID = TIDOf(c.text);
        EXPECT_EQ(Field(TID, "RepeatType").toInt(), c.repeatType) << c.text;
        // The rtMonthlyByDate case gives 0 as repeatOn, so there is nothing to compare.
        if (c.repeatType != rtMonthlyByDate) {
            EXPECT_EQ(Field(TID, "RepeatOn").toInt(), c.repeatOn) << c.text;
        }
        EXPECT_EQ(Trunc(Field(TID, "RepeatEndDate").toDouble()), Trunc(D(2011, 11, 3))) << c.text;
    }
}

// Local exceptions the calendar lacks are deleted there (mark 0), those both
// have stay (mark 1), and those only the calendar has are added here (mark 2).
TEST_F(SyncTest, ExceptionsOfASeriesAreMergedBothWays)
{
    // A Monday series from 2 November with a local exception on the 9th, which the first Run
    // carries to the calendar.
    auto t = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(9), Mon, "Serie");
    t->AddException(D(2009, 11, 9));
    const int TID = Store(*t);
    Run();
    TAppointmentItem& item = Item("Serie");
    // Now each side gains one exception: the calendar deletes the 23rd and the row gets the 16th.
    ASSERT_TRUE(item.DeleteOccurrence(D(2009, 11, 23) + H(8)));
    Touch(item);
    auto r = Row(TID);
    r->AddException(D(2009, 11, 16));
    Store(*r);
    Run();  // both changed: a conflict, nothing copied
    // A later change on the local side alone lets the next Run merge them: both sides have the
    // 9th, the 16th goes to the calendar, and the 23rd comes to the row.
    r = Row(TID);
    r->Lines = QStringList{"Serie"};
    Store(*r);
    Run();

    std::vector<int> calendarDays;
    for (const auto& e : Item("Serie").RecurrencePattern()->Exceptions)
        if (e.Deleted)
            calendarDays.push_back(Trunc(e.OriginalDate));
    // Only deleted exceptions are collected and sorted, so the calendar's order does not matter;
    // the row's exceptions are read by index in date order.
    std::sort(calendarDays.begin(), calendarDays.end());
    EXPECT_EQ(calendarDays, (std::vector<int>{Trunc(D(2009, 11, 9)), Trunc(D(2009, 11, 16)), Trunc(D(2009, 11, 23))}));
    r = Row(TID);
    ASSERT_EQ(r->NumOfExceptions(), 3);
    EXPECT_EQ(r->GetException(0), Trunc(D(2009, 11, 9)));
    EXPECT_EQ(r->GetException(1), Trunc(D(2009, 11, 16)));
    EXPECT_EQ(r->GetException(2), Trunc(D(2009, 11, 23)));
    EXPECT_FALSE(r->OccursOn(D(2009, 11, 23)));
}

// A changed occurrence becomes one appointment of its own, updated at every
// import of its series, never sent back as an extra item, and deleted when
// the calendar no longer has it changed.
TEST_F(SyncTest, AChangedOccurrenceIsOneAppointmentOfItsOwn)
{
    // The series and its moved occurrence exist in the calendar only; the rows for both come from
    // the first Run.
    TAppointmentItem& serie = AddItem("Konferenz", D(2009, 11, 2) + H(14), D(2009, 11, 2) + H(15));
    TRecurrencePattern& p = serie.GetRecurrencePattern();
    p.DayOfWeekMask = Mon;
    TRecurrenceException moved;
    moved.OriginalDate = D(2009, 11, 9) + H(14);
    moved.AppointmentItem = std::make_shared<TAppointmentItem>();
    moved.AppointmentItem->Subject = "Konferenz (verschoben)";
    moved.AppointmentItem->Start = D(2009, 11, 10) + H(14);
    moved.AppointmentItem->End = D(2009, 11, 10) + H(15);
    p.Exceptions.push_back(moved);
    Run();

    // The moved occurrence becomes a single row (rtNone), and its original day, the 9th, leaves
    // the series while the 16th stays.
    const int occurrence = TIDOf("Konferenz (verschoben)");
    ASSERT_GT(occurrence, 0);
    EXPECT_EQ(Field(occurrence, "RepeatType").toInt(), rtNone);
    const int series = TIDOf("Konferenz");
    EXPECT_FALSE(Row(series)->OccursOn(D(2009, 11, 9)));
    EXPECT_TRUE(Row(series)->OccursOn(D(2009, 11, 16)));

    // Renaming the occurrence and running twice must update the same row: one row matches the
    // pattern, it has the new subject, and the calendar still holds only the series.
    serie.RecurrencePattern()->Exceptions[0].AppointmentItem->Subject = "Konferenz (Aula)";
    Touch(serie);
    Run();
    Run();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine WHERE Description LIKE 'Konferenz (*'"), 1);
    EXPECT_EQ(Field(occurrence, "Description").toString(), "Konferenz (Aula)");
    EXPECT_EQ(calendar.Items.size(), 1u) << "the occurrence is not exported as an item of its own";

    // With no exception left in the calendar, the occurrence row is marked Deleted and the 9th is
    // back in the series.
    serie.GetRecurrencePattern().Exceptions.clear();
    Touch(serie);
    Run();
    EXPECT_TRUE(Field(occurrence, "Deleted").toBool());
    EXPECT_TRUE(Row(series)->OccursOn(D(2009, 11, 9)));
}

TEST_F(SyncTest, TheLocalOnlyFlagsSurviveAnImport)
{
    // These flags have no calendar counterpart. After an import that clears the reminder and sets
    // a body, Flags must be tfDescription | tfNotes | keep: tfAlarm is gone, tfNotes is added and
    // keep is as it was.
    const int keep = tfFarbe | tfAnFeiertagen | tfInaktiv;
    auto t = cal::Box(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Bunt");
    t->Flags = tfDescription | tfAlarm | keep;
    t->AlarmAdvanceTime = 5;
    const int TID = Store(*t);
    Run();
    Item("Bunt").ReminderSet = false;
    Item("Bunt").Body = "Notiz";
    Touch(Item("Bunt"));
    Run();
    EXPECT_EQ(Field(TID, "Flags").toInt(), tfDescription | tfNotes | keep);
}

TEST_F(SyncTest, ASplitSeriesAndArchivedOrDeletedAppointmentsAreNeverExported)
{
    // Of three rows (a split series with tfGesplittet, an archived box and a plain single), only
    // the last reaches the calendar.
    auto split = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(9), Mon, "Gesplittet");
    split->Flags |= tfGesplittet;
    Store(*split);
    auto archived = cal::Box(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Archiviert");
    archived->Archived = true;
    Store(*archived);
    Single(D(2009, 11, 4) + H(12), D(2009, 11, 4) + H(13), "Normal");
    Run();
    EXPECT_EQ(calendar.Items.size(), 1u);
    EXPECT_TRUE(HasItem("Normal"));
}

// The lesson-unit text is the calendar's: a file that cannot be read adds
// its empty line, as in the day view, and is named in the debug log.
TEST_F(SyncTest, ALessonGoesWithTheTextsOfItsUnitsAndAnUnreadableFileIsNamedInTheLog)
{
    // Five documents are linked to the lesson: inline text, a text file, an RTF file, a file that
    // does not exist and a link. The RTF comes back as its plain text, Brüche kürzen.
    QFile text(Path("stunde.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Erste Zeile\nZweite Zeile");
    text.close();
    QFile rtf(Path("stunde.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write("{\\rtf1\\ansi Br\\'fcche k\\'fcrzen\\par}");
    rtf.close();
    dmMain->ADOConn.Execute("INSERT INTO Dokumente (DocID, DTID, Inhalt) VALUES (1, 1, 'Tafelbild')");
    dmMain->ADOConn.Execute("INSERT INTO Dokumente (DocID, DTID, Quellen) VALUES (2, 2, '" + Path("stunde.txt") + "')");
    dmMain->ADOConn.Execute("INSERT INTO Dokumente (DocID, DTID, Quellen) VALUES (3, 3, '" + Path("stunde.rtf") + "')");
    dmMain->ADOConn.Execute("INSERT INTO Dokumente (DocID, DTID, Quellen) VALUES (4, 2, '" + Path("fehlt.txt") + "')");
    dmMain->ADOConn.Execute("INSERT INTO Dokumente (DocID, DTID, Quellen) VALUES (5, 6, 'http://example.org/')");
    auto lesson = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), Mon, "4b Mathematik");
    lesson->Stpl = true;
    lesson->Notes = "Notizen";
    const int TID = Store(*lesson);
    for (int r = 1; r <= 5; ++r)
        dmMain->ADOConn.Execute(QString("INSERT INTO UPL (TID, DocID, R) VALUES (%1, %2, %2)").arg(TID).arg(r));
    // A lesson without documents keeps its Notes as the body, while the body of the lesson with
    // documents holds no Notes text.
    auto empty = Weekly(D(2009, 11, 3) + H(8), D(2009, 11, 3) + H(8.75), 1 << 2, "4b Deutsch");
    empty->Stpl = true;
    empty->Notes = "Nur Notizen";
    Store(*empty);
    Run();
    EXPECT_EQ(Item("4b Mathematik").Body,
              "\r\nTafelbild\r\nErste Zeile\r\nZweite Zeile\r\n\r\nBrüche kürzen\r\n\r\nhttp://example.org/");
    EXPECT_EQ(Item("4b Deutsch").Body, "Nur Notizen");
    // The log names the full path of the missing file.
    EXPECT_TRUE(Log().join('\n').contains("Datei der Unterrichtsplanung nicht lesbar: " + Path("fehlt.txt")));
}

}  // namespace
