#include "sync/uSyncPlan.h"

#include "core/uUtils.h"
#include "sync/uSyncMap.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

class Planner {
public:
    Planner(const TSyncInput& in, TSyncPlan& plan) : in_(in), plan_(plan) {}
    void run();

private:
    void chooseCalendar();
    void indexPairs();
    void firstPass();
    void firstPassItem(int i);
    void secondPass();
    void checkPairs();
    void missing(int pair, int row);
    void deleteRow(int row);
    void occurrences(int item);
    void passOver(const TAppointmentItem& item, const QString& reason);
    TPairStep& step(int pair);
    int rowOf(int TID) const { return rows_.value(TID, -1); }
    bool visited(int pair) const { return steps_.contains(pair) && plan_.PairSteps[steps_[pair]].Handled; }
    // The item of a pair's id, and where it is.
    int itemOfPair(int pair) const { return pairItem_.value(pair, -1); }

    const TSyncInput& in_;
    TSyncPlan& plan_;
    TDateTime lastSync_ = 0;
    int cutoff_ = 0;
    bool firstRun_ = false;
    QHash<QString, int> items_;    // by id
    QHash<int, int> rows_;         // by TID
    QHash<QString, int> byEntry_;  // current pairs by the id of their item
    QHash<int, int> byTID_;        // current pairs by TID
    QHash<int, int> pairItem_;     // current pair -> item
    QHash<int, int> steps_;        // pair -> its step
    QSet<int> handledRows_;
    QSet<int> exported_;  // rows
    QSet<int> deleted_;   // rows in LocalDeletes
};

void Planner::run()
{
    for (int i = 0; i < static_cast<int>(in_.Items.size()); ++i)
        if (!in_.Items[i].EntryID.isEmpty())
            items_.insert(in_.Items[i].EntryID, i);
    for (int r = 0; r < static_cast<int>(in_.Rows.size()); ++r)
        rows_.insert(in_.Rows[r].Termin.TID, r);
    chooseCalendar();
    lastSync_ = plan_.OtherCalendar ? 0 : in_.LastSync;
    plan_.Since = lastSync_;
    firstRun_ = lastSync_ <= 0;
    cutoff_ = Trunc(in_.Today) - in_.SyncBackTime;
    indexPairs();
    firstPass();
    secondPass();
    checkPairs();
    for (int r : handledRows_)
        plan_.HandledRows.push_back(r);
    std::sort(plan_.HandledRows.begin(), plan_.HandledRows.end());
}

// The pairs belong to the calendar whose identity they keep; those without
// one to the calendar as it is now. A calendar without an identity (a file
// another program wrote anew) is the one whose pairs' items it holds.
// Deliberately: pairs of another calendar are left alone, so a swapped file
// deletes nothing here; the run pairs both sides anew as a first run does.
void Planner::chooseCalendar()
{
    QString identity = in_.Identity;
    if (identity.isEmpty()) {
        QHash<QString, int> found;
        for (const TPair& p : in_.Pairs)
            if (!p.Calendar.isEmpty() && !p.EntryID.isEmpty() && items_.contains(p.EntryID))
                ++found[p.Calendar];
        int best = 0;
        for (auto it = found.constBegin(); it != found.constEnd(); ++it)
            if (it.value() > best)
                best = it.value(), identity = it.key();
        if (identity.isEmpty())
            identity = in_.NewIdentity;
    }
    plan_.Identity = identity;
    plan_.WriteIdentity = identity != in_.Identity;
    bool current = false, other = false;
    for (const TPair& p : in_.Pairs) {
        if (p.EntryID.isEmpty())
            continue;
        if (p.Calendar.isEmpty() || p.Calendar == identity)
            current = true;
        else
            other = true;
    }
    plan_.OtherCalendar = other && !current;
}

void Planner::indexPairs()
{
    for (int k = 0; k < static_cast<int>(in_.Pairs.size()); ++k) {
        const TPair& p = in_.Pairs[k];
        if (!p.Calendar.isEmpty() && p.Calendar != plan_.Identity)
            continue;
        if (!byTID_.contains(p.TID))
            byTID_.insert(p.TID, k);
        if (p.EntryID.isEmpty())
            continue;
        ++plan_.Paired;
        int item = items_.value(p.EntryID, -1);
        // Another spelling of the id finds the item too; the pair takes the
        // calendar's.
        if (const auto l = in_.Lookups.find(p.EntryID);
            item < 0 && l != in_.Lookups.end() && l->second.Result == TLookupResult::Found)
            if (item = items_.value(l->second.Item.EntryID, -1); item >= 0)
                step(k).EntryID = l->second.Item.EntryID;
        const QString id = item >= 0 ? in_.Items[item].EntryID : p.EntryID;
        if (!byEntry_.contains(id))
            byEntry_.insert(id, k);
        if (item >= 0)
            pairItem_.insert(k, item);
    }
}

TPairStep& Planner::step(int pair)
{
    if (!steps_.contains(pair)) {
        steps_.insert(pair, static_cast<int>(plan_.PairSteps.size()));
        TPairStep s;
        s.Pair = pair;
        plan_.PairSteps.push_back(s);
    }
    return plan_.PairSteps[steps_[pair]];
}

void Planner::passOver(const TAppointmentItem& item, const QString& reason)
{
    const QString name = item.EntryID.isEmpty() ? QStringLiteral("ohne UID") : item.EntryID;
    plan_.Log << QStringLiteral("Termin %1 übergangen: %2").arg(name, reason);
    // Told to the user once: when it is new or changed since the last run.
    if (firstRun_ || item.LastModificationTime > lastSync_)
        plan_.PassedOver.push_back({item.Subject, item.Start, reason, item.EntryID});
}

void Planner::firstPass()
{
    for (int i = 0; i < static_cast<int>(in_.Items.size()); ++i)
        firstPassItem(i);
}

void Planner::firstPassItem(int i)
{
    const TAppointmentItem& item = in_.Items[i];
    const int pair = item.EntryID.isEmpty() ? -1 : byEntry_.value(item.EntryID, -1);
    QString why = item.Unsupported;
    if (why.isEmpty() && !item.Cancelled)
        why = CannotTake(item);
    if (!why.isEmpty()) {
        // Passed over, and its pair with it: neither side changes.
        if (pair >= 0) {
            step(pair).Handled = true;
            if (const int row = rowOf(in_.Pairs[pair].TID); row >= 0)
                handledRows_.insert(row);
        }
        passOver(item, why);
        return;
    }
    const TRecurrencePattern* pattern = item.RecurrencePattern();
    if (pattern ? !pattern->NoEndDate && cutoff_ >= pattern->PatternEndDate : item.End <= cutoff_)
        return;
    if (item.Cancelled) {
        // Deliberately: a called-off item is no appointment; a paired one
        // is deleted here, and the pair lets go of it, so the item stays
        // in the calendar as it is.
        if (pair < 0)
            return;
        TPairStep& s = step(pair);
        s.Handled = true;
        s.ClearEntryID = true;
        if (const int row = rowOf(in_.Pairs[pair].TID); row >= 0) {
            handledRows_.insert(row);
            deleteRow(row);
        }
        return;
    }
    const bool itemChanged = item.LastModificationTime > lastSync_;
    if (pair < 0) {
        plan_.Imports.push_back(i);
        occurrences(i);
        return;
    }
    TPairStep& s = step(pair);
    s.Handled = true;
    const int row = rowOf(in_.Pairs[pair].TID);
    if (row < 0)
        return;
    handledRows_.insert(row);
    const TLocalRow& local = in_.Rows[row];
    const bool deleted = local.Termin.Deleted;
    const bool modified = local.Modified > lastSync_;
    if (deleted || modified) {
        if (itemChanged) {
            s.Konflikt = true;
        } else if (deleted) {
            plan_.ItemDeletes.push_back(i);
        } else {
            s.T2O = true;
            plan_.ItemUpdates.push_back({row, i});
        }
    } else if (itemChanged && !local.Termin.Archived) {
        s.O2T = true;
        plan_.LocalUpdates.push_back({row, i});
        occurrences(i);
    }
}

// Changed occurrences of a series the run copies here: each one an
// appointment of its own, created once and updated later; one kept whose
// occurrence the series no longer has changed is deleted.
void Planner::occurrences(int i)
{
    const TAppointmentItem& item = in_.Items[i];
    const TRecurrencePattern* p = item.RecurrencePattern();
    if (!p)
        return;
    QSet<int> changed;
    for (int e = 0; e < static_cast<int>(p->Exceptions.size()); ++e) {
        const TRecurrenceException& x = p->Exceptions[e];
        if (x.Deleted || !x.AppointmentItem || !TTermin::CanBeException(x.OriginalDate))
            continue;
        const int day = Trunc(x.OriginalDate);
        changed.insert(day);
        TOccurrenceStep s;
        s.Item = i;
        s.Exception = e;
        s.Day = day;
        for (const TRemembered& r : in_.Occurrences)
            if (r.SeriesID == item.EntryID && r.Day == day && rowOf(r.TID) >= 0)
                s.What = TOccurrenceStep::Update, s.TID = r.TID;
        plan_.Occurrences.push_back(s);
    }
    for (const TRemembered& r : in_.Occurrences)
        if (r.SeriesID == item.EntryID && !changed.contains(r.Day)) {
            TOccurrenceStep s;
            s.What = TOccurrenceStep::Delete;
            s.Item = i;
            s.Day = r.Day;
            s.TID = r.TID;
            plan_.Occurrences.push_back(s);
        }
}

void Planner::secondPass()
{
    const int lastDay = lastSync_ > 0 ? Trunc(lastSync_) : 0;
    QSet<int> remembered;
    for (const TRemembered& r : in_.Occurrences)
        remembered.insert(r.TID);
    for (int row = 0; row < static_cast<int>(in_.Rows.size()); ++row) {
        const TLocalRow& local = in_.Rows[row];
        const TTermin& t = local.Termin;
        const bool selected =
            in_.AllSync ? (t.Ende > cutoff_ || t.RepeatType > 0) : local.Modified > 0 && local.Modified >= lastDay;
        if (!selected || handledRows_.contains(row) || HasFlag(t.Flags, tfGesplittet))
            continue;
        const int pair = byTID_.value(t.TID, -1);
        if (pair < 0) {
            if (t.Deleted || t.Archived || local.Occurrence || remembered.contains(t.TID))
                continue;
            plan_.Exports.push_back({row, QString(), -1});
            exported_.insert(row);
            continue;
        }
        if (visited(pair))
            continue;
        TPairStep& s = step(pair);
        const TPair& p = in_.Pairs[pair];
        const int item = itemOfPair(pair);
        if (item >= 0) {
            s.T2O = true;
            s.Handled = true;
            handledRows_.insert(row);
            if (t.Deleted)
                plan_.ItemDeletes.push_back(item);
            else if (local.Modified > lastSync_)
                plan_.ItemUpdates.push_back({row, item});
            continue;
        }
        const auto l = in_.Lookups.find(p.EntryID);
        if (!p.EntryID.isEmpty() && l != in_.Lookups.end() && l->second.Result == TLookupResult::Failed) {
            // Deliberately: only an item the calendar surely does not have
            // deletes the appointment; any other failure passes the pair
            // over until a later run can tell.
            plan_.Log << "Item (alt) nicht zugewiesen. " + p.EntryID + ": " + l->second.Error;
            s.Handled = true;
            continue;
        }
        missing(pair, row);
    }
}

// A pair whose item the calendar does not have: deleted there, so the
// appointment is deleted here; or written by a run that never stored the
// calendar, so it is written again.
void Planner::missing(int pair, int row)
{
    // A pair whose appointment is gone is left as it is.
    if (row < 0)
        return;
    TPairStep& s = step(pair);
    const TPair& p = in_.Pairs[pair];
    s.Handled = true;
    handledRows_.insert(row);
    const TTermin& t = in_.Rows[row].Termin;
    // Only a calendar that kept its Stand can tell; one another program
    // wrote anew without it deletes as its user did.
    if (!p.EntryID.isEmpty() && in_.Stand > 0 && p.Stand > in_.Stand) {
        if (!t.Deleted && !t.Archived && !exported_.contains(row)) {
            plan_.Exports.push_back({row, p.EntryID, pair});
            exported_.insert(row);
        } else {
            s.ClearEntryID = true;
        }
        return;
    }
    if (!p.EntryID.isEmpty())
        plan_.Log << QStringLiteral("Item (alt) nicht zugewiesen.");
    s.ClearEntryID = !p.EntryID.isEmpty();
    deleteRow(row);
}

// An appointment the run deletes here: once, and only one not deleted yet.
void Planner::deleteRow(int row)
{
    if (!in_.Rows[row].Termin.Deleted && !deleted_.contains(row)) {
        deleted_.insert(row);
        plan_.LocalDeletes.push_back(row);
    }
}

// Deliberately: every paired appointment is checked against the calendar,
// not only those the second pass selects, so a deletion there always
// arrives; the calendar is read whole anyway.
void Planner::checkPairs()
{
    for (int pair = 0; pair < static_cast<int>(in_.Pairs.size()); ++pair) {
        const TPair& p = in_.Pairs[pair];
        if (p.EntryID.isEmpty() || (!p.Calendar.isEmpty() && p.Calendar != plan_.Identity) || visited(pair) ||
            itemOfPair(pair) >= 0)
            continue;
        const auto l = in_.Lookups.find(p.EntryID);
        if (l != in_.Lookups.end() && l->second.Result == TLookupResult::Failed)
            continue;
        missing(pair, rowOf(p.TID));
    }
}

}  // namespace

bool TSyncPlan::AskFirst() const
{
    const int n = Deletions();
    return n > 10 && n * 4 > Paired;
}

TSyncPlan MakeSyncPlan(const TSyncInput& in)
{
    TSyncPlan plan;
    Planner(in, plan).run();
    return plan;
}
