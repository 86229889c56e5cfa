#pragma once
// Grade arithmetic: points to a grade by the linear key, tendencies, cutting,
// the text of grades and weights, rounding. Grades run from 1 (best) to the
// highest grade; the routines read the grading settings they need from one
// value, so they are the same whether the settings page or a test sets them.

#include <QString>
#include <cstdint>

class TKeyParam;

// The grading settings these routines read.
struct TNotenOptionen {
    int Maxnote = 5;           // the worst grade
    double cTendenz = 0.25;    // how far a "+" or "-" moves a grade
    bool SkalaInvers = false;  // "+" raises the number instead of lowering it
    int ToCut = 0;             // 0 round to two decimals, 1/2 cut after one/two decimals
};
// The settings in force.
TNotenOptionen AktNotenOptionen();

// The tendency bits of a grade's flag word.
inline constexpr int nfPlus = 0x100;
inline constexpr int nfMinus = 0x200;

// The grade steps of a linear key.
enum TNotenStufe { nsGanze = 0, nsHalbe = 1, nsViertel = 2, nsFuenftel = 3, nsZehntel = 4 };

// Always a grade from 1 to maxnote, whatever the key holds.
double PunkteToNote(const TKeyParam& key, double punkte, int maxnote = AktNotenOptionen().Maxnote);
double ApplyTendenz(int flags, double note, const TNotenOptionen& o = AktNotenOptionen());
double CutNote(double note, int toCut = AktNotenOptionen().ToCut);
QString NoteToStr(double note, int toCut = AktNotenOptionen().ToCut);
// NoteToStr and the texts below are empty for a number of this size or more,
// NaN or infinity.
inline constexpr double NoteTextGrenze = 1e12;

// "#.##": no leading zero, at most two decimals, none for whole numbers.
QString FormatNote2(double value);
// Whole numbers without decimals, others with two.
QString FloatToStrX(double value);
// Rounds half to even after a nudge of 0.0000001, so that a value a hair
// below a half rounds as the half does. A value beyond the 64-bit range gives
// the nearest end of it, NaN gives 0.
int64_t RoundEps(double value);
// The value with the given number of decimals (0 to 6), the last one rounded
// half away from zero on the value's decimal digits (2.675 gives "2,68"), with
// the decimal comma.
QString FixedNote(double value, int decimals);
