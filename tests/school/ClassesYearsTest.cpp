/*
 * Drives the running program through its class, group and school-year functions, then checks both
 * the stored rows and the selector combo boxes that must follow them. The fixture starts the
 * program and inserts a school year with two parts straight through SQL. It then reloads the year
 * table and the lists so the program sees that year. Each test registers its dialog handlers and
 * answers with `dialogs` before it triggers an action, because the action opens its modal form and
 * waits inside the call. DeleteYearTest adds a second year with one related row per table, so a
 * year deletion can be checked table by table.
 */
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uParamNeu.h"
#include "core/uUtils.h"
#include "grades/uFraNoten.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "school/uEditHJ.h"
#include "school/uFraParams.h"
#include "school/uFraSchueler.h"
#include "school/uGruppeNeu.h"
#include "support/ProgramFixture.h"
#include "support/TestClock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <sqlite3.h>

namespace {

// The reference dynamic_cast throws std::bad_cast when another form comes up, so a wrong dialog
// ends the test instead of being filled blindly.
TFrmGruppeNeu& klasse(TForm& f) { return dynamic_cast<TFrmGruppeNeu&>(f); }

// Fills the class dialog and closes it with OK.
std::function<void(TForm&)> enter(const QString& kurz, const QString& lang)
{
    // The names are captured by value because the callback runs later, when the action opens the
    // dialog, and the caller's arguments may be gone by then.
    return [kurz, lang](TForm& f) {
        klasse(f).edKurz->setText(kurz);
        klasse(f).edLang->setText(lang);
        // Clicking OK is what returns control to the waiting action; a refused entry brings the
        // dialog up again, which then needs its own handler.
        klasse(f).btnOK->click();
    };
}

// The program on a school year "2009/10" with two year parts; "Admin" is
// logged in.
class ClassesYearsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, and the year is inserted only after StartProgram, so reload()
        // has to make the running program read it.
        ProgramTest::SetUp();
        StartProgram();
        year = addYear("2009/10", 1);
        reload();
    }

    // Runs the statement on the program's own connection, so later reads through that connection
    // see the change.
    void sql(const QString& text) { dmMain->ADOConn.Execute(text); }
    int addYear(const QString& name, int sort)
    {
        // PTyp 15 marks a school year in Params, which is how the tests below find years; the name
        // goes into the statement unquoted and must not contain an apostrophe.
        sql(QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, %1, '%2', 0)")
                .arg(sort)
                .arg(name));
        // MAX(PID) is taken as the new row's id, which holds only while ids grow with each insert.
        const int jid = Count("SELECT MAX(PID) FROM Params");
        // Dates use the #MM/DD/YYYY# literal form; every added year gets the same two parts, 1 Sep
        // 2009 to 31 Jan 2010 and 1 Feb to 9 Jul 2010, whatever its name is.
        sql(QString("INSERT INTO JSub (JID, JSub, DVon, DBis) VALUES (%1, 1, #09/01/2009#, #01/31/2010#)").arg(jid));
        sql(QString("INSERT INTO JSub (JID, JSub, DVon, DBis) VALUES (%1, 2, #02/01/2010#, #07/09/2010#)").arg(jid));
        return jid;
    }
    int addKlasse(int jid, const QString& kurz, bool gruppe = false)
    {
        // Gruppe tells a group from a class; the short name is put into the SQL unquoted.
        sql(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags) VALUES (%1, '%2', '', %3, 0)")
                .arg(jid)
                .arg(kurz)
                .arg(gruppe ? "TRUE" : "FALSE"));
        return Count("SELECT MAX(KID) FROM Klassen");
    }
    int kid(const QString& kurz) { return Count("SELECT KID FROM Klassen WHERE Kurz='" + kurz + "'"); }
    void reload()
    {
        // Closing and reopening makes the year table read rows inserted behind its back,
        // RefreshLists(ptAlle) rebuilds the selector lists, and processing pending messages lets
        // queued UI updates run before anything is checked.
        dmMain->ADOJahre.Close();
        dmMain->ADOJahre.Open();
        dmMain->RefreshLists(ptAlle);
        ProcessPendingMessages();
    }
    // The year parts of a year as "Nr: from-to", dates as the user reads them.
    QStringList parts(int jid)
    {
        // Reads from a fresh query rather than from ADOJSub, so the result shows what was stored
        // and not what a dataset holds in memory.
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(QString("SELECT JSub, DVon, DBis FROM JSub WHERE JID=%1 ORDER BY JSub").arg(jid));
        q.Open();
        QStringList out;
        // DateToStr gives the program's date format; for example the first fixture part becomes
        // "1: 01.09.2009-31.01.2010".
        for (; !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString() + ": " + DateToStr(q.Fields()[1]->AsDateTime()) + "-" +
                       DateToStr(q.Fields()[2]->AsDateTime());
        return out;
    }

    // The PID of the school year that SetUp creates, which is also the current year after the
    // reload.
    int year = 0;
};

}  // namespace

TEST_F(ClassesYearsTest, NewClassesAndGroupsKeepTheTypedNamesAndReachTheSelectors)
{
    // The caption starts with the year's name, and the OK button says "Anlegen" when a new class
    // is made.
    dialogs->OnForm("FrmGruppeNeu", [](TForm& f) {
        EXPECT_EQ(f.Caption(), "2009/10: Neue Klasse anlegen");
        EXPECT_EQ(klasse(f).btnOK->text(), "Anlegen");
        // The apostrophe in the long name checks that the name is stored exactly as typed.
        enter("1a", "O'Neills Klasse")(f);
    });
    // Tag 0 puts the shared action in class mode; the popup below switches it to groups.
    SetTag(FraParams->acKGNeu, 0);
    FraParams->acKGNeu->Execute();
    EXPECT_EQ(Value("SELECT Lang FROM Klassen WHERE Kurz='1a'").toString(), "O'Neills Klasse");
    EXPECT_EQ(Count("SELECT Gruppe FROM Klassen WHERE Kurz='1a'"), 0);
    EXPECT_EQ(Count("SELECT JID FROM Klassen WHERE Kurz='1a'"), year);
    // A new class shows up both in the student page's class combo and in the grade page's combo.
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasse0), QStringList{"1a"});
    EXPECT_EQ(ComboItems(FraNoten->cbKGN), QStringList{"1a"});

    // The popup menu of the groups grid makes the same action create a group.
    dialogs->OnForm("FrmGruppeNeu", [](TForm& f) {
        EXPECT_EQ(f.Caption(), "2009/10: Neue Gruppe anlegen");
        enter("Rel'k", "")(f);
    });
    // Opening the popup for the groups grid is what makes acKGNeu create a group; the popup is
    // closed before the action runs.
    FraParams->popKG->PopupFor(FraParams->dbgGruppen, QPoint(0, 0));
    FraParams->popKG->close();
    FraParams->acKGNeu->Execute();
    // In SQL the doubled quote stands for the single apostrophe that was typed.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Klassen WHERE Kurz='Rel''k' AND Gruppe=TRUE"), 1);
    // Groups reach the group combo and the grade combo, but not the class combo, as the next
    // checks show.
    EXPECT_EQ(ComboItems(FraSchueler->cbGruppe03), QStringList{"Rel'k"});
    EXPECT_EQ(ComboItems(FraNoten->cbKGN), (QStringList{"1a", "Rel'k"}));
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasse0), QStringList{"1a"});

    dialogs->OnForm("FrmGruppeNeu", enter("G2", "Zweite"));
    // acGNeu always creates a group and needs no popup first.
    FraParams->acGNeu->Execute();
    EXPECT_EQ(ComboItems(FraSchueler->cbGruppe03), (QStringList{"Rel'k", "G2"}));

    // The classes' own button makes a class, whatever the popup left behind.
    dialogs->OnForm("FrmGruppeNeu", [](TForm& f) {
        EXPECT_EQ(f.Caption(), "2009/10: Neue Klasse anlegen");
        enter("1b", "")(f);
    });
    // btnKNeu creates a class even after the popup has left the shared action in group mode.
    FrmMain->findChild<TButton*>("btnKNeu")->click();
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasse0), (QStringList{"1a", "1b"}));
}

TEST_F(ClassesYearsTest, BadNamesAreRefusedBeforeAnythingIsWritten)
{
    const int before = Count("SELECT COUNT(*) FROM Klassen");
    // Each refused entry shows its message and reopens the dialog, so every OnForm in the chain
    // fills the next opening; the limits are a short name of one to five characters and a long
    // name of at most 30.
    dialogs->OnForm("FrmGruppeNeu", enter("", "ohne Kurzname"))
        .Answer("Die Klasse/Gruppe muss wenigstens einen kurzen Namen bekommen.", mrOk)
        .OnForm("FrmGruppeNeu", enter("123456", ""))
        .Answer("Die Kurzbezeichnung darf höchstens 5 Zeichen lang sein.", mrOk)
        .OnForm("FrmGruppeNeu", enter("12345", QString(31, QChar(u'x'))))
        .Answer("Die lange Bezeichnung darf höchstens 30 Zeichen lang sein.", mrOk)
        .OnForm("FrmGruppeNeu", [](TForm& f) { klasse(f).btnCancel->click(); });
    // NeueKlasse returns false when the dialog is cancelled, even after earlier refusals.
    EXPECT_FALSE(NeueKlasse(false, year));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Klassen"), before);

    // At the limits, and with an empty long name, the class is stored.
    dialogs->OnForm("FrmGruppeNeu", enter("12345", ""));
    // A short name of exactly five characters with an empty long name is accepted, and so is a
    // long name of exactly 30 characters.
    EXPECT_TRUE(NeueKlasse(false, year));
    dialogs->OnForm("FrmGruppeNeu", enter("1b", QString(30, QChar(u'y'))));
    EXPECT_TRUE(NeueKlasse(false, year));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Klassen"), before + 2);
}

TEST_F(ClassesYearsTest, EditingChangesTheNamesButNotTheKind)
{
    // The row is inserted as a group, so the dialog has to open in group mode for editing.
    const int g = addKlasse(year, "G1", true);
    reload();
    dialogs->OnForm("FrmGruppeNeu", [](TForm& f) {
        auto& d = klasse(f);
        // The edit dialog names the kind in its caption, labels its button "Speichern", and shows
        // the kind checkbox ticked but disabled, so an edit cannot turn a group into a class.
        EXPECT_EQ(f.Caption(), "2009/10: Gruppe bearbeiten");
        EXPECT_EQ(d.btnOK->text(), "Speichern");
        EXPECT_EQ(d.edKurz->text(), "G1");
        EXPECT_TRUE(d.cbGruppe->isChecked());
        EXPECT_FALSE(d.cbGruppe->isEnabled());
        enter("G'1", "Gruppe 'eins'")(f);
    });
    // Both names are changed on the same row, and the Gruppe flag stays TRUE.
    EXPECT_TRUE(EditKlasse(g));
    EXPECT_EQ(Value(QString("SELECT Kurz FROM Klassen WHERE KID=%1").arg(g)).toString(), "G'1");
    EXPECT_EQ(Value(QString("SELECT Lang FROM Klassen WHERE KID=%1").arg(g)).toString(), "Gruppe 'eins'");
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Klassen WHERE KID=%1 AND Gruppe=TRUE").arg(g)), 1);
    EXPECT_EQ(ComboItems(FraSchueler->cbGruppe03), QStringList{"G'1"});

    dialogs->OnForm("FrmGruppeNeu", [](TForm& f) { klasse(f).btnCancel->click(); });
    EXPECT_FALSE(EditKlasse(g));
    // An id 100 past the group names no row, and EditKlasse returns false for it too.
    EXPECT_FALSE(EditKlasse(g + 100));
}

TEST_F(ClassesYearsTest, ClassesWithDetailsAreNotDeleted)
{
    const int free = addKlasse(year, "1a");
    const int withAppointment = addKlasse(year, "1b");
    const int withMember = addKlasse(year, "1c");
    const int withList = addKlasse(year, "1d");
    // A class blocks deletion through any one of three details: an appointment by KID, a member in
    // Gruppen by KID, or a list text by KGID.
    sql(QString("INSERT INTO Termine (KID, Beginn, Ende) VALUES (%1, 40000, 40000)").arg(withAppointment));
    sql(QString("INSERT INTO Gruppen (SID, KID) VALUES (1, %1)").arg(withMember));
    sql(QString("INSERT INTO Listentext (KGID, JID) VALUES (%1, %2)").arg(withList).arg(year));
    reload();
    // Each refusal shows one message, so one answer is registered for each attempt.
    for (int refused : {withAppointment, withMember, withList}) {
        dialogs->Answer("Klasse kann nicht gelöscht werden. Detaildatensätze vorhanden.", mrOk);
        EXPECT_FALSE(DeleteKlasse(refused));
    }
    // An id that names no class is refused without a message, which is why exactly three messages
    // are counted.
    EXPECT_FALSE(DeleteKlasse(free + 100));
    EXPECT_EQ(dialogs->Messages.size(), 3u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Klassen"), 4);

    // The free class goes without a question, and out of every selector.
    dmMain->SetAktKlGr(free);
    ProcessPendingMessages();
    FraParams->acKGDelete->Execute();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Klassen WHERE KID=%1").arg(free)), 0);
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasse0), (QStringList{"1b", "1c", "1d"}));
    EXPECT_EQ(ComboItems(FraNoten->cbKGN), (QStringList{"1b", "1c", "1d"}));
}

TEST_F(ClassesYearsTest, YearPartsGrowAndShrinkWithinTheirLimits)
{
    // With the count at its minimum of two, acHJMinus removes nothing.
    FraParams->seJSubCnt->setValue(2);
    FraParams->acHJMinus->Execute();
    EXPECT_EQ(FraParams->seJSubCnt->value(), 2);
    EXPECT_EQ(parts(year), (QStringList{"1: 01.09.2009-31.01.2010", "2: 01.02.2010-09.07.2010"}));

    // A new part starts and ends on the last day of the part before it.
    FraParams->acHJplus->Execute();
    EXPECT_EQ(parts(year),
              (QStringList{"1: 01.09.2009-31.01.2010", "2: 01.02.2010-09.07.2010", "3: 09.07.2010-09.07.2010"}));
    EXPECT_EQ(FraParams->lbJSubCnt->text(), "3");
    FraParams->acHJplus->Execute();
    FraParams->acHJplus->Execute();
    EXPECT_EQ(FraParams->seJSubCnt->value(), 4);
    EXPECT_EQ(parts(year).size(), 4);
    // The program's ADOJSub dataset also holds four rows, so it is refreshed after each addition.
    EXPECT_EQ(dmMain->ADOJSub.RecordCount(), 4);

    // Each removal takes away the highest-numbered part, until two are left.
    FraParams->acHJMinus->Execute();
    EXPECT_EQ(parts(year).size(), 3);
    FraParams->acHJMinus->Execute();
    EXPECT_EQ(parts(year), (QStringList{"1: 01.09.2009-31.01.2010", "2: 01.02.2010-09.07.2010"}));
    EXPECT_EQ(FraParams->lbJSubCnt->text(), "2");

    // A year without parts gets its first ones today.
    TestClock clock(QDateTime(QDate(2010, 8, 16), QTime(23, 59, 59)));
    sql(QString("DELETE FROM JSub WHERE JID=%1").arg(year));
    // UpdateJSub on a year with no parts writes two parts that both start and end on today.
    FraParams->UpdateJSub();
    EXPECT_EQ(parts(year), (QStringList{"1: 16.08.2010-16.08.2010", "2: 16.08.2010-16.08.2010"}));
}

// The part count shown after a start is the stored one: the editor and the
// actions work on it and leave the parts as they are.
TEST_F(ClassesYearsTest, FourYearPartsStayAfterARestartAndTheEditor)
{
    // Parts 3 and 4 are inserted with weights 1.5 and 2, and part 2 is shortened to end on 28 Feb
    // with weight 0.5; part 1 keeps weight 1.0 from its original insert.
    sql(QString("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (%1, 3, #03/01/2010#, #04/30/2010#, 1.5)")
            .arg(year));
    sql(QString("INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (%1, 4, #05/01/2010#, #07/09/2010#, 2)")
            .arg(year));
    sql(QString("UPDATE JSub SET DBis=#02/28/2010#, Gewicht=0.5 WHERE JID=%1 AND JSub=2").arg(year));
    const QStringList stored = {"1: 01.09.2009-31.01.2010", "2: 01.02.2010-28.02.2010", "3: 01.03.2010-30.04.2010",
                                "4: 01.05.2010-09.07.2010"};
    auto weights = [this] {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(QString("SELECT Gewicht FROM JSub WHERE JID=%1 ORDER BY JSub").arg(year));
        q.Open();
        QList<double> out;
        for (; !q.Eof(); q.Next())
            out << q.Fields()[0]->AsFloat();
        return out;
    };
    const QList<double> storedWeights = {1.0, 0.5, 1.5, 2.0};
    ASSERT_EQ(weights(), storedWeights);

    // After a restart the count comes from the four stored parts, not from the two that a new year
    // gets.
    StopProgram();
    StartProgram();
    ASSERT_EQ(dmMain->GetAktJahrID(), year);
    EXPECT_EQ(FraParams->seJSubCnt->value(), 4);
    EXPECT_EQ(FraParams->lbJSubCnt->text(), "4");

    // Opening the part editor and cancelling it must leave all four dates and weights untouched.
    dialogs->OnForm("FrmEditHJ", [](TForm& f) { dynamic_cast<TFrmEditHJ&>(f).btnCancel->click(); });
    FraParams->acHJEdit->Execute();
    EXPECT_EQ(parts(year), stored);
    EXPECT_EQ(weights(), storedWeights);

    // A change of year shows that year's count, and back again.
    const int other = addYear("2010/11", 2);
    reload();
    dmMain->SetAktJahr(other);
    ProcessPendingMessages();
    EXPECT_EQ(FraParams->lbJSubCnt->text(), "2");
    dmMain->SetAktJahr(year);
    ProcessPendingMessages();
    EXPECT_EQ(FraParams->seJSubCnt->value(), 4);
    EXPECT_EQ(parts(year), stored);
    EXPECT_EQ(weights(), storedWeights);

    // Only an explicit removal takes a part away.
    FraParams->acHJMinus->Execute();
    EXPECT_EQ(parts(year), stored.mid(0, 3));
}

TEST_F(ClassesYearsTest, WithoutASchoolYearNoPartsAreWritten)
{
    // Removing every part and every year row leaves no current year, which GetAktJahrID reports as
    // -1.
    sql(QString("DELETE FROM JSub"));
    sql(QString("DELETE FROM Params WHERE PTyp=15"));
    reload();
    ASSERT_EQ(dmMain->GetAktJahrID(), -1);
    // Adding a part with no current year must not insert a row.
    FraParams->acHJplus->Execute();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM JSub"), 0);
}

TEST_F(ClassesYearsTest, TheChosenYearPartIsEditedAndCancelTakesItBack)
{
    TADOTable& jsub = dmMain->ADOJSub;
    // Locate makes part 2 the current ADOJSub record, and the editor opens on that record.
    ASSERT_TRUE(jsub.Locate("JSub", 2));
    dialogs->OnForm("FrmEditHJ", [](TForm& f) {
        auto& d = dynamic_cast<TFrmEditHJ&>(f);
        EXPECT_EQ(f.Caption(), "QM: Jahreseinteilung");
        EXPECT_EQ(d.dbtJSub->text(), "2");
        EXPECT_EQ(d.lbJahr->text(), "2009/10");
        // The handler writes to the dataset's fields directly; btnClose stores the edit.
        dmMain->ADOJSub.FieldByName("Gewicht")->SetAsFloat(2.5);
        dmMain->ADOJSub.FieldByName("DBis")->SetAsDateTime(EncodeDate(2010, 6, 30));
        d.btnClose->click();
    });
    FraParams->acHJEdit->Execute();
    EXPECT_DOUBLE_EQ(Value(QString("SELECT Gewicht FROM JSub WHERE JID=%1 AND JSub=2").arg(year)).toDouble(), 2.5);
    EXPECT_EQ(parts(year)[1], "2: 01.02.2010-30.06.2010");
    // Part 1 keeps its weight, so only the chosen record was changed.
    EXPECT_DOUBLE_EQ(Value(QString("SELECT Gewicht FROM JSub WHERE JID=%1 AND JSub=1").arg(year)).toDouble(), 1.0);

    ASSERT_TRUE(jsub.Locate("JSub", 1));
    dialogs->OnForm("FrmEditHJ", [](TForm& f) {
        auto& d = dynamic_cast<TFrmEditHJ&>(f);
        EXPECT_EQ(d.dbtJSub->text(), "1");
        dmMain->ADOJSub.FieldByName("Gewicht")->SetAsFloat(9);
        // btnCancel throws away the pending weight of 9, and the dataset goes back to browse
        // state.
        d.btnCancel->click();
    });
    FraParams->acHJEdit->Execute();
    EXPECT_DOUBLE_EQ(Value(QString("SELECT Gewicht FROM JSub WHERE JID=%1 AND JSub=1").arg(year)).toDouble(), 1.0);
    EXPECT_EQ(jsub.State(), dsBrowse);
}

TEST_F(ClassesYearsTest, AYearPartEndingBeforeItBeginsIsRefusedAndTheDialogStaysOpen)
{
    const QString refusal = "Das Datum 'Bis' darf nicht vor dem Datum 'Von' liegen.";
    // Selecting all before typing replaces the field's text instead of appending to it.
    auto type = [](TDBEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    ASSERT_TRUE(dmMain->ADOJSub.Locate("JSub", 2));
    dialogs->OnForm("FrmEditHJ", [type](TForm& f) {
        auto& d = dynamic_cast<TFrmEditHJ&>(f);
        // 31.01.2010 lies before part 2's start of 01.02.2010, so closing is refused with an error
        // and the editor opens again.
        type(d.dbedBis, "31.01.2010");
        d.btnClose->click();
    });
    // The refusal's answer is registered between the two form handlers, in the order the dialogs
    // appear.
    dialogs->Answer(refusal, mrOk);
    dialogs->OnForm("FrmEditHJ", [type](TForm& f) {
        auto& d = dynamic_cast<TFrmEditHJ&>(f);
        // The editor comes back with the rejected text still in it.
        EXPECT_EQ(d.dbedBis->text(), "31.01.2010") << "what was typed stays";
        // An end equal to the start is accepted, so the part ends up lasting one day.
        type(d.dbedBis, "01.02.2010");
        d.btnClose->click();
    });
    FraParams->acHJEdit->Execute();
    ASSERT_FALSE(dialogs->Messages.empty());
    EXPECT_EQ(dialogs->Messages.back().Type, mtError);
    EXPECT_EQ(parts(year), (QStringList{"1: 01.09.2009-31.01.2010", "2: 01.02.2010-01.02.2010"}));
    EXPECT_EQ(dmMain->ADOJSub.State(), dsBrowse);
}

TEST_F(ClassesYearsTest, ANewSchoolYearGetsTwoPartsAndReachesTheYearSelector)
{
    // The new-year dialog's handler types only the name; the parts come from the fixed clock set
    // below.
    dialogs->OnForm("FrmParamNeu", [](TForm& f) {
        EXPECT_EQ(f.Caption(), "QM: Jahr (neu)");
        dynamic_cast<TFrmParamNeu&>(f).edBezeichnung->setText("2010/11");
        dynamic_cast<TFrmParamNeu&>(f).btnOK->click();
    });
    TestClock clock(QDateTime(QDate(2010, 8, 16), QTime(0, 0)));
    FraParams->btnNeuesJahr->click();
    // The new year's id must be above the fixture year's id, and its Sort is one past the existing
    // year's Sort of 1.
    const int next = Count("SELECT PID FROM Params WHERE PTyp=15 AND Bezeichnung='2010/11'");
    ASSERT_GT(next, year);
    EXPECT_EQ(Count("SELECT Sort FROM Params WHERE PID=" + IntToStr(next)), 2);
    EXPECT_EQ(parts(next), (QStringList{"1: 16.08.2010-16.08.2010", "2: 16.08.2010-16.08.2010"}));
    EXPECT_EQ(ComboItems(FraParams->cbJahr), (QStringList{"2009/10", "2010/11"}));
    // Creating a second year leaves the current year as it was.
    EXPECT_EQ(dmMain->GetAktJahrID(), year);

    // Choosing it shows its (empty) classes; a class made there reaches the selectors.
    const int index = FraParams->cbJahr->findText("2010/11");
    FraParams->cbJahr->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand to switch the year.
    emit FraParams->cbJahr->activated(index);
    ProcessPendingMessages();
    EXPECT_EQ(dmMain->GetAktJahrID(), next);
    dialogs->OnForm("FrmGruppeNeu", enter("2a", ""));
    FraParams->acKGNeu->Execute();
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasse0), QStringList{"2a"});
    // A class made after the switch belongs to the new current year.
    EXPECT_EQ(Count("SELECT JID FROM Klassen WHERE Kurz='2a'"), next);

    // Cancel makes no year and no parts.
    const int rows = Count("SELECT COUNT(*) FROM JSub");
    // Cancel must not write a year row or any parts.
    dialogs->OnForm("FrmParamNeu", [](TForm& f) { dynamic_cast<TFrmParamNeu&>(f).btnCancel->click(); });
    FraParams->btnNeuesJahr->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM JSub"), rows);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Params WHERE PTyp=15"), 2);
}

namespace {

// The tables the year deletion touches, and how many rows of each belong to
// one year of the fixture below; students and appointments stay.
const std::pair<const char*, int> kYearTables[] = {
    {"Noten", 1},      {"Notengruppen", 1}, {"Verbal", 1}, {"Gruppen", 1}, {"Klassen", 1},  {"Listen", 1},
    {"Listentext", 1}, {"Fehl", 1},         {"JSub", 2},   {"Params", 1},  {"Schueler", 0}, {"Termine", 0}};

}  // namespace

// Each year gets one class, one student whose SID equals the year's id, and one row in each
// related table; a class appointment is added as well.
class DeleteYearTest : public ClassesYearsTest {
protected:
    void SetUp() override
    {
        ClassesYearsTest::SetUp();
        other = addYear("2010/11", 2);
        for (int jid : {year, other}) {
            const int k = addKlasse(jid, jid == year ? "1a" : "2a");
            const int sid = jid;
            sql(QString("INSERT INTO Schueler (SID, Famname) VALUES (%1, 'Huber')").arg(sid));
            sql(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(sid).arg(k));
            // The grade group's id is read back with MAX so that the grade row can point at it.
            sql(QString("INSERT INTO Notengruppen (JID, KGID) VALUES (%1, %2)").arg(jid).arg(k));
            const int ng = Count("SELECT MAX(NGID) FROM Notengruppen");
            sql(QString("INSERT INTO Noten (SID, NGID) VALUES (%1, %2)").arg(sid).arg(ng));
            sql(QString("INSERT INTO Verbal (JID, SID) VALUES (%1, %2)").arg(jid).arg(sid));
            sql(QString("INSERT INTO Listentext (KGID, JID) VALUES (%1, %2)").arg(k).arg(jid));
            // The list's Kennung is read back the same way, so the Listen row can refer to it.
            const int list = Count("SELECT MAX(Kennung) FROM Listentext");
            sql(QString("INSERT INTO Listen (Kennung, SID) VALUES (%1, %2)").arg(list).arg(sid));
            sql(QString("INSERT INTO Fehl (SID, JID) VALUES (%1, %2)").arg(sid).arg(jid));
            sql(QString("INSERT INTO Termine (KID, Beginn, Ende) VALUES (%1, 40000, 40000)").arg(k));
        }
        reload();
    }
    // Counts every table named in kYearTables, so a test can compare totals before and after.
    std::map<QString, int> rows()
    {
        std::map<QString, int> out;
        for (const auto& [table, perYear] : kYearTables)
            out[table] = Count(QString("SELECT COUNT(*) FROM ") + table);
        return out;
    }
    int other = 0;
};

TEST_F(DeleteYearTest, DeletingTheYearRemovesExactlyItsRows)
{
    // The expected totals are the current ones minus one year's share for each table, for example
    // JSub going from 4 to 2.
    std::map<QString, int> expected = rows();
    for (const auto& [table, perYear] : kYearTables)
        expected[table] -= perYear;
    ASSERT_EQ(dmMain->GetAktJahrID(), year);

    // Answering No leaves both classes in place.
    dialogs->Answer("Alle Daten des aktuellen Schuljahres (Klassen, Noten) werden gelöscht. Weitermachen?", mrNo);
    FraParams->acDelJahr->Execute();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Klassen"), 2);

    dialogs->Answer("Weitermachen?", mrYes);
    FraParams->acDelJahr->Execute();
    ProcessPendingMessages();
    // Students and appointments keep their counts, while every other table loses exactly the
    // deleted year's rows.
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Klassen WHERE JID=%1").arg(other)), 1);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM JSub WHERE JID=%1").arg(other)), 2);
    EXPECT_EQ(ComboItems(FraParams->cbJahr), QStringList{"2010/11"});
    // The remaining year becomes current, and the selectors show its class.
    EXPECT_EQ(dmMain->GetAktJahrID(), other);
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasse0), QStringList{"2a"});
}

TEST_F(DeleteYearTest, AFailingStatementLeavesEverythingAsItWas)
{
    const std::map<QString, int> before = rows();
    char* error = nullptr;
    // The trigger aborts any delete on Listen, so the year deletion fails partway; it is created
    // on the raw sqlite handle, and any error text is printed if that fails.
    ASSERT_EQ(sqlite3_exec(dmMain->ADOConn.Handle(),
                           "CREATE TRIGGER trNoDelete BEFORE DELETE ON Listen "
                           "BEGIN SELECT RAISE(ABORT, 'Listen sind gesperrt'); END",
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    // The second answer covers the error message, which must carry the trigger's text.
    dialogs->Answer("Weitermachen?", mrYes).Answer("Das Schuljahr konnte nicht gelöscht werden", mrOk);
    FraParams->acDelJahr->Execute();
    ASSERT_EQ(dialogs->Messages.size(), 2u);
    EXPECT_TRUE(dialogs->Messages[1].Text.contains("Listen sind gesperrt"));
    EXPECT_EQ(dialogs->Messages[1].Type, mtError);
    // Every count stays as it was and no transaction stays open, so the rows already deleted were
    // rolled back.
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(ComboItems(FraParams->cbJahr), (QStringList{"2009/10", "2010/11"}));
    EXPECT_FALSE(dmMain->ADOConn.InTransaction());
}

// On a new, empty database: a class needs a school year first, and the first
// year made becomes the current one.
TEST_F(ProgramTest, TheFirstSchoolYearComesBeforeTheFirstClass)
{
    // This test uses the bare ProgramTest, so the database holds no school year.
    StartProgram();
    ASSERT_EQ(dmMain->GetAktJahrID(), -1);
    // Both ways of making a class or a group are refused with the same hint while there is no
    // year.
    dialogs->Answer("Bitte legen Sie zuerst ein Schuljahr an", mrOk);
    FrmMain->findChild<TButton*>("btnKNeu")->click();
    dialogs->Answer("Bitte legen Sie zuerst ein Schuljahr an", mrOk);
    FraParams->acGNeu->Execute();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Klassen"), 0);
    EXPECT_EQ(dialogs->Messages.size(), 2u);

    dialogs->OnForm("FrmParamNeu", [](TForm& f) {
        dynamic_cast<TFrmParamNeu&>(f).edBezeichnung->setText("2024/25");
        dynamic_cast<TFrmParamNeu&>(f).btnOK->click();
    });
    // The first year that is created becomes the current one and gets two parts.
    FraParams->btnNeuesJahr->click();
    ProcessPendingMessages();
    const int year = Count("SELECT PID FROM Params WHERE PTyp=15");
    EXPECT_EQ(dmMain->GetAktJahrID(), year);
    EXPECT_EQ(FraParams->cbJahr->currentText(), "2024/25");
    EXPECT_EQ(FraParams->lbJSubCnt->text(), "2");

    dialogs->OnForm("FrmGruppeNeu", enter("1a", ""));
    FrmMain->findChild<TButton*>("btnKNeu")->click();
    EXPECT_EQ(Count("SELECT JID FROM Klassen WHERE Kurz='1a'"), year);
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasse0), QStringList{"1a"});

    // After a restart the same year is current again, and its class is still listed.
    StopProgram();
    StartProgram();
    EXPECT_EQ(dmMain->GetAktJahrID(), year);
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasse0), QStringList{"1a"});
}
