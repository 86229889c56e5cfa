/*
 * Tests the data-aware controls against a real database file, read and written through a
 * SQLite-backed connection. The fixture creates the file and two tables, opens the student table
 * in SID order, joins it to one TDataSource and shows a focused form. bound() attaches a control
 * to that source and field. The tests type with QTest, move the cursor, then post, and read the
 * stored result back with raw SQLite queries that bypass the dataset. Scripted dialog answers
 * stand in for the user, and the recorded messages show which errors and questions came up.
 */
#include "platform/DBCtrls.h"

#include "db/DbFixture.h"
#include "platform/DBGrids.h"
#include "platform/Jpeg.h"
#include "support/QmTest.h"

#include <QApplication>
#include <QClipboard>
#include <QRadioButton>
#include <QTest>

namespace {

// Three students over two classes, shown in a window that has the focus.
class DBCtrlsTest : public QmTest {
protected:
    // Builds a fresh database for each test; the form must be active at the end, or focus changes,
    // which the controls use to write their fields, would not arrive.
    void SetUp() override
    {
        QmTest::SetUp();
        const QString file = Path("Quilmar4.mdb");
        // The file is created with the test password before the connection string points at it.
        CreateDatabaseFile(file, kTestPassword);
        conn.SetConnectionString(JetConnectionString(file));
        conn.Open();
        // GebDat holds day numbers: 36526 shows as 01.01.2000. Huber is in 1A, Maier is in 2B and
        // deregistered (-1), and Adler has no date and no class, which exercises the empty cases.
        sqlite(
            "CREATE TABLE Klassen (KID INTEGER PRIMARY KEY AUTOINCREMENT, Bezeichnung VARCHAR(20));"
            "CREATE TABLE Schueler (SID INTEGER PRIMARY KEY AUTOINCREMENT, Famname VARCHAR(30), GebDat DATETIME,"
            " Abgemeldet BOOLEAN NOT NULL DEFAULT 0, KID INTEGER, Foto BLOB, Anmerkung MEMO);"
            "INSERT INTO Klassen (KID, Bezeichnung) VALUES (1, '1A'), (2, '2B');"
            "INSERT INTO Schueler (SID, Famname, GebDat, Abgemeldet, KID) VALUES"
            " (1, 'Huber', 36526, 0, 1), (2, 'Maier', 36600, -1, 2), (3, 'Adler', NULL, 0, NULL);");
        table.SetTableName("Schueler");
        // Ordering by SID fixes the record numbers at 1, 2, 3 for Huber, Maier, Adler.
        table.SetIndexFieldNames("SID");
        table.Open();
        source.SetDataSet(&table);
        form.resize(600, 400);
        form.show();
        form.activateWindow();
        // Without an active window the focus events the edits rely on would not be delivered.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Runs raw SQL on the connection's own handle; a failure fails the test and shows SQLite's
    // error text.
    void sqlite(const char* sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(conn.Handle(), sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }

    // Reads the first column of the first row as text straight from the file; NULL or no row
    // yields an invalid QVariant, which compares unequal to any string.
    QVariant stored(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(conn.Handle(), sql, -1, &stmt, nullptr);
        QVariant v;
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            v = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return v;
    }

    // Gives a control the focus as a click would.
    static void focus(QWidget* w)
    {
        w->setFocus(Qt::MouseFocusReason);
        // Processing events lets focus-in and focus-out handlers run before the next step of the
        // test.
        QApplication::processEvents();
    }

    template <class T>
    T* bound(T* control, const QString& field)
    {
        control->SetDataSource(&source);
        control->SetDataField(field);
        control->show();
        return control;
    }

    // The connection is declared before the table that uses it; the form is destroyed first,
    // taking its child controls with it.
    TADOConnection conn;
    TADOTable table{&conn};
    TDataSource source;
    QWidget form;
};

// ---------------------------------------------------------------- edits

TEST_F(DBCtrlsTest, TypingEditsTheRowAndPostStoresTheText)
{
    auto* ed = bound(new TDBEdit(&form, "dbedFamname"), "Famname");
    EXPECT_EQ(ed->objectName(), "dbedFamname");
    EXPECT_EQ(ed->text(), "Huber");
    // The edit takes its length limit from the VARCHAR(30) column.
    EXPECT_EQ(ed->maxLength(), 30);

    focus(ed);
    ed->selectAll();
    QTest::keyClicks(ed, "Berger");
    // Typing alone switches the dataset into edit, but the field keeps its old value until the
    // text is written.
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_TRUE(ed->Modified());
    EXPECT_EQ(table.FieldByName("Famname")->AsString(), "Huber");  // not yet written
    // Post takes the edit's text into the field before storing the row.
    table.Post();
    EXPECT_EQ(stored("SELECT Famname FROM Schueler WHERE SID=1"), "Berger");

    table.Next();
    EXPECT_EQ(ed->text(), "Maier");
    QTest::keyClicks(ed, "x");
    // Escape drops the typed text and resets Modified, so the row shows Maier again.
    QTest::keyClick(ed, Qt::Key_Escape);
    EXPECT_EQ(ed->text(), "Maier");
    EXPECT_FALSE(ed->Modified());
}

TEST_F(DBCtrlsTest, EnterAndLeavingWriteTheField)
{
    auto* name = bound(new TDBEdit(&form, "dbedFamname"), "Famname");
    auto* memo = bound(new TDBMemo(&form, "dbmAnmerkung"), "Anmerkung");
    focus(name);
    name->selectAll();
    QTest::keyClicks(name, "Huber-Berger");
    // Return writes the text into the field without posting the row.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(table.FieldByName("Famname")->AsString(), "Huber-Berger");

    focus(memo);
    QTest::keyClicks(memo, "Zeile 1");
    // In a memo, Return starts a new line instead of writing the field.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "Zeile 2");
    EXPECT_TRUE(table.FieldByName("Anmerkung")->IsNull());
    focus(name);
    // Leaving the memo writes it; the field stores CR LF line breaks while the widget shows LF.
    EXPECT_EQ(table.FieldByName("Anmerkung")->AsString(), "Zeile 1\r\nZeile 2");
    table.Post();
    EXPECT_EQ(stored("SELECT Anmerkung FROM Schueler WHERE SID=1"), "Zeile 1\r\nZeile 2");
    EXPECT_EQ(memo->toPlainText(), "Zeile 1\nZeile 2");
}

TEST_F(DBCtrlsTest, AnInvalidDateKeepsTheTypedTextAndTheOldValue)
{
    auto* date = bound(new TDBEdit(&form, "dbedGebDat"), "GebDat");
    auto* other = bound(new TDBEdit(&form, "dbedFamname"), "Famname");
    EXPECT_EQ(date->text(), "01.01.2000");
    // A date field gives no length limit, unlike the 30 of Famname.
    EXPECT_EQ(date->maxLength(), 32767);

    // One scripted answer is queued for each of the two error messages this test expects.
    dialogs->Answer("31.02.2009", mrOk).Answer("31.02.2009", mrOk);
    focus(date);
    date->selectAll();
    QTest::keyClicks(date, "31.02.2009");
    focus(other);
    QApplication::processEvents();
    // The invalid date is refused, the focus stays in the date edit, and the field keeps 36526,
    // that is 01.01.2000.
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(date->text(), "31.02.2009");
    EXPECT_DOUBLE_EQ(table.FieldByName("GebDat")->AsDateTime(), 36526);

    // A post from elsewhere takes the text first, and is refused with it.
    EXPECT_THROW(table.Post(), EConvertError);
    EXPECT_EQ(table.State(), dsEdit);
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Type, mtError);

    TDBNavigator nav(&form, "dbnSchueler");
    nav.SetDataSource(&source);
    // The navigator's Post shows the error as a second message; the test goes on, so no exception
    // leaves BtnClick.
    nav.BtnClick(nbPost);
    EXPECT_EQ(dialogs->Messages.size(), 2u);

    // Escape restores the stored date, after which the post goes through unchanged.
    QTest::keyClick(date, Qt::Key_Escape);
    EXPECT_EQ(date->text(), "01.01.2000");
    table.Post();
    // SQLite evaluates the comparison itself and returns 1 when the day number is still 36526.
    EXPECT_EQ(stored("SELECT GebDat = 36526 FROM Schueler WHERE SID=1"), "1");

    table.Last();
    // Adler's NULL date shows as an empty text.
    EXPECT_EQ(date->text(), "");
}

// A date typed over the text, or into the part a click selected, is what
// the field gets; an emptied edit empties the field.
TEST_F(DBCtrlsTest, ADateEditTypesByTheDateRules)
{
    auto* date = bound(new TDBDateEdit(&form, "dbedGebDat"), "GebDat");
    auto* other = bound(new TDBEdit(&form, "dbedFamname"), "Famname");
    // Scans the edit's width for the first x whose cursor position is pos, then clicks one pixel
    // to the right so the click lands inside that character.
    const auto clickAt = [date](int pos) {
        for (int x = 0; x < date->width(); ++x)
            if (date->cursorPositionAt(QPoint(x, date->height() / 2)) == pos) {
                QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(x + 1, date->height() / 2));
                return;
            }
        FAIL() << "no place for " << pos;
    };
    struct Case {
        const char* what;
        std::function<void()> select;
        const char* keys;
        const char* stored;
    } cases[] = {
        {"over the selection", [date] { date->selectAll(); }, "15.10.2009", "40101"},
        {"into the clicked day", [&] { clickAt(1); }, "3", "40089"},
        {"into the clicked month, a whole date", [&] { clickAt(4); }, "5.2009", "39936"},
        {"nothing", [date] { date->selectAll(); }, "\b", ""},  // Backspace
    };
    for (const Case& c : cases) {
        focus(date);
        c.select();
        QTest::keyClicks(date, c.keys);
        focus(other);
        table.Post();
        EXPECT_EQ(stored("SELECT GebDat FROM Schueler WHERE SID=1").toString(), c.stored) << c.what;
    }
    // No case may raise any dialog.
    EXPECT_TRUE(dialogs->Shown.isEmpty());
}

TEST_F(DBCtrlsTest, ReadOnlyControlsAndFieldsRefuseTyping)
{
    auto* ed = bound(new TDBEdit(&form, "dbedFamname"), "Famname");
    auto* sid = bound(new TDBEdit(&form, "dbedSID"), "SID");
    ed->SetReadOnly(true);
    EXPECT_TRUE(ed->isReadOnly());
    table.FieldByName("SID")->SetReadOnly(true);
    // The field's read-only flag reaches the edit after Refresh.
    table.Refresh();
    EXPECT_TRUE(sid->isReadOnly());
    focus(ed);
    QTest::keyClicks(ed, "x");
    EXPECT_EQ(ed->text(), "Huber");
    // A read-only edit neither takes the key nor puts the dataset into edit.
    EXPECT_EQ(table.State(), dsBrowse);

    source.SetAutoEdit(false);
    ed->SetReadOnly(false);
    // With AutoEdit off, the edit stays read-only while the dataset is in browse, even after its
    // own flag is cleared, and becomes writable once Edit is called.
    EXPECT_TRUE(ed->isReadOnly());
    table.Edit();
    EXPECT_FALSE(ed->isReadOnly());
}

// ---------------------------------------------------------------- choices

TEST_F(DBCtrlsTest, CheckBoxWritesTheBooleanAtOnce)
{
    auto* cb = bound(new TDBCheckBox(&form, "cbAbgemeldet", "Abgemeldet"), "Abgemeldet");
    EXPECT_FALSE(cb->isChecked());
    // A click writes the field at once and puts the dataset into edit.
    cb->click();
    EXPECT_TRUE(cb->isChecked());
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_TRUE(table.FieldByName("Abgemeldet")->AsBoolean());
    table.Post();
    // True is stored as -1.
    EXPECT_EQ(stored("SELECT Abgemeldet FROM Schueler WHERE SID=1"), "-1");

    table.Next();
    // Maier's stored -1 reads as checked.
    EXPECT_TRUE(cb->isChecked());
    cb->click();
    table.Post();
    EXPECT_EQ(stored("SELECT Abgemeldet FROM Schueler WHERE SID=2"), "0");

    cb->SetReadOnly(true);
    cb->click();
    // A read-only box ignores the click and leaves the dataset in browse.
    EXPECT_FALSE(cb->isChecked());
    EXPECT_EQ(table.State(), dsBrowse);
}

TEST_F(DBCtrlsTest, CheckBoxOnANumberUsesItsValues)
{
    auto* cb = bound(new TDBCheckBox(&form, "cbKID"), "KID");
    // A semicolon list: KID 2 or 3 counts as checked, so Huber (1) is unchecked and Maier (2) is
    // checked.
    cb->SetValueChecked("2;3");
    cb->SetValueUnchecked("1");
    EXPECT_FALSE(cb->isChecked());
    table.Next();
    EXPECT_TRUE(cb->isChecked());
    cb->click();
    // Unchecking writes the unchecked value 1; checking again writes the first checked value, 2.
    EXPECT_EQ(table.FieldByName("KID")->AsInteger(), 1);
    cb->click();
    EXPECT_EQ(table.FieldByName("KID")->AsInteger(), 2);
}

TEST_F(DBCtrlsTest, LookupComboWritesTheKeyAndShowsTheName)
{
    TADOTable klassen(&conn);
    klassen.SetTableName("Klassen");
    klassen.SetIndexFieldNames("KID");
    klassen.Open();
    TDataSource dsKlassen;
    dsKlassen.SetDataSet(&klassen);
    auto* lc = bound(new TDBLookupComboBox(&form, "lcKlasse"), "KID");
    lc->SetListSource(&dsKlassen);
    lc->SetKeyField("KID");
    lc->SetListField("Bezeichnung");
    // The list offers each Klassen row, showing Bezeichnung while KID is the value written.
    EXPECT_EQ(lc->count(), 2);
    EXPECT_EQ(lc->currentText(), "1A");

    table.Last();
    // Adler's NULL KID matches no entry, so nothing is selected.
    EXPECT_EQ(lc->currentIndex(), -1);
    focus(lc);
    QTest::keyClick(lc, Qt::Key_Down);
    // Down from no selection picks the first entry and writes its key, 1.
    EXPECT_EQ(lc->currentText(), "1A");
    EXPECT_EQ(table.FieldByName("KID")->AsInteger(), 1);
    table.Post();
    EXPECT_EQ(stored("SELECT KID FROM Schueler WHERE SID=3"), "1");

    klassen.SetFilter("KID=2");
    klassen.SetFiltered(true);
    EXPECT_EQ(lc->count(), 1);
    // Once the filter leaves only class 2, the current value 1 has no entry, so no index is shown;
    // lifting the filter shows 1A again.
    EXPECT_EQ(lc->currentIndex(), -1);  // class 1 is no longer offered
    klassen.SetFiltered(false);
    EXPECT_EQ(lc->currentText(), "1A");
}

TEST_F(DBCtrlsTest, ComboAndRadioGroupWriteTheChosenText)
{
    auto* combo = bound(new TDBComboBox(&form, "cbFamname"), "Famname");
    combo->SetStyle(csDropDownList);
    combo->SetItems({"Adler", "Huber", "Maier"});
    EXPECT_EQ(combo->currentText(), "Huber");
    focus(combo);
    QTest::keyClick(combo, Qt::Key_Down);
    // In the list style, Down moves from Huber to Maier and writes the field at once.
    EXPECT_EQ(table.FieldByName("Famname")->AsString(), "Maier");
    table.Cancel();
    EXPECT_EQ(combo->currentText(), "Huber");

    // Typed text in the editable style is written when the box is left.
    auto* other = bound(new TDBEdit(&form, "dbedGebDat"), "GebDat");
    combo->SetStyle(csDropDown);
    EXPECT_EQ(combo->currentText(), "Huber");
    focus(combo);
    // Focusing did not select the text, so the keys are appended, giving Huber-Berger.
    QTest::keyClicks(combo, "-Berger");
    EXPECT_EQ(table.State(), dsEdit);
    focus(other);
    EXPECT_EQ(table.FieldByName("Famname")->AsString(), "Huber-Berger");
    table.Cancel();

    auto* rg = bound(new TDBRadioGroup(&form, "rgKID", "Klasse"), "KID");
    rg->SetItems({"1A", "2B"});
    rg->SetValues({"1", "2"});
    int clicks = 0;
    rg->OnClick = [&] { ++clicks; };
    // Values maps items to field values: KID 1 selects item 0.
    EXPECT_EQ(rg->ItemIndex(), 0);
    rg->Button(1)->click();
    EXPECT_EQ(table.FieldByName("KID")->AsInteger(), 2);
    EXPECT_EQ(clicks, 1);
    table.Cancel();
    // Cancel moves the group back to item 0 without raising OnClick; Adler's NULL KID then matches
    // no value.
    EXPECT_EQ(rg->ItemIndex(), 0);
    table.Last();
    EXPECT_EQ(rg->ItemIndex(), -1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(DBCtrlsTest, TextShowsTheDisplayText)
{
    auto* lb = bound(new TDBText(&form, "lbGebDat"), "GebDat");
    EXPECT_EQ(lb->text(), "01.01.2000");
    // The text comes from the field's display text, so an OnGetText handler decides what is shown,
    // here for the NULL date.
    table.FieldByName("GebDat")->OnGetText = [](TField* f, QString& text, bool) {
        text = f->IsNull() ? "unbekannt" : f->AsString();
    };
    table.Last();
    EXPECT_EQ(lb->text(), "unbekannt");
    table.Close();
    // With the dataset closed the label is empty.
    EXPECT_EQ(lb->text(), "");
}

// ---------------------------------------------------------------- image

TEST_F(DBCtrlsTest, ImageShowsThePictureAndNothingForDamagedData)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    auto* img = bound(new TDBImage(&form, "DBImage"), "Foto");
    EXPECT_TRUE(img->Empty());
    img->LoadPicture(picture);
    // Loading a picture edits the row; after Post, PictureFromBlob can read the stored bytes
    // again.
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(img->Picture().size(), QSize(8, 6));
    table.Post();
    EXPECT_EQ(PictureFromBlob(table.FieldByName("Foto")->AsBytes()).pixelColor(0, 0), QColor(Qt::red));

    // These few bytes are no readable picture; the control shows nothing instead of failing.
    sqlite("UPDATE Schueler SET Foto = x'424D0000FFFF' WHERE SID=2;");
    table.Refresh();
    table.Next();
    EXPECT_TRUE(img->Empty());

    table.First();
    img->CopyToClipboard();
    table.Next();
    // Copying from row 1 and pasting on row 2 brings the 8 by 6 picture over.
    img->PasteFromClipboard();
    EXPECT_EQ(img->Picture().size(), QSize(8, 6));
    img->ClearPicture();
    EXPECT_TRUE(img->Empty());
    // Clearing the picture empties the field as well.
    EXPECT_TRUE(table.FieldByName("Foto")->IsNull());
    QApplication::clipboard()->setText("kein Bild");
    // Clipboard text is no picture, so pasting changes nothing.
    img->PasteFromClipboard();
    EXPECT_TRUE(img->Empty());

    table.Cancel();
    img->SetReadOnly(true);
    // On a read-only control, clearing raises EDatabaseError.
    EXPECT_THROW(img->ClearPicture(), EDatabaseError);
}

// ---------------------------------------------------------------- navigator

TEST_F(DBCtrlsTest, NavigatorButtonsFollowTheDataset)
{
    TDBNavigator nav(&form, "dbnSchueler");
    nav.SetDataSource(&source);
    nav.show();
    const auto enabled = [&] {
        QString states;
        for (int b = nbFirst; b <= nbRefresh; ++b)
            states += nav.Button(static_cast<TNavigateBtn>(b))->isEnabled() ? u'1' : u'0';
        return states;
    };
    //                   F P N L I D E P C R
    EXPECT_EQ(enabled(), "0011111001");
    nav.BtnClick(nbNext);
    EXPECT_EQ(enabled(), "1111111001");
    nav.BtnClick(nbLast);
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(enabled(), "1100111001");
    nav.BtnClick(nbEdit);
    // While editing, Next, Last and Edit are off, and Post and Cancel are on.
    EXPECT_EQ(enabled(), "1100110111");
    nav.BtnClick(nbCancel);
    EXPECT_EQ(table.State(), dsBrowse);
    nav.BtnClick(nbFirst);
    EXPECT_EQ(table.RecNo(), 1);
    table.Close();
    // A closed dataset turns every button off.
    EXPECT_EQ(enabled(), "0000000000");
    EXPECT_EQ(nav.Button(nbNext)->toolTip(), "Nächster Datensatz");
    nav.SetHints({"Erster Termin", "Vorheriger Termin"});
    // New hints replace the defaults from the first button on; buttons beyond the list keep their
    // own.
    EXPECT_EQ(nav.Button(nbPrior)->toolTip(), "Vorheriger Termin");
    EXPECT_EQ(nav.Button(nbNext)->toolTip(), "Nächster Datensatz");
    nav.SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
    EXPECT_TRUE(nav.Button(nbLast)->isVisibleTo(&form));
    // Only the listed buttons stay visible.
    EXPECT_FALSE(nav.Button(nbInsert)->isVisibleTo(&form));
}

TEST_F(DBCtrlsTest, NavigatorFollowsMovesAndEditsMadeByCode)
{
    TDBNavigator nav(&form, "dbnSchueler");
    nav.SetDataSource(&source);
    const auto moving = [&] {
        QString states;
        for (int b = nbFirst; b <= nbLast; ++b)
            states += nav.Button(static_cast<TNavigateBtn>(b))->isEnabled() ? u'1' : u'0';
        return states;
    };
    const struct {
        const char* step;
        std::function<void()> run;
        const char* buttons;  // First, Prior, Next, Last
    } steps[] = {
        {"onto the last row", [&] { table.MoveBy(2); }, "1111"},
        {"Next at the end", [&] { table.Next(); }, "1100"},
        {"Cancel on the last row",
         [&] {
             table.Edit();
             table.Cancel();
         },
         "1100"},
        {"Post on the last row",
         [&] {
             table.Edit();
             table.FieldByName("Famname")->SetAsString("Adler-Berg");
             table.Post();
         },
         "1100"},
        {"Prior at the start",
         [&] {
             table.First();
             table.Next();
             table.Prior();
             table.Prior();
         },
         "0011"},
        {"Cancel of a new row",
         [&] {
             table.Insert();
             table.Cancel();
         },
         "0011"},
        {"Last on the last row",
         [&] {
             table.First();
             table.MoveBy(2);
             table.Last();
         },
         "1100"},
    };
    for (const auto& s : steps) {
        s.run();
        EXPECT_EQ(moving(), s.buttons) << s.step;
    }
    // A single row can still be deleted, whatever its ends say.
    table.SetFilter("SID=1");
    table.SetFiltered(true);
    table.Next();
    // With one row, both ends are marked, yet Delete stays enabled.
    EXPECT_TRUE(nav.Button(nbDelete)->isEnabled());
}

TEST_F(DBCtrlsTest, NavigatorAsksBeforeDeletingAndInsertsAndPosts)
{
    TDBNavigator nav(&form, "dbnSchueler");
    nav.SetDataSource(&source);
    auto* ed = bound(new TDBEdit(&form, "dbedFamname"), "Famname");
    // The first question is answered No and the second Yes.
    dialogs->Answer("Datensatz löschen?", mrNo).Answer("Datensatz löschen?", mrYes);
    nav.Button(nbDelete)->click();
    EXPECT_EQ(table.RecordCount(), 3);
    nav.BtnClick(nbDelete);
    EXPECT_EQ(table.RecordCount(), 2);
    // SID 1 is gone from the file after the Yes.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Schueler WHERE SID=1"), "0");
    EXPECT_EQ(dialogs->Messages[0].Type, mtConfirmation);
    EXPECT_TRUE(dialogs->Messages[0].Buttons == TMsgDlgButtons({mbYes, mbNo}));

    nav.BtnClick(nbInsert);
    EXPECT_EQ(table.State(), dsInsert);
    // The inserted row is empty, so the bound edit clears.
    EXPECT_EQ(ed->text(), "");
    focus(ed);
    QTest::keyClicks(ed, "Neu");
    // The navigator's Post takes the typed text before storing the row.
    nav.BtnClick(nbPost);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Schueler WHERE Famname='Neu'"), "1");
}

// ---------------------------------------------------------------- grid

class DBGridTest : public DBCtrlsTest {
protected:
    // Hiding Foto and Anmerkung leaves five field columns, and Famname is titled Name.
    void SetUp() override
    {
        DBCtrlsTest::SetUp();
        table.FieldByName("Foto")->SetVisible(false);
        table.FieldByName("Anmerkung")->SetVisible(false);
        table.FieldByName("Famname")->SetDisplayLabel("Name");
        grid = new TDBGrid(&form, "dbgSchueler");
        grid->resize(900, 300);
        grid->show();
        grid->SetDataSource(&source);
    }

    // Starts at column 1, passing over column 0, so only the field columns are collected.
    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 1; c < grid->ColCount(); ++c)
            cells << grid->CellText(c, r);
        return cells;
    }

    void click(int col, int r)
    {
        // Clicks the middle of the cell, in viewport coordinates as the grid's own clicks are.
        const QPoint p = grid->CellRect(col, r).ToQRect().center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
    }

    TDBGrid* grid = nullptr;
};

// A grid the user cannot see keeps its place when the cursor moves, so a
// grid whose rows all fit shows them all, the first too; the current row is
// brought into view once the grid has its size.
TEST_F(DBGridTest, AGridNotSeenYetScrollsOnlyAsFarAsTheCurrentRowNeeds)
{
    // 20 more rows give 23 in all.
    for (int i = 0; i < 20; ++i)
        sqlite(qPrintable(QString("INSERT INTO Schueler (Famname) VALUES ('S%1')").arg(i)));
    table.Close();
    table.Open();
    // At height 300, record 3 fits, so the grid stays at the top; at height 120, record 23 does
    // not, so it scrolls just far enough to show it as the last visible row.
    for (const auto& [record, height] : {std::pair{3, 300}, std::pair{23, 120}}) {
        TDBGrid hidden(nullptr, "dbgFach");
        hidden.SetDataSource(&source);
        table.First();
        table.MoveBy(record - 1);
        hidden.resize(400, height);
        hidden.show();
        QApplication::processEvents();
        ASSERT_EQ(hidden.Row(), record);
        EXPECT_EQ(hidden.CellText(2, hidden.Row()), table.FieldByName("Famname")->AsString());
        if (record <= hidden.VisibleRowCount())
            EXPECT_EQ(hidden.TopRow(), 1) << "all rows up to the current one fit";
        else
            EXPECT_EQ(hidden.TopRow() + hidden.VisibleRowCount() - 1, record) << "scrolled no further than needed";
    }
}

TEST_F(DBGridTest, ShowsEveryRowAndFollowsTheCursor)
{
    ASSERT_EQ(grid->Columns().Count(), 5);
    EXPECT_EQ(row(0), (QStringList{"SID", "Name", "GebDat", "Abgemeldet", "KID"}));
    EXPECT_EQ(row(1), (QStringList{"1", "Huber", "01.01.2000", "False", "1"}));
    // A NULL date and class show as empty cells, and false shows as "False".
    EXPECT_EQ(row(3), (QStringList{"3", "Adler", "", "False", ""}));
    // Four grid rows: the title row plus three records.
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Row(), 1);

    table.Last();
    EXPECT_EQ(grid->Row(), 3);
    click(2, 2);
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(grid->SelectedField()->FieldName(), "Famname");
    // Clicking row 2, column 2 moves the cursor to record 2 and selects Famname, field column
    // index 1.
    EXPECT_EQ(grid->SelectedIndex(), 1);

    sqlite("INSERT INTO Schueler (SID, Famname) VALUES (4, 'Zach');");
    table.Refresh();
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->CellText(2, 4), "Zach");
    table.SetFilter("Abgemeldet=TRUE");
    table.SetFiltered(true);
    // Only Maier is deregistered, so the filter leaves the title row plus one.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->CellText(2, 1), "Maier");
    table.Close();
    // A closed dataset leaves no columns and empty cells.
    EXPECT_EQ(grid->Columns().Count(), 0);
    EXPECT_EQ(grid->CellText(1, 1), "");

    // Fields hidden right after opening are no columns.
    table.AfterOpen = [](TDataSet* ds) { ds->FieldByName("SID")->SetVisible(false); };
    table.Open();
    QApplication::processEvents();
    // Fields hidden in AfterOpen are left out once the pending events have run.
    EXPECT_EQ(row(0), (QStringList{"Name", "GebDat", "Abgemeldet", "KID"}));
}

TEST_F(DBGridTest, DefinedColumnsReplaceTheFieldColumns)
{
    TColumn* name = grid->Columns().Add();
    name->SetFieldName("Famname");
    name->SetWidth(120);
    TColumn* date = grid->Columns().Add();
    date->SetFieldName("GebDat");
    date->SetTitle("Geboren");
    TColumn* hidden = grid->Columns().Add();
    hidden->SetFieldName("SID");
    hidden->SetVisible(false);
    EXPECT_EQ(grid->Columns().Count(), 3);
    // Defined columns take the place of the field columns; the hidden SID column is still listed
    // but has width -1.
    EXPECT_EQ(row(0), (QStringList{"Name", "Geboren", "SID"}));
    EXPECT_EQ(grid->ColWidths(1), 120);
    EXPECT_EQ(grid->ColWidths(3), -1);
    table.Close();
    table.Open();
    // Defined columns survive closing and reopening.
    EXPECT_EQ(row(1), (QStringList{"Huber", "01.01.2000", "1"}));
    grid->Columns().Clear();
    // Clearing them brings back the five field columns.
    EXPECT_EQ(grid->Columns().Count(), 5);
}

TEST_F(DBGridTest, EditingACellStoresItWhenTheRowIsLeft)
{
    // The first click selects the cell and the second, on the selected cell, opens the editor.
    click(2, 1);
    click(2, 1);
    ASSERT_TRUE(grid->EditorMode());
    grid->InplaceEditor()->selectAll();
    QTest::keyClicks(grid->InplaceEditor(), "Berger");
    EXPECT_EQ(table.State(), dsEdit);
    // Return closes the editor and writes the field, but the row stays in edit.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(table.FieldByName("Famname")->AsString(), "Berger");
    EXPECT_EQ(grid->CellText(2, 1), "Berger");
    EXPECT_EQ(grid->CellText(2, 2), "Maier");  // rows not being edited still show

    click(2, 3);
    // Leaving the row posts it.
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(stored("SELECT Famname FROM Schueler WHERE SID=1"), "Berger");

    // A refused value keeps the editor open with the typed text and the row.
    dialogs->Answer("31.02.2009", mrOk);
    click(3, 3);
    // A key typed onto the grid opens the editor with that character; the rest goes into the
    // editor.
    QTest::keyClicks(grid, "3");
    QTest::keyClicks(grid->InplaceEditor(), "1.02.2009");
    ASSERT_TRUE(grid->EditorMode());
    click(3, 1);
    EXPECT_EQ(table.RecNo(), 3);
    // The refused date keeps the cursor on record 3 and the editor open with the typed text.
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->InplaceEditor()->text(), "31.02.2009");
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Escape);
    // The first Escape closes the editor, the second cancels the row's edit.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(table.State(), dsBrowse);
}

TEST_F(DBGridTest, BooleanCellsToggleAndKeysInsertAndDelete)
{
    click(4, 1);
    // A boolean cell toggles on click and opens no editor: false becomes true.
    click(4, 1);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_TRUE(table.FieldByName("Abgemeldet")->AsBoolean());
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(table.FieldByName("Abgemeldet")->AsBoolean());
    QTest::keyClick(grid, Qt::Key_Space);
    click(4, 2);
    // Leaving the row posts the last toggle state, true, stored as -1.
    EXPECT_EQ(stored("SELECT Abgemeldet FROM Schueler WHERE SID=1"), "-1");

    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(grid->RowCount(), 5);
    // Insert adds the new row at the current row 2 and moves Maier to row 3.
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->CellText(2, 2), "");
    EXPECT_EQ(grid->CellText(2, 3), "Maier");
    EXPECT_FALSE(grid->grab().isNull());
    click(2, 4);  // the untouched new row goes away
    // Leaving an untouched new row cancels it, leaving four grid rows.
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(table.FieldByName("Famname")->AsString(), "Adler");

    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(table.State(), dsInsert);
    // Down on the last record appends a new row.
    EXPECT_EQ(grid->Row(), 4);
    grid->SetSelectedIndex(1);
    QTest::keyClicks(grid, "Z");
    QTest::keyClicks(grid->InplaceEditor(), "ach");
    // Leaving the new row with Up posts it.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Up);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM Schueler WHERE Famname='Zach'"), "1");
    EXPECT_EQ(grid->CellText(2, 4), "Zach");

    dialogs->Answer("Datensatz löschen?", mrNo).Answer("Datensatz löschen?", mrYes);
    // Ctrl+Delete asks first: No keeps four records, then Yes deletes one.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(table.RecordCount(), 4);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(grid->RowCount(), 4);
}

TEST_F(DBGridTest, RowsNeverShownBeforeShowWhileARowIsEditedOrInserted)
{
    // Adds SIDs 4 to 60, 60 records in all, more than the grid can show.
    sqlite(
        "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
        " INSERT INTO Schueler (SID, Famname) SELECT i, 'Name' || i FROM n;");
    table.Refresh();
    ASSERT_LT(grid->VisibleRowCount(), 50);
    table.Edit();
    table.FieldByName("Famname")->SetAsString("Berger");
    EXPECT_EQ(grid->CellText(2, 1), "Berger");
    // Row 50 is far below the visible part and still shows its own record while row 1 is edited.
    EXPECT_EQ(grid->CellText(2, 50), "Name50");
    table.Cancel();

    table.Last();
    table.Insert();
    EXPECT_EQ(grid->Row(), 60);
    EXPECT_EQ(grid->CellText(2, 30), "Name30");
    // Inserting on record 60 puts the new row at 60 and moves Name60 to 61.
    EXPECT_EQ(grid->CellText(2, 61), "Name60");
    grid->SetTopRow(1);
    EXPECT_FALSE(grid->grab().isNull());
    EXPECT_EQ(grid->CellText(2, 1), "Huber");
}

TEST_F(DBGridTest, ANewRowFromCodeShowsWhereItWillBe)
{
    table.Append();
    EXPECT_EQ(grid->RowCount(), 5);
    // Append shows the new row after the last record, as row 4.
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(row(1), (QStringList{"1", "Huber", "01.01.2000", "False", "1"}));
    EXPECT_EQ(grid->CellText(2, 3), "Adler");
    table.FieldByName("Famname")->SetAsString("Zach");
    EXPECT_EQ(grid->CellText(2, 4), "Zach");
    table.Post();
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(grid->CellText(2, 4), "Zach");

    table.SetRecNo(2);
    table.Insert();
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->CellText(2, 2), "");
    // Insert on record 2 shows the new row at 2 and moves Maier down.
    EXPECT_EQ(grid->CellText(2, 3), "Maier");
    table.Cancel();
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->CellText(2, 2), "Maier");
    // Five rows remain: the title row, the three records and the posted Zach.
    EXPECT_EQ(grid->RowCount(), 5);
}

TEST_F(DBGridTest, FieldsShownHiddenOrRelabelledAtAnyTime)
{
    ASSERT_EQ(row(0), (QStringList{"SID", "Name", "GebDat", "Abgemeldet", "KID"}));
    const int nameWidth = grid->ColWidths(2);
    table.FieldByName("GebDat")->SetVisible(false);
    EXPECT_EQ(row(0), (QStringList{"SID", "Name", "Abgemeldet", "KID"}));
    table.FieldByName("Famname")->SetDisplayLabel("Familienname der Schülerin oder des Schülers");
    EXPECT_EQ(grid->CellText(2, 0), "Familienname der Schülerin oder des Schülers");
    // A longer title widens its column.
    EXPECT_GT(grid->ColWidths(2), nameWidth);
    table.FieldByName("Anmerkung")->SetVisible(true);
    // With GebDat hidden, the newly shown Anmerkung becomes column 5.
    EXPECT_EQ(grid->CellText(5, 0), "Anmerkung");

    // Columns defined by code stay, and take the new title's width.
    TColumn* name = grid->Columns().Add();
    name->SetFieldName("Famname");
    table.FieldByName("Famname")->SetDisplayLabel("Name");
    EXPECT_EQ(grid->ColCount(), 2);
    // With one defined column, ColCount is 2 counting column 0, and the width follows the shorter
    // title again.
    EXPECT_EQ(grid->ColWidths(1), nameWidth);
    table.FieldByName("Famname")->SetVisible(false);
    // Hiding the field leaves the defined column and its title.
    EXPECT_EQ(row(0), QStringList{"Name"});
}

TEST_F(DBGridTest, ReadOnlyGridAndColumnsOpenNoEditor)
{
    grid->SetReadOnly(true);
    click(2, 1);
    QTest::keyClicks(grid, "x");
    EXPECT_FALSE(grid->EditorMode());
    QTest::keyClick(grid, Qt::Key_Insert);
    // A read-only grid opens no editor and does not insert.
    EXPECT_EQ(table.State(), dsBrowse);

    grid->SetReadOnly(false);
    grid->Columns().Add()->SetFieldName("Famname");
    // Only the defined Famname column is made read-only, which is enough to keep the editor
    // closed.
    grid->Columns()[0]->SetReadOnly(true);
    grid->SetSelectedIndex(0);
    QTest::keyClicks(grid, "x");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(table.State(), dsBrowse);
}

}  // namespace
