/*
 * Tests the shared controls. TMatrix is a string grid that owns a TObject pointer per cell, beside
 * the grid's own integer objects. TfrmDate is a date picker with year and month buttons and keys.
 * TDateButton opens that picker and writes the result into a line edit or a database field.
 * ChooseDate uses its TFrmDatum dialog. Modal forms are driven through the fixture's dialogs
 * object: Answer queues the reply to a message box, and OnForm runs a callback while a form of
 * that object name is shown, which closes it with a key or button. Tracked counts live objects to
 * show what the grid frees.
 */
#include "core/Uflagbox.h"
#include "core/uFrmDate.h"
#include "core/uFrmDatum.h"
#include "platform/db/ADODB.h"
#include "platform/db/DbFixture.h"
#include "support/QmTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {

// Counts how many objects of this kind are alive.
struct Tracked : TObject {
    // Reset in SetUp, so each test counts only the objects it made.
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
};

class SharedControls : public QmTest {
protected:
    void SetUp() override
    {
        QmTest::SetUp();
        Tracked::alive = 0;
    }
};

// Sends a key release synchronously, the event the picker acts on for the keys tested here.
void keyUp(QWidget* w, int key)
{
    QKeyEvent ev(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// A reference dynamic_cast throws std::bad_cast if OnForm hands over a form that is not a
// TfrmDate.
TfrmDate& picker(TForm& f) { return dynamic_cast<TfrmDate&>(f); }

}  // namespace

// ------------------------------------------------------------------- TMatrix

TEST_F(SharedControls, MatrixOwnsItsCellObjects)
{
    {
        // The grid is 3 by 3, so column or row 3 lies outside it.
        TMatrix m(nullptr, "sgNoten");
        m.SetColCount(3);
        m.SetRowCount(3);
        auto* outside = new Tracked;
        // Out-of-range stores return false and do not take the object over, which is why the test
        // deletes it itself.
        EXPECT_FALSE(m.SetCellObject(3, 1, outside));
        EXPECT_FALSE(m.SetCellObject(1, 3, outside));
        EXPECT_EQ(m.GetCellObject(3, 1), nullptr);
        EXPECT_EQ(Tracked::alive, 1);  // not taken over: still the caller's
        delete outside;

        auto* first = new Tracked;
        EXPECT_TRUE(m.SetCellObject(2, 1, first));
        // Storing the same pointer again must not free it.
        EXPECT_TRUE(m.SetCellObject(2, 1, first));  // storing it again keeps it
        EXPECT_EQ(m.GetCellObject(2, 1), first);
        // Replacing the object and then clearing with nullptr each free the object held before, so
        // the count goes from 1 back to 0.
        m.SetCellObject(2, 1, new Tracked);  // replacing frees the old one
        EXPECT_EQ(Tracked::alive, 1);
        m.SetCellObject(2, 1, nullptr);
        EXPECT_EQ(Tracked::alive, 0);

        auto* moved = new Tracked;
        m.SetCellObject(1, 2, moved);
        // Extract hands the object back without freeing it and empties the cell, so it can be
        // stored in another cell.
        EXPECT_EQ(m.ExtractCellObject(1, 2), moved);
        EXPECT_EQ(m.GetCellObject(1, 2), nullptr);
        m.SetCellObject(2, 2, moved);
        m.SetCellObject(1, 1, new Tracked);
        EXPECT_EQ(Tracked::alive, 2);
    }
    EXPECT_EQ(Tracked::alive, 0);  // the grid freed what it held
}

TEST_F(SharedControls, ClearObjectsFreesObjectsAndEmptiesTheirRows)
{
    TMatrix m(nullptr, "sgMatrix");
    m.SetColCount(4);
    m.SetRowCount(3);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m.SetCells(c, r, QStringLiteral("%1%2").arg(c).arg(r));
    m.SetIntObject(0, 1, 17);
    m.SetCellObject(3, 1, new Tracked);
    // Only objects owned by the matrix are freed; the grid's integers are separate storage.
    m.ClearObjects();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(m.GetCellObject(3, 1), nullptr);
    EXPECT_EQ(m.Cells(3, 1), "");
    EXPECT_EQ(m.Cells(0, 1), "");      // the whole row had an entry
    EXPECT_EQ(m.Cells(3, 2), "32");    // rows without objects keep their texts
    EXPECT_EQ(m.IntObject(0, 1), 17);  // the grid's own objects are not the matrix's
}

TEST_F(SharedControls, InsertColMovesTextsAndObjectsRight)
{
    TMatrix m(nullptr, "Spalten");
    m.SetColCount(3);
    m.SetRowCount(2);
    m.SetFixedCols(0);
    Tracked* objs[3];
    for (int c = 0; c < 3; ++c) {
        m.SetCells(c, 1, QString::number(c));
        m.SetIntObject(c, 0, 100 + c);
        objs[c] = new Tracked;
        m.SetCellObject(c, 1, objs[c]);
    }
    // Inserting at 1 moves columns 1 and 2, with their texts, row-0 integers and objects, to 2 and
    // 3. The new column is empty, with integer 0 and no object, and nothing is freed.
    m.InsertCol(1);
    EXPECT_EQ(m.ColCount(), 4);
    EXPECT_EQ(m.Cells(0, 1), "0");
    EXPECT_EQ(m.Cells(1, 1), "");
    EXPECT_EQ(m.Cells(2, 1), "1");
    EXPECT_EQ(m.Cells(3, 1), "2");
    EXPECT_EQ(m.IntObject(1, 0), 0);
    EXPECT_EQ(m.IntObject(2, 0), 101);
    EXPECT_EQ(m.IntObject(3, 0), 102);
    EXPECT_EQ(m.GetCellObject(0, 1), objs[0]);
    EXPECT_EQ(m.GetCellObject(1, 1), nullptr);
    EXPECT_EQ(m.GetCellObject(2, 1), objs[1]);
    EXPECT_EQ(m.GetCellObject(3, 1), objs[2]);
    EXPECT_EQ(Tracked::alive, 3);
}

TEST_F(SharedControls, ReadOnlyAndLockedSwitchEditing)
{
    TMatrix m(nullptr, "Matrix");
    m.SetReadOnly(false);
    EXPECT_TRUE(m.Options() & goEditing);
    m.SetReadOnly(true);
    EXPECT_FALSE(m.Options() & goEditing);
    m.SetLocked(true);
    // While locked, clearing ReadOnly does not turn editing on; editing needs the matrix both
    // unlocked and not read-only.
    m.SetReadOnly(false);
    EXPECT_FALSE(m.Options() & goEditing);
    m.SetLocked(false);
    m.SetReadOnly(false);
    EXPECT_TRUE(m.Options() & goEditing);
}

TEST_F(SharedControls, MatrixQueries)
{
    TMatrix m(nullptr, "sgNoten");
    m.SetColCount(4);
    m.SetRowCount(4);
    m.SetDefaultColWidth(26);
    m.SetColWidths(1, -1);
    m.SetColWidths(2, 130);
    // Widths are summed as set: 26 for column 0, -1 for column 1, 130 for column 2 and 26 for
    // column 3 give 181.
    EXPECT_EQ(m.TotalColWidth(), 26 - 1 + 130 + 26);

    // The last column is column 3. It counts as empty until one of its cells gets text, and again
    // once that text is cleared, also with three fixed columns.
    EXPECT_TRUE(m.IsLastColEmpty());
    m.SetCells(3, 0, "1");
    EXPECT_FALSE(m.IsLastColEmpty());
    m.SetCells(3, 0, "");
    m.SetFixedCols(3);
    EXPECT_TRUE(m.IsLastColEmpty());

    m.SetIntObject(0, 2, 42);
    m.SetIntObject(0, 3, 42);
    // SelectRowOf picks the first row whose column-0 integer matches, so row 2 of the two rows
    // holding 42; a value no row holds leaves the selection where it was.
    m.SelectRowOf(42);
    EXPECT_EQ(m.Row(), 2);
    m.SelectRowOf(7);
    EXPECT_EQ(m.Row(), 2);
}

TEST_F(SharedControls, MatrixReportsEditorChanges)
{
    TMatrix m(nullptr, "sgMatrix");
    m.SetOptions(m.Options() | goEditing);
    m.show();
    std::vector<int> events;
    m.OnChnge = [&](QObject* sender, int event) {
        EXPECT_EQ(sender, &m);
        events.push_back(event);
    };
    // Typing a digit opens the in-place editor on the current cell (1,1) and reports exactly one
    // change, whose notification code sits in the upper 16 bits of the event value.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, "3");
    QApplication::sendEvent(&m, &key);
    ASSERT_TRUE(m.EditorMode());
    EXPECT_EQ(events, std::vector<int>{EN_CHANGE << 16});
    EXPECT_EQ(m.Cells(1, 1), "3");
}

// ------------------------------------------------------------------ TfrmDate

TEST_F(SharedControls, PickerRefusesAMonthWithoutTheDay)
{
    TfrmDate f;
    // 31 January plus one month would be 31 February, so the move is refused with an error
    // message, and both the date and the month list stay on January.
    f.SetDate(EncodeDate(2009, 1, 31));
    // The OK reply to that error message is queued before the click that raises it.
    dialogs->Answer("ist kein gültiges Datum", mrOk);
    f.btnFwdM->click();
    EXPECT_EQ(f.GetDate(), EncodeDate(2009, 1, 31));
    EXPECT_EQ(f.cbMonth->currentText(), QString::fromUtf8("Jänner"));
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Type, mtError);

    // From the 28th the month step succeeds, and the year caption follows the date.
    f.SetDate(EncodeDate(2009, 1, 28));
    f.btnFwdM->click();
    EXPECT_EQ(f.GetDate(), EncodeDate(2009, 2, 28));
    EXPECT_EQ(f.cbMonth->currentText(), "Februar");
    EXPECT_EQ(f.panYear->Caption(), "2009");

    // Taking a whole date never trips over the day shown before.
    f.SetDate(EncodeDate(2009, 3, 31));
    f.SetDate(EncodeDate(2010, 2, 28));
    EXPECT_EQ(f.GetDate(), EncodeDate(2010, 2, 28));
    EXPECT_EQ(f.Cal->Date(), EncodeDate(2010, 2, 28));
}

TEST_F(SharedControls, PickerYearAndMonthLimits)
{
    TfrmDate f;
    struct Case {
        TDateTime start;
        // A pointer to a button member lets one table press different buttons on the same picker.
        TButton* TfrmDate::*button;
        TDateTime expected;
    };
    // At 1800 the year-back button and at 3000 the year-forward button leave the date as it is.
    // The month buttons do not wrap into another year. 31 May minus one month is the invalid 31
    // April.
    const Case cases[] = {
        {EncodeDate(1800, 5, 5), &TfrmDate::btnBackY, EncodeDate(1800, 5, 5)},
        {EncodeDate(3000, 5, 5), &TfrmDate::btnFwdY, EncodeDate(3000, 5, 5)},
        {EncodeDate(2009, 1, 5), &TfrmDate::btnBackM, EncodeDate(2009, 1, 5)},  // no change of year
        {EncodeDate(2009, 12, 5), &TfrmDate::btnFwdM, EncodeDate(2009, 12, 5)},
        {EncodeDate(2009, 5, 5), &TfrmDate::btnBackY, EncodeDate(2008, 5, 5)},
        {EncodeDate(2009, 5, 31), &TfrmDate::btnBackM, EncodeDate(2009, 5, 31)},  // 31 April: refused
    };
    // Queued once, for the single case that raises the error.
    dialogs->Answer("'31.4.2009' ist kein gültiges Datum.", mrOk);
    for (const Case& c : cases) {
        f.SetDate(c.start);
        (f.*c.button)->click();
        EXPECT_EQ(f.GetDate(), c.expected) << DateToStr(c.start).toStdString();
    }

    // Choosing a month in the list is tested the same way.
    f.SetDate(EncodeDate(2008, 2, 29));
    dialogs->Answer("ist kein gültiges Datum", mrOk);
    // 29 February 2008 plus one year would be 29 February 2009, so the date stays.
    f.btnFwdY->click();
    EXPECT_EQ(f.GetDate(), EncodeDate(2008, 2, 29));
    f.SetDate(EncodeDate(2009, 3, 30));
    // Choosing February for 30 March is refused as well, and the list returns to March, index 2.
    f.cbMonth->setCurrentIndex(1);
    dialogs->Answer("ist kein gültiges Datum", mrOk);
    // The change handler is called directly after the index is set.
    f.cbMonthChange();
    EXPECT_EQ(f.GetDate(), EncodeDate(2009, 3, 30));
    EXPECT_EQ(f.cbMonth->currentIndex(), 2);
}

TEST_F(SharedControls, PickerKeys)
{
    TDateTime chosen = 0;
    dialogs->OnForm("frmDate", [&](TForm& f) {
        // Two pages down and one page up add up to one month forward: 10 May becomes 10 June.
        keyUp(&f, Qt::Key_PageDown);
        keyUp(&f, Qt::Key_PageDown);
        keyUp(&f, Qt::Key_PageUp);
        // The date is taken while the picker is still open.
        chosen = picker(f).GetDate();
        keyUp(&f, Qt::Key_Return);
    });
    TfrmDate f;
    f.SetDate(EncodeDate(2009, 5, 10));
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_EQ(chosen, EncodeDate(2009, 6, 10));

    dialogs->OnForm("frmDate", [](TForm& f) { keyUp(&f, Qt::Key_Escape); });
    EXPECT_EQ(f.ShowModal(), mrCancel);

    dialogs->OnForm("frmDate", [](TForm& f) {
        // A double click on the calendar accepts its selected date with mrOk.
        picker(f).Cal->setSelectedDate(QDate(2009, 6, 3));
        picker(f).CalDblClick();
    });
    EXPECT_EQ(f.ShowModal(), mrOk);
    EXPECT_EQ(f.GetDate(), EncodeDate(2009, 6, 3));
}

// --------------------------------------------------------------- TDateButton

TEST_F(SharedControls, DateButtonWritesTheChosenDateIntoItsEdit)
{
    TForm host;
    host.setObjectName("host");
    auto* ed = new QLineEdit(host.Client());
    auto* btn = new TDateButton(host.Client(), "btnDatum");
    EXPECT_EQ(btn->text(), "...");
    EXPECT_EQ(btn->width(), btn->height());
    EXPECT_EQ(btn->toolTip(), QString::fromUtf8("Datum auswählen..."));

    btn->click();  // without an edit: nothing happens
    btn->SetDateEdit(ed);
    // The edit's text becomes the picker's start date; after one month forward, 15.04.2009 is
    // written back in the same format.
    ed->setText("15.03.2009");
    dialogs->OnForm("frmDate", [](TForm& f) {
        EXPECT_EQ(picker(f).GetDate(), EncodeDate(2009, 3, 15));
        picker(f).btnFwdM->click();
        keyUp(&f, Qt::Key_Return);
    });
    btn->click();
    EXPECT_EQ(ed->text(), "15.04.2009");

    // Text that is not a date starts the picker at today, and Escape leaves the text as it was.
    ed->setText("kein Datum");
    dialogs->OnForm("frmDate", [](TForm& f) {
        EXPECT_EQ(picker(f).GetDate(), Date());
        keyUp(&f, Qt::Key_Escape);
    });
    btn->click();
    EXPECT_EQ(ed->text(), "kein Datum");
}

TEST_F(SharedControls, DateButtonDropsThePickerBelowItselfNearTheTopLeftCorner)
{
    TForm host;
    host.setObjectName("host");
    auto* ed = new QLineEdit(host.Client());
    auto* btn = new TDateButton(host.Client(), "btnDatum");
    btn->SetDateEdit(ed);
    // With button and host at the screen's top left there is no room above, so the picker opens
    // below: left at 0, top 5 pixels under the button's bottom.
    btn->move(0, 0);
    host.move(0, 0);
    host.show();
    const QPoint at = btn->mapToGlobal(QPoint(0, 0));
    dialogs->OnForm("frmDate", [&](TForm& f) {
        EXPECT_EQ(f.Left(), 0);
        EXPECT_EQ(f.Top(), at.y() + btn->height() + 5);
        keyUp(&f, Qt::Key_Escape);
    });
    btn->click();

    // With room above, the picker sits above the button and left of it.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    host.move(screen.width() / 2, screen.height() / 2);
    const QPoint mid = btn->mapToGlobal(QPoint(0, 0));
    dialogs->OnForm("frmDate", [&](TForm& f) {
        EXPECT_EQ(f.Left(), mid.x() - f.Width() + 5);
        EXPECT_EQ(f.Top(), mid.y() - f.Height() - 5);
        keyUp(&f, Qt::Key_Escape);
    });
    btn->click();
}

TEST_F(SharedControls, DateButtonWritesIntoABoundField)
{
    const QString file = Path("Quilmar4.mdb");
    // A fresh database file holds one row with a date and one with a null date; the #03/15/2009#
    // literal puts the month first.
    CreateDatabaseFile(file, kTestPassword);
    TADOConnection conn;
    conn.SetConnectionString(JetConnectionString(file));
    conn.Open();
    conn.Execute("CREATE TABLE Termine (TID INTEGER, Beginn DATETIME)");
    conn.Execute("INSERT INTO Termine (TID, Beginn) VALUES (1, #03/15/2009#)");
    conn.Execute("INSERT INTO Termine (TID) VALUES (2)");
    TADOQuery q(&conn);
    q.SQL.Add("SELECT * FROM Termine ORDER BY TID");
    q.Open();
    TField* beginn = q.FieldByName("Beginn");

    TForm host;
    auto* ed = new QLineEdit(host.Client());
    auto* btn = new TDateButton(host.Client(), "btnBeginn");
    // Bound to the field, the button takes its start date from the current row and writes the
    // result back into it.
    btn->SetDateEdit(ed, beginn);
    dialogs->OnForm("frmDate", [](TForm& f) {
        EXPECT_EQ(picker(f).GetDate(), EncodeDate(2009, 3, 15));
        picker(f).btnFwdY->click();
        keyUp(&f, Qt::Key_Return);
    });
    btn->click();
    EXPECT_EQ(q.State(), dsBrowse);  // put into edit here, so posted here
    EXPECT_EQ(beginn->AsDateTime(), EncodeDate(2010, 3, 15));

    // A null date starts at today; a row already being edited stays so.
    q.Next();
    q.Edit();
    dialogs->OnForm("frmDate", [](TForm& f) {
        EXPECT_EQ(picker(f).GetDate(), Date());
        picker(f).SetDate(EncodeDate(2011, 1, 2));
        keyUp(&f, Qt::Key_Return);
    });
    btn->click();
    EXPECT_EQ(q.State(), dsEdit);
    // Posting here, then reopening and moving to the last row, shows that the value reached the
    // table.
    q.Post();
    q.Close();
    q.Open();
    q.Last();
    EXPECT_EQ(q.FieldByName("Beginn")->AsDateTime(), EncodeDate(2011, 1, 2));
}

// ---------------------------------------------------------------- ChooseDate

TEST_F(SharedControls, ChooseDateAnswersTheCalendarsDateOnOk)
{
    // ChooseDate shows the dialog with the given date and, on OK, writes the calendar's date back;
    // a click on the calendar updates the label first.
    TDateTime date = EncodeDate(2009, 12, 24);
    dialogs->OnForm("FrmDatum", [](TForm& f) {
        auto& d = dynamic_cast<TFrmDatum&>(f);
        EXPECT_EQ(d.lbDatum->text(), "24.12.2009");
        d.Calendar->SetDate(EncodeDate(2009, 12, 31));
        d.CalendarClick();
        EXPECT_EQ(d.lbDatum->text(), "31.12.2009");
        d.btnOK->click();
    });
    EXPECT_TRUE(ChooseDate(date));
    EXPECT_EQ(date, EncodeDate(2009, 12, 31));

    dialogs->OnForm("FrmDatum", [](TForm& f) {
        auto& d = dynamic_cast<TFrmDatum&>(f);
        d.Calendar->SetDate(EncodeDate(2010, 1, 1));
        d.btnCancel->click();
    });
    // Cancel returns false and leaves the date as it was, whatever the calendar shows.
    EXPECT_FALSE(ChooseDate(date));
    EXPECT_EQ(date, EncodeDate(2009, 12, 31));

    // The main block's dialog is used when there is one; a double click is OK.
    FrmDatum = new TFrmDatum;
    dialogs->OnForm("FrmDatum", [](TForm& f) {
        EXPECT_EQ(&f, FrmDatum);
        FrmDatum->Calendar->SetDate(EncodeDate(2010, 2, 2));
        FrmDatum->CalendarDblClick();
    });
    EXPECT_TRUE(ChooseDate(date));
    EXPECT_EQ(date, EncodeDate(2010, 2, 2));
    // The global is deleted and cleared, so no later test finds this dialog.
    delete FrmDatum;
    FrmDatum = nullptr;
}

TEST_F(SharedControls, DatumDialogIsAsWideAsCalendarAndButtons)
{
    TFrmDatum d;
    // gap is the space between the calendar and the OK button; the width check expects the same
    // gap once more to the right of the buttons.
    const int gap = d.btnOK->x() - d.Calendar->width();
    EXPECT_GT(gap, 0);
    EXPECT_EQ(d.ClientWidth(), d.Calendar->width() + d.btnOK->width() + 2 * gap);
    EXPECT_EQ(d.ClientHeight(), d.Calendar->height());
    EXPECT_EQ(d.Caption(), "Datum");
    EXPECT_EQ(d.btnCancel->text(), "Abbrechen");
}
