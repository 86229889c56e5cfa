// The plan of a run from both sides and the pairs, without a database or a
// file: each case a small input and what the run does, told in one line.

#include "sync/uSyncPlan.h"

#include <gtest/gtest.h>

namespace {

// Monday 2 November 2009; the last run ended on the day before at noon;
// a change before it (20 October) and one after it (1 November, 18:00).
constexpr TDateTime kToday = 40119;
constexpr TDateTime kLastRun = 40118.5;
constexpr TDateTime kBefore = 40106, kAfter = 40118.75;

// Gathers one TSyncInput. By default the calendar's known identity is K1, K2 is the identity a run
// writes when none is known, and the calendar's Stand is 5.
struct Builder {
    TSyncInput in;
    Builder()
    {
        in.Today = kToday;
        in.LastSync = kLastRun;
        in.Identity = "K1";
        in.NewIdentity = "K2";
        // Against this Stand, a pair with stand 6 counts as written by the last run but never
        // stored, and the item is exported again under its id. With Stand 0 the same pair's
        // appointment is deleted instead.
        in.Stand = 5;
    }
    Builder& row(int TID, TDateTime modified, bool deleted = false)
    {
        TLocalRow r;
        r.Termin.TID = TID;
        // The start depends on the TID: row 1 starts at kToday + 4 and lasts 0.1 day, so rows
        // never share a time.
        r.Termin.Beginn = kToday + 3 + TID;
        r.Termin.Ende = r.Termin.Beginn + 0.1;
        r.Termin.Deleted = deleted;
        r.Modified = modified;
        in.Rows.push_back(r);
        return *this;
    }
    Builder& pair(int TID, const QString& id, const QString& calendar = "K1", int stand = 0)
    {
        // The first field counts the pairs 1, 2, …. The default calendar K1 matches Identity and
        // the default stand is 0.
        in.Pairs.push_back({static_cast<int>(in.Pairs.size()) + 1, TID, id, calendar, stand});
        return *this;
    }
    TAppointmentItem& item(const QString& id, TDateTime changed)
    {
        TAppointmentItem i;
        i.EntryID = id;
        i.Subject = id;
        // Every item starts at kToday + 3, a day before row 1.
        i.Start = kToday + 3;
        i.End = i.Start + 0.1;
        i.LastModificationTime = changed;
        in.Items.push_back(i);
        // A reference into in.Items; a later item call may reallocate the vector, so use it before
        // adding the next item.
        return in.Items.back();
    }
};

// What the plan does, in one line.
QString told(const TSyncInput& in, const TSyncPlan& plan)
{
    // Lists the steps in a fixed order by kind, whatever order the plan holds them in, joined with
    // "; ". An empty plan gives "".
    QStringList parts;
    const auto tid = [&](int row) { return QString::number(in.Rows[row].Termin.TID); };
    for (int i : plan.Imports)
        parts << "import " + in.Items[i].EntryID;
    for (const auto& [r, i] : plan.LocalUpdates)
        parts << "hier " + tid(r) + "<-" + in.Items[i].EntryID;
    for (int r : plan.LocalDeletes)
        parts << "löschen hier " + tid(r);
    for (const auto& e : plan.Exports)
        parts << "export " + tid(e.Row) + (e.EntryID.isEmpty() ? QString() : " als " + e.EntryID);
    for (const auto& [r, i] : plan.ItemUpdates)
        parts << "dort " + in.Items[i].EntryID + "<-" + tid(r);
    for (int i : plan.ItemDeletes)
        parts << "löschen dort " + in.Items[i].EntryID;
    // What indexes the three words: 0 is neu, 1 ändern, 2 löschen.
    for (const TOccurrenceStep& s : plan.Occurrences)
        parts << QStringList{"neu", "ändern", "löschen"}[s.What] + " Einzeltermin " + DateToStr(s.Day);
    // A single pair step can print both a conflict and a cleared id.
    for (const TPairStep& s : plan.PairSteps) {
        if (s.Konflikt)
            parts << "Konflikt " + in.Pairs[s.Pair].EntryID;
        if (s.ClearEntryID)
            parts << "Paar ohne " + in.Pairs[s.Pair].EntryID;
    }
    for (const TPassedOver& p : plan.PassedOver)
        parts << "übergangen " + p.EntryID;
    if (plan.OtherCalendar)
        parts << "anderer Kalender";
    if (plan.WriteIdentity)
        parts << "Kennung " + plan.Identity;
    if (plan.AskFirst())
        parts << QStringLiteral("fragen (%1 von %2)").arg(plan.Deletions()).arg(plan.Paired);
    return parts.join("; ");
}

// given adds the input to a fresh Builder; plan is the line told must produce.
struct Case {
    const char* name;
    std::function<void(Builder&)> given;
    const char* plan;
};

TEST(SyncPlanTest, EachSideReachesTheOtherAndNothingIsDeletedOnAGuess)
{
    const Case cases[] = {
        {"a new item is imported", [](Builder& b) { b.item("a", kBefore); }, "import a"},
        {"a new appointment is exported", [](Builder& b) { b.row(1, kAfter); }, "export 1"},
        {"an appointment unchanged since before the last run stays here", [](Builder& b) { b.row(1, kBefore); }, ""},
        {"changed there comes here",
         [](Builder& b) {
             // The row was last changed before the last run and the item after it, so only the
             // item's side changed.
             b.row(1, kBefore).pair(1, "a");
             b.item("a", kAfter);
         },
         "hier 1<-a"},
        {"changed here goes there",
         [](Builder& b) {
             b.row(1, kAfter).pair(1, "a");
             b.item("a", kBefore);
         },
         "dort a<-1"},
        {"changed on both sides is a conflict",
         [](Builder& b) {
             b.row(1, kAfter).pair(1, "a");
             b.item("a", kAfter);
         },
         "Konflikt a"},
        {"deleted here goes there",
         [](Builder& b) {
             b.row(1, kAfter, true).pair(1, "a");
             b.item("a", kBefore);
         },
         "löschen dort a"},
        {"deleted there comes here, also for an appointment never changed here",
         [](Builder& b) { b.row(1, 0).pair(1, "a"); }, "löschen hier 1; Paar ohne a"},
        {"an appointment two pairs name, gone with both their items, is deleted once",
         [](Builder& b) { b.row(1, 0).pair(1, "a").pair(1, "b"); }, "löschen hier 1; Paar ohne a; Paar ohne b"},
        {"an item the calendar cannot tell about deletes nothing",
         [](Builder& b) {
             b.row(1, kAfter).pair(1, "a");
             // No item a is given and its lookup failed, so the pair and the row stay as they are.
             b.in.Lookups["a"] = {TLookupResult::Failed, {}, "Zeitüberschreitung"};
         },
         ""},
        {"an item whose id the calendar spells otherwise is the pair's",
         [](Builder& b) {
             // The pair stores "a,b" while the calendar spells the id "a\,b". The lookup under
             // "a,b" finds that item, so the two are matched.
             b.row(1, kBefore).pair(1, "a,b");
             b.item("a\\,b", kAfter);
             TLookup found{TLookupResult::Found, {}, {}};
             found.Item.EntryID = "a\\,b";
             b.in.Lookups["a,b"] = found;
         },
         "hier 1<-a\\,b"},
        {"an item the last run wrote but never stored is written again",
         [](Builder& b) { b.row(1, kBefore).pair(1, "a", "K1", 6); }, "export 1 als a"},
        {"a calendar another program wrote anew without its Stand deletes as its user did",
         [](Builder& b) {
             // Stand 0 is below the pair's stand 6.
             b.in.Stand = 0;
             b.row(1, kBefore).pair(1, "a", "K1", 6);
         },
         "löschen hier 1; Paar ohne a"},
        {"a called-off item deletes its appointment and stays there",
         [](Builder& b) {
             b.row(1, kBefore).pair(1, "a");
             b.item("a", kAfter).Cancelled = true;
             // Item b is cancelled but has no pair, so it yields no step at all.
             b.item("b", kAfter).Cancelled = true;
         },
         "löschen hier 1; Paar ohne a"},
        {"an item the appointments cannot hold is passed over with its pair",
         [](Builder& b) {
             b.row(1, kAfter).pair(1, "a");
             b.item("a", kAfter).Unsupported = "RDATE";
         },
         "übergangen a"},
        {"another calendar deletes nothing and pairs anew",
         [](Builder& b) {
             // With no identity known, the pair names K1 and the calendar holds only x, so this
             // calendar counts as another one.
             b.in.Identity.clear();
             b.row(1, kAfter).pair(1, "a");
             b.item("x", kBefore);
         },
         "import x; export 1; anderer Kalender; Kennung K2"},
        {"pairs without identity belong to the calendar as it is",
         [](Builder& b) {
             b.in.Identity.clear();
             // Pairs with an empty calendar count for this calendar: a is present and kept, b is
             // gone and its row is deleted.
             b.row(1, kBefore).pair(1, "a", "");
             b.row(2, kBefore).pair(2, "b", "");
             b.item("a", kBefore);
         },
         "löschen hier 2; Paar ohne b; Kennung K2"},
        {"a calendar that lost its identity is the one whose items it holds",
         [](Builder& b) {
             b.in.Identity.clear();
             // The calendar holds item a of a K1 pair, so K1 is written back instead of K2.
             b.row(1, kBefore).pair(1, "a", "K1");
             b.item("a", kBefore);
         },
         "Kennung K1"},
    };
    for (const Case& c : cases) {
        Builder b;
        c.given(b);
        EXPECT_EQ(told(b.in, MakeSyncPlan(b.in)).toStdString(), c.plan) << c.name;
    }
}

// A changed occurrence of a series becomes an appointment of its own once,
// is updated later, and is deleted when the series has it no longer.
TEST(SyncPlanTest, ChangedOccurrencesAreKeptAsAppointmentsOfTheirOwn)
{
    // Adds a daily series s with one changed occurrence per day offset. Days 3 and 4 after kToday
    // are 05.11.2009 and 06.11.2009.
    auto series = [](Builder& b, std::initializer_list<int> changedDays) {
        TAppointmentItem& s = b.item("s", kAfter);
        TRecurrencePattern& p = s.GetRecurrencePattern();
        p.RecurrenceType = rcDaily;
        for (int day : changedDays) {
            TRecurrenceException e;
            e.OriginalDate = kToday + day;
            e.AppointmentItem = std::make_shared<TAppointmentItem>();
            p.Exceptions.push_back(e);
        }
    };
    Builder first;
    series(first, {3, 4});
    EXPECT_EQ(told(first.in, MakeSyncPlan(first.in)).toStdString(),
              "import s; neu Einzeltermin 05.11.2009; neu Einzeltermin 06.11.2009");

    Builder later;
    series(later, {3});
    // Rows 7 and 8 are the appointments that earlier runs made from the occurrences on days 3 and
    // 4.
    later.row(1, kBefore).pair(1, "s").row(7, kBefore).row(8, kBefore);
    // Only day 3 is still changed in the series, so row 7 is updated and the appointment of day 4
    // is deleted.
    later.in.Occurrences = {{"s", Trunc(kToday) + 3, 7}, {"s", Trunc(kToday) + 4, 8}};
    EXPECT_EQ(told(later.in, MakeSyncPlan(later.in)).toStdString(),
              "hier 1<-s; ändern Einzeltermin 05.11.2009; löschen Einzeltermin 06.11.2009");
}

// More than 10 deletions here, and more than a quarter of the paired
// appointments, are asked for first.
TEST(SyncPlanTest, ManyDeletionsHereAreAskedForFirst)
{
    struct Deletions {
        int paired, gone;
        bool ask;
    };
    // 12 paired with 11 gone asks, since 11 is over 10 and over 3. 12 with 10 gone does not, since
    // 10 is not over 10. 44 with 11 does not, since 11 is exactly a quarter. 43 with 11 asks.
    for (const Deletions d :
         {Deletions{12, 11, true}, Deletions{12, 10, false}, Deletions{44, 11, false}, Deletions{43, 11, true}}) {
        Builder b;
        for (int i = 1; i <= d.paired; ++i) {
            b.row(i, kBefore).pair(i, QString::number(i));
            // Only pairs above gone keep their item, so the first gone pairs lose their items and
            // their rows are planned for deletion.
            if (i > d.gone)
                b.item(QString::number(i), kBefore);
        }
        const TSyncPlan plan = MakeSyncPlan(b.in);
        EXPECT_EQ(plan.Deletions(), d.gone);
        EXPECT_EQ(plan.AskFirst(), d.ask) << d.gone << " von " << d.paired;
    }
}

}  // namespace
