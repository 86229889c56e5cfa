/*
 * Tests the timetable part of the calendar, in which weekly lesson series in the Termine table are
 * split into single appointments, shown on a week grid, edited, deleted, printed and limited to a
 * validity range. The fixture loads a school year, clears any stored range and starts the calendar
 * with year 501, class 7 and subject 502 current. Its helpers save a lesson through SaveTermin,
 * split it and read the results back by SQL. A second connection to the same file plays another
 * running copy, changing rows while a scripted dialog is open. Each dialog answer or form handler
 * must be queued before the call that shows that dialog.
 */
#include "calendar/CalendarTest.h"
#include "calendar/uDmQuilmar.h"
#include "calendar/uSTPL.h"
#include "calendar/uStplAll.h"
#include "calendar/uTagDaten.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "platform/ComCtrls.h"
#include "platform/PrintDlg.h"
#include "platform/Printers.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"

#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimeEdit>
#include <sqlite3.h>

namespace {

using cal::D;
using cal::H;

// 2009/10 with the class 4b and the subjects Mathematik and Deutsch, all current.
class TimetableTest : public CalendarProgramTest {
protected:
    void SetUp() override
    {
        // The school year file runs and the stored range is cleared before StartCalendar, so the
        // started calendar finds the year's data and no range of its own.
        ProgramTest::SetUp();
        ExecOnFile(cal::SchoolYear4b());
        forgetRange();
        StartCalendar();
    }
    void TearDown() override
    {
        // The second connection is closed before the base teardown. The range is cleared after it,
        // so a range written while the program stops is removed as well.
        other_.Close();
        CalendarProgramTest::TearDown();
        forgetRange();
    }
    // No validity range stored, as on a new installation (the program not running).
    static void forgetRange()
    {
        TRegIniFile reg(RegKey);
        // Zero in both keys is what the range test relies on to fall back to the school year's
        // dates.
        reg.WriteInteger("Param", "STPLVon", 0);
        reg.WriteInteger("Param", "STPLBis", 0);
    }
    void StartCalendar() override
    {
        CalendarProgramTest::StartCalendar();
        // These ids match the KID and FID that lesson() writes and the JID of the JSub rows in the
        // range test.
        dmMain->SetAktJahr(501);
        dmMain->SetAktKlGr(7);
        dmMain->SetAktFach(502);
    }
    // A lesson of 4b Mathematik, valid from `from` to `to`, on the weekdays `on` (bit 0 Sunday).
    int lesson(TDateTime from, TDateTime to, int on, int freq = 1, int flags = tfDescription | tfSerie)
    {
        TTermin t;
        // A lesson starts at 08:00 on the first day of validity. 8.83 h ends it 49.8 minutes after
        // 08:00, which singles() shows as 08:49.
        t.Beginn = from + H(8);
        t.Ende = from + H(8.83);
        t.RepeatType = rtWeekly;
        // RepeatOn is a bit mask; Mon | Thu is 2 | 16 = 18.
        t.RepeatOn = on;
        t.RepeatFreq = freq;
        // Tests pass 0 for a series without an end date, which SplitSerie refuses.
        t.RepeatEndDate = to;
        t.Flags = flags;
        t.Stpl = true;
        t.KID = 7;
        t.FID = 502;
        t.Lines = QStringList{"4b Mathematik"};
        // t.TID is read only after SaveTermin, and the tests use it as the stored row's id.
        EXPECT_EQ(dmQuilmar->SaveTermin(t), srOK);
        return t.TID;
    }
    int split(int TID)
    {
        // The Yes answer is queued first because SplitSerie asks before it writes. The result is
        // the number of singles made, or an sp... code such as spWriteFailed.
        dialogs->Answer("Serientermin in Einzeltermine splitten?", mrYes);
        return dmQuilmar->SplitSerie(TID);
    }
    QStringList singles(int TID)
    {
        TADOQuery q(&dmMain->ADOConn);
        // Only rows that point back to the series through StplID and are not deleted count as its
        // singles. Ordering by Beginn gives lists such as "05.11. 08:00-08:49".
        q.SQL.SetText(
            QString("SELECT Beginn, Ende FROM Termine WHERE StplID=%1 AND Deleted=0 ORDER BY Beginn").arg(TID));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << FormatDateTime("dd.mm. hh:nn", q.Fields()[0]->AsFloat()) + "-" +
                       FormatDateTime("hh:nn", q.Fields()[1]->AsFloat());
        return out;
    }
    int exceptions(int TID)
    {
        // The Exception blob's byte size is halved, so 16 bytes count as 8 excluded days.
        return Value(QString("SELECT Exception FROM Termine WHERE TID=%1").arg(TID)).toByteArray().size() / 2;
    }
    int flags(int TID) { return Count(QString("SELECT Flags FROM Termine WHERE TID=%1").arg(TID)); }
    // The other copy of the program, on the same file.
    TADOConnection& OtherCopy()
    {
        // The second connection opens once, on the connection string of the program's own, and
        // stays open until TearDown.
        if (!other_.Connected()) {
            other_.SetConnectionString(dmMain->ADOConn.ConnectionString());
            other_.Open();
        }
        return other_;
    }
    // The week grid shown on the validity range of 4 November to 2 December 2009.
    void ShowGrid()
    {
        FrmStplAll->dtSTPLVon->setDate(QDate(2009, 11, 4));
        FrmStplAll->dtSTPLBis->setDate(QDate(2009, 12, 2));
        FrmStplAll->resize(900, 620);
        FrmStplAll->Show();
        // Rendering paints the grid once, so it has been drawn before DoubleClickLesson hit-tests
        // it.
        QImage image(FrmStplAll->pbSTPL->size(), QImage::Format_RGB32);
        FrmStplAll->pbSTPL->render(&image);
    }
    // Double-clicks the first lesson of the grid, as a user opens its editor;
    // what goes wrong reaches the user as the error box.
    void DoubleClickLesson()
    {
        ASSERT_FALSE(FrmStplAll->STPLList.Items.empty());
        const TEntry* lesson = FrmStplAll->STPLList.Items[0].get();
        int weekday, hour, minute;
        // The scan steps 4 pixels across and 2 down. HitTest turns each point into weekday, hour
        // and minute, and FindEntry tells which entry lies there; the first point on the lesson is
        // double-clicked.
        for (int y = 0; y < FrmStplAll->pbSTPL->height(); y += 2)
            for (int x = 0; x < FrmStplAll->pbSTPL->width(); x += 4) {
                FrmStplAll->STPLList.HitTest(x, y, weekday, hour, minute);
                if (FrmStplAll->STPLList.FindEntry(hour, minute, weekday) == lesson) {
                    Application->Guard([&] { FrmStplAll->pbSTPLDblClick(x, y); });
                    return;
                }
            }
        // Reached only when no scanned point maps to the first entry.
        FAIL() << "the lesson is not on the grid";
    }
    QStringList day(TDateTime date)
    {
        TTagDaten tag;
        tag.Day = date;
        dmQuilmar->LoadTermine(tag);
        QStringList out;
        for (const auto& t : tag.Termine)
            out << t->Text() + (t->RepeatType ? " (Serie)" : "");
        return out;
    }

private:
    // Stands for the other copy of the program; it is only reachable through OtherCopy().
    TADOConnection other_;
};

// With bit 0 Sunday, Monday is bit 1 = 2 and Thursday bit 4 = 16.
constexpr int Mon = 2, Thu = 16;

}  // namespace

TEST_F(TimetableTest, SplittingMakesOneAppointmentPerLessonDayAndExcludesEveryDay)
{
    // From Wednesday 4 November through Wednesday 2 December 2009.
    const int tid = lesson(D(2009, 11, 4), D(2009, 12, 2), Mon | Thu);
    // From Wednesday 4 to Wednesday 2 December there are Thursdays 5, 12, 19, 26 and Mondays 9,
    // 16, 23, 30: 8 lesson days.
    EXPECT_EQ(split(tid), 8);
    EXPECT_EQ(singles(tid),
              (QStringList{"05.11. 08:00-08:49", "09.11. 08:00-08:49", "12.11. 08:00-08:49", "16.11. 08:00-08:49",
                           "19.11. 08:00-08:49", "23.11. 08:00-08:49", "26.11. 08:00-08:49", "30.11. 08:00-08:49"}));
    // Every lesson day becomes an exception of the series, so the series no longer shows on those
    // days.
    EXPECT_EQ(exceptions(tid), 8);
    EXPECT_TRUE(flags(tid) & tfGesplittet);
    // Each single is a non-repeating timetable row of the series' class and subject, marked Dirty.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Termine WHERE StplID=%1 AND Stpl=TRUE AND RepeatType=0 AND "
                            "Flags=4 AND Dirty=TRUE AND KID=7 AND FID=502")
                        .arg(tid)),
              8);
    // The day shows the single lesson, not the series as well.
    EXPECT_EQ(day(D(2009, 11, 9)), QStringList{"4b Mathematik"});
    // A second split makes nothing new.
    EXPECT_EQ(split(tid), 0);
    // The 8 existing singles and exceptions stay as they were; the second split added none.
    EXPECT_EQ(singles(tid).size(), 8);
    EXPECT_EQ(exceptions(tid), 8);

    // With frequency 2, weeks count from the first day of validity: 4–10 November (Thu 5, Mon 9)
    // is taken, 11–17 skipped, 18–24 (Thu 19, Mon 23) taken.
    const int everyOther = lesson(D(2009, 11, 4), D(2009, 12, 2), Mon | Thu, 2);
    EXPECT_EQ(split(everyOther), 4);
    EXPECT_EQ(singles(everyOther),
              (QStringList{"05.11. 08:00-08:49", "09.11. 08:00-08:49", "19.11. 08:00-08:49", "23.11. 08:00-08:49"}));
    // All 8 Monday and Thursday dates are excluded, those of skipped weeks too.
    EXPECT_EQ(exceptions(everyOther), 8);
}

// The other copy of the program on the same file splits the series, or
// ends it a week earlier, while this copy asks its user whether to split it.
TEST_F(TimetableTest, ASplitIsRefusedWhenTheOtherCopyChangedTheSeriesWhileTheUserWasAsked)
{
    TADOConnection& other = OtherCopy();
    struct Case {
        const char* what;
        QString change;  // %1 the series
        QStringList singles;
    };
    // The first case inserts the other copy's single for 5 November and flags the series split;
    // the second moves its end date back 7 days.
    const Case cases[] = {
        {"gesplittet",
         "INSERT INTO Termine (Beginn, Ende, KID, FID, RepeatType, Flags, Stpl, StplID, Deleted, Archived) VALUES "
         "(#11/05/2009 08:00#, #11/05/2009 08:49#, 7, 502, 0, 4, TRUE, %1, FALSE, FALSE); UPDATE Termine SET "
         "Flags=Flags+" +
             QString::number(tfGesplittet) + " WHERE TID=%1",
         {"05.11. 08:00-08:49"}},
        {"verkürzt", "UPDATE Termine SET RepeatEndDate=RepeatEndDate-7 WHERE TID=%1", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int tid = lesson(D(2009, 11, 4), D(2009, 12, 2), Mon | Thu);
        const int flagsBefore = flags(tid);
        // The change runs while this copy's confirmation is open, that is after the series was
        // read and before anything is written.
        dialogs->Answer("Serientermin in Einzeltermine splitten?", mrYes, [&] {
            // The change text holds several statements joined by "; ", which are executed one by
            // one.
            for (const QString& statement : k.change.arg(tid).split("; "))
                other.Execute(statement);
        });
        // Queued as well, because a refused split tells the user the record was changed.
        dialogs->Answer("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.", mrOk);
        EXPECT_EQ(dmQuilmar->SplitSerie(tid), spRefused);
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        // Nothing of this copy's split is stored; the other copy's change is.
        EXPECT_EQ(singles(tid), k.singles);
        EXPECT_EQ(exceptions(tid), 0);
        // When the other copy only shortened the series, the split flag stays as before. When it
        // split the series, the flag is set by that copy's own update.
        EXPECT_EQ(flags(tid) & tfGesplittet, k.singles.isEmpty() ? flagsBefore & tfGesplittet : tfGesplittet);
    }
}

TEST_F(TimetableTest, HolidaysGetNoLessonUnlessTheSeriesSaysSo)
{
    // The row named Feiertag covers only 9 November.
    dmMain->ADOConn.Execute(
        "INSERT INTO Params (PTyp, Bezeichnung, DT1, DT2) VALUES (3, 'Feiertag', #11/09/2009#, "
        "#11/09/2009#)");
    // The Ferien row covers 19 to 24 November, taking away Thursday 19 and Monday 23.
    dmMain->ADOConn.Execute(
        "INSERT INTO Params (PTyp, Bezeichnung, DT1, DT2) VALUES (2, 'Ferien', #11/19/2009#, "
        "#11/24/2009#)");
    const int tid = lesson(D(2009, 11, 4), D(2009, 12, 2), Mon | Thu);
    // 8 lesson days minus 9, 19 and 23 November leave 5 singles.
    EXPECT_EQ(split(tid), 5);
    EXPECT_EQ(singles(tid), (QStringList{"05.11. 08:00-08:49", "12.11. 08:00-08:49", "16.11. 08:00-08:49",
                                         "26.11. 08:00-08:49", "30.11. 08:00-08:49"}));
    // Holiday lesson days are excluded as well, so the series skips them without a single in their
    // place.
    EXPECT_EQ(exceptions(tid), 8);
    EXPECT_EQ(day(D(2009, 11, 9)), QStringList{});

    // With tfAnFeiertagen set, no day is skipped and all 8 singles are made.
    const int always = lesson(D(2009, 11, 4), D(2009, 12, 2), Mon | Thu, 1, tfSerie | tfAnFeiertagen);
    EXPECT_EQ(split(always), 8);
}

TEST_F(TimetableTest, SeriesThatCannotBeSplitAreRefusedAndKeepTheirState)
{
    // 0 as the last day gives a series without an end date.
    const int noEnd = lesson(D(2009, 11, 4), 0, Mon);
    dialogs->Answer("hat kein Enddatum", mrOk);
    EXPECT_EQ(dmQuilmar->SplitSerie(noEnd), spRefused);
    // The refused series keeps its flags and gets no exceptions.
    EXPECT_FALSE(flags(noEnd) & tfGesplittet);
    EXPECT_EQ(exceptions(noEnd), 0);

    const int declined = lesson(D(2009, 11, 4), D(2009, 12, 2), Mon);
    dialogs->Answer("Serientermin in Einzeltermine splitten?", mrNo);
    EXPECT_EQ(dmQuilmar->SplitSerie(declined), spNotWeekly);
    EXPECT_EQ(singles(declined).size(), 0);

    // No row has TID 9999.
    EXPECT_EQ(dmQuilmar->SplitSerie(9999), spNotFound);
    dmMain->ADOConn.Execute(QString("UPDATE Termine SET RepeatType=1 WHERE TID=%1").arg(declined));
    EXPECT_EQ(dmQuilmar->SplitSerie(declined), spNotWeekly);
    // An archived row is refused with its own code.
    dmMain->ADOConn.Execute(QString("UPDATE Termine SET RepeatType=2, Archived=TRUE WHERE TID=%1").arg(declined));
    EXPECT_EQ(dmQuilmar->SplitSerie(declined), spArchived);
}

TEST_F(TimetableTest, AFailedSplitChangesNothing)
{
    const int tid = lesson(D(2009, 11, 4), D(2009, 12, 2), Mon | Thu);
    // The table refuses appointments from 20 November on.
    ASSERT_EQ(sqlite3_exec(dmMain->ADOConn.Handle(),
                           "CREATE TRIGGER voll BEFORE INSERT ON Termine WHEN NEW.Beginn > 40137 "
                           "BEGIN SELECT RAISE(ABORT, 'voll'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The first four lesson days, 5 to 16 November, would pass the trigger, yet none of them is
    // kept.
    EXPECT_EQ(split(tid), spWriteFailed);
    EXPECT_EQ(singles(tid).size(), 0);
    EXPECT_EQ(exceptions(tid), 0);
    // A failed split leaves no singles, no exceptions and no split flag behind.
    EXPECT_FALSE(flags(tid) & tfGesplittet);
}

// Covers weekday placement and, separately, IsURL.
TEST(TimetableEntry, AWeekdayIsChosenOnOrAfterTheFirstDayOfValidity)
{
    struct Case {
        int weekday;
        TDateTime expected;
    };
    // Validity from Wednesday 4 November 2009, 08:00.
    const Case cases[] = {
        {1, D(2009, 11, 9)}, {2, D(2009, 11, 10)}, {3, D(2009, 11, 4)}, {4, D(2009, 11, 5)}, {7, D(2009, 11, 8)}};
    for (const Case& c : cases) {
        TEntry e;
        e.Beginn = D(2009, 11, 4) + H(8);
        e.SetWeekday(c.weekday);
        // The time of day, 08:00, is kept when the date moves.
        EXPECT_EQ(e.Beginn, c.expected + H(8)) << c.weekday;
        EXPECT_EQ(e.Weekday(), c.weekday);
    }
    // The scheme is matched without regard to case.
    EXPECT_TRUE(IsURL("HTTPS://example.org"));
    EXPECT_TRUE(IsURL("ftp://server/datei"));
    EXPECT_FALSE(IsURL("www.example.org"));
    // A scheme inside the text, after a drive path, does not make it a URL.
    EXPECT_FALSE(IsURL("C:/http://"));
}

TEST_F(TimetableTest, TheWeekGridFindsTheLessonUnderTheMouse)
{
    TSTPLList list;
    list.FirstHr = 8;
    // Hours 8 to 17 give 10 rows; LastDOW 4 gives the 5 columns the width is divided into.
    list.LastHr = 17;
    list.LastDOW = 4;
    QImage image(700, 500, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        TCanvas canvas(&painter);
        list.Paint(canvas, Rect(0, 0, 700, 500));
    }
    TCanvas measure;
    // Gutter and header are measured on the same text the grid uses, so the computed cells line up
    // with the painted ones.
    const int gutter = measure.TextWidth("  00:00  ");
    const int header = measure.TextHeight("  00:00  ") + 6;
    const int col = (700 - gutter) / 5, row = (500 - header) / 10;
    int weekday, hour, minute;
    // 40 % down the 10:00 row with 5-minute steps: 10:25.
    list.HitTest(gutter + 2 * col + 3, header + 2 * row + int(0.4 * row), weekday, hour, minute);
    // The third column (index 2) is weekday 3, and the third row is 8 + 2 = 10 o'clock.
    EXPECT_EQ(weekday, 3);
    EXPECT_EQ(hour, 10);
    EXPECT_EQ(minute, 25);
}

TEST_F(TimetableTest, ANewLessonFromTheGridIsStoredSplitAndShownAfterARestart)
{
    FrmStplAll->dtSTPLVon->setDate(QDate(2009, 11, 4));
    FrmStplAll->dtSTPLBis->setDate(QDate(2009, 12, 2));
    FrmStplAll->seFirstHr->SetValue(8);
    // Hours 8 to 15 give the 8 rows the height is divided into below.
    FrmStplAll->seLastHr->SetValue(15);
    FrmStplAll->resize(900, 620);
    FrmStplAll->Show();
    EXPECT_EQ(FrmStplAll->Caption(), "Quilmar Stundenplan (Schuljahr: 2009/10)");
    QImage image(FrmStplAll->pbSTPL->size(), QImage::Format_RGB32);
    FrmStplAll->pbSTPL->render(&image);

    // A bad end time first: the dialog says so and stays open.
    dialogs->OnForm("FrmSTPL", [](TForm& f) {
        auto& d = dynamic_cast<TFrmSTPL&>(f);
        // The editor opens on the clicked cell: Monday at 09:00, dated on the first Monday on or
        // after 4 November, which is 9 November.
        EXPECT_EQ(d.cbDOW->currentText(), "Montag");
        EXPECT_EQ(d.dtBeginn->date(), QDate(2009, 11, 9));
        EXPECT_EQ(d.dtVon->time(), QTime(9, 0));
        d.dtBis->setTime(QTime(8, 0));
        d.btnSplit->click();
    });
    dialogs->Answer("Die Stunde endet nicht nach ihrem Beginn.", mrOk);
    // A second handler for the same form: after the error the dialog is still open and is handled
    // again.
    dialogs->OnForm("FrmSTPL", [](TForm& f) {
        auto& d = dynamic_cast<TFrmSTPL&>(f);
        d.dtBis->setTime(QTime(9, 50));
        d.seStdNr->SetValue(2);
        d.btnSplit->click();
    });
    dialogs->Answer("Serientermin in Einzeltermine splitten?", mrYes);
    // Mondays 9, 16, 23 and 30 November give 4 appointments.
    dialogs->Answer("Termin wurde in 4 Termine gesplittet.", mrOk);
    // A double click at 09:00 on Monday.
    TCanvas measure;
    const int gutter = measure.TextWidth("  00:00  ");
    const int header = measure.TextHeight("  00:00  ") + 6;
    const int row = (FrmStplAll->pbSTPL->height() - header) / 8;
    // Five pixels into the first column and one pixel into the second row is Monday at 09:00.
    FrmStplAll->pbSTPLDblClick(gutter + 5, header + row + 1);

    ASSERT_EQ(FrmStplAll->STPLList.Items.size(), 1u);
    const TEntry& e = *FrmStplAll->STPLList.Items[0];
    EXPECT_EQ(e.KlGr + " " + e.Fach, "4b Mathematik");
    EXPECT_EQ(e.TimeText(), "09:00-09:50");
    // Anzahl holds the number of singles the lesson was split into.
    EXPECT_EQ(e.Anzahl, 4);
    EXPECT_EQ(e.StdNr, 2);
    EXPECT_EQ(singles(e.TID),
              (QStringList{"09.11. 09:00-09:50", "16.11. 09:00-09:50", "23.11. 09:00-09:50", "30.11. 09:00-09:50"}));
    FrmStplAll->Close();
    // After the restart, the range and the last hour come back from what the program stored.
    StopProgram();
    StartCalendar();
    EXPECT_EQ(FrmStplAll->dtSTPLVon->date(), QDate(2009, 11, 4));
    EXPECT_EQ(FrmStplAll->seLastHr->Value(), 15);
    FrmStplAll->Show();
    ASSERT_EQ(FrmStplAll->STPLList.Items.size(), 1u);
    EXPECT_EQ(FrmStplAll->STPLList.Items[0]->Anzahl, 4);
    // The entry ends on the last day of validity at the lesson's end time, 2 December 09:50.
    EXPECT_EQ(FrmStplAll->STPLList.Items[0]->Ende, D(2009, 12, 2) + H(9 + 50.0 / 60));
}

TEST_F(TimetableTest, DeletingALessonAsksAboutItsSplitAppointments)
{
    const int tid = lesson(D(2009, 11, 4), D(2009, 12, 2), Mon);
    split(tid);
    FrmStplAll->dtSTPLVon->setDate(QDate(2009, 11, 4));
    FrmStplAll->dtSTPLBis->setDate(QDate(2009, 12, 2));
    FrmStplAll->Show();
    ASSERT_EQ(FrmStplAll->STPLList.Items.size(), 1u);
    // Hour 8, minute 30 lies inside the 08:00–08:49 lesson.
    TEntry* e = FrmStplAll->STPLList.FindEntry(8, 30, 3);  // the weekday of its first day
    ASSERT_NE(e, nullptr);
    e->Deleted = true;
    dialogs->Answer("Diesen Termin/Stundenplaneintrag löschen?", mrYes);
    dialogs->Answer("Alle von diesem Eintrag abgeleiteten Termine löschen?", mrNo);
    // Answering No deletes the lesson and keeps its 4 singles.
    FrmStplAll->STPLList.Save(*e);
    EXPECT_TRUE(Value(QString("SELECT Deleted FROM Termine WHERE TID=%1").arg(tid)).toBool());
    EXPECT_EQ(singles(tid).size(), 4);
    dialogs->Answer("Diesen Termin/Stundenplaneintrag löschen?", mrYes);
    dialogs->Answer("Alle von diesem Eintrag abgeleiteten Termine löschen?", mrYes);
    // Answering Yes this time deletes the singles too.
    FrmStplAll->STPLList.Save(*e);
    EXPECT_EQ(singles(tid).size(), 0);
    // Deleted rows stay in the table, only marked: the series plus its 4 singles make 5.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 5);
}

// The other copy of the program on the same file changes the lesson while
// this copy's user has it open in the editor and gives it the lesson number 3.
TEST_F(TimetableTest, AnEditedLessonIsStoredOnlyWhileItIsStoredAsTheListReadIt)
{
    TADOConnection& other = OtherCopy();
    struct Case {
        const char* what;
        QString change;  // %1 the lesson
        bool refused;
        int stdNr;     // the lesson number stored afterwards
        bool deleted;  // the lesson is deleted afterwards
        int shown;     // the lessons the grid shows afterwards
    };
    // Changes to number, time, deletion or split flag refuse the edit. Clearing Dirty and raising
    // Modified does not, so the new number 3 is stored.
    const Case cases[] = {
        {"Stunde geändert", "UPDATE Termine SET StdNr=5 WHERE TID=%1", true, 5, false, 1},
        {"verschoben", "UPDATE Termine SET Beginn=Beginn+1/24, Ende=Ende+1/24 WHERE TID=%1", true, 1, false, 1},
        {"gelöscht", "UPDATE Termine SET Deleted=TRUE WHERE TID=%1", true, 1, true, 0},
        {"gesplittet", "UPDATE Termine SET Flags=Flags+" + QString::number(tfGesplittet) + " WHERE TID=%1", true, 1,
         false, 1},
        // Handing the lesson to the external calendar changes nothing the editor shows.
        {"übertragen", "UPDATE Termine SET Dirty=FALSE, Modified=Modified+1 WHERE TID=%1", false, 3, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from an empty table, so exactly one row exists afterwards.
        dmMain->ADOConn.Execute("DELETE FROM Termine");
        const int tid = lesson(D(2009, 11, 4), D(2009, 12, 2), Mon);
        dmMain->ADOConn.Execute(QString("UPDATE Termine SET StdNr=1 WHERE TID=%1").arg(tid));
        ShowGrid();
        // The other copy changes the row while the editor shows it, between loading and OK.
        dialogs->OnForm("FrmSTPL", [&](TForm& f) {
            auto& d = dynamic_cast<TFrmSTPL&>(f);
            EXPECT_EQ(d.seStdNr->Value(), 1);
            other.Execute(k.change.arg(tid));
            d.seStdNr->SetValue(3);
            d.btnOK->click();
        });
        // The conflict message is queued only for refused cases; Done() then fails if a dialog was
        // missing or left over.
        if (k.refused)
            dialogs->Answer("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.", mrOk);
        DoubleClickLesson();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(Count(QString("SELECT StdNr FROM Termine WHERE TID=%1").arg(tid)), k.stdNr);
        EXPECT_EQ(Value(QString("SELECT Deleted FROM Termine WHERE TID=%1").arg(tid)).toBool(), k.deleted);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 1);
        // The grid shows the lessons as stored.
        ASSERT_EQ(FrmStplAll->STPLList.Items.size(), size_t(k.shown));
        if (k.shown) {
            EXPECT_EQ(FrmStplAll->STPLList.Items[0]->StdNr, k.stdNr);
        }
        FrmStplAll->Close();
    }
}

// The other copy of the program on the same file changes the split lesson
// while this copy's user is asked whether to delete it, or splits more of
// it while the user is asked whether its appointments go too.
TEST_F(TimetableTest, ALessonAndItsAppointmentsGoOnlyWhileTheyAreAsTheTimetableShowedThem)
{
    TADOConnection& other = OtherCopy();
    // A further single on Monday 7 December that points to the lesson given as %1.
    const QString single =
        "INSERT INTO Termine (Beginn, Ende, KID, FID, RepeatType, Flags, Stpl, StplID, Deleted, "
        "Archived) VALUES (#12/07/2009 08:00#, #12/07/2009 08:49#, 7, 502, 0, 4, TRUE, %1, FALSE, "
        "FALSE)";
    struct Case {
        const char* what;
        QString whileAskedLesson, whileAskedDetails;  // %1 the lesson
        bool lessonRefused, detailsRefused;
        bool deleted;  // the lesson is deleted afterwards
        int singles;   // its appointments afterwards
    };
    // A change while the lesson question is open keeps lesson and singles. Further splitting while
    // the details question is open deletes the lesson but keeps all 5 singles. Handing it to the
    // external calendar lets both go.
    const Case cases[] = {
        {"Stunde geändert", "UPDATE Termine SET StdNr=5 WHERE TID=%1", "", true, false, false, 4},
        {"verschoben", "UPDATE Termine SET Beginn=Beginn+1/24, Ende=Ende+1/24 WHERE TID=%1", "", true, false, false, 4},
        {"weiter gesplittet", "", single, false, true, true, 5},
        // Handing the lesson to the external calendar changes nothing the timetable shows.
        {"übertragen", "UPDATE Termine SET Dirty=FALSE, Modified=Modified+1 WHERE TID=%1", "", false, false, true, 0},
    };
    const QString geaendert = "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dmMain->ADOConn.Execute("DELETE FROM Termine");
        const int tid = lesson(D(2009, 11, 4), D(2009, 12, 2), Mon);
        ASSERT_EQ(split(tid), 4);
        ShowGrid();
        const auto meanwhile = [&](const QString& change) {
            // change is copied into the returned lambda, because the parameter it comes from no
            // longer exists when the dialog runs it. An empty text does nothing.
            return [&, change] {
                if (!change.isEmpty())
                    other.Execute(change.arg(tid));
            };
        };
        dialogs->OnForm("FrmSTPL", [](TForm& f) { dynamic_cast<TFrmSTPL&>(f).btnDelete->click(); });
        dialogs->Answer("Diesen Termin/Stundenplaneintrag löschen?", mrYes, meanwhile(k.whileAskedLesson));
        // The details question is only reached when the lesson itself was not refused.
        if (!k.lessonRefused)
            dialogs->Answer("Alle von diesem Eintrag abgeleiteten Termine löschen?", mrYes,
                            meanwhile(k.whileAskedDetails));
        if (k.lessonRefused || k.detailsRefused)
            dialogs->Answer(geaendert, mrOk);
        DoubleClickLesson();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(Value(QString("SELECT Deleted FROM Termine WHERE TID=%1").arg(tid)).toBool(), k.deleted);
        EXPECT_EQ(singles(tid).size(), k.singles);
        // The grid shows the lessons as stored.
        EXPECT_EQ(FrmStplAll->STPLList.Items.size(), k.deleted ? 0u : 1u);
        FrmStplAll->Close();
    }
}

TEST_F(TimetableTest, ThePrintedTimetableIsOneLandscapePageAfterThePrintDialog)
{
    lesson(D(2009, 11, 4), D(2009, 12, 2), Mon | Thu);
    // Two simulated printers; index 0 makes Laser the one the print dialog starts with.
    SimulatePrinters(QStringList{"Laser", "Tinte"}, Dir());
    Printer()->SetPrinterIndex(0);
    FrmStplAll->Show();
    // Cancel prints nothing.
    dialogs->OnForm("dlgPrint", [](TForm& f) { static_cast<TPrintDialog&>(f).btnCancel->click(); });
    FrmStplAll->acPrintStpl->Execute();
    // Cancelling the dialog leaves no simulated job.
    EXPECT_TRUE(SimulatedJobs().empty());
    dialogs->OnForm("dlgPrint", [](TForm& f) {
        auto& dlg = static_cast<TPrintDialog&>(f);
        EXPECT_EQ(dlg.cbPrinter->currentText(), "Laser");
        EXPECT_EQ(dlg.edCopies->Value(), 1);
        dlg.cbPrinter->setCurrentIndex(1);
        dlg.edCopies->SetValue(3);
        dlg.btnOK->click();
    });
    FrmStplAll->acPrintStpl->Execute();
    EXPECT_TRUE(dialogs->Done());
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs()[0].Printer, "Tinte");
    EXPECT_EQ(SimulatedJobs()[0].Copies, 3);
    EXPECT_EQ(SimulatedJobs()[0].Orientation, poLandscape);
    EXPECT_EQ(SimulatedJobs()[0].Pages, 1);
    // The copies were for this job only.
    EXPECT_EQ(Printer()->Copies, 1);
    // Printer index and simulation are reset so that later tests see neither.
    Printer()->SetPrinterIndex(-1);
    SimulatePrinters(std::nullopt);
}

TEST_F(TimetableTest, ALessonShowsOnlyWhileItIsValid)
{
    // Mathematik on Mondays until 23 November, then Deutsch in the same period.
    lesson(D(2009, 11, 2), D(2009, 11, 23), Mon);
    // The successor starts the Monday after the first lesson's last day, 23 November.
    const int successor = lesson(D(2009, 11, 30), D(2009, 12, 21), Mon);
    // Subject 503 is shown as Deutsch.
    dmMain->ADOConn.Execute(QString("UPDATE Termine SET FID=503 WHERE TID=%1").arg(successor));
    struct Case {
        QDate von, bis;
        QStringList shown;
    };
    const Case cases[] = {
        {QDate(2009, 11, 9), QDate(2009, 11, 13), {"4b Mathematik"}},
        {QDate(2009, 12, 7), QDate(2009, 12, 11), {"4b Deutsch"}},
        // The successor's first day is the range's last one.
        {QDate(2009, 11, 23), QDate(2009, 11, 30), {"4b Mathematik", "4b Deutsch"}},
        {QDate(2009, 12, 22), QDate(2010, 1, 8), {}},
        {QDate(2009, 10, 1), QDate(2009, 10, 30), {}},
    };
    FrmStplAll->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.von.toString().toStdString());
        FrmStplAll->dtSTPLVon->setDate(c.von);
        FrmStplAll->dtSTPLBis->setDate(c.bis);
        FrmStplAll->LoadList();
        QStringList shown;
        for (const auto& e : FrmStplAll->STPLList.Items)
            shown << e->KlGr + " " + e->Fach;
        EXPECT_EQ(shown, c.shown);
    }

    // A double click in December edits the lesson valid then.
    FrmStplAll->dtSTPLVon->setDate(QDate(2009, 12, 7));
    FrmStplAll->dtSTPLBis->setDate(QDate(2009, 12, 11));
    FrmStplAll->LoadList();
    QImage image(FrmStplAll->pbSTPL->size(), QImage::Format_RGB32);
    FrmStplAll->pbSTPL->render(&image);
    TCanvas measure;
    const int gutter = measure.TextWidth("  00:00  ");
    const int header = measure.TextHeight("  00:00  ") + 6;
    // One row per hour from FirstHr to LastHr inclusive.
    const int row =
        (FrmStplAll->pbSTPL->height() - header) / (FrmStplAll->STPLList.LastHr - FrmStplAll->STPLList.FirstHr + 1);
    dialogs->OnForm("FrmSTPL", [](TForm& f) {
        auto& d = dynamic_cast<TFrmSTPL&>(f);
        EXPECT_EQ(d.dtBeginn->date(), QDate(2009, 11, 30));
        // Opening the successor makes its subject, 503, the current one.
        EXPECT_EQ(dmMain->GetAktFachID(), 503);
        d.Button1->click();
    });
    // The first column at the middle of the 08:00 row: Monday at the lesson's time.
    FrmStplAll->pbSTPLDblClick(gutter + 5, header + (8 - FrmStplAll->STPLList.FirstHr) * row + row / 2);
    EXPECT_TRUE(dialogs->Done());

    // A lesson without a last day stays valid.
    lesson(D(2009, 11, 3), 0, 4);
    FrmStplAll->dtSTPLVon->setDate(QDate(2010, 3, 1));
    FrmStplAll->dtSTPLBis->setDate(QDate(2010, 3, 5));
    FrmStplAll->LoadList();
    ASSERT_EQ(FrmStplAll->STPLList.Items.size(), 1u);
    EXPECT_EQ(FrmStplAll->STPLList.Items[0]->Weekday(), 2);
}

TEST_F(TimetableTest, TheValidityRangeIsTheSchoolYearUntilOneIsStored)
{
    // The year has two halves, 14 September to 29 January and 1 February to 23 July.
    dmMain->ADOConn.Execute("INSERT INTO JSub (JID, JSub, DVon, DBis) VALUES (501, 1, #09/14/2009#, #01/29/2010#)");
    dmMain->ADOConn.Execute("INSERT INTO JSub (JID, JSub, DVon, DBis) VALUES (501, 2, #02/01/2010#, #07/23/2010#)");
    FrmStplAll->Show();
    // With no stored range, the range runs from the first half's start to the second half's end.
    EXPECT_EQ(FrmStplAll->dtSTPLVon->date(), QDate(2009, 9, 14));
    EXPECT_EQ(FrmStplAll->dtSTPLBis->date(), QDate(2010, 7, 23));
    // A lesson made without changing the range shows.
    lesson(D(2009, 9, 14), D(2010, 7, 23), Mon);
    FrmStplAll->LoadList();
    EXPECT_EQ(FrmStplAll->STPLList.Items.size(), 1u);

    // The range set here is stored by the time the program stops, and after the restart it wins
    // over the school year's dates.
    FrmStplAll->dtSTPLVon->setDate(QDate(2009, 11, 2));
    FrmStplAll->dtSTPLBis->setDate(QDate(2009, 12, 18));
    FrmStplAll->Close();
    StopProgram();
    StartCalendar();
    FrmStplAll->Show();
    EXPECT_EQ(FrmStplAll->dtSTPLVon->date(), QDate(2009, 11, 2));
    EXPECT_EQ(FrmStplAll->dtSTPLBis->date(), QDate(2009, 12, 18));
}
