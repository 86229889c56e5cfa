/*
 * Tests the query dataset on joined tables of the school data. It names repeated columns of a
 * join, splits a post of a joined row into writes to each source table, and parses parameters from
 * the SQL text. The parameters are filled by hand, in BeforeOpen, or from a master dataset through
 * a data source. Each test runs TADOQuery or TADOCommand on the fixture's conn after SetUp has
 * filled the tables with addSchool. Results are then read back from the database with scalar
 * rather than through the dataset.
 */
#include "DbFixture.h"

namespace {

class QueryTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addSchool();
    }

    // The field names in dataset order, so a test can compare the whole list.
    QStringList fieldNames(const TDataSet& ds)
    {
        QStringList names;
        for (const TField* f : ds.Fields())
            names << f->FieldName();
        return names;
    }
};

}  // namespace

// s.* brings Schueler's KID and g.KID brings a second KID, so both must be qualified by their
// alias and no bare KID may remain. A unique name such as Famname stays bare. FieldByName ignores
// case, so "S.kid" finds s.KID.
TEST_F(QueryTest, RepeatedColumnNamesAreQualifiedAsJetDid)
{
    TADOQuery q(&conn);
    q.SQL.Add("SELECT s.*, g.KID");
    q.SQL.Add("FROM Schueler s, Gruppen g");
    q.SQL.Add("WHERE s.SID=g.SID  and g.KID=1");
    q.Open();
    const QStringList names = fieldNames(q);
    EXPECT_TRUE(names.contains("s.KID")) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains("g.KID")) << names.join(',').toStdString();
    EXPECT_FALSE(names.contains("KID"));
    EXPECT_TRUE(names.contains("Famname"));
    EXPECT_EQ(q.FieldByName("S.kid")->OriginTable(), "Schueler");

    // With g.KID renamed there is no clash, so Schueler's column keeps its bare name KID.
    q.SQL[0] = "SELECT s.*, g.KID AS gKID";
    q.Open();
    EXPECT_TRUE(fieldNames(q).contains("KID"));
    EXPECT_TRUE(fieldNames(q).contains("gKID"));

    q.SQL.SetText("SELECT k.Kurz, p.Kurz FROM Klassen AS k INNER JOIN Klassen p ON p.KID = k.KID");
    q.Open();  // a table joined to itself: the names still differ
    // With one table twice, both columns are qualified by the table name, and the second gets the
    // suffix _1.
    EXPECT_EQ(fieldNames(q), QStringList({"Klassen.Kurz", "Klassen.Kurz_1"}));
}

TEST_F(QueryTest, PostingAJoinedRowWritesEachColumnToItsTable)
{
    // Gives SID 2 an identical twin, so that the later edit must change only one of the two stored
    // rows.
    sqlite("INSERT INTO Schueler SELECT * FROM Schueler WHERE SID=2");  // a twin row
    TADOQuery q(&conn);
    q.SQL.Add("SELECT s.*, g.KID AS gKID, k.Kurz, k.Lang, s.Famname || ', ' || s.Vorname AS Name");
    q.SQL.Add("FROM Schueler s, Gruppen g, Klassen k");
    q.SQL.Add("WHERE s.SID=g.SID AND g.KID=k.KID AND g.KID=:KID");
    q.SQL.Add("ORDER BY s.KatNr");
    q.Parameters.ParamByName("KID")->Value = 2;
    q.Open();
    ASSERT_TRUE(q.Locate("SID", 3));
    q.Edit();
    q.FieldByName("Famname")->SetAsString("Adler-Berg");  // Schueler: no key, found by its values
    q.FieldByName("gKID")->SetAsInteger(3);               // Gruppen: no key either
    q.FieldByName("Lang")->SetAsString("Zweite Bee");     // Klassen: its key is not in the row
    // Name is computed from two columns and has no origin column, so setting it throws.
    EXPECT_THROW(q.FieldByName("Name")->SetAsString("x"), EDatabaseError);
    q.Post();
    EXPECT_EQ(scalar("SELECT Famname FROM Schueler WHERE SID=3").toString(), "Adler-Berg");
    // Only "3" is left for SID 3, so the Gruppen row was moved and not copied; SID 4 keeping both
    // of its rows shows that the keyless update hit only SID 3's row.
    EXPECT_EQ(scalar("SELECT group_concat(KID) FROM Gruppen WHERE SID=3").toString(), "3");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Gruppen WHERE SID=4").toInt(), 2);
    EXPECT_EQ(scalar("SELECT Lang FROM Klassen WHERE KID=2").toString(), "Zweite Bee");
    // Only KID 2's row changed, although KID was not in the selected columns.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Klassen WHERE Lang='Zweite Bee'").toInt(), 1);

    // Of two identical stored rows only one changes.
    q.Parameters.ParamByName("KID")->Value = 1;
    q.Close();
    q.Open();
    // With class 1 both twin rows appear, as the two "Maier".
    EXPECT_EQ(Column(q, "Famname"), QStringList({"Huber", "Maier", "Maier", "Zach"}));
    ASSERT_TRUE(q.Locate("SID", 2));
    q.Edit();
    q.FieldByName("Vorname")->SetAsString("Berndt");
    q.Post();
    // In rowid order the first-stored twin comes first; "Berndt,Bernd" shows that it changed and
    // the copy kept its name.
    EXPECT_EQ(scalar("SELECT group_concat(Vorname) FROM (SELECT Vorname FROM Schueler WHERE SID=2 ORDER BY rowid)")
                  .toString(),
              "Berndt,Bernd");

    q.SQL.SetText("SELECT k.KID, k.Kurz, g.SID FROM Klassen k, Gruppen g WHERE k.KID=g.KID AND g.SID=3");
    q.Open();
    q.Edit();
    q.FieldByName("Kurz")->SetAsString("3R");  // Klassen by its key
    q.Post();
    EXPECT_EQ(scalar("SELECT Kurz FROM Klassen WHERE KID=3").toString(), "3R");
    // A joined row without a single target table cannot be deleted; RecordCount stays 1.
    EXPECT_THROW(q.Delete(), EDatabaseError);  // which table would lose the row?
    EXPECT_EQ(q.RecordCount(), 1);

    q.SQL.SetText("SELECT * FROM Klassen WHERE Gruppe=0");
    q.Open();
    q.Delete();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Klassen").toInt(), 2);
    q.Append();
    q.FieldByName("Kurz")->SetAsString("5E");
    q.Post();
    // KID and Gruppe are read back after Post although only Kurz was set.
    EXPECT_EQ(q.FieldByName("KID")->AsInteger(), 4);
    EXPECT_EQ(q.FieldByName("Gruppe")->AsBoolean(), false);

    q.SQL.SetText("SELECT COUNT(*) FROM Klassen");
    q.Open();
    // An aggregate column has no origin table, so the dataset is read-only and Edit throws.
    EXPECT_FALSE(q.CanModify());
    EXPECT_THROW(q.Edit(), EDatabaseError);
}

TEST_F(QueryTest, ParametersByHandInBeforeOpenAndFromTheText)
{
    TADOQuery q(&conn);
    q.SQL.Add("SELECT * FROM Schueler s");
    q.SQL.Add("WHERE s.KID=:KID AND (s.GebDat >= :Von OR :Von IS NULL) AND s.Abgemeldet=:Weg");
    q.SQL.Add("  AND s.Famname <> ':Nix'");
    q.SQL.Add("ORDER BY s.SID");
    ASSERT_EQ(q.Parameters.Count(), 3);  // Von twice is one parameter; a literal holds none
    EXPECT_EQ(q.Parameters[0]->Name, "KID");
    EXPECT_EQ(q.Parameters[1]->Name, "Von");
    EXPECT_EQ(q.Parameters[2]->Name, "Weg");
    EXPECT_THROW(q.Parameters.ParamByName("Nix"), EDatabaseError);
    // ParamByName throws for an unknown name, where FindParam returns nullptr. Both ignore case,
    // as "kid" in BeforeOpen shows.
    EXPECT_EQ(q.Parameters.FindParam("nix"), nullptr);

    int opened = 0;
    // BeforeOpen runs on each Open before the statement runs, so the KID set there is the one
    // used.
    q.BeforeOpen = [&](TDataSet*) {
        ++opened;
        q.Parameters.ParamByName("kid")->Value = 1;
    };
    q.Parameters.ParamByName("Weg")->Value = false;
    q.Open();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Column(q, "SID"), QStringList({"1", "2"}));
    q.Close();
    // With Von set, the ":Von IS NULL" alternative is false, so only students born on or after
    // that date remain: SID 2.
    q.Parameters.ParamByName("Von")->Value = QDate(2000, 3, 1);
    q.Open();
    EXPECT_EQ(Column(q, "SID"), QStringList({"2"}));

    // Changing the text closes the query; a parameter that stays keeps its value.
    q.SQL[3] = "ORDER BY s.SID DESC";
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.Parameters.ParamByName("Von")->Value, QVariant(QDate(2000, 3, 1)));
    // An invalid QVariant binds NULL, so ":Von IS NULL" is true again and the date no longer
    // filters.
    q.Parameters.ParamByName("Von")->Value = QVariant();
    q.Open();
    EXPECT_EQ(Column(q, "SID"), QStringList({"2", "1"}));
    EXPECT_EQ(QString(q.SQL[3]), "ORDER BY s.SID DESC");
    EXPECT_EQ(q.SQL.Strings(0), "SELECT * FROM Schueler s");
    // The text has four lines, indexes 0 to 3; reading or writing past the last line throws.
    EXPECT_THROW(q.SQL.Strings(4), EDatabaseError);
    EXPECT_THROW(q.SQL[7] = "x", EDatabaseError);
    // Text joins the lines with CRLF and ends with one.
    EXPECT_EQ(q.SQL.Text(),
              "SELECT * FROM Schueler s\r\nWHERE s.KID=:KID AND (s.GebDat >= :Von OR :Von IS NULL) "
              "AND s.Abgemeldet=:Weg\r\n  AND s.Famname <> ':Nix'\r\nORDER BY s.SID DESC\r\n");
    q.SQL.Clear();
    EXPECT_EQ(q.Parameters.Count(), 0);
    q.SQL.Add("UPDATE Schueler SET KatNr=KatNr+:Plus WHERE KID=:KID");
    q.Parameters.ParamByName("Plus")->Value = 10;
    q.Parameters.ParamByName("KID")->Value = 2;
    // ExecSQL returns the number of changed rows: the two students of class 2.
    EXPECT_EQ(q.ExecSQL(), 2);
    // An UPDATE returns no rows, so Open throws and leaves the query inactive.
    EXPECT_THROW(q.Open(), EDatabaseError);  // no rows to show
    EXPECT_FALSE(q.Active());

    TADOCommand cmd(&conn);
    cmd.SetCommandText("DELETE FROM Gruppen WHERE KID=:KID");
    cmd.Parameters.ParamByName("KID")->Value = 1;
    // Execute counts the deleted rows: the three Gruppen rows of class 1.
    EXPECT_EQ(cmd.Execute(), 3);
    // The maximum includes the +10 that ExecSQL added to class 2.
    EXPECT_EQ(scalar("SELECT MAX(KatNr) FROM Schueler").toInt(), 14);
}

TEST_F(QueryTest, AQueryFollowsItsMastersRowThroughItsParameters)
{
    TADOTable klassen(&conn);
    klassen.SetTableName("Klassen");
    // Ordered by KID, so First and Next step through the classes in key order.
    klassen.SetIndexFieldNames("KID");
    TDataSource dsKlassen;
    dsKlassen.SetDataSet(&klassen);

    TADOQuery schueler(&conn);
    schueler.SQL.SetText(
        "SELECT s.*, g.KID AS gKID FROM Schueler s, Gruppen g\r\n"
        "WHERE s.SID=g.SID  and g.KID=:KID \r\nORDER BY s.KatNr");
    // The :KID parameter takes the master's current KID, and the query reopens when the master
    // moves to another class.
    schueler.SetDataSource(&dsKlassen);
    int opens = 0;
    schueler.BeforeOpen = [&](TDataSet*) { ++opens; };
    klassen.Open();
    schueler.Open();
    EXPECT_EQ(Column(schueler, "Famname"), QStringList({"Huber", "Maier", "Zach"}));
    klassen.Next();
    EXPECT_EQ(Column(schueler, "Famname"), QStringList({"Adler", "Zach"}));
    // Two opens: the first Open and the one caused by Next.
    EXPECT_EQ(opens, 2);
    klassen.Edit();
    klassen.FieldByName("Lang")->SetAsString("Zweite");
    klassen.Post();
    EXPECT_EQ(opens, 2);  // the same class: no reopening
    klassen.Next();
    // The third class has no students in Gruppen.
    EXPECT_TRUE(schueler.IsEmpty());

    schueler.SetDataSource(nullptr);
    klassen.First();
    // Without the data source a move of the master no longer reopens the query; only Refresh with
    // a new value does.
    EXPECT_TRUE(schueler.IsEmpty());  // detached: stays as it was
    schueler.Parameters.ParamByName("KID")->Value = 2;
    schueler.Refresh();
    EXPECT_EQ(schueler.RecordCount(), 2);
}
