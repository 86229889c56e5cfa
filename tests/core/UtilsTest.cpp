/*
 * Tests the helper functions of uUtils: path endings, flag words, dates written for SQL, week
 * numbers, the first line of a text, file names from printer names, colour tables, colouring a
 * form, drawn markers, landscape rotation and version info. Most tests walk a table of cases and
 * print the input with each failure. The printer test switches on a simulated printer list and
 * switches it off again at its end.
 */
#include "core/uUtils.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/Printers.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(UtilsTest, AddBackslash)
{
    struct Case {
        QString in, out;
    };
    for (const Case& c : {Case{"/data/DATA", "/data/DATA/"}, Case{"/data/DATA/", "/data/DATA/"}, Case{"", ""},
                          Case{"Ordner mit Blank", "Ordner mit Blank/"}}) {
        QString path = c.in;
        // AddBackslash changes its argument as well as returning it. It appends "/", not a
        // backslash, and leaves an empty path empty.
        EXPECT_EQ(AddBackslash(path), c.out) << c.in.toStdString();
        EXPECT_EQ(path, c.out) << "the path itself changes";
    }
}

TEST(UtilsTest, FlagWords)
{
    struct Case {
        uint32_t value, mask;
        bool has;
    };
    // HasFlag holds only when every bit of the mask is set. 0x100 lacks the 0x200 of 0x300, and an
    // empty mask always holds.
    for (const Case& c : {Case{0x300, 0x100, true}, Case{0x100, 0x300, false}, Case{0x0, 0x0, true},
                          Case{0x80000000, 0x80000000, true}, Case{0xFFFFFFFF, 0x8000001, true}})
        EXPECT_EQ(HasFlag(c.value, c.mask), c.has) << std::hex << c.value << " " << c.mask;

    // Traced: 0x0F with 0x100 set is 0x10F. Clearing 0x3 gives 0x10C, setting 0x1 gives 0x10D, and
    // clearing 0x100 gives 0x0D.
    uint32_t v = 0x0F;
    SetFlag(v, 0x100);
    EXPECT_EQ(v, 0x10Fu);
    ClearFlag(v, 0x3);
    EXPECT_EQ(v, 0x10Cu);
    ChangeFlag(v, 0x1, true);
    EXPECT_EQ(v, 0x10Du);
    ChangeFlag(v, 0x100, false);
    EXPECT_EQ(v, 0x0Du);

    // Signed flag fields: the top bit is a flag like any other.
    int s = 0;
    SetFlag(s, int(0x80000000));
    EXPECT_TRUE(HasFlag(s, int(0x80000000)));
    ChangeFlag(s, int(0x80000000), false);
    EXPECT_EQ(s, 0);

    EXPECT_EQ(IMax(3, 7), 7);
    EXPECT_EQ(IMax(-2, -5), -2);
}

TEST(UtilsTest, DateToSQLWritesMonthDayYearWithSlashes)
{
    // With the date separator '.', the slashes in the results show that DateToSQL does not use the
    // separator.
    ASSERT_EQ(DateSeparator, u'.');
    struct Case {
        int y, m, d;
        QString sql;
    };
    for (const Case& c : {Case{2009, 12, 31, "#12/31/2009#"}, Case{2010, 1, 2, "#01/02/2010#"},
                          Case{1899, 12, 30, "#12/30/1899#"}, Case{4000, 1, 1, "#01/01/4000#"}})
        EXPECT_EQ(DateToSQL(EncodeDate(c.y, c.m, c.d)), c.sql);
    // Date value 0 is 12/30/1899, the zero day of these date values.
    EXPECT_EQ(DateToSQL(0), "#12/30/1899#");
    EXPECT_EQ(DateToSQL(EncodeDate(2009, 12, 31) + 0.75), "#12/31/2009#") << "the time is dropped";
}

TEST(UtilsTest, WeekNumber)
{
    struct Case {
        int y, m, d, week;
    };
    for (const Case& c : {
             // Week 1 holds January 1 when that day falls on Monday to Thursday, and otherwise
             // starts on the first Monday; the days before it count as week 0. Late December stays
             // at 53 rather than wrapping to 1. The added 0.9 shows that the time of day is
             // ignored.
             Case{2009, 1, 1, 1},     // Thursday
             Case{2010, 1, 2, 0},     // Saturday: before the first Monday of a Friday year
             Case{2010, 1, 1, 0},     // Friday
             Case{2010, 1, 4, 1},     // the first Monday
             Case{2008, 12, 29, 53},  // a Tuesday year: no wrap to the next year's week 1
             Case{2009, 12, 31, 53},
             Case{2007, 1, 1, 1},  // Monday
             Case{2007, 1, 7, 1},  // its Sunday
             Case{2007, 1, 8, 2},
             Case{2012, 1, 1, 0},  // Sunday
             Case{2012, 1, 2, 1},
         })
        EXPECT_EQ(WeekNumber(EncodeDate(c.y, c.m, c.d) + 0.9), c.week) << c.y << "-" << c.m << "-" << c.d;
}

TEST(UtilsTest, FirstLineAndFirstLineMax)
{
    const QString long40 = QString(40, u'x');
    struct Case {
        QString text;
        int n;
        QString first, firstMax;
    };
    // Only a CR ends the first line, so "nur\nLF" stays whole for FirstLine. FirstLineMax cuts to
    // n characters only when there is no CR: "nur\nLF" becomes "nur", while the 40-character line
    // before a CR stays whole despite n = 10.
    for (const Case& c : {Case{"Deutsch\r\nMathematik", 3, "Deutsch", "Deutsch"},
                          Case{"0123456789abcdef", 10, "0123456789abcdef", "0123456789"},
                          Case{long40 + "\rRest", 10, long40, long40}, Case{"\rnach", 5, "", ""}, Case{"", 4, "", ""},
                          Case{"kurz", 10, "kurz", "kurz"}, Case{"nur\nLF", 3, "nur\nLF", "nur"}}) {
        EXPECT_EQ(FirstLine(c.text), c.first) << c.text.toStdString();
        EXPECT_EQ(FirstLineMax(c.text, c.n), c.firstMax) << c.text.toStdString();
    }
}

TEST(UtilsTest, MakeFileName)
{
    struct Case {
        QString in, out;
    };
    // Each character other than ASCII letters, digits, '-', '_' and '.' becomes one '_'; the ü
    // becomes a single '_', and "\\\\" becomes two.
    for (const Case& c : {Case{"\\\\server\\HP LaserJet", "__server_HP_LaserJet"},
                          Case{"Drucker Büro 2.OG", "Drucker_B_ro_2.OG"}, Case{"a-b_c.d-09AZaz", "a-b_c.d-09AZaz"},
                          Case{"Kyocera: FS/1020 (PCL)", "Kyocera__FS_1020__PCL_"}, Case{"", ""}})
        EXPECT_EQ(MakeFileName(c.in), c.out) << c.in.toStdString();
}

TEST(UtilsTest, ColourTables)
{
    struct Case {
        int code;
        TColor mark, typ, light;
    };
    // Codes 1 to 3 have their own mark colour, and codes 4 to 6 mark in clBtnFace. Codes 0, 7 and
    // -1 fall to gray 0x888888 and 0xEEEEEE with clBtnFace.
    for (const Case& c : {Case{1, 0x0066FFFF, 0x00FF8888, 0x00FFEEEE}, Case{2, 0x00FFFF66, 0x0088FF88, 0x00EEFFEE},
                          Case{3, 0x00FF66FF, 0x008888FF, 0x00EEEEFF}, Case{4, clBtnFace, 0x00FFFF88, 0x00FFFFEE},
                          Case{5, clBtnFace, 0x0088FFFF, 0x00EEFFFF}, Case{6, clBtnFace, 0x00FF88FF, 0x00FFEEFF},
                          Case{0, clBtnFace, 0x888888, 0xEEEEEE}, Case{7, clBtnFace, 0x888888, 0xEEEEEE},
                          Case{-1, clBtnFace, 0x888888, 0xEEEEEE}}) {
        EXPECT_EQ(GetMarkColor(c.code), c.mark) << c.code;
        EXPECT_EQ(GetTypColor(c.code), c.typ) << c.code;
        EXPECT_EQ(GetTypColorLight(c.code), c.light) << c.code;
    }
}

TEST(UtilsTest, ColorFormColoursTheFormItsOwnPanelsAndEveryGrid)
{
    TForm form;
    auto* top = new TPanel(form.Client(), "panTop");
    auto* inner = new TPanel(top, "panInner");
    auto* grid = new TStringGrid(inner, "sgInner");
    top->SetColor(0x0000FF);
    inner->SetColor(0x00FF00);
    grid->SetFixedColor(0xFF0000);
    form.SetColor(0x123456);

    // Only panels placed directly on the form's client area are recoloured. Grids are recoloured
    // even inside a nested panel, and the form gets the RGB value of clBtnFace.
    ColorForm(&form);
    EXPECT_EQ(top->Color(), clBtnFace);
    EXPECT_EQ(inner->Color(), 0x00FF00) << "a panel inside a panel keeps its colour";
    EXPECT_EQ(grid->FixedColor(), clBtnFace);
    EXPECT_EQ(form.Color(), ColorToRGB(clBtnFace));
}

namespace {
// The pixels a marker at (10, 10) paints black on white, as "x,y" strings.
QStringList markerPixels(void (*draw)(TCanvas&, int, int))
{
    // A 21 by 21 white image with the marker centred at (10, 10). The blue brush would show any
    // fill as non-white pixels; the inner block ends the canvas before the pixels are read.
    QImage image(21, 21, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        TCanvas canvas(&image);
        canvas.Brush.SetColor(0x0000FF);
        canvas.Pen.SetColor(0);
        draw(canvas, 10, 10);
    }
    QStringList out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                out << QString("%1,%2").arg(x).arg(y);
    return out;
}
}  // namespace

TEST(UtilsTest, MarkersAreOutlinesAroundThePoint)
{
    struct Case {
        const char* name;
        void (*draw)(TCanvas&, int, int);
        QStringList mustHave, mustNotHave;
    };
    for (const Case& c : {
             // All markers stay inside 7..14 on both axes and leave their centre unpainted, except
             // the cross, which passes through it.
             Case{"circle", DrawMarkCircle, {"7,10", "10,7"}, {"10,10", "14,10"}},
             Case{"square", DrawMarkSquare, {"7,7", "13,13", "7,13", "13,7"}, {"10,10", "14,14"}},
             Case{"diamond", DrawMarkDiamond, {"10,7", "13,10", "10,13", "7,10"}, {"10,10", "7,7", "13,13"}},
             Case{"cross", DrawMarkCross, {"7,7", "10,10", "12,8", "8,12"}, {"10,7", "7,10"}},
         }) {
        const QStringList pixels = markerPixels(c.draw);
        for (const QString& p : c.mustHave)
            EXPECT_TRUE(pixels.contains(p)) << c.name << " lacks " << p.toStdString();
        for (const QString& p : c.mustNotHave)
            EXPECT_FALSE(pixels.contains(p)) << c.name << " paints " << p.toStdString() << " (no fill)";
        for (const QString& p : pixels) {
            const int x = p.section(',', 0, 0).toInt(), y = p.section(',', 1, 1).toInt();
            EXPECT_TRUE(x >= 7 && x <= 14 && y >= 7 && y <= 14) << c.name << " outside: " << p.toStdString();
        }
    }
}

TEST(UtilsTest, LandscapeRotationKeepsTheCurrentPrinter)
{
    // Printer 1 is made current so the test can check that rotating for printer 0 or a missing
    // printer 5 does not switch it.
    SimulatePrinters(QStringList{"Laser", "Tinte"});
    Printer()->SetPrinterIndex(1);
    EXPECT_EQ(GetLandscapeRotation(0, false), 90);
    EXPECT_EQ(GetLandscapeRotation(0, true), 270);
    EXPECT_EQ(Printer()->PrinterIndex(), 1);
    // For a missing printer the rotation is 0 unless the flag is true, which gives 270.
    EXPECT_EQ(GetLandscapeRotation(5, false), 0) << "a printer that is not there supports no landscape";
    EXPECT_EQ(GetLandscapeRotation(5, true), 270);
    EXPECT_EQ(Printer()->PrinterIndex(), 1);
    SimulatePrinters(std::nullopt);
}

TEST(UtilsTest, VersionInfo)
{
    ReadVersionInfo();
    EXPECT_EQ(ProductName, "Quilmar");
    EXPECT_FALSE(ProductVersion.isEmpty());
    const QStringList parts = FileVersion.split('.');
    ASSERT_EQ(parts.size(), 4) << FileVersion.toStdString();
    for (const QString& p : parts) {
        bool ok = false;
        p.toUInt(&ok);
        EXPECT_TRUE(ok) << FileVersion.toStdString();
    }
    EXPECT_EQ(FileVersionMS, (parts[0].toUInt() << 16) | parts[1].toUInt());
    EXPECT_EQ(FileVersionLS, (parts[2].toUInt() << 16) | parts[3].toUInt());
    EXPECT_TRUE(FileVersion.startsWith(ProductVersion + ".")) << "product " << ProductVersion.toStdString();
}
