#include "grades/uNotenRoutinen.h"

#include "core/uSettings.h"
#include "grades/uObjects.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

TNotenOptionen AktNotenOptionen() { return {Maxnote, cTendenz, SkalaInvers, ToCut}; }

double PunkteToNote(const TKeyParam& key, double punkte, int maxnote)
{
    // Deliberately: a total that is no number (NaN) earns the worst grade too.
    if (!(punkte >= key.Punktemin))
        return maxnote;
    // Deliberately: a key whose point range is empty (or reversed), or a scale
    // with a single grade, has no bands to divide; every total from the
    // minimum on is then above the range and earns the best grade.
    if (key.MaxPunkte <= key.Punktemin || maxnote < 2)
        return 1.0;
    // The range of a stored key may exceed what a whole number holds.
    const double band = (double(key.MaxPunkte) - key.Punktemin) / (maxnote - 1);
    // A total exactly on a boundary belongs to the lower band.
    const double d = punkte - key.Punktemin - 0.001;
    auto stepsOf = [&](double width) { return std::trunc(d / width); };
    double note = 1.0;
    switch (key.Steps) {
    case nsGanze: note = (maxnote - 1) - stepsOf(band); break;
    case nsHalbe: note = (maxnote - 0.5) - stepsOf(band / 2) / 2; break;
    case nsViertel: note = (maxnote - 0.25) - stepsOf(band / 4) / 4; break;
    case nsFuenftel: note = (maxnote - 0.2) - stepsOf(band / 5) / 5; break;
    case nsZehntel: note = (maxnote - 0.1) - stepsOf(band / 10) / 10; break;
    default: break;
    }
    return note < 1.0 ? 1.0 : note;
}

double ApplyTendenz(int flags, double note, const TNotenOptionen& o)
{
    const double better = o.SkalaInvers ? o.cTendenz : -o.cTendenz;
    if (flags & nfPlus)
        return note + better;
    if (flags & nfMinus)
        return note - better;
    return note;
}

namespace {

double cutFactor(int toCut) { return toCut == 1 ? 10.0 : 100.0; }

// Deliberately: a number beyond NoteTextGrenze (a damaged row, a typing slip)
// shows as nothing instead of being forced into a whole number it does not
// fit. No grade, point total, average or weight comes near it, and beyond it
// a double no longer holds two decimals reliably. False for NaN.
bool shown(double value) { return std::fabs(value) < NoteTextGrenze; }

}  // namespace

double CutNote(double note, int toCut)
{
    if (toCut <= 0)
        return note;
    const double f = cutFactor(toCut);
    return std::trunc((note + 0.00001) * f) / f;
}

QString NoteToStr(double note, int toCut)
{
    switch (toCut) {
    case 0: return FixedNote(note, 2);
    case 1:
    case 2:
        // Deliberately: cut with the same small nudge as CutNote, so that a
        // grade such as 4.29, held as 4.2899999..., is not shown as 4.28.
        return FixedNote(CutNote(note, toCut), toCut);
    default: return QString();
    }
}

QString FixedNote(double value, int decimals)
{
    if (!shown(value))
        return QString();
    decimals = std::clamp(decimals, 0, 6);
    // Fifteen decimals are what a double holds reliably for grades and
    // points; the digit after the last one kept decides the rounding. Below
    // NoteTextGrenze the digits fit the buffer and the units a 64-bit number.
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed, 15).ptr;
    const char* dot = std::find(digits, end, '.');
    int64_t units = 0;
    for (const char* p = digits; p < dot; ++p)
        units = units * 10 + (*p - '0');
    for (int i = 1; i <= decimals; ++i)
        units = units * 10 + (dot[i] - '0');
    if (dot[decimals + 1] >= '5')
        ++units;
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    QString text = (value < 0 && units != 0) ? QStringLiteral("-") : QString();
    text += QString::number(units / scale);
    if (decimals > 0)
        text += DecimalSeparator + QString::number(units % scale).rightJustified(decimals, u'0');
    return text;
}

QString FormatNote2(double value)
{
    QString text = FixedNote(value, 2);
    while (text.endsWith(u'0') && text.contains(DecimalSeparator))
        text.chop(1);
    if (text.endsWith(DecimalSeparator))
        text.chop(1);
    const bool negative = text.startsWith(u'-');
    QString body = negative ? text.mid(1) : text;
    if (body.startsWith(u'0'))
        body.remove(0, 1);
    return negative && !body.isEmpty() ? u'-' + body : body;
}

QString FloatToStrX(double value)
{
    if (!shown(value))
        return QString();
    if (std::fabs(value - std::trunc(value)) > 0.00001)
        return FixedNote(value, 2);
    return QString::number(static_cast<int64_t>(std::trunc(value)));
}

// Deliberately: what no 64-bit number holds ends at its range, not in a wrapped value.
int64_t RoundEps(double value)
{
    if (std::isnan(value))
        return 0;
    int64_t result = 0;
    if (TryRound(value + 0.0000001, result))
        return result;
    return value < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}
