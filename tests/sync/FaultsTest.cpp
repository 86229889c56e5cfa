/*
 * Tests how a sync run handles faults, using error hooks on the fixture's calendar (SaveError,
 * LookupError, ConnectError, WriteError). Each test arms a hook, runs, and checks the Termine
 * rows, the OT pairs, the log and LastSyncTime. It then clears the hook and runs again to show
 * that the next run finishes the work. Two tests instead seed the exchange file directly to check
 * the width of its id column.
 */
#include "calendar/uCalendar.h"
#include "core/uMain.h"
#include "platform/ActnList.h"
#include "sync/SyncFixture.h"

#include <QAction>
#include <QFile>

namespace {

using cal::D;
using cal::H;

TEST_F(SyncTest, AnItemThatWasNotSavedIsNotPairedAndIsTriedAgain)
{
    const int TID = Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Sprechstunde");
    // A non-null hook fails every save with this text, so no pair may be written and the item must
    // be tried again on the next run.
    calendar.SaveError = [](const TAppointmentItem&) { return QStringLiteral("Datenträger voll"); };
    // Queues the expected message with its reply; the text is made of subject, date and the hook's
    // error.
    dialogs->Answer("\"Sprechstunde\" vom 04.11.2009: nicht in den Kalender geschrieben: Datenträger voll", mrOk);
    Run();
    EXPECT_TRUE(calendar.Items.empty());
    EXPECT_EQ(OTValue("SELECT COUNT(*) FROM OT").toInt(), 0);
    EXPECT_TRUE(Log().join('\n').contains("Datenträger voll"));
    calendar.SaveError = nullptr;
    AllSync = true;
    Run();
    EXPECT_TRUE(HasItem("Sprechstunde"));
    // An item that was never stored is not taken as deleted in the calendar, so the appointment
    // survives.
    EXPECT_FALSE(Field(TID, "Deleted").toBool());
    EXPECT_EQ(OTValue("SELECT COUNT(*) FROM OT WHERE NOT EntryID IS NULL").toInt(), 1);
}

TEST_F(SyncTest, OnlyAnItemTheCalendarSurelyLacksDeletesTheAppointment)
{
    AllSync = true;
    const int TID = Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Sprechstunde");
    Run();
    const QString id = Item("Sprechstunde").EntryID;
    // The item is now absent, but the failing lookup cannot prove it, so the appointment stays and
    // the pair keeps its EntryID.
    calendar.Items.clear();
    calendar.LookupError = [](const QString&) { return QStringLiteral("Zeitüberschreitung"); };
    Run();
    EXPECT_FALSE(Field(TID, "Deleted").toBool());
    EXPECT_EQ(OTValue("SELECT EntryID FROM OT").toString(), id);
    EXPECT_TRUE(Log().join('\n').contains("Zeitüberschreitung"));
    calendar.LookupError = nullptr;
    // Once the lookup works, the absence is certain and the appointment is deleted.
    Run();
    EXPECT_TRUE(Field(TID, "Deleted").toBool());
}

TEST_F(SyncTest, TheExchangeFileKeepsLongIdsAndNeverNullMarks)
{
    // An exchange file of an earlier version limits the id to 50 characters.
    TAppointmentItem& item = AddItem("Lang", D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11));
    // The id is 120 'x' characters plus the domain, 141 in all, well over 50.
    const QString longId = QString(120, u'x') + "@kalender.example.org";
    TAppointmentItem copy = item;
    calendar.Items.clear();
    copy.EntryID = longId;
    calendar.Items[longId] = copy;
    Run();
    EXPECT_EQ(OTValue("SELECT EntryID FROM OT").toString(), longId);
    // The marks must be written as values, never NULL; T2O is 0 for an item taken from the
    // calendar.
    EXPECT_EQ(OTValue("SELECT COUNT(*) FROM OT WHERE T2O IS NULL OR Konflikt IS NULL").toInt(), 0);
    EXPECT_EQ(OTValue("SELECT T2O FROM OT").toInt(), 0);
    Run();
    // The second run must find the pair by its long id instead of importing it again.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 1);
}

TEST_F(SyncTest, AnOlderExchangeFileIsWidenedWithItsPairs)
{
    // A row with every mark given, as an older file holds it; the run must keep it and widen the
    // column.
    dmMain->ADOOutlkConn.Execute(
        "INSERT INTO OT (TID, EntryID, O2T, T2O, Konflikt, Handled) VALUES (7, 'alt', 0, 0, 0, 0)");
    Run();
    EXPECT_EQ(OTValue("SELECT TID FROM OT WHERE EntryID='alt'").toInt(), 7);
    TADOQuery q(&dmMain->ADOOutlkConn);
    q.SQL.SetText(" INSERT INTO OT (TID, EntryID) VALUES (8, :E) ");
    q.Parameters.ParamByName("E")->Value = QString(200, u'y');
    EXPECT_NO_THROW(q.ExecSQL());
}

TEST_F(SyncTest, ACalendarThatCannotBeReadEndsTheRunBeforeAnythingLocalChanges)
{
    const int TID = Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Sprechstunde");
    // Handled is set so the test can see whether a failed connect still cleared the marks.
    dmMain->ADOConn.Execute(QString("UPDATE Termine SET Handled=TRUE WHERE TID=%1").arg(TID));
    calendar.ConnectError = [] { return QStringLiteral("Die Datei ist keine gültige iCalendar-Datei."); };
    const TDateTime before = LastSyncTime;
    // Called directly so the thrown exception reaches the test.
    EXPECT_THROW(dmSync->SyncOutlook(), Exception);
    EXPECT_TRUE(Field(TID, "Handled").toBool()) << "not even the marks were cleared";
    EXPECT_EQ(LastSyncTime, before);

    // From the calendar window the message reaches the user.
    FrmMain->findChild<QAction*>("mnTermin")->trigger();
    ProcessPendingMessages();
    ASSERT_NE(FrmCalendar, nullptr);
    dialogs->Answer("Die Datei ist keine gültige iCalendar-Datei.", mrOk);
    FrmCalendar->acOutlook->Execute();
    EXPECT_TRUE(Log().contains("Sync gestartet."));
    EXPECT_FALSE(Log().contains("Sync beendet."));
}

TEST_F(SyncTest, AMissingFileIsMadeOnlyWhileNothingIsPairedWithIt)
{
    dmSync->Service = nullptr;
    const QString file = TdmSync::CalendarFileName();
    EXPECT_EQ(file, Prog() + "DATA/Kalender.ics");
    const int TID = Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Sprechstunde");
    Run();
    ASSERT_TRUE(QFile::exists(file));
    // Removed after a run has paired the appointment: treating the missing file as an empty
    // calendar would delete it.
    ASSERT_TRUE(QFile::remove(file));
    AllSync = true;
    try {
        dmSync->SyncOutlook();
        FAIL() << "a missing calendar taken for an empty one";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Die Kalenderdatei \"" + file +
                                 "\" fehlt.\r\nStellen Sie die Datei wieder her (etwa aus einer Sicherung), oder "
                                 "wählen Sie in den Einstellungen auf dem Reiter \"Synchronisation\" eine vorhandene "
                                 "Kalenderdatei. Es wurde nichts geändert.");
    }
    EXPECT_FALSE(Field(TID, "Deleted").toBool());
}

// The calendar that fails to store after the local side was stored: the
// next run writes what the failed one staged, and takes none of it for a
// deletion in the calendar.
TEST_F(SyncTest, ACalendarNotStoredAfterTheLocalSideIsCompletedByTheNextRun)
{
    AllSync = true;
    const int bleibt = Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Sprechstunde");
    const int weg = Single(D(2009, 11, 5) + H(10), D(2009, 11, 5) + H(11), "Vertretung");
    Run();
    for (int i = 0; i < 12; ++i)
        Single(D(2009, 11, 6) + i + H(10), D(2009, 11, 6) + i + H(11), "Konferenz " + QString::number(i));
    auto t = Row(weg);
    dialogs->Answer("Termin löschen", mrOk);
    // The dialog answer confirms the local deletion of "Vertretung".
    ASSERT_EQ(dmQuilmar->DeleteTermin(*t, D(2009, 11, 5)), drOK);
    int calls = 0;
    // The first write returns an empty string (no error); the second and every later one fail.
    calendar.WriteError = [&calls] { return ++calls >= 2 ? QStringLiteral("Datenträger voll") : QString(); };
    const TDateTime lastRun = LastSyncTime;
    EXPECT_EQ(FailingRun(),
              "Datenträger voll\r\nDie Änderungen im Programm sind gespeichert; der nächste Abgleich "
              "schreibt die Kalenderdatei.");
    EXPECT_EQ(LastSyncTime, lastRun);
    EXPECT_FALSE(HasItem("Konferenz 0"));
    EXPECT_TRUE(HasItem("Vertretung"));
    // 14 pairs are kept: 2 from the first run plus the 12 staged ones, although the file was never
    // written.
    EXPECT_EQ(OTValue("SELECT COUNT(*) FROM OT WHERE NOT EntryID IS NULL").toInt(), 14);

    calendar.WriteError = nullptr;
    Run();
    // 13 items are the 14 pairs minus the deleted "Vertretung".
    EXPECT_EQ(calendar.Items.size(), 13u);
    EXPECT_TRUE(HasItem("Konferenz 11"));
    EXPECT_FALSE(HasItem("Vertretung"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine WHERE Deleted<>0"), 1) << "nothing else deleted here";
    EXPECT_FALSE(Field(bleibt, "Deleted").toBool());
    // A further run changes nothing: no doubles and no deletions.
    Run();
    EXPECT_EQ(calendar.Items.size(), 13u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 14);
}

}  // namespace
