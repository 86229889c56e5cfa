/*
 * Drives the grade chart through the fixture's data module and checks it in two ways: the pixels
 * of a QImage drawn by DrawLeistungsuebersicht, and the GraphX and GraphY that each drawn grade
 * keeps in LeistungsNoten. Draw paints onto a white image of the requested size, so any pixel the
 * chart leaves alone stays white. Note looks a grade up in the list that the latest Draw filled.
 * The fixture's AddNote and Sql supply the data, and BlackRows and ColorNear do the pixel
 * searches. The two tests that change SkalaInvers set it back to false before they end.
 */
#include "LeistungFixture.h"
#include "core/uSettings.h"
#include "grades/uLeistungsGraph.h"
#include "grades/uObjects.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// On a 1200 x 800 chart the plot runs from x 180 (1 September 2009, the
// first day of the year) to x 1140 (9 July 2010, its last day, 311 days on).
constexpr int kW = 1200, kH = 800;
// Both x values follow the chart's own mapping: 960 plot pixels cover 311 days, so one day is
// about 3.09 pixels.
constexpr int kXErsterTag = 180, kXLetzterTag = 1140;
// The column just inside the plot's right end: only grade lines cross it
// above the date labels.
constexpr int kXRechts = 1138, kYDatum = 720;

class PerformanceChartTest : public LeistungTest {
protected:
    // Draws the chart of student 7 for subject FID, or for all subjects when FID is -1, into a w
    // by h image. When fontSize is given, it receives the canvas font size the chart left set,
    // read before End.
    QImage Draw(int FID, int w = kW, int h = kH, int* fontSize = nullptr)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        TCanvas canvas(&image);
        dmNoten->DrawLeistungsuebersicht(7, FID, Rect(0, 0, w, h), canvas);
        if (fontSize)
            *fontSize = canvas.Font.Size();
        canvas.End();
        return image;
    }

    // Searches only the grades that the latest draw recorded. Throwing on an unknown NID turns a
    // grade left out of the chart into a test error instead of a bad reference.
    static const TNote& Note(int NID)
    {
        for (const auto& n : dmNoten->LeistungsNoten)
            if (n->NID == NID)
                return *n;
        throw std::runtime_error("grade not drawn");
    }
};

TEST_F(PerformanceChartTest, AGradeStandsOnItsGradeLineAtItsDateInItsTypesColour)
{
    const int zwei = AddNote(Fach, Typ, "10/15/2009", 2);
    const int drei = AddNote(Fach, Typ, "03/01/2010", 3);
    const QImage image = Draw(Fach);

    // Yellow in two opposite corners shows that the frame's background fills the whole rect.
    EXPECT_EQ(image.pixelColor(2, kH - 2), Color(clYellow));
    EXPECT_EQ(image.pixelColor(kW - 2, 2), Color(clYellow));

    // Five grade lines, evenly spaced, grade 1 at the top.
    const std::vector<int> lines = BlackRows(image, kXRechts, 40, kYDatum);
    ASSERT_EQ(lines.size(), 5u);
    // The first gap sets the spacing that every other gap must match, allowing one pixel of
    // rounding.
    const int step = lines[1] - lines[0];
    EXPECT_GT(step, 100);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i] - lines[i - 1], step, 1);

    // 15 October is 44 of the year's 311 days on: 180 + 44 x 960 / 311.
    const TNote& two = Note(zwei);
    // 44 x 960 / 311 is 135.8, and 180 + 135.8 gives 316, so the mapping rounds; truncating would
    // give 315.
    EXPECT_EQ(two.GraphX(), 316);
    // Grade 2 stands on lines[1] because grade 1 takes the top line.
    EXPECT_EQ(two.GraphY(), lines[1]);
    EXPECT_TRUE(ColorNear(image, two.GraphX(), two.GraphY(), 3, kRot));
    const TNote& three = Note(drei);
    EXPECT_EQ(three.GraphY(), lines[2]);
    // The two grades of one type are joined.
    EXPECT_TRUE(ColorNear(image, (two.GraphX() + three.GraphX()) / 2, (two.GraphY() + three.GraphY()) / 2, 1, kRot));
}

TEST_F(PerformanceChartTest, GradesBeforeOrAfterTheYearStandAtItsEdges)
{
    struct Case {
        const char* date;
        int x;
    };
    // Days before the first day clamp to kXErsterTag and days after the last day clamp to
    // kXLetzterTag. The first and last days themselves show that both ends are inclusive.
    const Case cases[] = {{"08/01/2009", kXErsterTag},
                          {"09/01/2009", kXErsterTag},
                          {"07/09/2010", kXLetzterTag},
                          {"09/15/2010", kXLetzterTag}};
    std::vector<int> nids;
    for (const Case& c : cases)
        nids.push_back(AddNote(Fach, Typ, c.date, 2));
    Draw(Fach);
    for (size_t i = 0; i < nids.size(); ++i)
        EXPECT_EQ(Note(nids[i]).GraphX(), cases[i].x) << cases[i].date;
}

TEST_F(PerformanceChartTest, AChartLowerThan300PixelsWritesSmaller)
{
    AddNote(Fach, Typ, "10/15/2009", 2);
    // Heights below 300 give size 6 and heights of 300 and up give size 8. 299 and 300 pin the
    // boundary, and 100 checks a much smaller chart.
    for (auto [height, size] : {std::pair{299, 6}, std::pair{300, 8}, std::pair{100, 6}}) {
        int fontSize = 0;
        Draw(Fach, kW, height, &fontSize);
        EXPECT_EQ(fontSize, size) << height;
    }
}

TEST_F(PerformanceChartTest, AYearOfOnePartShowsItsStartAndItsLastDay)
{
    // Deleting part 2 leaves a year of one part, so the plot's right end becomes that part's last
    // day.
    Sql("DELETE FROM JSub WHERE JSub=2");
    const QImage image = Draw(Fach);
    auto darkIn = [&](int x) {
        int n = 0;
        for (int y = 100; y < kYDatum; ++y)
            n += image.pixelColor(x, y) == Qt::black;
        return n;
    };
    // Solid marks at the first day and at 31 January; none between them
    // (the months are dotted).
    EXPECT_GT(darkIn(kXErsterTag), 550);
    EXPECT_GT(darkIn(kXLetzterTag), 550);
    EXPECT_LT(darkIn(660), 10);
    // The last day's date under its mark.
    bool label = false;
    // Searches a 40-pixel-wide band below y 725, centred on the last day's mark, for any dark
    // pixel of its label.
    for (int y = 725; y < kH && !label; ++y)
        for (int x = kXLetzterTag - 20; x < kXLetzterTag + 20 && !label; ++x)
            label = qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(label);
}

TEST_F(PerformanceChartTest, ATendencyMovesAGradeAQuarterAlongTheScale)
{
    // Flags 0x100 and 0x200 mark the plus and minus grades; TotalGradesShowTheirTendency shows
    // them as '+' and '-'.
    const int plain = AddNote(Fach, Typ, "10/15/2009", 2);
    const int plus = AddNote(Fach, Typ, "11/15/2009", 2, 0x100);
    const int minus = AddNote(Fach, Typ, "12/15/2009", 2, 0x200);
    for (bool invers : {false, true}) {
        SCOPED_TRACE(invers ? "reversed scale" : "plain scale");
        SkalaInvers = invers;
        const QImage image = Draw(Fach);
        const std::vector<int> lines = BlackRows(image, kXRechts, 40, kYDatum);
        ASSERT_EQ(lines.size(), 5u);
        const int quarter = (lines[2] - lines[1] + 2) / 4;
        // On the plain scale a plus sits a quarter higher (smaller y) and a minus a quarter lower.
        // The reversed scale flips both, while grade 2 itself stays on lines[1].
        const int sign = invers ? -1 : 1;
        EXPECT_EQ(Note(plain).GraphY(), lines[1]);
        EXPECT_NEAR(Note(plain).GraphY() - Note(plus).GraphY(), sign * quarter, 1);
        EXPECT_NEAR(Note(minus).GraphY() - Note(plain).GraphY(), sign * quarter, 1);
    }
    // Puts the scale back to plain after the loop has left it reversed.
    SkalaInvers = false;
}

TEST_F(PerformanceChartTest, ANewYearAndAYearWithoutPartsDrawTheirFrameSafely)
{
    const int nid = AddNote(Fach, Typ, "03/01/2010", 2);
    AddNote(Fach, Typ, "10/15/2009", 3);

    // A new year's parts run from today to today: one day.
    Sql("UPDATE JSub SET DVon=#03/01/2010#, DBis=#03/01/2010#");
    // With both parts starting and ending on the same day the year spans zero days. The chart
    // still draws its five lines and puts every grade at or after kXErsterTag.
    QImage image = Draw(Fach);
    EXPECT_EQ(BlackRows(image, kXRechts, 40, kYDatum).size(), 5u);
    EXPECT_EQ(Note(nid).GraphX(), kXErsterTag);
    for (const auto& note : dmNoten->LeistungsNoten)
        EXPECT_GE(note->GraphX(), kXErsterTag);

    // Without parts: frame, title and grade lines, no grade.
    Sql("DELETE FROM JSub");
    image = Draw(Fach);
    EXPECT_EQ(image.pixelColor(kW - 2, kH - 2), Color(clYellow));
    // Down to the bottom edge only the five grade lines cross column kXRechts.
    EXPECT_EQ(BlackRows(image, kXRechts, 40, kH).size(), 5u);
    bool title = false;
    for (int y = 0; y < 30 && !title; ++y)
        for (int x = 0; x < 200 && !title; ++x)
            title = qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(title);
    ASSERT_EQ(dmNoten->LeistungsNoten.size(), 2u);
    for (const auto& note : dmNoten->LeistungsNoten)
        EXPECT_EQ(note->GraphX(), kNichtGezeichnet);
    // A radius of kH/2 - 1 around the centre covers nearly the whole plot, so no red marker or
    // joining line may appear anywhere.
    EXPECT_FALSE(ColorNear(image, kW / 2, kH / 2, kH / 2 - 1, kRot));
}

TEST_F(PerformanceChartTest, TheGradeTypeChoosesTheMarker)
{
    // Marker shapes by type id mod 4: 1 a square (its corner is drawn), 0 a circle.
    Sql("INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled, Flags) VALUES (105, 6, 5, 'Test', 0, " +
        IntToStr(kRot) + ")");
    Sql("INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled, Flags) VALUES (108, 6, 6, 'Referat', 0, " +
        IntToStr(kBlau) + ")");
    Reload();
    // Type 105 gives 105 mod 4 = 1, a square; 108 gives 108 mod 4 = 0, a circle.
    const int square = AddNote(Fach, 105, "10/15/2009", 2);
    const int circle = AddNote(Fach, 108, "12/15/2009", 3);
    const QImage image = Draw(Fach);
    const TNote& s = Note(square);
    const TNote& c = Note(circle);
    // A square's corner, 3 pixels left of and above its centre, is inked. A circle of radius 3
    // leaves that point, about 4.2 pixels out, blank.
    EXPECT_EQ(image.pixelColor(s.GraphX() - 3, s.GraphY() - 3), Color(kRot));
    EXPECT_TRUE(ColorNear(image, c.GraphX(), c.GraphY(), 3, kBlau));
    EXPECT_NE(image.pixelColor(c.GraphX() - 3, c.GraphY() - 3), Color(kBlau));
    // Different types are different series: no line joins them.
    EXPECT_FALSE(ColorNear(image, (s.GraphX() + c.GraphX()) / 2, (s.GraphY() + c.GraphY()) / 2, 2, kRot));
    EXPECT_FALSE(ColorNear(image, (s.GraphX() + c.GraphX()) / 2, (s.GraphY() + c.GraphY()) / 2, 2, kBlau));
}

TEST_F(PerformanceChartTest, AllSubjectsDrawOneSeriesPerSubjectInItsColour)
{
    // Draw(-1) draws all subjects. The series follow subjects and take the subject's colour, green
    // for Fach and blue for Deutsch, instead of the type colours.
    const int m1 = AddNote(Fach, Typ, "10/15/2009", 2);
    const int m2 = AddNote(Fach, Mitarbeit, "03/15/2010", 1);
    const int d1 = AddNote(Deutsch, Typ, "11/15/2009", 4);
    const QImage image = Draw(-1);
    ASSERT_EQ(dmNoten->LeistungsNoten.size(), 3u);
    for (int nid : {m1, m2})
        EXPECT_TRUE(ColorNear(image, Note(nid).GraphX(), Note(nid).GraphY(), 3, kGruen));
    EXPECT_TRUE(ColorNear(image, Note(d1).GraphX(), Note(d1).GraphY(), 3, kBlau));
    // Red, the colour of type Typ, must not show at m1 in the all-subjects view.
    EXPECT_FALSE(ColorNear(image, Note(m1).GraphX(), Note(m1).GraphY(), 3, kRot));
    // The subject's grades are joined across their types.
    EXPECT_TRUE(ColorNear(image, (Note(m1).GraphX() + Note(m2).GraphX()) / 2,
                          (Note(m1).GraphY() + Note(m2).GraphY()) / 2, 1, kGruen));

    // With one subject the types are the series.
    const QImage one = Draw(Fach);
    // Drawing one subject replaces LeistungsNoten. Afterwards it holds only the two Fach grades,
    // and m2 shows in blue, the colour of Mitarbeit.
    EXPECT_TRUE(ColorNear(one, Note(m1).GraphX(), Note(m1).GraphY(), 3, kRot));
    EXPECT_TRUE(ColorNear(one, Note(m2).GraphX(), Note(m2).GraphY(), 3, kBlau));
    EXPECT_EQ(dmNoten->LeistungsNoten.size(), 2u);
}

TEST_F(PerformanceChartTest, SubjectAndTypeNamesComeFromTheSelectorLists)
{
    EXPECT_EQ(dmNoten->GetFachNameByID(Fach), "Mathematik");
    EXPECT_EQ(dmNoten->GetLTypNameByID(Mitarbeit), "Mitarbeit");
    // A Mitarbeit id looked up as a subject, and the id -5, find no entry and give an empty name.
    EXPECT_EQ(dmNoten->GetFachNameByID(Mitarbeit), "");
    EXPECT_EQ(dmNoten->GetLTypNameByID(-5), "");

    AddNote(Fach, Typ, "10/15/2009", 2, 0, "SA 1");
    Draw(Fach);
    ASSERT_EQ(dmNoten->LeistungsNoten.size(), 1u);
    // The hint joins the grade's title, subject, type name, grade and date, with the date written
    // day.month.year.
    EXPECT_EQ(dmNoten->LeistungsNoten[0]->GetHint(), "SA 1, Mathematik Schularbeit: 2, 15.10.2009");
}

TEST_F(PerformanceChartTest, TotalGradesShowTheirTendency)
{
    // 0x100 adds '+' and 0x200 adds '-' to the shown value. A fractional value gets two decimals
    // with a comma, so 3.5 becomes '3,50'.
    for (auto [wert, flags] : {std::pair{2.0, 0x100}, std::pair{3.5, 0x200}, std::pair{4.0, 0}})
        AddNote(Fach, TypGesamtnote, "01/31/2010", wert, flags);
    TADOQuery& q = dmNoten->ADOquSemnoten;
    // Replaces the fourth SQL line to narrow the query to this year and year part 1.
    q.SQL[3] = "AND ng.JID=" + IntToStr(Jahr) + " AND ng.JSubID=1";
    q.Parameters.ParamByName("SID")->Value = 7;
    q.Open();
    QStringList shown;
    for (; !q.Eof(); q.Next())
        shown << q.FieldByName("EffWert")->AsString();
    // Sorting makes the check independent of the query's row order.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"2+", "3,50-", "4"}));
}

}  // namespace

namespace {

TEST_F(PerformanceChartTest, AReformedClassIsDrawnOnItsPointsScaleWithAPlusRaisingThePoints)
{
    // Flag 4096 on the class makes IsReformiert true once the class list is refreshed, and the
    // chart then uses a points scale from 0 to 15.
    Sql("UPDATE Klassen SET Flags=4096 WHERE KID=" + IntToStr(Klasse));
    dmMain->ADOKlGr.Refresh();
    ASSERT_TRUE(dmMain->IsReformiert());
    const int fifteen = AddNote(Fach, Typ, "10/15/2009", 15);
    const int twelve = AddNote(Fach, Typ, "11/15/2009", 12);
    const int plus = AddNote(Fach, Typ, "12/15/2009", 12, 0x100);
    const int three = AddNote(Fach, Typ, "03/01/2010", 3);
    for (bool invers : {false, true}) {
        SCOPED_TRACE(invers ? "reversed scale" : "plain scale");
        SkalaInvers = invers;
        const QImage image = Draw(Fach);
        // Sixteen lines, 15 points at the top, 0 at the bottom.
        const std::vector<int> lines = BlackRows(image, kXRechts, 40, kYDatum);
        ASSERT_EQ(lines.size(), 16u);
        // Points count down from the top, one line per point: 15 on lines[0], 12 on lines[3] and 3
        // on lines[12].
        EXPECT_EQ(Note(fifteen).GraphY(), lines[0]);
        EXPECT_EQ(Note(twelve).GraphY(), lines[3]);
        EXPECT_EQ(Note(three).GraphY(), lines[12]);
        const int quarter = (lines[4] - lines[3] + 2) / 4;
        // A plus sits a quarter above 12 on both scales. The sign does not flip with SkalaInvers
        // as it does on the grade scale.
        EXPECT_NEAR(Note(twelve).GraphY() - Note(plus).GraphY(), quarter, 1);
        EXPECT_TRUE(ColorNear(image, Note(three).GraphX(), Note(three).GraphY(), 3, kRot));
    }
    SkalaInvers = false;
}

TEST_F(PerformanceChartTest, OnAPrinterOrPdfTheMarkersKeepTheirSizeOnPaper)
{
    const int nid = AddNote(Fach, Typ, "10/15/2009", 2);
    // A page at 300 dots per inch; on screen a marker is 3 pixels from its
    // centre, here it is 3 x 300 / 96, 9 pixels.
    QImage image(2400, 1600, QImage::Format_RGB32);
    // 300 dots per 0.0254 metres is about 11811 dots per metre.
    const int dotsPerMetre = qRound(300 / 0.0254);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    dmNoten->DrawLeistungsuebersicht(7, Fach, Rect(0, 0, image.width(), image.height()), canvas);
    canvas.End();
    const TNote& note = Note(nid);
    int left = note.GraphX(), right = note.GraphX(), inked = 0;
    for (int y = note.GraphY() - 20; y <= note.GraphY() + 20; ++y)
        for (int x = note.GraphX() - 20; x <= note.GraphX() + 20; ++x)
            if (image.pixelColor(x, y) == Color(kRot)) {
                left = std::min(left, x);
                right = std::max(right, x);
                ++inked;
            }
    // A marker reaching 9 pixels from its centre spans about 18 pixels; up to 24 leaves room for
    // the stroke width.
    EXPECT_GE(right - left, 18);
    EXPECT_LE(right - left, 24);
    // Its strokes are as wide as a screen pixel on paper, three dots.
    EXPECT_GT(inked, 3 * (right - left));
}

}  // namespace

// A printed chart names its months in full where a name fits before the next
// month's mark, and short where it would run into the next name.
TEST_F(PerformanceChartTest, AMonthsNameKeepsToItsMonthOnTheChart)
{
    // The widths 600 and 1200 give each month different room. The branch below takes which form of
    // the name to expect from the measured room.
    for (const int w : {600, 1200}) {
        SCOPED_TRACE(w);
        const int h = 400;
        const QImage image = Draw(Fach, w, h);
        QImage scratch(w, h, QImage::Format_RGB32);
        TCanvas canvas(&scratch);
        // Size 8 is what the chart uses at height 400, so TextWidth measures the names as the
        // chart writes them.
        canvas.Font.SetSize(8);
        // This second graph over the same rect only converts dates and grades to pixels. It draws
        // into scratch, never into the image under test.
        TLeistungsGraph graph(canvas, Rect(0, 0, w, h), dmNoten->GetJahresteile(), Maxnote, false);
        const int november = graph.DateToX(EncodeDate(2009, 11, 1));
        const int dezember = graph.DateToX(EncodeDate(2009, 12, 1));
        // The rows of the month names: above the line of grade 1.
        const int bottom = graph.NoteToY(1) - 2;
        auto darkIn = [&](int x) {
            // Checks the 13 rows that end at bottom.
            for (int y = bottom - 12; y <= bottom; ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
            return false;
        };
        // Nothing of November's name stands on the column before December's mark.
        EXPECT_FALSE(darkIn(dezember - 1));
        int rightmost = november;
        for (int x = november + 1; x < dezember - 1; ++x)
            if (darkIn(x))
                rightmost = x;
        const int full = canvas.TextWidth(QStringLiteral("November"));
        // The full name is expected when the gap holds it plus 8 pixels. Otherwise the name must
        // end within the width of 'Nov' plus 6.
        if (dezember - november >= full + 8)
            EXPECT_GE(rightmost - november, full - 2) << "the full name where it fits";
        else
            EXPECT_LE(rightmost - november, canvas.TextWidth(QStringLiteral("Nov")) + 6) << "the short name";
        canvas.End();
    }
}
