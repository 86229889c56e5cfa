// A grade computed from its part grades through the test's key, and the
// dialog of the tasks' maximum points.

#include "GradesFixture.h"
#include "core/uSettings.h"
#include "grades/uFrmPunkte.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Builds a key from its flags, its maximum points and its rows of {bound, grade, tendency}.
TKeyParam stufenKey(int flags, int max, const std::vector<TKeyEntry>& rows)
{
    TKeyParam key;
    key.Flags = flags;
    key.MaxPunkte = max;
    key.Entries = rows;
    return key;
}

// Bounds 50, 60 ... 100 for the grades 6 down to 1; the 5 with a "+".
const std::vector<TKeyEntry> kSechsStufen = {{50, 6, 0}, {60, 5, 1}, {70, 4, 0}, {80, 3, 0}, {90, 2, 0}, {100, 1, 0}};

// A linear points key from 20 points at the minimum up to the 40 points maximum, with no rows.
TKeyParam linearKey()
{
    TKeyParam key;
    key.Flags = kfPunkte | kfLinear;
    key.MaxPunkte = 40;
    key.Punktemin = 20;
    return key;
}

// Pairs weight i with the grade value i + 1 in each row.
TKeyParam gewichtung(std::vector<double> weights)
{
    TKeyParam key;
    for (size_t i = 0; i < weights.size(); ++i)
        key.Entries.push_back({weights[i], double(i + 1), 0});
    return key;
}

// What a grade holds before it is computed: 2- with 7 points, a deleted mark
// and a left-over error.
TNote vorher(const std::vector<double>& teilnoten)
{
    TNote note;
    note.SetText("2-");
    note.Punkte = 7;
    note.IncludeFlag(nfGeloescht | nfFehler);
    note.SetFehler("alt");
    for (size_t i = 0; i < teilnoten.size(); ++i) {
        TTeilnote t;
        t.Wert = float(teilnoten[i]);
        note.SetTeilnote(int(i), t);
    }
    note.SetModified(false);
    return note;
}

}  // namespace

// A row's bound is the exclusive upper end of its grade: 49.5 gives 6, while 50 gives the 5+ of
// row 60, and 90 gives 1. The grade comes from the unrounded sum, and the points round half to
// even, so 49.5 gives 50 points and still grade 6, while 12.5 gives 12 and 13.5 gives 14.
TEST(BerechneTest, PartGradesGiveSumAverageAndGradeThroughTheKey)
{
    // Maxnote and ToCut are globals; ToCut is reset to 0 at the end of the test.
    Maxnote = 5;
    ToCut = 2;
    const TKeyParam punkte = stufenKey(kfPunkte, 100, kSechsStufen);
    const TKeyParam prozent = stufenKey(kfPunkte | kfProzent, 40, kSechsStufen);
    const TKeyParam ohneZeilen = stufenKey(kfPunkte, 100, {});
    const TKeyParam ohneMax = stufenKey(kfPunkte, 0, kSechsStufen);
    const TKeyParam linear = linearKey();
    const TKeyParam gewichtet = gewichtung({1, 1, 2});
    const TKeyParam zweiGewichte = gewichtung({1, 1});
    struct Case {
        const char* what;
        const TKeyParam* key;
        std::vector<double> teilnoten;
        double summe, schnitt;
        int punkte;
        QString text;  // the grade as its cell shows it
        QString fehler;
        bool modified;
        int maxPunkte;  // of the grade's group afterwards
    };
    // Percent: 20 of a 40-point maximum is 50 and lands on the 5+ row. Weighted: (2 + 3 + 2·4) / 4
    // = 3.25, shown as "3,25". A part grade of 0 is left out: (2 + 2·4) / 3 ≈ 3.33, and the grade
    // stays empty. Without a key, the sum is 9 and the average 3, while the 7 points and the "2-"
    // stay.
    const Case cases[] = {
        {"49.5 points", &punkte, {40, 9.5}, 49.5, 24.75, 50, "6", "", true, 100},
        {"exactly on a bound", &punkte, {50}, 50, 50, 50, "5+", "", true, 100},
        {"90 points", &punkte, {45, 45}, 90, 45, 90, "1", "", true, 100},
        {"the maximum", &punkte, {100}, 100, 100, 100, "1", "", true, 100},
        {"above the maximum keeps the grade",
         &punkte,
         {60, 41},
         101,
         50.5,
         101,
         "-",
         "Mehr Punkte als maximal möglich!",
         false,
         0},
        {"12.5 rounds to even", &punkte, {6, 6.5}, 12.5, 6.25, 12, "6", "", true, 100},
        {"13.5 rounds to even", &punkte, {7, 6.5}, 13.5, 6.75, 14, "6", "", true, 100},
        {"no part grades", &punkte, {}, 0, -1, 0, "", "", true, 0},
        {"percent: 20 of 40 is 50 %", &prozent, {20}, 20, 20, 20, "5+", "", true, 40},
        {"percent: 39 of 40", &prozent, {39}, 39, 39, 39, "1", "", true, 40},
        {"points key without rows", &ohneZeilen, {30}, 30, 30, 30, "", "", true, 100},
        {"no maximum changes no grade", &ohneMax, {30}, 30, 30, 30, "2-", "", false, 0},
        {"linear: 25.5 of 40", &linear, {20, 5.5}, 25.5, 12.75, 26, "3", "", true, 40},
        {"linear: below the minimum", &linear, {19}, 19, 19, 19, "5", "", true, 40},
        {"weights 1, 1, 2", &gewichtet, {2, 3, 4}, 0.65, 3.25, 1, "3,25", "", true, 0},
        {"a missing part grade", &gewichtet, {2, 3}, 0.25, 2.5, 0, "", "", true, 0},
        {"a part grade of 0 is missing", &gewichtet, {2, 0, 4}, 0.5, 3.33, 0, "", "", true, 0},
        {"more part grades than weights",
         &zweiGewichte,
         {2, 3, 4},
         0.25,
         2.5,
         0,
         "-",
         "Zu viele Teilnoten angegeben - passt nicht zum Schlüssel.",
         true,
         0},
        {"no key", nullptr, {2, 3, 4}, 9, 3, 7, "2-", "", true, 0},
    };
    for (const Case& c : cases) {
        TNote note = vorher(c.teilnoten);
        note.Berechne(c.key);
        EXPECT_DOUBLE_EQ(note.Summe(), c.summe) << c.what;
        EXPECT_NEAR(note.Schnitt(), c.schnitt, 1e-9) << c.what;
        EXPECT_EQ(note.Punkte, c.punkte) << c.what;
        EXPECT_EQ(note.GetText(), c.text) << c.what;
        EXPECT_EQ(note.Fehler(), c.fehler) << c.what;
        // Every case clears the deleted mark that vorher set.
        EXPECT_FALSE(note.IsDeleted()) << c.what;
        EXPECT_EQ(note.Modified(), c.modified) << c.what;
        EXPECT_EQ(note.GetNotengruppe().MaxPunkte, c.maxPunkte) << c.what;
    }

    // The grade "Mehr Punkte" leaves is the one it had, behind the error.
    TNote note = vorher({101});
    note.Berechne(&punkte);
    // The 101 points leave the old 2- in place, its value being 2 plus the tendency.
    EXPECT_DOUBLE_EQ(note.GetWertMitTendenz(), 2 + cTendenz);
    // The row's tendency becomes the grade's; a row without one clears it.
    note = vorher({55});
    // 55 falls in the row bounded by 60, which carries the plus; 75 falls in the row bounded by
    // 80, which has no tendency.
    note.Berechne(&punkte);
    EXPECT_EQ(note.Flags & (nfPlus | nfMinus), nfPlus);
    note.SetTeilnote(0, {75});
    note.Berechne(&punkte);
    EXPECT_EQ(note.Flags & (nfPlus | nfMinus), 0);
    ToCut = 0;
}

TEST(BerechneTest, ALinearKeyGivesNoGradeOnAnInvertedScale)
{
    // The global is reset right after Berechne so that it does not stay set for other tests.
    SkalaInvers = true;
    const TKeyParam linear = linearKey();
    TNote note = vorher({30});
    note.Berechne(&linear);
    SkalaInvers = false;
    EXPECT_TRUE(note.IsEmpty());
    EXPECT_EQ(note.GetText(), "");
    EXPECT_EQ(note.Punkte, 30);
    EXPECT_TRUE(note.Modified());
}

TEST(BerechneTest, PointsNoWholeNumberHoldsLeaveThePointsAsTheyWere)
{
    const TKeyParam punkte = stufenKey(kfPunkte, 100, kSechsStufen);
    // 3e9 lies beyond the int range and 3e38 near the float maximum. Both are reported as too many
    // points, and the 7 points stay.
    for (double teilnote : {3e9, 3e38}) {
        TNote note = vorher({teilnote});
        note.Berechne(&punkte);
        EXPECT_EQ(note.Punkte, 7) << teilnote;
        EXPECT_EQ(note.Fehler(), "Mehr Punkte als maximal möglich!") << teilnote;
        EXPECT_EQ(note.GetText(), "-") << teilnote;
    }
}

class FrmPunkteTest : public GradesProgramTest {};

TEST_F(FrmPunkteTest, EmptyRowsCountAsNoPointsAndOnlyWholeNumbersClose)
{
    // The grid starts with a header row and 20 task rows; SetCount(3) leaves 4 rows. Points set
    // for a row beyond the grid are dropped, and reading that row gives 0.
    TFrmPunkte form;
    EXPECT_EQ(form.Caption(), "Punkte zuordnen");
    EXPECT_EQ(form.gridPunkte->Cells(0, 0), "Bsp.");
    EXPECT_EQ(form.gridPunkte->Cells(1, 0), "Punkte");
    EXPECT_EQ(form.gridPunkte->RowCount(), 21);
    EXPECT_EQ(form.gridPunkte->Cells(0, 20), "20");
    form.SetCount(3);
    EXPECT_EQ(form.gridPunkte->RowCount(), 4);
    EXPECT_EQ(form.gridPunkte->Cells(0, 3), "3");
    form.SetPunkte(1, 10);
    form.SetPunkte(4, 99);  // beyond the grid
    EXPECT_EQ(form.GetPunkte(4), 0);

    // The handlers run in turn. The first types "7,5" and presses OK, and the error it causes is
    // answered with OK. The second expects row 3 to be selected, types 8 and closes the dialog.
    dialogs->OnForm("FrmPunkte", [](TForm& f) {
        auto& p = static_cast<TFrmPunkte&>(f);
        TypeIntoCell(*p.gridPunkte, 1, 3, "7,5");
        p.btnOK->click();
    });
    dialogs->Answer("'7,5' ist kein gültiger Integerwert.", mrOk);
    dialogs->OnForm("FrmPunkte", [](TForm& f) {
        auto& p = static_cast<TFrmPunkte&>(f);
        EXPECT_EQ(p.gridPunkte->Row(), 3) << "the wrong cell is shown";
        TypeIntoCell(*p.gridPunkte, 1, 3, "8");
        p.btnOK->click();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.GetPunkte(1), 10);
    // Row 2 was never filled and reads as 0.
    EXPECT_EQ(form.GetPunkte(2), 0);
    EXPECT_EQ(form.GetPunkte(3), 8);

    // Abbrechen leaves whatever was typed.
    TFrmPunkte other;
    dialogs->OnForm("FrmPunkte", [](TForm& f) {
        auto& p = static_cast<TFrmPunkte&>(f);
        TypeIntoCell(*p.gridPunkte, 1, 2, "viel");
        p.btnCancel->click();
    });
    EXPECT_EQ(other.ShowModal(), mrCancel);
    // Every queued form handler and answer was used.
    EXPECT_TRUE(dialogs->Done());
}
