// Class lists on the tab "Listen": new lists stored whole with their remark
// as typed, marks toggled by double click in the column of their field, the
// column dates in the two copies of Listinfo, the current column kept, and
// deleted lists gone whole or not at all; all of it again after a restart.

#include "ClassListFixture.h"
#include "StudentFixture.h"
#include "core/uFrmDatum.h"
#include "platform/ComCtrls.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "support/TestClock.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <sqlite3.h>

namespace {

// Packs each int into one raw byte (only its low eight bits survive the char cast), so a test can
// build Listinfo contents with values such as 0xC6, 0xFF or 0x00 that a string literal would treat
// as text.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// Runs SQL on the program's connection below the Jet layer (triggers).
void rawSql(const char* sql)
{
    // sqlite3_exec fills error only on failure, and the message is streamed only then. A failed
    // ASSERT here returns from this helper alone, so the calling test goes on running.
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(dmMain->ADOConn.Handle(), sql, nullptr, nullptr, &error), SQLITE_OK) << error;
}

// A double click on the cell of the grid column showing the field, in the
// current row.
void dblClickField(TDBGrid* grid, const QString& fieldName)
{
    // The loop has no break, so if two columns show the same field, the last one wins.
    int col = -1;
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns()[i]->FieldName() == fieldName)
            col = i + ((grid->Options() & dgIndicator) ? 1 : 0);
    ASSERT_GE(col, 0);
    // Takes the cell in the grid's current row, which GoToStudent moves through the list's cursor.
    const TRect r = grid->CellRect(col, grid->Row());
    // A cell without area cannot be hit by a click, so the helper stops there and names the field.
    ASSERT_FALSE(r.IsEmpty()) << fieldName.toStdString();
    // Three pixels in from the cell's top-left corner keeps the point inside the cell rather than
    // on its border.
    const QPointF p(r.Left + 3, r.Top + 3);
    QWidget* v = grid->viewport();
    // Press, release, double click, release is the sequence Qt delivers for a real double click. A
    // handler that reacts only to the double-click event still sees the ordinary clicks before it.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Buttons still held are none on a release and the left button otherwise, as a real mouse
        // reports them.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, p, v->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(v, &e);
    }
    // Lets posted work that the double click started (writing the mark, refreshing the row) finish
    // before the caller checks anything.
    ProcessPendingMessages();
}

}  // namespace

// The fixture's year has classes 5a and 5b. 5a gets three students and 5b one, and every test
// starts on the tab "Listen" of 5a. The student-order test shows the second number of each student
// deciding the order under sort 0.
class ClassListsTest : public StudentProgramTest {
protected:
    void SetUp() override
    {
        StudentProgramTest::SetUp();
        year = AddYear("2009/10", 1);
        k5a = AddKlasse(year, "5a");
        k5b = AddKlasse(year, "5b");
        AddStudent({1, 2, "Zach", "Zoe"}, k5a);
        AddStudent({2, 1, "Huber", "Anna"}, k5a);
        AddStudent({3, 3, "Maier", "Max", true}, k5a);
        AddStudent({4, 1, "Berger", "Bea"}, k5b);
        // Reload comes after the students are added, so the program reads them before the tab is
        // shown.
        Reload();
        ShowListen(k5a);
    }

    // Shows the main form at a fixed size and moves it to the students page. It sets the current
    // class before opening the tab, so the tab opens its data sets on that class.
    void ShowListen(int kid)
    {
        FrmMain->Show();
        FrmMain->resize(1100, 750);
        FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgSchueler);
        dmMain->SetAktKlGr(kid);
        ProcessPendingMessages();
        ShowTab(TFraSchueler::tabListen);
        // processEvents handles the layout and paint events of the shown tab, which dblClickField
        // needs before it asks the grid for cell rectangles.
        QApplication::processEvents();
    }

    // Stops and restarts the program on the same database. The restarted program is brought back
    // to the tab on class 5a, so everything read afterwards comes from storage alone.
    void Restart()
    {
        StopProgram();
        StartProgram();
        ShowListen(k5a);
    }

    // ProcessPendingMessages lets the handlers that store the column with the list and update
    // lbDate run before the test reads them.
    static void SetSpalte(int p)
    {
        FraSchueler->udFlag->SetValue(p);
        ProcessPendingMessages();
    }

    // Chooses the date in the date dialog behind "Datum..."; refusal: a part
    // of the message the date is expected to be refused with.
    void ChooseListDate(const QDate& date, const QString& refusal = QString())
    {
        // The form script is registered before the button is clicked. The refusal answer is
        // registered after it, matching the order in which the date dialog and then the message
        // appear.
        dialogs->OnForm("FrmDatum", [date](TForm& f) {
            auto& d = static_cast<TFrmDatum&>(f);
            d.SetDatum(QDateToDateTime(date));
            d.btnOK->click();
        });
        // With no refusal given, no message is expected. A message that does appear finds no
        // answer, which the tests check with dialogs->Done().
        if (!refusal.isEmpty())
            dialogs->Answer(refusal, mrOk);
        FraSchueler->btnListendatum->click();
        ProcessPendingMessages();
    }

    QByteArray Blob(const QString& column, int kennung)
    {
        // Reads the stored bytes as they are, with no decoding of the column, so both copies of
        // Listinfo can be compared byte for byte.
        return Value(QString("SELECT %1 FROM Listentext WHERE Kennung=%2").arg(column).arg(kennung)).toByteArray();
    }
    QString TypeOf(const QString& column, int kennung)
    {
        // SQLite's typeof tells a value stored as blob from one stored as text, which equal bytes
        // alone would not show.
        return Value(QString("SELECT typeof(%1) FROM Listentext WHERE Kennung=%2").arg(column).arg(kennung)).toString();
    }
    int Flag(const char* column, int sid, int kennung)
    {
        // Count returns the first column of the first row as an integer, so this reads the bit set
        // of one student's marks on one list.
        return Count(QString("SELECT %1 FROM Listen WHERE SID=%2 AND Kennung=%3").arg(column).arg(sid).arg(kennung));
    }
    // DisplayText gives the current row's field as the grid shows it, so letters such as "J" or
    // "U" are checked rather than stored bits.
    static QString Shown(const char* field) { return dmSchule->ADOquListen.FieldByName(field)->DisplayText(); }

    int year = 0, k5a = 0, k5b = 0;
};

// ---------------------------------------------------------------- new lists

TEST_F(ClassListsTest, ANewListHoldsEveryMemberUnmarkedWithTheRemarkAsTypedAndIsShown)
{
    // Fixes the current time so the list's date is predictable. Only the date part, 3.11.2009, is
    // expected in Datum.
    TestClock clock(QDateTime(QDate(2009, 11, 3), QTime(10, 15)));
    // The remark has quotes, a semicolon, SQL text and a line break. The list must store it
    // literally, with no statement cut short or run.
    const int k = NeueListe(*dialogs, nlHausuebung, "Peter's \"Liste\"; DROP TABLE Listen\nzweite Zeile");
    ASSERT_GE(k, 1);
    // The typed "\n" is expected back as "\r\n" in storage.
    EXPECT_EQ(Value(QString("SELECT Anmerkung FROM Listentext WHERE Kennung=%1").arg(k)).toString(),
              "Peter's \"Liste\"; DROP TABLE Listen\r\nzweite Zeile");
    // A new list starts in column 0, whose byte above the kind is zero, so the whole Flag equals
    // the kind: dialog index 1 plus 1.
    EXPECT_EQ(Count(QString("SELECT Flag FROM Listentext WHERE Kennung=%1").arg(k)), ltHausaufgabe);
    EXPECT_EQ(Count(QString("SELECT KGID FROM Listentext WHERE Kennung=%1").arg(k)), k5a);
    EXPECT_EQ(Count(QString("SELECT JID FROM Listentext WHERE Kennung=%1").arg(k)), year);
    EXPECT_EQ(Value(QString("SELECT Datum FROM Listentext WHERE Kennung=%1").arg(k)).toDouble(),
              QDateToDateTime(QDate(2009, 11, 3)));
    // Inserts carry their time, as every other write does.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listentext WHERE Modified IS NULL")), 0);
    // One unmarked row per student of 5a, all three, each with its modification time.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listen WHERE Kennung=%1 AND FlagA=0 AND FlagB=0 AND Modified "
                            "IS NOT NULL")
                        .arg(k)),
              3);

    TADOTable& lists = dmSchule->ADOListentext;
    // The list's Text field shows only the remark's first line.
    EXPECT_EQ(lists.FieldByName("Text")->AsString(), "Peter's \"Liste\"; DROP TABLE Listen");
    EXPECT_EQ(lists.FieldByName("KG")->AsString(), "5a");
    EXPECT_EQ(lists.FieldByName("Art")->AsString(), "HA");
    EXPECT_EQ(FraSchueler->dbtInfoMarke->text(), "Marke A: HA erledigt, Marke B: Teilweise/Fehlt");
    EXPECT_EQ(ListNames().size(), 3);
    // A new list's column 0 has no date, shown as the placeholder.
    EXPECT_EQ(FraSchueler->lbDate->text(), "* * *");
}

TEST_F(ClassListsTest, TheDialogRefusesNoClassKeepsOpenAndAnEmptyRemarkIsStoredAsOhneAnm)
{
    // The first script clears the class and presses OK. The second runs on the dialog that stays
    // open after the refusal, so both must be registered before the click.
    dialogs->OnForm("FrmNeueListe", [](TForm& f) {
        auto& d = static_cast<TFrmNeueListe&>(f);
        d.cbKlGr->setCurrentIndex(-1);
        d.btnOK->click();
    });
    dialogs->Answer("Ungültige oder fehlende Daten", mrOk);
    dialogs->OnForm("FrmNeueListe", [this](TForm& f) {
        auto& d = static_cast<TFrmNeueListe&>(f);
        d.cbKlGr->setCurrentIndex(d.cbKlGr->findData(k5b));
        d.rgTyp->SetItemIndex(nlSonstige);
        d.btnOK->click();
    });
    FraSchueler->btnNeueListe->click();
    // Class 5b has one student, so one header and one row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Listentext"), 1);
    EXPECT_EQ(Value("SELECT Anmerkung FROM Listentext").toString(), "ohne Anm.");
    EXPECT_EQ(Count("SELECT KGID FROM Listentext"), k5b);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Listen"), 1);
    // The list belongs to another class than the one shown.
    EXPECT_TRUE(dmSchule->ADOListentext.IsEmpty());
}

TEST_F(ClassListsTest, ANewListThatCannotBeStoredWhollyLeavesNothingAndSaysSo)
{
    // Every insert into Listen fails. The header row written before it must disappear too, so
    // nothing of the list is left.
    rawSql("CREATE TRIGGER noRows BEFORE INSERT ON Listen BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    ScriptNeueListe(*dialogs, nlFehltage, "Anwesenheit");
    dialogs->Answer("Die Listendaten konnten nicht gespeichert werden.", mrOk);
    FraSchueler->btnNeueListe->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Listentext"), 0);
    EXPECT_TRUE(dmSchule->ADOListentext.IsEmpty());
}

TEST_F(ClassListsTest, CancelStoresNothing)
{
    dialogs->OnForm("FrmNeueListe", [](TForm& f) {
        auto& d = static_cast<TFrmNeueListe&>(f);
        d.edAnm->setPlainText("egal");
        d.btnCancel->click();
    });
    FraSchueler->btnNeueListe->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Listentext"), 0);
}

// ---------------------------------------------------------------- deleting

TEST_F(ClassListsTest, DeletingAsksAndTakesTheListWithItsRowsOnlyOnYes)
{
    const int keep = NeueListe(*dialogs, nlFehltage, "bleibt");
    const int gone = NeueListe(*dialogs, nlFehltage, "geht");
    // Refusing the question leaves both lists. The later Locate makes sure the Yes deletes the one
    // named gone.
    dialogs->Answer("Aktuelle Liste und alle Eintragungen löschen?", mrNo);
    FraSchueler->btnDelListe->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Listentext"), 2);

    ASSERT_TRUE(dmSchule->ADOListentext.Locate("Kennung", gone));
    dialogs->Answer("Aktuelle Liste und alle Eintragungen löschen?", mrYes);
    FraSchueler->btnDelListe->click();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listentext WHERE Kennung=%1").arg(gone)), 0);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listen WHERE Kennung=%1").arg(gone)), 0);
    // The other list keeps all three rows, so the delete is limited to the current list's Kennung.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listen WHERE Kennung=%1").arg(keep)), 3);
    EXPECT_EQ(dmSchule->ADOListentext.RecordCount(), 1);
    EXPECT_EQ(ListNames().size(), 3);
}

TEST_F(ClassListsTest, TheListThatIsCurrentAfterADeleteShowsItsColumnDateAtOnce)
{
    const int keep = NeueListe(*dialogs, nlFehltage, "bleibt");
    // Column 2 of the first list is dated before the second list is made. The second list starts
    // in column 0, with no date.
    SetSpalte(2);
    ChooseListDate(QDate(2009, 9, 14));
    NeueListe(*dialogs, nlFehltage, "geht");
    EXPECT_EQ(FraSchueler->lbDate->text(), "* * *");
    dialogs->Answer("Aktuelle Liste und alle Eintragungen löschen?", mrYes);
    FraSchueler->btnDelListe->click();
    ProcessPendingMessages();
    ASSERT_EQ(dmSchule->ADOListentext.FieldByName("Kennung")->AsInteger(), keep);
    // After the delete, the remaining list brings back its own stored column, 2, and the label
    // shows that column's date without another step.
    EXPECT_EQ(FraSchueler->udFlag->Value(), 2);
    EXPECT_EQ(FraSchueler->lbDate->text(), "14.9.2009");
    EXPECT_EQ(dmSchule->ListeDaten[2], *DateToListWord(QDateToDateTime(QDate(2009, 9, 14))));
}

TEST_F(ClassListsTest, ADeleteThatFailsHalfWayKeepsTheListWhole)
{
    const int k = NeueListe(*dialogs, nlFehltage, "Liste");
    // The header can no longer be deleted. Whatever part of the delete runs before that failure,
    // rows and header must end as they were.
    rawSql("CREATE TRIGGER keepHeader BEFORE DELETE ON Listentext BEGIN SELECT RAISE(ABORT, 'locked'); END");
    dialogs->Answer("Aktuelle Liste und alle Eintragungen löschen?", mrYes);
    dialogs->Answer("Fehler beim Löschen der Liste.", mrOk);
    FraSchueler->btnDelListe->click();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listen WHERE Kennung=%1").arg(k)), 3);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listentext WHERE Kennung=%1").arg(k)), 1);
    EXPECT_EQ(ListNames().size(), 3);
}

// ---------------------------------------------------------------- marks

TEST_F(ClassListsTest, ADoubleClickOnAMarkColumnTogglesThatMarkAndClearingAClearsB)
{
    const int k = NeueListe(*dialogs, nlFehltage, "Anwesenheit");
    // Column 3 of a list is bit 1 << 3 = 8 in FlagA and FlagB.
    SetSpalte(3);
    GoToStudent(2);
    dblClickField(FraSchueler->dbgListen, "MarkeA");
    EXPECT_EQ(Flag("FlagA", 2, k), 1 << 3);
    EXPECT_EQ(Shown("MarkeA"), "J");
    EXPECT_EQ(Shown("SummeA"), "1");
    // With A set and B clear, Info shows the clear letter of a Fehltage list.
    EXPECT_EQ(Shown("Info"), "U");

    dblClickField(FraSchueler->dbgListen, "Info");
    EXPECT_EQ(Flag("FlagB", 2, k), 1 << 3);
    EXPECT_EQ(Shown("Info"), "E");
    EXPECT_EQ(Shown("SummeB"), "1");

    // Taking away A also clears B in the same column: both flags go back to 0.
    dblClickField(FraSchueler->dbgListen, "MarkeA");
    EXPECT_EQ(Flag("FlagA", 2, k), 0);
    EXPECT_EQ(Flag("FlagB", 2, k), 0);
    EXPECT_EQ(Shown("MarkeA"), "N");
    EXPECT_EQ(Shown("Info"), "");
    EXPECT_GT(Value(QString("SELECT Modified FROM Listen WHERE SID=2 AND Kennung=%1").arg(k)).toDouble(), 0);

    // Mark B without mark A is kept but not shown.
    dblClickField(FraSchueler->dbgListen, "Info");
    EXPECT_EQ(Flag("FlagB", 2, k), 1 << 3);
    EXPECT_EQ(Shown("Info"), "");
    // Other columns do nothing.
    dblClickField(FraSchueler->dbgListen, "Gesname");
    dblClickField(FraSchueler->dbgListen, "SummeA");
    EXPECT_EQ(Flag("FlagA", 2, k), 0);
}

TEST_F(ClassListsTest, AHiddenColumnDoesNotMakeADoubleClickToggleAnotherMark)
{
    const int k = NeueListe(*dialogs, nlFehltage, "Anwesenheit");
    GoToStudent(1);
    // Hiding columns shifts the visible positions. The double click must reach the field under the
    // cell, not the field that had that position. A new list's column 0 is bit 1.
    FraSchueler->dbgListen->Columns()[1]->SetVisible(false);
    FraSchueler->dbgListen->Columns()[3]->SetVisible(false);
    QApplication::processEvents();
    dblClickField(FraSchueler->dbgListen, "Info");
    EXPECT_EQ(Flag("FlagA", 1, k), 0);
    EXPECT_EQ(Flag("FlagB", 1, k), 1);
    dblClickField(FraSchueler->dbgListen, "MarkeA");
    EXPECT_EQ(Flag("FlagA", 1, k), 1);
    EXPECT_EQ(Flag("FlagB", 1, k), 1);
}

TEST_F(ClassListsTest, MarkBLettersFollowTheListsKindAndOtherKindsAreGeneral)
{
    struct Case {
        int typ;
        const char* art;
        const char* set;
        const char* clear;
    };
    // Each case gives the kind, the expected Art text and the Info letters for B set and B clear.
    // The remark is the Art text, used only as a label.
    for (const Case& c :
         {Case{nlFehltage, "AN", "E", "U"}, Case{nlHausuebung, "HA", "T", "F"}, Case{nlSonstige, "*", "+", "-"}}) {
        SCOPED_TRACE(c.art);
        NeueListe(*dialogs, c.typ, c.art);
        EXPECT_EQ(dmSchule->ADOListentext.FieldByName("Art")->AsString(), c.art);
        GoToStudent(3);
        // As the later expectations show, false toggles mark A, giving the clear letter, and true
        // toggles mark B, giving the set letter.
        dmSchule->ToggleMarke(false);
        EXPECT_EQ(Shown("Info"), c.clear);
        dmSchule->ToggleMarke(true);
        EXPECT_EQ(Shown("Info"), c.set);
    }
    // MarkeBText alone gives the general letters, here "+" for B set.
    EXPECT_EQ(MarkeBText(0, true), "+");
    EXPECT_EQ(MarkeBText(0x4000'0207, false), "-");
}

TEST_F(ClassListsTest, TheListFollowsTheChosenStudentOrder)
{
    NeueListe(*dialogs, nlFehltage, "Liste");
    // Sort 1 orders by name: Huber, Maier, Zach. Sort 0 follows the second number given to each
    // student: Huber 1, Zach 2, Maier 3.
    dmMain->SetSchuelerSort(1);
    ProcessPendingMessages();
    EXPECT_EQ(ListNames(), (QStringList{"Huber Anna", "Maier Max", "Zach Zoe"}));
    dmMain->SetSchuelerSort(0);
    ProcessPendingMessages();
    EXPECT_EQ(ListNames(), (QStringList{"Huber Anna", "Zach Zoe", "Maier Max"}));
}

// ---------------------------------------------------------------- columns and dates

TEST(ListDates, WordsAreReadFromBytesFourNAndFourNPlusTwo)
{
    // Empty data gives all words zero.
    EXPECT_EQ(ListinfoToWords(QByteArray()), TListenDaten{});
    // Word n is byte 4n as high byte and byte 4n+2 as low byte. Bytes 0 and 2 give 0xC665, and
    // bytes 4 and 6 give 0x2020. For word 2, byte 8 is 0x08 and byte 10 is missing, giving 0x0800.
    const TListenDaten w = ListinfoToWords(bytes({0xC6, 0x11, 0x65, 0x22, 0x20, 0, 0x20, 0, 0x08}));
    EXPECT_EQ(w[0], 0xC665);
    EXPECT_EQ(w[1], 0x2020);
    EXPECT_EQ(w[2], 0x0800);  // the missing low byte is 0
    EXPECT_EQ(w[3], 0);
    // Only the first 128 bytes count.
    QByteArray longer(200, '\x01');
    // Word 31 takes bytes 124 and 126, the last pair inside 128 bytes. Both are 0x01, giving
    // 0x0101.
    EXPECT_EQ(ListinfoToWords(longer)[31], 0x0101);
}

TEST(ListDates, DatesBecomeWordsAndTextsWithinTheYearsAWordHolds)
{
    struct Case {
        QDate date;
        std::optional<uint16_t> word;
        const char* text;
    };
    // Each case pairs a date with its word and text. The first and last day that a word holds
    // bound the range, and a day outside it gives no word at all.
    for (const Case& c : {Case{QDate(2005, 12, 24), 0xC665, "24.12.2005"}, Case{QDate(1904, 1, 1), 0x0880, "1.1.1904"},
                          Case{QDate(2031, 12, 31), 0xFE7F, "31.12.2031"}, Case{QDate(1903, 12, 31), std::nullopt, ""},
                          Case{QDate(2032, 1, 1), std::nullopt, ""}}) {
        SCOPED_TRACE(c.date.toString().toStdString());
        const std::optional<uint16_t> word = DateToListWord(QDateToDateTime(c.date));
        EXPECT_EQ(word, c.word);
        if (word) {
            EXPECT_EQ(ListWordText(*word), c.text);
        }
    }
    EXPECT_EQ(ListWordText(0), "* * *");
    // Zero and the blank pair 0x2020 both mean no date.
    EXPECT_EQ(ListWordText(0x2020), "* * *");
    // A word that is no valid date is still formatted as stored rather than replaced by the
    // placeholder.
    EXPECT_EQ(ListWordText(0x0001), "0.0.1905");  // shown as stored
}

TEST(ListDates, SettingAWordExtendsTheValueAndKeepsTheOtherBytes)
{
    // Eight bytes hold words 0 and 1.
    const QByteArray two = bytes({0xC6, 0x11, 0x65, 0x22, 0x08, 0x33, 0x80, 0x44});
    const QByteArray five = ListinfoWithWord(two, 5, 0xC665);
    // Setting word 5 grows the value to 4 * 5 + 4 = 24 bytes, so the low byte at 22 is inside it.
    // The eight bytes given stay in front.
    ASSERT_EQ(five.size(), 24);
    EXPECT_EQ(five.left(8), two);
    const TListenDaten w = ListinfoToWords(five);
    EXPECT_EQ(w[5], 0xC665);
    for (int n : {2, 3, 4})
        EXPECT_TRUE(ListWordEmpty(w[n])) << n;
    // Word 0 set to 0x0880 changes byte 0 to 0x08 and byte 2 to 0x80. mid(1) leaves byte 0 out of
    // this comparison and checks that every other byte but byte 2 is kept.
    EXPECT_EQ(ListinfoWithWord(five, 0, 0x0880).mid(1), five.mid(1).replace(1, 1, "\x80"));
}

TEST_F(ClassListsTest, AChosenDateGoesIntoBothCopiesAsTheSameBytesAndIsShown)
{
    const int k = NeueListe(*dialogs, nlFehltage, "Liste");
    SetSpalte(5);
    // Column 5 puts the word's high byte at 4 * 5 = 20 and its low byte at 22.
    ChooseListDate(QDate(2005, 12, 24));
    EXPECT_EQ(FraSchueler->lbDate->text(), "24.12.2005");
    const QByteArray listinfo = Blob("Listinfo", k);
    ASSERT_EQ(listinfo.size(), 24);
    EXPECT_EQ(static_cast<uint8_t>(listinfo[20]), 0xC6);
    EXPECT_EQ(static_cast<uint8_t>(listinfo[22]), 0x65);
    EXPECT_EQ(Blob("Listinfo2", k), listinfo);
    // Both copies must be stored as blobs, not as text holding the same bytes.
    EXPECT_EQ(TypeOf("Listinfo", k), "blob");
    EXPECT_EQ(TypeOf("Listinfo2", k), "blob");
    EXPECT_EQ(FraSchueler->udFlag->Value(), 5);
    SetSpalte(4);
    // Column 4 has no date, so the label falls back to the placeholder.
    EXPECT_EQ(FraSchueler->lbDate->text(), "* * *");
}

TEST_F(ClassListsTest, ADateOutsideTheYearsAWordHoldsIsRefusedAndNothingIsStored)
{
    const int k = NeueListe(*dialogs, nlFehltage, "Liste");
    ChooseListDate(QDate(2005, 12, 24));
    const QByteArray before = Blob("Listinfo", k);
    for (const QDate& date : {QDate(2032, 1, 1), QDate(1900, 5, 5)})
        ChooseListDate(date, "1904 bis 2031");
    EXPECT_EQ(Blob("Listinfo", k), before);
    EXPECT_EQ(Blob("Listinfo2", k), before);
    // The earlier date of column 0 is still shown.
    EXPECT_EQ(FraSchueler->lbDate->text(), "24.12.2005");
}

TEST_F(ClassListsTest, TheDateDialogStartsAtTheShownDateOrToday)
{
    TestClock clock(QDateTime(QDate(2009, 11, 3), QTime(10, 15)));
    NeueListe(*dialogs, nlFehltage, "Liste");
    QDate offered;
    // Records the date the dialog offers, then answers with 14.9.2009. The same script is
    // registered once per opening.
    auto look = [&offered](TForm& f) {
        auto& d = static_cast<TFrmDatum&>(f);
        offered = DateTimeToQDate(d.Datum());
        d.SetDatum(QDateToDateTime(QDate(2009, 9, 14)));
        d.btnOK->click();
    };
    dialogs->OnForm("FrmDatum", look);
    FraSchueler->btnListendatum->click();
    // Without a date in the column, the dialog offers the clock's day.
    EXPECT_EQ(offered, QDate(2009, 11, 3));
    // The double click on the date opens the dialog as the button does.
    dialogs->OnForm("FrmDatum", look);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(FraSchueler->lbDate, &dbl);
    // The second opening offers the date the label now shows.
    EXPECT_EQ(offered, QDate(2009, 9, 14));
    EXPECT_EQ(FraSchueler->lbDate->text(), "14.9.2009");
}

TEST_F(ClassListsTest, DatesWrittenByTheHandheldSideAsTextOrBytesAreReadFromTheMemoCopy)
{
    const int k = NeueListe(*dialogs, nlFehltage, "Liste");
    // Bytes that are no UTF-8, a blank pair for no date, a zero byte.
    const QByteArray fromHandheld = bytes({0xC6, 0x00, 0x65, 0x00, 0x20, 0x20, 0x20, 0x20, 0x08, 0xFF, 0x80, 0x00});
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText("UPDATE Listentext SET Listinfo2=:B WHERE Kennung=:K");
    q.Parameters.ParamByName("B")->Value = fromHandheld;
    q.Parameters.ParamByName("K")->Value = k;
    q.ExecSQL();
    // Leaving the tab closes the list data sets and showing it again reopens them, so the memo
    // copy written from outside is read anew.
    ShowTab(TFraSchueler::tabStamm);
    ShowListen(k5a);
    // After the reopening, Listinfo holds exactly the memo copy's bytes.
    EXPECT_EQ(Blob("Listinfo", k), fromHandheld);
    EXPECT_EQ(FraSchueler->lbDate->text(), "24.12.2005");
    SetSpalte(1);
    EXPECT_EQ(FraSchueler->lbDate->text(), "* * *");
    SetSpalte(2);
    EXPECT_EQ(FraSchueler->lbDate->text(), "1.1.1904");

    // A date set here keeps the handheld's other bytes in both copies.
    SetSpalte(1);
    // Column 1 is word 1, so only bytes 4 and 6 change, to the high and low byte of the new word.
    ChooseListDate(QDate(2009, 9, 14));
    QByteArray expected = fromHandheld;
    const uint16_t word = *DateToListWord(QDateToDateTime(QDate(2009, 9, 14)));
    expected[4] = static_cast<char>(word >> 8);
    expected[6] = static_cast<char>(word & 0xFF);
    EXPECT_EQ(Blob("Listinfo", k), expected);
    EXPECT_EQ(Blob("Listinfo2", k), expected);
}

TEST_F(ClassListsTest, EachListKeepsItsOwnCurrentColumnStoredWhenChosen)
{
    const int a = NeueListe(*dialogs, nlFehltage, "A");
    SetSpalte(7);
    // Flag keeps the current column in bits 8 to 15 and the kind in the low byte. The column is
    // stored as soon as it is chosen.
    EXPECT_EQ((Count(QString("SELECT Flag FROM Listentext WHERE Kennung=%1").arg(a)) >> 8) & 0xFF, 7);
    EXPECT_EQ(Count(QString("SELECT Flag FROM Listentext WHERE Kennung=%1").arg(a)) & 0xFF, ltAnwesenheit);
    const int b = NeueListe(*dialogs, nlHausuebung, "B");
    // A new list starts in column 0 and does not take over the other list's column.
    EXPECT_EQ(FraSchueler->udFlag->Value(), 0);
    SetSpalte(2);
    ASSERT_TRUE(dmSchule->ADOListentext.Locate("Kennung", a));
    EXPECT_EQ(FraSchueler->udFlag->Value(), 7);
    ASSERT_TRUE(dmSchule->ADOListentext.Locate("Kennung", b));
    EXPECT_EQ(FraSchueler->udFlag->Value(), 2);
    // The column cannot go past the last one the tab offers.
    SetSpalte(40);
    // Values past the last column are held at kListeSpalteMax.
    EXPECT_EQ(FraSchueler->udFlag->Value(), kListeSpalteMax);
}

TEST_F(ClassListsTest, MarksDatesAndTheCurrentColumnAreAsLeftAfterARestart)
{
    const int k = NeueListe(*dialogs, nlFehltage, "Montag");
    NeueListe(*dialogs, nlHausuebung, "andere");
    ASSERT_TRUE(dmSchule->ADOListentext.Locate("Kennung", k));
    // Columns 0, 4 and 9 get the dates 14, 18 and 23 September. Student 3 gets mark A in each of
    // them and mark B only in column 4.
    for (int p : {0, 4, 9}) {
        SetSpalte(p);
        ChooseListDate(QDate(2009, 9, 14 + p));
        GoToStudent(3);
        dmSchule->ToggleMarke(false);
        if (p == 4)
            dmSchule->ToggleMarke(true);
    }
    // Column 4 is chosen last, so it is the one the restart must bring back.
    SetSpalte(4);
    Restart();
    ASSERT_TRUE(dmSchule->ADOListentext.Locate("Kennung", k));
    EXPECT_EQ(FraSchueler->udFlag->Value(), 4);
    EXPECT_EQ(FraSchueler->lbDate->text(), "18.9.2009");
    GoToStudent(3);
    EXPECT_EQ(Shown("MarkeA"), "J");
    EXPECT_EQ(Shown("Info"), "E");
    // SummeA counts student 3's marks A over all columns: three.
    EXPECT_EQ(Shown("SummeA"), "3");
    SetSpalte(9);
    EXPECT_EQ(FraSchueler->lbDate->text(), "23.9.2009");
    EXPECT_EQ(Shown("Info"), "U");
    // Bits 0, 4 and 9 are the three columns marked.
    EXPECT_EQ(Flag("FlagA", 3, k), 1 | 1 << 4 | 1 << 9);
    EXPECT_EQ(Flag("FlagB", 3, k), 1 << 4);
}

// ---------------------------------------------------------------- two copies on one file

namespace {
// The message every write in these tests is expected to be refused with when the other copy
// changed or removed what this copy shows.
const QString kGeaendert = "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.";
}

// Another copy of the program on the same database file.
class ClassListsOtherUserTest : public ClassListsTest {
protected:
    void SetUp() override
    {
        ClassListsTest::SetUp();
        // The second connection opens the file the program uses, after the base setup has written
        // the year, classes and students.
        other.SetConnectionString(dmMain->ADOConn.ConnectionString());
        other.Open();
    }
    void TearDown() override
    {
        // The second connection is closed before the program is stopped.
        other.Close();
        ClassListsTest::TearDown();
    }
    TADOConnection other;
};

// This copy shows student 2 unmarked in column 3; the other copy then
// changes the row, and this copy double-clicks a mark of column 3.
TEST_F(ClassListsOtherUserTest, AMarkIsWrittenAsItsOwnBitAndRefusedWhereTheOtherCopyChangedThatColumn)
{
    const int k = NeueListe(*dialogs, nlFehltage, "Anwesenheit");
    SetSpalte(3);
    const QString row = QString(" WHERE SID=2 AND Kennung=%1").arg(k);
    struct Case {
        const char* what;
        const char* other;  // the other copy's statement, before the row condition
        const char* field;  // the mark this copy toggles
        bool refused;
        int flagA, flagB;    // stored afterwards
        const char* markeA;  // shown afterwards
        const char* info;
    };
    // Each case gives what the other copy writes, the mark toggled here, whether the write is
    // refused, and the stored and shown values afterwards. When it is not refused, only bit 8
    // changes in the stored values.
    const Case cases[] = {
        {"A in Spalte 4", "UPDATE Listen SET FlagA=16", "MarkeA", false, 8 | 16, 0, "J", "U"},
        {"A und B in Spalte 4", "UPDATE Listen SET FlagA=16, FlagB=16", "MarkeA", false, 8 | 16, 16, "J", "U"},
        {"B in Spalte 4", "UPDATE Listen SET FlagA=24, FlagB=16", "Info", false, 24, 8 | 16, "J", "E"},
        {"A und B in Spalte 3", "UPDATE Listen SET FlagA=8, FlagB=8", "MarkeA", true, 8, 8, "J", "E"},
        {"B in Spalte 3", "UPDATE Listen SET FlagB=8", "Info", true, 8, 8, "J", "E"},
        {"A in Spalte 3 aufgehoben", "UPDATE Listen SET FlagA=0", "Info", true, 0, 0, "N", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the list before each case: student 2 unmarked, every other student with A in
        // column 3, no B.
        other.Execute("UPDATE Listen SET FlagA=IIf(SID=2, 0, 8), FlagB=0");
        // Toggling B needs A set on student 2 first, so B can be seen in Info.
        if (QString(c.field) == "Info")
            other.Execute("UPDATE Listen SET FlagA=8" + row);
        // Refresh makes this copy show the reset row before the other copy changes it.
        dmSchule->ADOquListen.Refresh();
        GoToStudent(2);
        other.Execute(c.other + row);
        if (c.refused)
            dialogs->Answer(kGeaendert, mrOk);
        // Example: the other copy stored FlagA=24 and FlagB=16, and B of column 3 is toggled here.
        // FlagB becomes 8 | 16, so the other copy's bit in column 4 stays.
        dblClickField(FraSchueler->dbgListen, c.field);
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(Flag("FlagA", 2, k), c.flagA);
        EXPECT_EQ(Flag("FlagB", 2, k), c.flagB);
        GoToStudent(2);
        // After a refusal, the row shows the other copy's values, not this copy's old ones.
        EXPECT_EQ(Shown("MarkeA"), c.markeA);
        EXPECT_EQ(Shown("Info"), c.info);
        // The other students' marks are left as they were.
        EXPECT_EQ(Flag("FlagA", 1, k), 8);
    }
}

// This copy shows the list in column 2 without a date; the other copy then
// dates a column, and this copy dates column 2 with 14.9.2009.
TEST_F(ClassListsOtherUserTest, ADateIsWrittenIntoItsOwnColumnAndRefusedWhereTheOtherCopyDatedThatColumn)
{
    // ours is the date set here in column 2, theirs the date the other copy writes.
    const uint16_t ours = *DateToListWord(QDateToDateTime(QDate(2009, 9, 14)));
    const uint16_t theirs = *DateToListWord(QDateToDateTime(QDate(2009, 9, 21)));
    struct Case {
        const char* what;
        int column;       // dated by the other copy
        // The handheld case writes only the memo copy, Listinfo2, and leaves Listinfo as it was.
        bool bothCopies;  // the other copy writes both copies, the handheld side the memo alone
        bool refused;
        const char* shown;  // column 2 afterwards
    };
    for (const Case& c : {Case{"Programm, Spalte 5", 5, true, false, "14.9.2009"},
                          Case{"Handheld, Spalte 7", 7, false, false, "14.9.2009"},
                          Case{"Programm, Spalte 2", 2, true, true, "21.9.2009"},
                          Case{"Handheld, Spalte 2", 2, false, true, "21.9.2009"}}) {
        SCOPED_TRACE(c.what);
        const int k = NeueListe(*dialogs, nlFehltage, c.what);
        SetSpalte(2);
        TADOQuery q(&other);
        q.SQL.SetText(c.bothCopies ? "UPDATE Listentext SET Listinfo=:B, Listinfo2=:B WHERE Kennung=:K"
                                   : "UPDATE Listentext SET Listinfo2=:B WHERE Kennung=:K");
        // A word set on empty data gives a value long enough for that column, with every other
        // word empty.
        q.Parameters.ParamByName("B")->Value = ListinfoWithWord(QByteArray(), c.column, theirs);
        q.Parameters.ParamByName("K")->Value = k;
        q.ExecSQL();
        ChooseListDate(QDate(2009, 9, 14), c.refused ? kGeaendert : QString());
        EXPECT_TRUE(dialogs->Done());
        const TListenDaten stored = ListinfoToWords(Blob("Listinfo2", k));
        EXPECT_EQ(stored[c.column], theirs);
        if (!c.refused) {
            EXPECT_EQ(stored[2], ours);
        }
        // The copies must end equal, whether or not this copy's date was stored.
        EXPECT_EQ(Blob("Listinfo", k), Blob("Listinfo2", k));
        EXPECT_EQ(FraSchueler->udFlag->Value(), 2);
        // A refused date leaves column 2 showing the other copy's date.
        EXPECT_EQ(FraSchueler->lbDate->text(), c.shown);
        SetSpalte(c.column);
        EXPECT_EQ(FraSchueler->lbDate->text(), "21.9.2009");
    }
}

TEST_F(ClassListsOtherUserTest, ADateForAListTheOtherCopyDeletedIsRefusedAndStoresNothing)
{
    const int keep = NeueListe(*dialogs, nlFehltage, "bleibt");
    const int gone = NeueListe(*dialogs, nlFehltage, "geht");
    // The current list is gone, the one made last, and it is deleted below this copy.
    other.Execute(QString("DELETE FROM Listentext WHERE Kennung=%1").arg(gone));
    ChooseListDate(QDate(2009, 9, 14), kGeaendert);
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Listentext"), 1);
    // The refusal must not move the date to the remaining list.
    EXPECT_TRUE(Blob("Listinfo2", keep).isEmpty());
    EXPECT_EQ(dmSchule->ADOListentext.FieldByName("Kennung")->AsInteger(), keep);
    EXPECT_EQ(FraSchueler->lbDate->text(), "* * *");
}

TEST_F(ClassListsOtherUserTest, AMarkOfARowTheOtherCopyDeletedIsRefusedAndNotWrittenAgain)
{
    const int k = NeueListe(*dialogs, nlFehltage, "Anwesenheit");
    GoToStudent(2);
    // The row of student 2 is removed by the other copy while this copy still shows it.
    other.Execute(QString("DELETE FROM Listen WHERE SID=2 AND Kennung=%1").arg(k));
    dialogs->Answer(kGeaendert, mrOk);
    dblClickField(FraSchueler->dbgListen, "MarkeA");
    EXPECT_TRUE(dialogs->Done());
    // Two rows are left, so the refused mark wrote no new row.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listen WHERE Kennung=%1").arg(k)), 2);
    EXPECT_EQ(ListNames().size(), 2);
    EXPECT_FALSE(dmSchule->ADOquListen.Locate("SID", 2));
}

TEST_F(ClassListsTest, TheListDataSetsAreOpenOnlyOnTheirTab)
{
    NeueListe(*dialogs, nlFehltage, "Liste");
    EXPECT_TRUE(dmSchule->ADOquListen.Active());
    ShowTab(TFraSchueler::tabGruppen);
    // Off their tab, both list data sets are closed and no list can be made.
    EXPECT_FALSE(dmSchule->ADOListentext.Active());
    EXPECT_FALSE(dmSchule->ADOquListen.Active());
    EXPECT_FALSE(FraSchueler->btnNeueListe->isEnabled());
    ShowTab(TFraSchueler::tabListen);
    EXPECT_EQ(ListNames().size(), 3);
    EXPECT_TRUE(FraSchueler->btnNeueListe->isEnabled());
}

TEST_F(ClassListsOtherUserTest, AListIsNotDeletedWhenTheOtherCopyChangedItOrItsMarksAfterThisOneShowedThem)
{
    struct Case {
        const char* what;
        const char* change;  // %1 is the list
    };
    for (const Case& c :
         {Case{"Marke gesetzt", "UPDATE Listen SET FlagA=4 WHERE SID=3 AND Kennung=%1"},
          Case{"Schüler entfernt", "DELETE FROM Listen WHERE SID=3 AND Kennung=%1"},
          Case{"Schüler aufgenommen", "INSERT INTO Listen (SID, Kennung, FlagA, FlagB) VALUES (4, %1, 0, 0)"},
          Case{"umbenannt", "UPDATE Listentext SET Anmerkung='Anwesenheit 5a' WHERE Kennung=%1"},
          Case{"datiert", "UPDATE Listentext SET Listinfo2='xxxx' WHERE Kennung=%1"}}) {
        SCOPED_TRACE(c.what);
        const int k = NeueListe(*dialogs, nlFehltage, "Anwesenheit");
        other.Execute(QString(c.change).arg(k));
        const int stored = Count(QString("SELECT COUNT(*) FROM Listen WHERE Kennung=%1").arg(k));
        // Answer returns the dialog script, so the question and the refusal are queued in the
        // order they appear.
        dialogs->Answer("Aktuelle Liste und alle Eintragungen löschen?", mrYes).Answer(kGeaendert, mrOk);
        FraSchueler->btnDelListe->click();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listentext WHERE Kennung=%1").arg(k)), 1);
        // stored is read after the other copy's change, so adding or removing a student is
        // counted.
        EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listen WHERE Kennung=%1").arg(k)), stored);
        // The list stays current, as the other copy left it.
        EXPECT_EQ(dmSchule->ADOListentext.FieldByName("Kennung")->AsInteger(), k);
        // The grid is expected to show what the other copy left, for example four rows after a
        // student is added.
        EXPECT_EQ(ListNames().size(), stored);
    }
}

// What this copy wrote itself and the other copy's choice of its current
// column do not keep a list from being deleted.
TEST_F(ClassListsOtherUserTest, AListIsDeletedWhenOnlyThisCopyMarkedAndDatedItSinceItWasShown)
{
    const int keep = NeueListe(*dialogs, nlFehltage, "bleibt");
    const int k = NeueListe(*dialogs, nlFehltage, "geht");
    SetSpalte(3);
    ChooseListDate(QDate(2009, 9, 14));
    GoToStudent(2);
    dblClickField(FraSchueler->dbgListen, "MarkeA");
    dblClickField(FraSchueler->dbgListen, "Info");
    // The other copy changes only the list that stays: every row gets mark A in column 0.
    other.Execute(QString("UPDATE Listen SET FlagA=1 WHERE Kennung=%1").arg(keep));
    // The other copy chooses column 7 for the list to be deleted and keeps its kind. That choice
    // alone does not block the delete.
    other.Execute(QString("UPDATE Listentext SET Flag=%1 WHERE Kennung=%2").arg(ltAnwesenheit | 7 << 8).arg(k));
    dialogs->Answer("Aktuelle Liste und alle Eintragungen löschen?", mrYes);
    FraSchueler->btnDelListe->click();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listentext WHERE Kennung=%1").arg(k)), 0);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Listen WHERE Kennung=%1").arg(k)), 0);
    // The list that stays keeps the other copy's three marks.
    EXPECT_EQ(Count(QString("SELECT SUM(FlagA) FROM Listen WHERE Kennung=%1").arg(keep)), 3);
}

TEST_F(ClassListsOtherUserTest, AMarkOrADateWhileTheOtherCopyHoldsAWriteTransactionSaysTheDatabaseIsBusy)
{
    const QString gesperrt = "Die Datenbank ist gerade von einem anderen Benutzer gesperrt.";
    const int k = NeueListe(*dialogs, nlFehltage, "Anwesenheit");
    // The program waits a few seconds before it gives up; the test need not.
    sqlite3_busy_timeout(dmMain->ADOConn.Handle(), 10);
    // A write that changes nothing is enough to hold the write lock until the rollback.
    other.BeginTrans();
    other.Execute("UPDATE Params SET Sort=Sort WHERE PTyp=15");
    GoToStudent(2);
    // The answer for the mark's message is queued first, then the date dialog and its message, in
    // the order the two writes are tried.
    dialogs->Answer(gesperrt, mrOk);
    dblClickField(FraSchueler->dbgListen, "MarkeA");
    ChooseListDate(QDate(2009, 9, 14), gesperrt);
    other.RollbackTrans();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(Flag("FlagA", 2, k), 0);
    // Neither the mark nor the date reached storage while the other copy held the lock.
    EXPECT_TRUE(Blob("Listinfo2", k).isEmpty());
    EXPECT_EQ(FraSchueler->lbDate->text(), "* * *");
}
