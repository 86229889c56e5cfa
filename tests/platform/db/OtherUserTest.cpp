// Two connections on one file, as two running copies of the program or two
// teachers on a shared file: a row another user changed or deleted after it
// was read is never overwritten.

#include "DbFixture.h"

#include <cmath>
#include <vector>

namespace {

// Every refused write must carry exactly this text, "the record has meanwhile been changed by
// another user"; each case of the first test compares ERowChanged::Message with it.
const QString kGeaendert = QStringLiteral("Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.");

// Adds a second connection, other, on the same database file as the fixture's conn, so that a
// change made through it lands in the file between this user's read and this user's write.
class OtherUserTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because it supplies the path that the second connection
        // opens on.
        DbTest::SetUp();
        other.SetConnectionString(JetConnectionString(path));
        other.Open();
        // The rows are filled only after both connections are open; the test loops call reset
        // again, so one case's change never reaches the next case.
        reset();
    }

    // The same rows again, for the next case.
    void reset()
    {
        // Clearing all four tables before addSchool gives the same keys on every reset. NID 1 has
        // a value in every column, including a two-byte blob, while NID 2 has NULL in Wert,
        // Teilnoten and Anm1, so the cases cover both filled and NULL columns.
        sqlite("DELETE FROM Klassen; DELETE FROM Schueler; DELETE FROM Gruppen; DELETE FROM Noten;");
        addSchool();
        sqlite(
            "INSERT INTO Noten (NID, SID, NGID, Wert, Punkte, Teilnoten, Anm1) VALUES"
            " (1, 1, 7, 2.5, 10, x'0102', 'gut'), (2, 2, 7, NULL, 4, NULL, NULL)");
    }

    // The other user's change, as SQLite takes it.
    void otherSql(const QString& sql)
    {
        // The text goes unchanged to sqlite3_exec on other's raw handle, past the dataset layer,
        // so this user's dataset knows nothing of the change.
        ASSERT_EQ(sqlite3_exec(other.Handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(other.Handle());
    }

    // The other user's connection, opened in SetUp with the same connection string as the
    // fixture's file.
    TADOConnection other;
};

// One kind of foreign change. Each entry is run as an edit and, unless its select joins Gruppen,
// also as a delete.
struct Change {
    const char* what;
    QString sql;        // the other user's change, in Jet SQL
    QString select;     // what this user reads before it
    QString edited;     // the field this user edits
    QString check;      // SQLite SQL that reads the other user's value back
    // Compared with scalar(check) by EXPECT_EQ. Boolean checks such as GebDat=36527 yield 1 or 0,
    // COUNT yields a number and hex yields text.
    QVariant expected;  // and what it must still be
};

}  // namespace

TEST_F(OtherUserTest, ARowChangedOrDeletedByAnotherUserIsNeitherOverwrittenNorDeleted)
{
    // The next double above 2.5. It is written with 17 significant digits so the update stores
    // exactly this value, which differs from the read 2.5 only in its last bit.
    const double nextAfter = std::nextafter(2.5, 3.0);
    const Change changes[] = {
        {"Text nur in der Schreibweise", "UPDATE Schueler SET Famname='HUBER' WHERE SID=1",
         "SELECT * FROM Schueler WHERE SID=1", "Vorname", "SELECT Famname FROM Schueler WHERE SID=1", "HUBER"},
        {"Datum", "UPDATE Schueler SET GebDat=GebDat+1 WHERE SID=1", "SELECT * FROM Schueler WHERE SID=1", "Famname",
         "SELECT GebDat=36527 FROM Schueler WHERE SID=1", 1},
        {"NULL wird Wert", "UPDATE Schueler SET GebDat=1 WHERE SID=4", "SELECT * FROM Schueler WHERE SID=4", "Famname",
         "SELECT GebDat=1 FROM Schueler WHERE SID=4", 1},
        {"Wert wird NULL", "UPDATE Noten SET Anm1=NULL WHERE NID=1", "SELECT * FROM Noten WHERE NID=1", "Punkte",
         "SELECT Anm1 IS NULL FROM Noten WHERE NID=1", 1},
        {"Kommazahl im letzten Bit", QString("UPDATE Noten SET Wert=%1 WHERE NID=1").arg(nextAfter, 0, 'g', 17),
         "SELECT * FROM Noten WHERE NID=1", "Punkte", "SELECT Wert FROM Noten WHERE NID=1", nextAfter},
        {"Blob um ein Byte", "UPDATE Noten SET Teilnoten=x'0103' WHERE NID=1", "SELECT * FROM Noten WHERE NID=1",
         "Punkte", "SELECT hex(Teilnoten) FROM Noten WHERE NID=1", "0103"},
        {"verbundene Abfrage", "UPDATE Schueler SET Vorname='Ute' WHERE SID=2",
         "SELECT s.*, g.KID AS gKID FROM Schueler s, Gruppen g WHERE s.SID=g.SID AND g.KID=1 AND s.SID=2", "Famname",
         "SELECT Vorname FROM Schueler WHERE SID=2", "Ute"},
        {"Zeile gelöscht", "DELETE FROM Noten WHERE NID=2", "SELECT * FROM Noten WHERE NID=2", "Punkte",
         "SELECT COUNT(*) FROM Noten WHERE NID=2", 0},
    };
    // The changes cover a case-only text change, a date moved by one, NULL to a value and back, a
    // double one bit away, a blob differing in one byte, a change to a joined row and a deleted
    // row.
    for (const Change& c : changes) {
        // A row of joined tables cannot be deleted at all.
        const bool joined = QString(c.select).contains("Gruppen");
        // A joined select runs only the editing pass; every other select runs an edit pass and
        // then a delete pass, each on freshly reset rows.
        for (const bool deleting : joined ? std::vector{false} : std::vector{false, true}) {
            SCOPED_TRACE(std::string(c.what) + (deleting ? ", löschen" : ", ändern"));
            reset();
            TADOQuery q(&conn);
            q.SQL.SetText(c.select);
            q.Open();
            ASSERT_FALSE(q.IsEmpty());
            // The foreign change comes after Open, so the dataset still holds the values it read
            // before the change.
            otherSql(c.sql);
            try {
                if (deleting) {
                    q.Delete();
                } else {
                    q.Edit();
                    q.FieldByName(c.edited)->SetAsString("7");
                    q.Post();
                }
                // Reached only when Delete or Post returned without throwing.
                ADD_FAILURE() << "nicht abgelehnt";
            } catch (const ERowChanged& e) {
                EXPECT_EQ(e.Message, kGeaendert);
            }
            // After the refusal the dataset must be back in browse state, with no edit pending.
            EXPECT_EQ(q.State(), dsBrowse);
            // The other user's value must survive. For "Datum" the stored GebDat must still be the
            // incremented value 36527, and not the value this user's Post would have written back.
            EXPECT_EQ(scalar(c.check.toUtf8().constData()), c.expected);
            // After a refused edit the dataset shows the stored value again, not the typed "7".
            // The deleted-row case is skipped because no row is left to show.
            if (!deleting && QString(c.what) != "Zeile gelöscht") {  // the rows were read again
                EXPECT_NE(q.FieldByName(c.edited)->AsString(), "7");
            }
        }
    }
}

// Writes the dataset made itself must not count as foreign changes, so repeated posts on one row
// all succeed. The names differ in case only ("Meier", then "meier"), GebDat has a fraction, and
// Geschlecht flips on the last pass.
TEST_F(OtherUserTest, WhatADataSetWroteItselfIsNoChangeOfAnotherUser)
{
    TADOTable t(&conn);
    t.SetTableName("Schueler");
    t.Open();
    ASSERT_TRUE(t.Locate("SID", 2));
    for (const QString name : {"Meier", "meier", "Mayr"}) {
        t.Edit();
        t.FieldByName("Famname")->SetAsString(name);
        t.FieldByName("GebDat")->SetAsFloat(36600.25);
        t.FieldByName("Geschlecht")->SetAsBoolean(name != "Mayr");
        t.Post();
    }
    EXPECT_EQ(scalar("SELECT Famname FROM Schueler WHERE SID=2").toString(), "Mayr");

    // Every column of NID 2 that starts as NULL is moved to a value, to empty and back again by
    // the posts below.
    TADOQuery n(&conn);
    n.SQL.SetText("SELECT * FROM Noten WHERE NID=2");  // a row without any text
    n.Open();
    n.Edit();
    n.FieldByName("Anm1")->SetAsString("");
    n.Post();
    // An empty string must be stored as text and not as NULL, so the next Post has to tell "" from
    // NULL when it finds its own row.
    EXPECT_EQ(scalar("SELECT typeof(Anm1) FROM Noten WHERE NID=2").toString(), "text");
    n.Edit();
    // 0.1 + 0.2 is not exactly 0.3, so the next Post matches the row only if the full double is
    // kept.
    n.FieldByName("Wert")->SetAsFloat(0.1 + 0.2);
    n.FieldByName("Teilnoten")->SetAsBytes(QByteArray("\0\1", 2));
    n.Post();
    n.Edit();
    n.FieldByName("Anm1")->SetAsString("nachgetragen");
    n.FieldByName("Teilnoten")->SetAsBytes(QByteArray());  // an empty blob
    n.Post();
    n.Edit();
    n.FieldByName("Punkte")->SetAsInteger(3);
    n.Post();
    // The delete after four posts still has to find the row by the values last written.
    n.Delete();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Noten WHERE NID=2").toInt(), 0);
}

TEST_F(OtherUserTest, AWriteWhileAnotherUserHoldsAWriteTransactionSaysTheDatabaseIsBusy)
{
    // The connection waits a few seconds before it gives up; the test need not.
    sqlite3_busy_timeout(conn.Handle(), 10);
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT * FROM Noten WHERE NID=1");
    q.Open();
    // In SQLite the write lock covers the whole database, so other's open update of Schueler also
    // blocks this user's write to Noten.
    other.BeginTrans();
    other.Execute("UPDATE Schueler SET Vorname='Ute' WHERE SID=2");
    q.Edit();
    q.FieldByName("Punkte")->SetAsInteger(12);
    try {
        q.Post();
        ADD_FAILURE() << "kein Fehler";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(
            e.Message.contains("Die Datenbank ist gerade von einem anderen Benutzer gesperrt. Bitte versuchen "
                               "Sie es später noch einmal."))
            << e.Message.toStdString();
    }
    // Unlike a refused change, a busy database leaves the dataset in edit state with the typed
    // value.
    EXPECT_EQ(q.State(), dsEdit);  // nothing typed is lost
    EXPECT_EQ(q.FieldByName("Punkte")->AsInteger(), 12);
    // Once other rolls back and releases the lock, the same pending Post writes 12 without a new
    // Edit.
    other.RollbackTrans();
    q.Post();
    EXPECT_EQ(scalar("SELECT Punkte FROM Noten WHERE NID=1").toInt(), 12);
}

// The image compares only the columns it took. A change to a column it did not take, or to another
// table, still matches.
TEST_F(OtherUserTest, ARowImageTellsAnotherUsersChangeExactly)
{
    TADOQuery read(&conn);
    read.SQL.SetText("SELECT n.*, s.Famname FROM Noten n, Schueler s WHERE n.SID=s.SID AND n.NID=1");
    read.Open();
    TRowImage image;
    // Famname comes from Schueler through the join; "Noten" names the table whose row the image
    // stands for.
    image.Take(read, "Noten", {"Wert", "Anm1", "Teilnoten", "Famname"});
    TADOQuery save(&conn);
    save.SQL.SetText("SELECT * FROM Noten WHERE NID=1");
    const QString changes[] = {
        "UPDATE Noten SET NGID=8 WHERE NID=1",  // not taken
        "UPDATE Noten SET Anm1='GUT' WHERE NID=1",
        QString("UPDATE Noten SET Wert=%1 WHERE NID=1").arg(std::nextafter(2.5, 0.0), 0, 'g', 17),
        "UPDATE Noten SET Teilnoten=NULL WHERE NID=1",
    };
    // Only the first change, to NGID, touches no taken column and must still match. Each later
    // change alters Anm1, Wert (one bit below 2.5) or Teilnoten.
    bool first = true;
    for (const QString& change : changes) {
        reset();
        otherSql(change);
        save.Open();
        EXPECT_EQ(image.Matches(save), first) << change.toStdString();
        save.Close();
        first = false;
    }
    reset();
    // Famname was taken but belongs to Schueler, so a change there leaves the Noten image
    // matching.
    otherSql("UPDATE Schueler SET Famname='Hofer' WHERE SID=1");  // not a column of Noten
    save.Open();
    EXPECT_TRUE(image.Matches(save));
}

// The same dataset opened again on other columns: the image takes the values
// from where the columns are now, not where they were.
TEST_F(OtherUserTest, ARowImageFollowsTheColumnsOfAReopenedDataSet)
{
    TADOQuery read(&conn);
    TADOQuery save(&conn);
    save.SQL.SetText("SELECT * FROM Noten WHERE NID=1");
    // The third select swaps the names by alias, and the match must still hold. So the image has
    // to follow each column's origin in Noten rather than its name in the result.
    for (const char* sql :
         {"SELECT NID, Wert, Punkte FROM Noten WHERE NID=1", "SELECT NID, Punkte, Wert FROM Noten WHERE NID=1",
          "SELECT NID, Punkte AS Wert, Wert AS Punkte FROM Noten WHERE NID=1"}) {
        read.Close();
        read.SQL.SetText(sql);
        read.Open();
        // A fresh image for each pass, taken after the reopen so that it sees the current column
        // order.
        TRowImage image;
        image.Take(read, "Noten", {"Wert", "Punkte"});
        save.Open();
        EXPECT_TRUE(image.Matches(save)) << sql;
        save.Close();
    }
}
