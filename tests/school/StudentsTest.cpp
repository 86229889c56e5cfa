/*
 * Drives the students frame through keys, navigator buttons, menus, combos and buttons, then
 * checks the tables with Count and the row order of the datasets with Sids. The tests cover new
 * students (their numbers, their class membership and the pending NewSID), deleting a student with
 * all detail rows, the sort orders, and the assignment tab that moves students into another year's
 * classes. They also cover the groups tab and the read-only list of a student's classes. Messages
 * the program shows are answered through dialogs->Answer, which is set up before the action that
 * raises them.
 */
#include "StudentFixture.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "school/uDmSchule.h"
#include "school/uFraSchueler.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

// Finds the field by object name anywhere under the main form and yields nullptr if it is missing
// or not a TDBEdit.
TDBEdit* edit(const char* name) { return dynamic_cast<TDBEdit*>(FrmMain->findChild<QWidget*>(name)); }

// Types into a record field as a user would.
void type(const char* name, const QString& text)
{
    TDBEdit* e = edit(name);
    ASSERT_NE(e, nullptr) << name;
    // Selecting everything first makes the typed text replace the field's content instead of being
    // added to it.
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Keys go to the family name field; Insert, Return and Escape there start, post and cancel a
// record, as the tests check through the dataset state.
void key(Qt::Key k) { QTest::keyClick(FraSchueler->dbedFamname, k); }

}  // namespace

// Adds a year and class 5a only; each test adds its students and must call Reload itself.
class StudentsTest : public StudentProgramTest {
protected:
    void SetUp() override
    {
        StudentProgramTest::SetUp();
        year = AddYear("2009/10", 1);
        k5a = AddKlasse(year, "5a");
    }
    int year = 0, k5a = 0;
};

TEST_F(StudentsTest, TheFirstStudentGetsNumberOneAndJoinsTheCurrentClass)
{
    Reload();
    ShowTab(TFraSchueler::tabStamm);
    ASSERT_EQ(dmMain->GetAktKlasseID(), k5a);

    key(Qt::Key_Insert);
    EXPECT_EQ(dmMain->ADOSchueler.State(), dsInsert);
    type("dbedFamname", "Huber");
    type("dbedVorname", "Anna");
    key(Qt::Key_Return);
    ProcessPendingMessages();

    EXPECT_EQ(dmMain->ADOSchueler.State(), dsBrowse);
    EXPECT_EQ(Count("SELECT SID FROM Schueler WHERE Famname='Huber'"), 1);
    // The first student of the class gets catalogue number 1 as well as SID 1.
    EXPECT_EQ(Count("SELECT KatNr FROM Schueler WHERE SID=1"), 1);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE SID=1 AND KID=%1").arg(k5a)), 1);
    // NewSID is back to 0 once the post has added the membership.
    EXPECT_EQ(dmSchule->NewSID, 0);
    EXPECT_EQ(dmMain->GetAktSchuelerID(), 1);
    // The caption shows the class, the name and the SID of the current student.
    EXPECT_EQ(FrmMain->Caption(), "Quilmar Schülerverwaltung: 5a Huber Anna (1)");

    // The navigator does the same; the numbers count on.
    FraSchueler->dbnSchueler->BtnClick(nbInsert);
    type("dbedFamname", "Zach");
    FraSchueler->dbnSchueler->BtnClick(nbPost);
    ProcessPendingMessages();
    EXPECT_EQ(Count("SELECT SID FROM Schueler WHERE Famname='Zach'"), 2);
    EXPECT_EQ(Count("SELECT KatNr FROM Schueler WHERE SID=2"), 2);
    // Both students now appear in the class's student list, in number order.
    EXPECT_EQ(Sids(dmMain->ADOquSchueler), (QList<int>{1, 2}));
    EXPECT_EQ(dmMain->GetAktSchuelerID(), 2);
}

// Without a class a new student would be stored where no page shows it.
TEST_F(StudentProgramTest, ANewStudentNeedsAClassFirst)
{
    ShowTab(TFraSchueler::tabStamm);
    ASSERT_EQ(dmMain->GetAktKlasseID(), -1);
    // The navigator's insert expects the first text and the Insert key the second; both are
    // refused before any record is started.
    dialogs->Answer("Bitte wählen Sie zuerst eine Klasse aus oder legen Sie eine an", mrOk)
        .Answer("Bitte wählen Sie zuerst eine Klasse aus", mrOk);
    FraSchueler->dbnSchueler->BtnClick(nbInsert);
    key(Qt::Key_Insert);
    EXPECT_EQ(dmMain->ADOSchueler.State(), dsBrowse);
    EXPECT_EQ(dmSchule->NewSID, 0);
    EXPECT_EQ(dialogs->Messages.size(), 2u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler"), 0);

    const int k = AddKlasse(AddYear("2009/10", 1), "5a");
    Reload();
    // The new class becomes current only after Reload.
    ASSERT_EQ(dmMain->GetAktKlasseID(), k);
    FraSchueler->dbnSchueler->BtnClick(nbInsert);
    // Stored as "W" unless changed, and shown so.
    for (QRadioButton* choice : FrmMain->findChild<QWidget*>("dbrgGeschlecht")->findChildren<QRadioButton*>())
        EXPECT_EQ(choice->isChecked(), choice->text() == "W") << choice->text().toStdString();
    type("dbedFamname", "Huber");
    FraSchueler->dbnSchueler->BtnClick(nbPost);
    ProcessPendingMessages();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE SID=1 AND KID=%1").arg(k)), 1);
    // The default "W" is stored as FALSE in Geschlecht.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler WHERE SID=1 AND Geschlecht=FALSE"), 1);
}

// An insert that ends without a post leaves no pending number behind: a later
// ordinary save adds nobody to a class.
TEST_F(StudentsTest, AnInsertEndedWithoutPostLeavesNothingForTheNextSave)
{
    // A stored student is needed so that the ordinary save at the end has a record to change.
    AddStudent({1, 1, "Huber", "Anna"}, k5a);
    Reload();
    ShowTab(TFraSchueler::tabStamm);

    key(Qt::Key_Insert);
    type("dbedFamname", "Zach");
    key(Qt::Key_Escape);
    EXPECT_EQ(dmSchule->NewSID, 0);
    // After the cancel the record dataset is linked to the class's student list again.
    EXPECT_EQ(dmMain->ADOSchueler.MasterSource(), &dmMain->dsquSchueler);

    // Closing the record (as reopening the student data does) ends an insert too.
    key(Qt::Key_Insert);
    dmMain->ADOSchueler.Close();
    dmMain->ADOSchueler.Open();
    EXPECT_EQ(dmSchule->NewSID, 0);
    EXPECT_EQ(dmMain->ADOSchueler.MasterSource(), &dmMain->dsquSchueler);

    EXPECT_EQ(dmMain->GetAktSchuelerID(), 1);
    type("dbedVorname", "Anne");
    key(Qt::Key_Return);
    ProcessPendingMessages();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler"), 1);
    // The plain edit leaves exactly one membership, so no pending number survived to add another.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen"), 1);
    EXPECT_EQ(dmMain->GetAktSchuelerID(), 1);
    EXPECT_EQ(dmMain->GetSchuelerCaption(), "Huber Anne (1)");
}

TEST_F(StudentsTest, AStudentForAnotherClassNumbersInTheCurrentOneAndJoinsTheOther)
{
    const int k5b = AddKlasse(year, "5b");
    AddStudent({1, 1, "Huber", "Anna"}, k5a);
    AddStudent({2, 2, "Zach", "Zoe"}, k5a);
    AddStudent({3, 1, "Adler", "Ali"}, k5b);
    Reload();
    ShowTab(TFraSchueler::tabStamm);
    ASSERT_EQ(dmMain->GetAktKlasseID(), k5a);

    // NeuKlasse names the class the next new student joins, instead of the current one.
    dmSchule->NeuKlasse = k5b;
    key(Qt::Key_Insert);
    type("dbedFamname", "Neu");
    key(Qt::Key_Return);
    ProcessPendingMessages();
    // Reset so that the setting does not carry over to later inserts.
    dmSchule->NeuKlasse = 0;

    // The number is 3, one past the highest in 5a (2), not 2, one past 5b's single student.
    EXPECT_EQ(Count("SELECT KatNr FROM Schueler WHERE SID=4"), 3);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE SID=4 AND KID=%1").arg(k5b)), 1);
    // The student joins only 5b and not the current class 5a.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE SID=4"), 1);
}

TEST_F(StudentsTest, DeletingAStudentTakesEveryDetailWithIt)
{
    const int gruppe = AddKlasse(year, "G1", true);
    AddStudent({1, 1, "Huber", "Anna"}, k5a);
    AddStudent({2, 2, "Zach", "Zoe"}, k5a);
    Sql(QString("INSERT INTO Gruppen (SID, KID) VALUES (2, %1)").arg(gruppe));
    Sql("INSERT INTO Schueler2 (SID, Anmerkung) VALUES (2, 'Foto')");
    Sql(QString("INSERT INTO Fehl (SID, JID, JSubID, Datum, Entschuldigt, Fehltag, Stunden) "
                "VALUES (2, %1, 1, #10/05/2009#, TRUE, TRUE, 6)")
            .arg(year));
    Sql(QString("INSERT INTO Verbal (SID, JID, V1) VALUES (2, %1, 'fleißig')").arg(year));
    // A grade row is enough for the check; no grade group with NGID 1 needs to exist.
    Sql("INSERT INTO Noten (SID, NGID, Wert) VALUES (2, 1, 2.0)");
    Reload();
    ShowTab(TFraSchueler::tabStamm);
    dmMain->ADOquSchueler.Locate("SID", 2);
    const QString details[] = {"Gruppen", "Schueler2", "Fehl", "Verbal", "Noten"};

    // Refusing the prompt must leave the student and every detail row in place.
    dialogs->Answer("Mit dem Löschen des Datensatzes werden auch alle Detaildatensätze", mrNo);
    FraSchueler->dbnSchueler->BtnClick(nbDelete);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler"), 2);
    for (const QString& table : details)
        EXPECT_GE(Count("SELECT COUNT(*) FROM " + table + " WHERE SID=2"), 1) << table.toStdString();

    dialogs->Answer("Mit dem Löschen des Datensatzes werden auch alle Detaildatensätze", mrYes);
    FraSchueler->dbnSchueler->BtnClick(nbDelete);
    ProcessPendingMessages();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler"), 1);
    for (const QString& table : details)
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + table + " WHERE SID=2"), 0) << table.toStdString();
    EXPECT_EQ(Sids(dmMain->ADOquSchueler), (QList<int>{1}));

    // The next student gets the freed number and inherits nothing.
    key(Qt::Key_Insert);
    type("dbedFamname", "Neu");
    key(Qt::Key_Return);
    ProcessPendingMessages();
    EXPECT_EQ(Count("SELECT SID FROM Schueler WHERE Famname='Neu'"), 2);
    // The one Gruppen row is the new membership in 5a.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE SID=2"), 1);
    for (const char* table : {"Schueler2", "Fehl", "Verbal", "Noten"})
        EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM %1 WHERE SID=2").arg(table)), 0) << table;
}

// Umlauts sort beside their base letter; equal family names by first name.
TEST_F(StudentsTest, EverySortOrderOrdersTheStudentLists)
{
    // Fields are SID, KatNr, family and first name, male, birth date, PLZ and RID, so each sort
    // key has differing values.
    AddStudent({1, 1, "Zach", "Anna", false, "03/01/2000", "80000", 3}, k5a);
    AddStudent({2, 2, "Özdemir", "Can", true, "05/05/1999", "10000", 1}, k5a);
    AddStudent({3, 3, "Meier", "Berta", false, "01/15/2000", "50000", 2}, k5a);
    AddStudent({4, 4, "Meier", "Anton", true, "12/24/1999", "50000", 2}, k5a);
    AddStudent({5, 5, "Ober", "Paul", true, "02/02/2001", "20000", 3}, k5a);
    Reload();
    ShowTab(TFraSchueler::tabStamm);

    const struct {
        int sort;
        QList<int> sids;
    } cases[] = {
        {0, {1, 2, 3, 4, 5}}, {1, {4, 3, 5, 2, 1}}, {2, {3, 1, 4, 5, 2}},  {3, {4, 5, 2, 3, 1}},
        {4, {2, 4, 3, 1, 5}}, {5, {2, 5, 4, 3, 1}}, {6, {2, 4, 3, 5, 1}},  {7, {2, 4, 3, 5, 1}},
        {8, {2, 4, 3, 5, 1}}, {9, {1, 2, 3, 4, 5}}, {42, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        // Orders that have a menu item are chosen through it; sort 42 has none and is set
        // directly, and it expects the same order as sort 0.
        if (QAction* item = FrmMain->mn_Sort->findChild<QAction*>(QString("mnSort%1").arg(c.sort)))
            item->trigger();
        else
            dmMain->SetSchuelerSort(c.sort);
        ProcessPendingMessages();
        EXPECT_EQ(Sids(dmMain->ADOquSchueler), c.sids) << "Sortierung " << c.sort;
        // The class-and-group student list must follow the same order as the main list.
        EXPECT_EQ(Sids(dmSchule->ADOquKGSchueler), c.sids) << "Sortierung " << c.sort;
        FrmMain->mn_SortClick();
        for (QAction* item : FrmMain->mn_Sort->actions())
            EXPECT_EQ(item->isChecked(), Tag(item) == c.sort) << "Sortierung " << c.sort;
    }
}

// The class-less lists keep their condition under every order: deregistered
// students stay out unless asked for.
TEST_F(StudentsTest, SortingKeepsTheConditionOfTheClasslessLists)
{
    const int next = AddYear("2010/11", 2);
    // Bea is deregistered and has no class, Ali has no class, and Anna is in 5a.
    AddStudent({1, 9, "Berger", "Bea", false, "01/01/2000", "", 0, true}, 0);
    AddStudent({2, 8, "Adler", "Ali"}, 0);
    AddStudent({3, 1, "Huber", "Anna"}, k5a);
    Reload();
    ShowTab(TFraSchueler::tabZuordnung);
    Choose(FraSchueler->cbJahreB, next);
    // The left list holds Ali only: Anna has a class this year and Bea is deregistered.
    EXPECT_EQ(Sids(dmSchule->ADOquSA), (QList<int>{2}));

    for (int sort : {1, 0, 4}) {
        dmMain->SetSchuelerSort(sort);
        EXPECT_TRUE(dmSchule->ADOquSA.Active());
        EXPECT_EQ(Sids(dmSchule->ADOquSA), (QList<int>{2})) << "Sortierung " << sort;
        // Each re-sort rebuilds the SQL, which must still hold the deregistered condition.
        EXPECT_TRUE(dmSchule->ADOquSA.SQL.Text().contains(" AND Abgemeldet=0 "));
    }

    FraSchueler->cbAbgemeldetA->click();
    dmMain->SetSchuelerSort(1);
    // With the checkbox on, Bea joins by name order (Adler, Berger) and by number (8, 9).
    EXPECT_EQ(Sids(dmSchule->ADOquSA), (QList<int>{2, 1}));
    dmMain->SetSchuelerSort(0);
    EXPECT_EQ(Sids(dmSchule->ADOquSA), (QList<int>{2, 1}));
    // The right list, which the left checkbox does not touch, holds Anna and Ali but not Bea.
    EXPECT_EQ(Sids(dmSchule->ADOquSB), (QList<int>{3, 2}));
}

TEST_F(StudentsTest, AWholeClassMovesToTheNextYear)
{
    const int next = AddYear("2010/11", 2);
    const int k6a = AddKlasse(next, "6a");
    AddStudent({1, 1, "Huber", "Anna"}, k5a);
    AddStudent({2, 2, "Meier", "Max"}, k5a);
    AddStudent({3, 3, "Zach", "Zoe"}, k5a);
    Reload();
    ShowTab(TFraSchueler::tabZuordnung);
    TFraSchueler& f = *FraSchueler;

    EXPECT_EQ(f.lbJahrA->text(), "2009/10");
    Choose(f.cbJahreB, next);
    EXPECT_EQ(dmSchule->ZielJahr, next);
    Choose(f.cbKlassenA, k5a);
    EXPECT_EQ(Sids(dmSchule->ADOquSA), (QList<int>{1, 2, 3}));
    // Without a class on the right nothing can be assigned.
    EXPECT_FALSE(f.btnA2B->isEnabled());
    EXPECT_FALSE(f.btn2B->isEnabled());
    EXPECT_FALSE(dmSchule->ac2B->Execute());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE KID<1"), 0);

    Choose(f.cbKlassenB, k6a);
    EXPECT_TRUE(f.btnA2B->isEnabled());
    EXPECT_TRUE(f.btn2B->isEnabled());
    // The confirmation names the number of students, here 3.
    dialogs->Answer("3 Datensätze zuordnen?", mrYes);
    f.btnA2B->click();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE KID=%1").arg(k6a)), 3);
    EXPECT_EQ(dmSchule->ADOquSB.RecordCount(), 3);

    // All three already belong to 6a, so the second click only shows this message.
    dialogs->Answer("Es sind bereits alle angezeigten Datensätze Klassen zugeordnet.", mrOk);
    f.btnA2B->click();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE KID=%1").arg(k6a)), 3);

    // One student taken out on the right and put back from the left.
    dmSchule->ADOquSB.Locate("SID", 2);
    // Removes the membership of the right list's current student, Max.
    f.btnDelB->click();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE KID=%1").arg(k6a)), 2);
    dmSchule->ADOquSA.Locate("SID", 2);
    f.btn2B->click();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE SID=2 AND KID=%1").arg(k6a)), 1);
    // A student with a class in the target year is not assigned twice.
    f.btn2B->click();
    // The second click on Max still leaves three memberships in 6a.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE KID=%1").arg(k6a)), 3);

    // "Keine Klasse" shows the students without a class this year.
    f.btnKeineKlasse->click();
    EXPECT_EQ(dmSchule->ListeAKID, 0);
    // Every student has a class this year, so the classless list is empty and nothing can be
    // assigned.
    EXPECT_TRUE(dmSchule->ADOquSA.IsEmpty());
    EXPECT_FALSE(f.btnA2B->isEnabled());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE KID<1"), 0);
}

TEST_F(StudentsTest, AClasslessStudentIsAssignedOnceOnly)
{
    const int next = AddYear("2010/11", 2);
    const int k6a = AddKlasse(next, "6a");
    const int k6b = AddKlasse(next, "6b");
    // Ali has no class in any year, so the left list holds only him.
    AddStudent({1, 1, "Adler", "Ali"}, 0);
    Reload();
    ShowTab(TFraSchueler::tabZuordnung);
    TFraSchueler& f = *FraSchueler;
    Choose(f.cbJahreB, next);
    Choose(f.cbKlassenB, k6a);
    ASSERT_EQ(Sids(dmSchule->ADOquSA), (QList<int>{1}));
    f.btn2B->click();
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE SID=1 AND KID=%1").arg(k6a)), 1);

    Choose(f.cbKlassenB, k6b);
    dialogs->Answer("Dieser Datensatz ist bereits einer Klasse zugeordnet.", mrOk);
    // Once Ali has a class in the target year, another class of that year is refused with the
    // message.
    f.btn2B->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE SID=1"), 1);
}

TEST_F(StudentsTest, GroupsAreFilledAndEmptied)
{
    const int gruppe = AddKlasse(year, "Rel", true);
    AddStudent({1, 1, "Huber", "Anna"}, k5a);
    AddStudent({2, 2, "Meier", "Max"}, k5a);
    // Zoe is deregistered, so she is not offered for the group.
    AddStudent({3, 3, "Zach", "Zoe", false, "01/01/2000", "", 0, true}, k5a);
    Reload();
    ShowTab(TFraSchueler::tabGruppen);
    TFraSchueler& f = *FraSchueler;
    Choose(f.cbGruppe03, gruppe);
    ASSERT_EQ(dmMain->GetAktGruppeID(), gruppe);
    // The non-member list holds the registered students of the class, and the member list starts
    // empty.
    EXPECT_EQ(Sids(dmSchule->ADOquNGSchueler), (QList<int>{1, 2}));
    EXPECT_TRUE(dmSchule->ADOquGSchueler.IsEmpty());

    auto click = [&](const char* name) {
        auto* b = FrmMain->findChild<TButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    };
    click("btnAlleZuG");
    EXPECT_EQ(Sids(dmSchule->ADOquGSchueler), (QList<int>{1, 2}));
    EXPECT_TRUE(dmSchule->ADOquNGSchueler.IsEmpty());

    dmSchule->ADOquGSchueler.Locate("SID", 1);
    click("btnSvonG");
    EXPECT_EQ(Sids(dmSchule->ADOquGSchueler), (QList<int>{2}));
    EXPECT_EQ(Sids(dmSchule->ADOquNGSchueler), (QList<int>{1}));
    click("btnSzuG");
    EXPECT_EQ(Sids(dmSchule->ADOquGSchueler), (QList<int>{1, 2}));

    click("btnAlleVonG");
    EXPECT_TRUE(dmSchule->ADOquGSchueler.IsEmpty());
    click("btnAlleZuG");
    // Emptying the group deletes only its own memberships; all three memberships in 5a, Zoe's
    // included, remain.
    click("btnGruppeLeeren");
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE KID=%1").arg(gruppe)), 0);
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Gruppen WHERE KID=%1").arg(k5a)), 3);

    // Leaving the tab closes its lists.
    ShowTab(TFraSchueler::tabStamm);
    EXPECT_FALSE(dmSchule->ADOquGSchueler.Active());
    EXPECT_FALSE(dmSchule->ADOquNGSchueler.Active());
}

// The list of a student's classes of every year is read only while the
// students page shows, and shows the student chosen meanwhile on its return.
TEST_F(StudentsTest, TheClassesOfEveryYearAreReadOnlyWhileThePageShows)
{
    // The older year sorts first, and Ben also belongs to 4b there.
    const int older = AddYear("2008/09", 0);
    const int k4b = AddKlasse(older, "4b");
    AddStudent({1, 1, "Huber", "Anna"}, k5a);
    AddStudent({2, 2, "Maier", "Ben"}, k5a);
    Sql(QString("INSERT INTO Gruppen (SID, KID) VALUES (2, %1)").arg(k4b));
    Reload();
    ShowTab(TFraSchueler::tabStamm);
    ASSERT_TRUE(dmSchule->ADOquVorklassen.Active());
    FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgNoten);
    // As with ShowTab, the page change handler is called directly after the index is set.
    FrmMain->pcMainChange();
    ProcessPendingMessages();
    EXPECT_FALSE(dmSchule->ADOquVorklassen.Active());
    dmMain->SetAktSchueler(2);
    ProcessPendingMessages();
    // Choosing another student while the grades page shows must not reopen the list.
    EXPECT_FALSE(dmSchule->ADOquVorklassen.Active());
    FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgSchueler);
    FrmMain->pcMainChange();
    ProcessPendingMessages();
    ASSERT_TRUE(dmSchule->ADOquVorklassen.Active());
    // On the return the list shows Ben's classes, 5a and 4b, and the grid's current row is his.
    EXPECT_EQ(dmSchule->ADOquVorklassen.RecordCount(), 2);
    EXPECT_EQ(FraSchueler->dbgSchueler->CellText(2, FraSchueler->dbgSchueler->Row()), "Maier");
}

TEST_F(StudentsTest, TheRecordTabShowsTheStudentAndItsClasses)
{
    Sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (7, 1, 'evangelisch', 0)");
    const int rid = Count("SELECT MAX(PID) FROM Params WHERE PTyp=7");
    AddStudent({1, 1, "Huber", "Anna", false, "03/01/2000", "", rid}, k5a);
    Reload();
    ShowTab(TFraSchueler::tabStamm);
    EXPECT_EQ(edit("dbedFamname")->text(), "Huber");
    // Stored as month/day 03/01/2000, the birth date shows as 01.03.2000.
    EXPECT_EQ(edit("dbedGebDat")->text(), "01.03.2000");
    auto* religion = dynamic_cast<TDBLookupComboBox*>(FrmMain->findChild<QWidget*>("dblcReligion"));
    ASSERT_NE(religion, nullptr);
    EXPECT_EQ(religion->currentText(), "evangelisch");
    auto* geschlecht = dynamic_cast<TDBRadioGroup*>(FrmMain->findChild<QWidget*>("dbrgGeschlecht"));
    ASSERT_NE(geschlecht, nullptr);
    // A female student selects index 1, since button 0 is "M".
    EXPECT_EQ(geschlecht->ItemIndex(), 1);
    EXPECT_EQ(FraSchueler->dbgVorklassen->CellText(2, 1), "5a");
    EXPECT_EQ(FraSchueler->dbgSchueler->CellText(2, 1), "Huber");

    // Choosing "M" writes TRUE.
    geschlecht->Button(0)->click();
    key(Qt::Key_Return);
    // Jet stores TRUE as -1, which Count reads back.
    EXPECT_EQ(Count("SELECT Geschlecht FROM Schueler WHERE SID=1"), -1);

    // The absences tab names the student whose absences it shows; from the
    // tab after it on the caption names the class only.
    ShowTab(TFraSchueler::tabFehl);
    EXPECT_EQ(FrmMain->Caption(), "Quilmar Schülerverwaltung: 5a Huber Anna (1)");
    ShowTab(TFraSchueler::tabGruppen);
    EXPECT_EQ(FrmMain->Caption(), "Quilmar Schülerverwaltung: 5a");
    // The notes tab names the student again.
    ShowTab(TFraSchueler::tabNotizen);
    EXPECT_EQ(FrmMain->Caption(), "Quilmar Schülerverwaltung: 5a Huber Anna (1)");
}

TEST_F(StudentsTest, ANewClassOfTheTargetYearIsOfferedAtOnce)
{
    const int next = AddYear("2010/11", 2);
    AddStudent({1, 1, "Huber", "Anna"}, k5a);
    Reload();
    ShowTab(TFraSchueler::tabZuordnung);
    TFraSchueler& f = *FraSchueler;
    Choose(f.cbJahreB, next);
    Choose(f.cbKlassenA, k5a);
    // The target year has no classes yet, so the right combo starts empty.
    EXPECT_EQ(f.cbKlassenB->count(), 0);

    // Fills the new-class dialog when it opens: short name 6a, then OK.
    dialogs->OnForm("FrmGruppeNeu", [](TForm& form) {
        form.findChild<QLineEdit*>("edKurz")->setText("6a");
        form.findChild<TButton*>("btnOK")->click();
    });
    f.btnNeueKlasse->click();
    // The class is created in the target year as a class, not a group.
    EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM Klassen WHERE Kurz='6a' AND JID=%1 AND Gruppe=0").arg(next)), 1);
    ASSERT_EQ(f.cbKlassenB->count(), 1);
    EXPECT_EQ(f.cbKlassenB->itemText(0), "6a");
    // The left side keeps its class.
    EXPECT_EQ(f.cbKlassenA->currentText(), "5a");
    // The left side's list still belongs to 5a after the new class is added.
    EXPECT_EQ(dmSchule->ListeAKID, k5a);
}
