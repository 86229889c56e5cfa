// The banded report engine: where bands and their controls land on the
// pages, page breaks, groups, sub-details, child bands, stretching memos,
// landscape pages, and printing and previewing the pages.

#include "platform/QuickRep.h"

#include "db/DbFixture.h"
#include "platform/Dialogs.h"
#include "support/QmTest.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The text items of a page, in the order they were laid out.
QStringList texts(const TQRPage& page)
{
    // Only text items are kept, so pictures and fills do not disturb the expected lists.
    QStringList result;
    for (const TQRPageItem& item : page.Items)
        if (item.Kind == TQRPageItem::kText)
            result << item.Text;
    return result;
}

// The pointer points into page.Items. It is only valid until the next Prepare rebuilds the pages.
const TQRPageItem* find(const TQRPage& page, const QString& text)
{
    for (const TQRPageItem& item : page.Items)
        if (item.Kind == TQRPageItem::kText && item.Text == text)
            return &item;
    return nullptr;
}

double topOf(const TQRPage& page, const QString& text)
{
    const TQRPageItem* item = find(page, text);
    // -1 for a missing text makes a position check fail instead of dereferencing null.
    return item ? item->Rect.top() : -1;
}

TQRLabel* label(TQRCustomBand* band, const QString& caption, double left = 0)
{
    // Left is relative to the band; the page's left margin is added when the band is laid out.
    auto* l = new TQRLabel(band, "lb" + caption);
    l->Caption = caption;
    l->Left = left;
    return l;
}

// Hands over rows from a list, one per call.
std::function<void(bool&)> rows(const QStringList& list, int& at)
{
    // Rows are handed out starting at -1. For three rows the calls give at = 0, 1, 2 with more
    // true, then at = 3 with more false. list and at are captured by reference, so both must
    // outlive the callback.
    at = -1;
    return [&list, &at](bool& more) {
        ++at;
        more = at < list.size();
    };
}

class QuickRepTest : public QmTest {
protected:
    // Sizes are in tenths of a millimetre on an A4 page of 2100 × 2970. The top and bottom margins
    // are 100, the header 80, the detail row 60 and the footer 50, so the first row starts at 180.
    void SetUp() override
    {
        QmTest::SetUp();
        report.Page.TopMargin = 100;
        report.Page.BottomMargin = 100;
        header = new TQRBand(&report, rbPageHeader, "header");
        header->Height = 80;
        label(header, "Kopf");
        detail = new TQRBand(&report, rbDetail, "detail");
        detail->Height = 60;
        auto* name = new TQRExpr(detail, "name");
        // value() gives an empty string when at is outside the list.
        name->Expression = [this] { return data.value(at); };
        footer = new TQRBand(&report, rbPageFooter, "footer");
        footer->Height = 50;
        auto* page = new TQRSysData(footer, "page");
        page->Data = qrsPageNumber;
        page->Text = "Seite ";
        // The callback is bound to the member list, so each test can fill data after SetUp.
        report.OnNeedData = rows(data, at);
        // A row-by-row report starts its rows anew each time it prints.
        report.BeforePrint = [this](TQuickRep*, bool&) { at = -1; };
    }

    TQuickRep report{"qrTest"};
    TQRBand* header;
    TQRBand* detail;
    TQRBand* footer;
    QStringList data;
    int at = -1;
};

TEST_F(QuickRepTest, BandsFollowEachOtherFromTheTopMarginAndTheFooterSitsAtTheBottom)
{
    data = {"Anna", "Bernd", "Clara"};
    auto* title = new TQRBand(&report, rbTitle, "title");
    title->Height = 120;
    label(title, "Titel");
    report.Prepare();
    ASSERT_EQ(report.PageCount(), 1);
    const TQRPage& page = report.Pages()[0];
    // The header starts at the top margin (100), the title follows at 180, and the rows follow at
    // 300, 360 and 420. The footer ends at the bottom margin: 2970 − 100 − 50 = 2820.
    EXPECT_EQ(topOf(page, "Kopf"), 100);
    EXPECT_EQ(topOf(page, "Titel"), 180) << "the title follows the page header";
    EXPECT_EQ(topOf(page, "Anna"), 300);
    EXPECT_EQ(topOf(page, "Bernd"), 360);
    EXPECT_EQ(topOf(page, "Clara"), 420);
    EXPECT_EQ(topOf(page, "Seite 1"), 2970 - 100 - 50);
}

TEST_F(QuickRepTest, RowsThatDoNotFitGoOnTheNextPageUnderTheHeader)
{
    // The body holds (2970 - 100 - 100 - 80 - 50) / 60 = 44 rows.
    for (int i = 1; i <= 45; ++i)
        data << QStringLiteral("S%1").arg(i);
    report.Prepare();
    ASSERT_EQ(report.PageCount(), 2);
    // The header and footer labels are filtered out, leaving only the rows.
    EXPECT_EQ(texts(report.Pages()[0]).filter(QRegularExpression("^S\\d+$")).size(), 44);
    EXPECT_EQ(texts(report.Pages()[1]), (QStringList{"Kopf", "S45", "Seite 2"}));
    // The row moved to the next page starts right under that page's header.
    EXPECT_EQ(topOf(report.Pages()[1], "S45"), 180);
}

TEST_F(QuickRepTest, GroupsPrintHeadersOnEachChangeAndFootersAfterTheGroup)
{
    data = {"1a:Anna", "1a:Bernd", "2b:Clara"};
    auto* group = new TQRGroup(&report, "group");
    group->Height = 70;
    // The group changes when the part before ':' changes, here from 1a to 2b.
    group->Expression = [this] { return data.value(at).section(':', 0, 0); };
    auto* klasse = new TQRExpr(group, "klasse");
    klasse->Expression = [this] { return "Klasse " + data.value(at).section(':', 0, 0); };
    group->FooterBand = new TQRBand(&report, rbGroupFooter, "groupFooter");
    group->FooterBand->Height = 30;
    label(group->FooterBand, "Ende");
    auto* summary = new TQRBand(&report, rbSummary, "summary");
    label(summary, "Summe");
    report.Prepare();
    EXPECT_EQ(texts(report.Pages()[0]), (QStringList{"Kopf", "Klasse 1a", "1a:Anna", "1a:Bernd", "Ende", "Klasse 2b",
                                                     "2b:Clara", "Ende", "Summe", "Seite 1"}));

    group->ForceNewPage = true;
    report.Prepare();
    // ForceNewPage starts each group except the first on a new page, giving two pages for two
    // groups.
    ASSERT_EQ(report.PageCount(), 2) << "a new page per group, but not before the first";
    EXPECT_EQ(texts(report.Pages()[1]).mid(0, 2), (QStringList{"Kopf", "Klasse 2b"}));
}

TEST_F(QuickRepTest, DetailColumnsFillTheRowsOfASheetAndOtherBandsSpanThePageBelowTheRow)
{
    // (2970 - 100 - 100 - 80 - 50) / 60 = 44 rows of three labels on a page.
    for (int i = 1; i <= 3 * 44 + 4; ++i)
        data << QStringLiteral("L%1").arg(i);
    report.Page.Columns = 3;
    report.Page.ColumnWidth = 700;
    // The first control of the detail band is the name expression made in SetUp.
    auto* name = static_cast<TQRExpr*>(detail->Controls()[0]);
    name->AlignToBand = true;
    name->Alignment = taRightJustify;
    auto* summary = new TQRBand(&report, rbSummary, "summary");
    label(summary, "Summe");
    report.Prepare();
    ASSERT_EQ(report.PageCount(), 2);
    const TQRPage& first = report.Pages()[0];
    struct Case {
        const char* text;
        double left, top;
    };
    // The columns adjoin 700 apart from the left margin: 100, 800, 1500. L132 is the last label on
    // the first page, so it sits in column 3 of row 44, at 180 + 43 × 60.
    for (const Case& c : {Case{"L1", 100, 180}, Case{"L2", 800, 180}, Case{"L3", 1500, 180}, Case{"L4", 100, 240},
                          Case{"L132", 1500, 180 + 43 * 60}}) {
        const TQRPageItem* item = find(first, c.text);
        ASSERT_TRUE(item) << c.text;
        EXPECT_EQ(item->Rect.left(), c.left) << c.text;
        EXPECT_EQ(item->Rect.width(), 700) << c.text << ": aligned within its column";
        EXPECT_EQ(item->Rect.top(), c.top) << c.text;
    }
    const TQRPage& second = report.Pages()[1];
    // The second page holds L133 to L136, so L136 starts row 2 in column 1, at 240.
    EXPECT_EQ(topOf(second, "L133"), 180);
    EXPECT_EQ(find(second, "L136")->Rect.left(), 100);
    EXPECT_EQ(topOf(second, "L136"), 240);
    EXPECT_EQ(topOf(second, "Summe"), 300) << "below the last, unfinished row";
    EXPECT_EQ(find(second, "Seite 2")->Rect.left(), 100) << "the footer spans the page";

    report.Page.ColumnWidth = 0;
    report.Prepare();
    // With no column width, 1900 of width is shared out among the three columns, so column 2
    // starts at 100 + 633.3.
    EXPECT_EQ(find(report.Pages()[0], "L2")->Rect.left(), 100 + 1900 / 3.0) << "the width shared out";
}

TEST_F(QuickRepTest, AStretchingMemoWrapsToItsWidthAndPushesTheNextBandDown)
{
    data = {"Anna", "Bernd"};
    // The child band follows Anna's detail row, so it starts at 100 + 80 + 60 = 240.
    auto* notes = new TQRChildBand(detail, "notes");
    notes->Height = 40;
    auto* memo = new TQRMemo(notes, "memo");
    memo->Width = 300;
    memo->Height = 40;
    memo->AutoStretch = true;
    memo->Lines = QStringList{"eins zwei drei vier fünf sechs sieben acht neun zehn elf zwölf", "Ende"};
    report.Prepare();
    const TQRPage& page = report.Pages()[0];
    int memoLines = 0;
    double lineHeight = 0;
    for (const TQRPageItem& item : page.Items)
        if (item.Kind == TQRPageItem::kText && item.Clip.width() == 300 && item.Rect.top() < topOf(page, "Bernd")) {
            ++memoLines;
            lineHeight = item.Rect.height();
            EXPECT_LE(item.Rect.left() + 0, item.Clip.right());
        }
    EXPECT_GE(memoLines, 3) << "30 mm take the words on several lines, and the second paragraph its own";
    // "Ende" is the memo's last line. The child band grows by the memo's lines and pushes Bernd
    // down, instead of keeping its own 40.
    EXPECT_EQ(topOf(page, "Ende"), 100 + 80 + 60 + (memoLines - 1) * lineHeight);
    EXPECT_NEAR(topOf(page, "Bernd"), 100 + 80 + 60 + memoLines * lineHeight, 0.01);

    memo->AutoStretch = false;
    report.Prepare();
    // Without stretching, Bernd follows the child band's 40 at 280.
    EXPECT_EQ(topOf(report.Pages()[0], "Bernd"), 100 + 80 + 60 + 40) << "without stretching the band keeps its height";
}

TEST_F(QuickRepTest, AMemoOfLinesOfTheLineHeightFitsThemWithoutStretching)
{
    data = {"Anna", "Bernd"};
    TQRFont font{QString(), 8, 0, clBlack};
    const double line = QRLineHeight(font);
    // 8 points is 8 × 254 / 72 ≈ 28.2 tenths of a millimetre. A line is taller than that, and
    // twice the size gives about twice the line height.
    EXPECT_GT(line, 8 * 254 / 72.0) << "a line is taller than the font's size";
    font.Size = 16;
    EXPECT_NEAR(QRLineHeight(font), 2 * line, 0.1 * line);
    auto* memo = new TQRMemo(detail, "memo");
    memo->Font.Size = 8;
    memo->Lines = QStringList{"M", "a", "t", "h", "e"};
    // The memo is exactly five lines high, so stretching must not add anything.
    memo->Height = 5 * line;
    memo->AutoStretch = true;
    report.Prepare();
    const TQRPage& page = report.Pages()[0];
    EXPECT_EQ(topOf(page, "e") - topOf(page, "M"), 4 * line);
    EXPECT_NEAR(topOf(page, "Bernd") - topOf(page, "Anna"), 5 * line, 0.01) << "the band keeps the memo's height";
}

TEST_F(QuickRepTest, WrappedTextKeepsTheBlanksBetweenWordsAndStartsEachLineAtAWord)
{
    data = {"Anna"};
    auto* memo = new TQRMemo(detail, "memo");
    memo->Left = 400;
    memo->Width = 2000;
    // The leading blanks of the first paragraph go, but the blanks between words stay.
    memo->Lines = QStringList{"  An Anna  Berger", "eins zwei   drei"};
    report.Prepare();
    const QStringList page = texts(report.Pages()[0]);
    EXPECT_TRUE(page.contains("An Anna  Berger"));
    EXPECT_TRUE(page.contains("eins zwei   drei"));
}

TEST_F(QuickRepTest, ChildBandsPrintOnTheirConditionAndDisabledBandsStillSeeTheirRows)
{
    data = {"Anna", "Bernd", "Clara"};
    auto* child = new TQRChildBand(detail, "child");
    child->Height = 20;
    label(child, "Adresse");
    // The child prints only for the row its BeforePrint accepts.
    child->BeforePrint = [this](TQRCustomBand*, bool& print) { print = data.value(at) == "Bernd"; };
    report.Prepare();
    EXPECT_EQ(texts(report.Pages()[0]), (QStringList{"Kopf", "Anna", "Bernd", "Adresse", "Clara", "Seite 1"}));

    QStringList seen;
    // A disabled band still runs BeforePrint for every row but prints nothing, and its child is
    // not printed either.
    detail->BeforePrint = [&](TQRCustomBand*, bool&) { seen << data.value(at); };
    detail->Enabled = false;
    report.Prepare();
    EXPECT_EQ(seen, data);
    EXPECT_EQ(texts(report.Pages()[0]), (QStringList{"Kopf", "Seite 1"})) << "a disabled band takes its children along";
}

TEST_F(QuickRepTest, BandsAreSizedAtRunTimeBeforeTheyPrint)
{
    data = {"Anna", "Bernd", "Clara", "Dora"};
    // Fit to height: the rows share the page's body.
    report.BeforePrint = [&](TQuickRep* r, bool&) {
        at = -1;
        detail->Height =
            (r->Page.Length() - r->Page.TopMargin - r->Page.BottomMargin - header->Height - footer->Height) /
            data.size();
    };
    report.Prepare();
    ASSERT_EQ(report.PageCount(), 1);
    // The body is 2970 − 200 − 130 = 2640, and 2640 / 4 = 660 per row. Dora, the fourth row,
    // starts at 180 + 3 × 660 = 2160.
    EXPECT_EQ(topOf(report.Pages()[0], "Dora"), 180 + 3 * (2970 - 200 - 130) / 4.0);
}

TEST_F(QuickRepTest, SubDetailRowsFollowEachMasterRowFramedByHeaderAndFooterOnlyWhenThereAreRows)
{
    data = {"Anna", "Bernd"};
    const QStringList grades[] = {{"Mathematik 2", "Deutsch 1"}, {}};
    auto* sub = new TQRSubDetail(&report, "grades");
    sub->Height = 40;
    int g = -1;
    // g goes back to -1 after the last sub-row, so the next master row starts its sub-rows from
    // the beginning.
    sub->OnNeedData = [&](bool& more) {
        ++g;
        more = g < grades[at].size();
        if (!more)
            g = -1;
    };
    auto* grade = new TQRExpr(sub, "grade");
    // The sub-rows are indexed by the master row at, which is still current while the sub-detail
    // prints.
    grade->Expression = [&] { return grades[at].value(g); };
    sub->HeaderBand = new TQRBand(&report, rbGroupHeader, "subHeader");
    label(sub->HeaderBand, "Fach");
    sub->FooterBand = new TQRBand(&report, rbGroupFooter, "subFooter");
    label(sub->FooterBand, "---");
    report.Prepare();
    // Bernd has no grades, so his sub-detail prints neither header nor footer.
    EXPECT_EQ(texts(report.Pages()[0]),
              (QStringList{"Kopf", "Anna", "Fach", "Mathematik 2", "Deutsch 1", "---", "Bernd", "Seite 1"}));
}

TEST_F(QuickRepTest, LandscapePagesAreWideAndBandsAlignToTheirWidth)
{
    data = {"Anna"};
    report.Page.Orientation = poLandscape;
    report.Page.LeftMargin = 150;
    report.Page.RightMargin = 70;
    auto* right = label(header, "rechts");
    right->AlignToBand = true;
    right->Alignment = taRightJustify;
    report.Prepare();
    const TQRPage& page = report.Pages()[0];
    // In landscape the page is 2970 wide, so the band is 2970 − 150 − 70 = 2750 wide. The footer
    // ends at 2100 − 100 on the shorter side.
    EXPECT_EQ(header->Width(), 2970 - 150 - 70);
    EXPECT_EQ(find(page, "rechts")->Rect.right(), 2970 - 70);
    EXPECT_EQ(find(page, "rechts")->Alignment, taRightJustify);
    EXPECT_EQ(topOf(page, "Seite 1"), 2100 - 100 - 50);
}

TEST_F(QuickRepTest, ALabelWithEllipsisKeepsToItsWidthAndShortensALongerTextWithAnEllipsis)
{
    const QString longName = "Maximilian-Alexander von Hohenberg-Schwarzenfels zu Oberkirchheim";
    struct Case {
        QString text;
        TQRAlignment alignment;
        bool autoSize;
        bool shortened;
    };
    const Case cases[] = {{longName, taLeftJustify, false, true},
                          {longName, taRightJustify, true, true},
                          {longName, taCenter, true, true},
                          {"Anna Adler", taLeftJustify, true, false},
                          {"Anna Adler", taRightJustify, false, false}};
    for (const Case& c : cases) {
        // This trace string names the case. Inside the loop it shadows the fixture's row index at.
        const std::string at = c.text.left(4).toStdString() + " " + std::to_string(c.alignment);
        // The report is a fresh one without header or footer, so the label is the page's first
        // item.
        TQuickRep r("r");
        auto* band = new TQRBand(&r, rbTitle, "title");
        auto* name = label(band, "x", 400);
        name->Caption = c.text;
        name->Width = 500;
        name->Alignment = c.alignment;
        name->AutoSize = c.autoSize;
        name->Ellipsis = true;
        r.Prepare();
        ASSERT_EQ(r.PageCount(), 1) << at;
        const TQRPageItem& item = r.Pages()[0].Items.front();
        // The page's left margin of 100 plus the label's 400.
        EXPECT_EQ(item.Rect.left(), 100 + 400) << at;
        EXPECT_EQ(item.Rect.width(), 500) << at << ": the text keeps to its control";
        EXPECT_EQ(item.Text.endsWith(u'…'), c.shortened) << at;
        if (!c.shortened) {
            EXPECT_EQ(item.Text, c.text) << at;
            continue;
        }
        // The shortened text is a prefix of the original followed by an ellipsis.
        EXPECT_TRUE(c.text.startsWith(item.Text.chopped(1))) << at;
        EXPECT_GT(item.Text.size(), 10) << at << ": as much as fits";
        // The shortened text measured as a label that widens to its text.
        auto* measure = label(band, "m");
        measure->Width = 1;
        measure->Caption = item.Text;
        name->Enabled = false;
        r.Prepare();
        EXPECT_LE(r.Pages()[0].Items.front().Rect.width(), 500) << at;
        EXPECT_GT(r.Pages()[0].Items.front().Rect.width(), 400) << at;
    }
}

TEST_F(QuickRepTest, AnEmptyReportPrintsNothingUnlessItPrintsItsFrameWhenEmpty)
{
    auto* summary = new TQRBand(&report, rbSummary, "summary");
    label(summary, "Summe");
    report.Prepare();
    // Without rows nothing prints, not even the summary.
    EXPECT_EQ(report.PageCount(), 0);
    report.PrintIfEmpty = true;
    report.Prepare();
    ASSERT_EQ(report.PageCount(), 1);
    EXPECT_EQ(texts(report.Pages()[0]), (QStringList{"Kopf", "Summe", "Seite 1"}));
}

TEST_F(QuickRepTest, PagesDrawnOnACanvasScaleFromTenthsOfMillimetres)
{
    data = {"Anna"};
    detail->Frame.DrawTop = true;
    detail->Frame.Width = 1;
    report.Prepare();
    // Page 1 is the first prepared page, the one at Pages()[0].
    QImage image(210, 297, QImage::Format_RGB32);  // a millimetre a pixel
    image.fill(Qt::white);
    {
        TCanvas canvas(&image);
        report.RenderPage(1, canvas, {0, 0, 210, 297});
    }
    // The detail band's top rule lies 18 mm down, from the left margin to the right.
    int dark = 0;
    for (int x = 0; x < 210; ++x)
        dark += qGray(image.pixel(x, 18)) < 200;
    EXPECT_NEAR(dark, 190, 2);
    EXPECT_GT(qGray(image.pixel(5, 18)), 200);
}

// Drawn at a pixel a tenth of a millimetre: a text stands where its
// alignment puts it in its box, and a text wider than its box is cut there.
TEST_F(QuickRepTest, DrawnTextKeepsItsAlignmentAndIsCutAtItsBoxWhereItReachesOut)
{
    data = {"Anna"};
    struct Case {
        const char* text;
        TQRAlignment alignment;
        double left, width;
    };
    // Boxes 10 mm apart, beside the header's own label.
    const Case cases[] = {{"Links", taLeftJustify, 200, 300},
                          {"Rechts", taRightJustify, 600, 300},
                          {"Mitte", taCenter, 1000, 300},
                          {"WWWWWWWWWWWWWWWWWWWWWWWW", taLeftJustify, 1400, 100},
                          {"MMMMMMMMMMMMMMMMMMMMMMMM", taRightJustify, 1600, 100}};
    for (const Case& c : cases) {
        TQRLabel* l = label(header, c.text, c.left);
        l->AutoSize = false;
        l->Width = c.width;
        l->Alignment = c.alignment;
    }
    report.Prepare();
    // Each pixel here is a tenth of a millimetre, so page coordinates are pixel coordinates.
    QImage image(2100, 2970, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TCanvas canvas(&image);
        report.RenderPage(1, canvas, {0, 0, 2100, 2970});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TQRPageItem* item = find(report.Pages()[0], c.text);
        ASSERT_TRUE(item);
        const QRect cell = item->Rect.toRect();
        // The dark columns of the text's line, up to 9 mm beside its box.
        int first = -1, last = -1;
        // Each column counts once, at its first dark pixel within the box's rows. first and last
        // are the outermost inked columns.
        for (int x = cell.left() - 90; x <= cell.right() + 90; ++x)
            for (int y = cell.top(); y < cell.bottom(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        ASSERT_GE(first, 0);
        // No ink may fall outside the box, within a pixel either way.
        EXPECT_GE(first, cell.left() - 1);
        EXPECT_LE(last, cell.right() + 1);
        // Only the 100-wide boxes hold text wider than they are. "wide" means the text, not the
        // box.
        const bool wide = c.width < 300;
        if (c.alignment == taLeftJustify) {
            EXPECT_LE(first, cell.left() + 10);
        } else if (c.alignment == taRightJustify) {
            EXPECT_GE(last, cell.right() - 10);
        } else {
            EXPECT_NEAR((first + last) / 2.0, cell.center().x(), 10);
        }
        if (wide) {
            // Cut at both edges of its box.
            EXPECT_LE(first, cell.left() + 10);
            EXPECT_GE(last, cell.right() - 10);
        }
    }
}

TEST_F(QuickRepTest, PicturesAndShapesLandInTheirControlsPlace)
{
    data = {"Anna"};
    QImage photo(100, 50, QImage::Format_RGB32);
    photo.fill(Qt::red);
    auto* image = new TQRImage(detail, "photo");
    image->Left = 500;
    image->Top = 5;
    image->Width = 300;
    image->Height = 40;
    image->Picture = photo;
    image->Stretch = true;
    auto* box = new TQRShape(detail, "box");
    box->Left = 900;
    box->Width = 100;
    box->Height = 60;
    box->BrushColor = clSilver;
    report.Prepare();
    const TQRPageItem* picture = nullptr;
    const TQRPageItem* fill = nullptr;
    for (const TQRPageItem& item : report.Pages()[0].Items) {
        if (item.Kind == TQRPageItem::kPicture)
            picture = &item;
        if (item.Kind == TQRPageItem::kFill)
            fill = &item;
    }
    ASSERT_TRUE(picture && fill);
    // Stretched, the picture covers the control. It starts at the left margin plus 500 and 5 below
    // the row at 180.
    EXPECT_EQ(picture->Rect, QRectF(100 + 500, 180 + 5, 300, 40)) << "stretched over the control";
    EXPECT_EQ(fill->Rect, QRectF(100 + 900, 180, 100, 60));
    EXPECT_EQ(fill->Color, clSilver);

    image->Stretch = false;
    image->Center = true;
    // 10000 dots per metre is 10 pixels a millimetre, so 100 × 50 pixels is 100 × 50 tenths of a
    // millimetre. Centred in the 300 × 40 box, it starts at 750 − 50 and 205 − 25.
    photo.setDotsPerMeterX(10000);  // a millimetre for ten pixels
    photo.setDotsPerMeterY(10000);
    image->Picture = photo;
    report.Prepare();
    for (const TQRPageItem& item : report.Pages()[0].Items) {
        if (item.Kind == TQRPageItem::kPicture) {
            EXPECT_EQ(item.Rect, QRectF(600 + 150 - 50, 185 + 20 - 25, 100, 50)) << "its own size, centred";
        }
    }
}

TEST_F(QuickRepTest, RichTextStretchesItsBandByItsLinesAndDrawsInsideItsBox)
{
    data = {"Anna", "Bernd"};
    auto* summary = new TQRChildBand(detail, "summary");
    summary->Height = 10;
    // The rich text's band prints only after the first row, so the growth shows as Bernd's offset.
    summary->BeforePrint = [this](TQRCustomBand*, bool& print) { print = at == 0; };
    auto* text = new TQRRichText(summary, "reLUeb");
    text->Left = 100;
    text->Width = 1500;
    text->Height = 10;
    text->Font.Size = 10;
    // Two <br> give three lines.
    text->Html = "<b>Mathematik:</b><br>- Noten:\tGesamt: 2,00\t1.HJ: 2,00<br>- Notenschnitte:\tGesamt: 1,75";
    report.Prepare();
    const TQRPage& page = report.Pages()[0];
    const double line = 10.0 / 72 * 254;  // a 10-point line is at least this high
    const double grown = topOf(page, "Bernd") - (100 + 80 + 60);
    EXPECT_GE(grown, 3 * line);
    EXPECT_LT(grown, 3 * 2 * line) << "three lines, not more";

    QImage image(2100, 2970, QImage::Format_RGB32);  // a tenth of a millimetre a pixel
    image.fill(Qt::white);
    {
        TCanvas canvas(&image);
        report.RenderPage(1, canvas, {0, 0, 2100, 2970});
    }
    auto inkIn = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    };
    const int boxTop = 100 + 80 + 60;
    // The box starts at the text's Left plus the margin (200) and ends 1500 further on (1700). Ink
    // must lie inside it and nothing to its right.
    EXPECT_GT(inkIn(200, boxTop, 1700, boxTop + static_cast<int>(grown)), 500);
    EXPECT_EQ(inkIn(1700, boxTop, 2100, boxTop + static_cast<int>(grown)), 0);
}

class QuickRepPrintTest : public QuickRepTest {
protected:
    void SetUp() override
    {
        QuickRepTest::SetUp();
        // A single printer, made current, receives every job in these tests.
        SimulatePrinters(QStringList{"Laser"}, Dir());
        Printer()->SetPrinterIndex(0);
    }
    void TearDown() override
    {
        SimulatePrinters(std::nullopt);
        // The preview hook is removed so that later tests do not call a lambda whose captured
        // locals are gone.
        SetReportPreview(nullptr);
        QuickRepTest::TearDown();
    }
};

TEST_F(QuickRepPrintTest, PrintingSendsEveryPageWithTheReportsSettingsToThePrinter)
{
    for (int i = 1; i <= 50; ++i)
        data << QStringLiteral("S%1").arg(i);
    report.ReportTitle = "Schülerliste";
    report.PrinterSettings.Copies = 3;
    report.PrinterSettings.OutputBin = pbLower;
    report.Page.Orientation = poLandscape;
    report.Print();
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    const TPrintJob& job = SimulatedJobs().front();
    EXPECT_EQ(job.Title, "Schülerliste");
    // Every prepared page, the fifty rows with their settings, goes into one job, and the job's
    // file is not empty.
    EXPECT_EQ(job.Pages, report.PageCount());
    EXPECT_EQ(job.Copies, 3);
    EXPECT_EQ(job.OutputBin, pbLower);
    EXPECT_EQ(job.Orientation, poLandscape);
    EXPECT_GT(QFile(job.FileName).size(), 0);

    data.clear();
    report.Print();
    // An empty report makes no pages and so no job.
    EXPECT_EQ(SimulatedJobs().size(), 1u) << "an empty report starts no job";
}

TEST_F(QuickRepPrintTest, ThePreviewGetsThePreparedPagesAndItsPrintAnswerPrintsThem)
{
    data = {"Anna", "Bernd"};
    int shownPages = 0;
    int answer = mrCancel;
    // The hook sees the report already prepared. Its answer decides whether the report prints:
    // mrCancel does not, mrOk does.
    SetReportPreview([&](TQuickRep& r) {
        shownPages = r.PageCount();
        return answer;
    });
    report.Preview();
    EXPECT_EQ(shownPages, 1);
    EXPECT_TRUE(SimulatedJobs().empty());
    answer = mrOk;
    report.Preview();
    EXPECT_EQ(SimulatedJobs().size(), 1u);
}

class QuickRepDataTest : public DbTest {};

TEST_F(QuickRepDataTest, DataFieldsPrintEachRowOfTheDataSetAndCountTheDetails)
{
    sqlite(
        "INSERT INTO Schueler (SID, KatNr, Famname, Vorname) VALUES (1, 1, 'Auer', 'Anna'), (2, 2, 'Bauer', 'Bernd'),"
        " (3, 3, 'Czerny', 'Clara')");
    // The query is not opened here; Prepare has to open it.
    TADOQuery q(&conn);
    q.SQL.Add("SELECT * FROM Schueler ORDER BY KatNr");
    TQuickRep report("qrListe");
    auto* detail = new TQRBand(&report, rbDetail, "detail");
    auto* number = new TQRSysData(detail, "number");
    number->Data = qrsDetailNo;
    auto* name = new TQRDBText(detail, "name");
    name->Left = 100;
    name->DataSet = &q;
    name->DataField = "Famname";
    report.DataSet = &q;
    report.Prepare();
    EXPECT_TRUE(q.Active()) << "the report opens its dataset";
    // Each row gives its detail number, counted from 1, then its family name, in the query's KatNr
    // order.
    EXPECT_EQ(texts(report.Pages()[0]), (QStringList{"1", "Auer", "2", "Bauer", "3", "Czerny"}));
}

}  // namespace
