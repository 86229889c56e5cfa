// Two copies of the program, or two teachers, on one database file: the copy
// that read a grade, a test, a student, an appointment or a list's marks
// earlier and saves later does not overwrite what the other stored meanwhile.

#include "StudentFixture.h"
#include "calendar/uDmQuilmar.h"
#include "calendar/uTermin.h"
#include "grades/uDmNoten.h"
#include "grades/uObjects.h"
#include "platform/DBCtrls.h"
#include "school/uFraSchueler.h"

#include <QTest>
#include <functional>
#include <sqlite3.h>

namespace {

const QString kGeaendert = "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.";
const QString kGesperrt =
    "Die Datenbank ist gerade von einem anderen Benutzer gesperrt. Bitte versuchen Sie es später noch einmal.";

// What one kind of record does: read by this copy, saved by it (the message
// it gives, empty when saved), and read back from the file.
struct Writer {
    const char* what;
    std::function<void()> read;
    std::function<QString(const QString& value)> save;
    std::function<QString(const QString& value)> remove;  // empty: no delete of its own
    QString otherChange;                                  // the other copy's change, %1 = its value
    QString otherDelete;
    QString stored;             // reads the value back
    QString gone = kGeaendert;  // what a save says when the other copy deleted the row
};

}  // namespace

// Gives the program a year with class 5a, two students, one test holding one grade of student 1,
// one appointment, and one list text with a mark row for student 1. It then opens a second
// connection, other, on the same file.
class OtherUserTest : public StudentProgramTest {
protected:
    void SetUp() override
    {
        StudentProgramTest::SetUp();
        // Each key is read back with MAX right after its insert, because the database assigns it;
        // the writers build their SQL from these numbers.
        year = AddYear("2009/10", 1);
        k5a = AddKlasse(year, "5a");
        AddStudent({1, 1, "Huber", "Anna"}, k5a);
        AddStudent({2, 2, "Maier", "Bernd"}, k5a);
        Sql(QString("INSERT INTO Notengruppen (JID, JSubID, FID, TypID, Gewicht, Bezeichnung, KGID, Datum) VALUES "
                    "(%1, 1, 0, 1, 1, 'Test 1', %2, #10/01/2009#)")
                .arg(year)
                .arg(k5a));
        ngid = Count("SELECT MAX(NGID) FROM Notengruppen");
        Sql(QString("INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Deleted) VALUES (1, %1, 0, 2, 0, FALSE)")
                .arg(ngid));
        nid = Count("SELECT MAX(NID) FROM Noten");
        Sql("INSERT INTO Termine (Beginn, Ende, KID, FID, Description, Flags, RepeatType, Deleted, Archived, Secret, "
            "NoTime, Stpl) VALUES (#10/05/2009 08:00#, #10/05/2009 09:00#, 0, 0, 'Konferenz', 4, 0, FALSE, FALSE, "
            "FALSE, FALSE, FALSE)");
        tid = Count("SELECT MAX(TID) FROM Termine");
        Sql(QString("INSERT INTO Listentext (KGID, JID, Flag, Anmerkung) VALUES (%1, %2, 1, 'Anwesenheit')")
                .arg(k5a)
                .arg(year));
        // The list row is tied to the list text just inserted through that text's largest Kennung.
        Sql(QString("INSERT INTO Listen (Kennung, SID, FlagA, FlagB) VALUES (%1, 1, 1, 0)")
                .arg(Count("SELECT MAX(Kennung) FROM Listentext")));
        lid = Count("SELECT MAX(LID) FROM Listen");
        // Reload lets the program see the rows inserted straight into the file; the student tab is
        // shown next so that typeVorname finds its edit field.
        Reload();
        ShowTab(TFraSchueler::tabStamm);
        // Using the main connection's string makes other a separate connection to the same
        // database file; TearDown closes it before the base fixture tears down.
        other.SetConnectionString(dmMain->ADOConn.ConnectionString());
        other.Open();
    }

    void TearDown() override
    {
        other.Close();
        StudentProgramTest::TearDown();
    }

    // The program's writers, each as the program uses it.
    std::vector<Writer> writers()
    {
        // Every lambda captures the fixture, and read stores the loaded record in a member (note,
        // gruppe, termin, marken), so save and remove act on the copy read earlier; read must
        // therefore run before them.
        return {
            {"Note", [&] { note = dmNoten->LoadNoteByNID(nid); },
             [&](const QString& v) {
                 note->SetText(v);
                 return dmNoten->SaveNote(*note) ? QString() : note->Fehler();
             },
             nullptr, "UPDATE Noten SET Wert=%1 WHERE NID=" + QString::number(nid),
             "DELETE FROM Noten WHERE NID=" + QString::number(nid),
             "SELECT Wert FROM Noten WHERE NID=" + QString::number(nid),
             "NID nicht gefunden. Speichern nicht möglich."},
            {"Arbeit", [&] { gruppe = dmNoten->LoadNotengruppe(ngid); },
             [&](const QString& v) {
                 gruppe->Bezeichnung = v;
                 return gruppe->Save(&dmNoten->ADONotengruppen) ? QString() : gruppe->Fehler();
             },
             nullptr, "UPDATE Notengruppen SET Bezeichnung='%1' WHERE NGID=" + QString::number(ngid),
             "DELETE FROM Notengruppen WHERE NGID=" + QString::number(ngid),
             "SELECT Bezeichnung FROM Notengruppen WHERE NGID=" + QString::number(ngid)},
            {"Schüler", [&] { dmMain->SetAktSchueler(2); }, [&](const QString& v) { return typeVorname(v); },
             [&](const QString&) { return deleteStudent(); }, "UPDATE Schueler SET Vorname='%1' WHERE SID=2",
             "DELETE FROM Schueler WHERE SID=2", "SELECT Vorname FROM Schueler WHERE SID=2"},
            {"Termin",
             [&] {
                 // The new appointment holds only its TID, and LoadTermin fills in the rest from
                 // the file.
                 termin = std::make_unique<TTermin>();
                 termin->TID = tid;
                 dmQuilmar->LoadTermin(*termin);
             },
             [&](const QString& v) {
                 termin->Lines = QStringList{v};
                 const int result = dmQuilmar->SaveTermin(*termin);
                 return result == srOK ? QString() : dmQuilmar->SaveErrorText(result);
             },
             [&](const QString&) {
                 // The delete asks a question starting "Termin löschen: ", which is answered with
                 // OK in advance; a result other than 0 is turned into text through
                 // LastSaveResult.
                 dialogs->Answer("Termin löschen: ", mrOk);
                 return dmQuilmar->DeleteTermin(*termin, termin->Beginn) == 0
                            ? QString()
                            : dmQuilmar->SaveErrorText(dmQuilmar->LastSaveResult);
             },
             "UPDATE Termine SET Description='%1' WHERE TID=" + QString::number(tid),
             "UPDATE Termine SET Deleted=TRUE, Description='%1' WHERE TID=" + QString::number(tid),
             "SELECT Description FROM Termine WHERE TID=" + QString::number(tid)},
            // The list rows through a dataset; the marks and dates the program
            // writes itself are tried by the class-list tests.
            {"Listenmarken",
             [&] {
                 // The query runs on the main connection, so Edit, Post and Delete go through the
                 // dataset's own writes.
                 marken = std::make_unique<TADOQuery>(&dmMain->ADOConn);
                 marken->SQL.SetText("SELECT * FROM Listen WHERE LID=" + QString::number(lid));
                 marken->Open();
             },
             [&](const QString& v) { return postOrMessage(*marken, "FlagA", v); },
             [&](const QString&) { return deleteOrMessage(*marken); },
             "UPDATE Listen SET FlagA=%1 WHERE LID=" + QString::number(lid),
             "DELETE FROM Listen WHERE LID=" + QString::number(lid),
             "SELECT FlagA FROM Listen WHERE LID=" + QString::number(lid)},
        };
    }

    QString typeVorname(const QString& v)
    {
        // Counting the messages first means lastMessage only looks at boxes raised by this edit.
        const size_t shown = dialogs->Messages.size();
        // When an error box is expected, an OK answer is queued for it before typing.
        if (refused)
            dialogs->Answer("", mrOk);
        auto* vorname = FrmMain->findChild<TDBEdit*>("dbedVorname");
        // Selecting all makes the typed text replace the old name; Return commits it, and the
        // pending messages let the page's save run.
        vorname->selectAll();
        QTest::keyClicks(vorname, v);
        QTest::keyClick(vorname, Qt::Key_Return);
        ProcessPendingMessages();
        return lastMessage(shown);
    }

    QString deleteStudent()
    {
        const size_t shown = dialogs->Messages.size();
        // Answers the delete confirmation with Yes; lastMessage then ignores that question.
        dialogs->Answer("Mit dem Löschen des Datensatzes", mrYes);
        if (refused)
            dialogs->Answer("", mrOk);
        FraSchueler->dbnSchueler->BtnClick(nbDelete);
        ProcessPendingMessages();
        return lastMessage(shown);
    }

    // The text of the last message shown since, but for the question.
    QString lastMessage(size_t shown)
    {
        // Gives an empty result when nothing new was shown or the last box is the delete question.
        // For example, with shown 2 and three messages where the third starts "Mit dem Löschen",
        // the result is empty.
        if (dialogs->Messages.size() <= shown || dialogs->Messages.back().Text.startsWith("Mit dem Löschen"))
            return {};
        return dialogs->Messages.back().Text;
    }

    // Any exception from Edit, FieldByName or Post becomes the returned message, so a refused
    // write is reported like the other writers' texts.
    static QString postOrMessage(TDataSet& ds, const char* field, const QString& v)
    {
        try {
            ds.Edit();
            ds.FieldByName(field)->SetAsString(v);
            ds.Post();
        } catch (const std::exception& e) {
            return ExceptionMessage(e);
        }
        return {};
    }

    static QString deleteOrMessage(TDataSet& ds)
    {
        try {
            ds.Delete();
        } catch (const std::exception& e) {
            return ExceptionMessage(e);
        }
        return {};
    }

    QString stored(const Writer& w) { return Value(w.stored).toString(); }

    int year = 0, k5a = 0, ngid = 0, nid = 0, tid = 0, lid = 0;
    std::unique_ptr<TNote> note;
    std::shared_ptr<TNotengruppe> gruppe;
    std::unique_ptr<TTermin> termin;
    std::unique_ptr<TADOQuery> marken;
    TADOConnection other;  // the other copy of the program
    // ASingleCopySavesAgainAndAgainWhatItWroteItself sets this to false, so no OK answer is queued
    // where no error box is expected.
    bool refused = true;   // the student page answers its error box
};

TEST_F(OtherUserTest, ARecordTheOtherCopyChangedAfterThisOneReadItIsNotOverwritten)
{
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        // The other copy changes the record to 4 after this read, so saving 3 must be refused and
        // 4 must remain.
        w.read();
        other.Execute(w.otherChange.arg(4));
        EXPECT_EQ(w.save("3"), kGeaendert);
        EXPECT_EQ(stored(w), "4");
        if (w.remove) {
            // Reading again picks up the 4, so only the later change to 5 makes the remove stale.
            w.read();
            other.Execute(w.otherChange.arg(5));
            EXPECT_EQ(w.remove(""), kGeaendert);
            EXPECT_EQ(stored(w), "5");
        }
    }
    // Checks the dialog script once, after every writer has run.
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(OtherUserTest, ARecordTheOtherCopyDeletedAfterThisOneReadItIsNotWrittenAgain)
{
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        w.read();
        other.Execute(w.otherDelete.arg(6));
        // The row count is 0 after a real delete and 1 after the appointment's flag-only delete;
        // the save must leave it unchanged, so it may not insert the row again.
        const int rows = Count("SELECT COUNT(*) FROM (" + w.stored + ")");
        EXPECT_EQ(w.save("3"), w.gone);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM (" + w.stored + ")"), rows);
        if (rows > 0) {
            // Only a row that still exists is read back, and it must hold the other copy's 6.
            EXPECT_EQ(stored(w), "6");
        }
    }
}

TEST_F(OtherUserTest, ASingleCopySavesAgainAndAgainWhatItWroteItself)
{
    refused = false;
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        w.read();
        // Saving twice checks that the copy's own earlier write is not taken for another user's
        // change.
        EXPECT_EQ(w.save("3"), "");
        EXPECT_EQ(stored(w), "3");
        EXPECT_EQ(w.save("4"), "");
        EXPECT_EQ(stored(w), "4");
        if (w.remove) {
            EXPECT_EQ(w.remove(""), "");
        }
    }
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(OtherUserTest, ASaveWhileTheOtherCopyHoldsAWriteTransactionSaysTheDatabaseIsBusy)
{
    // The program waits a few seconds before it gives up; the test need not.
    sqlite3_busy_timeout(dmMain->ADOConn.Handle(), 10);
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.what);
        w.read();
        // The update changes no value, but it gives the other connection a write transaction until
        // the rollback, so the save meets a locked database.
        other.BeginTrans();
        other.Execute("UPDATE Params SET Sort=Sort WHERE PTyp=15");
        // The message may carry more text, so only containment is checked.
        EXPECT_TRUE(w.save("3").contains(kGesperrt));
        other.RollbackTrans();
        // Even after the lock is released, the refused save has left no 3 behind.
        EXPECT_NE(stored(w), "3");
    }
}
