/*
 * Drives the calendar window the way a teacher would, then checks what it shows and what it
 * stores. Each test opens the window from the main menu. Some tests first seed appointments
 * through SaveTermin or raw SQL. The tests then act through the window's actions, mouse clicks on
 * day views, drag data or posted messages. Dialog answers and editor callbacks go to the dialogs
 * double (Answer, OnForm, ChooseFontAnswer) before the action that raises them. Results are read
 * back from the day views through Texts and from the Termine table through Column, Value and
 * Count, often again after Restart.
 */
#include "calendar/CalendarWindowFixture.h"
#include "calendar/uFrmDelTermin.h"
#include "calendar/uFrmFerien.h"
#include "calendar/uStplAll.h"
#include "core/uDebug.h"
#include "core/uSettings.h"
#include "planning/uUPL.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <sqlite3.h>

namespace {

using cal::D;
using cal::H;

// Weekday bits in the form Weekly expects, with bit 0 as Sunday: Monday is 1<<1 = 2 and Thursday
// is 1<<4 = 16, so Mon | Thu = 18 selects both days.
constexpr int Mon = 2, Thu = 16;

// The dates of the window's day views in their order, left to right, so they can be compared with
// run.
QList<TDateTime> daysOf(const TFrmCalendar& w)
{
    QList<TDateTime> out;
    for (TTag* t : w.Tage)
        out << t->Day();
    return out;
}

// The n consecutive dates from first. A day is 1.0 in TDateTime, as H divides hours by 24, so
// run(D(2009, 10, 26), 7) gives 26 October to 1 November.
QList<TDateTime> run(TDateTime first, int n)
{
    QList<TDateTime> out;
    for (int i = 0; i < n; ++i)
        out << first + i;
    return out;
}

}  // namespace

TEST_F(CalendarWindowTest, TerminplanungOpensTheWeekOfTodayAndTheTeacherMovesThroughIt)
{
    TFrmCalendar* w = Open();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Caption(), "Quilmar Kalender");
    // Seven days from the Monday before Sunday 1 November.
    EXPECT_EQ(daysOf(*w), run(D(2009, 10, 26), 7));
    // 1 November is the Sunday at the end of the shown week, and it is current because it is today
    // on the fixed clock.
    EXPECT_EQ(w->AktDatum(), D(2009, 11, 1));
    EXPECT_EQ(w->lbDate->text(), "Sonntag");
    EXPECT_TRUE(Day(D(2009, 11, 1))->Active());
    EXPECT_EQ(w->btnVor7->toolTip(), "1 Woche vor");

    // One week forward moves both the range and the current date by seven days, so Sunday 1
    // November becomes Sunday 8 November.
    w->btnVor7->click();
    EXPECT_EQ(daysOf(*w), run(D(2009, 11, 2), 7));
    EXPECT_EQ(w->AktDatum(), D(2009, 11, 8));
    // One day back only moves the current date, from 8 to 7 November; the label, the picker and
    // AktDatum must all follow.
    w->btnBack1->click();
    EXPECT_EQ(w->AktDatum(), D(2009, 11, 7));
    EXPECT_EQ(w->lbDate->text(), "Samstag");
    EXPECT_EQ(w->DatePicker->date(), QDate(2009, 11, 7));
    // A date chosen in the picker shows its week.
    w->DatePicker->setDate(QDate(2009, 12, 24));
    // 24 December 2009 is 53 days after Sunday 1 November, and 53 mod 7 = 4 makes it a Thursday,
    // so its week starts on Monday 21 December.
    EXPECT_EQ(daysOf(*w), run(D(2009, 12, 21), 7));
    // Only the chosen day is active; the day before it serves as the control.
    EXPECT_FALSE(Day(D(2009, 12, 23))->Active());
    EXPECT_TRUE(Day(D(2009, 12, 24))->Active());
    // A click into a day makes it the current one.
    QTest::mouseClick(Day(D(2009, 12, 22)), Qt::LeftButton, {}, QPoint(20, 60));
    EXPECT_EQ(w->AktDatum(), D(2009, 12, 22));
    EXPECT_EQ(w->lbDate->text(), "Dienstag");
    // Closing hides the window; it is kept and shows again.
    w->acClose->Execute();
    EXPECT_FALSE(w->isVisible());
    Open();
    // Reopening must return the very same form object, not a new one.
    EXPECT_EQ(FrmCalendar, w);
    EXPECT_TRUE(w->isVisible());
    // The exchange asks the main window to show it.
    w->Close();
    PostMessage(FrmMain->Handle(), WM_SHOWFORM, 0, 0);
    ProcessPendingMessages();
    EXPECT_TRUE(w->isVisible());
}

TEST_F(CalendarWindowTest, EachNumberOfDaysStartsWhereItShould)
{
    struct Case {
        // Member pointer to the action under test. Its Tag is the number of days it sets, read
        // later as n.
        TAction* TFrmCalendar::*action;
        TDateTime before;  // the current date before the change
        TDateTime chosen;
        // The first shown day expected after choosing.
        TDateTime first;
        // The current date expected after choosing.
        TDateTime current;
    };
    // For example, ac2Tag with 7 November current shows 7 and 8 November. Choosing 8 keeps 7 as
    // first day, while 11 lies outside and becomes the first day itself.
    const Case cases[] = {
        // With five days or more the week starts on Monday.
        {&TFrmCalendar::ac7Tag, D(2009, 11, 1), D(2009, 11, 8), D(2009, 11, 2), D(2009, 11, 8)},
        {&TFrmCalendar::ac6Tag, D(2009, 11, 1), D(2009, 11, 7), D(2009, 11, 2), D(2009, 11, 7)},
        // A Sunday beyond a five-day week: the last shown day becomes current.
        {&TFrmCalendar::ac5Tag, D(2009, 11, 1), D(2009, 11, 8), D(2009, 11, 2), D(2009, 11, 6)},
        // With fewer, a shown day keeps the first day, another becomes it.
        {&TFrmCalendar::ac2Tag, D(2009, 11, 7), D(2009, 11, 8), D(2009, 11, 7), D(2009, 11, 8)},
        {&TFrmCalendar::ac2Tag, D(2009, 11, 7), D(2009, 11, 11), D(2009, 11, 11), D(2009, 11, 11)},
        {&TFrmCalendar::ac1Tag, D(2009, 11, 7), D(2009, 11, 4), D(2009, 11, 4), D(2009, 11, 4)},
    };
    TFrmCalendar* w = Open();
    for (const Case& c : cases) {
        TAction* action = w->*c.action;
        // One day is set before each case so every case starts from a known count and range,
        // whatever the previous case left.
        w->ac1Tag->Execute();
        // before is set ahead of the action so the action builds its range from it; chosen is set
        // once the new count is in place.
        w->SetAktDatum(c.before);
        action->Execute();
        w->SetAktDatum(c.chosen);
        const int n = action->Tag();
        SCOPED_TRACE(action->Caption().toStdString() + " " + DateToStr(c.chosen).toStdString());
        EXPECT_EQ(w->DayCount(), n);
        // The count must also reach cDayCount, not only the window's DayCount.
        EXPECT_EQ(cDayCount, n);
        EXPECT_EQ(daysOf(*w), run(c.first, n));
        EXPECT_EQ(w->AktDatum(), c.current);
        // Side by side without overlapping; the task band only with one or two days.
        for (int i = 0; i < n; ++i) {
            TTag* t = w->Tage[size_t(i)];
            EXPECT_GT(t->width(), 40);
            // The task band is expected only with one or two days, that is n < 3.
            EXPECT_EQ(t->Ansicht().ShowVorhaben, n < 3);
            if (i > 0) {
                // Each day must start at or right of the previous day's right edge, so no two
                // overlap.
                EXPECT_GE(t->x(), w->Tage[size_t(i - 1)]->geometry().right());
            }
        }
        // The last day must end within panDays, so the whole row fits its panel.
        EXPECT_LE(w->Tage.back()->geometry().right(), w->panDays->width());
    }
}

TEST_F(CalendarWindowTest, HoursMoveByOneWithinTheirLimits)
{
    struct Case {
        TAction* TFrmCalendar::*action;
        int from;
        int to;
        bool start;
    };
    // The cases expect start hours to stay within 0 and 11 and end hours within 14 and 23. A step
    // at a limit keeps the value, as 11 stays 11.
    const Case cases[] = {
        {&TFrmCalendar::acStartPlus, 9, 10, true},  {&TFrmCalendar::acStartPlus, 10, 11, true},
        {&TFrmCalendar::acStartPlus, 11, 11, true}, {&TFrmCalendar::acStartMinus, 1, 0, true},
        {&TFrmCalendar::acStartMinus, 0, 0, true},  {&TFrmCalendar::acEndMinus, 15, 14, false},
        {&TFrmCalendar::acEndMinus, 14, 14, false}, {&TFrmCalendar::acEndPlus, 22, 23, false},
        {&TFrmCalendar::acEndPlus, 23, 23, false},
    };
    TFrmCalendar* w = Open();
    for (const Case& c : cases) {
        // Each case works on the start or the end spin edit, picked by start.
        TSpinEdit* spin = c.start ? w->seStartzeit : w->seEndzeit;
        // The edit is put at from, and the action then steps one hour from there.
        spin->SetValue(c.from);
        (w->*c.action)->Execute();
        SCOPED_TRACE((w->*c.action)->Caption().toStdString() + " " + std::to_string(c.from));
        EXPECT_EQ(spin->Value(), c.to);
        // The global FirstHr or LastHr must follow the edit.
        EXPECT_EQ(c.start ? FirstHr : LastHr, c.to);
        // Every day view gets the hour as a fraction of a day; hour 10 becomes 10/24, about
        // 0.4167.
        for (TTag* t : w->Tage)
            EXPECT_DOUBLE_EQ(c.start ? t->Ansicht().StartTime : t->Ansicht().EndTime, c.to / 24.0);
    }
}

TEST_F(CalendarWindowTest, TheViewHoursGridFontAndPlacementSurviveARestart)
{
    TFrmCalendar* w = Open();
    w->ac5Tag->Execute();
    w->seStartzeit->SetValue(9);
    w->seEndzeit->SetValue(16);
    // The grid action is found by object name. ASSERT stops the test here if it is missing, before
    // it could be dereferenced.
    auto* grid30 = w->findChild<TAction*>("acMinutes30");
    ASSERT_NE(grid30, nullptr);
    EXPECT_EQ(grid30->Caption(), "30 Minuten");
    grid30->Execute();
    // Sizes above 14 points are taken as 14.
    QFont chosen("DejaVu Serif");
    chosen.setPointSize(20);
    // The answer is set before acFont runs, because that action shows the font dialog.
    dialogs->ChooseFontAnswer(chosen);
    w->acFont->Execute();
    for (TTag* t : w->Tage) {
        // The 20 points asked for come back as 14 in every day view.
        EXPECT_EQ(t->Ansicht().Font.Size(), 14);
        EXPECT_EQ(t->Ansicht().MinTick, 30);
    }
    // Bounds are set last, after the other choices; only the size 900 by 600 is compared after the
    // restart.
    w->SetBounds(40, 30, 900, 600);
    w->Close();

    // Restart stops the program and starts it again with the fixed clock and school year 501, so
    // what shows afterwards was read back, not kept in memory.
    Restart();
    w = Open();
    EXPECT_EQ(w->DayCount(), 5);
    EXPECT_TRUE(w->ac5Tag->Checked());
    EXPECT_EQ(w->seStartzeit->Value(), 9);
    EXPECT_EQ(w->seEndzeit->Value(), 16);
    EXPECT_TRUE(w->findChild<TAction*>("acMinutes30")->Checked());
    for (TTag* t : w->Tage) {
        EXPECT_DOUBLE_EQ(t->Ansicht().StartTime, 9 / 24.0);
        EXPECT_DOUBLE_EQ(t->Ansicht().EndTime, 16 / 24.0);
        EXPECT_EQ(t->Ansicht().MinTick, 30);
        EXPECT_EQ(t->Ansicht().Font.Name(), "DejaVu Serif");
        EXPECT_EQ(t->Ansicht().Font.Size(), 14);
    }
    EXPECT_EQ(w->Width(), 900);
    EXPECT_EQ(w->Height(), 600);
    // A cancelled font dialog changes nothing.
    dialogs->ChooseFontAnswer(std::nullopt);
    w->acFont->Execute();
    // Only Tag1's font is checked; the name must still be the one chosen before.
    EXPECT_EQ(w->Tag1->Ansicht().Font.Name(), "DejaVu Serif");
}

TEST_F(CalendarWindowTest, AWeekShowsLessonsAppointmentsTasksAndHolidays)
{
    // A weekly lesson on Mondays and Thursdays from 2 November, 8:00 to 8:45, since H(8.75) is 8
    // hours 45 minutes.
    Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), Mon | Thu, "4b Mathematik");
    Single(D(2009, 11, 3) + H(14), D(2009, 11, 3) + H(15.5), "Konferenz");
    auto task = cal::Box(D(2009, 11, 4) + H(8), D(2009, 11, 4) + H(9), "Zeugnisse abgeben");
    task->NoTime = true;
    Store(*task);
    auto archived = cal::Box(D(2009, 11, 5) + H(10), D(2009, 11, 5) + H(11), "Elterngespräch");
    // The archived box is stored but must stay hidden until cbShowArchived is checked.
    archived->Archived = true;
    Store(*archived);
    // A Params row for 6 November, from DT1 to DT2, written directly; the test expects it to mark
    // that day as ftFeiertag.
    dmMain->ADOConn.Execute(
        "INSERT INTO Params (PTyp, Bezeichnung, DT1, DT2) VALUES (3, 'Buß- und Bettag', "
        "#11/06/2009#, #11/06/2009#)");

    TFrmCalendar* w = Open();
    // One week forward shows 2 to 8 November, where all these entries lie.
    w->acVor7->Execute();
    auto week = [&] {
        QStringList out;
        for (TTag* t : w->Tage)
            out << Texts(t).join("; ");
        return out;
    };
    // Monday to Sunday: the lesson, the conference, the task, Thursday's lesson, then three empty
    // days, with the archived talk hidden.
    EXPECT_EQ(week(), (QStringList{"4b Mathematik 08:00-08:45", "Konferenz 14:00-15:30", "Zeugnisse abgeben ToDo",
                                   "4b Mathematik 08:00-08:45", "", "", ""}));
    EXPECT_EQ(Day(D(2009, 11, 6))->Feiertag(), ftFeiertag);
    w->cbShowArchived->setChecked(true);
    // With archived items shown, Thursday lists the talk first and then the lesson.
    EXPECT_EQ(Texts(Day(D(2009, 11, 5))), (QStringList{"Elterngespräch 10:00-11:00", "4b Mathematik 08:00-08:45"}));
    // The date label takes the holiday colour of its day.
    w->SetAktDatum(D(2009, 11, 6));
    EXPECT_EQ(w->lbDate->text(), "Freitag");
    EXPECT_EQ(w->lbDate->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(CalendarWindowTest, AddingFromTheMenuStartsAtEightAndCancelLeavesNothing)
{
    TFrmCalendar* w = Open();
    // 28 October lies in the week shown on opening, so Day finds its view.
    w->SetAktDatum(D(2009, 10, 28));
    // The editor callback goes in before acAddTermin runs, because the editor opens inside that
    // action.
    InEditor([](TFrmEditTermin& e) {
        EXPECT_EQ(e.Caption(), "Termin bearbeiten (28.10.2009)");
        EXPECT_EQ(e.dtVonTime->time(), QTime(8, 0));
        EXPECT_EQ(e.dtBisTime->time(), QTime(8, 50));  // the default length of 50 minutes
        e.mmText->setPlainText("Verworfen");
        e.btnCancel->click();
    });
    w->acAddTermin->Execute();
    // Cancel must leave no row at all, not even an empty one.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 0);
    EXPECT_EQ(Texts(Day(D(2009, 10, 28))), QStringList{});

    InEditor([](TFrmEditTermin& e) {
        // The editor's newline is stored as "\r\n" between lines, which Texts shows as "|".
        e.mmText->setPlainText("Fachkonferenz\nRaum 12");
        e.mmNotes->setPlainText("Protokoll mitbringen");
        e.btnOK->click();
    });
    w->acAddTermin->Execute();
    EXPECT_EQ(Texts(Day(D(2009, 10, 28))), QStringList{"Fachkonferenz|Raum 12 08:00-08:50"});
    EXPECT_EQ(Value("SELECT Notes FROM Termine").toString(), "Protokoll mitbringen");
    // The stored flags record both a description and notes.
    EXPECT_EQ(Value("SELECT Flags FROM Termine").toInt(), tfDescription | tfNotes);
    // After the restart the box must come back from the table.
    Restart();
    w = Open();
    w->SetAktDatum(D(2009, 10, 28));
    EXPECT_EQ(Texts(Day(D(2009, 10, 28))), QStringList{"Fachkonferenz|Raum 12 08:00-08:50"});
}

TEST_F(CalendarWindowTest, ADoubleClickOnADayAddsAtTheClickedTimeOrATaskInTheTaskBand)
{
    TFrmCalendar* w = Open();
    // Two days keep each view wide and, being fewer than three, show the task band right of the
    // middle.
    w->ac2Tag->Execute();
    w->SetAktDatum(D(2009, 11, 2));
    TTag* monday = Day(D(2009, 11, 2));
    InEditor([](TFrmEditTermin& e) {
        EXPECT_EQ(e.dtVonTime->time(), QTime(10, 30));
        EXPECT_FALSE(e.cbNoTime->isChecked());
        e.mmText->setPlainText("Sprechstunde");
        e.btnOK->click();
    });
    // x 20 lies left of the middle, in the time area, and YOf gives the y of 10:30. The new box
    // gets the default 50 minutes, 10:30 to 11:20.
    DoubleClick(monday, QPoint(20, YOf(monday, 10.5)));
    EXPECT_EQ(Texts(monday), QStringList{"Sprechstunde 10:30-11:20"});

    // Right of the middle lies the task band.
    InEditor([](TFrmEditTermin& e) {
        EXPECT_TRUE(e.cbNoTime->isChecked());
        EXPECT_FALSE(e.dtVonTime->isEnabled());
        e.mmText->setPlainText("Kopien machen");
        e.btnOK->click();
    });
    // Ten pixels from the right edge lies in the task band, so the editor opens with no time and
    // the start field disabled.
    DoubleClick(monday, QPoint(monday->width() - 10, YOf(monday, 12)));
    EXPECT_EQ(Texts(monday), (QStringList{"Sprechstunde 10:30-11:20", "Kopien machen ToDo"}));
    // The task is stored with NoTime set, found by its text in Description.
    EXPECT_TRUE(Value("SELECT NoTime FROM Termine WHERE Description='Kopien machen'").toBool());
}

TEST_F(CalendarWindowTest, ThePopupMenuOffersWhatFitsTheClickAndActsOnTheBox)
{
    Single(D(2009, 11, 2) + H(10), D(2009, 11, 2) + H(11), "Elternabend");
    TFrmCalendar* w = Open();
    w->ac2Tag->Execute();
    w->SetAktDatum(D(2009, 11, 2));
    TTag* monday = Day(D(2009, 11, 2));
    // onBox: the click hits a box; aufgabe: the click lies in the task band.
    struct Case {
        QPoint at;
        bool onBox, aufgabe;
    };
    // The middle of the box, an empty spot at 15:00 left of the middle, and the same time in the
    // task band right of it.
    const Case cases[] = {
        {PointOf(monday, 0), true, false},
        {QPoint(20, YOf(monday, 15)), false, false},
        {QPoint(monday->width() - 10, YOf(monday, 15)), false, true},
    };
    for (const Case& c : cases) {
        RightClick(monday, c.at);
        // The popup must be open after the right click; it is then hidden so the test can go on.
        EXPECT_TRUE(w->popTermin->isVisible());
        w->popTermin->hide();
        // PopupTag and PopupBox keep where the right click landed; the edit, delete and archive
        // actions work on these.
        EXPECT_EQ(w->PopupTag(), monday);
        EXPECT_EQ(w->PopupBox() != nullptr, c.onBox);
        for (TAction* a : {w->acEditTermin, w->acDelTermin, w->acArchTermin})
            EXPECT_EQ(a->Enabled(), c.onBox) << a->objectName().toStdString();
        // The task band offers adding a task and hides adding an appointment; anywhere else it is
        // the other way round.
        EXPECT_EQ(w->acAddAufgabe->Visible(), c.aufgabe);
        EXPECT_EQ(w->acAddTermin->Visible(), !c.aufgabe);
    }
    // The window's own menus act on no box.
    w->Menu()->findChild<QMenu*>("mnTermine")->aboutToShow();
    EXPECT_EQ(w->PopupBox(), nullptr);
    EXPECT_FALSE(w->acDelTermin->Enabled());
    EXPECT_TRUE(w->acAddTermin->Visible() && w->acAddAufgabe->Visible());

    // A right click on the box selects it again for acEditTermin, which opens the editor on its
    // text.
    RightClick(monday, PointOf(monday, 0));
    w->popTermin->hide();
    InEditor([](TFrmEditTermin& e) {
        EXPECT_EQ(e.mmText->toPlainText(), "Elternabend");
        e.dtBisTime->setTime(QTime(12, 0));
        e.btnOK->click();
    });
    w->acEditTermin->Execute();
    EXPECT_EQ(Texts(monday), QStringList{"Elternabend 10:00-12:00"});

    RightClick(monday, PointOf(monday, 0));
    w->popTermin->hide();
    // The confirmation is answered before acDelTermin runs; mrOk confirms it.
    dialogs->Answer("Termin löschen: ", mrOk);
    w->acDelTermin->Execute();
    EXPECT_EQ(Texts(monday), QStringList{});
    // The row stays in the table marked Deleted, while the day no longer shows it.
    EXPECT_TRUE(Value("SELECT Deleted FROM Termine").toBool());
}

TEST_F(CalendarWindowTest, DeletingOneOccurrenceOfALessonLeavesTheOthers)
{
    // tid is the row of the series itself, with lessons on Mondays and Thursdays from 2 November.
    const int tid = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), Mon | Thu, "4b Mathematik");
    TFrmCalendar* w = Open();
    w->acVor7->Execute();
    w->acVor7->Execute();  // 9 to 15 November
    TTag* monday = Day(D(2009, 11, 9));
    // Monday 9 November shows one occurrence of the series at index 0.
    RightClick(monday, PointOf(monday, 0));
    w->popTermin->hide();
    // The delete form offers removing only the chosen date, named 09.11.2009 on its button.
    dialogs->OnForm("FrmDelTermin", [](TForm& f) {
        auto& d = dynamic_cast<TFrmDelTermin&>(f);
        EXPECT_EQ(d.btnSelected->text(), "Termin vom 09.11.2009 löschen");
        d.btnSelected->click();
    });
    w->acDelTermin->Execute();
    EXPECT_EQ(Texts(monday), QStringList{});
    EXPECT_EQ(Texts(Day(D(2009, 11, 12))), QStringList{"4b Mathematik 08:00-08:45"});
    // The series row stays and counts one exception, so Thursday still shows its lesson.
    EXPECT_EQ(Column(tid, "NumOfExceptions").toInt(), 1);

    Restart();
    w = Open();
    w->SetAktDatum(D(2009, 11, 9));
    EXPECT_EQ(Texts(Day(D(2009, 11, 9))), QStringList{});
    EXPECT_EQ(Texts(Day(D(2009, 11, 12))), QStringList{"4b Mathematik 08:00-08:45"});
    // One week back to 2 to 8 November, where the first Monday's lesson must still show.
    w->acBack7->Execute();
    EXPECT_EQ(Texts(Day(D(2009, 11, 2))), QStringList{"4b Mathematik 08:00-08:45"});
}

TEST_F(CalendarWindowTest, ArchivingHidesTheAppointmentUntilArchivedItemsAreShown)
{
    const int tid = Single(D(2009, 10, 27) + H(9), D(2009, 10, 27) + H(10), "Wandertag");
    TFrmCalendar* w = Open();
    TTag* tuesday = Day(D(2009, 10, 27));
    RightClick(tuesday, PointOf(tuesday, 0));
    w->popTermin->hide();
    // No to the question that names the box and its start leaves it unarchived and still shown.
    dialogs->Answer("Termin archivieren: Wandertag(27.10.2009 09:00", mrNo);
    w->acArchTermin->Execute();
    // Pending messages are processed before the day is read.
    ProcessPendingMessages();
    EXPECT_EQ(Texts(tuesday), QStringList{"Wandertag 09:00-10:00"});

    RightClick(tuesday, PointOf(tuesday, 0));
    w->popTermin->hide();
    // Yes archives the box: it leaves the day, and the row's Archived column is set.
    dialogs->Answer("Termin archivieren: ", mrYes);
    w->acArchTermin->Execute();
    ProcessPendingMessages();
    EXPECT_EQ(Texts(tuesday), QStringList{});
    EXPECT_TRUE(Column(tid, "Archived").toBool());
    w->cbShowArchived->setChecked(true);
    EXPECT_EQ(Texts(tuesday), QStringList{"Wandertag 09:00-10:00"});
}

TEST_F(CalendarWindowTest, AMovedBoxIsStoredAndAFailedMoveIsToldWithItsReason)
{
    const int tid = Single(D(2009, 10, 27) + H(9), D(2009, 10, 27) + H(10), "Probe");
    Open();
    TTag* tuesday = Day(D(2009, 10, 27));
    TTag* thursday = Day(D(2009, 10, 29));
    // MimeDataOf builds the drag data of Tuesday's box, and the unique_ptr owns it.
    std::unique_ptr<QMimeData> mime(tuesday->MimeDataOf(tuesday->Daten().At(0)));
    // Dropping at the y of 11:00 on Thursday keeps the length of one hour, so 9:00 to 10:00
    // becomes 11:00 to 12:00.
    EXPECT_TRUE(thursday->DropMimeData(mime.get(), YOf(thursday, 11)));
    ProcessPendingMessages();
    EXPECT_EQ(Texts(tuesday), QStringList{});
    EXPECT_EQ(Texts(thursday), QStringList{"Probe 11:00-12:00"});
    // The stored start is the day number plus 11/24.
    EXPECT_DOUBLE_EQ(Column(tid, "Beginn").toDouble(), D(2009, 10, 29) + H(11));

    // A trigger makes every later update of Termine fail with the text abgelehnt, so the next move
    // cannot be stored.
    ASSERT_EQ(sqlite3_exec(dmMain->ADOConn.Handle(),
                           "CREATE TRIGGER refuse BEFORE UPDATE ON Termine BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    mime.reset(thursday->MimeDataOf(thursday->Daten().At(0)));
    EXPECT_TRUE(tuesday->DropMimeData(mime.get(), YOf(tuesday, 14)));
    // The drop is still expected to return true; the failure is told as an error once pending
    // messages run.
    dialogs->Answer("Der Termin konnte nicht verschoben werden", mrOk);
    ProcessPendingMessages();
    ASSERT_FALSE(dialogs->Messages.empty());
    // The message must carry the database's own text, and it must be an error.
    EXPECT_TRUE(dialogs->Messages.back().Text.contains("abgelehnt")) << dialogs->Messages.back().Text.toStdString();
    EXPECT_EQ(dialogs->Messages.back().Type, mtError);
    // Shown is what is stored.
    EXPECT_EQ(Texts(tuesday), QStringList{});
    EXPECT_EQ(Texts(thursday), QStringList{"Probe 11:00-12:00"});
}

TEST_F(CalendarWindowTest, AFailedDeleteOrArchiveIsToldWithItsReasonAndTheAppointmentStays)
{
    struct Case {
        TAction* TFrmCalendar::*action;
        QString question;
        int answer;
        QString told;
    };
    // Each case first answers the action's question so it goes ahead, then answers the message
    // that tells of the failure.
    const Case cases[] = {
        {&TFrmCalendar::acDelTermin, "Termin löschen: ", mrOk, "Der Termin konnte nicht gelöscht werden."},
        {&TFrmCalendar::acArchTermin, "Termin archivieren: ", mrYes, "Der Termin konnte nicht archiviert werden."},
    };
    const int tid = Single(D(2009, 10, 27) + H(9), D(2009, 10, 27) + H(10), "Wandertag");
    TFrmCalendar* w = Open();
    TTag* tuesday = Day(D(2009, 10, 27));
    // The same refusing trigger, this time with gesperrt; the test expects delete and archive both
    // to fail on it.
    ASSERT_EQ(sqlite3_exec(dmMain->ADOConn.Handle(),
                           "CREATE TRIGGER refuse BEFORE UPDATE ON Termine BEGIN SELECT RAISE(ABORT, 'gesperrt'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Both cases use the same box, so the first failure must leave it in place for the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        RightClick(tuesday, PointOf(tuesday, 0));
        w->popTermin->hide();
        dialogs->Answer(c.question, c.answer);
        dialogs->Answer(c.told, mrOk);
        (w->*c.action)->Execute();
        ProcessPendingMessages();
        EXPECT_TRUE(dialogs->Messages.back().Text.contains("gesperrt"));
        EXPECT_EQ(dialogs->Messages.back().Type, mtError);
        EXPECT_EQ(Texts(tuesday), QStringList{"Wandertag 09:00-10:00"});
    }
    // Neither column may have changed after both attempts.
    EXPECT_FALSE(Column(tid, "Deleted").toBool());
    EXPECT_FALSE(Column(tid, "Archived").toBool());
}

TEST_F(CalendarWindowTest, LessonPlanningOpensOnTheLessonUnderTheMouse)
{
    auto lesson = cal::Box(D(2009, 10, 26) + H(8), D(2009, 10, 26) + H(8.75), "4b Deutsch");
    // A timetable lesson of class 7 (4b) in subject 503 (Deutsch).
    lesson->Stpl = true;
    lesson->KID = 7;
    lesson->FID = 503;
    lesson->Flags = tfDescription;
    Store(*lesson);
    // Mathematik is made current first, so the check proves that the lesson's subject replaced it.
    dmMain->SetAktFach(502);
    TFrmCalendar* w = Open();
    TTag* monday = Day(D(2009, 10, 26));
    RightClick(monday, PointOf(monday, 0));
    w->popTermin->hide();
    EXPECT_TRUE(w->acUPL->Enabled());
    w->acUPL->Execute();
    ProcessPendingMessages();
    ASSERT_NE(frmUPL, nullptr);
    EXPECT_TRUE(frmUPL->isVisible());
    // The clicked lesson's class and subject must become current.
    EXPECT_EQ(dmMain->GetAktKlGrID(), 7);
    EXPECT_EQ(dmMain->GetAktFachID(), 503);
}

TEST_F(CalendarWindowTest, TheTimetableHolidaysHelpAndTheEntryPointsNotYetBuilt)
{
    TFrmCalendar* w = Open();
    // The timetable form is closed as soon as it shows; the list of shown forms still records it.
    dialogs->OnForm("FrmStplAll", [](TForm& f) { f.Close(); });
    w->acSTPL->Execute();
    EXPECT_EQ(dialogs->Shown.back(), "Form:FrmStplAll");

    w->acFerien->Execute();
    EXPECT_TRUE(FrmFerien->isVisible());
    // The holiday form opens without being modal, so the test closes it by hand.
    EXPECT_FALSE(FrmFerien->Modal());
    FrmFerien->Close();

    // A help page is put in place so acHelp has a file to open.
    InstallHelpPage("Terminplanung.htm");
    w->acHelp->Execute();
    ASSERT_EQ(shell->Opened.size(), 1u);
    EXPECT_EQ(shell->Opened[0].Verb, "OPEN");
    EXPECT_TRUE(shell->Opened[0].File.endsWith("HELP/Terminplanung.htm"));

    // Printing goes to whoever prints appointments, with the active day.
    const auto printing = TFrmCalendar::PrintHandler;
    std::vector<TDateTime> printed;
    TFrmCalendar::PrintHandler = [&printed](TDateTime date) { printed.push_back(date); };
    w->SetAktDatum(D(2009, 11, 4));
    w->acPrint->Execute();
    TFrmCalendar::PrintHandler = printing;
    EXPECT_EQ(printed, std::vector<TDateTime>{D(2009, 11, 4)});

    // The exchange runs and says so in the debug log; "Parameter abgleichen..."
    // does nothing.
    EXPECT_EQ(w->acOutlook->Caption(), "Synchronisation (externer Kalender)");
    w->acOutlook->Execute();
    // Both log lines must come one right after the other, joined here with "|".
    EXPECT_TRUE(FrmDebug->Lines().join('|').contains("Sync gestartet.|Sync beendet."));
    const int shown = dialogs->Shown.size();
    w->acParams->Execute();
    // The parameters action may show nothing and add no appointment.
    EXPECT_EQ(dialogs->Shown.size(), shown);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 0);
}

TEST_F(CalendarWindowTest, TheHiddenPurgeDeletesTheSplitLessonsOfDeletedSeries)
{
    // Two series: one on Mondays that is then deleted, and one on Tuesdays (4 = 1<<2) that is
    // kept.
    const int serie = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), Mon, "4b Mathematik");
    const int kept = Weekly(D(2009, 11, 3) + H(9), D(2009, 11, 3) + H(9.75), 4, "4b Deutsch");
    // Each series gets one single box that points back to it through StplID, as a split-off
    // lesson.
    for (auto [stplID, day] : {std::pair{serie, D(2009, 11, 9)}, std::pair{kept, D(2009, 11, 10)}}) {
        auto t = cal::Box(day + H(8), day + H(8.75), "Einzeln");
        Store(*t);
        dmMain->ADOConn.Execute(QString("UPDATE Termine SET StplID=%1 WHERE TID=%2").arg(stplID).arg(t->TID));
    }
    // Only the Monday series is marked deleted.
    dmMain->ADOConn.Execute(QString("UPDATE Termine SET Deleted=TRUE WHERE TID=%1").arg(serie));
    TFrmCalendar* w = Open();
    dialogs->Answer("Alle Detailtermine zu gelöschten Serienterminen löschen?", mrNo);
    // A double click on the top panel starts the purge; No to its first question leaves only the
    // one deleted row.
    w->panTop->OnDblClick();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine WHERE Deleted=TRUE"), 1);
    // Yes to the warning purges: the split box of the deleted series becomes deleted, while the
    // kept series' box stays.
    dialogs->Answer("ACHTUNG: Es werden alle gesplitteten Termine", mrYes);
    w->panTop->OnDblClick();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Termine WHERE Deleted=TRUE AND StplID=%1").arg(serie)), 1);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Termine WHERE Deleted=FALSE AND StplID=%1").arg(kept)), 1);
}

TEST_F(CalendarWindowTest, WithTheExchangeSetToAskTheWindowAsksOnOpeningAndClosing)
{
    // Mode 1 asks before each exchange: No on opening must run no sync, Yes on closing must run
    // it.
    OutlkSyncMode = 1;
    dialogs->Answer("Termine mit dem externen Kalender synchronisieren?", mrNo);
    Open();
    EXPECT_FALSE(FrmDebug->Lines().contains("Sync gestartet."));
    dialogs->Answer("Termine mit dem externen Kalender synchronisieren?", mrYes);
    FrmCalendar->Close();
    EXPECT_FALSE(FrmCalendar->isVisible());
    EXPECT_TRUE(FrmDebug->Lines().contains("Sync beendet."));
}

TEST_F(CalendarWindowTest, OtherInstancesAreAnsweredOnceAndMayAskTheWindowToClose)
{
    TFrmCalendar* w = Open();
    // A target that records every message it gets and takes no broadcasts, so only messages sent
    // to it directly count.
    struct Partner : TMessageTarget {
        std::vector<TMessage> got;
        void WndProc(TMessage& m) override { got.push_back(m); }
        bool ReceivesBroadcasts() const override { return false; }
    } partner;
    // Two handshakes are posted, but exactly one reply is expected, carrying ccHandshake and the
    // window's handle.
    for (int i = 0; i < 2; ++i)
        PostMessage(w->Handle(), WM_QUILMAR, ccHandshake, LPARAM(partner.Handle()));
    ProcessPendingMessages();
    ASSERT_EQ(partner.got.size(), 1u);
    EXPECT_EQ(partner.got[0].WParam, WPARAM(ccHandshake));
    EXPECT_EQ(HWND(partner.got[0].LParam), w->Handle());
    EXPECT_FALSE(w->CloseRequested());
    // A close request must set CloseRequested.
    PostMessage(w->Handle(), WM_QUILMAR, ccCloseRequest, 0);
    ProcessPendingMessages();
    EXPECT_TRUE(w->CloseRequested());
}

TEST_F(CalendarWindowTest, ATaskWithoutTimesAtMidnightShowsOnItsDayAndCanBeChangedAndDeleted)
{
    // Begin and end are both midnight of 3 November, and the test sets no NoTime; the day must
    // still show the box as a task.
    const int tid = Single(D(2009, 11, 3), D(2009, 11, 3), "Wandertag");
    TFrmCalendar* w = Open();
    w->ac2Tag->Execute();
    w->SetAktDatum(D(2009, 11, 3));
    TTag* tuesday = Day(D(2009, 11, 3));
    EXPECT_EQ(Texts(tuesday), QStringList{"Wandertag ToDo"});
    // Neither neighbouring day may show it, so midnight counts for 3 November only.
    w->acBack1->Execute();
    EXPECT_EQ(Texts(Day(D(2009, 11, 2))), QStringList{});
    w->acVor1->Execute();
    w->acVor1->Execute();
    EXPECT_EQ(Texts(Day(D(2009, 11, 4))), QStringList{});

    // Back on 3 November, the day view is fetched again before it is clicked.
    w->SetAktDatum(D(2009, 11, 3));
    tuesday = Day(D(2009, 11, 3));
    InEditor([](TFrmEditTermin& e) {
        EXPECT_EQ(e.mmText->toPlainText(), "Wandertag");
        EXPECT_TRUE(e.cbNoTime->isChecked());
        e.mmText->setPlainText("Wandertag\nZoo");
        e.btnOK->click();
    });
    // A double click on the task opens the editor on it, with no time set.
    DoubleClick(tuesday, PointOf(tuesday, 0));
    EXPECT_EQ(Texts(tuesday), QStringList{"Wandertag|Zoo ToDo"});
    Restart();
    w = Open();
    w->ac2Tag->Execute();
    w->SetAktDatum(D(2009, 11, 3));
    tuesday = Day(D(2009, 11, 3));
    EXPECT_EQ(Texts(tuesday), QStringList{"Wandertag|Zoo ToDo"});

    // The editor's delete button leads to the same confirmation as the menu action.
    InEditor([](TFrmEditTermin& e) { e.btnDelete->click(); });
    dialogs->Answer("Termin löschen: ", mrOk);
    DoubleClick(tuesday, PointOf(tuesday, 0));
    EXPECT_EQ(Texts(tuesday), QStringList{});
    EXPECT_TRUE(Column(tid, "Deleted").toBool());
}

TEST_F(CalendarWindowTest, AWeekShowsEachTaskAsALineAtTheTopOfItsDayAndADoubleClickOpensIt)
{
    // A task at midnight, a second task on two lines, and a timed box at 8:00 below them.
    Single(D(2009, 11, 4), D(2009, 11, 4), "Wandertag");
    auto task = cal::Box(D(2009, 11, 4) + H(7), D(2009, 11, 4) + H(8), "Zeugnisse abgeben\r\nim Sekretariat");
    task->NoTime = true;
    Store(*task);
    Single(D(2009, 11, 4) + H(8), D(2009, 11, 4) + H(9), "Aufsicht");  // under the tasks
    TFrmCalendar* w = Open();
    w->acVor7->Execute();
    ASSERT_EQ(w->DayCount(), 7);
    TTag* wednesday = Day(D(2009, 11, 4));
    EXPECT_EQ(Texts(wednesday),
              (QStringList{"Wandertag ToDo", "Zeugnisse abgeben|im Sekretariat ToDo", "Aufsicht 08:00-09:00"}));
    // grab draws the day, which also places the boxes, and gives the image to read colours from.
    const QImage image = wednesday->grab().toImage();
    TCanvas measure;
    const int header = wednesday->Ansicht().HeaderHeight(measure);
    const TRect first = wednesday->Daten().At(0)->BoundsRect;
    const TRect second = wednesday->Daten().At(1)->BoundsRect;
    const TRect timed = wednesday->Daten().At(2)->BoundsRect;
    // One line each, from the top of the time scale down, over the whole width of the day.
    EXPECT_EQ(first.Top, wednesday->Ansicht().BorderWidth + header);
    EXPECT_EQ(first.Height(), header);
    // The second task starts one pixel below the first and is just as tall.
    EXPECT_EQ(second.Top, first.Bottom + 1);
    EXPECT_EQ(second.Height(), header);
    // Tasks span the same width as the timed box.
    EXPECT_EQ(first.Left, timed.Left);
    EXPECT_EQ(first.Right, timed.Right);
    const QPoint inFirst((first.Left + first.Right) / 2, first.Bottom - 2);
    // Two pixels above the first task's bottom lies its fill, which must have the expected colour.
    EXPECT_EQ(image.pixelColor(inFirst), ColorToQColor(0xFFDDDD));
    // The tasks lie over the appointment at the top of the scale.
    EXPECT_EQ(wednesday->TerminAt(inFirst.x(), inFirst.y()), wednesday->Daten().At(0));

    InEditor([](TFrmEditTermin& e) {
        EXPECT_EQ(e.mmText->toPlainText(), "Zeugnisse abgeben\nim Sekretariat");
        EXPECT_TRUE(e.cbNoTime->isChecked());
        e.mmText->setPlainText("Zeugnisse abgeben");
        e.btnOK->click();
    });
    // Two pixels below the top of the second task, the double click must open that task.
    DoubleClick(wednesday, QPoint((second.Left + second.Right) / 2, second.Top + 2));
    EXPECT_EQ(Texts(wednesday), (QStringList{"Wandertag ToDo", "Zeugnisse abgeben ToDo", "Aufsicht 08:00-09:00"}));
}

TEST_F(CalendarWindowTest, ARowWhoseDatesCannotBePlacedIsLeftOutLoggedAndTheDayShowsTheRest)
{
    const QString columns =
        "INSERT INTO Termine (TID, Beginn, Ende, Description, Flags, RepeatType, RepeatOn, "
        "RepeatFreq, RepeatEndDate, Deleted, Archived, NoTime, Stpl) VALUES ";
    // Writes a Termine row directly, without SaveTermin, with the given times, text, flags and
    // repeat type; the other columns are fixed.
    auto insert = [&](int tid, double beginn, double ende, const QString& text, double flags = 0, int type = 0) {
        dmMain->ADOConn.Execute(columns + QString("(%1, %2, %3, '%4', %5, %6, 127, 1, 0, 0, 0, 0, 0)")
                                              .arg(tid)
                                              .arg(beginn, 0, 'f', 6)
                                              .arg(ende, 0, 'f', 6)
                                              .arg(text)
                                              .arg(flags, 0, 'f', 0)
                                              .arg(type));
    };
    const double tue = D(2009, 11, 3);
    // Four rows whose dates or flags cannot be placed: an end 1e12 days on, a begin 1e10 days
    // back, a series about two billion days back, and flags of 1e12.
    insert(901, tue + H(10), 1e12, "Ende 1e12");
    insert(902, -1e10, tue + H(12), "Beginn -1e10");
    insert(903, -2147000000.0, -2147000000.0 + H(1), "Serie vor zwei Milliarden Tagen", tfSerie, rtWeekly);
    insert(904, tue + H(9), tue + H(10), "Flags ohne ganze Zahl", 1e12);
    Single(D(2009, 11, 3) + H(14), D(2009, 11, 3) + H(15.5), "Konferenz");
    // A Tuesday series (1<<2) stored the normal way, which must still show beside the single box.
    Weekly(D(2009, 11, 3) + H(8), D(2009, 11, 3) + H(8.75), 1 << 2, "Aufsicht");

    TFrmCalendar* w = Open();
    w->acVor7->Execute();
    EXPECT_EQ(Texts(Day(D(2009, 11, 3))), (QStringList{"Konferenz 14:00-15:30", "Aufsicht 08:00-08:45"}));
    EXPECT_EQ(Texts(Day(D(2009, 11, 4))), QStringList{});
    // The bad rows may bring up no dialog; on failure the joined list of shown dialogs is printed.
    EXPECT_TRUE(dialogs->Shown.isEmpty()) << dialogs->Shown.join(" / ").toStdString();
    const QStringList log = FrmDebug->Lines();
    // Each left-out row must appear in the debug log under its TID. The trailing space keeps "TID
    // 901" from also matching a longer number.
    for (int tid : {901, 902, 903, 904})
        EXPECT_TRUE(log.filter(QString("TID %1 ").arg(tid)).size() > 0) << tid;
}
