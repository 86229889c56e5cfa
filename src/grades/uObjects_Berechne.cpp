// A grade computed from its part grades: task points through a points,
// percent or linear key, or part grades weighted by a weighting key.

#include "grades/uObjects.h"

#include "grades/uNotenRoutinen.h"

#include <limits>

namespace {

// The row of a points or percent key that a value falls into: each row's
// bound is exclusive, and the last row takes everything above.
const TKeyEntry& keyRow(const TKeyParam& key, double value)
{
    int row = 0;
    while (row < key.Count() - 1 && value >= key.Entries[row].Grenze)
        ++row;
    return key.Entries[row];
}

}  // namespace

void TNote::Berechne(const TKeyParam* key)
{
    Flags &= ~(nfFehler | nfGeloescht);
    fehler_.clear();
    summe_ = -1;
    const bool gewichtung = key && !(key->Flags & kfPunkte);
    double sum = 0;
    double weights = 0;
    bool incomplete = gewichtung && key->Count() > TeilnotenCount();
    for (int i = 0; i < TeilnotenCount(); ++i) {
        const double v = teilnoten_[i].Wert;
        if (!gewichtung) {
            sum += v;
            weights += 1;
        } else if (i < key->Count()) {
            if (v <= 0.00001) {
                incomplete = true;
            } else {
                const double weight = key->Entries[i].Grenze / 20.0;
                sum += v * weight;
                weights += weight;
            }
        } else {
            Flags |= nfFehler;
            fehler_ = QStringLiteral("Zu viele Teilnoten angegeben - passt nicht zum Schlüssel.");
        }
    }
    summe_ = sum;
    schnitt_ = weights > 0 ? CutNote(sum / weights) : -1;
    if (!key) {
        modified_ = true;
        return;
    }
    // Points no whole number holds are left as they were, as a negative sum's are.
    int64_t punkte = 0;
    if (sum >= 0 && TryRound(sum, punkte) && punkte <= std::numeric_limits<int>::max())
        Punkte = static_cast<int>(punkte);
    if (weights <= 0) {
        SetWert(0);
        SetEmpty(true);
        return;
    }
    int tendenz = 0;
    if (!gewichtung) {
        const int max = key->MaxPunkte;
        if (max <= 0)
            return;
        if (sum > max) {
            Flags |= nfFehler;
            fehler_ = QStringLiteral("Mehr Punkte als maximal möglich!");
            return;
        }
        if (key->IsLinear()) {
            // Deliberately: the linear key counts grades downwards from the
            // best; on an inverted scale it has no grade to give, and a value
            // left from earlier points would no longer match them.
            if (AktNotenOptionen().SkalaInvers) {
                SetWert(0);
                SetEmpty(true);
            } else {
                SetWert(PunkteToNote(*key, sum));
            }
        } else if (key->Count() == 0) {
            // No row to fall into: no grade.
            SetWert(0);
            SetEmpty(true);
        } else {
            const TKeyEntry& row = keyRow(*key, key->Flags & kfProzent ? sum / max * 100 : sum);
            SetWert(row.Note);
            tendenz = row.Tendenz;
        }
        GetNotengruppe().MaxPunkte = max;
    } else if (incomplete) {
        SetWert(0);
        SetEmpty(true);
    } else {
        SetWert(schnitt_);
    }
    Flags &= ~(nfPlus | nfMinus);
    if (tendenz == 1)
        Flags |= nfPlus;
    else if (tendenz == 2)
        Flags |= nfMinus;
    modified_ = true;
}
