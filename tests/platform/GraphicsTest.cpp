/*
 * Tests a drawing layer that keeps the rules of the classic Windows drawing calls on top of Qt. It
 * covers colour values with red in the low byte, MulDiv rounding, fonts whose point size and pixel
 * height are tied through pixels per inch, and a TCanvas that draws into a QImage. Each drawing
 * test paints on a white RGB32 image and reads pixels back through QColorToColor, so expectations
 * are TColor values. For text, where exact glyph pixels vary, inkBounds gives the box of dark
 * pixels instead. Pixels are read only after the canvas has left its scope or End was called.
 */
#include "platform/Graphics.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

QImage whiteImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

TColor pixel(const QImage& img, int x, int y) { return QColorToColor(img.pixelColor(x, y)); }

// Gray below 160 counts as ink, so light antialiased edges do not widen the measured box.
bool isInk(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 160; }

// The bounding box of every dark pixel.
QRect inkBounds(const QImage& img)
{
    // Starts as a null rectangle that |= grows pixel by pixel; it stays empty when nothing is
    // dark.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (isInk(img, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

TEST(Graphics, ColoursUseThePlatformByteOrder)
{
    // Red is the lowest byte, so red 0x11, green 0x22 and blue 0x33 make 0x332211; likewise
    // 0x00FF8888 reads as red 0x88, green 0x88, blue 0xFF. System colours resolve through the
    // application palette.
    EXPECT_EQ(RGB(0x11, 0x22, 0x33), 0x332211);
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(0x00FF8888), QColor(0x88, 0x88, 0xFF));
    EXPECT_EQ(QColorToColor(QColor(0, 0, 0x80)), clNavy);
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    EXPECT_EQ(ColorToQColor(clBtnFace), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(ColorToRGB(clBtnFace), QColorToColor(QGuiApplication::palette().color(QPalette::Button)));
    EXPECT_EQ(ColorToRGB(clYellow), clYellow);
}

TEST(Graphics, MulDivRoundsHalvesAwayFromZero)
{
    // 8 × 96 / 72 is 10.67, rounded to 11; 8 × 600 / 72 is 66.67, rounded to 67; -1.5 rounds away
    // from zero to -2. A zero divisor gives -1.
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
    EXPECT_EQ(MulDiv(8, 600, 72), 67);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

TEST(Graphics, FontSizeAndHeightAreOneValue)
{
    TFont f;
    // At 96 pixels per inch, 8 points is 10.67 pixels, so Height is -11. Height -16 gives 16 × 72
    // / 96 = 12 points. Copied onto the 600 ppi font, 12 points become 12 × 600 / 72 = 100, so
    // Height is -100.
    f.SetPixelsPerInch(96);
    f.SetSize(8);
    EXPECT_EQ(f.Height(), -11);
    f.SetHeight(-16);
    EXPECT_EQ(f.Size(), 12);
    EXPECT_EQ(f.ToQFont().pixelSize(), 16);

    // A printer font keeps the point size of the screen font it copies.
    TFont printerFont;
    printerFont.SetPixelsPerInch(600);
    f.SetStyle(fsBold | fsItalic);
    f.SetOrientation(-900);
    printerFont = f;
    EXPECT_EQ(printerFont.Size(), 12);
    EXPECT_EQ(printerFont.Height(), -100);
    EXPECT_EQ(printerFont.Style(), fsBold | fsItalic);
    EXPECT_EQ(printerFont.Orientation(), -900);
    EXPECT_TRUE(printerFont.ToQFont().bold());
    EXPECT_TRUE(printerFont.ToQFont().italic());

    int changes = 0;
    // OnChange fires only when a value really changes, so setting the same colour twice counts
    // once.
    printerFont.OnChange = [&] { ++changes; };
    printerFont.SetColor(clRed);
    printerFont.SetColor(clRed);
    EXPECT_EQ(changes, 1);
}

TEST(Graphics, ChoosingABrushColourMakesItSolid)
{
    TBrush b;
    // Setting a colour turns the clear brush solid.
    b.SetStyle(bsClear);
    b.SetColor(clRed);
    EXPECT_EQ(b.Style(), bsSolid);
}

TEST(Graphics, RectangleOutlineAndFillLeaveRightAndBottomEdgesOut)
{
    QImage img = whiteImage(20, 20);
    {
        TCanvas c(&img);
        c.Pen.SetColor(clBlack);
        c.Brush.SetColor(clRed);
        // Rectangle(2, 3, 10, 8) outlines columns 2 to 9 and rows 3 to 7, fills inside with the
        // brush, and leaves column 10 and row 8 untouched.
        c.Rectangle(2, 3, 10, 8);
    }
    EXPECT_EQ(pixel(img, 2, 3), clBlack);
    EXPECT_EQ(pixel(img, 9, 3), clBlack);
    EXPECT_EQ(pixel(img, 9, 7), clBlack);
    EXPECT_EQ(pixel(img, 2, 7), clBlack);
    EXPECT_EQ(pixel(img, 10, 5), clWhite);
    EXPECT_EQ(pixel(img, 5, 8), clWhite);
    EXPECT_EQ(pixel(img, 1, 5), clWhite);
    EXPECT_EQ(pixel(img, 5, 5), clRed);
    EXPECT_EQ(pixel(img, 8, 6), clRed);
}

TEST(Graphics, FillFrameAndClearBrush)
{
    QImage img = whiteImage(20, 20);
    {
        TCanvas c(&img);
        c.Brush.SetColor(clBlue);
        // FillRect stops short of the right and bottom edges. FrameRect draws a one-pixel frame in
        // the brush colour. With a clear brush, FillRect paints nothing and Rectangle draws only
        // the pen outline.
        c.FillRect(Rect(0, 0, 5, 5));
        c.Brush.SetColor(clLime);
        c.FrameRect(Rect(10, 10, 15, 15));
        c.Brush.SetStyle(bsClear);
        c.FillRect(Rect(0, 10, 5, 15));
        c.Rectangle(0, 15, 5, 20);
    }
    EXPECT_EQ(pixel(img, 4, 4), clBlue);
    EXPECT_EQ(pixel(img, 5, 4), clWhite);
    EXPECT_EQ(pixel(img, 4, 5), clWhite);
    EXPECT_EQ(pixel(img, 10, 10), clLime);
    EXPECT_EQ(pixel(img, 14, 14), clLime);
    EXPECT_EQ(pixel(img, 12, 12), clWhite);
    EXPECT_EQ(pixel(img, 15, 14), clWhite);
    EXPECT_EQ(pixel(img, 2, 12), clWhite);
    EXPECT_EQ(pixel(img, 0, 15), clBlack);
    EXPECT_EQ(pixel(img, 2, 17), clWhite);  // a clear brush leaves the inside alone
}

TEST(Graphics, LineToStopsBeforeItsEndPoint)
{
    QImage img = whiteImage(20, 20);
    TCanvas c(&img);
    // Each LineTo leaves out its end point, but the next line starts there, so (12, 5) is drawn
    // while the final (12, 15) is not. A clear pen draws nothing but still moves PenPos.
    c.MoveTo(2, 5);
    c.LineTo(12, 5);
    c.LineTo(12, 15);
    c.Pen.SetColor(clRed);
    c.Pen.SetStyle(psClear);
    c.LineTo(2, 15);
    c.End();
    EXPECT_EQ(c.PenPos(), Point(2, 15));
    EXPECT_EQ(pixel(img, 2, 5), clBlack);
    EXPECT_EQ(pixel(img, 11, 5), clBlack);
    EXPECT_EQ(pixel(img, 12, 5), clBlack);  // drawn as the start of the second line
    EXPECT_EQ(pixel(img, 12, 14), clBlack);
    EXPECT_EQ(pixel(img, 12, 15), clWhite);
    EXPECT_EQ(pixel(img, 6, 15), clWhite);  // a clear pen draws nothing
}

TEST(Graphics, TextStaysInsideItsClipRectangle)
{
    QImage img = whiteImage(200, 40);
    {
        TCanvas c(&img);
        c.Font.SetHeight(-20);
        c.Font.SetColor(clBlack);
        c.Brush.SetStyle(bsClear);
        // The clip rectangle covers columns 10 to 39 and rows 5 to 29. Ten W characters at 20
        // pixels are wider than 30 pixels, so ink reaching column 39 shows the text was cut at the
        // edge.
        c.TextRect(Rect(10, 5, 40, 30), 12, 7, "WWWWWWWWWW");
    }
    const QRect ink = inkBounds(img);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 10);
    EXPECT_LE(ink.right(), 39);
    EXPECT_GE(ink.top(), 5);
    EXPECT_LE(ink.bottom(), 29);
    EXPECT_EQ(ink.right(), 39);  // the text was cut, not moved
}

TEST(Graphics, OpaqueTextPaintsItsCellAndMovesThePen)
{
    QImage img = whiteImage(200, 40);
    TCanvas c(&img);
    c.Font.SetHeight(-12);
    c.Brush.SetColor(clYellow);
    // Opaque text fills its TextExtent cell with the brush colour, from (5, 5) to (5 + cx - 1, 5 +
    // cy - 1), and moves the pen right by cx.
    c.TextOut(5, 5, "ab");
    const TSize size = c.TextExtent("ab");
    c.End();
    EXPECT_EQ(c.PenPos(), Point(5 + size.cx, 5));
    EXPECT_EQ(pixel(img, 5, 5), clYellow);
    EXPECT_EQ(pixel(img, 5 + size.cx - 1, 5 + size.cy - 1), clYellow);
    EXPECT_EQ(pixel(img, 5 + size.cx, 5), clWhite);
    EXPECT_EQ(pixel(img, 5, 5 + size.cy), clWhite);
}

TEST(Graphics, RotatedTextTurnsAboutItsTopLeftCorner)
{
    struct Case {
        int orientation;
        bool upwards;
    };
    // A positive orientation turns the baseline upward, a negative one downward. Ink more than
    // three times taller than wide shows the text runs vertically.
    for (const Case& t : {Case{900, true}, Case{-900, false}}) {
        QImage img = whiteImage(100, 200);
        {
            TCanvas c(&img);
            c.Font.SetHeight(-14);
            c.Font.SetOrientation(t.orientation);
            c.Brush.SetStyle(bsClear);
            c.TextOut(50, 100, "Rotated");
        }
        const QRect ink = inkBounds(img);
        ASSERT_FALSE(ink.isEmpty()) << t.orientation;
        EXPECT_GT(ink.height(), 3 * ink.width()) << t.orientation;
        if (t.upwards) {
            // Baseline upwards: the glyphs lie above the point and right of it.
            EXPECT_LE(ink.bottom(), 100);
            EXPECT_GE(ink.left(), 50);
        } else {
            // Baseline downwards: below the point and left of it.
            EXPECT_GE(ink.top(), 100);
            EXPECT_LE(ink.right(), 50);
        }
    }
}

TEST(Graphics, MeasuringWithoutADeviceAndDrawingOnAPrinterLikeResolution)
{
    // A canvas without a device can still measure text, while drawing on it does nothing.
    TCanvas screen;
    EXPECT_GT(screen.TextWidth("0.00"), 0);
    EXPECT_EQ(screen.TextExtent("Gg").cy, screen.TextHeight("Gg"));
    screen.FillRect(Rect(0, 0, 10, 10));  // nowhere to draw: nothing happens

    QImage img = whiteImage(400, 400);
    // 600 dots per inch expressed per metre, since an inch is 0.0254 m. At this resolution the
    // default 8-point font is 8 × 600 / 72 = 66.67 pixels, so Height is -67.
    img.setDotsPerMeterX(qRound(600 / 0.0254));
    img.setDotsPerMeterY(qRound(600 / 0.0254));
    TCanvas c(&img);
    EXPECT_EQ(c.DeviceCaps(LOGPIXELSY), 600);
    EXPECT_EQ(c.DeviceCaps(HORZRES), 400);
    EXPECT_EQ(c.DeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(c.Font.Size(), 8);
    EXPECT_EQ(c.Font.Height(), -67);
    EXPECT_EQ(c.ClipRect(), Rect(0, 0, 400, 400));
}

TEST(Graphics, MarkerShapes)
{
    QImage img = whiteImage(30, 30);
    {
        TCanvas c(&img);
        c.Brush.SetStyle(bsClear);
        // With a clear brush the shapes are outlines only: the ellipse's top edge is inked but its
        // centre stays white. The polyline leaves out its last point, as LineTo does, so (26, 20)
        // stays white. Draw places the 2 × 2 red image with its top-left corner at (0, 20).
        c.Ellipse(2, 2, 9, 9);
        c.Polygon({Point(15, 2), Point(18, 5), Point(15, 8), Point(12, 5)});
        c.Polyline({Point(20, 20), Point(26, 20)});
        c.Draw(0, 20, [] {
            QImage dot(2, 2, QImage::Format_RGB32);
            dot.fill(Qt::red);
            return dot;
        }());
    }
    EXPECT_EQ(pixel(img, 5, 2), clBlack);
    EXPECT_EQ(pixel(img, 5, 5), clWhite);
    EXPECT_EQ(pixel(img, 15, 2), clBlack);
    EXPECT_EQ(pixel(img, 15, 5), clWhite);
    EXPECT_EQ(pixel(img, 25, 20), clBlack);
    EXPECT_EQ(pixel(img, 26, 20), clWhite);
    EXPECT_EQ(pixel(img, 1, 21), clRed);
}
