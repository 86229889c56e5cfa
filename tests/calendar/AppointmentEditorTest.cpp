/*
 * Drives the appointment editor through the calendar window and checks both what it shows and what
 * reaches the Termine table. Each test stores its rows through fixture helpers, queues scripts for
 * the editor with InEditor or OnForm, and queues answers for the message boxes it expects with
 * dialogs->Answer. Only then does it open the editor by double-clicking a box or running
 * acAddTermin. The scripts and answers are consumed in the order they were queued, so every
 * expected question must be queued before the action that raises it. Restart is used to prove that
 * a value comes back from the database and not from the open window.
 */
#include "calendar/CalendarWindowFixture.h"
#include "calendar/uFrmDelTermin.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <sqlite3.h>

namespace {

using cal::D;
using cal::H;

// RepeatOn is a weekday bit set in which bit i belongs to row i of cbRepeatWOn, counted from
// Sunday at 0. Row 3 is Wednesday and row 5 is Friday in the tests below, so Monday is 1<<1 and
// Thursday is 1<<4.
constexpr int Mon = 2, Thu = 16;

class AppointmentEditorTest : public CalendarWindowTest {
protected:
    // Opens the window on the week of date and the editor on the box of that day.
    void EditBox(TDateTime date, int index, std::function<void(TFrmEditTermin&)> act)
    {
        // The script is queued before the double-click because the editor opens modally from it
        // and runs whatever script is waiting.
        InEditor(std::move(act));
        DoubleClickBox(date, index);
    }
    // The same after the whole script of the editor is set.
    void DoubleClickBox(TDateTime date, int index)
    {
        // The window is opened only when needed, so a test can call this repeatedly on the same
        // window.
        if (!FrmCalendar || !FrmCalendar->isVisible())
            Open();
        FrmCalendar->SetAktDatum(date);
        // The index picks the n-th box of that day, counted from 0, through PointOf.
        DoubleClick(Day(date), PointOf(Day(date), index));
    }
    // It asserts that the SQL was accepted, so a trigger that fails to be created stops the test
    // instead of letting it pass for the wrong reason.
    void refuse(const char* trigger)
    {
        ASSERT_EQ(sqlite3_exec(dmMain->ADOConn.Handle(), trigger, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    static QStringList items(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static QStringList tabs(const TFrmEditTermin& e)
    {
        QStringList out;
        // A hidden page control means no option page is shown at all, which the first case expects
        // as an empty list.
        if (!e.pcTermin->isVisible())
            return out;
        // The order of this list fixes the order of the expected captions in the cases below.
        for (TTabSheet* t : {e.tsSerie, e.tsAusnahmen, e.tsAlarm, e.tsKlasseFach})
            if (t->TabVisible())
                out << t->Caption();
        return out;
    }
};

}  // namespace

TEST_F(AppointmentEditorTest, ThePagesAndControlsFollowTheOptions)
{
    Single(D(2009, 10, 28) + H(10), D(2009, 10, 28) + H(11), "Sprechstunde");
    // The editor opens on an existing single appointment, so its caption carries the day of the
    // box.
    EditBox(D(2009, 10, 28), 0, [](TFrmEditTermin& e) {
        EXPECT_EQ(e.Caption(), "Termin bearbeiten (28.10.2009)");
        struct Case {
            bool serie, alarm, stpl;
            QStringList tabs;
        };
        const Case cases[] = {
            {false, false, false, {}},
            {true, false, false, {"Terminserie", "Ausnahmen"}},
            {false, true, false, {"Alarm"}},
            {false, false, true, {"Klasse, Fach"}},
            {true, true, true, {"Terminserie", "Ausnahmen", "Alarm", "Klasse, Fach"}},
        };
        // The height is taken only in the case with no page, which is the first case, so the later
        // comparisons measure against the bare window.
        int smallest = 0;
        for (const Case& c : cases) {
            e.cbWH->setChecked(c.serie);
            e.cbAlarm->setChecked(c.alarm);
            e.cbStpl->setChecked(c.stpl);
            // Each case is labelled by its expected captions, so a failure names the combination
            // that broke.
            SCOPED_TRACE(c.tabs.join(",").toStdString());
            EXPECT_EQ(tabs(e), c.tabs);
            EXPECT_EQ(e.btnSplit->isVisible(), c.stpl);
            EXPECT_EQ(e.seStdNr->isEnabled(), c.stpl);
            if (c.tabs.isEmpty())
                smallest = e.height();
            else
                EXPECT_TRUE(e.pcTermin->ActivePage()->TabVisible());
        }
        // Without an option the window is only as high as its row of options.
        e.cbWH->setChecked(false);
        e.cbAlarm->setChecked(false);
        e.cbStpl->setChecked(false);
        EXPECT_EQ(e.height(), smallest);
        e.cbAlarm->setChecked(true);
        EXPECT_GT(e.height(), smallest + 200);
        // Turning on a single option makes its page the active one.
        EXPECT_EQ(e.pcTermin->ActivePage(), e.tsAlarm);

        e.cbNoTime->setChecked(true);
        EXPECT_FALSE(e.dtVonTime->isEnabled());
        EXPECT_FALSE(e.dtBisTime->isEnabled());
        e.cbWH->setChecked(true);
        e.cbNoRTime->setChecked(true);
        // cbNoRTime means the series has no end date, so the end-date field is hidden and comes
        // back when the box is cleared.
        EXPECT_TRUE(e.dtGBis->isHidden());
        e.cbNoRTime->setChecked(false);
        EXPECT_FALSE(e.dtGBis->isHidden());
        // Cancel discards every toggle, so the stored Flags stay the tfDescription the row was
        // created with.
        e.btnCancel->click();
    });
    EXPECT_EQ(Value("SELECT Flags FROM Termine").toInt(), tfDescription);
}

TEST_F(AppointmentEditorTest, ChoosingARepetitionPresetsTheDayOfTheStart)
{
    // Wednesday 28 October 2009: the fourth Wednesday of its month.
    Single(D(2009, 10, 28) + H(10), D(2009, 10, 28) + H(11), "AG");
    EditBox(D(2009, 10, 28), 0, [](TFrmEditTermin& e) {
        e.cbWH->setChecked(true);
        // Turning on repetition alone chooses no kind, so neither the weekly nor the monthly panel
        // is shown yet.
        EXPECT_FALSE(e.panWeekly->isVisible());
        e.rgRepeatType->Button(1)->click();  // "wöchentlich"
        EXPECT_TRUE(e.panWeekly->isVisible());
        EXPECT_FALSE(e.panMonthly->isVisible());
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(e.cbRepeatWOn->item(i)->checkState() == Qt::Checked, i == 3) << i;
        e.rgRepeatType->Button(2)->click();  // "monatlich (Wochentag)"
        EXPECT_TRUE(e.panMonthly->isVisible());
        // There are 4 weeks times 7 days, numbered "1." to "4.", plus 7 "Letzter" entries, for 35
        // in all. Index = (week−1)·7 + weekday, so the 4th Wednesday is 3·7+3 = 24, and "Letzter
        // Sonntag" is 28+0.
        EXPECT_EQ(e.cbRepeatMOn->count(), 35);
        EXPECT_EQ(e.cbRepeatMOn->currentText(), "4. Mittwoch");
        EXPECT_EQ(e.cbRepeatMOn->itemText(28), "Letzter Sonntag");
        // A weekday already chosen stays.
        e.cbRepeatWOn->item(3)->setCheckState(Qt::Unchecked);
        // The weekday is moved from Wednesday to Friday, and switching to monthly and back must
        // not preset Wednesday again.
        e.cbRepeatWOn->item(5)->setCheckState(Qt::Checked);
        e.rgRepeatType->Button(1)->click();
        EXPECT_EQ(e.cbRepeatWOn->item(3)->checkState(), Qt::Unchecked);
        e.seRepeatFreq->SetValue(2);
        e.cbNoRTime->setChecked(false);
        e.dtGBis->setDate(QDate(2009, 12, 18));
        e.btnOK->click();
    });
    EXPECT_EQ(Value("SELECT RepeatType FROM Termine").toInt(), rtWeekly);
    EXPECT_EQ(Value("SELECT RepeatOn FROM Termine").toInt(), 1 << 5);
    EXPECT_EQ(Value("SELECT RepeatFreq FROM Termine").toInt(), 2);
    // The end date is stored as its day plus 0.9999, so the whole 18 December still belongs to the
    // series.
    EXPECT_DOUBLE_EQ(Value("SELECT RepeatEndDate FROM Termine").toDouble(), D(2009, 12, 18) + 0.9999);
    EXPECT_EQ(Value("SELECT Flags FROM Termine").toInt(), tfDescription | tfSerie);
    // Every other Friday from 30 October.
    FrmCalendar->SetAktDatum(D(2009, 10, 30));
    EXPECT_EQ(Texts(Day(D(2009, 10, 30))), QStringList{"AG 10:00-11:00"});
    FrmCalendar->acVor7->Execute();
    EXPECT_EQ(Texts(Day(D(2009, 11, 6))), QStringList{});
    FrmCalendar->acVor7->Execute();
    EXPECT_EQ(Texts(Day(D(2009, 11, 13))), QStringList{"AG 10:00-11:00"});
}

TEST_F(AppointmentEditorTest, AWeeklySeriesNeedsAWeekday)
{
    Single(D(2009, 10, 28) + H(10), D(2009, 10, 28) + H(11), "AG");
    InEditor([](TFrmEditTermin& e) {
        e.cbWH->setChecked(true);
        e.rgRepeatType->Button(1)->click();
        e.cbRepeatWOn->item(3)->setCheckState(Qt::Unchecked);
        // With every weekday cleared, OK is refused with the message answered below, and the
        // editor stays open.
        e.btnOK->click();
    });
    dialogs->Answer("Bitte mindestens einen Wochentag wählen.", mrOk);
    // The second script runs on the same editor that is still open after the message.
    InEditor([](TFrmEditTermin& e) {
        EXPECT_TRUE(e.isVisible());
        e.btnCancel->click();
    });
    DoubleClickBox(D(2009, 10, 28), 0);
    // Cancel after the refusal stores nothing, so the row is still not a series.
    EXPECT_EQ(Value("SELECT RepeatType FROM Termine").toInt(), rtNone);
}

TEST_F(AppointmentEditorTest, StoringKeepsTheFlagBitsTheEditorDoesNotShow)
{
    // These bits have no control in the editor; they must survive any store.
    const int kept = tfFarbe | tfGesplittet | tfInaktiv;
    const int tid = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), Mon, "4b Mathematik",
                           tfDescription | tfSerie | tfNotes | tfAlarm | kept);
    dmMain->ADOConn.Execute(QString("UPDATE Termine SET Notes='alt' WHERE TID=%1").arg(tid));
    EditBox(D(2009, 11, 2), 0, [](TFrmEditTermin& e) {
        EXPECT_TRUE(e.cbWH->isChecked());
        EXPECT_TRUE(e.cbAlarm->isChecked());
        EXPECT_EQ(e.mmNotes->toPlainText(), "alt");
        e.mmNotes->clear();
        e.cbAlarm->setChecked(false);
        // The exceptions page is brought forward so that cbAllTime, which lives there, can be set.
        e.tsAusnahmen->PageControl()->SetActivePage(e.tsAusnahmen);
        e.cbAllTime->setChecked(true);
        e.btnOK->click();
    });
    // The bits of the controls are rebuilt; the others are as they were.
    EXPECT_EQ(Column(tid, "Flags").toInt(), tfDescription | tfSerie | tfAnFeiertagen | kept);
    EXPECT_EQ(Column(tid, "Notes").toString(), "");
    EXPECT_EQ(Column(tid, "AlarmAdvanceTime").toInt(), 0);
    Restart();
    // An unchanged OK on the next occurrence, after a restart, rebuilds the same Flags from what
    // was read back.
    EditBox(D(2009, 11, 9), 0, [](TFrmEditTermin& e) { e.btnOK->click(); });
    EXPECT_EQ(Column(tid, "Flags").toInt(), tfDescription | tfSerie | tfAnFeiertagen | kept);
}

TEST_F(AppointmentEditorTest, TheEndCheckRunsOnlyWithOKAndCancelAlwaysClosesUnchanged)
{
    const int tid = Single(D(2009, 10, 28) + H(10), D(2009, 10, 28) + H(11), "Elterngespräch");
    // Cancel: no question, nothing stored.
    EditBox(D(2009, 10, 28), 0, [](TFrmEditTermin& e) {
        // An end before the start is not checked on Cancel, so no question is queued here.
        e.dtBisTime->setTime(QTime(9, 0));
        e.mmText->setPlainText("geändert");
        e.btnCancel->click();
    });
    EXPECT_EQ(Texts(Day(D(2009, 10, 28))), QStringList{"Elterngespräch 10:00-11:00"});
    EXPECT_EQ(Column(tid, "Description").toString(), "Elterngespräch");

    // OK asks; No keeps the editor open to mend the times.
    InEditor([](TFrmEditTermin& e) {
        e.dtBisTime->setTime(QTime(9, 0));
        e.btnOK->click();
    });
    // Answering No leaves the editor open, and the next script corrects the end to 12:00.
    dialogs->Answer("Beginn des Termins liegt nach dem Ende. Termin löschen?", mrNo);
    InEditor([](TFrmEditTermin& e) {
        EXPECT_TRUE(e.isVisible());
        e.dtBisTime->setTime(QTime(12, 0));
        e.btnOK->click();
    });
    // A single double-click opens the editor and plays all three queued steps: the OK, the No and
    // the corrected OK.
    DoubleClickBox(D(2009, 10, 28), 0);
    EXPECT_EQ(Texts(Day(D(2009, 10, 28))), QStringList{"Elterngespräch 10:00-12:00"});

    // Yes deletes it.
    InEditor([](TFrmEditTermin& e) {
        e.dtBisTime->setTime(QTime(10, 0));
        e.btnOK->click();
    });
    dialogs->Answer("Beginn des Termins liegt nach dem Ende. Termin löschen?", mrYes);
    // The deletion itself asks once more, and the test confirms it.
    dialogs->Answer("Termin löschen: ", mrOk);
    DoubleClickBox(D(2009, 10, 28), 0);
    EXPECT_EQ(Texts(Day(D(2009, 10, 28))), QStringList{});
    // Deleting only marks the row, so it is still there with Deleted set.
    EXPECT_TRUE(Column(tid, "Deleted").toBool());

    // A new appointment ended that way is never stored.
    InEditor([](TFrmEditTermin& e) {
        e.mmText->setPlainText("Neu");
        e.dtBisTime->setTime(QTime(7, 0));
        e.btnOK->click();
    });
    dialogs->Answer("Beginn des Termins liegt nach dem Ende. Termin löschen?", mrYes);
    // acAddTermin opens a new appointment. Yes discards it, so the table still holds only the one
    // marked row.
    FrmCalendar->acAddTermin->Execute();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 1);
    EXPECT_EQ(Texts(Day(D(2009, 10, 28))), QStringList{});
}

TEST_F(AppointmentEditorTest, AFailedSaveIsToldWithItsReasonAndTheDayShowsWhatIsStored)
{
    const int tid = Single(D(2009, 10, 28) + H(10), D(2009, 10, 28) + H(11), "Elterngespräch");
    // The trigger makes every UPDATE of Termine fail with the text "abgelehnt", which the message
    // must pass on to the user.
    refuse("CREATE TRIGGER refuse BEFORE UPDATE ON Termine BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END");
    InEditor([](TFrmEditTermin& e) {
        e.mmText->setPlainText("Elternabend");
        e.dtBisTime->setTime(QTime(12, 0));
        e.btnOK->click();
    });
    dialogs->Answer("Der Termin konnte nicht gespeichert werden.", mrOk);
    DoubleClickBox(D(2009, 10, 28), 0);
    ASSERT_FALSE(dialogs->Messages.empty());
    const ShownMessage& told = dialogs->Messages.back();
    EXPECT_TRUE(told.Text.startsWith("Der Termin konnte nicht gespeichert werden.")) << told.Text.toStdString();
    EXPECT_TRUE(told.Text.contains("abgelehnt")) << told.Text.toStdString();
    EXPECT_EQ(told.Type, mtError);
    // After the failed store the day is drawn from the table again, so the edit typed into the
    // editor does not appear.
    EXPECT_EQ(Texts(Day(D(2009, 10, 28))), QStringList{"Elterngespräch 10:00-11:00"});
    EXPECT_EQ(Column(tid, "Description").toString(), "Elterngespräch");

    // A new appointment the table refuses does not stay on the day either.
    refuse("CREATE TRIGGER full BEFORE INSERT ON Termine BEGIN SELECT RAISE(ABORT, 'voll'); END");
    InEditor([](TFrmEditTermin& e) {
        e.mmText->setPlainText("Konferenz");
        e.btnOK->click();
    });
    dialogs->Answer("Der Termin konnte nicht gespeichert werden.", mrOk);
    FrmCalendar->acAddTermin->Execute();
    EXPECT_TRUE(dialogs->Messages.back().Text.contains("voll"));
    EXPECT_EQ(Texts(Day(D(2009, 10, 28))), QStringList{"Elterngespräch 10:00-11:00"});
}

TEST_F(AppointmentEditorTest, AnOccurrenceOfASeriesBecomesAnExceptionAndCanReturn)
{
    // A weekly series on Monday and Thursday that starts on Monday 02.11.2009. The box opened
    // below is its occurrence on 09.11.
    const int tid = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), Mon | Thu, "4b Mathematik");
    dialogs->OnForm("FrmEditTermin", [](TForm& f) {
        auto& e = dynamic_cast<TFrmEditTermin&>(f);
        EXPECT_EQ(e.Caption(), "Termin bearbeiten (09.11.2009)");
        // The exception date is preset to the day of the box that was opened.
        EXPECT_EQ(e.dtException->date(), QDate(2009, 11, 9));
        e.btnAddException->click();
        e.btnAddException->click();  // once only
        EXPECT_EQ(items(e.lbExceptions), QStringList{"09.11.2009"});
        e.dtException->setDate(QDate(2009, 11, 10));
        // Tuesday 10.11 is not a day of the series, so each click asks first. The queued answers
        // are No and then Yes, in that order.
        e.btnAddException->click();  // a Tuesday: asked, declined
        e.btnAddException->click();  // asked, added
        EXPECT_EQ(items(e.lbExceptions), (QStringList{"09.11.2009", "10.11.2009"}));
        e.lbExceptions->setCurrentRow(1);
        // Row 1 (10.11) is removed, which leaves only 09.11 to be stored.
        e.btnDelException->click();
        EXPECT_EQ(items(e.lbExceptions), QStringList{"09.11.2009"});
        e.btnOK->click();
    });
    // The questions the editor asks while it is open, in their order.
    dialogs->Answer("Zum angegebenen Datum ist dieser Termin nicht aktiv - Ausnahme trotzdem hinzufügen?", mrNo);
    dialogs->Answer("Zum angegebenen Datum ist dieser Termin nicht aktiv", mrYes);
    DoubleClickBox(D(2009, 11, 9), 0);
    // The excepted Monday shows nothing, while the Thursday of the same week still shows the
    // lesson.
    EXPECT_EQ(Texts(Day(D(2009, 11, 9))), QStringList{});
    EXPECT_EQ(Texts(Day(D(2009, 11, 12))), QStringList{"4b Mathematik 08:00-08:45"});
    // NumOfExceptions and tfExceptions are kept together: 1 with the bit set here, 0 with it
    // cleared after the last exception is removed.
    EXPECT_EQ(Column(tid, "NumOfExceptions").toInt(), 1);
    EXPECT_TRUE(Column(tid, "Flags").toInt() & tfExceptions);

    Restart();
    EditBox(D(2009, 11, 12), 0, [](TFrmEditTermin& e) {
        EXPECT_EQ(items(e.lbExceptions), QStringList{"09.11.2009"});
        e.lbExceptions->setCurrentRow(0);
        e.btnDelException->click();
        e.btnOK->click();
    });
    EXPECT_EQ(Texts(Day(D(2009, 11, 9))), QStringList{"4b Mathematik 08:00-08:45"});
    EXPECT_EQ(Column(tid, "NumOfExceptions").toInt(), 0);
    EXPECT_FALSE(Column(tid, "Flags").toInt() & tfExceptions);
}

TEST_F(AppointmentEditorTest, AlarmClassSubjectAndLessonNumberAreShownAgainAfterARestart)
{
    // The class is preset before the window opens, and the new lesson takes it.
    dmMain->SetAktKlGr(7);
    Open();
    FrmCalendar->SetAktDatum(D(2009, 10, 29));
    InEditor([](TFrmEditTermin& e) {
        e.cbAlarm->setChecked(true);
        e.seAlarm->SetValue(2);
        // Index 1 of the unit box is hours; the stored value must come back as 2 with index 1
        // after the restart.
        e.cbAlarmUnit->setCurrentIndex(1);
        EXPECT_EQ(e.cbAlarmUnit->currentText(), "Stunde(n) vorher");
        EXPECT_EQ(e.pcTermin->ActivePage(), e.tsAlarm);
        e.cbStpl->setChecked(true);
        // Turning on cbStpl moves the active page from the alarm to the class-and-subject page.
        EXPECT_EQ(e.pcTermin->ActivePage(), e.tsKlasseFach);
        dmMain->SetAktFach(503);  // the row "Deutsch" of the subject list
        e.seStdNr->SetValue(3);
        e.btnOK->click();
    });
    FrmCalendar->acAddTermin->Execute();
    // Without a text the lesson is named by its class and subject.
    EXPECT_EQ(Texts(Day(D(2009, 10, 29))), QStringList{"4b Deutsch 08:00-08:50"});
    EXPECT_EQ(Value("SELECT KID FROM Termine").toInt(), 7);
    EXPECT_EQ(Value("SELECT FID FROM Termine").toInt(), 503);
    EXPECT_EQ(Value("SELECT StdNr FROM Termine").toInt(), 3);
    EXPECT_TRUE(Value("SELECT Stpl FROM Termine").toBool());
    EXPECT_EQ(Value("SELECT Flags FROM Termine").toInt(), tfDescription | tfAlarm);

    Restart();
    // The current subject is changed on purpose, so that opening the lesson has to set it back to
    // the stored 503.
    dmMain->SetAktFach(502);
    EditBox(D(2009, 10, 29), 0, [](TFrmEditTermin& e) {
        EXPECT_TRUE(e.cbAlarm->isChecked());
        EXPECT_EQ(e.seAlarm->Value(), 2);
        EXPECT_EQ(e.cbAlarmUnit->currentIndex(), 1);
        EXPECT_TRUE(e.cbStpl->isChecked());
        EXPECT_EQ(e.seStdNr->Value(), 3);
        EXPECT_EQ(dmMain->GetAktFachID(), 503);
        EXPECT_EQ(dmMain->GetAktKlGrID(), 7);
        // Without "Stundenplan" no class, subject or lesson number is kept.
        e.cbStpl->setChecked(false);
        e.cbAlarm->setChecked(false);
        e.btnOK->click();
    });
    // With cbStpl and cbAlarm off, KID, FID, StdNr and the lead time are all written back as 0,
    // and only tfDescription stays in Flags.
    EXPECT_EQ(Value("SELECT KID FROM Termine").toInt(), 0);
    EXPECT_EQ(Value("SELECT FID FROM Termine").toInt(), 0);
    EXPECT_EQ(Value("SELECT StdNr FROM Termine").toInt(), 0);
    EXPECT_EQ(Value("SELECT AlarmAdvanceTime FROM Termine").toInt(), 0);
    EXPECT_EQ(Value("SELECT Flags FROM Termine").toInt(), tfDescription);
}

TEST_F(AppointmentEditorTest, TheNotesOfALessonWithDocumentsAreShownButNotOverwritten)
{
    auto lesson = cal::Box(D(2009, 10, 29) + H(8), D(2009, 10, 29) + H(8.75), "4b Mathematik");
    lesson->Stpl = true;
    lesson->KID = 7;
    lesson->FID = 502;
    lesson->Notes = "eigene Notiz";
    lesson->Flags = tfDescription | tfNotes;
    const int tid = Store(*lesson);
    // The document is linked to the lesson through UPL, and the editor shows its text in place of
    // the lesson's own notes.
    dmMain->ADOConn.Execute("INSERT INTO Dokumente (DocID, DTID, Inhalt) VALUES (40, 1, 'Arbeitsblatt Brüche')");
    dmMain->ADOConn.Execute(QString("INSERT INTO UPL (DocID, TID, R) VALUES (40, %1, 1)").arg(tid));
    EditBox(D(2009, 10, 29), 0, [](TFrmEditTermin& e) {
        // The notes field is read-only while a document is shown, so OK can write the text without
        // touching Notes.
        EXPECT_TRUE(e.mmNotes->isReadOnly());
        EXPECT_EQ(e.mmNotes->toPlainText().trimmed(), "Arbeitsblatt Brüche");
        e.mmText->setPlainText("4b Mathematik Brüche");
        e.btnOK->click();
    });
    EXPECT_EQ(Column(tid, "Description").toString(), "4b Mathematik Brüche");
    EXPECT_EQ(Column(tid, "Notes").toString(), "eigene Notiz");
    // tfNotes stays set because the lesson's own Notes are still stored.
    EXPECT_EQ(Column(tid, "Flags").toInt(), tfDescription | tfNotes);
    // Moving it keeps them too.
    TTag* thursday = Day(D(2009, 10, 29));
    // Dropping the box at 10:00 keeps the 45-minute length and leaves the Notes unchanged.
    thursday->DropTermin(thursday, thursday->Daten().At(0), YOf(thursday, 10));
    ProcessPendingMessages();
    EXPECT_EQ(Texts(thursday), QStringList{"4b Mathematik Brüche 10:00-10:45"});
    EXPECT_EQ(Column(tid, "Notes").toString(), "eigene Notiz");
}

TEST_F(AppointmentEditorTest, TheButtonsDeleteArchiveAndSplit)
{
    const int serie = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), Mon, "Aufsicht");
    // "Löschen" on an occurrence asks which ones go.
    InEditor([](TFrmEditTermin& e) { e.btnDelete->click(); });
    // The delete dialog is answered with bntAll, so the whole series is marked deleted and not
    // just the 09.11 occurrence.
    dialogs->OnForm("FrmDelTermin", [](TForm& f) { dynamic_cast<TFrmDelTermin&>(f).bntAll->click(); });
    DoubleClickBox(D(2009, 11, 9), 0);
    EXPECT_TRUE(Column(serie, "Deleted").toBool());
    EXPECT_EQ(Texts(Day(D(2009, 11, 9))), QStringList{});

    const int single = Single(D(2009, 11, 10) + H(9), D(2009, 11, 10) + H(10), "Wandertag");
    FrmCalendar->acReload->Execute();
    // Archiving marks the row and takes it off the day without deleting it.
    EditBox(D(2009, 11, 10), 0, [](TFrmEditTermin& e) { e.btnArchiv->click(); });
    EXPECT_TRUE(Column(single, "Archived").toBool());
    EXPECT_EQ(Texts(Day(D(2009, 11, 10))), QStringList{});

    // A lesson of the timetable from Wednesday 4 November to 2 December on Mondays and Thursdays.
    auto lesson = cal::Box(D(2009, 11, 4) + H(8), D(2009, 11, 4) + H(8.75), "4b Mathematik");
    lesson->Stpl = true;
    lesson->KID = 7;
    lesson->FID = 502;
    lesson->Flags = tfDescription | tfSerie;
    lesson->RepeatType = rtWeekly;
    lesson->RepeatOn = Mon | Thu;
    lesson->RepeatEndDate = D(2009, 12, 2);
    const int tid = Store(*lesson);
    // The reload makes the day show the lesson stored directly in the table before the editor is
    // opened on it.
    FrmCalendar->acReload->Execute();
    InEditor([](TFrmEditTermin& e) {
        EXPECT_TRUE(e.btnSplit->isVisible());
        e.btnSplit->click();
    });
    dialogs->Answer("Serientermin in Einzeltermine splitten?", mrYes);
    // From Wednesday 04.11 to 02.12.2009 the series has Thursdays 5, 12, 19 and 26 November and
    // Mondays 9, 16, 23 and 30 November, 8 in all. Each becomes a row with StplID set to the
    // series.
    dialogs->Answer("Termin wurde in 8 Termine gesplittet.", mrOk);
    DoubleClickBox(D(2009, 11, 12), 0);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Termine WHERE StplID=%1").arg(tid)), 8);
    // The series row stays, marked tfGesplittet. Its split copies now stand in for it on the days.
    EXPECT_TRUE(Column(tid, "Flags").toInt() & tfGesplittet);
    EXPECT_EQ(Texts(Day(D(2009, 11, 12))), QStringList{"4b Mathematik 08:00-08:45"});
}

// A yearly series on the n-th weekday of a month, as the exchange with the
// external calendar brings it, opens with its kind, week and weekday shown,
// and OK stores its rule as it was; another box does not offer the kind.
TEST_F(AppointmentEditorTest, AYearlySeriesOnTheNthWeekdayIsShownAndKeptByOK)
{
    const struct {
        TDateTime beginn;
        int repeatOn;
        TDateTime nextYear;  // its day a year later
        const char* shown;
        const char* month;
    } cases[] = {
        {D(2009, 11, 4), 3, D(2010, 11, 3), "1. Mittwoch", "im November"},
        {D(2009, 5, 25), 28 + 1, D(2010, 5, 31), "Letzter Montag", "im Mai"},
    };
    const QString rule =
        "SELECT Beginn, Ende, Flags, RepeatType, RepeatOn, RepeatFreq, RepeatEndDate, NumOfExceptions, Exception "
        "FROM Termine WHERE TID=%1";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        auto t = cal::Box(c.beginn + H(19), c.beginn + H(21), "Elternabend");
        t->Flags = tfDescription | tfSerie | tfExceptions;
        t->RepeatType = rtYearlyByWeekday;
        t->RepeatOn = c.repeatOn;
        t->RepeatFreq = 1;
        t->RepeatEndDate = D(2012, 12, 31);
        // An exception two years on gives the row one that OK has to keep in NumOfExceptions and
        // Exception.
        t->AddException(c.beginn + 2 * 364);
        const int tid = Store(*t);
        // The lambda reads the rule columns of the row as a list of values, so the state before
        // and after OK can be compared field by field.
        const auto row = [&] {
            TADOQuery q(&dmMain->ADOConn);
            q.SQL.SetText(rule.arg(tid));
            q.Open();
            QVariantList values;
            for (TField* f : q.Fields())
                values << f->AsVariant();
            return values;
        };
        const QVariantList before = row();

        EditBox(c.nextYear, 0, [&](TFrmEditTermin& e) {
            EXPECT_TRUE(e.cbWH->isChecked());
            // The button of a kind is indexed by its RepeatType minus one, the same way this test
            // reaches the yearly kind.
            QRadioButton* kind = e.rgRepeatType->Button(rtYearlyByWeekday - 1);
            ASSERT_NE(kind, nullptr);
            EXPECT_FALSE(kind->isHidden());
            EXPECT_TRUE(kind->isChecked());
            EXPECT_EQ(kind->text(), "jährlich (Wochentag)");
            EXPECT_TRUE(e.panMonthly->isVisible());
            EXPECT_FALSE(e.panWeekly->isVisible());
            EXPECT_EQ(e.cbRepeatMOn->currentText(), c.shown);
            EXPECT_EQ(e.lbRepeatMonth->text(), c.month);
            e.btnOK->click();
        });
        // OK on the unchanged rule raises no message and writes every column back as it was.
        EXPECT_TRUE(dialogs->Messages.empty());
        EXPECT_EQ(row(), before);
        EXPECT_EQ(Texts(Day(c.nextYear)), QStringList{"Elternabend 19:00-21:00"});
        // The row is removed so that the next case, and the single appointment after the loop,
        // each stand alone on their day.
        dmMain->ADOConn.Execute(QString("DELETE FROM Termine WHERE TID=%1").arg(tid));
    }
    Single(D(2009, 10, 28) + H(10), D(2009, 10, 28) + H(11), "AG");
    EditBox(D(2009, 10, 28), 0, [](TFrmEditTermin& e) {
        e.cbWH->setChecked(true);
        // On an appointment that is not already yearly by weekday, the kind is hidden and no kind
        // is preselected.
        EXPECT_TRUE(e.rgRepeatType->Button(rtYearlyByWeekday - 1)->isHidden());
        EXPECT_EQ(e.rgRepeatType->ItemIndex(), -1);
        e.btnCancel->click();
    });
}
