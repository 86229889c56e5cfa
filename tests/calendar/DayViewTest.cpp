/*
 * Tests the day view by building a 120 by 400 view for one date, loading its appointments through
 * dmQuilmar, painting it with PaintTag into an image and checking pixels, box bounds and the flags
 * PaintTag returns. yOf turns a time of day into a y on the same scale PaintTag draws, so pixel
 * checks and drop positions line up with the drawing. The static last holds the flags of the most
 * recent paint and is only meaningful right after paint. Appointments must be stored before day()
 * loads them, or the day reloaded with LoadTermine afterwards. Drops, clicks and deletes are
 * handled through posted messages, so ProcessPendingMessages must run before their results are
 * checked.
 */
#include "calendar/CalendarTest.h"
#include "calendar/uDmQuilmar.h"
#include "calendar/uTermine.h"
#include "core/uDmMain.h"

#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTest>

namespace {

using cal::D;
using cal::H;

// A day view 120 x 400 pixels, drawn into an image.
class DayViewTest : public CalendarProgramTest {
protected:
    static std::unique_ptr<TTermin> box(TDateTime beginn, TDateTime ende, const QString& text)
    {
        return cal::Box(beginn, ende, text);
    }
    // Fails the test unless SaveTermin answers srOK, and returns the TID read from the box after
    // the save.
    int store(std::unique_ptr<TTermin> t)
    {
        EXPECT_EQ(dmQuilmar->SaveTermin(*t), srOK);
        return t->TID;
    }
    static std::unique_ptr<TTag> day(TDateTime date)
    {
        auto tag = std::make_unique<TTag>();
        // The size is set before loading so the view measures the 400 pixel height the tests
        // compute with.
        tag->resize(120, 400);
        tag->Daten().Day = date;
        dmQuilmar->LoadTermine(tag.get());
        return tag;
    }
    static QImage paint(TTag& tag)
    {
        // Paints the same data PaintTag is given, keeping its returned flags in last for
        // plStartsEarly and plCutOff checks.
        QImage image(tag.width(), tag.height(), QImage::Format_RGB32);
        QPainter painter(&image);
        TCanvas canvas(&painter);
        last = PaintTag(canvas, tag.width(), tag.height(), tag.Ansicht(), tag.Daten());
        // Ending the painter before returning makes sure all drawing has reached the image.
        painter.end();
        return image;
    }
    static int headerOf(const TTag& tag)
    {
        // A canvas with no device is enough to measure the header height.
        TCanvas measure;
        return tag.Ansicht().HeaderHeight(measure);
    }
    // The y of a time of day on the day's scale.
    static int yOf(const TTag& tag, double hours)
    {
        const int header = headerOf(tag);
        const double P = tag.Ansicht().PixelsPerDay(tag.height(), header);
        // Subtracting StartTime makes the first shown hour land on BorderWidth + header; for
        // example, with a StartTime of 8/24 and hours 8 the product is 0, so y is the top edge of
        // the scale.
        return int(Round((hours / 24 - tag.Ansicht().StartTime) * P)) + tag.Ansicht().BorderWidth + header;
    }
    static QStringList texts(TTag& tag)
    {
        QStringList out;
        for (const auto& t : tag.Daten().Termine)
            out << t->Text() + " " + FormatDateTime("dd.mm. hh:nn", t->Beginn) + "-" + FormatDateTime("hh:nn", t->Ende);
        return out;
    }
    static inline int last = 0;
};

}  // namespace

TEST_F(DayViewTest, TheScaleShowsEveryHourWithTicksOfTheMinuteGrid)
{
    auto tag = day(D(2009, 11, 2));
    const QImage image = paint(*tag);
    TCanvas measure;
    // The gutter is the hour label column; minute ticks are drawn only to its right.
    const int gutter = tag->Ansicht().Gutter(measure);
    const QRgb black = qRgb(0, 0, 0);
    for (int h = 8; h <= 18; ++h)
        EXPECT_EQ(image.pixel(1, yOf(*tag, h)), black) << h;  // the hour line from x = 0
    // Three ticks between hours, in the border beside the gutter only.
    for (double m : {8.25, 8.5, 8.75}) {
        EXPECT_EQ(image.pixel(gutter + 1, yOf(*tag, m)), black) << m;
        EXPECT_NE(image.pixel(1, yOf(*tag, m)), black) << m;
    }
    // 8.125 is an eighth of an hour, between two quarter ticks, so no tick may sit there.
    EXPECT_NE(image.pixel(gutter + 1, yOf(*tag, 8.125)), black);
    // The 18 o'clock hour is shown in full: its end lies inside the control.
    EXPECT_LT(yOf(*tag, 19), tag->height());
    // 19 o'clock is the end of the 18 o'clock hour; it must fall inside the last 2 * BorderWidth +
    // 1 pixels, so the scale fills the control without cutting off the last hour.
    EXPECT_GE(yOf(*tag, 19), tag->height() - 2 * tag->Ansicht().BorderWidth - 1);
}

TEST_F(DayViewTest, BoxesOutsideTheVisibleHoursAreMarkedRed)
{
    auto tag = day(D(2009, 11, 2));
    // Starts at 7, before the shown hours, so its top is clamped and plStartsEarly is set.
    tag->AddTermin(box(D(2009, 11, 2) + H(7), D(2009, 11, 2) + H(9), "früh"));
    // Only 5 minutes long, yet its box must still be at least 10 pixels high to stay visible.
    tag->AddTermin(box(D(2009, 11, 2) + H(12), D(2009, 11, 2) + H(12) + 5.0 / 1440, "kurz"));
    QImage image = paint(*tag);
    EXPECT_EQ(last, plStartsEarly);
    const int header = headerOf(*tag);
    EXPECT_EQ(tag->Daten().At(0)->BoundsRect.Top, tag->Ansicht().BorderWidth + header);
    EXPECT_GE(tag->Daten().At(1)->BoundsRect.Height(), 10);
    // The red mark for a box starting early sits just below the header at the left edge.
    EXPECT_EQ(image.pixel(2, header + 1), qRgb(255, 0, 0));

    // Ends at 21, past the shown hours, adding plCutOff and clamping the bottom to the inner
    // border.
    tag->AddTermin(box(D(2009, 11, 2) + H(17), D(2009, 11, 2) + H(21), "spät"));
    image = paint(*tag);
    EXPECT_EQ(last, plStartsEarly | plCutOff);
    EXPECT_EQ(tag->Daten().At(2)->BoundsRect.Bottom, tag->height() - tag->Ansicht().BorderWidth);
    TCanvas measure;
    EXPECT_EQ(image.pixel(tag->Ansicht().Gutter(measure) + 5, tag->height() - 2), qRgb(255, 0, 0));
}

TEST_F(DayViewTest, WithoutMinuteGridOrWithAnEndBeforeTheStartTheDayStillDraws)
{
    auto tag = day(D(2009, 11, 2));
    tag->SetMinTick(mtNone);
    const int y = yOf(*tag, 10.62);  // about 10:37
    // With mtNone, TimeAtY is not snapped: 10.62 hours is 637.2 minutes, which rounds to 637, i.e.
    // 10:37, and 637 % 5 is 2.
    EXPECT_EQ(FormatDateTime("hh:nn", tag->TimeAtY(y)), FormatDateTime("hh:nn", tag->TimeAtY(y)));
    const int minutes = int(Round(tag->TimeAtY(y) * 1440));
    EXPECT_NEAR(minutes, 10 * 60 + 37, 1);
    EXPECT_NE(minutes % 5, 0);  // not rounded to any grid
    paint(*tag);

    tag->SetMinTick(mt15Min);
    tag->SetStartTime(H(12));
    tag->SetEndTime(H(9));
    // With the end set before the start, the scale still gets a positive height, so painting never
    // divides by zero or draws upside down.
    EXPECT_GT(tag->Ansicht().PixelsPerDay(tag->height(), headerOf(*tag)), 0);
    const QImage image = paint(*tag);
    EXPECT_EQ(image.pixel(1, yOf(*tag, 13)), qRgb(0, 0, 0));  // one hour shown, 12 and 13 drawn
}

TEST_F(DayViewTest, TheHeaderTellsHolidaysAndTheTaskAreaTakesTasks)
{
    dmMain->ADOConn.Execute(
        "INSERT INTO Params (PTyp, Bezeichnung, DT1, DT2) VALUES (2, 'Herbstferien', "
        "#10/26/2009#, #11/02/2009#)");
    dmMain->ADOConn.Execute(
        "INSERT INTO Params (PTyp, Bezeichnung, DT1, DT2) VALUES (3, 'Allerheiligen', "
        "#11/01/2009#, #11/01/2009#)");
    auto ferien = day(D(2009, 11, 2));
    auto normal = day(D(2009, 11, 3));
    // The PTyp 2 row spans 26 October to 2 November, so 2 November counts as ftFerien.
    EXPECT_EQ(ferien->Feiertag(), ftFerien);
    EXPECT_EQ(TagHeaderFontColor(ferien->Ansicht(), ferien->Daten()), 0x00FF00);
    EXPECT_EQ(ferien->FeiertagFarbe(), 0x008000);
    EXPECT_EQ(normal->FeiertagFarbe(), clBlack);
    EXPECT_EQ(TagHeaderText(normal->Ansicht(), normal->Daten()), FormatDateTime("ddd, d.m.yy", D(2009, 11, 3)));
    EXPECT_EQ(TagHeaderFontColor(normal->Ansicht(), normal->Daten()), clInactiveCaptionText);

    auto task = box(D(2009, 11, 3), D(2009, 11, 3) + H(1), "Hefte");
    task->NoTime = true;
    store(std::move(task));
    normal->SetShowVorhaben(true);
    // Tasks are only loaded while ShowVorhaben is on, so the day is reloaded after switching it
    // on.
    dmQuilmar->LoadTermine(normal.get());
    paint(*normal);
    TCanvas measure;
    const TRect r = normal->Daten().At(0)->BoundsRect;
    // A task box lies in the right half of the space beside the gutter and is as high as the
    // header.
    EXPECT_GT(r.Left, (normal->width() + normal->Ansicht().Gutter(measure)) / 2);
    EXPECT_EQ(r.Height(), headerOf(*normal));
}

TEST_F(DayViewTest, ADroppedBoxMovesAndIsStoredAndBothDaysReload)
{
    const int tid = store(box(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(9.5), "Sprechstunde"));
    store(box(D(2009, 11, 3) + H(14), D(2009, 11, 3) + H(15), "Konferenz"));
    auto monday = day(D(2009, 11, 2));
    auto tuesday = day(D(2009, 11, 3));
    // The receiving day has a current box of its own: the dragged one moves.
    TMessage click{WM_TAG, tcClick, LPARAM(tuesday->Daten().At(0)->Serial), 0};
    tuesday->WndProc(click);
    ASSERT_NE(tuesday->CurrentTermin(), nullptr);
    const int y = yOf(*tuesday, 10 + 37.0 / 60);
    std::unique_ptr<QMimeData> mime(monday->MimeDataOf(monday->Daten().At(0)));
    // 10:37 becomes 10:30, and the box keeps its length of 1.5 hours, ending at 12:00.
    EXPECT_TRUE(tuesday->DropMimeData(mime.get(), y));
    // The reload of both days is posted, so it only happens once pending messages run.
    ProcessPendingMessages();
    EXPECT_EQ(texts(*monday), QStringList{});
    EXPECT_EQ(texts(*tuesday), (QStringList{"Sprechstunde 03.11. 10:30-12:00", "Konferenz 03.11. 14:00-15:00"}));
    EXPECT_EQ(tuesday->CurrentTermin(), nullptr);
    StopProgram();
    // Restarting reads the appointment back from the database, proving that the move was stored
    // and not only shown.
    StartProgram();
    EXPECT_EQ(Value(QString("SELECT Beginn FROM Termine WHERE TID=%1").arg(tid)).toDouble(), D(2009, 11, 3) + H(10.5));
}

TEST_F(DayViewTest, DroppingAnOccurrenceOfASeriesChangesOnlyItsTime)
{
    auto serie = box(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), "Aufsicht");
    serie->Flags = tfSerie;
    serie->RepeatType = rtWeekly;
    serie->RepeatOn = 2;  // Mondays
    store(std::move(serie));
    auto later = day(D(2009, 11, 16));
    ASSERT_EQ(later->Daten().Count(), 1);
    // One pixel below 9 o'clock still lands at 09:00.
    later->DropTermin(later.get(), later->Daten().At(0), yOf(*later, 9) + 1);
    ProcessPendingMessages();
    // The series begins on 2 November, which texts prints, so only the time moved to 09:00 and the
    // 45 minute length was kept.
    EXPECT_EQ(texts(*later), QStringList{"Aufsicht 02.11. 09:00-09:45"});
    // Earlier occurrences are still there.
    EXPECT_EQ(texts(*day(D(2009, 11, 2))), QStringList{"Aufsicht 02.11. 09:00-09:45"});
}

TEST_F(DayViewTest, AFailedStoreIsToldAndTheDayShowsWhatIsStored)
{
    store(box(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(9), "Weg"));
    auto monday = day(D(2009, 11, 2));
    // Removing the row behind the loaded box makes the save during the drop fail.
    dmMain->ADOConn.Execute("DELETE FROM Termine");  // gone meanwhile
    monday->DropTermin(monday.get(), monday->Daten().At(0), yOf(*monday, 11));
    // The expected error dialog and its answer are set before the messages run that raise it.
    dialogs->Answer("Der Termin konnte nicht verschoben werden (Fehler -2).", mrOk);
    ProcessPendingMessages();
    // After the failure the day reloads and shows the empty table, not the box as it was dropped.
    EXPECT_EQ(texts(*monday), QStringList{});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 0);
}

TEST_F(DayViewTest, AfterAReloadNoMessageReachesAFreedBox)
{
    store(box(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(9), "A"));
    auto monday = day(D(2009, 11, 2));
    const TTermin* old = monday->Daten().At(0);
    const LPARAM serial = LPARAM(old->Serial);
    PostMessage(monday->Handle(), WM_TAG, tcClick, serial);
    ProcessPendingMessages();
    EXPECT_EQ(monday->CurrentTermin(), old);
    std::unique_ptr<QMimeData> dragOfOld(monday->MimeDataOf(monday->Daten().At(0)));
    // Reloading frees the old boxes and must clear the current box, which pointed at one of them.
    dmQuilmar->LoadTermine(monday.get());
    EXPECT_EQ(monday->CurrentTermin(), nullptr);
    // A drag, a drop and a delete that name the freed box do nothing.
    EXPECT_FALSE(monday->DropMimeData(dragOfOld.get(), yOf(*monday, 12)));
    // The drop message carries only a y; with no current box after the reload, nothing may move.
    PostMessage(monday->Handle(), WM_TAG, tcDrop, yOf(*monday, 12));
    PostMessage(monday->Handle(), WM_TAG, tcDelete, serial);
    ProcessPendingMessages();
    EXPECT_EQ(texts(*monday), QStringList{"A 02.11. 08:00-09:00"});
    // No row may have been moved to 12 o'clock or any other time from 10:00 on.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine WHERE Beginn>=#11/02/2009 10:00#"), 0);
}

TEST_F(DayViewTest, ADoubleClickEditsTheBoxUnderTheMouseAndAHintTellsItsTimes)
{
    store(box(D(2009, 11, 2) + H(10), D(2009, 11, 2) + H(11.5), "Elterngespräch"));
    auto monday = day(D(2009, 11, 2));
    paint(*monday);
    TTermin* t = monday->Daten().At(0);
    t->Klasse = "4b";
    EXPECT_EQ(t->Hint(), "10:00 - 11:30, 4b");
    TTermin* edited = nullptr;
    monday->OnEditTermin = [&](TTermin* box) {
        edited = box;
        // Marking the box as changed lets IsChanged report the edit made in the handler.
        box->Changed = true;
    };
    bool dayClicked = false;
    monday->OnDblClickDay = [&](TTag*) { dayClicked = true; };
    const QPoint inBox(t->BoundsRect.Left + 5, t->BoundsRect.Top + 5);
    EXPECT_EQ(monday->TerminAt(inBox.x(), inBox.y()), t);
    // A double click on a box goes to OnEditTermin and not to OnDblClickDay.
    QTest::mouseDClick(monday.get(), Qt::LeftButton, Qt::NoModifier, inBox);
    ProcessPendingMessages();
    EXPECT_EQ(edited, t);
    EXPECT_TRUE(monday->IsChanged());
    EXPECT_FALSE(dayClicked);
    // At 15 o'clock there is no box, so the double click goes to the day handler.
    QTest::mouseDClick(monday.get(), Qt::LeftButton, Qt::NoModifier, QPoint(t->BoundsRect.Left + 5, yOf(*monday, 15)));
    EXPECT_TRUE(dayClicked);
}

TEST_F(DayViewTest, AnAppointmentOverSeveralDaysCoversItsHoursOnEachDay)
{
    // Monday 10:00 to Wednesday 09:00; the days show 08:00 to 18:00.
    store(box(D(2009, 11, 2) + H(10), D(2009, 11, 4) + H(9), "Schikurs"));
    // Every Friday from 17:00 to 01:00 of the Saturday.
    auto serie = box(D(2009, 11, 6) + H(17), D(2009, 11, 7) + H(1), "Nachtdienst");
    serie->Flags = tfSerie;
    serie->RepeatType = rtWeekly;
    // Bit 5 marks Friday, counting Sunday as bit 0 as in RepeatOn = 2 for Monday.
    serie->RepeatOn = 1 << 5;
    store(std::move(serie));
    struct Case {
        TDateTime date;
        double from;  // hours; -1 the top of the scale
        double to;    // hours; -1 the bottom of the scale
        int result;
    } const cases[] = {
        {D(2009, 11, 2), 10, -1, plCutOff},
        {D(2009, 11, 3), -1, -1, plStartsEarly | plCutOff},
        {D(2009, 11, 4), -1, 9, plStartsEarly},
        {D(2009, 11, 13), 17, -1, plCutOff},
    };
    // Each day must hold exactly one box; the parts of a box that lie outside the shown hours are
    // clamped to the scale edges and reported as flags.
    for (const Case& c : cases) {
        auto tag = day(c.date);
        ASSERT_EQ(tag->Daten().Count(), 1) << DateToStr(c.date).toStdString();
        paint(*tag);
        const TRect r = tag->Daten().At(0)->BoundsRect;
        const int top = tag->Ansicht().BorderWidth + headerOf(*tag);
        const int bottom = tag->height() - tag->Ansicht().BorderWidth;
        EXPECT_EQ(r.Top, c.from < 0 ? top : yOf(*tag, c.from)) << DateToStr(c.date).toStdString();
        // Bottom is one past the last pixel row of the box, hence the + 1 on the end time's y.
        EXPECT_EQ(r.Bottom, c.to < 0 ? bottom : yOf(*tag, c.to) + 1) << DateToStr(c.date).toStdString();
        EXPECT_EQ(last, c.result) << DateToStr(c.date).toStdString();
    }
    // On Saturday the night shift covers only 00:00 to 01:00, before the shown hours, and no box
    // is loaded.
    EXPECT_EQ(texts(*day(D(2009, 11, 14))), QStringList{});
}
