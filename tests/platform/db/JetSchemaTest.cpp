// The layer on a schema written in Jet DDL and run through the translator,
// as the program creates and upgrades its database.

#include "DbFixture.h"
#include "platform/db/JetSql.h"

#include <functional>

namespace {

class JetSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("Quilmar4.mdb"));
        CreateDatabaseFile(path, kTestPassword);
        conn.SetConnectionString(JetConnectionString(path));
        // Unlike DbTest, the schema goes through conn.Execute, so each statement is written in Jet
        // DDL and translated before SQLite runs it.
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
    // REAL and DOUBLE both give ftFloat, IMAGE gives ftBlob, BIT gives ftBoolean and TEXT(20) a
    // wide string of size 20.
    for (const auto& [name, type] : expected)
        EXPECT_EQ(t.FieldByName(name)->DataType(), type) << name;
    EXPECT_EQ(t.FieldByName("Bezeichnung")->Size(), 20);

    t.Append();
    t.FieldByName("SID")->SetAsInteger(7);
    t.FieldByName("Bezeichnung")->SetAsString(QString::fromUtf8("Schularbeit Ä"));
    t.Post();
    // The first row of a fresh table gets auto number 1, and the field holds it right after Post.
    EXPECT_EQ(t.FieldByName("NID")->AsInteger(), 1);
    EXPECT_FALSE(t.FieldByName("Deleted")->AsBoolean());  // the column's default, never null
    EXPECT_FALSE(t.FieldByName("Deleted")->IsNull());
    t.Edit();
    t.FieldByName("Deleted")->SetAsBoolean(true);
    t.Post();

    TADOQuery q(&conn);
    // TRUE stands for the stored -1, and the text comparison ignores case for Ä as well, so the
    // row posted above counts.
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
    // The field list is fixed when the table opens.
    EXPECT_EQ(t.FindField("Showing"), nullptr);
    t.Close();
    conn.Execute("ALTER TABLE PalmSync ADD COLUMN Showing BIT");
    conn.Execute("UPDATE PalmSync SET Showing = -1");
    // Reopening reads the new column, and its stored -1 reads as true.
    t.Open();
    ASSERT_NE(t.FindField("Showing"), nullptr);
    EXPECT_EQ(t.FieldByName("Showing")->DataType(), ftBoolean);
    EXPECT_TRUE(t.FieldByName("Showing")->AsBoolean());
    QStringList tables;
    conn.GetTableNames(tables);
    // The three tables from SetUp, in name order rather than creation order.
    EXPECT_EQ(tables, QStringList({"Noten2", "PalmSync", "Struktur"}));
}

TEST_F(JetSchemaTest, JetQueriesDatesAndTextOrder)
{
    conn.Execute("CREATE TABLE Schueler (SID INTEGER, Famname TEXT(30), Vorname TEXT(30), GebDat DATETIME)");
    // Jet date literals give the month first, so #01/15/2008# is 15 January 2008.
    const char* rows[][3] = {{"Zach", "Ida", "#12/31/2009#"},
                             {"Ärger", "Otto", "#01/15/2008#"},
                             {"Adler", "Eva", "#06/01/2010#"},
                             {"öffner", "Udo", "#03/03/2003#"},
                             {"Ofen", "Ute", "#02/02/2002#"}};
    int sid = 0;
    // The first arg fills %1 with the number; %2 to %4 are then the lowest markers and get the
    // three strings in one pass.
    for (const auto& r : rows)
        conn.Execute(QStringLiteral("INSERT INTO Schueler (SID, Famname, Vorname, GebDat) VALUES (%1, '%2', '%3', %4)")
                         .arg(++sid)
                         .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])));
    TADOTable t(&conn);
    t.SetTableName("Schueler");
    t.SetIndexFieldNames("Famname");
    t.Open();
    // Umlauts sort with their base letter and case is ignored, so Ärger follows Adler and öffner
    // follows Ofen.
    EXPECT_EQ(Column(t, "Famname"),
              QStringList({"Adler", QString::fromUtf8("Ärger"), "Ofen", QString::fromUtf8("öffner"), "Zach"}));
    // Locate matches without regard to case, Ä included.
    EXPECT_TRUE(t.Locate("Famname", QString::fromUtf8("ÄRGER")));
    EXPECT_EQ(t.FieldByName("GebDat")->DisplayText(), "15.01.2008");
    // 40178 is 31.12.2009, so Zach's birth on that day is not greater and only Adler's 2010 date
    // passes; öffner matches by name, and the result keeps the Famname order.
    t.SetFilter(QString::fromUtf8("Famname='ÖFFNER' OR GebDat > 40178"));
    t.SetFiltered(true);
    EXPECT_EQ(Column(t, "Vorname"), QStringList({"Eva", "Udo"}));

    TADOQuery q(&conn);
    // + joins text and * is the LIKE wildcard; Zach and Adler qualify by date, Ofen by name, while
    // öffner does not match 'O*'.
    q.SQL.Add("SELECT Famname+' '+Vorname AS GesName FROM Schueler");
    q.SQL.Add("WHERE GebDat >= #12/31/2009# OR Famname LIKE 'O*'");
    q.SQL.Add("ORDER BY Famname");
    q.Open();
    EXPECT_EQ(Column(q, "GesName"), QStringList({"Adler Eva", "Ofen Ute", "Zach Ida"}));
    // A computed column cannot be written.
    EXPECT_TRUE(q.FieldByName("GesName")->ReadOnly());
}

TEST_F(JetSchemaTest, UpgradeScriptRowsAreMarkedDoneOneByOne)
{
    // The first version-4 row can run and creates a table.
    conn.Execute(
        "INSERT INTO Struktur (Version, Sub, Command, Erledigt) VALUES (4, 0, 'CREATE TABLE Neu (A INTEGER)', FALSE)");
    // The second names a table that does not exist, so its command fails.
    conn.Execute(
        "INSERT INTO Struktur (Version, Sub, Command, Erledigt) VALUES (4, 0, 'DROP TABLE Gibtsnicht', FALSE)");
    // A version-3 row the filter leaves out, so Noten2 must survive.
    conn.Execute("INSERT INTO Struktur (Version, Sub, Command, Erledigt) VALUES (3, 0, 'DROP TABLE Noten2', FALSE)");
    TADOTable struktur(&conn);
    TADOCommand command(&conn);
    struktur.SetTableName("Struktur");
    // The spaces around the filter expression do no harm.
    struktur.SetFilter(" Version=4 AND Sub=0 ");
    struktur.SetFiltered(true);
    struktur.Open();
    QStringList log;
    for (struktur.First(); !struktur.Eof(); struktur.Next()) {
        const QString cid = struktur.FieldByName("CID")->AsString();
        try {
            command.SetCommandText(struktur.FieldByName("Command")->AsString());
            // Erledigt is set only after Execute returned, so a failing command leaves its row
            // unmarked and the loop goes on with the next row.
            command.Execute();
            struktur.Edit();
            struktur.FieldByName("Erledigt")->SetAsBoolean(true);
            struktur.Post();
            log << cid + ": ausgeführt.";
        } catch (const EDatabaseError& e) {
            // NativeMessage carries SQLite's own text, as the check below shows.
            log << cid + ": Exception: " + e.NativeMessage;
        }
    }
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], "1: ausgeführt.");
    EXPECT_TRUE(log[1].startsWith("2: Exception: no such table")) << log[1].toStdString();
    TADOQuery done(&conn);
    // The boolean column alone serves as the condition.
    done.SQL.SetText("SELECT CID FROM Struktur WHERE Erledigt ORDER BY CID");
    done.Open();
    EXPECT_EQ(Column(done, "CID"), QStringList({"1"}));
    QStringList tables;
    conn.GetTableNames(tables);
    EXPECT_TRUE(tables.contains("Neu"));
    EXPECT_TRUE(tables.contains("Noten2"));
}

namespace {

// Every field of the dataset's current row as a value with its type and as
// text, so a row that differs in any way from another shows.
std::string rowImage(const TDataSet& ds)
{
    QStringList image;
    // Name, variant type name and text of each field, so an integer 2 and a float 2 give different
    // images.
    for (const TField* f : ds.Fields())
        image << QStringLiteral("%1=%2:%3")
                     .arg(f->FieldName(), QString::fromLatin1(f->AsVariant().typeName()), f->AsString());
    return image.join(QStringLiteral(", ")).toStdString();
}

}  // namespace

// A posted new row holds what the table stored, whether the layer read it
// back or could tell without: auto-numbers, defaults, the forms a column's
// type gives a value, and what a trigger made of it.
TEST_F(JetSchemaTest, APostedRowHoldsWhatTheTableStored)
{
    // Every type once, some columns with defaults; the doubled quote in DT's default stores one
    // apostrophe.
    conn.Execute(
        "CREATE TABLE Probe (ID AUTOINCREMENT PRIMARY KEY, I INTEGER, S SMALLINT, D DOUBLE, Z DATETIME, B BIT, "
        "T TEXT(20), M MEMO, Bild IMAGE, DI INTEGER DEFAULT 7, DD DOUBLE DEFAULT 2, DT TEXT(10) DEFAULT 'x''y', "
        "DB BIT DEFAULT -1, DZ DATETIME DEFAULT 40000.5)");
    struct Case {
        const char* name;
        std::function<void(TDataSet&)> fill;
    };
    // The empty fill leaves the row to the auto number and the defaults; the other cases set
    // values that the image must show as the table stored them.
    const Case cases[] = {
        {"nothing given", [](TDataSet&) {}},
        {"every column given",
         [](TDataSet& t) {
             t.FieldByName("I")->SetAsInteger(-5);
             t.FieldByName("S")->SetAsInteger(12);
             t.FieldByName("D")->SetAsFloat(2.5);
             t.FieldByName("Z")->SetAsDateTime(40000.75);
             t.FieldByName("B")->SetAsBoolean(true);
             t.FieldByName("T")->SetAsString(QString::fromUtf8("Größe"));
             t.FieldByName("M")->SetAsString("007");
             t.FieldByName("Bild")->SetAsBytes(QByteArray("\0\1\2", 3));
             // Zero, negative, empty and false values override each default; the image must show
             // them, not the defaults.
             t.FieldByName("DI")->SetAsInteger(0);
             t.FieldByName("DD")->SetAsFloat(-1);
             t.FieldByName("DT")->SetAsString("");
             t.FieldByName("DB")->SetAsBoolean(false);
             t.FieldByName("DZ")->SetAsDateTime(0);
         }},
        {"whole numbers in number columns",
         [](TDataSet& t) {
             // Whole numbers in float columns and a whole float in an integer column must come
             // back with the type the column gives them.
             t.FieldByName("D")->SetAsFloat(3);
             t.FieldByName("DD")->SetAsInteger(4);
             t.FieldByName("Z")->SetAsDateTime(40001);
             t.FieldByName("I")->SetAsFloat(8.0);
         }},
        {"cleared columns",
         [](TDataSet& t) {
             // Cleared defaulted columns must show whatever the table actually kept for them.
             t.FieldByName("DI")->Clear();
             t.FieldByName("DT")->Clear();
             t.FieldByName("DB")->Clear();
             t.FieldByName("DZ")->Clear();
         }},
        {"text typed into numbers",
         [](TDataSet& t) {
             t.FieldByName("I")->SetAsString("42");
             t.FieldByName("Z")->SetAsString("31.12.2009 14:30");
             t.FieldByName("B")->SetAsString("Ja");
         }},
    };
    // For each case: append, fill and post, take the row's image, then read the same row by ID
    // through a fresh query and compare.
    const auto check = [&](TDataSet& t, const QString& table, const char* sql) {
        for (const Case& c : cases) {
            t.Append();
            c.fill(t);
            t.Post();
            const std::string posted = rowImage(t);
            TADOQuery again(&conn);
            again.SQL.SetText(
                QStringLiteral("%1 WHERE ID=%2").arg(QString::fromUtf8(sql)).arg(t.FieldByName("ID")->AsInteger()));
            again.Open();
            // ASSERT returns from the lambda only, ending this check run.
            ASSERT_EQ(again.RecordCount(), 1) << c.name;
            EXPECT_EQ(posted, rowImage(again)) << table.toStdString() << ": " << c.name;
        }
    };
    {
        TADOTable t(&conn);
        t.SetTableName("Probe");
        t.Open();
        check(t, "table", "SELECT * FROM Probe");
    }
    {
        // The same column twice: the one not given shows what the other stored.
        TADOQuery q(&conn);
        // DI appears twice; the second, DI2, is never set and must show what was stored through
        // DI.
        q.SQL.SetText("SELECT ID, I, S, D, Z, B, T, M, Bild, DI, DD, DT, DB, DZ, DI AS DI2 FROM Probe");
        q.Open();
        check(q, "query", "SELECT ID, I, S, D, Z, B, T, M, Bild, DI, DD, DT, DB, DZ, DI AS DI2 FROM Probe");
    }
    // A trigger the layer does not know and a default that is no plain value.
    conn.Execute("ALTER TABLE Probe ADD COLUMN Stamp DOUBLE");
    // Made on the raw handle: a trigger after insert that changes S and Stamp, and a table whose
    // default is an expression.
    ASSERT_EQ(sqlite3_exec(conn.Handle(),
                           "CREATE TRIGGER ProbeStamp AFTER INSERT ON Probe BEGIN "
                           "UPDATE Probe SET S = NEW.S + 1, Stamp = 99 WHERE ID = NEW.ID; END;"
                           "CREATE TABLE Jetzt (ID INTEGER PRIMARY KEY AUTOINCREMENT, Am TEXT DEFAULT (upper('a')), "
                           "S SMALLINT, I INTEGER, D DOUBLE, Z DATETIME, B BOOLEAN, T TEXT, M TEXT, Bild BLOB, "
                           "DI INTEGER, DD DOUBLE, DT TEXT, DB BOOLEAN, DZ DATETIME)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        TADOTable t(&conn);
        t.SetTableName("Probe");
        t.Open();
        // Earlier rows of Probe stay; the trigger now alters each appended row after its insert.
        check(t, "table with a trigger", "SELECT * FROM Probe");
        t.Append();
        t.FieldByName("S")->SetAsInteger(1);
        t.Post();
        // The trigger added 1 to the given S, and the field shows that right after Post.
        EXPECT_EQ(t.FieldByName("S")->AsInteger(), 2);
        EXPECT_EQ(t.FieldByName("Stamp")->AsFloat(), 99);
    }
    {
        TADOTable t(&conn);
        t.SetTableName("Jetzt");
        t.Open();
        check(t, "default expression", "SELECT * FROM Jetzt");
        // SQLite evaluated the default expression upper('a') and stored "A".
        EXPECT_EQ(t.FieldByName("Am")->AsString(), "A");
    }
}

// A schema changed by another program between two openings of the same
// statement gives the columns of the new schema.
TEST_F(JetSchemaTest, AColumnAddedByAnotherConnectionAppearsAtTheNextOpen)
{
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT * FROM PalmSync");
    q.Open();
    q.Close();
    // A second, raw connection to the same file changes the schema behind the closed query.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    // Registered on this handle too, before any SQL runs on it.
    RegisterJetExtensions(other);
    ASSERT_EQ(sqlite3_exec(other,
                           "ALTER TABLE PalmSync ADD COLUMN Zusatz INTEGER;"
                           "INSERT INTO PalmSync (Tablename, SyncOK, Zusatz) VALUES ('Noten', 0, 5)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // The same statement opened again reports the new column, typed from its declared INTEGER.
    q.Open();
    ASSERT_NE(q.FindField("Zusatz"), nullptr);
    EXPECT_EQ(q.FieldByName("Zusatz")->AsInteger(), 5);
    EXPECT_EQ(q.FieldByName("Zusatz")->DataType(), ftInteger);
}
