// The layer on a schema written in Jet DDL and run through the translator,
// as the program creates and upgrades its database.

#include "DbFixture.h"

namespace {

class JetSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("Quilmar4.mdb"));
        CreateDatabaseFile(path, kTestPassword);
        conn.SetConnectionString(JetConnectionString(path));
        conn.Execute(
            "CREATE TABLE PalmSync (PSID AUTOINCREMENT PRIMARY KEY, Tablename VARCHAR(50), "
            "LastSync DateTime, SyncOK BIT, Info MEMO)");
        conn.Execute(
            "CREATE TABLE Struktur (CID AUTOINCREMENT PRIMARY KEY, Version INTEGER, Sub INTEGER, "
            "Command MEMO, Erledigt BIT)");
        conn.Execute(
            "CREATE TABLE Noten2 (NID AUTOINCREMENT PRIMARY KEY, SID integer, Wert REAL, Punkte SMALLINT, "
            "Teilnoten IMAGE, Anm1 MEMO, Deleted BIT, Stufe BYTE, Bezeichnung TEXT(20), Gewicht DOUBLE)");
    }

    QTemporaryDir dir;
    QString path;
    TADOConnection conn;
};

}  // namespace

TEST_F(JetSchemaTest, JetColumnTypesBecomeFieldTypes)
{
    TADOTable t(&conn);
    t.SetTableName("Noten2");
    t.Open();
    const std::pair<const char*, TFieldType> expected[] = {
        {"NID", ftAutoInc},     {"SID", ftInteger},    {"Wert", ftFloat},
        {"Punkte", ftSmallint}, {"Teilnoten", ftBlob}, {"Anm1", ftMemo},
        {"Deleted", ftBoolean}, {"Stufe", ftByte},     {"Bezeichnung", ftWideString},
        {"Gewicht", ftFloat},
    };
    for (const auto& [name, type] : expected)
        EXPECT_EQ(t.FieldByName(name)->DataType(), type) << name;
    EXPECT_EQ(t.FieldByName("Bezeichnung")->Size(), 20);

    t.Append();
    t.FieldByName("SID")->SetAsInteger(7);
    t.FieldByName("Bezeichnung")->SetAsString(QString::fromUtf8("Schularbeit Ä"));
    t.Post();
    EXPECT_EQ(t.FieldByName("NID")->AsInteger(), 1);
    EXPECT_FALSE(t.FieldByName("Deleted")->AsBoolean());  // the column's default, never null
    EXPECT_FALSE(t.FieldByName("Deleted")->IsNull());
    t.Edit();
    t.FieldByName("Deleted")->SetAsBoolean(true);
    t.Post();

    TADOQuery q(&conn);
    q.SQL.SetText("SELECT COUNT(*) AS n FROM Noten2 WHERE Deleted=TRUE AND Bezeichnung='schularbeit ä'");
    q.Open();
    EXPECT_EQ(q.FieldByName("n")->AsInteger(), 1);
}

TEST_F(JetSchemaTest, AddedColumnsAppearAtTheNextOpen)
{
    TADOTable t(&conn);
    t.SetTableName("PalmSync");
    t.Open();
    t.Append();
    t.FieldByName("Tablename")->SetAsString("Schueler");
    t.Post();
    EXPECT_EQ(t.FindField("Showing"), nullptr);
    t.Close();
    conn.Execute("ALTER TABLE PalmSync ADD COLUMN Showing BIT");
    conn.Execute("UPDATE PalmSync SET Showing = -1");
    t.Open();
    ASSERT_NE(t.FindField("Showing"), nullptr);
    EXPECT_EQ(t.FieldByName("Showing")->DataType(), ftBoolean);
    EXPECT_TRUE(t.FieldByName("Showing")->AsBoolean());
    QStringList tables;
    conn.GetTableNames(tables);
    EXPECT_EQ(tables, QStringList({"Noten2", "PalmSync", "Struktur"}));
}

TEST_F(JetSchemaTest, JetQueriesDatesAndTextOrder)
{
    conn.Execute("CREATE TABLE Schueler (SID INTEGER, Famname TEXT(30), Vorname TEXT(30), GebDat DATETIME)");
    const char* rows[][3] = {{"Zach", "Ida", "#12/31/2009#"},
                             {"Ärger", "Otto", "#01/15/2008#"},
                             {"Adler", "Eva", "#06/01/2010#"},
                             {"öffner", "Udo", "#03/03/2003#"},
                             {"Ofen", "Ute", "#02/02/2002#"}};
    int sid = 0;
    for (const auto& r : rows)
        conn.Execute(QStringLiteral("INSERT INTO Schueler (SID, Famname, Vorname, GebDat) VALUES (%1, '%2', '%3', %4)")
                         .arg(++sid)
                         .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])));
    TADOTable t(&conn);
    t.SetTableName("Schueler");
    t.SetIndexFieldNames("Famname");
    t.Open();
    EXPECT_EQ(Column(t, "Famname"),
              QStringList({"Adler", QString::fromUtf8("Ärger"), "Ofen", QString::fromUtf8("öffner"), "Zach"}));
    EXPECT_TRUE(t.Locate("Famname", QString::fromUtf8("ÄRGER")));
    EXPECT_EQ(t.FieldByName("GebDat")->DisplayText(), "15.01.2008");
    t.SetFilter(QString::fromUtf8("Famname='ÖFFNER' OR GebDat > 40178"));
    t.SetFiltered(true);
    EXPECT_EQ(Column(t, "Vorname"), QStringList({"Eva", "Udo"}));

    TADOQuery q(&conn);
    q.SQL.Add("SELECT Famname+' '+Vorname AS GesName FROM Schueler");
    q.SQL.Add("WHERE GebDat >= #12/31/2009# OR Famname LIKE 'O*'");
    q.SQL.Add("ORDER BY Famname");
    q.Open();
    EXPECT_EQ(Column(q, "GesName"), QStringList({"Adler Eva", "Ofen Ute", "Zach Ida"}));
    EXPECT_TRUE(q.FieldByName("GesName")->ReadOnly());
}

TEST_F(JetSchemaTest, UpgradeScriptRowsAreMarkedDoneOneByOne)
{
    conn.Execute(
        "INSERT INTO Struktur (Version, Sub, Command, Erledigt) VALUES (4, 0, 'CREATE TABLE Neu (A INTEGER)', FALSE)");
    conn.Execute(
        "INSERT INTO Struktur (Version, Sub, Command, Erledigt) VALUES (4, 0, 'DROP TABLE Gibtsnicht', FALSE)");
    conn.Execute("INSERT INTO Struktur (Version, Sub, Command, Erledigt) VALUES (3, 0, 'DROP TABLE Noten2', FALSE)");
    TADOTable struktur(&conn);
    TADOCommand command(&conn);
    struktur.SetTableName("Struktur");
    struktur.SetFilter(" Version=4 AND Sub=0 ");
    struktur.SetFiltered(true);
    struktur.Open();
    QStringList log;
    for (struktur.First(); !struktur.Eof(); struktur.Next()) {
        const QString cid = struktur.FieldByName("CID")->AsString();
        try {
            command.SetCommandText(struktur.FieldByName("Command")->AsString());
            command.Execute();
            struktur.Edit();
            struktur.FieldByName("Erledigt")->SetAsBoolean(true);
            struktur.Post();
            log << cid + ": ausgeführt.";
        } catch (const EDatabaseError& e) {
            log << cid + ": Exception: " + e.NativeMessage;
        }
    }
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], "1: ausgeführt.");
    EXPECT_TRUE(log[1].startsWith("2: Exception: no such table")) << log[1].toStdString();
    TADOQuery done(&conn);
    done.SQL.SetText("SELECT CID FROM Struktur WHERE Erledigt ORDER BY CID");
    done.Open();
    EXPECT_EQ(Column(done, "CID"), QStringList({"1"}));
    QStringList tables;
    conn.GetTableNames(tables);
    EXPECT_TRUE(tables.contains("Neu"));
    EXPECT_TRUE(tables.contains("Noten2"));
}
