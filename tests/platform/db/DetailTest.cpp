/*
 * Links Gruppen as a detail to Klassen through a data source, so the detail shows only rows whose
 * KID matches the master's current row, ordered by KID and SID. members() reads the detail's SID
 * column and so moves the detail cursor to Eof. The tests cover following master moves, a closed
 * or detached master, detail edits that a master move posts or drops, a failing post that stops
 * the move, disabled master controls, and a query as master.
 */
#include "DbFixture.h"

namespace {

// Classes as master, their memberships as detail table.
class DetailTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addSchool();
        klassen.SetTableName("Klassen");
        klassen.SetIndexFieldNames("KID");
        dsKlassen.SetDataSet(&klassen);
        gruppen.SetTableName("Gruppen");
        // SID as second key gives the member order the tests compare.
        gruppen.SetIndexFieldNames("KID;SID");
        gruppen.SetMasterFields("KID");
        gruppen.SetMasterSource(&dsKlassen);
        // The master is opened first so the detail opens already filtered.
        klassen.Open();
        gruppen.Open();
    }

    QStringList members() { return Column(gruppen, "SID"); }

    TADOTable klassen{&conn};
    TDataSource dsKlassen;
    TADOTable gruppen{&conn};
};

}  // namespace

TEST_F(DetailTest, TheDetailShowsTheRowsOfTheMastersRow)
{
    EXPECT_EQ(members(), QStringList({"1", "2", "4"}));
    klassen.Next();
    EXPECT_EQ(members(), QStringList({"3", "4"}));
    klassen.Last();
    // Class 3 has no rows in Gruppen.
    EXPECT_TRUE(gruppen.IsEmpty());
    klassen.Close();
    // A closed master empties the detail but does not close it.
    EXPECT_TRUE(gruppen.Active());
    EXPECT_TRUE(gruppen.IsEmpty());
    klassen.Open();
    EXPECT_EQ(members(), QStringList({"1", "2", "4"}));

    // Detached it shows the whole table, attached again it follows.
    gruppen.SetMasterSource(nullptr);
    EXPECT_EQ(gruppen.RecordCount(), 5);
    klassen.Next();
    // Re-attached, the detail picks up the master's current row, KID 2.
    gruppen.SetMasterSource(&dsKlassen);
    EXPECT_EQ(members(), QStringList({"3", "4"}));
}

TEST_F(DetailTest, EditOnAnEmptyDetailInsertsARowOfTheMaster)
{
    klassen.Last();  // the group without members
    ASSERT_TRUE(gruppen.IsEmpty());
    // Edit on an empty detail starts an insert with KID taken from the master, here 3.
    gruppen.Edit();
    EXPECT_EQ(gruppen.State(), dsInsert);
    EXPECT_EQ(gruppen.FieldByName("KID")->AsInteger(), 3);
    gruppen.FieldByName("SID")->SetAsInteger(4);
    klassen.First();  // moving the master posts the detail first
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Gruppen WHERE KID=3 AND SID=4").toInt(), 1);
    EXPECT_EQ(gruppen.State(), dsBrowse);
    EXPECT_EQ(members(), QStringList({"1", "2", "4"}));

    gruppen.Append();  // nothing typed: moving on drops the row
    klassen.Next();
    // Still 6: the five sample rows plus the one posted above; the empty appended row was dropped.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Gruppen").toInt(), 6);

    gruppen.First();
    gruppen.Edit();
    gruppen.FieldByName("SID")->SetAsInteger(9);
    klassen.Prior();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Gruppen WHERE KID=2 AND SID=9").toInt(), 1);
    EXPECT_EQ(members(), QStringList({"1", "2", "4"}));
}

TEST_F(DetailTest, AFailingDetailPostKeepsTheMasterWhereItWas)
{
    gruppen.BeforePost = [](TDataSet* ds) {
        if (ds->FieldByName("SID")->AsInteger() < 0)
            Abort();
    };
    gruppen.Edit();
    gruppen.FieldByName("SID")->SetAsInteger(-5);
    // Abort in BeforePost throws out of the master's Next, so the master stays on KID 1 and the
    // detail stays in edit mode.
    EXPECT_THROW(klassen.Next(), EAbort);
    EXPECT_EQ(klassen.FieldByName("KID")->AsInteger(), 1);
    EXPECT_EQ(gruppen.State(), dsEdit);
    gruppen.Cancel();
    klassen.Next();
    EXPECT_EQ(members(), QStringList({"3", "4"}));
}

TEST_F(DetailTest, WhileTheMastersControlsAreOffTheDetailWaits)
{
    klassen.DisableControls();
    klassen.DisableControls();
    klassen.Next();
    EXPECT_EQ(members(), QStringList({"1", "2", "4"}));
    klassen.EnableControls();
    EXPECT_EQ(members(), QStringList({"1", "2", "4"}));
    klassen.EnableControls();
    // Disabling is counted, so the detail follows only at the second EnableControls.
    EXPECT_EQ(members(), QStringList({"3", "4"}));
}

TEST_F(DetailTest, ATableFollowsAQueryByKey)
{
    TADOQuery quSchueler(&conn);
    // The rows of class 2: Adler and Zach, each joined to one Gruppen row.
    quSchueler.SQL.SetText("SELECT s.*, g.KID AS gKID FROM Schueler s, Gruppen g WHERE s.SID=g.SID AND g.KID=2");
    TDataSource dsquSchueler;
    dsquSchueler.SetDataSet(&quSchueler);
    TADOTable schueler(&conn);
    // Given in capitals; the table is found anyway.
    schueler.SetTableName("SCHUELER");
    schueler.SetMasterSource(&dsquSchueler);
    schueler.SetMasterFields("SID");
    schueler.SetIndexFieldNames("SID");
    quSchueler.Open();
    schueler.Open();
    EXPECT_EQ(schueler.RecordCount(), 1);
    EXPECT_EQ(schueler.FieldByName("Famname")->AsString(), "Adler");
    quSchueler.Next();
    EXPECT_EQ(schueler.FieldByName("Famname")->AsString(), "Zach");
    schueler.Edit();
    schueler.FieldByName("Vorname")->SetAsString("Dorothea");
    schueler.Post();
    // Refresh rereads the query; the detail stays on the same student and shows the posted name.
    quSchueler.Refresh();
    EXPECT_EQ(quSchueler.FieldByName("Vorname")->AsString(), "Dorothea");
    EXPECT_EQ(schueler.FieldByName("Vorname")->AsString(), "Dorothea");
}
