#pragma once
// Colours, fonts, pens, brushes and the canvas the program draws on. The
// canvas keeps the platform's drawing model on top of a QPainter: integer
// device pixels, rectangles whose right and bottom edges are exclusive, text
// placed by the top-left corner of its cell, and pen, brush and font objects
// whose changes take effect with the next drawing call.
//
// Where QPainter cannot follow the platform exactly:
// - lines and outlines wider than one pixel are centred on the figure's edge
//   by Qt's rasteriser and may differ by a pixel from the platform's;
// - a line ends one pixel short of its end point only for one-pixel pens;
// - dotted and dashed pens use Qt's dash patterns.

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <functional>
#include <vector>

class QImage;
class QPaintDevice;
class QPainter;
class QPixmap;
class QColor;
class QPoint;
class QRect;

// ------------------------------------------------------------------ geometry

struct TPoint {
    int X = 0;
    int Y = 0;
    QPoint ToQPoint() const;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Right and Bottom lie just outside the rectangle, as on the platform.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }
    QRect ToQRect() const;
    static TRect FromQRect(const QRect& r);
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int x, int y) { return {x, y}; }
inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }
void InflateRect(TRect& r, int dx, int dy);
bool PtInRect(const TRect& r, const TPoint& p);

// (number × numerator) / denominator rounded to the nearest integer, halves
// away from zero; -1 for a zero denominator.
int MulDiv(int number, int numerator, int denominator);

// ------------------------------------------------------------------- colours

// 0x00BBGGRR; with the high bit set, the index of a system colour, resolved
// through the application's palette.
using TColor = int;

constexpr TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index)); }
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);

constexpr bool IsSystemColor(TColor c) { return (static_cast<unsigned>(c) & 0x80000000u) != 0; }
// A system colour resolved to its 0x00BBGGRR value; other colours unchanged.
TColor ColorToRGB(TColor c);
// clNone becomes a fully transparent colour.
QColor ColorToQColor(TColor c);
TColor QColorToColor(const QColor& c);

// --------------------------------------------------------------------- fonts

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int;

// Size is in points, Height in pixels of the font's device (negative: the
// character height, positive: the cell height including internal leading),
// both views of one value converted with PixelsPerInch. Orientation is the
// angle of the text's baseline in tenths of a degree, counter-clockwise, so
// -900 runs downwards.
class TFont {
public:
    TFont();
    TFont(const TFont& other);
    // Copies the look of a font; between fonts of different resolution the
    // point size is kept. PixelsPerInch and OnChange stay the target's own.
    TFont& operator=(const TFont& other);
    void Assign(const TFont& source) { *this = source; }

    QString Name() const { return name_; }
    void SetName(const QString& name);
    int Size() const;
    void SetSize(int points);
    int Height() const { return height_; }
    void SetHeight(int pixels);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    int Orientation() const { return orientation_; }
    void SetOrientation(int tenthsOfDegree);
    int PixelsPerInch() const { return ppi_; }
    // Keeps the point size, as a canvas does when it moves to a device.
    void SetPixelsPerInch(int ppi);

    // The font for a QPainter, sized in device pixels. An empty Name stands
    // for the application's default family.
    QFont ToQFont() const;
    // Counts every change, so a canvas rebuilds its QFont only when needed.
    unsigned Revision() const { return revision_; }

    std::function<void()> OnChange;

private:
    void changed();

    QString name_;
    int height_;
    int ppi_;
    TColor color_ = clWindowText;
    TFontStyles style_ = 0;
    int orientation_ = 0;
    unsigned revision_ = 0;
};

// ------------------------------------------------------------- pens, brushes

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

class TPen {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    int Width() const { return width_; }
    void SetWidth(int width) { width_ = width < 1 ? 1 : width; }
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle style) { style_ = style; }

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
    TColor Color() const { return color_; }
    // Choosing a colour makes a clear brush solid again, as on the platform.
    void SetColor(TColor color);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style) { style_ = style; }

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

// -------------------------------------------------------------------- canvas

// GetDeviceCaps indexes the program asks for.
enum TDeviceCap {
    TECHNOLOGY = 2,
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
};
enum TDeviceTechnology { DT_RASDISPLAY = 1, DT_RASPRINTER = 2 };

class TCanvas {
public:
    // Measures against the screen and draws nowhere.
    TCanvas();
    // Draws on the device; a painter is opened with the first drawing call
    // and closed by End() or the destructor.
    explicit TCanvas(QPaintDevice* device);
    // Draws through a painter that stays its owner's.
    explicit TCanvas(QPainter* painter);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // A control's canvas measures against the control between paints and
    // draws through the paint event's painter while it is attached.
    void SetDevice(QPaintDevice* device);
    void Attach(QPainter* painter);
    void Detach();
    void End();

    QPainter* Painter();
    QPaintDevice* Device() const;
    bool CanDraw() const;

    TFont Font;
    TPen Pen;
    TBrush Brush;

    int TextWidth(const QString& text);
    int TextHeight(const QString& text);
    TSize TextExtent(const QString& text);
    // The top-left corner of the text's cell at (x, y), turned by the font's
    // orientation about that corner; a solid brush paints the cell first.
    // The pen position moves to the end of the text.
    void TextOut(int x, int y, const QString& text);
    // Text at (x, y) clipped to r; a solid brush fills r first.
    void TextRect(const TRect& r, int x, int y, const QString& text);

    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);  // one-pixel border in the brush colour
    void DrawFocusRect(const TRect& r);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }
    void SetPenPos(const TPoint& p) { penPos_ = p; }
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    void Draw(int x, int y, const QImage& image);
    void Draw(int x, int y, const QPixmap& pixmap);
    void StretchDraw(const TRect& r, const QImage& image);
    void StretchDraw(const TRect& r, const QPixmap& pixmap);

    // The area drawing can reach: the painter's clip, else the whole device.
    TRect ClipRect();
    int PixelsPerInchX() const;
    int PixelsPerInchY() const;
    int DeviceCaps(TDeviceCap index) const;

private:
    bool begin();
    void applyPen();
    void applyBrush();
    const QFont& qfont();
    QFontMetrics metrics();
    void drawText(int x, int y, const QString& text, const TRect* clip);
    void syncFontResolution();

    QPaintDevice* device_ = nullptr;
    QPainter* painter_ = nullptr;
    bool ownsPainter_ = false;
    TPoint penPos_;
    QFont font_;
    unsigned fontRevision_ = ~0u;
};
