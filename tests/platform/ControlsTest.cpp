/*
 * Tests the Qt-based common and extra controls, each built with no parent and driven two ways:
 * through its own setters, as program code would, or through the inner Qt widget, as a user would.
 * Counting the OnChange, OnClick and OnDblClick callbacks tells the two ways apart, since only
 * user actions are meant to raise them. Painting tests render the control into an image and
 * compare single pixels with the expected colours.
 */
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {

// Returns the first QTabBar child, so a test can pick a tab exactly as a user's click would,
// through setCurrentIndex.
QTabBar* tabBar(QWidget& w) { return w.findChild<QTabBar*>(); }

// The image has the widget's own size, so pixel positions match widget coordinates; the widget
// does not have to be shown to be painted.
QImage render(QWidget& w)
{
    QImage img(w.size(), QImage::Format_RGB32);
    w.render(&img);
    return img;
}

}  // namespace

TEST(Controls, PageControlSwitchesHiddenPagesByCodeAndReportsOnlyUserSwitches)
{
    TPageControl pc(nullptr, "pcMain");
    auto* ts0 = new TTabSheet(&pc, "tsSchueler", "Schüler");
    auto* ts1 = new TTabSheet(&pc, "tsNoten", "Noten");
    auto* ts2 = new TTabSheet(&pc, "tsKorrektur", "Korrektur");
    pc.show();
    int changes = 0;
    pc.OnChange = [&] { ++changes; };
    EXPECT_EQ(pc.PageCount(), 3);
    EXPECT_EQ(pc.ActivePage(), ts0);
    EXPECT_EQ(ts2->PageIndex(), 2);
    EXPECT_EQ(pc.findChild<TTabSheet*>("tsNoten"), ts1);

    // Hiding the tab takes it out of the bar, so bar index 1 now belongs to "Korrektur" while that
    // page keeps page index 2.
    ts1->SetTabVisible(false);
    QTabBar* bar = tabBar(pc);
    ASSERT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(1), "Korrektur");
    pc.SetActivePageIndex(1);  // a hidden tab is still a page
    EXPECT_EQ(pc.ActivePage(), ts1);
    EXPECT_TRUE(ts1->isVisible());
    // Both switches so far came from code, so OnChange has not run.
    EXPECT_EQ(changes, 0);

    bar->setCurrentIndex(1);  // the user picks "Korrektur"
    EXPECT_EQ(pc.ActivePage(), ts2);
    // Bar index 1 is mapped back to page 2, and this user switch raises OnChange once.
    EXPECT_EQ(changes, 1);
    pc.SetActivePage(ts0);
    // Selecting by code moves the bar to the matching tab without raising OnChange.
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_EQ(changes, 1);

    for (int i = 0; i < pc.PageCount(); ++i)
        pc.Pages(i)->SetTabVisible(false);
    // With every tab hidden the bar itself is hidden, yet pages can still be chosen by index.
    EXPECT_FALSE(bar->isVisible());
    pc.SetActivePageIndex(2);
    EXPECT_EQ(pc.ActivePageIndex(), 2);
    // With three pages, index 3 is out of range and yields nullptr.
    EXPECT_EQ(pc.Pages(3), nullptr);

    delete ts1;  // a page freed on its own leaves the control
    EXPECT_EQ(pc.PageCount(), 2);
    // Removing the page at index 1 moves every later page down by one.
    EXPECT_EQ(ts2->PageIndex(), 1);
}

// Tabs shown again, in any order, and pages added later take the places of
// their pages, and each tab still opens its own page.
TEST(Controls, PageControlKeepsTabsInThePagesOrder)
{
    TPageControl pc(nullptr, "pcParams");
    std::vector<TTabSheet*> pages;
    for (const char* caption : {"A", "B", "C", "D"})
        pages.push_back(new TTabSheet(&pc, QString("ts") + caption, caption));
    pc.show();
    for (TTabSheet* page : pages)
        page->SetTabVisible(false);
    pages[3]->SetTabVisible(true);
    pages[1]->SetTabVisible(true);
    auto* e = new TTabSheet(&pc, "tsE", "E");
    pages[2]->SetTabVisible(true);
    pages[1]->SetCaption("B2");
    QTabBar* bar = tabBar(pc);
    QStringList texts;
    for (int tab = 0; tab < bar->count(); ++tab)
        texts << bar->tabText(tab);
    // The tabs were shown in the order D, B, E, C, but the bar lists them by page order, and B's
    // new caption replaces its text in place.
    EXPECT_EQ(texts, (QStringList{"B2", "C", "D", "E"}));
    // Walking the tabs backwards ends on bar index 0, so the active page afterwards is B's.
    for (int tab = bar->count() - 1; tab >= 0; --tab) {
        bar->setCurrentIndex(tab);
        EXPECT_EQ(pc.ActivePage()->Caption(), texts[tab]);
    }
    EXPECT_EQ(pc.ActivePage(), pages[1]);
    pages[1]->SetTabVisible(false);
    EXPECT_EQ(bar->tabText(0), "C");
    // After B's tab goes, the last bar index still leads to E, the page added after the first
    // four.
    bar->setCurrentIndex(bar->count() - 1);
    EXPECT_EQ(pc.ActivePage(), e);
}

TEST(Controls, TabControlReportsOnlyUserChoices)
{
    TTabControl tc(nullptr, "tcParams");
    int changes = 0;
    tc.OnChange = [&] { ++changes; };
    tc.SetTabs({"Fächer", "Ferien", "Typen"});
    EXPECT_EQ(tc.Tabs(), (QStringList{"Fächer", "Ferien", "Typen"}));
    EXPECT_EQ(tc.TabIndex(), 0);
    // Choosing a tab by code does not raise OnChange.
    tc.SetTabIndex(2);
    EXPECT_EQ(tc.TabIndex(), 2);
    EXPECT_EQ(changes, 0);
    // Choosing through the bar counts as a user choice and raises OnChange once.
    tabBar(tc)->setCurrentIndex(1);
    EXPECT_EQ(tc.TabIndex(), 1);
    EXPECT_EQ(changes, 1);
}

TEST(Controls, MonthCalendarIsGermanAndStartsOnMonday)
{
    TMonthCalendar cal(nullptr, "Calendar");
    EXPECT_EQ(cal.firstDayOfWeek(), Qt::Monday);
    // Month names come from the calendar's locale; January must read "Jänner".
    EXPECT_EQ(cal.locale().monthName(1), QString::fromUtf8("Jänner"));
    cal.SetDate(EncodeDate(2009, 12, 31));
    EXPECT_EQ(cal.Date(), EncodeDate(2009, 12, 31));
    int clicks = 0;
    int doubles = 0;
    cal.OnClick = [&] { ++clicks; };
    cal.OnDblClick = [&] { ++doubles; };
    // The Qt signals are emitted directly: clicked reaches OnClick and activated reaches
    // OnDblClick, once each.
    Q_EMIT cal.clicked(QDate(2009, 12, 30));
    Q_EMIT cal.activated(QDate(2009, 12, 30));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 1);
}

TEST(Controls, SpinEditLimitsApplyOnlyWhenTheyDiffer)
{
    TSpinEdit se(nullptr, "seStufe");
    int changes = 0;
    se.OnChange = [&] { ++changes; };
    // No limits have been set yet, so -5 and 100000 are both kept.
    se.SetValue(-5);
    EXPECT_EQ(se.Value(), -5);
    se.SetValue(100000);
    EXPECT_EQ(se.Value(), 100000);
    // Setting the maximum to 4 pulls 100000 down to 4; the minimum of 2 then leaves 4 unchanged.
    se.SetMaxValue(4);
    se.SetMinValue(2);
    EXPECT_EQ(se.Value(), 4);
    se.SetValue(1);
    EXPECT_EQ(se.Value(), 2);
    // Four changes: -5, 100000, the clamp to 4 and the raise of 1 to 2; setting the minimum
    // changed nothing.
    EXPECT_EQ(changes, 4);
}

TEST(Controls, PanelPaintsItsColourAndBevel)
{
    TPanel pan(nullptr, "panTop");
    pan.resize(60, 20);
    pan.SetColor(0x00FFEEEE);
    pan.SetCaption("Noten");
    int doubles = 0;
    pan.OnDblClick = [&] { ++doubles; };
    QImage img = render(pan);
    // In a 60 by 20 panel, (3,3) lies inside the bevel and shows the panel colour, while the
    // corners (0,0) and (59,19) show the highlight and shadow of the raised outer bevel.
    EXPECT_EQ(QColorToColor(img.pixelColor(3, 3)), 0x00FFEEEE);
    EXPECT_EQ(QColorToColor(img.pixelColor(0, 0)), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(QColorToColor(img.pixelColor(59, 19)), ColorToRGB(clBtnShadow));
    pan.SetBevelOuter(bvNone);
    img = render(pan);
    // Without the outer bevel the panel colour reaches the corner.
    EXPECT_EQ(QColorToColor(img.pixelColor(0, 0)), 0x00FFEEEE);
    // A double click sent straight to the panel must reach OnDblClick.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&pan, &dbl);
    EXPECT_EQ(doubles, 1);
}

TEST(Controls, ImagePlacesItsPicture)
{
    TImage im(nullptr, "DBImage");
    im.SetBounds(0, 0, 200, 100);
    EXPECT_TRUE(im.Empty());
    QImage portrait(50, 200, QImage::Format_RGB32);
    portrait.fill(Qt::red);
    im.SetPicture(portrait);
    struct Case {
        bool stretch, proportional, center;
        TRect dest;
    };
    // Worked cases for a 50 by 200 picture in a 200 by 100 control: proportional scaling by
    // 100/200 gives 25 by 100; centring it gives left (200-25)/2 = 87; centring the natural size
    // gives (200-50)/2 = 75 and (100-200)/2 = -50.
    const Case cases[] = {
        {false, false, false, Rect(0, 0, 50, 200)},    {true, false, false, Rect(0, 0, 200, 100)},
        {true, true, false, Rect(0, 0, 25, 100)},      {true, true, true, Rect(87, 0, 112, 100)},
        {false, true, true, Rect(87, 0, 112, 100)},  // too tall: shrunk even without Stretch
        {false, false, true, Rect(75, -50, 125, 150)},
    };
    for (const Case& c : cases) {
        im.SetStretch(c.stretch);
        im.SetProportional(c.proportional);
        im.SetCenter(c.center);
        EXPECT_EQ(im.DestRect(), c.dest) << c.stretch << c.proportional << c.center;
    }
    im.Clear();
    EXPECT_TRUE(im.Empty());
}

TEST(Controls, ImageCanvasDrawsOnAPictureOfTheControlsSize)
{
    TImage im(nullptr, "ImageL");
    im.SetBounds(0, 0, 80, 40);
    // Asking for the canvas creates a white picture of the control's size, 80 by 40.
    TCanvas* c = im.Canvas();
    EXPECT_EQ(im.Picture().size(), QSize(80, 40));
    c->Brush.SetColor(clYellow);
    c->FillRect(Rect(0, 0, 10, 10));
    QImage shown = render(im);
    EXPECT_EQ(QColorToColor(shown.pixelColor(5, 5)), clYellow);
    EXPECT_EQ(QColorToColor(shown.pixelColor(20, 20)), clWhite);
    // Resizing the picture keeps what was drawn; the area added to the right is white.
    im.SetPictureSize(120, 30);
    EXPECT_EQ(im.Picture().size(), QSize(120, 30));
    EXPECT_EQ(QColorToColor(im.Picture().pixelColor(5, 5)), clYellow);
    EXPECT_EQ(QColorToColor(im.Picture().pixelColor(100, 5)), clWhite);
}

TEST(Controls, RadioGroupReportsEveryChangeOfChoice)
{
    TRadioGroup rg(nullptr, "rgOrientation", "Papierausrichtung");
    rg.SetItems({"Hochformat", "Querformat"});
    int clicks = 0;
    rg.OnClick = [&] { ++clicks; };
    // -1 means no item is chosen.
    EXPECT_EQ(rg.ItemIndex(), -1);
    rg.SetItemIndex(1);
    // Setting the same index again is no change, so OnClick has run only once.
    rg.SetItemIndex(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(rg.Button(1)->isChecked());
    // A user click on a button changes the index and raises OnClick as well.
    rg.Button(0)->click();
    EXPECT_EQ(rg.ItemIndex(), 0);
    EXPECT_EQ(clicks, 2);
    // Index -1 unchecks every button and raises no OnClick.
    rg.SetItemIndex(-1);
    EXPECT_EQ(rg.ItemIndex(), -1);
    EXPECT_FALSE(rg.Button(0)->isChecked());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(rg.Caption(), "Papierausrichtung");
    // Each radio button is named after the group plus its item index.
    EXPECT_EQ(rg.findChild<QRadioButton*>("rgOrientation1")->text(), "Querformat");
}
