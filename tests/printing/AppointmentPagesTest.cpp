// The printed appointment pages: the six variants from the print centre and
// from the calendar window, the days each page shows, and where boxes,
// tasks and the Dediv planner's entries land on the page.

#include "calendar/CalendarTest.h"
#include "calendar/uCalendar.h"
#include "calendar/uDmQuilmar.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "platform/ActnList.h"
#include "platform/ExtCtrls.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"
#include "printing/PrintCentreSteps.h"
#include "printing/RecordingPage.h"
#include "printing/uFrmPrev.h"
#include "printing/uFrmPrinter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>

namespace {

using cal::D;
using cal::H;

// Starts the calendar program on a school-year file with two simulated printers. It also sets the
// print form so pages come out the same each time: hours 8 to 16, all four margins 100, no
// horizontal or vertical offset and no teaching-week heading.
class AppointmentPagesTest : public CalendarProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The printers are simulated before the calendar starts, so print jobs are recorded and
        // not sent to a device.
        SimulatePrinters(QStringList{"Laser", kPdfPrinterName}, Dir());
        ExecOnFile(cal::SchoolYear4b());
        StartCalendar();
        Printer()->SetPrinterIndex(0);
        dmMain->SetAktJahr(501);
        p().seFirst->SetValue(8);
        p().seLast->SetValue(16);
        for (TSpinEdit* margin : {p().edLeft, p().edRight, p().edTop, p().edBottom})
            margin->SetValue(100);
        p().edHorz->SetValue(0);
        p().edVert->SetValue(0);
        p().cbUW->setChecked(false);
    }
    void TearDown() override
    {
        // Tests change StdMinTick; minTick_ holds the value from before the test, so the next test
        // sees the usual grid.
        StdMinTick = minTick_;
        if (running)
            StopProgram();
        // nullopt ends the printer simulation.
        SimulatePrinters(std::nullopt);
        CalendarProgramTest::TearDown();
    }
    static TFrmPrinter& p() { return *FrmPrinter; }

    // A failed save fails the test, but t.TID is returned all the same.
    int Store(TTermin& t)
    {
        EXPECT_EQ(dmQuilmar->SaveTermin(t), srOK);
        return t.TID;
    }
    int Single(TDateTime beginn, TDateTime ende, const QString& text)
    {
        auto t = cal::Box(beginn, ende, text);
        t->Flags = tfDescription;
        return Store(*t);
    }
    // Start and end on the same day with NoTime set; such entries land among the tasks, not in the
    // time grid.
    int Task(TDateTime day, const QString& text)
    {
        auto t = cal::Box(day, day, text);
        t->Flags = tfDescription;
        t->NoTime = true;
        return Store(*t);
    }
    // A timetable lesson of 45 minutes (H(0.75)) for class 7; its text names the lesson number,
    // and its subject defaults to 502.
    int Lesson(TDateTime beginn, int stdNr, int fach = 502)
    {
        auto t = cal::Box(beginn, beginn + H(0.75), "4b Stunde " + IntToStr(stdNr));
        t->Flags = tfDescription;
        t->Stpl = true;
        t->StdNr = stdNr;
        t->KID = 7;
        t->FID = fach;
        return Store(*t);
    }
    // A lesson-planning text attached to the appointment.
    void Plan(int TID, const QString& text)
    {
        TADOConnection& c = dmMain->ADOConn;
        // Each insert's new key is read back with MAX, which links topic to document and document
        // to the appointment through UPL.
        c.Execute("INSERT INTO Themen (Titel, FID, Stufe, Flags) VALUES ('Thema', 502, 0, 0)");
        const int thema = Count("SELECT MAX(ThID) FROM Themen");
        c.Execute(QString("INSERT INTO Dokumente (ThID, R, Inhalt, DTID, Flags) VALUES (%1, 1, '%2', 1, 0)")
                      .arg(thema)
                      .arg(text));
        const int doc = Count("SELECT MAX(DocID) FROM Dokumente");
        c.Execute(QString("INSERT INTO UPL (DocID, TID, Flags, R) VALUES (%1, %2, 0, 1)").arg(doc).arg(TID));
    }

    // The pages of a variant for a day, drawn as the renderer draws them.
    std::vector<std::unique_ptr<RecordingPage>> Pages(int variant, TDateTime date)
    {
        p().rgTermindruck->SetItemIndex(variant);
        p().SetPrintDate(date);
        // The page is landscape when the second orientation item is chosen; each drawn page is
        // recorded for the checks.
        return DrawnPages(p().rgOrientation->ItemIndex() == 1, 10,
                          [this](TCanvas& canvas, TRect& rect, bool& more, int page) {
                              p().DrawTerminPage(canvas, rect, more, page);
                          });
    }
    // The day headings of a page.
    static QStringList Days(const RecordingPage& page)
    {
        // A day heading is told by its ", " and its ending ".09", as in "Mittwoch, 04.11.09";
        // every date in these tests is in 2009.
        QStringList days;
        for (const QString& t : page.Texts())
            if (t.contains(", ") && t.endsWith(".09"))
                days << t;
        return days;
    }
    // The outlined box whose text begins with text; fails when there is none.
    static QRectF BoxOf(const RecordingPage& page, const QString& text)
    {
        const RecordingPage::Text* t = page.Find(text);
        EXPECT_NE(t, nullptr) << text.toStdString();
        if (!t)
            return {};
        // The smallest frame containing the text's anchor, so the entry's own box is found and not
        // the column or body frame around it.
        QRectF best;
        for (const QRectF& r : page.Frames())
            if (r.contains(t->at) && (best.isNull() || r.width() * r.height() < best.width() * best.height()))
                best = r;
        return best;
    }
    static double Mm(double px) { return RecordingPage::Mm(px); }

    int minTick_ = StdMinTick;
};

TEST_F(AppointmentPagesTest, EachVariantPrintsAndPreviewsWithItsOrientationAndPages)
{
    // One appointment on Monday, 2 November, so every variant has something to print.
    Single(D(2009, 11, 2) + H(9), D(2009, 11, 2) + H(10), "Konferenz");
    struct Case {
        int variant;
        TPrinterOrientation orientation;
        int pages;
    };
    // The full week needs three pages, two days on each, as the next test shows.
    const Case cases[] = {{tvTag, poPortrait, 1},      {tvZweiTage, poLandscape, 1},
                          {tvWoche, poLandscape, 3},   {tvWocheKomprimiert, poLandscape, 1},
                          {tvTimerTag, poPortrait, 1}, {tvTimerWoche, poLandscape, 1}};
    for (const Case& c : cases) {
        p().rgTermindruck->SetItemIndex(c.variant);
        p().SetPrintDate(D(2009, 11, 2));
        p().btnTPrint->click();
        ASSERT_FALSE(SimulatedJobs().empty());
        const TPrintJob& job = SimulatedJobs().back();
        EXPECT_EQ(job.Title, "Quilmar Termine");
        EXPECT_EQ(job.Orientation, c.orientation) << c.variant;
        EXPECT_EQ(job.Pages, c.pages) << c.variant;
    }
    // One job for each print click.
    ASSERT_EQ(SimulatedJobs().size(), std::size(cases));

    // The preview shows the same pages; its "Drucken" prints them.
    p().rgTermindruck->SetItemIndex(tvWoche);
    int shown = 0;
    // The handler runs when the preview form opens, then prints from it, which adds one more job.
    dialogs->OnForm("FrmPrev", [&](TForm& f) {
        auto& prev = static_cast<TFrmPrev&>(f);
        EXPECT_EQ(prev.Orientation(), kPreviewLandscape);
        shown = prev.PageCount();
        prev.btnPrint->click();
    });
    p().btnTPrev->click();
    EXPECT_EQ(shown, 3);
    ASSERT_EQ(SimulatedJobs().size(), std::size(cases) + 1);
    EXPECT_EQ(SimulatedJobs().back().Pages, 3);
}

TEST_F(AppointmentPagesTest, EachPageShowsTheDaysOfItsVariantUnderTheWeeksTitle)
{
    struct Case {
        int variant;
        TDateTime date;
        std::vector<QStringList> pages;
    };
    // Two-day pages pair the days: Sunday, 1 November shows Saturday and Sunday; Tuesday shows
    // Monday and Tuesday; Saturday shows Friday and Saturday.
    const Case cases[] = {
        {tvTag, D(2009, 11, 4), {{"Mittwoch, 04.11.09"}}},
        {tvZweiTage, D(2009, 11, 1), {{"Samstag, 31.10.09", "Sonntag, 01.11.09"}}},
        {tvZweiTage, D(2009, 11, 2), {{"Montag, 02.11.09", "Dienstag, 03.11.09"}}},
        {tvZweiTage, D(2009, 11, 3), {{"Montag, 02.11.09", "Dienstag, 03.11.09"}}},
        {tvZweiTage, D(2009, 11, 7), {{"Freitag, 06.11.09", "Samstag, 07.11.09"}}},
        {tvWoche,
         D(2009, 11, 5),
         {{"Montag, 02.11.09", "Dienstag, 03.11.09"},
          {"Mittwoch, 04.11.09", "Donnerstag, 05.11.09"},
          {"Freitag, 06.11.09", "Samstag, 07.11.09"}}},
    };
    for (const Case& c : cases) {
        const auto pages = Pages(c.variant, c.date);
        ASSERT_EQ(pages.size(), c.pages.size()) << c.variant;
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(Days(*pages[i]), c.pages[i]) << c.variant << " " << DateToStr(c.date).toStdString();
            // The week's title may be week 44 or 45, because 31 October and 1 November lie in week
            // 44.
            EXPECT_TRUE(pages[i]->Find("45. Kalenderwoche") || pages[i]->Find("44. Kalenderwoche"));
        }
    }
    // With the teaching week on, "9. Unterrichtswoche" replaces the calendar week in the heading.
    p().cbUW->setChecked(true);
    p().seUW->SetValue(9);
    const auto pages = Pages(tvTag, D(2009, 11, 4));
    EXPECT_TRUE(pages[0]->Find("9. Unterrichtswoche"));
    EXPECT_FALSE(pages[0]->Find("45. Kalenderwoche"));
    EXPECT_TRUE(pages[0]->Find("Quilmar"));
    EXPECT_TRUE(pages[0]->Find("Termine"));
    EXPECT_TRUE(pages[0]->Find("01.11.09 12:00")) << "the time of printing in the footer";
}

TEST_F(AppointmentPagesTest, TheCompressedWeekHasAColumnPerDayWithoutTasks)
{
    Task(D(2009, 11, 3), "Hefte einsammeln");
    Single(D(2009, 11, 3) + H(9), D(2009, 11, 3) + H(10), "Konferenz");
    // Index 0, 1 and 2 give 5, 6 and 7 day columns, always starting on Monday.
    for (int weekdays : {0, 1, 2}) {
        p().cbWCnt->setCurrentIndex(weekdays);
        const auto pages = Pages(tvWocheKomprimiert, D(2009, 11, 4));
        ASSERT_EQ(pages.size(), 1u);
        const QStringList days = Days(*pages[0]);
        ASSERT_EQ(days.size(), 5 + weekdays);
        EXPECT_EQ(days.front(), "Montag, 02.11.09");
        // The compressed week leaves out tasks entirely, heading included, but still shows the
        // timed entry with its times.
        EXPECT_FALSE(pages[0]->Find("Aufgaben"));
        EXPECT_FALSE(pages[0]->Find("Hefte"));
        EXPECT_TRUE(pages[0]->Find("09:00-10:00:"));
    }
}

TEST_F(AppointmentPagesTest, TasksStandInTheRightThirdOneBelowTheOther)
{
    const TDateTime day = D(2009, 11, 4);
    Task(day, "Hefte");
    Task(day, "Elternbrief");
    Single(day + H(9), day + H(10), "Konferenz");
    const auto pages = Pages(tvTag, day);
    const RecordingPage& page = *pages[0];
    const auto* heading = page.Find("Aufgaben");
    const auto* first = page.Find("Hefte");
    const auto* second = page.Find("Elternbrief");
    ASSERT_TRUE(heading && first && second);
    const QRectF box = BoxOf(page, "09:00-10:00:");
    EXPECT_GT(first->at.x(), box.right());
    EXPECT_EQ(first->at.x(), second->at.x());
    EXPECT_GT(second->at.y(), first->at.y());
    EXPECT_NEAR(first->at.x(), heading->at.x(), 1);
    // The tasks' third begins two thirds across the column.
    const double columnRight = page.Width() - RecordingPage::Px(10 + 1);
    EXPECT_GT(first->at.x(), RecordingPage::Px(10) + (columnRight - RecordingPage::Px(10)) * 0.6);
}

TEST_F(AppointmentPagesTest, ASecondBoxAtTheSameTimeLiesThreeMillimetresToTheRightBehindAWhiteGap)
{
    const TDateTime day = D(2009, 11, 4);
    Single(day + H(9), day + H(10), "Erster");
    Single(day + H(9), day + H(10), "Zweiter");
    // One that starts as the others end is not beside them.
    Single(day + H(10), day + H(11), "Danach");
    Plan(Lesson(day + H(12), 5), "Bruchrechnen");
    const auto pages = Pages(tvTag, day);
    const RecordingPage& page = *pages[0];
    const QRectF first = BoxOf(page, "09:00-10:00:"), after = BoxOf(page, "10:00-11:00:");
    QRectF second;
    for (const QRectF& r : page.Frames())
        if (r.top() == first.top() && r.left() > first.left())
            second = r;
    ASSERT_FALSE(second.isNull());
    EXPECT_NEAR(Mm(second.left() - first.left()), 3, 0.1);
    EXPECT_EQ(second.right(), first.right());
    EXPECT_EQ(after.left(), first.left());
    EXPECT_NEAR(after.top(), first.bottom(), 2);
    // The white gap lies just left of the second box, over the first.
    bool gap = false;
    // The gap is a white fill without a pen. Its left edge lies between the two boxes' left edges,
    // it reaches to within 5 px of the second box, and it starts on the same row.
    for (const RecordingPage::Box& b : page.boxes)
        if (b.fill == Qt::white && !b.pen.isValid() && b.rect.left() < second.left() && b.rect.left() > first.left() &&
            b.rect.right() > second.left() - 5 && b.rect.top() == first.top())
            gap = true;
    EXPECT_TRUE(gap);
    // A lesson shows its planning text below its own.
    const auto* lesson = page.Find("12:00-12:45:");
    const auto* plan = page.Find("Bruchrechnen");
    ASSERT_TRUE(lesson && plan);
    EXPECT_GT(plan->at.y(), lesson->at.y());
}

TEST_F(AppointmentPagesTest, BoxesOutsideThePrintedHoursEndAtTheBodysBottomWithAMarkAndLeaveTheFooterAlone)
{
    const TDateTime day = D(2009, 11, 4);
    // With hours 8 to 16 printed: 6–7 lies wholly before the grid, 7–9 starts before it, and
    // 16–23:30 and later entries run past it.
    Single(day + H(6), day + H(7), "Vorher");
    Single(day + H(7), day + H(9), "Früh");
    Single(day + H(16), day + H(23.5), "Abends");
    Single(day + H(17), day + H(23), "Spät");
    Single(day + H(20), day + H(23), "Nachts");
    Single(day + H(9), day + H(9.25), "Kurz");
    for (int variant : {tvTag, tvWocheKomprimiert}) {
        const auto pages = Pages(variant, day);
        const RecordingPage& page = *pages[0];
        EXPECT_FALSE(page.Find("06:00-07:00:")) << variant << ": wholly before the grid";
        // Before the first hour a box starts at the top of the grid, below
        // the heading's line.
        const QRectF early = BoxOf(page, "07:00-09:00:");
        // The lowest horizontal line at or above the early box's top: the heading's underline.
        double headingLine = 0;
        for (const QLineF& l : page.lines)
            if (l.y1() == l.y2() && l.y1() < early.top() + 1 && l.y1() > headingLine)
                headingLine = l.y1();
        EXPECT_NEAR(early.top(), headingLine, 1) << variant;

        // The body is the largest black frame; the footer lies below it.
        QRectF body;
        for (const QRectF& r : page.Frames())
            if (r.width() * r.height() > body.width() * body.height())
                body = r;
        const auto* footer = page.Find("01.11.09 12:00");
        ASSERT_TRUE(footer) << variant;
        ASSERT_GT(footer->at.y(), body.bottom()) << variant;
        // After the last hour nothing is counted: the late box lies at the
        // left and ends at the body's bottom; nothing drawn in the body,
        // white fills included, reaches below it.
        const QRectF evening = BoxOf(page, "16:00-23:30:");
        EXPECT_EQ(evening.left(), early.left()) << variant;
        EXPECT_LE(evening.bottom(), body.bottom()) << variant;
        EXPECT_GT(evening.bottom(), body.bottom() - RecordingPage::Px(2)) << variant << ": cut at the bottom";
        // Every box below the body's top, white fills included, must end inside the body, so none
        // covers the footer.
        for (const RecordingPage::Box& b : page.boxes)
            if (b.rect.top() > body.top()) {
                EXPECT_LE(b.rect.bottom(), body.bottom()) << variant << ": " << b.rect.top() << "-" << b.rect.bottom();
            }
        for (const char* text : {"17:00-23:00:", "20:00-23:00:"})
            EXPECT_FALSE(page.Find(text)) << variant << ": no room below the last hour for " << text;
        // A mark at the column's foot says that the day goes on.
        const auto* mark = page.Find("▼");
        ASSERT_TRUE(mark) << variant;
        EXPECT_LT(mark->at.y(), body.bottom()) << variant;
        EXPECT_GT(mark->at.y(), evening.top()) << variant;
        EXPECT_LE(mark->at.x(), evening.right()) << variant;
        EXPECT_GT(mark->at.x(), evening.center().x()) << variant;
        EXPECT_TRUE(page.Find("09:00-09:15:")) << variant;
    }
    // A day that ends within the printed hours has no mark.
    EXPECT_FALSE(Pages(tvTag, day + 1)[0]->Find("▼"));

    // On a grid of whole hours a quarter of an hour starts and ends on the
    // same row: it is not drawn.
    StdMinTick = 8;
    const auto hours = Pages(tvTag, day);
    EXPECT_FALSE(hours[0]->Find("09:00-09:15:"));
    EXPECT_TRUE(hours[0]->Find("07:00-09:00:"));
}

TEST_F(AppointmentPagesTest, TheDedivDayPutsLessonsTimesAndTasksWhereThePlannerHasThem)
{
    const TDateTime day = D(2009, 11, 4);
    // The teaching week 9 appears at the top, about 25 mm down.
    p().seUW->SetValue(9);
    Plan(Lesson(day + H(9), 3), "Bruchrechnen");
    Lesson(day + H(14), 10, 503);
    Lesson(day + H(15), 12);
    for (int i = 1; i <= 12; ++i)
        Task(day, "Aufgabe " + IntToStr(i));
    auto pages = Pages(tvTimerTag, day);
    ASSERT_EQ(pages.size(), 1u);
    const RecordingPage& page = *pages[0];
    auto at = [&](const QString& text) {
        const auto* t = page.Find(text);
        EXPECT_TRUE(t) << text.toStdString();
        return t ? QPointF(Mm(t->at.x()), Mm(t->at.y())) : QPointF();
    };
    EXPECT_NEAR(at("9").y(), 25, 1.5);
    // Lesson 3 at 43 + 2 x 18 mm, its subject 8.5 mm lower, its plan beside.
    EXPECT_NEAR(at("4b").x(), 28.5, 0.1);
    EXPECT_NEAR(at("MAT").y() - at("4b").y(), 8.5, 0.1);
    EXPECT_NEAR(at("Bruchrechnen").x(), 38, 0.1);
    // By the formula above, lesson 3's top is 43 + 36 = 79 mm, so its subject lies below 79 and
    // its class label within 3 mm of it.
    EXPECT_GT(at("MAT").y(), 79);
    EXPECT_LT(at("MAT").y() - 8.5, 79 + 3);
    // Lesson 10 at the bottom right; 12 has no place.
    EXPECT_NEAR(at("DEU").x(), 92, 0.1);
    EXPECT_GT(at("DEU").y(), 187 + 8.5);
    // Lesson 12 has no row, so only two "4b" labels appear: lessons 3 and 10.
    EXPECT_EQ(page.Texts().filter("4b").size(), 2);
    // Ten tasks, then the note that there are more.
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(at("Aufgabe " + IntToStr(i)).y() - 103 - 6 * (i - 1), 2, 2) << i;
    EXPECT_FALSE(page.Find("Aufgabe 11"));
    EXPECT_NEAR(at("Weitere Termine/Aufgaben!!").y(), at("!!").y(), 0.01);
    EXPECT_NEAR(at("!!").x(), 83, 0.1);
    EXPECT_NEAR(at("Weitere Termine/Aufgaben!!").y() - 103 - 60, 2, 2);

    // Thirteen timed entries: ten in the times, three after the tasks.
    dmMain->ADOConn.Execute("DELETE FROM Termine WHERE NoTime<>0");
    Task(day, "Hefte");
    for (int i = 0; i < 13; ++i)
        Single(day + H(6 + i * 0.5), day + H(6.25 + i * 0.5), "Termin " + IntToStr(i + 1));
    pages = Pages(tvTimerTag, day);
    const RecordingPage& second = *pages[0];
    auto y = [&](const QString& text) {
        const auto* t = second.Find(text);
        EXPECT_TRUE(t) << text.toStdString();
        return t ? Mm(t->at.y()) : 0.0;
    };
    EXPECT_NEAR(y("Termin 1") - 37, 2, 2);
    // Ten entries fill the time rows, 6 mm apart from 37 mm, so the tenth is at 37 + 54.
    EXPECT_NEAR(y("Termin 10") - 37 - 54, 2, 2);
    EXPECT_NEAR(y("Hefte") - 103, 2, 2);
    for (int i = 11; i <= 13; ++i)
        EXPECT_NEAR(y("Termin " + IntToStr(i)) - 103 - 6 * (i - 10), 2, 2) << i;
    // Entry 11 starts at 6 + 10 × 0.5 = 11:00 and keeps that time in the task list, in the row
    // after "Hefte".
    EXPECT_NEAR(y("11:00") - 103 - 6, 2, 2) << "a moved entry keeps its time";
}

TEST_F(AppointmentPagesTest, TheDedivWeekShowsTheWeekAndItsDaysAt22MillimetresAnHour)
{
    // A year part for year 501, from September 2009 to January 2010, which the header shows as
    // "1." and "2009/10".
    ASSERT_NO_THROW(dmMain->ADOConn.Execute(
        "INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (501, 1, #09/01/2009#, #01/31/2010#, 1)"));
    p().seUW->SetValue(9);
    p().edVert->SetValue(50);  // across, as the form lies turned
    Single(D(2009, 11, 4) + H(9), D(2009, 11, 4) + H(10), "Konferenz");
    Task(D(2009, 11, 4), "Hefte");
    const auto pages = Pages(tvTimerWoche, D(2009, 11, 4));
    ASSERT_EQ(pages.size(), 1u);
    const RecordingPage& page = *pages[0];
    // The page lies long side across.
    EXPECT_EQ(page.Width(), RecordingPage::kLong);
    for (const char* text : {"9.", "1.", "2009/10", "02.11", "03.11", "04.11", "05.11", "06.11", "07.11"})
        EXPECT_TRUE(page.Find(text)) << text;
    // Saturday 07.11 is printed twice: once in the header and once over its column.
    EXPECT_EQ(page.Texts().filter("07.11").size(), 2) << "Saturday in the header and over its column";
    EXPECT_NEAR(Mm(page.Find("02.11")->at.x()), 247 + 5, 0.1);
    EXPECT_FALSE(page.Find("Hefte")) << "no tasks";
    // Wednesday is the third column, 9:00 one hour below the first at 8:00.
    const QRectF box = BoxOf(page, "09:00-10:00:");
    // Columns are 41.92 mm wide after 5 + 26 mm, so Wednesday, the third, starts at 5 + 26 + 2 ×
    // 41.92 = 114.84 mm; its top is 30 mm plus one 22 mm hour below 8:00.
    EXPECT_NEAR(Mm(box.left()), 5 + 26 + 2 * 41.92, 0.1);
    EXPECT_NEAR(Mm(box.width()), 41.92, 0.2);
    EXPECT_NEAR(Mm(box.top()), 30 + 22, 0.1);
    EXPECT_NEAR(Mm(box.height()), 22, 0.2);
}

TEST_F(AppointmentPagesTest, TheCalendarWindowsDruckenOpensThePrintCentreOnTheActiveDay)
{
    FrmMain->findChild<QAction*>("mnTermin")->trigger();
    // Lets the menu action run so that the calendar window exists.
    ProcessPendingMessages();
    ASSERT_NE(FrmCalendar, nullptr);
    FrmCalendar->SetAktDatum(D(2009, 11, 5));
    ASSERT_TRUE(FrmCalendar->acPrint->Enabled());
    bool shown = false;
    // The print centre must open on the appointments page with the calendar's active day; printing
    // there and then cancelling leaves exactly one job.
    dialogs->OnForm("FrmPrinter", [&](TForm& f) {
        auto& printer = static_cast<TFrmPrinter&>(f);
        shown = true;
        EXPECT_EQ(printer.pcPrint->ActivePage(), printer.tsTermine);
        EXPECT_EQ(printer.GetPrintDate(), D(2009, 11, 5));
        printer.btnTPrint->click();
        printer.btnCancel->click();
    });
    FrmCalendar->acPrint->Execute();
    EXPECT_TRUE(shown);
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs()[0].Title, "Quilmar Termine");
}

}  // namespace
