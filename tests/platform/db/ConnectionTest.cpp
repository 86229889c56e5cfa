/*
 * Tests how TADOConnection opens, refuses and writes SQLite database files, and what it reports
 * when that fails. It refuses files that are not its own, and the German messages name the reason
 * and the file without changing a byte. Other tests cover read-only files, the BeforeConnect hook,
 * table names, Execute's row counts and errors, nested transactions that roll back unless
 * committed, and the data version. FaultVfs can count the file operations of a save (Mode::Count)
 * and then make a chosen one fail (Mode::Fail). The crash tests replay a save once for each
 * counted operation and check that the next open finds either all of it or none. The DbTest
 * fixture provides conn, path, dir, addSchool, scalar and sqlite.
 */
#include "DbFixture.h"
#include "support/FaultVfs.h"

#include <QDir>
#include <functional>
#include <unistd.h>

namespace {

// A new database file of the program, filled by the statements.
void createDatabase(const QString& file, const QStringList& statements)
{
    // The file is created first; the statements then run through a connection that Execute opens
    // by itself, without a call to Open.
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
    // Forty rows of 200 characters make the file larger than 8192 bytes, so cutting it short
    // removes whole pages.
    for (int i = 0; i < 40; ++i)
        fill << "INSERT INTO Filler VALUES ('" + QString(200, QChar(u'a' + i % 26)) + "')";
    createDatabase(good, fill);
    const QByteArray goodBytes = FileBytes(good);
    ASSERT_GT(goodBytes.size(), 8192);

    // A sound SQLite file that has none of the program's own tables.
    sqlite3* foreign = nullptr;
    sqlite3_open(dir.filePath("foreign.db").toUtf8().constData(), &foreign);
    sqlite3_exec(foreign, "CREATE TABLE t (a); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(foreign);
    sqlite3* noMeta = nullptr;
    sqlite3_open(dir.filePath("nometa.db").toUtf8().constData(), &noMeta);
    // Sets the application id but creates none of the program's tables; this file must be reported
    // as damaged rather than foreign.
    sqlite3_exec(noMeta, "PRAGMA application_id=1364014129; CREATE TABLE t (a);", nullptr, nullptr, nullptr);
    sqlite3_close(noMeta);
    writeFile(dir.filePath("text.mdb"), "Dies ist eine Textdatei.\r\n");
    writeFile(dir.filePath("empty.mdb"), QByteArray());
    // The header of another database format, padded to 4096 bytes in all (20 + 4076).
    writeFile(dir.filePath("access.mdb"),
              QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4076, '\0'));
    // Half of a good file, and a good file short by its last 100 bytes; both must be reported as
    // incomplete.
    writeFile(dir.filePath("truncated.mdb"), goodBytes.left(goodBytes.size() / 2));
    writeFile(dir.filePath("torn.mdb"), goodBytes.left(goodBytes.size() - 100));
    // A directory that carries a database file name.
    QDir(dir.path()).mkdir("folder.mdb");

    struct Case {
        QString file;
        QString password;
        QString says;
    };
    const Case cases[] = {
        {"missing.mdb", kTestPassword, "nicht gefunden"},
        {"folder.mdb", kTestPassword, "Ordner"},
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
        // The bytes before the attempt prove afterwards that a refused open changed nothing.
        const QByteArray before = FileBytes(file);
        TADOConnection conn;
        conn.SetConnectionString(JetConnectionString(file, c.password));
        try {
            conn.Open();
            ADD_FAILURE() << "opened " << c.file.toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.contains(c.says)) << e.Message.toStdString();
            // Besides the reason, each message must name the file.
            EXPECT_TRUE(e.Message.contains(c.file)) << e.Message.toStdString();
        }
        EXPECT_FALSE(conn.Connected()) << c.file.toStdString();
        EXPECT_EQ(FileBytes(file), before) << c.file.toStdString();
        // A refused open must not leave a journal file behind.
        EXPECT_FALSE(QFile::exists(file + "-journal")) << c.file.toStdString();
    }
    // Opening a missing file must not create it.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.mdb")));
    // Creating a database over an existing file is refused, and the file keeps its bytes.
    EXPECT_THROW(CreateDatabaseFile(good, kTestPassword), EDatabaseError);
    EXPECT_EQ(FileBytes(good), goodBytes);
}

TEST(Connection, ReadOnlyFileOpensForReadingOnly)
{
    // The superuser can write regardless of permissions, so the read-only check would prove
    // nothing.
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
    // A file without write permission is opened for reading, and the connection says so instead of
    // failing.
    EXPECT_TRUE(conn.ReadOnly());
    TADOTable t(&conn);
    t.SetTableName("T");
    t.Open();
    EXPECT_EQ(t.FieldByName("A")->AsInteger(), 7);
    EXPECT_FALSE(t.CanModify());
    // Both editing a record and executing a write throw, and the file stays byte for byte the
    // same.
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
    // The hook runs inside SetConnected(true) before the file is opened: it sees the old data
    // source and may replace the connection string. A path written with backslashes is accepted,
    // and DataSource reports it with forward slashes.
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
    // The program's tables come in this order with their case kept, and SQLite's internal tables
    // do not appear.
    EXPECT_EQ(names, QStringList({"Gruppen", "Klassen", "Noten", "Params", "Schueler"}));
    conn.Close();
    // On a closed connection the list comes back empty, whatever it held before.
    conn.GetTableNames(names);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(DbTest, ExecuteCountsRowsAndReportsFailuresWithTheStatement)
{
    addSchool();
    // The count is the number of rows the statement changed; this school data has two pupils with
    // KID=1.
    EXPECT_EQ(conn.Execute("UPDATE Schueler SET KatNr=KatNr+10 WHERE KID=1"), 2);
    EXPECT_EQ(conn.Execute("DELETE FROM Gruppen WHERE KID=99"), 0);
    // A statement that changes no rows, such as CREATE TABLE, counts 0.
    EXPECT_EQ(conn.Execute("CREATE TABLE Neu (A INTEGER)"), 0);
    try {
        conn.Execute("UPDATE Nirgends SET A=1");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // The error keeps SQLite's own text, which names the table, and the statement; Message
        // holds both.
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
    // BeginTrans returns the new nesting depth.
    EXPECT_EQ(conn.BeginTrans(), 1);
    conn.Execute("INSERT INTO Gruppen VALUES (1, 1)");
    EXPECT_EQ(conn.BeginTrans(), 2);
    conn.Execute("INSERT INTO Gruppen VALUES (2, 1)");
    // Rolling back the inner level takes back only the insert made since it began; the outer
    // transaction stays open.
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
    // CommitTrans with no open transaction is an error.
    EXPECT_THROW(conn.CommitTrans(), EDatabaseError);
}

TEST_F(DbTest, ClosingTheConnectionClosesItsDatasets)
{
    addSchool();
    TADOTable t(&conn);
    t.SetTableName("Klassen");
    bool closed = false;
    // AfterClose shows that closing the connection closes every dataset opened on it.
    t.AfterClose = [&](TDataSet*) { closed = true; };
    t.Open();
    conn.Close();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(t.Active());
    // Opening a dataset reopens its closed connection.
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
        // A TADOTransaction that is destroyed without Commit rolls back.
        TADOTransaction t(c);
        c.Execute("INSERT INTO T VALUES (1)");
    }
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(c.InTransaction());
    try {
        TADOTransaction outer(c);
        c.Execute("INSERT INTO T VALUES (2)");
        {
            // The inner transaction ends without Commit, so only its row 3 is taken back; the
            // outer Commit keeps row 2, and the count is 1.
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

// ---------------------------------------------------------------- crashes and failing disks

namespace {

int rowCount(TADOConnection& c, const QString& sql)
{
    TADOQuery q(&c);
    q.SQL.Add(sql);
    q.Open();
    // Returns the first field of the result as an integer, so the query must select a single
    // number.
    return q.Fields()[0]->AsInteger();
}

QString integrity(TADOConnection& c)
{
    TADOQuery q(&c);
    q.SQL.Add("PRAGMA integrity_check");
    q.Open();
    // SQLite answers "ok" when the file is intact.
    return q.Fields()[0]->AsString();
}

// A save that grows the file by many pages and changes the first rows.
void bigSave(TADOConnection& c)
{
    // Doubling the rows grows the file by many pages, and the update changes the ten rows with A
    // below 10. Both run in one transaction, so the file holds either 60 rows with none changed or
    // 120 rows with 10 changed.
    TADOTransaction t(c);
    c.Execute("INSERT INTO T (A, B) SELECT A + 1000, B FROM T");
    c.Execute("UPDATE T SET B='geändert' WHERE A < 10");
    t.Commit();
}

}  // namespace

TEST(Connection, ASaveThatBreaksOffAtAnyWriteOpensNextTimeWithTheOldOrTheNewRows)
{
    QTemporaryDir dir;
    const QString original = dir.filePath("original.mdb");
    QStringList fill{"CREATE TABLE T (A INTEGER, B MEMO)"};
    for (int i = 0; i < 60; ++i)
        fill << QStringLiteral("INSERT INTO T VALUES (%1, '%2')").arg(i).arg(QString(300, QChar(u'a' + i % 26)));
    createDatabase(original, fill);
    const QString file = dir.filePath("Quilmar4.mdb");
    // Each run starts from a copy of the original, and a journal left by an earlier run is removed
    // first.
    auto fresh = [&] {
        QFile::remove(file);
        QFile::remove(file + "-journal");
        ASSERT_TRUE(QFile::copy(original, file));
    };
    fresh();
    FaultVfs::Install();
    FaultVfs::SkipSyncs(true);
    {
        TADOConnection c;
        c.SetConnectionString(JetConnectionString(file));
        c.Open();
        // Counting mode lets the save run to the end and only counts the file operations it makes.
        FaultVfs::Arm(FaultVfs::Mode::Count, 0);
        bigSave(c);
    }
    const int events = FaultVfs::Events();
    // More than ten operations means the loop breaks the save off at many different points.
    ASSERT_GT(events, 10);
    int torn = 0;
    for (int event = 1; event <= events; ++event) {
        fresh();
        FaultVfs::Install();
        FaultVfs::SkipSyncs(true);
        {
            TADOConnection c;
            c.SetConnectionString(JetConnectionString(file));
            c.Open();
            // This time the numbered operation fails, so the save must throw and must not leave a
            // transaction open.
            FaultVfs::Arm(FaultVfs::Mode::Fail, event);
            EXPECT_THROW(bigSave(c), EDatabaseError) << event;
            EXPECT_FALSE(c.InTransaction()) << event;
        }
        // The fault layer goes away before the reopen, so the next open reads the file normally
        // and can take back a journal left by the broken save.
        FaultVfs::Uninstall();
        // Counts the runs whose failure left a journal behind; the last check needs at least one.
        torn += QFile::exists(file + "-journal");
        TADOConnection next;
        next.SetConnectionString(JetConnectionString(file));
        ASSERT_NO_THROW(next.Open()) << "event " << event;
        EXPECT_EQ(integrity(next), "ok") << event;
        const int rows = rowCount(next, "SELECT COUNT(*) FROM T");
        const int changed = rowCount(next, "SELECT COUNT(*) FROM T WHERE B='geändert'");
        // Any row count other than 60 with 0 changed, or 120 with 10 changed, means a half-written
        // save became visible.
        EXPECT_TRUE((rows == 60 && changed == 0) || (rows == 120 && changed == 10))
            << "event " << event << ": " << rows << " rows, " << changed << " changed";
    }
    EXPECT_GT(torn, 0) << "some failures leave a journal to take back";
}

TEST_F(DbTest, ARollbackAfterSQLiteRolledBackTheTransactionIsNoError)
{
    {
        TADOTransaction outer(conn);
        conn.Execute("INSERT INTO Gruppen VALUES (1, 1)");
        {
            TADOTransaction inner(conn);
            conn.Execute("INSERT INTO Gruppen VALUES (2, 1)");
            // Ends the transaction behind the connection's back; destroying the inner transaction
            // afterwards must not throw.
            sqlite("ROLLBACK");  // as SQLite does itself after a full disk
        }
        try {
            // The outer Commit must throw, saying the transaction was already taken back, rather
            // than pretend its rows were saved.
            outer.Commit();
            ADD_FAILURE() << "a lost transaction was committed";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.contains("bereits zurückgenommen")) << e.Message.toStdString();
        }
    }
    EXPECT_FALSE(conn.InTransaction());
    conn.BeginTrans();
    sqlite("ROLLBACK");
    // A rollback after SQLite already rolled back is no error, and the connection counts no open
    // transaction afterwards.
    EXPECT_NO_THROW(conn.RollbackTrans());
    EXPECT_FALSE(conn.InTransaction());
    {
        TADOTransaction t(conn);
        conn.Execute("INSERT INTO Gruppen VALUES (3, 1)");
        t.Commit();
    }
    EXPECT_EQ(scalar("SELECT group_concat(SID) FROM Gruppen").toString(), "3");
}

namespace {
// Where the message handler collects log lines; it is only set while the logging test runs.
QStringList* g_log = nullptr;
void keepLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_log)
        *g_log << text;
}
}  // namespace

TEST_F(DbTest, CommonSQLiteFailuresAreToldInGermanAndLoggedAsSQLiteSaysThem)
{
    QStringList log;
    g_log = &log;
    // Catches Qt's log output to check what the connection logs; the old handler is put back at
    // the end.
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    TADOConnection other;
    other.SetConnectionString(JetConnectionString(path));
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString german;
    };
    const Case cases[] = {
        {"voll",
         [&] {
             // Limiting the page count makes the large insert fail as if the disk were full.
             sqlite("PRAGMA max_page_count=20");
             conn.Execute("INSERT INTO Noten (Anm1) VALUES ('" + QString(200000, u'x') + "')");
         },
         "Der Datenträger ist voll."},
        {"schreibgeschützt",
         [&] {
             // query_only makes every write fail as on a read-only database; the next case
             // switches it off again.
             sqlite("PRAGMA query_only=1");
             conn.Execute("INSERT INTO Gruppen VALUES (1, 1)");
         },
         "Die Datenbank ist schreibgeschützt."},
        {"belegt",
         [&] {
             sqlite("PRAGMA query_only=0");
             other.Open();
             // A busy timeout of zero makes conn fail at once, while other holds an open write
             // transaction, instead of waiting for the lock.
             sqlite3_busy_timeout(conn.Handle(), 0);
             other.BeginTrans();
             other.Execute("INSERT INTO Gruppen VALUES (1, 1)");
             conn.Execute("INSERT INTO Gruppen VALUES (2, 1)");
         },
         "Die Datenbank ist gerade von einem anderen Benutzer gesperrt. Bitte versuchen Sie es später noch einmal."},
    };
    for (const Case& c : cases) {
        log.clear();
        try {
            c.fail();
            ADD_FAILURE() << c.name;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.startsWith("Datenbankfehler: " + c.german)) << e.Message.toStdString();
            // Message gives only the German text, while SQLite's own text goes to the log.
            EXPECT_FALSE(e.Message.contains(e.NativeMessage)) << e.Message.toStdString();
            EXPECT_FALSE(e.NativeMessage.isEmpty());
            EXPECT_TRUE(log.join('\n').contains(e.NativeMessage)) << c.name << ": " << log.join('\n').toStdString();
        }
    }
    qInstallMessageHandler(previous);
    g_log = nullptr;
}

TEST(Connection, ATableWithItsTriggersIsCreatedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString original = dir.filePath("original.mdb");
    createDatabase(original, {});
    const QString file = dir.filePath("Quilmar4.mdb");
    // Executing this CREATE TABLE also creates triggers for the table; the test counts more than
    // one.
    const QString create =
        "CREATE TABLE OT (OID AUTOINCREMENT PRIMARY KEY, TID integer, O2T BIT, T2O BIT, Handled BIT)";
    auto triggers = [&](TADOConnection& c) {
        return rowCount(c, "SELECT COUNT(*) FROM sqlite_master WHERE type='trigger'");
    };
    // Each run starts from a fresh copy of the empty database.
    auto run = [&](FaultVfs::Mode mode, int event) {
        QFile::remove(file);
        QFile::copy(original, file);
        FaultVfs::Install();
        FaultVfs::SkipSyncs(true);
        TADOConnection c;
        c.SetConnectionString(JetConnectionString(file));
        c.Open();
        FaultVfs::Arm(mode, event);
        // In counting mode the statement must succeed, since it only counts file operations.
        if (mode == FaultVfs::Mode::Count)
            c.Execute(create);
        else
            EXPECT_THROW(c.Execute(create), EDatabaseError) << event;
        c.Close();
        FaultVfs::Uninstall();
    };
    run(FaultVfs::Mode::Count, 0);
    const int events = FaultVfs::Events();
    int all;
    {
        TADOConnection c;
        c.SetConnectionString(JetConnectionString(file));
        all = triggers(c);
    }
    ASSERT_GT(all, 1);
    ASSERT_GT(events, 3);
    for (int event = 1; event <= events; ++event) {
        run(FaultVfs::Mode::Fail, event);
        TADOConnection c;
        c.SetConnectionString(JetConnectionString(file));
        QStringList tables;
        c.Open();
        c.GetTableNames(tables);
        // Whatever operation fails, the table exists with all its triggers or not at all.
        EXPECT_EQ(triggers(c), tables.contains("OT") ? all : 0) << "event " << event;
    }
}

TEST_F(DbTest, TheDataVersionChangesWithEveryWriteOfThisOrAnotherConnection)
{
    const TADOConnection::TDataVersion start = conn.DataVersion();
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT * FROM Gruppen");
    q.Open();
    q.Close();
    // Reading and closing a query leaves the data version as it was.
    EXPECT_EQ(conn.DataVersion(), start) << "reading changes nothing";

    conn.Execute("INSERT INTO Gruppen VALUES (1, 1)");
    const TADOConnection::TDataVersion own = conn.DataVersion();
    EXPECT_NE(own, start);

    TADOConnection other;
    other.SetConnectionString(JetConnectionString(path));
    // The write goes through a second connection that Execute opens by itself.
    other.Execute("UPDATE Gruppen SET KID=2");
    // The change by the other connection shows in conn's data version only after conn's next read.
    q.Open();  // the next read notices the other's commit
    EXPECT_NE(conn.DataVersion(), own);

    conn.Close();
    // A closed connection reports the default-constructed version.
    EXPECT_EQ(conn.DataVersion(), TADOConnection::TDataVersion{});
}
