// Averages of one subject and the metrics of a canvas.

#include "grades/uSchnitt.h"

#include "grades/uNotenRoutinen.h"
#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>

void TSchnitt::SetCount(int count)
{
    count_ = std::max(count, 0);
    Noten.assign(static_cast<size_t>(count_) + 1, std::vector<TSchnittEintrag>{});
    Gesamt.assign(static_cast<size_t>(count_) + 1, TSchnittEintrag{});
}

bool TSchnitt::AddNote(int JSubID, int TypID, double effWert, double gewicht, int typFlags, double typGewicht)
{
    if (JSubID < 0 || JSubID > count_ || TypID == 0)
        return false;
    // Deliberately: a year part holds as many grade types as it is given; a
    // fixed eleven left the grades of a twelfth type out of every printed
    // average, which then differed from the grade page's.
    std::vector<TSchnittEintrag>& typen = Noten[static_cast<size_t>(JSubID)];
    auto slot =
        std::find_if(typen.begin(), typen.end(), [TypID](const TSchnittEintrag& s) { return s.TypID == TypID; });
    if (slot == typen.end())
        slot = typen.insert(typen.end(), TSchnittEintrag{TypID, 0, 0, typFlags, typGewicht});
    slot->Summe += effWert * gewicht;
    slot->Gewicht += gewicht;
    return true;
}

bool TSchnitt::SetGesamtnote(int JSubID, double wert)
{
    if (JSubID < 0 || JSubID > count_)
        return false;
    Gesamt[static_cast<size_t>(JSubID)].Summe = wert;
    return true;
}

const TSchnittEintrag* TSchnitt::Find(int JSubID, int TypID) const
{
    if (JSubID < 0 || JSubID > count_ || TypID == 0)
        return nullptr;
    for (const TSchnittEintrag& slot : Noten[static_cast<size_t>(JSubID)])
        if (slot.TypID == TypID)
            return &slot;
    return nullptr;
}

namespace {

// Halves to even, as the platform's Round.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

TGraphparams::TGraphparams(TCanvas* canvas) : canvas_(canvas)
{
    WidthMM = canvas->DeviceCaps(HORZSIZE);
    HeightMM = canvas->DeviceCaps(VERTSIZE);
    WidthPx = canvas->DeviceCaps(HORZRES);
    HeightPx = canvas->DeviceCaps(VERTRES);
    PixelProMMX = WidthMM > 0 ? static_cast<double>(WidthPx) / WidthMM : 0;
    PixelProMMY = HeightMM > 0 ? static_cast<double>(HeightPx) / HeightMM : 0;
    cm = roundEven(10 * PixelProMMY);
    halbcm = cm / 2;
    mmX = roundEven(PixelProMMX);
    mmY = roundEven(PixelProMMY);
    Marker = std::max(mmY / 2, 3);
    Zeilenhoehe = canvas->TextHeight(QStringLiteral("Gg")) + mmY;
}

QString SchnittToStr(double sum, double weight) { return weight > 0 ? NoteToStr(sum / weight) : QString(); }
