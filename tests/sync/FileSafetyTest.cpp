// What the exchange does when its file is swapped, emptied, protected,
// linked or fails: it deletes nothing on a guess, says why it stops, and
// keeps each pair with its appointment.

#include "platform/ICalFile.h"
#include "sync/CalendarFileFixture.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

using cal::D;
using cal::H;

// Qt's flags of the running user, beside the file's own mode.
const QFileDevice::Permissions kUserBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

class FileSafetyTest : public CalendarFileTest {
protected:
    // n appointments, one a day from 4 November 2009.
    void Appointments(int n, const QString& prefix = "Termin")
    {
        for (int i = 0; i < n; ++i)
            Single(D(2009, 11, 4) + i + H(10), D(2009, 11, 4) + i + H(11), prefix + QString::number(i + 1));
    }
    // The calendar program deletes items from the file.
    void DeleteInCalendarProgram(const QStringList& subjects)
    {
        TICalFileCalendar other(File(), [this] { return Jetzt(); });
        other.Connect(false);
        for (const TAppointmentItem& item : other.Find(0))
            if (subjects.contains(item.Subject))
                other.Delete(item);
        other.Flush();
    }
    int Deleted() { return Count("SELECT COUNT(*) FROM Termine WHERE Deleted<>0"); }
};

// Another calendar in the file (its content replaced, or another file
// chosen): nothing here is deleted, the run says so, and both sides are
// paired anew.
TEST_F(FileSafetyTest, AnotherCalendarDeletesNothingAndIsPairedAnew)
{
    const QByteArray other = Calendar(Event("fremd-1", "Fachkonferenz", "DTSTART:20091110T140000\r\n") +
                                      Event("fremd-2", "Elternabend", "DTSTART:20091111T180000\r\n"));
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "eine andere Datei gewählt" : "der Inhalt ersetzt");
        AllSync = true;
        Appointments(12);
        Run();
        ASSERT_EQ(FileText().count("BEGIN:VEVENT"), 12);
        if (chosen) {
            ICalFileName = Path("Anderer.ics");
            dmSync->Service = nullptr;
        }
        WriteFile(other);

        dialogs->Answer(
            "Die Kalenderdatei ist ein anderer Kalender als beim letzten Abgleich. Im Programm wurde "
            "nichts gelöscht",
            mrOk);
        Run();
        EXPECT_EQ(Deleted(), 0);
        EXPECT_EQ(Alive("Fachkonferenz"), 1);
        EXPECT_EQ(Alive("Elternabend"), 1);
        const QByteArray text = FileText();
        EXPECT_EQ(text.count("BEGIN:VEVENT"), 14) << "the appointments went into the other calendar";
        Run();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 14) << "nothing doubled";
        EXPECT_EQ(FileText().count("BEGIN:VEVENT"), 14);

        dmMain->ADOConn.Execute("DELETE FROM Termine");
        dmMain->ADOOutlkConn.Execute("DELETE FROM OT");
        ICalFileName.clear();
        QFile::remove(File());
        LastSyncTime = 0;
    }
}

// A run that would delete more than a few appointments here (more than 10
// and more than a quarter of the paired ones) asks first; No changes
// nothing on either side.
TEST_F(FileSafetyTest, ARunThatWouldDeleteManyAppointmentsAsksFirst)
{
    AllSync = true;
    Appointments(15);
    Run();
    QStringList gone;
    for (int i = 1; i <= 12; ++i)
        gone << "Termin" + QString::number(i);
    Later();
    DeleteInCalendarProgram(gone);
    const QByteArray file = FileText();
    const TDateTime lastRun = LastSyncTime;

    dialogs->Answer("Der Abgleich würde 12 Termine im Programm löschen, die in der Kalenderdatei \"" + File() +
                        "\" fehlen (von 15 abgeglichenen Terminen).\r\nSollen diese Termine gelöscht werden?",
                    mrNo);
    Run();
    EXPECT_EQ(Deleted(), 0);
    EXPECT_EQ(FileText(), file);
    EXPECT_EQ(LastSyncTime, lastRun);

    dialogs->Answer("Der Abgleich würde 12 Termine im Programm löschen", mrYes);
    Run();
    EXPECT_EQ(Deleted(), 12);
    EXPECT_EQ(Alive("Termin13"), 1);
}

// An item deleted in the file reaches its appointment, also one that was
// imported and never changed here (no modification time).
TEST_F(FileSafetyTest, AnItemDeletedInTheFileDeletesItsImportedAppointment)
{
    WriteFile(Calendar(Event("fremd-1", "Fachkonferenz", "DTSTART:20091110T140000\r\n") +
                       Event("fremd-2", "Elternabend", "DTSTART:20091111T180000\r\n")));
    Run();
    const int TID = TIDOf("Fachkonferenz");
    ASSERT_GT(TID, 0);
    ASSERT_TRUE(Field(TID, "Modified").isNull());
    Later();
    DeleteInCalendarProgram({"Fachkonferenz"});
    Run();
    EXPECT_TRUE(Field(TID, "Deleted").toBool());
    EXPECT_EQ(Alive("Elternabend"), 1);
}

// A file or folder the user protected stops the run before anything
// changes, with a message naming the file; the next run after the
// protection is lifted carries the edits.
TEST_F(FileSafetyTest, AProtectedFileOrFolderStopsTheRunAndTheNextRunCarriesTheEdits)
{
    ICalFileName = Path("Kalender/Kalender.ics");
    ASSERT_TRUE(QDir().mkpath(Path("Kalender")));
    struct Case {
        const char* what;
        QString path;
        QFileDevice::Permissions mode;
        QString message;
    };
    const auto folderMode = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
    const Case cases[] = {
        {"Datei", File(), QFile::ReadOwner | QFile::ReadGroup,
         "Die Kalenderdatei \"" + File() + "\" ist schreibgeschützt.\r\nEs wurde nichts geändert."},
        {"Ordner", Path("Kalender"), folderMode,
         "Die Kalenderdatei \"" + File() + "\" kann nicht geschrieben werden: Der Ordner \"" + Path("Kalender") +
             "\" ist schreibgeschützt.\r\nEs wurde nichts geändert."},
    };
    const int TID = Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Sprechstunde");
    Run();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Row(TID);
        t->Lines = QStringList{QString("Sprechstunde (") + c.what + ")"};
        Store(*t);
        const QFileDevice::Permissions before = QFile::permissions(c.path);
        ASSERT_TRUE(QFile::setPermissions(c.path, c.mode));
        const QByteArray text = FileText();
        const TDateTime lastRun = LastSyncTime;
        EXPECT_EQ(FailingRun(), c.message);
        EXPECT_EQ(LastSyncTime, lastRun);
        EXPECT_EQ(FileText(), text);
        EXPECT_EQ(QFile::permissions(c.path) & ~kUserBits, c.mode) << "the protection stays";
        ASSERT_TRUE(QFile::setPermissions(c.path, before));
        Run();
        EXPECT_TRUE(FileText().contains(QByteArray("SUMMARY:Sprechstunde (") + c.what + ")"));
    }
}

// A symbolic link stays the link: its target is written, with its mode.
TEST_F(FileSafetyTest, ALinkedFileIsWrittenThroughItsLinkAndKeepsItsMode)
{
    ASSERT_TRUE(QDir().mkpath(Path("Ziel")));
    const QString target = Path("Ziel/Schule.ics");
    ICalFileName = Path("Kalender.ics");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(Calendar(Event("fremd-1", "Fachkonferenz", "DTSTART:20091110T140000\r\n")));
    t.close();
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, mode));
    ASSERT_TRUE(QFile::link(target, File()));

    Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Sprechstunde");
    Run();
    EXPECT_TRUE(QFileInfo(File()).isSymLink());
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("SUMMARY:Sprechstunde"));
    EXPECT_TRUE(text.contains("SUMMARY:Fachkonferenz"));
    EXPECT_EQ(QFile::permissions(target) & ~kUserBits, mode);
    EXPECT_EQ(QDir(Path("Ziel")).entryList(QDir::Files | QDir::Hidden), QStringList{"Schule.ics"});
}

// A pair is written with its appointment or not at all: a failing pair
// leaves no appointment behind, and the next run imports each item once.
TEST_F(FileSafetyTest, AFailingPairLeavesNoImportBehindAndTheNextRunImportsOnce)
{
    WriteFile(Calendar(""));
    Run();  // the exchange file as the runs leave it
    WriteFile(Calendar(Event("fremd-1", "Fachkonferenz", "DTSTART:20091110T140000\r\n") +
                       Event("fremd-2", "Elternabend", "DTSTART:20091111T180000\r\n")));
    dmMain->ADOOutlkConn.Open();
    sqlite3_exec(dmMain->ADOOutlkConn.Handle(),
                 "CREATE TRIGGER OTVoll BEFORE INSERT ON OT WHEN (SELECT COUNT(*) FROM OT) >= 1 "
                 "BEGIN SELECT RAISE(ABORT, 'Datenträger voll'); END",
                 nullptr, nullptr, nullptr);
    EXPECT_THROW(dmSync->SyncOutlook(), std::exception);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 0);
    sqlite3_exec(dmMain->ADOOutlkConn.Handle(), "DROP TRIGGER OTVoll", nullptr, nullptr, nullptr);
    Run();
    Run();
    EXPECT_EQ(Alive("Fachkonferenz"), 1);
    EXPECT_EQ(Alive("Elternabend"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 2);
}

// The pairs and the file of an earlier version, without the calendar's
// identity, go on as the calendar they were made with; the next run gives
// both the identity.
TEST_F(FileSafetyTest, PairsAndAFileOfAnEarlierVersionKeepWorking)
{
    AllSync = true;
    WriteFile(Calendar(Event("fremd-1", "Fachkonferenz", "DTSTART:20091110T140000\r\n")));
    Appointments(3);
    Run();
    for (const char* column : {"Kalender", "Stand"})
        ASSERT_EQ(sqlite3_exec(dmMain->ADOOutlkConn.Handle(),
                               QByteArray("ALTER TABLE OT DROP COLUMN ").append(column).constData(), nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
    QByteArrayList lines = FileText().split('\n');
    lines.removeIf([](const QByteArray& l) { return l.startsWith("X-QUILMAR-"); });
    WriteFile(lines.join('\n'));
    Restart();
    dmSync->Service = nullptr;

    auto t = Row(TIDOf("Termin2"));
    t->Lines = QStringList{"Termin2 neu"};
    Store(*t);
    Run();
    EXPECT_EQ(Deleted(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 4);
    const QByteArray text = FileText();
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 4);
    EXPECT_TRUE(text.contains("SUMMARY:Termin2 neu"));
    const QString identity =
        OTValue("SELECT Kalender FROM OT WHERE TID=" + QString::number(TIDOf("Fachkonferenz"))).toString();
    EXPECT_FALSE(identity.isEmpty());
    EXPECT_TRUE(text.contains("X-QUILMAR-KALENDER:" + identity.toUtf8()));
    EXPECT_EQ(OTValue("SELECT COUNT(*) FROM OT WHERE Kalender='" + identity + "'").toInt(), 4);
}

}  // namespace
