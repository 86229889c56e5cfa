// The preview window, the preview and print loops, and the word-wrapping
// routines of the page renderers.

#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "printing/uFrmPrev.h"
#include "printing/uFrmPrinter.h"
#include "support/QmTest.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <cmath>

namespace {

// Each test gets two simulated printers, "Laser" at index 0 and the PDF printer at index 1, with
// their output going into the test's directory; tests that switch to index 1 depend on this order.
class PreviewTest : public QmTest {
protected:
    void SetUp() override
    {
        QmTest::SetUp();
        SimulatePrinters(QStringList{"Laser", kPdfPrinterName}, Dir());
        Printer()->SetPrinterIndex(0);
        // Each test starts from one copy; the print-loop test sets 2 and expects the job to carry
        // exactly that.
        Printer()->Copies = 1;
    }
    void TearDown() override
    {
        // Passing std::nullopt ends the printer simulation before the base fixture tears down.
        SimulatePrinters(std::nullopt);
        QmTest::TearDown();
    }
};

// A renderer of count pages that frames each page and writes its number.
TPageRenderer pages(int count, std::vector<int>* asked = nullptr)
{
    // The lambda captures asked as a raw pointer, so the vector must outlive every call of the
    // renderer.
    return [count, asked](TCanvas& canvas, TRect& rect, bool& more, int page) {
        if (asked)
            asked->push_back(page);
        canvas.Brush.SetColor(clBlack);
        canvas.FrameRect(rect);
        canvas.TextOut(rect.Left + 10, rect.Top + 10, QString::number(page));
        // The renderer asks for another page while page < count: with count 4, pages 1 to 3 set
        // more and page 4 clears it, which gives four pages.
        more = page < count;
    };
}

// Black pixels of a row of an image.
int darkPixelsInRow(const QImage& image, int y)
{
    int n = 0;
    // A pixel counts as dark only when its qGray value is below 128, so light anti-aliased edges
    // do not count.
    for (int x = 0; x < image.width(); ++x)
        n += qGray(image.pixel(x, y)) < 128;
    return n;
}

TEST_F(PreviewTest, OnePageEndsOnPageOneWithNextDisabledAndCloseAnswersCancel)
{
    // The handler runs while the preview is shown modally, because RunPreview returns only after
    // the window has closed. Every check on the window therefore has to happen in here.
    dialogs->OnForm("FrmPrev", [](TForm& f) {
        auto& prev = static_cast<TFrmPrev&>(f);
        EXPECT_EQ(prev.Caption(), "Quilmar Druckvorschau");
        EXPECT_EQ(prev.PageCount(), 1);
        EXPECT_EQ(prev.CurrentPage(), 1);
        EXPECT_EQ(prev.edNo->text(), "1");
        EXPECT_FALSE(prev.btnNext->isEnabled());
        EXPECT_FALSE(prev.btnPrev->isEnabled());
        prev.btnClose->click();
    });
    // With one page, page 1 clears more, so both navigation buttons stay disabled; closing with
    // btnClose makes RunPreview return mrCancel.
    EXPECT_EQ(RunPreview(0, pages(1)), mrCancel);
}

TEST_F(PreviewTest, FourPagesFromThreeMoresAndDruckenAnswersOk)
{
    std::vector<int> asked;
    dialogs->OnForm("FrmPrev", [](TForm& f) {
        auto& prev = static_cast<TFrmPrev&>(f);
        EXPECT_EQ(prev.PageCount(), 4);
        EXPECT_EQ(prev.CurrentPage(), 1) << "the loop shows the first page at the end";
        prev.btnNext->click();
        prev.btnNext->click();
        EXPECT_EQ(prev.edNo->text(), "3");
        EXPECT_TRUE(prev.btnPrev->isEnabled());
        // Going on from a page that is not the last adds nothing.
        prev.NextPage();
        EXPECT_EQ(prev.PageCount(), 4);
        EXPECT_EQ(prev.CurrentPage(), 4);
        EXPECT_FALSE(prev.btnNext->isEnabled());
        // NextPage from the last page adds a fifth page, but asked still holds only 1 to 4
        // afterwards, so that page is made without calling the renderer.
        prev.NextPage();
        EXPECT_EQ(prev.PageCount(), 5) << "from the last page a new one is added";
        // btnPrint closes the preview with mrOk.
        prev.btnPrint->click();
    });
    EXPECT_EQ(RunPreview(0, pages(4, &asked)), mrOk);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(PreviewTest, RenderersThatKeepTheirOwnStateAreAskedForPageOneEachTime)
{
    std::vector<int> asked;
    int calls = 0;
    // more is set while ++calls < 3, that is on calls 1 and 2, so the loop runs three times.
    TPageRenderer renderer = [&](TCanvas&, TRect&, bool& more, int page) {
        asked.push_back(page);
        more = ++calls < 3;
    };
    dialogs->OnForm("FrmPrev", [](TForm& f) { static_cast<TFrmPrev&>(f).btnClose->click(); });
    // The fourth argument turns each page number into the one passed to the renderer; returning 1
    // always gives the {1, 1, 1} checked below.
    RunPreview(0, renderer, false, [](int) { return 1; });
    EXPECT_EQ(asked, (std::vector<int>{1, 1, 1}));
}

TEST_F(PreviewTest, PageImagesCarryThePrinterResolutionDividedByTheScale)
{
    TFrmPrev prev;
    prev.Init(0);
    const QImage& page = prev.Page(1);
    EXPECT_NEAR(prev.PageResolution(), Printer()->Resolution() / prev.Scale(), 0.5);
    // In portrait the image has the A4 ratio 297/210, about 1.414, which is the square root of 2.
    EXPECT_NEAR(double(page.height()) / page.width(), std::sqrt(2.0), 0.01);
    // A font in points takes the same share of the page as on paper.
    TCanvas* canvas = prev.PageCanvas();
    canvas->Font.SetSize(72);
    // A 72 pt font is one inch high, so its text height taken as a share of the page height must
    // match the printer's share within 0.002.
    const double inchOnPage = double(canvas->TextHeight("Gg")) / page.height();
    QImage printerPage(1, 1, QImage::Format_RGB32);
    // dots per metre equal dpi / 0.0254: 600 dpi gives about 23622. This gives the reference image
    // the printer's resolution, so the font is sized as it would be on paper.
    printerPage.setDotsPerMeterX(std::lround(Printer()->Resolution() / 0.0254));
    printerPage.setDotsPerMeterY(std::lround(Printer()->Resolution() / 0.0254));
    TCanvas printerCanvas(&printerPage);
    printerCanvas.Font.SetSize(72);
    const double inchOnPaper = double(printerCanvas.TextHeight("Gg")) / Printer()->PagePixels(poPortrait).height();
    EXPECT_NEAR(inchOnPage, inchOnPaper, 0.002);

    prev.Init(kPreviewLandscape);
    EXPECT_GT(prev.Page(1).width(), prev.Page(1).height());
    prev.InitScaled(true);
    // InitScaled(true) shortens the long side to 279/297 of its length, so the ratio drops from
    // 1.414 to about 1.328.
    EXPECT_NEAR(double(prev.Page(1).width()) / prev.Page(1).height(), std::sqrt(2.0) * 279 / 297, 0.01)
        << "the grade form's long side is 279 of 297 mm";
}

TEST_F(PreviewTest, FitPlacesALandscapePageAcrossATallWindowCentredVertically)
{
    TFrmPrev prev;
    prev.Init(kPreviewLandscape);
    prev.resize(400, 900);
    // The window is shown so that the scroll area's viewport gets its size from the window before
    // the fit is checked.
    prev.show();
    prev.cbFit->setChecked(true);
    const QSize client = prev.sbPrev->viewport()->size();
    // Fit leaves a 10 pixel margin across the width and takes the height from PageRatio. Its top
    // is (client height − image height) / 2, rounded down: a 380×880 viewport gives a width of
    // 370, a height of 262 and a y of 309.
    EXPECT_EQ(prev.imPrev->width(), client.width() - 10);
    EXPECT_EQ(prev.imPrev->height(), std::lround(prev.imPrev->width() / prev.PageRatio()));
    EXPECT_EQ(prev.imPrev->y(), (client.height() - prev.imPrev->height()) / 2);

    prev.cbFit->setChecked(false);
    EXPECT_EQ(prev.imPrev->size(), prev.Page(1).size()) << "100 %: the page at its own size";
}

TEST_F(PreviewTest, TheWindowComesBackWhereItWasLeft)
{
    {
        TFrmPrev prev;
        // The inner block destroys this window before the next one is made, so the bounds have to
        // be kept when it goes and read again by the new window.
        prev.SetBounds(40, 30, 700, 520);
    }
    TFrmPrev again;
    EXPECT_EQ(again.Width(), 700);
    EXPECT_EQ(again.Height(), 520);
    EXPECT_EQ(again.Left(), 40);
    EXPECT_EQ(again.Top(), 30);
}

TEST_F(PreviewTest, PagesOfASourceAreDrawnWhenFirstShown)
{
    std::vector<int> drawn;
    TFrmPrev prev;
    prev.SetPageSource(3, [&](int page, TCanvas& canvas, const TRect& rect) {
        drawn.push_back(page);
        canvas.Brush.SetColor(clBlack);
        canvas.FillRect(rect);
    });
    EXPECT_EQ(prev.PageCount(), 3);
    // Setting the source draws only page 1. Next, Next, Prev then visits pages 2, 3 and 2, and
    // drawn ends as {1, 2, 3}, so page 2 is not drawn a second time.
    EXPECT_EQ(drawn, (std::vector<int>{1}));
    prev.btnNext->click();
    prev.btnNext->click();
    prev.btnPrev->click();
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3}));
    // A dark row 5 across the full width shows that the fill covered the whole rectangle given to
    // the drawer.
    EXPECT_EQ(darkPixelsInRow(prev.Page(2), 5), prev.Page(2).width());
}

TEST_F(PreviewTest, PrintLoopRunsOneJobWithItsPagesTitleAndOrientation)
{
    Printer()->Copies = 2;
    std::vector<int> asked;
    RunPrint(poLandscape, "Quilmar Termine", pages(3, &asked));
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    const TPrintJob& job = SimulatedJobs().front();
    EXPECT_EQ(job.Printer, "Laser");
    EXPECT_EQ(job.Title, "Quilmar Termine");
    EXPECT_EQ(job.Orientation, poLandscape);
    EXPECT_EQ(job.Pages, 3);
    EXPECT_EQ(job.Copies, 2);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
    // The job's FileName must exist on disk, which shows that the simulated printer wrote the
    // output.
    EXPECT_TRUE(QFile::exists(job.FileName));
}

TEST_F(PreviewTest, TheScaledPrintAreaIs279Of297OfTheLongSide)
{
    TRect seen;
    RunPrint(
        poLandscape, "QM", [&](TCanvas&, TRect& rect, bool&, int) { seen = rect; }, true);
    const QSize page = Printer()->PagePixels(poLandscape);
    EXPECT_EQ(seen.Right, std::lround(page.width() * 279.0 / 297));
    EXPECT_EQ(seen.Bottom, page.height());
}

TEST_F(PreviewTest, ThePdfPrinterAsksForTheFileAndDecliningPrintsNothing)
{
    Printer()->SetPrinterIndex(1);
    // SaveFile scripts the path the save dialog answers when the PDF printer asks where to write.
    dialogs->SaveFile(Path("liste.pdf"));
    RunPrint(poPortrait, "Liste", pages(2));
    EXPECT_TRUE(QFile::exists(Path("liste.pdf")));
    ASSERT_EQ(SimulatedJobs().size(), 1u);
    EXPECT_EQ(SimulatedJobs().front().Pages, 2);

    // An empty answer means the user declined: RunPrint throws EAbort and no second job is
    // recorded.
    dialogs->SaveFile("");
    EXPECT_THROW(RunPrint(poPortrait, "Liste", pages(2)), EAbort);
    EXPECT_EQ(SimulatedJobs().size(), 1u);
}

TEST_F(PreviewTest, AFailingRendererAbortsTheJobAndLeavesNoFile)
{
    // The renderer's exception passes out of RunPrint, no job is recorded and the printer is not
    // left printing.
    EXPECT_THROW(RunPrint(poPortrait, "Kaputt", [](TCanvas&, TRect&, bool&, int) { throw Exception("x"); }), Exception);
    EXPECT_TRUE(SimulatedJobs().empty());
    EXPECT_FALSE(Printer()->Printing());
}

TEST(CutNextWord, TakesTheTextUpToTheFirstBlankOrLineFeed)
{
    struct Case {
        QString text, word, rest;
    };
    // The word and one separator are removed. "  vorn" yields an empty word and keeps " vorn",
    // because only the first blank is taken, and an empty text stays empty.
    for (const Case& c : {Case{"a b", "a", "b"}, Case{"word", "word", ""}, Case{"eins\nzwei drei", "eins", "zwei drei"},
                          Case{"  vorn", "", " vorn"}, Case{" x ", "", "x "}, Case{"", "", ""}}) {
        QString s = c.text;
        EXPECT_EQ(TFrmPrinter::CutNextWord(s), c.word) << c.text.toStdString();
        EXPECT_EQ(s, c.rest) << c.text.toStdString();
    }
}

class TextInRectTest : public ::testing::Test {
protected:
    TextInRectTest() : image(400, 200, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        canvas = std::make_unique<TCanvas>(&image);
        canvas->Font.SetSize(10);
        // line is the text height of "Gg" at 10 pt and is passed to TextInRect as the line height.
        line = canvas->TextHeight("Gg");
    }
    bool blank()
    {
        // Painting is ended before the rows are scanned; any row with a dark pixel makes the image
        // count as not blank.
        canvas->End();
        for (int y = 0; y < image.height(); ++y)
            if (darkPixelsInRow(image, y))
                return false;
        return true;
    }
    QImage image;
    std::unique_ptr<TCanvas> canvas;
    int line = 0;
};

TEST_F(TextInRectTest, EmptyTextUsesNoHeightAndDrawsNothing)
{
    EXPECT_EQ(TFrmPrinter::TextInRect("", true, line, {0, 0, 400, 200}, *canvas), 0);
    EXPECT_TRUE(blank());
}

TEST_F(TextInRectTest, WrappedTextUsesOneLineHeightPerLine)
{
    const int word = canvas->TextWidth("Wort");
    const int blankWidth = canvas->TextWidth(" ");
    // Room for exactly two words a line.
    const TRect r{0, 0, 2 * word + blankWidth + 2, 200};
    EXPECT_EQ(TFrmPrinter::TextInRect("Wort Wort Wort Wort Wort", true, line, r, *canvas), 3 * line);
    // "\r\n" is treated like a blank, so both words still fit on one line.
    EXPECT_EQ(TFrmPrinter::TextInRect("Wort\r\nWort", true, line, r, *canvas), line)
        << "a line feed only separates words";
    EXPECT_EQ(TFrmPrinter::TextInRect("Wort\nWort Wort", false, line, r, *canvas), line);
    EXPECT_EQ(TFrmPrinter::TextLinesInRect("Wort\r\nWort\r\n\r\nWort Wort Wort", *canvas, line, r), 4 * line);
}

TEST_F(TextInRectTest, AWordWiderThanTheRectangleMovesDownAndLinesThatDoNotFitAreLeftOut)
{
    const TRect narrow{0, 0, 20, 200};
    // A 20 pixel wide rectangle is narrower than the word, so the word starts on the second line
    // and the height is 2 · line. Nothing may be painted at x ≥ 20.
    EXPECT_EQ(TFrmPrinter::TextInRect("Donaudampfschifffahrt", true, line, narrow, *canvas), 2 * line);
    canvas->End();
    EXPECT_EQ(darkPixelsInRow(image, line / 2), 0) << "the first line stays empty";
    for (int y = 0; y < image.height(); ++y)
        for (int x = 20; x < image.width(); ++x)
            ASSERT_GE(qGray(image.pixel(x, y)), 128) << "clipped to the rectangle at " << x << "," << y;

    image.fill(Qt::white);
    // A new canvas is made on the cleared image because blank() and End() have finished the old
    // one.
    canvas = std::make_unique<TCanvas>(&image);
    canvas->Font.SetSize(10);
    // The second line would end on the bottom edge: it is not drawn.
    const TRect low{0, 0, 400, 2 * line};
    TFrmPrinter::TextInRect("Erste", true, line, low, *canvas);
    TFrmPrinter::TextInRect(QString(80, u'x') + " zweite", true, line, TRect{0, 0, 400, 2 * line}, *canvas);
    canvas->End();
    bool secondLineDrawn = false;
    for (int y = line; y < 2 * line; ++y)
        secondLineDrawn |= darkPixelsInRow(image, y) > 0;
    EXPECT_FALSE(secondLineDrawn);
}

}  // namespace
