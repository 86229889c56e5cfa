/*
 * Tests the two-way exchange between the program's appointments and the SyncTest fixture's
 * calendar. A first run copies each side to the other and pairs the entries in the OT table, and a
 * repeated run changes nothing. A change on one side reaches the other side, and changes on both
 * sides leave both versions and set Konflikt. A deletion on either side reaches the other side. D
 * and H build day and hour values.
 */
#include "platform/Registry.h"
#include "sync/SyncFixture.h"

#include <QFile>

namespace {

using cal::D;
using cal::H;

// Bits 1 and 4 of the weekday mask, the same mask that DayOfWeekMask is compared with.
constexpr int Mon = 1 << 1, Thu = 1 << 4;

TEST_F(SyncTest, TheFirstRunBringsEachSideToTheOtherAndTheNextRunChangesNothing)
{
    const int single = Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Elternsprechtag");
    auto serie = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), Mon | Thu, "Mathematik 4b");
    // 2 November 2009 is a Monday, so the exception removes the first Thursday, the 5th.
    serie->AddException(D(2009, 11, 5));
    const int serieTID = Store(*serie);
    TAppointmentItem& fremd = AddItem("Konferenz", D(2009, 11, 3) + H(14), D(2009, 11, 3) + H(16));
    fremd.Body = "Raum 12";
    // Ended before the days looked back: neither imported nor touched.
    AddItem("Alt", D(2009, 10, 1) + H(9), D(2009, 10, 1) + H(10));

    Run();

    // There are four items: the two sent from the program, plus Konferenz and Alt, which stays in
    // the calendar.
    ASSERT_EQ(calendar.Items.size(), 4u);
    const TAppointmentItem& sprechtag = Item("Elternsprechtag");
    EXPECT_EQ(sprechtag.Start, D(2009, 11, 4) + H(10));
    EXPECT_EQ(sprechtag.End, D(2009, 11, 4) + H(11));
    EXPECT_FALSE(sprechtag.IsRecurring());
    const TAppointmentItem& mathe = Item("Mathematik 4b");
    ASSERT_TRUE(mathe.IsRecurring());
    EXPECT_EQ(mathe.RecurrencePattern()->DayOfWeekMask, Mon | Thu);
    ASSERT_EQ(mathe.RecurrencePattern()->Exceptions.size(), 1u);
    EXPECT_EQ(Trunc(mathe.RecurrencePattern()->Exceptions[0].OriginalDate), Trunc(D(2009, 11, 5)));

    const int konferenz = TIDOf("Konferenz");
    ASSERT_GT(konferenz, 0);
    EXPECT_EQ(Field(konferenz, "Notes").toString(), "Raum 12");
    // Both the description and the notes came from the calendar.
    EXPECT_EQ(Field(konferenz, "Flags").toInt(), tfDescription | tfNotes);
    EXPECT_EQ(TIDOf("Alt"), 0);
    EXPECT_TRUE(Row(konferenz)->OccursOn(D(2009, 11, 3)));

    // The three rows are for the single, the series and Konferenz; Alt is not paired.
    EXPECT_EQ(OTValue("SELECT COUNT(*) FROM OT").toInt(), 3);
    EXPECT_TRUE(OTValue(QString("SELECT O2T FROM OT WHERE TID=%1").arg(konferenz)).toBool());
    EXPECT_TRUE(OTValue(QString("SELECT T2O FROM OT WHERE TID=%1").arg(single)).toBool());
    EXPECT_EQ(OTValue(QString("SELECT EntryID FROM OT WHERE TID=%1").arg(serieTID)).toString(), mathe.EntryID);

    // The end of the run is kept at once, not only at the program's end.
    EXPECT_NEAR(LastSyncTime, Jetzt() - H(10.0 / 60), 1e-6);
    EXPECT_EQ(TRegIniFile(RegKey).ReadString("Param", "LastSyncTime", ""), DateTimeToStr(LastSyncTime));

    // Collects every item's modification time, so a second run that writes anything changes the
    // list.
    const auto stamps = [this] {
        QList<TDateTime> list;
        for (const auto& [id, item] : calendar.Items)
            list << item.LastModificationTime;
        return list;
    };
    const auto before = stamps();
    const int rows = Count("SELECT COUNT(*) FROM Termine");
    Run();
    EXPECT_EQ(stamps(), before) << "nothing written to the calendar";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), rows);
    // After the second run no pair is marked for copying in either direction or as a conflict.
    EXPECT_EQ(OTValue("SELECT COUNT(*) FROM OT WHERE O2T<>0 OR T2O<>0 OR Konflikt<>0").toInt(), 0);
}

TEST_F(SyncTest, WhatChangedOnOneSideGoesToTheOtherAndBothChangedIsAConflict)
{
    const int eigen = Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Eigen");
    const int beide = Single(D(2009, 11, 5) + H(10), D(2009, 11, 5) + H(11), "Beide");
    AddItem("Fremd", D(2009, 11, 6) + H(10), D(2009, 11, 6) + H(11));
    Run();
    const int fremd = TIDOf("Fremd");

    auto e = Row(eigen);
    e->Lines = QStringList{"Eigen geändert"};
    Store(*e);
    auto b = Row(beide);
    b->Lines = QStringList{"Beide lokal"};
    Store(*b);
    Later();
    // Fremd moves from 10 to 11 o'clock, which is checked later on the program side.
    Item("Fremd").Start += H(1);
    Touch(Item("Fremd"));
    Item("Beide").Subject = "Beide im Kalender";
    // After the rename, the item is found under its new subject.
    Touch(Item("Beide im Kalender"));
    Run();

    EXPECT_TRUE(HasItem("Eigen geändert"));
    EXPECT_NEAR(Field(fremd, "Beginn").toDouble(), D(2009, 11, 6) + H(11), 1e-9);
    EXPECT_EQ(Field(beide, "Description").toString(), "Beide lokal");
    EXPECT_TRUE(HasItem("Beide im Kalender"));
    // Each side keeps its own change, and the pair is marked as a conflict.
    EXPECT_TRUE(OTValue(QString("SELECT Konflikt FROM OT WHERE TID=%1").arg(beide)).toBool());
    // The conflict's changes lie before the run's end now: neither goes later.
    Run();
    EXPECT_EQ(Field(beide, "Description").toString(), "Beide lokal");
    EXPECT_TRUE(HasItem("Beide im Kalender"));
}

TEST_F(SyncTest, ADeletionOnEitherSideReachesTheOther)
{
    AllSync = true;
    const int lokal = Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Lokal gelöscht");
    const int drueben = Single(D(2009, 11, 5) + H(10), D(2009, 11, 5) + H(11), "Im Kalender gelöscht");
    Run();
    ASSERT_EQ(calendar.Items.size(), 2u);

    auto t = Row(lokal);
    // Deleting asks for confirmation, which the script answers with OK.
    dialogs->Answer("Termin löschen", mrOk);
    EXPECT_EQ(dmQuilmar->DeleteTermin(*t, D(2009, 11, 4)), drOK);
    // Removing the item by its EntryID is what deleting it in the calendar program does.
    calendar.Items.erase(Item("Im Kalender gelöscht").EntryID);
    Run();

    EXPECT_FALSE(HasItem("Lokal gelöscht"));
    // The program's row is marked Deleted instead of being removed, and its pairing loses the
    // EntryID.
    EXPECT_TRUE(Field(drueben, "Deleted").toBool());
    EXPECT_TRUE(OTValue(QString("SELECT EntryID FROM OT WHERE TID=%1").arg(drueben)).isNull());
    EXPECT_TRUE(Log().contains("Item (alt) nicht zugewiesen."));
    Run();
    // Both items left the calendar in the second run, and the third run brings neither back.
    EXPECT_TRUE(calendar.Items.empty());
}

}  // namespace
