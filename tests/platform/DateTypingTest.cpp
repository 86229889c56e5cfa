/*
 * Tests the date typing rules twice: once as plain functions that turn a TDateText (text plus
 * selection start and end) and a key into new text, and once through a live TDateTimePicker in a
 * shown form. The fixture builds a form with the picker, a second line edit and an OK button. It
 * sets a fixed date and waits until the window is active before each test, so focus moves can be
 * observed. Field tests select, type, then end the typing with Tab, Return, Escape, a shortcut or
 * an arrow key. They check that the date changes only then, that impossible text is refused
 * through the fixture's dialogs member, and that the month calendar reads typed dates by the same
 * rules.
 */
#include "platform/DateTyping.h"

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "support/QmTest.h"
#include "support/TestClock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Types keys into text: "\b" is Backspace, "\x7f" Delete, any other
// character itself.
TDateText typed(TDateText text, const QString& keys)
{
    // Each character becomes one call. Backspace and Delete are sent to TypeDateKey as real key
    // events, which it reads by key code. Every other character, letters included, goes to
    // TypeDateChar, which decides whether to use or drop it.
    for (const QChar ch : keys) {
        if (ch == u'\b' || ch == u'\x7f') {
            // The event carries no modifiers and no text, only the key code.
            QKeyEvent key(QEvent::KeyPress, ch == u'\b' ? Qt::Key_Backspace : Qt::Key_Delete, Qt::NoModifier);
            TypeDateKey(&key, text);
        } else {
            TypeDateChar(ch, text);
        }
    }
    // The text was taken by value, so each case's start value is left untouched and the next case
    // begins from its own start.
    return text;
}

// The x of the place in a line edit before character pos.
QPoint placeOf(QLineEdit* edit, int pos)
{
    // Scans pixel columns along the vertical middle until cursorPositionAt maps one to pos. It
    // returns one pixel past that first column, so a click lands inside the place rather than on
    // its left boundary.
    for (int x = 0; x < edit->width(); ++x)
        if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == pos)
            return {x + 1, edit->height() / 2};
    // If no column maps to pos, the null point is returned and a click would land at the top-left
    // corner.
    return {};
}

class DateFieldTest : public QmTest {
protected:
    // The date is set before show(), and focus is given only after the window is active; Tab
    // moving focus to the next widget depends on that.
    void SetUp() override
    {
        QmTest::SetUp();
        form.resize(300, 120);
        // The layout and all three widgets are children of form.Client(), so the form owns them
        // and the fixture keeps only raw pointers.
        auto* layout = new QVBoxLayout(form.Client());
        picker = new TDateTimePicker(form.Client(), "dtDatum");
        other = new QLineEdit(form.Client());
        layout->addWidget(picker);
        layout->addWidget(other);
        ok = MakeOkButton(form.Client());
        layout->addWidget(ok);
        picker->setDate(QDate(2026, 10, 13));
        form.show();
        form.activateWindow();
        // An assertion in SetUp stops the test at once if the window never becomes active, instead
        // of letting later focus checks fail for an unrelated reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        picker->setFocus();
    }

    // The picker's own QLineEdit, found as its first child of that type; tests click into it and
    // read the shown text from it.
    QLineEdit* line() const { return picker->findChild<QLineEdit*>(); }
    QString text() const { return line()->text(); }

    TForm form;
    TDateTimePicker* picker = nullptr;
    // Created after the picker, so it comes next in the default tab order; the field tests expect
    // Tab to land here.
    QLineEdit* other = nullptr;
    TButton* ok = nullptr;
};

}  // namespace

// The rules on their own: what a selection and the cursor make of the keys.
TEST(DateTyping, TypedKeysMakeTheTextTheyName)
{
    const QString date = "13.10.2026";
    // start holds the text and the selected range as {text, from, to}; {date, 0, 2} selects the
    // day, {date, 3, 5} the month and {date, 6, 10} the year.
    struct Case {
        const char* what;
        TDateText start;
        const char* keys;
        const char* text;
    } cases[] = {
        {"over the whole text", {date, 0, 10}, "15.10.2026", "15.10.2026"},
        {"over the whole text, digits only", {date, 0, 10}, "15102026", "15.10.2026"},
        {"short day and month", {date, 0, 10}, "5.3.2026", "5.3.2026"},
        {"into the selected day", {date, 0, 2}, "15", "15.10.2026"},
        {"a whole date into the selected day", {date, 0, 2}, "5.3.2026", "5.3.2026"},
        {"a whole date into the selected day, digits only", {date, 0, 2}, "15102027", "15.10.2027"},
        {"into the selected month", {date, 3, 5}, "3", "13.3.2026"},
        {"into the selected year", {date, 6, 10}, "2027", "13.10.2027"},
        {"no fifth digit of a year", {date, 6, 10}, "20271", "13.10.2027"},
        {"no letter", {date, 0, 10}, "1a5.x10.2026", "15.10.2026"},
        {"a third digit of a day begins the month", {"", 0, 0}, "123", "12.3"},
        {"no fourth part", {"1.2.2026", 8, 8}, ".", "1.2.2026"},
        {"a digit inside a full part takes the next one's place", {date, 1, 1}, "5", "15.10.2026"},
        {"the comma of the number pad is a dot", {"", 0, 0}, "1,2,2026", "1.2.2026"},
        {"backspace removes the digit before the cursor", {date, 10, 10}, "\b\b27", "13.10.2027"},
        {"backspace steps over a dot the parts need", {date, 3, 3}, "\b\b4", "14.10.2026"},
        {"a dot the parts do not need goes", {"15.", 3, 3}, "\b", "15"},
        {"delete empties the selection", {date, 0, 2}, "\x7f", ".10.2026"},
    };
    // Worked example from the table: from empty text, 1 and 2 fill the day, and 3 cannot be a
    // third day digit, so a dot is put in and 3 starts the month, giving "12.3".
    for (const Case& c : cases)
        EXPECT_EQ(typed(c.start, c.keys).Text, c.text) << c.what;
}

// In "13.10.2026", positions 0 to 2 hit the day (2 is just before the first dot), 3 hits the
// month, 7 and the end position 10 hit the year.
TEST(DateTyping, AClickSelectsThePartItHits)
{
    const QString date = "13.10.2026";
    for (const auto& [pos, from, to] : {std::tuple{0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {3, 3, 5}, {7, 6, 10}, {10, 6, 10}})
        EXPECT_EQ(SelectDatePart(date, pos), (TDateText{date, from, to})) << pos;
}

// What a teacher typed is what the field takes, however the text was
// selected; the value changes once, when the typing ends.
TEST_F(DateFieldTest, ATypedDateIsTakenAsTypedWhenTheFieldIsLeft)
{
    // Fixes what the code under test sees as now, so cases whose year is short or missing give the
    // same date on every run.
    const TestClock clock(QDateTime(QDate(2026, 9, 1), QTime(8, 0)));
    // Selects the whole text with Ctrl+A, as a user would.
    const auto all = [this] { QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier); };
    // Returns a selector rather than clicking at once, so the case table can hold it; click(1)
    // lands inside the day, click(4) inside the month.
    const auto click = [this](int pos) {
        return [this, pos] { QTest::mouseClick(line(), Qt::LeftButton, {}, placeOf(line(), pos)); };
    };
    struct Case {
        const char* what;
        std::function<void()> select;
        const char* keys;
        const char* shown;
        QDate date;
    } cases[] = {
        {"Ctrl+A", all, "15.10.2026", "15.10.2026", QDate(2026, 10, 15)},
        {"a click into the day", click(1), "15.10.2026", "15.10.2026", QDate(2026, 10, 15)},
        {"a click into the day, the day alone", click(1), "5", "5.10.2026", QDate(2026, 10, 5)},
        {"a click into the month", click(4), "3", "13.3.2026", QDate(2026, 3, 13)},
        {"a double click into the day", [this] { QTest::mouseDClick(line(), Qt::LeftButton, {}, placeOf(line(), 1)); },
         "5.3.2026", "5.3.2026", QDate(2026, 3, 5)},
        {"a two-digit year", all, "1.2.27", "1.2.27", QDate(2027, 2, 1)},
        {"no year", all, "24.12.", "24.12.", QDate(2026, 12, 24)},
    };
    // Each case resets date and focus because the previous one ended with Tab moving focus to the
    // other line edit.
    for (const Case& c : cases) {
        picker->setDate(QDate(2026, 10, 13));
        picker->setFocus();
        // The spy is made after the reset, so any dateChanged from setDate is not counted against
        // the one change the case expects.
        QSignalSpy changes(picker, &QDateEdit::dateChanged);
        c.select();
        QTest::keyClicks(picker, c.keys);
        EXPECT_EQ(text(), c.shown) << c.what;
        // While keys are still being typed, the shown text may change but the held date must not.
        EXPECT_EQ(picker->date(), QDate(2026, 10, 13)) << c.what << ": taken before the typing ended";
        QTest::keyClick(picker, Qt::Key_Tab);
        EXPECT_EQ(picker->date(), c.date) << c.what;
        // After it is taken, the text is rewritten as dd.MM.yyyy, so "5.10.2026" comes back with a
        // leading zero on the day.
        EXPECT_EQ(text(), c.date.toString("dd.MM.yyyy")) << c.what;
        EXPECT_EQ(changes.count(), 1) << c.what;
        EXPECT_TRUE(other->hasFocus()) << c.what;
    }
    // None of the accepted cases may have shown a message.
    EXPECT_TRUE(dialogs->Shown.isEmpty());
}

// The inputs are a day past the month's end, day and month with no year and no trailing dot (the
// previous test takes "24.12." with one), a three-digit year, a day of zero, and a year written
// with leading zeros.
TEST_F(DateFieldTest, AnImpossibleDateIsRefusedWithAMessageAndTheDateStays)
{
    for (const char* keys : {"31.02.2026", "15.10", "15.10.202", "0.1.2026", "15.10.0026"}) {
        picker->setFocus();
        QSignalSpy changes(picker, &QDateEdit::dateChanged);
        QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(picker, keys);
        // The answer is queued before Tab, because the message appears during the Tab and must be
        // answered there.
        dialogs->Answer(QString("'%1' ist kein gültiges Datum.").arg(keys), mrOk);
        QTest::keyClick(picker, Qt::Key_Tab);
        // Done reports whether the queued message was actually shown.
        EXPECT_TRUE(dialogs->Done()) << keys;
        EXPECT_EQ(picker->date(), QDate(2026, 10, 13)) << keys;
        EXPECT_EQ(text(), "13.10.2026") << keys;
        EXPECT_EQ(changes.count(), 0) << keys;
        EXPECT_TRUE(picker->hasFocus()) << keys << ": the field keeps the keyboard";
    }
}

// Escape restores the text of the held date and ends the typing, so the Tab afterwards has nothing
// new to take.
TEST_F(DateFieldTest, EscapeDropsWhatWasTyped)
{
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker, "1.1.2030");
    // The field is the focus of a window without a cancel button.
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_FALSE(picker->Typing());
    EXPECT_EQ(text(), "13.10.2026");
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_EQ(picker->date(), QDate(2026, 10, 13));
}

// The window's buttons act on the date typed, never on the one before.
TEST_F(DateFieldTest, EnterAndAShortcutTakeTheTypedDateBeforeTheButtonActs)
{
    // OnClick records the date at the moment the button acts, which shows whether the typed date
    // was taken first.
    QDate seen;
    ok->OnClick = [&] { seen = picker->date(); };
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker, "15.10.2026");
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(seen, QDate(2026, 10, 15));

    // Before a shortcut of the window acts (Alt and a letter), the field is
    // asked whether it takes the key itself.
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker, "16.10.2026");
    // A ShortcutOverride event is how a focused widget is asked whether it keeps a key. ignore()
    // clears the accepted flag first, so isAccepted afterwards reflects only the picker's answer.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_O, Qt::AltModifier);
    shortcut.ignore();
    QApplication::sendEvent(picker, &shortcut);
    // Not accepted means the field lets the shortcut through, yet the typed date has already been
    // taken.
    EXPECT_FALSE(shortcut.isAccepted());
    EXPECT_EQ(picker->date(), QDate(2026, 10, 16));

    // A refused text keeps the button from acting.
    seen = QDate();
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker, "32.10.2026");
    dialogs->Answer("'32.10.2026' ist kein gültiges Datum.", mrOk);
    // After a refusal the date stays at the last one taken, and the button's OnClick never runs.
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_FALSE(seen.isValid());
    EXPECT_EQ(picker->date(), QDate(2026, 10, 16));
    QTest::keyClicks(picker, "1");
    dialogs->Answer("'1' ist kein gültiges Datum.", mrOk);
    // With refused text in the field, the picker accepts the override itself, so the window's
    // shortcut does not act.
    shortcut.ignore();
    QApplication::sendEvent(picker, &shortcut);
    EXPECT_TRUE(shortcut.isAccepted());
}

// The part the cursor is in steps, after the typed date is taken.
TEST_F(DateFieldTest, TheArrowKeysStepTheDateTyped)
{
    // The click puts the cursor in the month; Up first takes the typed date and then steps that
    // part.
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker, "15.10.2026");
    QTest::mouseClick(line(), Qt::LeftButton, {}, placeOf(line(), 4));
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(picker->date(), QDate(2026, 11, 15));
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    // After typing, the cursor sits at the end of the text, inside the year, so Down steps the
    // year.
    QTest::keyClicks(picker, "1.2.2026");
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(picker->date(), QDate(2025, 2, 1));
}

// The month calendar is made when the arrow first opens it, on the field's date.
TEST_F(DateFieldTest, TheArrowOpensTheProgramsMonthCalendarOnTheFieldsDate)
{
    // No calendar exists until the arrow is used for the first time.
    EXPECT_EQ(picker->findChild<TMonthCalendar*>(), nullptr);
    // Clicks 4 pixels in from the right edge, at mid-height, where the drop-down arrow is.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
    // The calendar's object name is the picker's name followed by "Calendar".
    auto* calendar = picker->findChild<TMonthCalendar*>("dtDatumCalendar");
    ASSERT_TRUE(calendar);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 10, 13));
    calendar->setSelectedDate(QDate(2026, 10, 20));
    // The signal is emitted directly, standing in for the user choosing a day.
    emit calendar->activated(QDate(2026, 10, 20));
    EXPECT_EQ(picker->date(), QDate(2026, 10, 20));
}

// The calendar to choose a day from reads a typed date by the same rules.
TEST_F(DateFieldTest, ADateTypedIntoAMonthCalendarIsChosenAsTyped)
{
    // Has no parent, so the calendar is a top-level window of its own.
    TMonthCalendar calendar(nullptr, "Calendar");
    calendar.setSelectedDate(QDate(2026, 10, 13));
    calendar.show();
    calendar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&calendar));
    calendar.setFocus();
    int clicks = 0;
    calendar.OnClick = [&] { ++clicks; };
    // After setFocus the focus lies on the calendar's day grid, which receives the first typed
    // digit.
    QWidget* days = QApplication::focusWidget();
    ASSERT_NE(days, nullptr);
    // The first digit opens the TypedDate editor, which then takes the remaining keys.
    QTest::keyClicks(days, "5");
    ASSERT_NE(calendar.TypedDate(), nullptr);
    QTest::keyClicks(calendar.TypedDate(), ".3.2026");
    QTest::keyClick(calendar.TypedDate(), Qt::Key_Return);
    EXPECT_EQ(calendar.selectedDate(), QDate(2026, 3, 5));
    EXPECT_EQ(clicks, 1);
    // Return chooses the typed day, runs OnClick once and hides the editor.
    EXPECT_FALSE(calendar.TypedDate()->isVisible());

    // Typing into the focused widget again starts a new typed date.
    QTest::keyClicks(QApplication::focusWidget(), "31.2.2026");
    dialogs->Answer("'31.2.2026' ist kein gültiges Datum.", mrOk);
    QTest::keyClick(calendar.TypedDate(), Qt::Key_Return);
    // A refused date leaves both the selected day and the click count unchanged.
    EXPECT_EQ(calendar.selectedDate(), QDate(2026, 3, 5));
    EXPECT_EQ(clicks, 1);
}
