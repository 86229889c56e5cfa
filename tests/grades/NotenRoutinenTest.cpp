/*
 * Checks the free grade routines. PunkteToNote turns points into grades through a linear key that
 * is cut into bands by a step setting. ApplyTendenz moves a grade by the set amount, and CutNote
 * cuts decimals. The text formatters FloatToStrX, FormatNote2, FixedNote and NoteToStr show
 * numbers with a decimal comma, and RoundEps rounds with a nudge. Each test is a table of inputs
 * and expected results, including degenerate keys and numbers beyond any range.
 */
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// A linear key from punktemin to maxPunkte points with the given step setting; PunkteToNote takes
// the worst grade as its own argument.
TKeyParam linearKey(int punktemin, int maxPunkte, int steps)
{
    TKeyParam key;
    key.SetArt(kaLinear);
    key.Punktemin = punktemin;
    key.MaxPunkte = maxPunkte;
    key.Steps = steps;
    return key;
}

}  // namespace

TEST(NotenRoutinenTest, PointsTurnIntoGradesBandByBand)
{
    struct Case {
        int steps;
        double punkte;
        double note;
    };
    // Highest grade 5, minimum 20, maximum 40: bands of 5 points. A total on a
    // boundary belongs to the worse grade; the minimum itself earns the grade
    // one step better than the worst.
    const Case cases[] = {
        {nsGanze, 19, 5},       {nsGanze, 19.999, 5},   {nsGanze, 20, 4},      {nsGanze, 25, 4},
        {nsGanze, 25.002, 3},   {nsGanze, 25.5, 3},     {nsGanze, 30, 3},      {nsGanze, 35.01, 1},
        {nsGanze, 40, 1},       {nsGanze, 45, 1},       {nsHalbe, 20, 4.5},    {nsHalbe, 22.5, 4.5},
        {nsHalbe, 22.6, 4.0},   {nsHalbe, 40, 1.0},     {nsHalbe, 19, 5},      {nsViertel, 20, 4.75},
        {nsViertel, 21.3, 4.5}, {nsViertel, 40, 1.0},   {nsFuenftel, 20, 4.8}, {nsFuenftel, 21.1, 4.6},
        {nsZehntel, 20, 4.9},   {nsZehntel, 20.6, 4.8}, {nsZehntel, 40, 1.0},  {7, 30, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PunkteToNote(linearKey(20, 40, c.steps), c.punkte, 5), c.note, 1e-9)
            << "Abstufung " << c.steps << ", " << c.punkte << " Punkte";
}

TEST(NotenRoutinenTest, AKeyWithoutBandsAnswersAGradeInsteadOfDividingByZero)
{
    struct Case {
        int punktemin, maxPunkte, maxnote;
        double punkte;
        double note;
    };
    // With no point range, or a reversed one, points below the minimum get the worst grade and all
    // others the best. A scale whose worst grade is 1 always answers 1.
    const Case cases[] = {
        {20, 20, 5, 19, 5}, {20, 20, 5, 20, 1}, {20, 20, 5, 30, 1},  // no point range
        {30, 20, 5, 25, 5}, {30, 20, 5, 30, 1},                      // a reversed range
        {20, 40, 1, 10, 1}, {20, 40, 1, 30, 1},                      // a scale of one grade
    };
    for (const Case& c : cases)
        for (int steps = nsGanze; steps <= nsZehntel; ++steps)
            EXPECT_EQ(PunkteToNote(linearKey(c.punktemin, c.maxPunkte, steps), c.punkte, c.maxnote), c.note)
                << c.punktemin << ".." << c.maxPunkte << " bis Note " << c.maxnote << ": " << c.punkte;
}

TEST(NotenRoutinenTest, TheTendencyMovesAGradeByTheSetAmount)
{
    struct Case {
        int flags;
        bool invers;
        double tendenz;
        double note;
    };
    // Without inversion, "+" subtracts the tendency and "-" adds it; an inverted scale does the
    // reverse. A tendency of 0 leaves the grade unchanged.
    const Case cases[] = {
        {nfPlus, false, 0.25, 1.75},         {nfMinus, false, 0.25, 2.25}, {0, false, 0.25, 2.0},
        {nfPlus, true, 0.25, 2.25},          {nfMinus, true, 0.25, 1.75},  {0, true, 0.25, 2.0},
        {nfPlus | nfMinus, false, 0.3, 1.7},  // "+" is tested first
        {nfPlus, false, 0.0, 2.0},
    };
    for (const Case& c : cases) {
        TNotenOptionen o;
        o.SkalaInvers = c.invers;
        o.cTendenz = c.tendenz;
        EXPECT_DOUBLE_EQ(ApplyTendenz(c.flags, 2.0, o), c.note) << std::hex << c.flags << " invers " << c.invers;
    }
}

TEST(NotenRoutinenTest, CuttingAndShowingGrades)
{
    struct Case {
        int toCut;
        double note;
        double cut;
        QString text;
    };
    // With toCut 0, CutNote leaves the grade alone and NoteToStr rounds it to two decimals, halves
    // going up (2.345 gives "2,35"). With 1 or 2, the decimals beyond that count are cut off, not
    // rounded (2.36 becomes 2.3), but a value a hair below the cut, such as 2.2999999, counts as
    // 2.3. A toCut of 3 shows nothing.
    const Case cases[] = {
        {0, 2.346, 2.346, "2,35"}, {0, 2.345, 2.345, "2,35"}, {0, 2.675, 2.675, "2,68"}, {0, 1.005, 1.005, "1,01"},
        {0, 2.344, 2.344, "2,34"}, {0, 3, 3, "3,00"},         {1, 2.36, 2.3, "2,3"},     {1, 2.2999999, 2.3, "2,3"},
        {1, 2.3, 2.3, "2,3"},      {1, 5, 5, "5,0"},          {2, 2.349, 2.34, "2,34"},  {2, 4.29, 4.29, "4,29"},
        {2, 0.29, 0.29, "0,29"},   {2, 1.999, 1.99, "1,99"},  {3, 2.349, 2.34, ""},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CutNote(c.note, c.toCut), c.toCut == 0 ? c.note : c.cut, 1e-9) << c.toCut << " " << c.note;
        EXPECT_EQ(NoteToStr(c.note, c.toCut), c.text) << c.toCut << " " << c.note;
    }
}

TEST(NotenRoutinenTest, NumbersAsTheGradePagesWriteThem)
{
    struct Case {
        double value;
        QString x, note2;
    };
    // FloatToStrX writes whole numbers bare and all others with two decimals; 1.999 rounds to
    // "2,00" and 2.000001 to "2". FormatNote2 drops trailing zeros and the leading zero, so 0.5
    // gives ",5" and 0 gives nothing.
    const Case cases[] = {
        {3.0, "3", "3"},        {2.5, "2,50", "2,5"}, {2.25, "2,25", "2,25"}, {0.5, "0,50", ",5"},
        {0, "0", ""},           {2.000001, "2", "2"}, {1.999, "2,00", "2"},   {12.125, "12,13", "12,13"},
        {-0.5, "-0,50", "-,5"}, {-3, "-3", "-3"},     {1.5, "1,50", "1,5"},   {100, "100", "100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToStrX(c.value), c.x) << c.value;
        EXPECT_EQ(FormatNote2(c.value), c.note2) << c.value;
    }
}

TEST(NotenRoutinenTest, RoundingTakesAHairBelowAHalfAsTheHalf)
{
    struct Case {
        double value;
        int64_t rounded;
    };
    // The nudge lifts every half above itself, so halves go up; what lies a
    // hair below a half goes with it, what lies further below stays down.
    const Case cases[] = {
        {2.5, 3},   {3.5, 4},        {0.5, 1},    {1.5, 2},       {12.5, 13},     {-0.5, 0},
        {-1.5, -1}, {2.49999995, 3}, {2.4999, 2}, {2.4999999, 2}, {50.0 / 3, 17}, {100.0 / 6, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundEps(c.value), c.rounded) << c.value;
}

TEST(NotenRoutinenTest, AKeySpanningTheWholeIntegerRangeStillGivesGradesOfTheScale)
{
    const int lowest = std::numeric_limits<int>::min();
    const int highest = std::numeric_limits<int>::max();
    struct Case {
        int steps;
        double punkte;
        double note;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Over the whole int range, bands of whole grades are about 1.07e9 points wide. 0 lies
    // 2147483648 points above the minimum, just past two bands, so it gets 2. The minimum itself
    // gets one grade better than the worst at every step setting. Values below the key, negative
    // infinity and NaN get the worst grade, 5, and infinity gets 1.
    const Case cases[] = {
        {nsGanze, lowest, 4},       {nsGanze, 0, 2},           {nsGanze, highest, 1},     {nsGanze, -inf, 5},
        {nsGanze, 2.0 * lowest, 5}, {nsGanze, inf, 1},         {nsGanze, nan, 5},         {nsHalbe, lowest, 4.5},
        {nsHalbe, highest, 1},      {nsViertel, lowest, 4.75}, {nsFuenftel, lowest, 4.8}, {nsZehntel, lowest, 4.9},
        {nsZehntel, highest, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PunkteToNote(linearKey(lowest, highest, c.steps), c.punkte, 5), c.note, 1e-9)
            << "Abstufung " << c.steps << ", " << c.punkte << " Punkte";
}

TEST(NotenRoutinenTest, NumbersBeyondAnyGradeOrPointsShowAsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double value : {1e20, -1e20, 1e12, -1e12, 1e300, -1e300, std::numeric_limits<double>::max(), nan, inf, -inf}) {
        EXPECT_EQ(FloatToStrX(value), "") << value;
        EXPECT_EQ(FormatNote2(value), "") << value;
        for (int decimals = 0; decimals <= 2; ++decimals)
            EXPECT_EQ(FixedNote(value, decimals), "") << value << " " << decimals;
        for (int toCut = 0; toCut <= 2; ++toCut)
            EXPECT_EQ(NoteToStr(value, toCut), "") << value << " " << toCut;
    }
    // Just below the limit every digit is still shown.
    EXPECT_EQ(FloatToStrX(999999999999.0), "999999999999");
    EXPECT_EQ(FloatToStrX(-123456789012.25), "-123456789012,25");
    EXPECT_EQ(FixedNote(999999999999.994, 2), "999999999999,99");
    EXPECT_EQ(FormatNote2(123456789012.5), "123456789012,5");
}

TEST(NotenRoutinenTest, RoundingBeyondAWholeNumberGivesTheNearestEnd)
{
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    const int64_t highest = std::numeric_limits<int64_t>::max();
    // Values beyond int64 clamp to its nearest end, and NaN becomes 0.
    EXPECT_EQ(RoundEps(1e20), highest);
    EXPECT_EQ(RoundEps(std::numeric_limits<double>::infinity()), highest);
    EXPECT_EQ(RoundEps(-1e20), lowest);
    EXPECT_EQ(RoundEps(-std::numeric_limits<double>::infinity()), lowest);
    EXPECT_EQ(RoundEps(std::numeric_limits<double>::quiet_NaN()), 0);
}
