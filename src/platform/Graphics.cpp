/*
 * Implements the platform's geometry helpers, colour conversion, fonts and a canvas that draws
 * onto a Qt paint device. Platform colour values, including system colours looked up in the
 * application palette, become QColors. TFont keeps its height in pixels at a pixels-per-inch value
 * and bumps a revision on each real change. TCanvas turns that revision into a cached QFont and
 * either starts its own QPainter on a non-widget device or uses one attached from a paint event.
 * It applies Pen and Brush before each shape.
 */
#include "platform/Graphics.h"

#include <QGuiApplication>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <cmath>
#include <cstdlib>

// ------------------------------------------------------------------ geometry

QPoint TPoint::ToQPoint() const { return QPoint(X, Y); }

// TRect excludes Right and Bottom, so {10, 20, 30, 25} becomes QRect(10, 20, 20, 5).
QRect TRect::ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }

// left + width is used rather than QRect::right(), because right() is one pixel short of the
// exclusive edge.
TRect TRect::FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Nothing is clamped: a negative dx or dy shrinks the rectangle and can leave it empty or
// inverted.
void InflateRect(TRect& r, int dx, int dy)
{
    r.Left -= dx;
    r.Top -= dy;
    r.Right += dx;
    r.Bottom += dy;
}

// The test is half-open, so a point on Right or Bottom counts as outside.
bool PtInRect(const TRect& r, const TPoint& p)
{
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

// The product is taken in 64 bits so it cannot overflow, then rounded half away from zero.
// MulDiv(8, 96, 72) = (768 + 36) / 72 = 11, and MulDiv(-7, 1, 2) = -4. A zero denominator returns
// -1.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// ------------------------------------------------------------------- colours

namespace {

// The palette is read on every call, so theme changes are followed. An index outside 0 to 24 falls
// back to the window colour.
QColor systemColor(int index)
{
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 0: return pal.color(QPalette::Button);                             // scroll bar
    case 1: return pal.color(QPalette::Window);                             // desktop
    case 2: return pal.color(QPalette::Active, QPalette::Highlight);        // active caption
    case 3: return pal.color(QPalette::Mid);                                // inactive caption
    case 4: return pal.color(QPalette::Window);                             // menu
    case 5: return pal.color(QPalette::Base);                               // window
    case 6: return pal.color(QPalette::Shadow);                             // window frame
    case 7: return pal.color(QPalette::WindowText);                         // menu text
    case 8: return pal.color(QPalette::Text);                               // window text
    case 9: return pal.color(QPalette::Active, QPalette::HighlightedText);  // caption text
    case 10:
    case 11: return pal.color(QPalette::Window);  // borders
    case 12: return pal.color(QPalette::Mid);     // application workspace
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);                    // button face
    case 16: return pal.color(QPalette::Dark);                      // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Active, QPalette::WindowText);  // inactive caption text, readable on Mid
    case 20: return pal.color(QPalette::Light);                         // button highlight
    case 21: return pal.color(QPalette::Shadow);                        // 3D dark shadow
    case 22: return pal.color(QPalette::Midlight);                      // 3D light
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    default: return pal.color(QPalette::Window);
    }
}

}  // namespace

// Only the low byte of a system colour picks the palette entry. A plain colour comes back
// unchanged.
TColor ColorToRGB(TColor c)
{
    if (!IsSystemColor(c))
        return c;
    return QColorToColor(systemColor(static_cast<int>(static_cast<unsigned>(c) & 0xFF)));
}

QColor ColorToQColor(TColor c)
{
    // clNone maps to a fully transparent colour, not to black.
    if (c == clNone)
        return QColor(0, 0, 0, 0);
    if (IsSystemColor(c))
        return systemColor(static_cast<int>(static_cast<unsigned>(c) & 0xFF));
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Alpha is dropped, so a transparent QColor comes back as an opaque colour.
TColor QColorToColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// --------------------------------------------------------------------- fonts

namespace {

// Uses the primary screen's logical DPI, or 96 when there is no primary screen.
int screenPixelsPerInch()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    return 96;
}

constexpr int kDefaultPoints = 8;

}  // namespace

// A negative height means a character height in pixels. 8 points at 96 ppi gives -11.
TFont::TFont() : ppi_(screenPixelsPerInch()) { height_ = -MulDiv(kDefaultPoints, ppi_, 72); }

// OnChange and the revision are not taken from other; they keep the values a new font gets.
TFont::TFont(const TFont& other)
    : name_(other.name_), height_(other.height_), ppi_(other.ppi_), color_(other.color_), style_(other.style_),
      orientation_(other.orientation_)
{
}

// The target keeps its own pixels-per-inch, so the height is rescaled through points when the two
// differ. For example, -16 at 96 ppi is 12 points, which becomes -24 at 144 ppi. An assignment
// that changes nothing returns early, without a revision bump or OnChange.
TFont& TFont::operator=(const TFont& other)
{
    const int height = ppi_ == other.ppi_ ? other.height_ : -MulDiv(other.Size(), ppi_, 72);
    if (name_ == other.name_ && height_ == height && color_ == other.color_ && style_ == other.style_ &&
        orientation_ == other.orientation_)
        return *this;
    name_ = other.name_;
    height_ = height;
    color_ = other.color_;
    style_ = other.style_;
    orientation_ = other.orientation_;
    changed();
    return *this;
}

// The revision is what TCanvas::qfont compares to know when its cached QFont is stale. OnChange
// runs after the bump.
void TFont::changed()
{
    ++revision_;
    if (OnChange)
        OnChange();
}

void TFont::SetName(const QString& name)
{
    if (name_ != name) {
        name_ = name;
        changed();
    }
}

// A height of -11 at 96 ppi gives MulDiv(-11, 72, 96) = -8, so Size returns 8.
int TFont::Size() const { return -MulDiv(height_, 72, ppi_); }

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, ppi_, 72)); }

void TFont::SetHeight(int pixels)
{
    if (height_ != pixels) {
        height_ = pixels;
        changed();
    }
}

void TFont::SetColor(TColor color)
{
    if (color_ != color) {
        color_ = color;
        changed();
    }
}

void TFont::SetStyle(TFontStyles style)
{
    if (style_ != style) {
        style_ = style;
        changed();
    }
}

void TFont::SetOrientation(int tenthsOfDegree)
{
    if (orientation_ != tenthsOfDegree) {
        orientation_ = tenthsOfDegree;
        changed();
    }
}

// The point size is kept across the change: 12 points at 96 ppi (-16) becomes -24 at 144 ppi. A
// non-positive or unchanged value is ignored.
void TFont::SetPixelsPerInch(int ppi)
{
    if (ppi <= 0 || ppi == ppi_)
        return;
    const int points = Size();
    ppi_ = ppi;
    height_ = -MulDiv(points, ppi_, 72);
    changed();
}

QFont TFont::ToQFont() const
{
    // Starting from the application font means an empty name keeps its family.
    QFont f = QGuiApplication::font();
    if (!name_.isEmpty())
        f.setFamily(name_);
    f.setBold(style_ & fsBold);
    f.setItalic(style_ & fsItalic);
    f.setUnderline(style_ & fsUnderline);
    f.setStrikeOut(style_ & fsStrikeOut);
    // A height of 0 stands for the default 8 points at this font's resolution.
    const int height = height_ == 0 ? -MulDiv(kDefaultPoints, ppi_, 72) : height_;
    if (height < 0) {
        f.setPixelSize(-height);
    } else {
        // A cell height: find the character height whose cell is that tall.
        f.setPixelSize(height);
        const QFontMetricsF m(f);
        const double cell = m.ascent() + m.descent();
        // Scales by height / cell. If a 20-pixel font measures 25 pixels of ascent plus descent,
        // the character height becomes 20 * 20 / 25 = 16. It never goes below 1.
        if (cell > 0)
            f.setPixelSize(std::max(1, qRound(height * height / cell)));
    }
    return f;
}

// ------------------------------------------------------------- pens, brushes

void TBrush::SetColor(TColor color)
{
    // Giving a clear brush a colour makes it solid, so the colour actually paints.
    color_ = color;
    if (style_ == bsClear)
        style_ = bsSolid;
}

// -------------------------------------------------------------------- canvas

TCanvas::TCanvas() { syncFontResolution(); }

// Each constructor matches Font to the device's vertical DPI, so point sizes come out right on
// printers and images.
TCanvas::TCanvas(QPaintDevice* device) : device_(device) { syncFontResolution(); }

// A painter passed here is used as it stands; End deletes only a painter that begin created.
TCanvas::TCanvas(QPainter* painter) : painter_(painter)
{
    if (painter_)
        device_ = painter_->device();
    syncFontResolution();
}

TCanvas::~TCanvas() { End(); }

// Any painter is ended first, because it is bound to the old device.
void TCanvas::SetDevice(QPaintDevice* device)
{
    End();
    device_ = device;
    syncFontResolution();
}

// For paint events: the borrowed painter is marked not owned, so End and Detach only forget it.
void TCanvas::Attach(QPainter* painter)
{
    End();
    painter_ = painter;
    ownsPainter_ = false;
    if (painter_ && painter_->device())
        device_ = painter_->device();
    syncFontResolution();
}

// Only a borrowed painter is dropped here; an owned one stays until End.
void TCanvas::Detach()
{
    if (!ownsPainter_)
        painter_ = nullptr;
}

// The destructor, SetDevice and Attach all go through here, so an owned painter is always ended
// before the device changes.
void TCanvas::End()
{
    if (ownsPainter_) {
        painter_->end();
        delete painter_;
        ownsPainter_ = false;
    }
    painter_ = nullptr;
}

// Can return nullptr: a widget device with no attached painter cannot be begun.
QPainter* TCanvas::Painter()
{
    begin();
    return painter_;
}

QPaintDevice* TCanvas::Device() const { return device_; }

// Mirrors begin's conditions without starting a painter. Whether QPainter::begin would succeed on
// the device is not checked.
bool TCanvas::CanDraw() const { return painter_ != nullptr || (device_ && device_->devType() != QInternal::Widget); }

// With an attached painter, this only reports whether it is active. Otherwise one painter is
// created and reused by every later call until End.
bool TCanvas::begin()
{
    if (painter_)
        return painter_->isActive();
    // A widget can only be painted from its paint event, through Attach.
    if (!device_ || device_->devType() == QInternal::Widget)
        return false;
    auto* painter = new QPainter;
    if (!painter->begin(device_)) {
        delete painter;
        return false;
    }
    painter_ = painter;
    ownsPainter_ = true;
    return true;
}

// The vertical DPI is used because font heights are vertical measures.
void TCanvas::syncFontResolution() { Font.SetPixelsPerInch(PixelsPerInchY()); }

int TCanvas::PixelsPerInchX() const { return device_ ? device_->logicalDpiX() : screenPixelsPerInch(); }

int TCanvas::PixelsPerInchY() const { return device_ ? device_->logicalDpiY() : screenPixelsPerInch(); }

int TCanvas::DeviceCaps(TDeviceCap index) const
{
    if (!device_) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize px = screen ? screen->size() : QSize(1024, 768);
        // With no screen, the size is assumed to be 1024 by 768 at 96 DPI, so HORZSIZE is 271 mm.
        // An unknown index returns 0.
        const QSizeF mm = screen ? screen->physicalSize() : QSizeF(px.width() * 25.4 / 96, px.height() * 25.4 / 96);
        switch (index) {
        case TECHNOLOGY: return DT_RASDISPLAY;
        case HORZSIZE: return qRound(mm.width());
        case VERTSIZE: return qRound(mm.height());
        case HORZRES: return px.width();
        case VERTRES: return px.height();
        case LOGPIXELSX: return PixelsPerInchX();
        case LOGPIXELSY: return PixelsPerInchY();
        }
        return 0;
    }
    switch (index) {
    // Only a paged device, such as a printer or PDF writer, reports itself as a printer.
    case TECHNOLOGY: return dynamic_cast<QPagedPaintDevice*>(device_) ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE: return device_->widthMM();
    case VERTSIZE: return device_->heightMM();
    case HORZRES: return device_->width();
    case VERTRES: return device_->height();
    case LOGPIXELSX: return device_->logicalDpiX();
    case LOGPIXELSY: return device_->logicalDpiY();
    }
    return 0;
}

// The QFont is rebuilt only when Font's revision has moved since the last build.
const QFont& TCanvas::qfont()
{
    if (fontRevision_ != Font.Revision()) {
        font_ = Font.ToQFont();
        fontRevision_ = Font.Revision();
    }
    return font_;
}

// Measuring against the device uses its resolution, so printer text is measured at printer DPI.
QFontMetrics TCanvas::metrics() { return device_ ? QFontMetrics(qfont(), device_) : QFontMetrics(qfont()); }

int TCanvas::TextWidth(const QString& text) { return metrics().horizontalAdvance(text); }

// The height does not depend on the text; it is the font's line height.
int TCanvas::TextHeight(const QString&) { return metrics().height(); }

TSize TCanvas::TextExtent(const QString& text)
{
    const QFontMetrics m = metrics();
    return {m.horizontalAdvance(text), m.height()};
}

void TCanvas::applyPen()
{
    if (Pen.Style() == psClear) {
        painter_->setPen(Qt::NoPen);
        return;
    }
    // Indexed by the pen style; psClear was handled above, so the last entry is not reached
    // through it.
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    QPen pen(ColorToQColor(Pen.Color()), Pen.Width(), styles[Pen.Style()], Qt::RoundCap, Qt::RoundJoin);
    // Pen widths are device pixels, whatever scale a caller set on the painter.
    pen.setCosmetic(true);
    // In Qt, a cosmetic pen of width 0 draws exactly one pixel wide.
    if (Pen.Width() <= 1)
        pen.setWidth(0);
    painter_->setPen(pen);
}

void TCanvas::applyBrush()
{
    if (Brush.Style() == bsClear)
        painter_->setBrush(Qt::NoBrush);
    else
        painter_->setBrush(ColorToQColor(Brush.Color()));
}

// y is the top of the text, and it is drawn at y plus the ascent. save and restore keep the clip,
// pen and font from leaking into later calls.
void TCanvas::drawText(int x, int y, const QString& text, const TRect* clip)
{
    if (!begin())
        return;
    const QFont& font = qfont();
    const QFontMetrics m = metrics();
    painter_->save();
    if (clip)
        painter_->setClipRect(clip->ToQRect(), painter_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // With a clip, the whole clip rectangle is filled with the brush, unrotated. Without one, only
    // the text's box is filled, after the rotation.
    if (clip && Brush.Style() != bsClear)
        painter_->fillRect(clip->ToQRect(), ColorToQColor(Brush.Color()));
    painter_->translate(x, y);
    // Orientation is in tenths of a degree counter-clockwise: 900 rotates by -90 in Qt's clockwise
    // sense.
    if (Font.Orientation() != 0)
        painter_->rotate(-Font.Orientation() / 10.0);
    if (!clip && Brush.Style() != bsClear)
        painter_->fillRect(QRect(0, 0, m.horizontalAdvance(text), m.height()), ColorToQColor(Brush.Color()));
    painter_->setFont(font);
    painter_->setPen(ColorToQColor(Font.Color()));
    painter_->drawText(0, m.ascent(), text);
    painter_->restore();
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    drawText(x, y, text, nullptr);
    // The pen moves to the end of the text horizontally, whatever the orientation.
    penPos_ = {x + TextWidth(text), y};
}

// Unlike TextOut, the pen position is left where it was.
void TCanvas::TextRect(const TRect& r, int x, int y, const QString& text) { drawText(x, y, text, &r); }

void TCanvas::FillRect(const TRect& r)
{
    if (Brush.Style() == bsClear || r.IsEmpty() || !begin())
        return;
    painter_->fillRect(r.ToQRect(), ColorToQColor(Brush.Color()));
}

// Draws a one-pixel border in the brush colour, inside r: the last column is Right - 1.
void TCanvas::FrameRect(const TRect& r)
{
    if (r.IsEmpty() || !begin())
        return;
    const QColor c = ColorToQColor(Brush.Color());
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    painter_->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    painter_->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    painter_->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TCanvas::DrawFocusRect(const TRect& r)
{
    if (r.IsEmpty() || !begin())
        return;
    painter_->save();
    // Drawn as a plain black dotted line, so a second call does not erase the first.
    QPen pen(ColorToQColor(clBlack), 0, Qt::DotLine);
    pen.setCosmetic(true);
    painter_->setPen(pen);
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
    painter_->restore();
}

// {0, 0, 10, 10} fills 10 by 10 pixels, then outlines QRect(0, 0, 9, 9), which covers pixels 0 to
// 9.
void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top || !begin())
        return;
    if (Brush.Style() != bsClear)
        painter_->fillRect(QRect(left, top, right - left, bottom - top), ColorToQColor(Brush.Color()));
    if (Pen.Style() == psClear)
        return;
    applyPen();
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    if (right <= left || bottom <= top || !begin())
        return;
    applyPen();
    applyBrush();
    // The corner sizes are diameters, so they are halved to get Qt's radii.
    painter_->drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), cornerWidth / 2.0,
                              cornerHeight / 2.0);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top || !begin())
        return;
    applyPen();
    applyBrush();
    painter_->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y)
{
    const TPoint from = penPos_;
    // The pen position moves even when nothing is drawn.
    penPos_ = {x, y};
    if (Pen.Style() == psClear || (from.X == x && from.Y == y) || !begin())
        return;
    applyPen();
    if (Pen.Width() > 1) {
        painter_->drawLine(from.X, from.Y, x, y);
        return;
    }
    // One-pixel lines leave out their end point: stop one step short along
    // the major axis.
    const int dx = x - from.X;
    const int dy = y - from.Y;
    // A zero-length line returned above, so steps is at least 1. From (0,0) to (10,4), the line
    // ends at (9,4); from (0,0) to (1,0), it gives ex = 0, so only the start point is drawn.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const int ex = from.X + static_cast<int>(std::lround(static_cast<double>(dx) * (steps - 1) / steps));
    const int ey = from.Y + static_cast<int>(std::lround(static_cast<double>(dy) * (steps - 1) / steps));
    if (ex == from.X && ey == from.Y)
        painter_->drawPoint(ex, ey);
    else
        painter_->drawLine(from.X, from.Y, ex, ey);
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
    // Fewer than two points draws nothing. Qt closes the outline.
    if (points.size() < 2 || !begin())
        return;
    QPolygon poly;
    for (const TPoint& p : points)
        poly << p.ToQPoint();
    applyPen();
    applyBrush();
    painter_->drawPolygon(poly);
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
    // Each segment leaves out its end point, but the next segment starts there, so only the last
    // point is left undrawn. The pen position is restored afterwards.
    if (points.empty())
        return;
    const TPoint saved = penPos_;
    MoveTo(points.front().X, points.front().Y);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].X, points[i].Y);
    penPos_ = saved;
}

void TCanvas::Draw(int x, int y, const QImage& image)
{
    // A null image is skipped without starting a painter.
    if (!image.isNull() && begin())
        painter_->drawImage(x, y, image);
}

void TCanvas::Draw(int x, int y, const QPixmap& pixmap)
{
    if (!pixmap.isNull() && begin())
        painter_->drawPixmap(x, y, pixmap);
}

void TCanvas::StretchDraw(const TRect& r, const QImage& image)
{
    if (image.isNull() || r.IsEmpty() || !begin())
        return;
    // The smoothing hint is saved and restored so it does not stay on the painter.
    painter_->save();
    painter_->setRenderHint(QPainter::SmoothPixmapTransform);
    painter_->drawImage(r.ToQRect(), image);
    painter_->restore();
}

void TCanvas::StretchDraw(const TRect& r, const QPixmap& pixmap)
{
    if (pixmap.isNull() || r.IsEmpty() || !begin())
        return;
    painter_->save();
    painter_->setRenderHint(QPainter::SmoothPixmapTransform);
    painter_->drawPixmap(r.ToQRect(), pixmap);
    painter_->restore();
}

// Returns the painter's clip bounds, or else the whole device, or else a default TRect.
TRect TCanvas::ClipRect()
{
    if (painter_ && painter_->hasClipping())
        return TRect::FromQRect(painter_->clipBoundingRect().toAlignedRect());
    if (device_)
        return {0, 0, device_->width(), device_->height()};
    return {};
}
