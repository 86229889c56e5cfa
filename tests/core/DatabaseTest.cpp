// Finding, opening and upgrading the database file, the stored upgrade
// scripts, the settings rows, another database file, backup and restore:
// each on real files in the test's folder.

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uNewDatabase.h"
#include "core/uSettings.h"
#include "platform/Registry.h"
#include "school/uFraParams.h"
#include "support/FaultVfs.h"
#include "support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <memory>
#include <sqlite3.h>

namespace {

// Exact text of the box shown after the structure was changed, with \r\n line breaks; tests
// compare it in full, while structureBoxes() matches only its opening words.
const QString kStructureBox =
    "Die Struktur der Quilmar Datebank wurde aktualisiert.\r\n"
    "Für PDA-Nutzer (Windows Mobile): Falls beim ActiveSync Fehler\r\n"
    "gemeldet werden, muss die Datenbank neu auf den PDA kopiert werden.";
// Answer key for the error box of a failed backup or restore copy; tests register it before the
// menu click so that box is answered.
const QString kCopyError = "Fehler beim Kopieren der Datenbank.";
// Prefix of the restore confirmation; tests append the chosen path so the answer fits only the
// question that names that file.
const QString kRestoreQuestion = "Die aktuelle Quilmar-Datenbank wird durch die folgende Datei ersetzt: \r\n";

// The path appears twice, inside the parentheses and after "nach", so the answer key matches only
// the question for this exact file.
QString missingQuestion(const QString& path)
{
    return "Quilmar Datenbank (" + path + ") nicht gefunden.\r\nWollen Sie nach " + path + " suchen?";
}

// Returns the file's whole content for before/after comparisons; a missing or unreadable file
// yields the marker "<fehlt>", so a vanished file never compares equal to an empty one.
QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

void writeBytes(const QString& path, const QByteArray& data)
{
    // Parent folders are made first so tests can place files in folders that do not exist yet,
    // such as a backup folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT_TRUE in a void helper only returns from this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A second connection, opened with the program's password, to inspect or prepare files while the
// program is stopped or on files it does not hold.
std::unique_ptr<TADOConnection> connect(const QString& path)
{
    // The caller owns the connection; tests that call this inside a block let it be destroyed at
    // the block's end, before StartProgram.
    auto c = std::make_unique<TADOConnection>();
    c->SetConnectionString("Data Source=" + path + ";Jet OLEDB:Database Password=" + kDatabasePassword);
    c->Open();
    return c;
}

// Reads the first column of the first row as an integer; an empty result gives -1, so "no row"
// differs from a count of 0.
int scalar(TADOConnection& c, const QString& sql)
{
    TADOQuery q(&c);
    q.SQL.SetText(sql);
    q.Open();
    return q.IsEmpty() ? -1 : q.Fields()[0]->AsInteger();
}

// A column exists when the opened table has a field of that name; FindField returns nullptr
// otherwise.
bool hasColumn(TADOConnection& c, const QString& table, const QString& column)
{
    TADOTable t(&c);
    t.SetTableName(table);
    t.Open();
    return t.FindField(column) != nullptr;
}

// An SQLite file of some other program.
void makeForeignSqlite(const QString& path)
{
    // Builds a well-formed SQLite file with an unrelated table, so the program must reject a file
    // whose format it can read; the return codes are not checked.
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "CREATE TABLE Kunden (Name TEXT); INSERT INTO Kunden VALUES ('Meier');", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
}

QString integrity(TADOConnection& c)
{
    TADOQuery q(&c);
    q.SQL.SetText("PRAGMA integrity_check");
    q.Open();
    return q.Fields()[0]->AsString();
}

// Runs the statements in one transaction on the database file and breaks
// off, as a crash does, right after the commit wrote the first page of the
// file: the file then claims more pages than it has, and its journal is
// beside it.
void crashWhileSaving(const QString& path, const QStringList& statements)
{
    // All statements go into one transaction, so the commit is one write of many pages that the
    // fault can cut through.
    auto save = [&](const QString& file) {
        auto c = connect(file);
        TADOTransaction t(*c);
        for (const QString& sql : statements)
            c->Execute(sql);
        t.Commit();
    };
    // A dry run on a copy in a temporary folder finds where the commit writes without touching the
    // real file.
    QTemporaryDir probe;
    // The copy keeps the real file's name so its trace entries read the same as the real save's.
    const QString copy = probe.filePath(QFileInfo(path).fileName());
    ASSERT_TRUE(QFile::copy(path, copy));
    FaultVfs::Install();
    // Count mode with 0 lets the dry run finish and records its file operations in the trace
    // searched next.
    FaultVfs::Arm(FaultVfs::Mode::Count, 0);
    save(copy);
    const auto& trace = FaultVfs::Trace();
    // The exact string "write <name>" matches the database file itself, not its "-journal" file,
    // whose name is longer.
    const auto first = std::find(trace.begin(), trace.end(), "write " + QFileInfo(path).fileName().toStdString());
    ASSERT_NE(first, trace.end());
    // The position of the first database write plus 2 selects the event to fail; e.g. a write at
    // trace position 5 arms event 7, so the real save breaks off after that page was written.
    FaultVfs::Arm(FaultVfs::Mode::Fail, static_cast<int>(first - trace.begin()) + 2);
    // The real save on the real file must end in the database error the program raises.
    EXPECT_THROW(save(path), EDatabaseError);
    // The fault layer is removed before the file is read back, so these checks see the file as the
    // crash left it.
    FaultVfs::Uninstall();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray header = f.read(100);
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    // The SQLite header holds the page size as a big-endian 16-bit number at byte 16 and the page
    // count as a big-endian 32-bit number at byte 28; e.g. 4096 bytes times 30 pages claims 122880
    // bytes, more than the torn file holds.
    ASSERT_GT(qint64(qFromBigEndian<quint32>(h + 28)) * qFromBigEndian<quint16>(h + 16), f.size()) << "torn";
    // The journal left beside the file is what the next open must roll back.
    ASSERT_TRUE(QFile::exists(path + "-journal"));
}

// Builds count INSERT statements into Params; %2 appears twice and both take i, so i=3 gives Sort
// 3 and 'Jahr 3'. Each note of 400 'z' characters makes 60 rows span many pages.
QStringList manyRows(int count, int pTyp = 15)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Anmerkung) VALUES (%1, %2, 'Jahr %2', '%3')")
                   .arg(pTyp)
                   .arg(i)
                   .arg(QString(400, u'z'));
    return out;
}

}  // namespace

// Fixture for all database tests: the path of the main file, registry settings written before a
// start, queries on the program's own connection, and the two outcomes of a start-up.
class DatabaseTest : public ProgramTest {
protected:
    // The default location of the main file in the program folder's DATA subfolder.
    QString dbFile() const { return Prog() + "DATA/Quilmar4.mdb"; }
    // Writes to the registry key the program reads at start; tests call it before StartProgram so
    // the value is in effect.
    static void setting(const QString& section, const QString& key, const QString& value)
    {
        TRegIniFile(RegKey).WriteString(section, key, value);
    }
    // Runs on the program's open connection, so it is only usable between StartProgram and
    // StopProgram.
    int count(const QString& sql) { return scalar(dmMain->ADOConn, sql); }
    QString log() const
    {
        // The structure log lies in the current DataPath; a missing log reads as "<fehlt>", which
        // no test expects as content.
        QFile f(DataPath + "DBStruktur.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<fehlt>");
    }
    int structureBoxes() const
    {
        // Counts every shown box with this opening since Shown was last cleared; tests that start
        // twice without clearing expect 1, which proves the second start showed none.
        return static_cast<int>(dialogs->Shown.filter("Die Struktur der Quilmar Datebank").size());
    }
    // The program is up and a user is logged in on an open database.
    void expectRunning()
    {
        EXPECT_TRUE(DBReady);
        EXPECT_TRUE(dmMain->LoggedIn);
        EXPECT_TRUE(dmMain->ADOConn.Connected());
        EXPECT_TRUE(dmMain->ADOJahre.Active());
    }
    // Start-up ended early: no login, the main window shows only its menus.
    void expectNotStarted()
    {
        EXPECT_FALSE(DBReady);
        EXPECT_FALSE(dmMain->LoggedIn);
        // Visibility relative to the main window tells whether the main pages were set up,
        // independent of whether the window itself is on screen.
        EXPECT_FALSE(FrmMain->pcMain->isVisibleTo(FrmMain));
    }
};

// ---------------------------------------------------------------- upgrade by presence tests

TEST_F(DatabaseTest, ANewDatabaseIsOpenedWithoutAnyChangeOrBox)
{
    // Snapshot of a current database; the start must not write a single byte to it.
    const QByteArray before = bytes(dbFile());
    StartProgram();
    expectRunning();
    EXPECT_TRUE(dialogs->Shown.isEmpty());
    EXPECT_EQ(bytes(dbFile()), before);
    // With nothing to change, no structure log is made at all.
    EXPECT_FALSE(QFile::exists(Prog() + "DATA/DBStruktur.log"));
}

TEST_F(DatabaseTest, AnOldDatabaseGetsEveryMissingColumnAndOneBox)
{
    QFile::remove(dbFile());
    // Replaces the current file with an old-layout file, so every upgrade step has work to do.
    MakeOldDatabase(dbFile(), true);
    {
        // The block ends before the start, so this connection is destroyed before the program
        // opens the file.
        auto c = connect(dbFile());
        ASSERT_FALSE(hasColumn(*c, "Schueler", "Modified"));
        c->Execute("INSERT INTO Schueler (SID, Famname) VALUES (1, 'Alt')");
        c->Execute("INSERT INTO Schueler2 (SID, Anmerkung) VALUES (1, 'bleibt')");
        // A Schueler2 row whose SID has no student; the upgrade deletes it and keeps the row of
        // student 1.
        c->Execute("INSERT INTO Schueler2 (SID, Anmerkung) VALUES (99, 'verwaist')");
        c->Execute("INSERT INTO KlassInfo (KID, FID, TypID) VALUES (1, 1, 1)");
        // A date row made before the Modified column existed; the upgrade fills that column with
        // the date 12/30/1899, as checked below.
        c->Execute("INSERT INTO Termine (Beginn, Ende) VALUES (#09/01/2009#, #09/01/2009#)");
    }
    // The answer is registered before the start because the box appears during start-up.
    dialogs->Answer("Die Struktur der Quilmar Datebank wurde aktualisiert.", mrOk);
    StartProgram();
    expectRunning();
    // Many steps changed the file, but exactly one box reports it.
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Text, kStructureBox);
    EXPECT_EQ(dialogs->Messages[0].Type, mtInformation);

    TADOConnection& c = dmMain->ADOConn;
    QStringList tables;
    c.GetTableNames(tables);
    EXPECT_TRUE(tables.contains("PalmSync"));
    // Each listed table gets both columns; the message names the table that lacks one.
    for (const char* table :
         {"Schueler", "Klassen", "Params", "Gruppen", "Noten", "Notengruppen", "Listentext", "Listen", "KlassInfo"}) {
        EXPECT_TRUE(hasColumn(c, table, "Modified")) << table;
        EXPECT_TRUE(hasColumn(c, table, "PalmID")) << table;
    }
    EXPECT_TRUE(hasColumn(c, "Termine", "Modified"));
    EXPECT_TRUE(hasColumn(c, "Listentext", "Listinfo2"));
    EXPECT_EQ(count("SELECT Showing FROM KlassInfo"), -1);
    // The one existing Termine row got the 12/30/1899 date in its new column.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Termine WHERE Modified=#12/30/1899#"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Schueler2"), 1) << "the orphaned row goes, the student's stays";
    StopProgram();

    // The upgraded bytes; the second start must leave them as they are and show no second box.
    const QByteArray upgraded = bytes(dbFile());
    StartProgram();
    expectRunning();
    EXPECT_EQ(structureBoxes(), 1) << "the second open changes nothing";
    EXPECT_EQ(bytes(dbFile()), upgraded);
}

TEST_F(DatabaseTest, WithoutTheMarkerRowTheGradeTableIsRebuiltOnceKeepingTheGrades)
{
    {
        auto c = connect(dbFile());
        // Deleting the PTyp 100 / Sort 100 marker row is what makes the next start rebuild the
        // grade table.
        c->Execute("DELETE FROM Params WHERE PTyp=100 AND Sort=100");
        c->Execute("INSERT INTO Schueler (SID, Famname) VALUES (1, 'Adler')");
        c->Execute("INSERT INTO Noten (NID, SID, NGID, Wert, Anm1, Deleted) VALUES (7, 1, 3, 2.5, 'gut', TRUE)");
        // Grade 8 belongs to SID 2, which has no student row; it must survive the rebuild, so the
        // count below is 2.
        c->Execute("INSERT INTO Noten (NID, SID, NGID, Wert) VALUES (8, 2, 3, 4)");
    }
    dialogs->Answer("Die Struktur der Quilmar Datebank wurde aktualisiert.", mrOk);
    StartProgram();
    expectRunning();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Noten"), 2);
    // Every copied field of grade 7 is checked, including the Deleted flag, to prove the rebuild
    // copies whole rows.
    EXPECT_EQ(count("SELECT SID FROM Noten WHERE NID=7 AND NGID=3 AND Wert=2.5 AND Anm1='gut' AND Deleted=TRUE"), 1);
    // The rebuild writes the marker back, disabled, with a note and a date after 2020, so later
    // starts skip the rebuild.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE PTyp=100 AND Sort=100 AND Bezeichnung='Info' AND "
                    "Anmerkung='Noten: Beziehung gelöscht' AND Disabled=TRUE AND DT1 > #01/01/2020#"),
              1);
    QStringList tables;
    dmMain->ADOConn.GetTableNames(tables);
    EXPECT_FALSE(tables.contains("Noten2"));
    // The rebuilt table comes back with exactly two indexes rather than none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND tbl_name='Noten'"), 2)
        << "the rebuilt grade table keeps its indexes";
    // Deleting student 1 takes grade 7 with it; grade 8 of SID 2 stays, leaving 1.
    dmMain->ADOConn.Execute("DELETE FROM Schueler WHERE SID=1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Noten"), 1) << "deleting a student still takes his grades";
    StopProgram();

    // A third start adds neither a box nor a second marker row.
    StartProgram();
    EXPECT_EQ(structureBoxes(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE PTyp=100 AND Sort=100"), 1);
}

// The grade page's indexes on a file made before them, with and without the
// rebuild of the grade table, which makes that table's indexes anew.
TEST_F(DatabaseTest, AnOlderFileGetsTheGradePagesIndexesInPlaceOfTheSingleColumnOnes)
{
    // Shared prefix; each check appends a list of index names.
    const QString indexes = "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name IN ";
    // Runs first without and then with the grade table rebuild, on the file the previous round
    // left.
    for (const bool rebuilt : {false, true}) {
        {
            auto c = connect(dbFile());
            if (rebuilt)
                c->Execute("DELETE FROM Params WHERE PTyp=100 AND Sort=100");
            // The file is put back to the older layout: the two-column indexes go and
            // single-column ones take their place.
            c->Execute("DROP INDEX iNotenNGIDSID");
            c->Execute("DROP INDEX iNotengruppenJIDFID");
            c->Execute("CREATE INDEX iNotenNGID ON Noten (NGID)");
            c->Execute("CREATE INDEX iNotengruppenJID ON Notengruppen (JID)");
        }
        // Shown is cleared each round so structureBoxes() counts only this round's box.
        dialogs->Shown.clear();
        dialogs->Answer("Die Struktur der Quilmar Datebank wurde aktualisiert.", mrOk);
        StartProgram();
        expectRunning();
        EXPECT_EQ(structureBoxes(), 1) << rebuilt;
        // Besides the two two-column indexes, an index on SID alone must exist; the message tells
        // which round failed.
        EXPECT_EQ(count(indexes + "('iNotenNGIDSID', 'iNotengruppenJIDFID', 'iNotenSID')"), 3) << rebuilt;
        // The single-column indexes are removed in both rounds, not only when the table is
        // rebuilt.
        EXPECT_EQ(count(indexes + "('iNotenNGID', 'iNotengruppenJID')"), 0) << rebuilt;
        StopProgram();
    }
}

TEST_F(DatabaseTest, AFailingUpgradeStepLeavesItsTableAsItWasAndIsLogged)
{
    {
        // A grade table with a column too many: copying it into the new
        // layout fails half-way through the rebuild.
        auto c = connect(dbFile());
        c->Execute("DELETE FROM Params WHERE PTyp=100 AND Sort=100");
        c->Execute("ALTER TABLE Noten ADD COLUMN Extra integer");
        c->Execute("INSERT INTO Noten (NID, SID, NGID, Wert, Extra) VALUES (7, 1, 3, 2.5, 42)");
    }
    StartProgram();
    expectRunning();
    // The failed step is undone, so the program reports no change.
    EXPECT_TRUE(dialogs->Shown.isEmpty()) << "nothing was changed";
    TADOConnection& c = dmMain->ADOConn;
    QStringList tables;
    c.GetTableNames(tables);
    EXPECT_TRUE(tables.contains("Noten"));
    // The work table of the rebuild does not stay behind, and Noten keeps its extra column and
    // row.
    EXPECT_FALSE(tables.contains("Noten2"));
    EXPECT_EQ(count("SELECT Extra FROM Noten WHERE NID=7"), 42);
    // No marker is written, so the next start tries the rebuild again.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE PTyp=100 AND Sort=100"), 0);
    // The log names the failed table; the log's text is printed when it does not.
    EXPECT_TRUE(log().contains("Noten")) << log().toStdString();
}

TEST_F(DatabaseTest, AnUpgradeTheDiskBreaksOffSaysWhyAndTheNextStartCompletesIt)
{
    QFile::remove(dbFile());
    MakeOldDatabase(dbFile(), false);
    {
        auto c = connect(dbFile());
        c->Execute("INSERT INTO Schueler (SID, Famname) VALUES (1, 'Alt')");
        c->Execute("INSERT INTO KlassInfo (KID, FID, TypID) VALUES (1, 1, 1)");
        // Twenty grades give the rebuild rows to copy, so faults can strike in the middle of the
        // copy.
        for (int nid = 1; nid <= 20; ++nid)
            c->Execute(QString("INSERT INTO Noten (NID, SID, NGID, Wert) VALUES (%1, 1, 3, 2.5)").arg(nid));
    }
    // The old file's bytes; each round below writes them back so every round starts from the same
    // file.
    const QByteArray old = bytes(dbFile());
    FaultVfs::Install();
    // SkipSyncs(true) is set before the counting run and stays set while events are failed below.
    FaultVfs::SkipSyncs(true);
    FaultVfs::Arm(FaultVfs::Mode::Count, 0);
    dialogs->Answer(kStructureBox, mrOk);
    StartProgram();
    // The count is read before StopProgram, so events of the shutdown are not in it.
    const int events = FaultVfs::Events();
    StopProgram();
    // More than 20 events are needed so the eight sampled points below fall on different events.
    ASSERT_GT(events, 20);
    const QString failed = "Die Struktur der Quilmar Datenbank konnte nicht aktualisiert werden.\r\n";
    const QString retried =
        "\r\nDie Datenbank wird nicht geöffnet; beim nächsten Start wird die Aktualisierung "
        "fortgesetzt.";
    // A sample from the first to the last write; the sweep tool tries them all.
    for (int i = 0; i <= 7; ++i) {
        // Spreads 8 points from event 1 to the last event; with 50 events (events-1)=49, so i*49/7
        // gives 1, 8, 15, 22, 29, 36, 43, 50.
        const int event = 1 + i * (events - 1) / 7;
        writeBytes(dbFile(), old);
        dialogs->Messages.clear();
        dialogs->Shown.clear();
        FaultVfs::Arm(FaultVfs::Mode::Fail, event);
        dialogs->Answer(failed, mrOk);
        StartProgram();
        // Proves the fault actually hit; an event past the end would let the upgrade finish
        // unharmed.
        EXPECT_TRUE(FaultVfs::Struck()) << event;
        // The fault layer is set back to counting so the checks and the next start run without
        // faults.
        FaultVfs::Arm(FaultVfs::Mode::Count, 0);
        ASSERT_EQ(dialogs->Messages.size(), 1u) << event;
        const ShownMessage& box = dialogs->Messages[0];
        EXPECT_EQ(box.Type, mtError);
        // The box opens with the failure sentence and ends with the retry notice; the reason from
        // the disk stands between them.
        EXPECT_TRUE(box.Text.startsWith(failed) && box.Text.endsWith(retried)) << box.Text.toStdString();
        EXPECT_TRUE(box.Text.contains("Der Datenträger ist voll.") || box.Text.contains("Ein-/Ausgabefehler"))
            << event << ": " << box.Text.toStdString();
        expectNotStarted();
        EXPECT_FALSE(dmMain->ADOConn.Connected()) << "the half-upgraded file is not used";
        StopProgram();

        // A start without faults must complete the upgrade from whatever state the broken one
        // left.
        dialogs->Answer(kStructureBox, mrOk);
        StartProgram();
        expectRunning();
        EXPECT_EQ(structureBoxes(), 1) << event;
        for (const char* table : {"Schueler", "Noten", "KlassInfo", "Listentext"})
            EXPECT_TRUE(hasColumn(dmMain->ADOConn, table, "PalmID")) << event << table;
        EXPECT_TRUE(hasColumn(dmMain->ADOConn, "Listentext", "Listinfo2")) << event;
        // All 20 grades survive the interrupted and the completed rebuild.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Noten WHERE Wert=2.5"), 20) << event;
        EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE PTyp=100 AND Sort=100"), 1) << event;
        // The file is sound after the completed upgrade, whatever point the failure hit.
        EXPECT_EQ(integrity(dmMain->ADOConn), "ok") << event;
        StopProgram();
    }
    FaultVfs::Uninstall();
}

// ---------------------------------------------------------------- stored upgrade scripts

class StrukturScriptTest : public DatabaseTest {
protected:
    // Starts the program and fills Struktur with four pending rows; with nothing else in the table
    // they get CIDs 1 to 4 in this order, as done() expects.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        StartProgram();
        TADOConnection& c = dmMain->ADOConn;
        c.Execute("INSERT INTO Schueler (SID, Famname) VALUES (1, 'A')");
        c.Execute("INSERT INTO Schueler (SID, Famname) VALUES (2, 'B')");
        // Row 1: a change whose effect is checked later through the marker's Flags.
        addRow(4, 0, "UPDATE Params SET Flags=5 WHERE PTyp=100 AND Sort=100");
        // Changes the first student, then collides on the second: nothing may stay changed.
        addRow(4, 0, "UPDATE Schueler SET SID=2, Famname='X' WHERE SID IN (1, 2)");
        // Row 3 belongs to version 4 sub 1, so runs for 4.0 never touch it.
        addRow(4, 1, "INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, 1, 'Version 4.1')");
        addRow(4, 0, "INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, 2, 'Letzte')");
    }
    // Parameters carry the command text, so quotes in it need no escaping; Erledigt FALSE makes
    // each row pending.
    void addRow(int version, int sub, const QString& command)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("INSERT INTO Struktur (Version, Sub, Command, Erledigt) VALUES (:V, :S, :C, FALSE)");
        q.Parameters.ParamByName("V")->Value = version;
        q.Parameters.ParamByName("S")->Value = sub;
        q.Parameters.ParamByName("C")->Value = command;
        q.ExecSQL();
    }
    QStringList done() const
    {
        QStringList out;
        TADOQuery q(&dmMain->ADOConn);
        // Rows come back in CID order so the result can be compared with a fixed list.
        q.SQL.SetText("SELECT CID, Erledigt FROM Struktur ORDER BY CID");
        q.Open();
        for (; !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString() + (q.Fields()[1]->AsBoolean() ? "+" : "-");
        return out;
    }
};

TEST_F(StrukturScriptTest, AFailingStatementIsLoggedStaysPendingAndIsRetried)
{
    QStringList target{"alte Zeile"};
    // -2 reports that a statement failed, while the others still ran.
    EXPECT_EQ(dmMain->RunStrukturScript(4, 0, &target, false), -2);
    // The old line is gone: the run replaces the target's content and does not append to it.
    ASSERT_EQ(target.size(), 4) << target.join('|').toStdString();
    EXPECT_EQ(target[0], "Strukuturinfo Version: 4.0 geöffnet.");
    EXPECT_EQ(target[1], "1: ausgeführt.");
    EXPECT_TRUE(target[2].startsWith("2: Exception: ")) << target[2].toStdString();
    EXPECT_GT(target[2].size(), QString("2: Exception: ").size());
    EXPECT_EQ(target[3], "4: ausgeführt.");
    // Row 2 stays pending after its failure; row 3 stays pending because it belongs to sub 1.
    EXPECT_EQ(done(), (QStringList{"1+", "2-", "3-", "4+"}));
    // The failed statement changed none of its rows, not even student 1, which it reached before
    // the collision.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Schueler WHERE Famname='X'"), 0) << "no half-changed table";
    EXPECT_EQ(count("SELECT Flags FROM Params WHERE PTyp=100 AND Sort=100"), 5);
    // The log holds the same lines as the target, each ending in a newline.
    EXPECT_EQ(log(), target.join('\n') + '\n');

    // Without a target the log is still written; done rows are reported as "bereits erledigt" and
    // only the pending one runs.
    EXPECT_EQ(dmMain->RunStrukturScript(4, 0, nullptr, false), -2);
    EXPECT_TRUE(log().startsWith("Strukuturinfo Version: 4.0 geöffnet.\n1: bereits erledigt.\n2: Exception: "));
    EXPECT_TRUE(log().contains("\n2: Exception: ")) << "the failed statement is tried again";
    EXPECT_TRUE(log().contains("\n4: bereits erledigt.\n"));
    EXPECT_FALSE(log().contains("ausgeführt")) << "the log is written anew each run";

    // Row 2's command is replaced by a working one; the doubled quotes put 'Y' into the stored
    // text.
    dmMain->ADOConn.Execute("UPDATE Struktur SET Command='UPDATE Schueler SET Famname=''Y'' WHERE SID=2' WHERE CID=2");
    // 0 once every statement of the version succeeded.
    EXPECT_EQ(dmMain->RunStrukturScript(4, 0, nullptr, false), 0);
    EXPECT_TRUE(log().contains("\n2: ausgeführt.\n"));
    EXPECT_EQ(done(), (QStringList{"1+", "2+", "3-", "4+"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE Bezeichnung='Letzte'"), 1);
}

TEST_F(StrukturScriptTest, ForceRunsDoneStatementsAgainAndOtherVersionsAreLeftAlone)
{
    // A first run marks rows 1 and 4 done, leaving row 2 failed.
    dmMain->RunStrukturScript(4, 0, nullptr, false);
    QStringList target;
    // Force runs rows 1 and 4 again while row 2 still fails, so two lines read "ausgeführt" and
    // the result is still -2.
    EXPECT_EQ(dmMain->RunStrukturScript(4, 0, &target, true), -2);
    EXPECT_EQ(target.filter("ausgeführt").size(), 2);
    // Row 4 ran twice, once per run, so its row exists twice.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE Bezeichnung='Letzte'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE Bezeichnung='Version 4.1'"), 0);

    // Sub 1 runs only row 3; the target holds just these two lines, so each call clears it first.
    EXPECT_EQ(dmMain->RunStrukturScript(4, 1, &target, false), 0);
    EXPECT_EQ(target, (QStringList{"Strukuturinfo Version: 4.1 geöffnet.", "3: ausgeführt."}));
}

TEST_F(StrukturScriptTest, WithoutTheScriptTableTheLogSaysSo)
{
    // Without its table the script run cannot load rows and reports that in one line.
    dmMain->ADOConn.Execute("DROP TABLE Struktur");
    QStringList target;
    // A missing table returns 0, not the error code of a failed statement.
    EXPECT_EQ(dmMain->RunStrukturScript(4, 0, &target, false), 0);
    EXPECT_EQ(target, QStringList{"Strukturinfo konnte nicht geladen werden."});
    EXPECT_EQ(log(), "Strukturinfo konnte nicht geladen werden.\n");
}

// ---------------------------------------------------------------- settings rows

TEST_F(DatabaseTest, ShutdownWritesTheFourSettingsRowsAndUpdatesThemNextTime)
{
    StartProgram();
    // cTendenz 0.3 is stored as Flags 30, as the table of expected rows below shows.
    cTendenz = 0.3;
    ToCut = 2;
    dmMain->SetSchnittart(3);
    FraParams->LoadSettingsControls();
    ProcessPendingMessages();
    StopProgram();
    // Counts the four settings rows plus the marker row of the same type.
    const QString rows = "SELECT COUNT(*) FROM Params WHERE PTyp=100";
    {
        auto c = connect(dbFile());
        EXPECT_EQ(scalar(*c, rows), 5) << "four settings rows and the marker";
        // Expected row per setting: its Sort, its name and the Flags value it must hold.
        struct Row {
            int sort;
            const char* name;
            int flags;
        };
        for (const Row& r :
             {Row{1, "AktSchnittart", 3}, Row{2, "AktSort", 1}, Row{3, "cTendenz", 30}, Row{4, "ToCut", 2}})
            EXPECT_EQ(scalar(*c, QString("SELECT Flags FROM Params WHERE PTyp=100 AND Sort=%1 AND Bezeichnung='%2' "
                                         "AND Anmerkung='INI - Nur für internen Gebrauch!'")
                                     .arg(r.sort)
                                     .arg(r.name)),
                      r.flags)
                << r.name;
    }
    // A second start and stop with ToCut changed; the row is updated in place, not added again.
    StartProgram();
    ToCut = 1;
    FraParams->LoadSettingsControls();
    StopProgram();
    auto c = connect(dbFile());
    EXPECT_EQ(scalar(*c, rows), 5);
    EXPECT_EQ(scalar(*c, "SELECT Flags FROM Params WHERE PTyp=100 AND Sort=4"), 1);
    // An updated row gets a new Modified date after 2020.
    EXPECT_EQ(scalar(*c, "SELECT COUNT(*) FROM Params WHERE PTyp=100 AND Sort=4 AND Modified > #01/01/2020#"), 1);
}

// ---------------------------------------------------------------- locating the file

TEST_F(DatabaseTest, ADataFolderWithoutTrailingDelimiterIsUsed)
{
    ForceDirectories(Path("daten"));
    CreateNewDatabase(Path("daten"));
    // The folder is stored without a trailing separator.
    setting("Dateien", "DataPath", Path("daten"));
    StartProgram();
    expectRunning();
    // The program appends the separator: "daten" becomes "daten/".
    EXPECT_EQ(DataPath, Path("daten/"));
    EXPECT_EQ(dmMain->ADOConn.DataSource(), Path("daten/Quilmar4.mdb"));
}

TEST_F(DatabaseTest, AFolderWithUmlautsBlanksAndAnApostropheWorksThroughBackupAndRestore)
{
    // Blanks, umlauts and an apostrophe in the path check that paths are never pasted unquoted
    // into SQL or connection strings.
    const QString folder = Path("Lehrer's Dätén/");
    ForceDirectories(folder);
    CreateNewDatabase(folder);
    setting("Dateien", "DataPath", folder);
    // The backup folder is a subfolder with an umlaut that does not exist yet.
    setting("Dateien", "BackupPath", folder + "Sicherung Ä/");
    StartProgram();
    expectRunning();
    EXPECT_EQ(dmMain->ADOConn.DataSource(), folder + "Quilmar4.mdb");
    // The doubled quote stores O'Neill, which must survive the backup copy.
    dmMain->ADOConn.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, 'O''Neill')");

    const QString backup = folder + "Sicherung Ä/Kopie vom 1.2.mdb";
    dialogs->SaveFile(backup);
    FrmMain->mnBackupClick();
    // The save dialog proposed the main file's name in the backup folder, though the test chose
    // another name.
    EXPECT_EQ(dialogs->FileRequests.back().FileName, folder + "Sicherung Ä/Quilmar4.mdb");
    EXPECT_EQ(scalar(*connect(backup), "SELECT COUNT(*) FROM Params WHERE Bezeichnung='O''Neill'"), 1);

    dmMain->ADOConn.Execute("DELETE FROM Params WHERE PTyp=15");
    // Answers are queued in order: the open dialog returns the backup, then the confirmation
    // naming that path is answered Yes.
    dialogs->OpenFile(backup).Answer(kRestoreQuestion + backup, mrYes);
    FrmMain->mnRestoreClick();
    ProcessPendingMessages();
    expectRunning();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE Bezeichnung='O''Neill'"), 1);
}

TEST_F(DatabaseTest, TheMissingDatabaseAsksAndNoEndsTheProgramQuietly)
{
    QFile::remove(dbFile());
    // Both files are removed, so the program finds nothing to open.
    QFile::remove(Prog() + "DATA/RA4Outlk.mdb");
    // Remembered selections that must survive a start without a database.
    for (const char* key : {"AktSort", "AktJID", "AktKID", "AktFID", "AktJahrBID"})
        setting("Param", key, "5");
    dialogs->Answer(missingQuestion(dbFile()), mrNo);
    StartProgram();
    ProcessPendingMessages();
    EXPECT_TRUE(Application->Terminated);
    // Answering No ends the program with the question as its only box.
    EXPECT_EQ(dialogs->Messages.size(), 1u) << "no further error box";
    EXPECT_EQ(dialogs->Messages[0].Type, mtConfirmation);
    expectNotStarted();
    StopProgram();
    // A declined search creates neither file.
    EXPECT_FALSE(QFile::exists(dbFile()));
    EXPECT_FALSE(QFile::exists(Prog() + "DATA/RA4Outlk.mdb"));
    TRegIniFile reg(RegKey);
    for (const char* key : {"AktSort", "AktJID", "AktKID", "AktFID", "AktJahrBID"})
        EXPECT_EQ(reg.ReadInteger("Param", key, 0), 5) << key << ": the last selection is kept for the next start";
}

TEST_F(DatabaseTest, TheMissingDatabaseCanBeSearchedFor)
{
    QFile::remove(dbFile());
    ForceDirectories(Path("woanders"));
    CreateNewDatabase(Path("woanders"));
    // Yes leads to the open dialog, which returns the database in the other folder.
    dialogs->Answer(missingQuestion(dbFile()), mrYes).OpenFile(Path("woanders/Quilmar4.mdb"));
    StartProgram();
    expectRunning();
    EXPECT_EQ(DataPath, Path("woanders/"));
    ASSERT_EQ(dialogs->FileRequests.size(), 1u);
    EXPECT_EQ(dialogs->FileRequests[0].Title, "Quilmar Datenbank öffnen");
    EXPECT_EQ(dialogs->FileRequests[0].Filter, "Datenbanken (*.mdb)|*.mdb");
    StopProgram();
    // The chosen folder is written to the registry on stop, with its trailing separator.
    EXPECT_EQ(TRegIniFile(RegKey).ReadString("Dateien", "DataPath", ""), Path("woanders/"));
}

TEST_F(DatabaseTest, TheSearchRefusesANameThatDiffersOnlyInCase)
{
    QFile::remove(dbFile());
    ForceDirectories(Path("woanders"));
    CreateNewDatabase(Path("woanders"));
    // Only the case of the name differs from the expected one.
    QFile::rename(Path("woanders/Quilmar4.mdb"), Path("woanders/quilmar4.MDB"));
    const QByteArray before = bytes(Path("woanders/quilmar4.MDB"));
    dialogs->Answer(missingQuestion(dbFile()), mrYes)
        .OpenFile(Path("woanders/quilmar4.MDB"))
        .Answer("Ungültiger Dateiname", mrOk);
    StartProgram();
    ProcessPendingMessages();
    EXPECT_TRUE(Application->Terminated);
    EXPECT_EQ(dialogs->Messages.back().Type, mtError);
    expectNotStarted();
    // The refused file is left exactly as it was.
    EXPECT_EQ(bytes(Path("woanders/quilmar4.MDB")), before);
}

TEST_F(DatabaseTest, CancellingTheSearchReportsTheMissingFile)
{
    QFile::remove(dbFile());
    // An empty file name from the open dialog stands for a cancelled search.
    dialogs->Answer(missingQuestion(dbFile()), mrYes).OpenFile("").Answer("", mrOk);
    StartProgram();
    expectNotStarted();
    // The splash does not stay behind the window with its menus, and the
    // menus of other pages do not show.
    for (TForm* form : Screen->Forms())
        EXPECT_NE(form->objectName(), "FrmSplash");
    EXPECT_FALSE(FrmMain->mnKorr->menuAction()->isVisible());
    EXPECT_FALSE(FrmMain->mnAnzeige->menuAction()->isVisible());
    // The first message is the question; the second is the error that ends the start.
    ASSERT_EQ(dialogs->Messages.size(), 2u);
    EXPECT_EQ(dialogs->Messages[1].Type, mtError);
}

TEST_F(DatabaseTest, ANonexistentDataFolderIsReportedAsTheMissingDatabase)
{
    QFile::remove(dbFile());
    // A data folder that does not exist is treated like a missing file in it.
    setting("Dateien", "DataPath", Path("gibt es nicht/"));
    dialogs->Answer(missingQuestion(Path("gibt es nicht/Quilmar4.mdb")), mrNo);
    StartProgram();
    ProcessPendingMessages();
    EXPECT_TRUE(Application->Terminated);
    expectNotStarted();
    // The program does not create the folder.
    EXPECT_FALSE(QFileInfo::exists(Path("gibt es nicht")));
}

TEST_F(DatabaseTest, AnUnusableDatabaseFileIsReportedAndLeftAsItWas)
{
    // A sound file, kept to make a truncated copy of it below.
    QByteArray valid = bytes(dbFile());
    QFile::remove(dbFile());
    makeForeignSqlite(dbFile());
    const QByteArray foreign = bytes(dbFile());
    struct Case {
        const char* name;
        QByteArray content;
    };
    // Four cases: empty, cut in half, plain text, and a foreign SQLite file.
    for (const Case& c :
         {Case{"leer", QByteArray()}, Case{"abgeschnitten", valid.left(valid.size() / 2)},
          Case{"Text", QByteArray("Das ist keine Datenbank.\r\n")}, Case{"fremde SQLite-Datei", foreign}}) {
        writeBytes(dbFile(), c.content);
        dialogs->Answer("", mrOk);
        StartProgram();
        ASSERT_FALSE(dialogs->Messages.empty()) << c.name;
        EXPECT_EQ(dialogs->Messages.back().Type, mtError) << c.name;
        EXPECT_TRUE(dialogs->Messages.back().Text.contains("Quilmar4.mdb")) << c.name;
        expectNotStarted();
        StopProgram();
        // A rejected file is never repaired, truncated or overwritten.
        EXPECT_EQ(bytes(dbFile()), c.content) << c.name;
    }
}

TEST_F(DatabaseTest, AReadOnlyDatabaseOpensAndStaysUnchanged)
{
    // Clears all write bits; enough unless the test runs as the superuser.
    QFile::setPermissions(dbFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The superuser writes any file that is not immutable.
    struct Immutable {
        QString file;
        bool on = false;
        // Takes the immutable flag off at the end of the test, including after a skip, so the test
        // folder can be removed.
        ~Immutable()
        {
            if (on)
                QProcess::execute("chattr", {"-i", file});
        }
    } immutable{dbFile()};
    // Only when the file is still writable is the immutable flag tried; on success on is set so
    // the flag gets cleared.
    if (QFileInfo(dbFile()).isWritable())
        immutable.on = QProcess::execute("chattr", {"+i", dbFile()}) == 0;
    if (QFileInfo(dbFile()).isWritable())
        GTEST_SKIP() << "no read-only file can be made here";

    const QByteArray before = bytes(dbFile());
    QString firstLog;
    // Two starts: the second must not append a further failure report to the log.
    for (int run = 0; run < 2; ++run) {
        StartProgram();
        expectRunning();
        // The program opens the file read-only rather than refusing it.
        EXPECT_TRUE(dmMain->ADOConn.ReadOnly());
        StopProgram();
        if (run == 0)
            firstLog = log();
    }
    EXPECT_EQ(bytes(dbFile()), before);
    // The first start logs that restructuring failed on the read-only file.
    EXPECT_TRUE(firstLog.startsWith("Restrukturieren: ")) << firstLog.toStdString();
    EXPECT_EQ(log(), firstLog) << "the log of what failed does not grow with every start";
}

// ---------------------------------------------------------------- the old database file

class OldDatabaseTest : public DatabaseTest {
protected:
    // The name of the old database file in DATA.
    QString oldFile() const { return Prog() + "DATA/Quilmar.mdb"; }
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Only the old file is to be found at start.
        QFile::remove(dbFile());
    }
};

TEST_F(OldDatabaseTest, AnOldFileWithTheYearPartsTableIsRenamedOnRequest)
{
    ForceDirectories(Path("neu"));
    CreateNewDatabase(Path("neu"));
    // A new-layout file under the old name, so it has the year-parts table the rename requires.
    QFile::rename(Path("neu/Quilmar4.mdb"), oldFile());
    dialogs->Answer("Quilmar.mdb in Quilmar4.mdb umbenennen?", mrYes);
    StartProgram();
    expectRunning();
    // After the rename the old name is gone and the program opens the file under the current name.
    EXPECT_FALSE(QFile::exists(oldFile()));
    EXPECT_EQ(DBFileName, "Quilmar4.mdb");
    EXPECT_EQ(dmMain->ADOConn.DataSource(), dbFile());
    EXPECT_EQ(dialogs->Messages[0].Type, mtConfirmation);
}

TEST_F(OldDatabaseTest, TheRenamedOldFileDoesNotTakeOverAJournalLeftUnderTheNewName)
{
    ForceDirectories(Path("weg"));
    CreateNewDatabase(Path("weg"));
    // Leaves a torn file and its journal in another folder.
    crashWhileSaving(Path("weg/Quilmar4.mdb"), manyRows(60));
    // Puts that journal beside the name the old file will be renamed to.
    ASSERT_TRUE(QFile::rename(Path("weg/Quilmar4.mdb-journal"), dbFile() + "-journal"));
    ForceDirectories(Path("alt"));
    CreateNewDatabase(Path("alt"));
    // A year row that only the old file has, to prove the opened data is the old file's.
    connect(Path("alt/Quilmar4.mdb"))
        ->Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, '2008/09')");
    QFile::rename(Path("alt/Quilmar4.mdb"), oldFile());
    dialogs->Answer("Quilmar.mdb in Quilmar4.mdb umbenennen?", mrYes);
    StartProgram();
    expectRunning();
    // The foreign journal was not rolled into the renamed file, so it is sound and holds its own
    // year.
    EXPECT_EQ(integrity(dmMain->ADOConn), "ok");
    EXPECT_EQ(dmMain->GetAktJahrName(), "2008/09");
    // The stale journal is removed.
    EXPECT_FALSE(QFile::exists(dbFile() + "-journal"));
}

TEST_F(OldDatabaseTest, DecliningTheRenameReportsTheMissingDatabase)
{
    ForceDirectories(Path("neu"));
    CreateNewDatabase(Path("neu"));
    QFile::rename(Path("neu/Quilmar4.mdb"), oldFile());
    const QByteArray before = bytes(oldFile());
    // No to the rename, then No to the search for the missing current file.
    dialogs->Answer("Quilmar.mdb in Quilmar4.mdb umbenennen?", mrNo).Answer(missingQuestion(dbFile()), mrNo);
    StartProgram();
    ProcessPendingMessages();
    EXPECT_TRUE(Application->Terminated);
    expectNotStarted();
    EXPECT_EQ(DBFileName, "Quilmar4.mdb");
    // The declined old file stays as it was.
    EXPECT_EQ(bytes(oldFile()), before);
}

TEST_F(OldDatabaseTest, AnOldFileWithoutTheYearPartsTableMustBeReplaced)
{
    for (const char* kind : {"ohne JSub", "fremd"}) {
        // Second round: the old file is replaced by text that is no database at all.
        if (QByteArray(kind) == "fremd") {
            QFile::remove(oldFile());
            writeBytes(oldFile(), "kein Access, kein SQLite");
        } else {
            MakeOldDatabase(oldFile(), true);
            // First round: an old file lacking the year-parts table.
            connect(oldFile())->Execute("DROP TABLE JSub");
        }
        const QByteArray before = bytes(oldFile());
        dialogs
            ->Answer(
                "Das Verzeichnis DATA enthält eine alte Version der Quilmar Datenbank (Quilmar.mdb).\r\n"
                "Diese Version muss durch eine neue Version ersetzt werden.",
                mrOk)
            .Answer(missingQuestion(dbFile()), mrNo);
        StartProgram();
        ProcessPendingMessages();
        ASSERT_GE(dialogs->Messages.size(), 2u) << kind;
        // The warning is the second to last box, the last being the question for the missing file.
        EXPECT_EQ(dialogs->Messages[dialogs->Messages.size() - 2].Type, mtWarning) << kind;
        EXPECT_TRUE(Application->Terminated) << kind;
        expectNotStarted();
        StopProgram();
        // The old file is never changed and no current file is made from it.
        EXPECT_EQ(bytes(oldFile()), before) << kind;
        EXPECT_FALSE(QFile::exists(dbFile())) << kind;
    }
}

// ---------------------------------------------------------------- another database

TEST_F(DatabaseTest, AnotherDatabaseIsOpenedAndStartUpRunsAgain)
{
    ForceDirectories(Path("anders"));
    CreateNewDatabase(Path("anders"));
    // A year row only the other file has, to recognize it once opened.
    connect(Path("anders/Quilmar4.mdb"))
        ->Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, 'Anderes Jahr')");
    StartProgram();
    dialogs->OpenFile(Path("anders/Quilmar4.mdb"));
    // Opening another database must run the whole start-up again, checked through expectRunning.
    FrmMain->acOpenDBExecute();
    ProcessPendingMessages();
    expectRunning();
    const TFileDialogRequest& r = dialogs->FileRequests.back();
    EXPECT_EQ(r.Filter,
              "Quilmar Datenbank (Quilmar4.mdb)|Quilmar4.mdb|Access Datenbanken (*.mdb)|*.mdb|"
              "Alle Dateien (*.*)|*.*");
    EXPECT_EQ(r.DefaultExt, "mdb");
    // The dialog starts in the current data folder.
    EXPECT_EQ(r.InitialDir, Prog() + "DATA/");
    EXPECT_EQ(DataPath, Path("anders/"));
    // The exchange file follows to the new folder.
    EXPECT_EQ(dmMain->ADOOutlkConn.DataSource(), Path("anders/RA4Outlk.mdb"));
    EXPECT_EQ(dmMain->GetAktJahrName(), "Anderes Jahr");

    // Cancelling the dialog keeps the current database and folder.
    dialogs->OpenFile("");
    FrmMain->acOpenDBExecute();
    expectRunning();
    EXPECT_EQ(DataPath, Path("anders/"));
}

// A database copied without its exchange file opens as at start-up: the
// exchange file is made beside it, and both connections use the new pair.
TEST_F(DatabaseTest, AnotherDatabaseWithoutItsExchangeFileGetsANewOne)
{
    ForceDirectories(Path("kopie"));
    CreateNewDatabase(Path("kopie"));
    // The copy lacks its exchange file.
    ASSERT_TRUE(QFile::remove(Path("kopie/RA4Outlk.mdb")));
    StartProgram();
    dialogs->OpenFile(Path("kopie/Quilmar4.mdb"));
    FrmMain->acOpenDBExecute();
    ProcessPendingMessages();
    expectRunning();
    // Making the missing exchange file raises no box.
    EXPECT_EQ(dialogs->Messages.size(), 0u);
    EXPECT_TRUE(QFile::exists(Path("kopie/RA4Outlk.mdb")));
    EXPECT_EQ(dmMain->ADOConn.DataSource(), Path("kopie/Quilmar4.mdb"));
    EXPECT_EQ(dmMain->ADOOutlkConn.DataSource(), Path("kopie/RA4Outlk.mdb"));
    EXPECT_TRUE(dmMain->ADOOutlkConn.Connected());
    EXPECT_EQ(DataPath, Path("kopie/"));
}

// A chosen file that is gone by the time it is opened is searched for; a
// cancelled search keeps both connections on the old pair.
TEST_F(DatabaseTest, ACancelledSearchKeepsTheOldPair)
{
    ForceDirectories(Path("leer"));
    StartProgram();
    const QString mainFile = dmMain->ADOConn.DataSource();
    const QString exchangeFile = dmMain->ADOOutlkConn.DataSource();
    // The chosen file does not exist; the search question is answered Yes and the search is
    // cancelled.
    dialogs->OpenFile(Path("leer/Quilmar4.mdb")).Answer(missingQuestion(Path("leer/Quilmar4.mdb")), mrYes).OpenFile("");
    FrmMain->acOpenDBExecute();
    ProcessPendingMessages();
    expectRunning();
    EXPECT_EQ(DataPath, Prog() + "DATA/");
    EXPECT_EQ(dmMain->ADOConn.DataSource(), mainFile);
    EXPECT_EQ(dmMain->ADOOutlkConn.DataSource(), exchangeFile);
    // A cancelled search creates no exchange file in the chosen folder.
    EXPECT_FALSE(QFile::exists(Path("leer/RA4Outlk.mdb")));
}

TEST_F(DatabaseTest, AnotherDatabaseWhoseNameDiffersInCaseIsAcceptedAndFoundAtTheNextStart)
{
    ForceDirectories(Path("gross"));
    CreateNewDatabase(Path("gross"));
    // Only the case of the file name differs.
    QFile::rename(Path("gross/Quilmar4.mdb"), Path("gross/QUILMAR4.MDB"));
    StartProgram();
    dialogs->OpenFile(Path("gross/QUILMAR4.MDB"));
    FrmMain->acOpenDBExecute();
    ProcessPendingMessages();
    expectRunning();
    EXPECT_EQ(dmMain->ADOConn.DataSource(), Path("gross/QUILMAR4.MDB"));
    // The stored file name keeps its usual case, while the connection uses the actual name.
    EXPECT_EQ(DBFileName, "Quilmar4.mdb");
    StopProgram();

    StartProgram();
    expectRunning();
    // The next start finds the same file again through the stored folder.
    EXPECT_EQ(dmMain->ADOConn.DataSource(), Path("gross/QUILMAR4.MDB"));
}

TEST_F(DatabaseTest, AnotherFileWithTheWrongNameEndsTheProgram)
{
    ForceDirectories(Path("kopie"));
    CreateNewDatabase(Path("kopie"));
    // A database under a name other than the expected one.
    QFile::rename(Path("kopie/Quilmar4.mdb"), Path("kopie/Kopie.mdb"));
    StartProgram();
    dialogs->OpenFile(Path("kopie/Kopie.mdb")).Answer("Ungültiger Dateiname", mrOk);
    FrmMain->acOpenDBExecute();
    ProcessPendingMessages();
    EXPECT_TRUE(Application->Terminated);
    // The data folder stays the old one while the program ends.
    EXPECT_EQ(DataPath, Prog() + "DATA/");
}

// With a password on "Admin" the start-up that follows a wrong name would
// ask for the login while the program quits: it asks nothing and the program
// ends.
TEST_F(DatabaseTest, AWrongNameEndsTheProgramWithoutAskingForTheLogin)
{
    ForceDirectories(Path("kopie"));
    CreateNewDatabase(Path("kopie"));
    QFile::rename(Path("kopie/Quilmar4.mdb"), Path("kopie/Kopie.mdb"));
    StartProgram();
    // A password on Admin would make a start-up ask for the login.
    dmMain->ADOConn.Execute("UPDATE Personen SET Passwort='geheim' WHERE Username='Admin'");
    dialogs->OpenFile(Path("kopie/Kopie.mdb")).Answer("Ungültiger Dateiname", mrOk);
    FrmMain->acOpenDBExecute();
    ProcessPendingMessages();
    EXPECT_TRUE(Application->Terminated);
    // No login form was shown while the program was ending.
    EXPECT_FALSE(dialogs->Shown.contains("Form:FrmLogin"));
    EXPECT_FALSE(FrmMain->isVisible());
}

// ---------------------------------------------------------------- backup and restore

TEST_F(DatabaseTest, BackupIsACopyThatOpensWhileTheDatabaseStaysOpen)
{
    StartProgram();
    dmMain->ADOConn.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, '2009/10')");
    // An older backup at the target, which the new copy must replace.
    writeBytes(Prog() + "BACKUP/Quilmar4.mdb", "eine alte Sicherung");
    dialogs->SaveFile(Prog() + "BACKUP/Quilmar4.mdb");
    FrmMain->mnBackupClick();
    const TFileDialogRequest& r = dialogs->FileRequests.back();
    EXPECT_EQ(r.Title, "Quilmar Datenbank sichern");
    EXPECT_EQ(r.FileName, Prog() + "BACKUP/Quilmar4.mdb");
    EXPECT_EQ(r.Filter, "Access-Datenbank (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*");
    EXPECT_EQ(r.DefaultExt, "mdb");
    // The dialog asks before overwriting an existing file.
    EXPECT_TRUE(r.Options & ofOverwritePrompt);
    auto copy = connect(Prog() + "BACKUP/Quilmar4.mdb");
    EXPECT_EQ(scalar(*copy, "SELECT COUNT(*) FROM Params WHERE PTyp=15"), 1);
    EXPECT_TRUE(dmMain->ADOConn.Connected());
    // Only the backup is in the folder; no temporary file stays beside it.
    EXPECT_EQ(QDir(Prog() + "BACKUP").entryList(QDir::Files), QStringList{"Quilmar4.mdb"});

    // A cancelled save dialog does nothing; the test only runs it.
    dialogs->SaveFile("");
    FrmMain->mnBackupClick();
}

TEST_F(DatabaseTest, AFailedBackupSaysSoAndChangesNothing)
{
    StartProgram();
    // A folder whose name ends like a database file.
    ForceDirectories(Path("ordner.mdb"));
    const QByteArray live = bytes(dbFile());
    // Three targets that cannot take the copy: a folder, a file in a missing folder, and the open
    // database itself.
    for (const QString& target : {Path("ordner.mdb"), Path("fehlt/Quilmar4.mdb"), dbFile()}) {
        dialogs->SaveFile(target).Answer(kCopyError, mrOk);
        FrmMain->mnBackupClick();
        EXPECT_EQ(dialogs->Messages.back().Type, mtError) << target.toStdString();
    }
    EXPECT_TRUE(QFileInfo(Path("ordner.mdb")).isDir());
    // The missing folder is not created for the backup.
    EXPECT_FALSE(QFileInfo::exists(Path("fehlt")));
    EXPECT_EQ(bytes(dbFile()), live);
    // The program still writes to the same file after the failed backups.
    dmMain->ADOConn.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, 'danach')");
    StopProgram();
    EXPECT_EQ(scalar(*connect(dbFile()), "SELECT COUNT(*) FROM Params WHERE Bezeichnung='danach'"), 1)
        << "the open database is still the file";
}

TEST_F(DatabaseTest, RestoreReplacesTheFileWhileTheProgramRunsAndLogsInAgain)
{
    StartProgram();
    dmMain->ADOConn.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, '2009/10')");
    // The backup goes to the test folder, outside DATA.
    const QString backup = Path("Quilmar4.mdb");
    dialogs->SaveFile(backup);
    FrmMain->mnBackupClick();
    // A second year added after the backup, which the restore must remove.
    dmMain->ADOConn.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 2, '2010/11')");

    dialogs->OpenFile(backup).Answer(kRestoreQuestion + backup, mrNo);
    FrmMain->mnRestoreClick();
    // Declining the question leaves both years.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE PTyp=15"), 2) << "declined: nothing happens";

    // Clearing these flags lets expectRunning prove that the restore ran start-up and login again.
    DBReady = false;
    dmMain->LoggedIn = false;
    dialogs->OpenFile(backup).Answer(kRestoreQuestion + backup, mrYes);
    FrmMain->mnRestoreClick();
    EXPECT_EQ(dialogs->FileRequests.back().Title, "Quilmar Datenbank zurückspielen");
    ProcessPendingMessages();
    expectRunning();
    // Only the year in the backup is left.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE PTyp=15"), 1);
    EXPECT_EQ(dmMain->ADOJahre.RecordCount(), 1);
    // No temporary or journal file stays in DATA.
    EXPECT_EQ(QDir(Prog() + "DATA").entryList(QDir::Files), (QStringList{"Quilmar4.mdb", "RA4Outlk.mdb"}));
}

TEST_F(DatabaseTest, ARestoredOldBackupIsUpgradedBeforeTheLogin)
{
    const QString backup = Path("alt/Quilmar4.mdb");
    ForceDirectories(Path("alt"));
    // The backup has the old layout.
    MakeOldDatabase(backup, true);
    StartProgram();
    DBReady = false;
    dmMain->LoggedIn = false;
    dialogs->OpenFile(backup)
        .Answer(kRestoreQuestion + backup, mrYes)
        .Answer("Die Struktur der Quilmar Datebank wurde aktualisiert.", mrOk);
    FrmMain->mnRestoreClick();
    ProcessPendingMessages();
    expectRunning();
    EXPECT_TRUE(hasColumn(dmMain->ADOConn, "Schueler", "Modified"));
    // The upgrade changes the copy in DATA and leaves the backup file untouched.
    EXPECT_FALSE(hasColumn(*connect(backup), "Schueler", "Modified")) << "the backup itself is left as it was";
}

TEST_F(DatabaseTest, ARestoreFromABadFileKeepsTheOldDatabase)
{
    StartProgram();
    dmMain->ADOConn.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, '2009/10')");
    const QByteArray live = bytes(dbFile());
    // Four bad sources are built; the fifth path, fehlt.mdb, does not exist.
    makeForeignSqlite(Path("fremd.mdb"));
    writeBytes(Path("leer.mdb"), "");
    writeBytes(Path("text.mdb"), "Quilmar4.mdb\r\n");
    writeBytes(Path("halb.mdb"), live.left(live.size() / 2));
    for (const QString& source :
         {Path("fremd.mdb"), Path("leer.mdb"), Path("text.mdb"), Path("halb.mdb"), Path("fehlt.mdb")}) {
        const QByteArray sourceBytes = bytes(source);
        // Each attempt is confirmed and ends in the copy error box.
        dialogs->OpenFile(source).Answer(kRestoreQuestion + source, mrYes).Answer(kCopyError, mrOk);
        FrmMain->mnRestoreClick();
        ProcessPendingMessages();
        expectRunning();
        // The live file keeps its bytes after every failed restore.
        EXPECT_EQ(bytes(dbFile()), live) << source.toStdString();
        // A source is only read, never changed.
        EXPECT_EQ(bytes(source), sourceBytes) << source.toStdString();
        EXPECT_EQ(QDir(Prog() + "DATA").entryList(QDir::Files), (QStringList{"Quilmar4.mdb", "RA4Outlk.mdb"}));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE PTyp=15"), 1);
}

TEST_F(DatabaseTest, ADamagedDatabaseIsRepairedByRestoringABackup)
{
    const QString backup = Path("Sicherung.mdb");
    connect(dbFile())->Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, '2009/10')");
    QFile::copy(dbFile(), backup);
    // Cuts the file to its first 1000 bytes, so the next start fails.
    writeBytes(dbFile(), bytes(dbFile()).left(1000));
    // The key matches the error box that names the damaged file.
    dialogs->Answer("Quilmar4.mdb", mrOk);
    StartProgram();
    expectNotStarted();

    // Restore is available even though the start failed.
    dialogs->OpenFile(backup).Answer(kRestoreQuestion + backup, mrYes);
    FrmMain->mnRestoreClick();
    ProcessPendingMessages();
    expectRunning();
    EXPECT_EQ(dmMain->ADOConn.DataSource(), dbFile());
    EXPECT_EQ(dmMain->GetAktJahrName(), "2009/10");
}

// ---------------------------------------------------------------- a new database

TEST_F(DatabaseTest, ANewDatabaseIsCreatedBesideExistingFilesWithoutTouchingThem)
{
    const QString folder = Path("neu/");
    ForceDirectories(folder);
    CreateNewDatabase(folder);
    // A new main file has an Admin user, and a new exchange file has an empty OT table.
    EXPECT_EQ(scalar(*connect(folder + "Quilmar4.mdb"), "SELECT COUNT(*) FROM Personen WHERE Username='Admin'"), 1);
    EXPECT_EQ(scalar(*connect(folder + "RA4Outlk.mdb"), "SELECT COUNT(*) FROM OT"), 0);
    const QByteArray main = bytes(folder + "Quilmar4.mdb");
    // Only the exchange file is missing for the second call.
    QFile::remove(folder + "RA4Outlk.mdb");
    CreateNewDatabase(folder);
    // The second call recreates the exchange file and leaves the existing main file byte for byte.
    EXPECT_EQ(bytes(folder + "Quilmar4.mdb"), main);
    EXPECT_TRUE(QFile::exists(folder + "RA4Outlk.mdb"));

    // Any file under the main name counts as existing and is never overwritten.
    writeBytes(Path("fremd/Quilmar4.mdb"), "irgendetwas");
    CreateNewDatabase(Path("fremd"));
    EXPECT_EQ(bytes(Path("fremd/Quilmar4.mdb")), "irgendetwas");

    // A main file whose name differs only in case also counts, so no second main file is made
    // beside it.
    writeBytes(Path("gross/QUILMAR4.MDB"), "die Datenbank des Ordners");
    CreateNewDatabase(Path("gross"));
    EXPECT_EQ(QDir(Path("gross")).entryList(QDir::Files), (QStringList{"QUILMAR4.MDB", "RA4Outlk.mdb"}));
}

// ---------------------------------------------------------------- crashes and failing disks

TEST_F(DatabaseTest, ACrashDuringASaveIsTakenBackAtTheNextStart)
{
    // Leaves a torn main file and its journal, as a crash during a save does.
    crashWhileSaving(dbFile(), manyRows(60));
    StartProgram();
    expectRunning();
    // Rolling back needs no box.
    EXPECT_TRUE(dialogs->Shown.isEmpty());
    // None of the 60 rows was committed, so none stays.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE PTyp=15"), 0);
    EXPECT_EQ(integrity(dmMain->ADOConn), "ok");
    // The journal is removed once rolled back.
    EXPECT_FALSE(QFile::exists(dbFile() + "-journal"));
}

TEST_F(DatabaseTest, ARestoreAfterACrashNeverTakesOverTheJournalOfTheOldFile)
{
    StartProgram();
    dmMain->ADOConn.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, 'gesichert')");
    const QString backup = Path("Sicherung.mdb");
    dialogs->SaveFile(backup);
    FrmMain->mnBackupClick();
    dmMain->ADOConn.Execute("UPDATE Params SET Bezeichnung='danach' WHERE PTyp=15");
    // Rows of type 16 added after the backup, which the restore must remove.
    for (const QString& sql : manyRows(20, 16))
        dmMain->ADOConn.Execute(sql);
    // The crash comes from elsewhere while the program holds the file closed,
    // so its journal is still there when the restore begins.
    dmMain->CloseTables();
    crashWhileSaving(dbFile(), manyRows(60));

    dialogs->OpenFile(backup).Answer(kRestoreQuestion + backup, mrYes);
    FrmMain->mnRestoreClick();
    ProcessPendingMessages();
    expectRunning();
    // Only the backed-up row is there, so the journal of the old file was not applied to the
    // restored copy.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE PTyp=15 AND Bezeichnung='gesichert'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Params WHERE PTyp IN (15, 16)"), 1);
    EXPECT_EQ(integrity(dmMain->ADOConn), "ok");
    StopProgram();
    // After the stop no journal or temporary file stays in DATA.
    EXPECT_EQ(QDir(Prog() + "DATA").entryList(QDir::Files), (QStringList{"Quilmar4.mdb", "RA4Outlk.mdb"}));
    auto c = connect(dbFile());
    // The restored file is sound when read again without the program.
    EXPECT_EQ(integrity(*c), "ok");
    EXPECT_EQ(scalar(*c, "SELECT COUNT(*) FROM Params WHERE Bezeichnung='gesichert'"), 1);
}

TEST_F(DatabaseTest, WhatAnInterruptedBackupOrRestoreLeftIsRemovedAtTheNextStart)
{
    // Leftovers of interrupted copies: a temporary file and its journal in DATA, and temporary
    // files in BACKUP, one of them named after another backup.
    const QStringList left{Prog() + "DATA/Quilmar4.mdb.quilmar-tmp", Prog() + "DATA/Quilmar4.mdb.quilmar-tmp-journal",
                           Prog() + "BACKUP/Quilmar4.mdb.quilmar-tmp", Prog() + "BACKUP/Kopie.mdb.quilmar-tmp"};
    for (const QString& file : left)
        writeBytes(file, file.contains("Kopie") ? "" : "halb geschrieben");
    writeBytes(Prog() + "BACKUP/Quilmar4.mdb", "eine Sicherung");
    StartProgram();
    expectRunning();
    for (const QString& file : left)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    // A finished backup beside the leftovers is kept.
    EXPECT_EQ(bytes(Prog() + "BACKUP/Quilmar4.mdb"), "eine Sicherung");
}

TEST_F(DatabaseTest, WhatAnInterruptedNewDatabaseLeftIsRemovedAtTheNextStartThoughNoneIsThere)
{
    QFile::remove(dbFile());
    const QStringList left{dbFile() + ".quilmar-tmp", dbFile() + ".quilmar-tmp-journal"};
    for (const QString& file : left)
        writeBytes(file, "halb geschrieben");
    // Cleaning runs even when the database is missing and the search is declined.
    dialogs->Answer(missingQuestion(dbFile()), mrNo);
    StartProgram();
    ProcessPendingMessages();
    for (const QString& file : left)
        EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    // Only the exchange file is left in DATA.
    EXPECT_EQ(QDir(Prog() + "DATA").entryList(QDir::Files), QStringList{"RA4Outlk.mdb"});
}

TEST_F(DatabaseTest, WhatAnInterruptedBackupLeftInAnotherFolderIsRemovedAtTheNextBackupThere)
{
    const QString folder = Path("Stick/");
    const QStringList left{folder + "Montag.mdb.quilmar-tmp", folder + "Montag.mdb.quilmar-tmp-journal"};
    for (const QString& file : left)
        writeBytes(file, "halb geschrieben");
    writeBytes(folder + "Montag.mdb", "eine Sicherung");
    // A file of another kind in the folder, which cleaning must not touch.
    writeBytes(folder + "Notizen.txt", "fremd");
    StartProgram();
    for (const QString& file : left)
        EXPECT_TRUE(QFile::exists(file)) << "the start does not know the folder";
    dialogs->SaveFile(folder + "Dienstag.mdb");
    FrmMain->mnBackupClick();
    // A backup into the folder removes the leftovers of any earlier backup there and keeps the
    // other files.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"Dienstag.mdb", "Montag.mdb", "Notizen.txt"}));
    EXPECT_EQ(bytes(folder + "Montag.mdb"), "eine Sicherung");
    // The new backup is a complete database, with 7 DocTypes rows.
    EXPECT_EQ(scalar(*connect(folder + "Dienstag.mdb"), "SELECT COUNT(*) FROM DocTypes"), 7);
}

TEST_F(DatabaseTest, AFolderInPlaceOfTheDatabaseIsReportedAsAFolder)
{
    QFile::remove(dbFile());
    // A folder stands where the database file should be.
    ForceDirectories(dbFile());
    dialogs->Answer("Ordner", mrOk);
    StartProgram();
    expectNotStarted();
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Type, mtError);
    EXPECT_TRUE(dialogs->Messages[0].Text.contains(dbFile())) << dialogs->Messages[0].Text.toStdString();
    // The box names the path but does not call the file missing.
    EXPECT_FALSE(dialogs->Messages[0].Text.contains("nicht gefunden"));
    // The folder is left in place.
    EXPECT_TRUE(QFileInfo(dbFile()).isDir());
}

TEST_F(DatabaseTest, ANewDatabaseOnAFailingDiskSaysWhyAndLeavesNoHalfMadeFile)
{
    const QString folder = Path("neu/");
    ForceDirectories(folder);
    FaultVfs::Install();
    FaultVfs::SkipSyncs(true);
    // A creation that counts its events without failing.
    CreateNewDatabase(folder);
    const int events = FaultVfs::Events();
    ASSERT_GT(events, 20);
    // Fails every third event from 1 upward; e.g. with 25 events: 1, 4, 7, and so on to 25.
    for (int event = 1; event <= events; event += 3) {
        // Each round starts from an empty folder.
        QDir(folder).removeRecursively();
        ForceDirectories(folder);
        FaultVfs::Arm(FaultVfs::Mode::Fail, event);
        try {
            CreateNewDatabase(folder);
            // Reaching this line means the failure raised no error.
            ADD_FAILURE() << "no error at event " << event;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.contains("Der Datenträger ist voll.") || e.Message.contains("Ein-/Ausgabefehler"))
                << event << ": " << e.Message.toStdString();
        }
        // Faults are switched off before the checks and the retry.
        FaultVfs::Arm(FaultVfs::Mode::Count, 0);
        for (const char* name : {"Quilmar4.mdb", "RA4Outlk.mdb"}) {
            if (QFile::exists(folder + name)) {
                // Any file that remains must be sound.
                EXPECT_EQ(integrity(*connect(folder + name)), "ok") << event << name;
            }
        }
        // A main file that remains must also be complete.
        if (QFile::exists(folder + "Quilmar4.mdb")) {
            EXPECT_EQ(scalar(*connect(folder + "Quilmar4.mdb"), "SELECT COUNT(*) FROM DocTypes"), 7) << event;
        }
        // A retry without faults must complete both files over whatever the failure left.
        CreateNewDatabase(folder);
        // Only the two files are there, with no temporary file left beside them.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"Quilmar4.mdb", "RA4Outlk.mdb"})) << event;
        EXPECT_EQ(scalar(*connect(folder + "Quilmar4.mdb"), "SELECT COUNT(*) FROM DocTypes"), 7) << event;
    }
    FaultVfs::Uninstall();
}
