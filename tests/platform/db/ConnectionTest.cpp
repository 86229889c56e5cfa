#include "DbFixture.h"

#include <QDir>
#include <unistd.h>

namespace {

// A new database file of the program, filled by the statements.
void createDatabase(const QString& file, const QStringList& statements)
{
    CreateDatabaseFile(file, kTestPassword);
    TADOConnection c;
    c.SetConnectionString(JetConnectionString(file));
    for (const QString& sql : statements)
        c.Execute(sql);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(Connection, RefusesFilesThatAreNotItsDatabaseAndLeavesThemAlone)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.mdb");
    QStringList fill{"CREATE TABLE Filler (Text MEMO)"};
    for (int i = 0; i < 40; ++i)
        fill << "INSERT INTO Filler VALUES ('" + QString(200, QChar(u'a' + i % 26)) + "')";
    createDatabase(good, fill);
    const QByteArray goodBytes = FileBytes(good);
    ASSERT_GT(goodBytes.size(), 8192);

    sqlite3* foreign = nullptr;
    sqlite3_open(dir.filePath("foreign.db").toUtf8().constData(), &foreign);
    sqlite3_exec(foreign, "CREATE TABLE t (a); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(foreign);
    sqlite3* noMeta = nullptr;
    sqlite3_open(dir.filePath("nometa.db").toUtf8().constData(), &noMeta);
    sqlite3_exec(noMeta, "PRAGMA application_id=1364014129; CREATE TABLE t (a);", nullptr, nullptr, nullptr);
    sqlite3_close(noMeta);
    writeFile(dir.filePath("text.mdb"), "Dies ist eine Textdatei.\r\n");
    writeFile(dir.filePath("empty.mdb"), QByteArray());
    writeFile(dir.filePath("access.mdb"), QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4076, '\0'));
    writeFile(dir.filePath("truncated.mdb"), goodBytes.left(goodBytes.size() / 2));
    writeFile(dir.filePath("torn.mdb"), goodBytes.left(goodBytes.size() - 100));

    struct Case {
        QString file;
        QString password;
        QString says;
    };
    const Case cases[] = {
        {"missing.mdb", kTestPassword, "nicht gefunden"},
        {"text.mdb", kTestPassword, "keine Quilmar-Datenbank"},
        {"empty.mdb", kTestPassword, "keine Quilmar-Datenbank"},
        {"access.mdb", kTestPassword, "keine Quilmar-Datenbank"},
        {"foreign.db", kTestPassword, "keine Quilmar-Datenbank"},
        {"nometa.db", kTestPassword, "beschädigt"},
        {"truncated.mdb", kTestPassword, "unvollständig"},
        {"torn.mdb", kTestPassword, "unvollständig"},
        {"good.mdb", "falschfalsch", "Kennwort"},
        {"good.mdb", "", "Kennwort"},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(c.file);
        const QByteArray before = FileBytes(file);
        TADOConnection conn;
        conn.SetConnectionString(JetConnectionString(file, c.password));
        try {
            conn.Open();
            ADD_FAILURE() << "opened " << c.file.toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.contains(c.says)) << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains(c.file)) << e.Message.toStdString();
        }
        EXPECT_FALSE(conn.Connected()) << c.file.toStdString();
        EXPECT_EQ(FileBytes(file), before) << c.file.toStdString();
        EXPECT_FALSE(QFile::exists(file + "-journal")) << c.file.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.mdb")));
    EXPECT_THROW(CreateDatabaseFile(good, kTestPassword), EDatabaseError);
    EXPECT_EQ(FileBytes(good), goodBytes);
}

TEST(Connection, ReadOnlyFileOpensForReadingOnly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    QTemporaryDir dir;
    const QString file = dir.filePath("Quilmar4.mdb");
    createDatabase(file, {"CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (7)"});
    QFile::setPermissions(file, QFile::ReadOwner);
    const QByteArray before = FileBytes(file);
    TADOConnection conn;
    conn.SetConnectionString(JetConnectionString(file));
    conn.Open();
    EXPECT_TRUE(conn.ReadOnly());
    TADOTable t(&conn);
    t.SetTableName("T");
    t.Open();
    EXPECT_EQ(t.FieldByName("A")->AsInteger(), 7);
    EXPECT_FALSE(t.CanModify());
    EXPECT_THROW(t.Edit(), EDatabaseError);
    EXPECT_THROW(conn.Execute("INSERT INTO T VALUES (8)"), EDatabaseError);
    conn.Close();
    EXPECT_EQ(FileBytes(file), before);
}

TEST_F(DbTest, BeforeConnectMayPointTheConnectionElsewhere)
{
    conn.Close();
    conn.SetConnectionString(JetConnectionString(dir.filePath("Quilmar.mdb")));
    QString seen;
    conn.BeforeConnect = [&](TADOConnection* c) {
        seen = c->DataSource();
        QString windowsStyle = path;
        windowsStyle.replace(u'/', u'\\');
        c->SetConnectionString(JetConnectionString(windowsStyle));
    };
    conn.SetConnected(true);
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(seen, dir.filePath("Quilmar.mdb"));
    EXPECT_EQ(conn.DataSource(), path);
}

TEST_F(DbTest, TableNamesKeepTheirCaseAndHideInternals)
{
    QStringList names;
    conn.GetTableNames(names);
    EXPECT_EQ(names, QStringList({"Gruppen", "Klassen", "Noten", "Params", "Schueler"}));
    conn.Close();
    conn.GetTableNames(names);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(DbTest, ExecuteCountsRowsAndReportsFailuresWithTheStatement)
{
    addSchool();
    EXPECT_EQ(conn.Execute("UPDATE Schueler SET KatNr=KatNr+10 WHERE KID=1"), 2);
    EXPECT_EQ(conn.Execute("DELETE FROM Gruppen WHERE KID=99"), 0);
    EXPECT_EQ(conn.Execute("CREATE TABLE Neu (A INTEGER)"), 0);
    try {
        conn.Execute("UPDATE Nirgends SET A=1");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.NativeMessage.contains("Nirgends")) << e.NativeMessage.toStdString();
        EXPECT_TRUE(e.SqlText.contains("UPDATE")) << e.SqlText.toStdString();
        EXPECT_TRUE(e.Message.contains(e.NativeMessage));
        EXPECT_TRUE(e.Message.contains(e.SqlText.trimmed()));
        EXPECT_NE(e.ErrorCode, 0);
    }
}

TEST_F(DbTest, TransactionsNestAndRollBack)
{
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_EQ(conn.BeginTrans(), 1);
    conn.Execute("INSERT INTO Gruppen VALUES (1, 1)");
    EXPECT_EQ(conn.BeginTrans(), 2);
    conn.Execute("INSERT INTO Gruppen VALUES (2, 1)");
    conn.RollbackTrans();
    EXPECT_TRUE(conn.InTransaction());
    conn.Execute("INSERT INTO Gruppen VALUES (3, 1)");
    conn.CommitTrans();
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_EQ(scalar("SELECT group_concat(SID) FROM Gruppen").toString(), "1,3");

    conn.BeginTrans();
    conn.Execute("DELETE FROM Gruppen");
    conn.RollbackTrans();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Gruppen").toInt(), 2);
    EXPECT_THROW(conn.CommitTrans(), EDatabaseError);
}

TEST_F(DbTest, ClosingTheConnectionClosesItsDatasets)
{
    addSchool();
    TADOTable t(&conn);
    t.SetTableName("Klassen");
    bool closed = false;
    t.AfterClose = [&](TDataSet*) { closed = true; };
    t.Open();
    conn.Close();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(t.Active());
    t.Open();  // reconnects
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(t.RecordCount(), 3);
}

TEST(Connection, TransactionRollsBackUnlessCommittedAndNestedOnesKeepTheOuter)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("t.mdb");
    createDatabase(file, {"CREATE TABLE T (A INTEGER)"});
    TADOConnection c;
    c.SetConnectionString(JetConnectionString(file));
    auto count = [&] {
        TADOQuery q(&c);
        q.SQL.Add("SELECT COUNT(*) AS N FROM T");
        q.Open();
        return q.FieldByName("N")->AsInteger();
    };
    {
        TADOTransaction t(c);
        c.Execute("INSERT INTO T VALUES (1)");
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(c.InTransaction());
    try {
        TADOTransaction outer(c);
        c.Execute("INSERT INTO T VALUES (2)");
        {
            TADOTransaction inner(c);
            c.Execute("INSERT INTO T VALUES (3)");
        }
        outer.Commit();
    } catch (...) {
        FAIL();
    }
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(c.InTransaction());
}
