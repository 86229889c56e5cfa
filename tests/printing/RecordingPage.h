/*
 * Records what a QPainter draws on an A4 page at 300 dpi instead of rendering it. metric reports
 * the page as portrait or landscape, as chosen at construction. Engine receives the painter's
 * primitives, maps text positions, lines and rectangles through the painter's current transform,
 * and appends them to the public vectors in draw order. Pixmaps, polygons and paths leave no
 * record. Tests read the vectors directly or through Texts, Find and Frames, and use Mm and Px to
 * convert between millimetres and device pixels.
 */
#pragma once
// An A4 page at 300 dpi that keeps what is drawn on it: the texts, the lines
// and the rectangles, each where it lands on the page.

#include <QColor>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRectF>
#include <QStringList>
#include <QTextItem>
#include <QTransform>
#include <climits>
#include <vector>

class RecordingPage : public QPaintDevice {
public:
    struct Text {
        QString text;
        QPointF at;  // the baseline's start
    };
    // A rectangle filled (fill valid) or outlined (pen valid).
    struct Box {
        QRectF rect;
        QColor fill;
        QColor pen;
    };
    // All in device pixels after the painter's transform, in the order drawn.
    std::vector<Text> texts;
    std::vector<QLineF> lines;
    std::vector<Box> boxes;

    // Landscape by default, 3508 × 2480 px; portrait is 2480 × 3508. The engine keeps a pointer
    // back to this page.
    explicit RecordingPage(bool landscape = true)
        : width_(landscape ? kLong : kShort), height_(landscape ? kShort : kLong), engine_(this)
    {
    }
    // QPaintDevice declares this const, which is why engine_ is mutable.
    QPaintEngine* paintEngine() const override { return &engine_; }

    // The texts in the order drawn.
    QStringList Texts() const
    {
        QStringList out;
        for (const Text& t : texts)
            out << t.text;
        return out;
    }
    // Returns the first text equal to the string, or null. The pointer points into texts and is no
    // longer valid once more texts are added.
    const Text* Find(const QString& text) const
    {
        for (const Text& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
    // The rectangles outlined with the pen colour.
    std::vector<QRectF> Frames(QColor pen = Qt::black) const
    {
        std::vector<QRectF> out;
        for (const Box& b : boxes)
            if (b.pen == pen)
                out.push_back(b.rect);
        return out;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // A4 is 297 × 210 mm. 297 × 300 / 25.4 = 3507.9, rounded to 3508, and 210 mm gives 2480.3,
    // rounded to 2480.
    static constexpr int kLong = 3508, kShort = 2480, kDpi = 300;
    // For the pages that are landscape A4 only.
    static constexpr int kWidth = kLong, kHeight = kShort;
    // Conversions at 300 dpi: Px(10) = 118.11 px and Mm(2480) = 209.97 mm.
    static double Mm(double px) { return px * 25.4 / kDpi; }
    static double Px(double mm) { return mm * kDpi / 25.4; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return width_;
        case PdmHeight: return height_;
        // The millimetre sizes follow the pixel sides: the 3508 px side reports 297 mm and the
        // other 210.
        case PdmWidthMM: return width_ == kLong ? 297 : 210;
        case PdmHeightMM: return height_ == kLong ? 297 : 210;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return kDpi;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        // Any metric not listed reports 0.
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claims every feature, so QPainter has nothing to emulate for this engine.
        explicit Engine(RecordingPage* page) : QPaintEngine(AllFeatures), page_(page) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Everything is drawn relative to the painter's transform.
        void updateState(const QPaintEngineState& state) override
        {
            // Only the transform, pen and brush are tracked; font and clip changes are ignored.
            if (state.state() & DirtyTransform)
                transform_ = state.transform();
            if (state.state() & DirtyPen)
                pen_ = state.pen();
            if (state.state() & DirtyBrush)
                brush_ = state.brush();
        }
        // Pixmaps, polygons and, further below, paths are accepted and discarded.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // mapRect stores the bounding rectangle of each transformed rectangle. A missing brush or
        // pen leaves its colour invalid, which is how a Box tells filled from outlined.
        void drawRects(const QRectF* rects, int count) override
        {
            for (int i = 0; i < count; ++i)
                page_->boxes.push_back({transform_.mapRect(rects[i]),
                                        brush_.style() == Qt::NoBrush ? QColor() : brush_.color(),
                                        pen_.style() == Qt::NoPen ? QColor() : pen_.color()});
        }
        // Integer rectangles are converted and take the same path, one at a time.
        void drawRects(const QRect* rects, int count) override
        {
            for (int i = 0; i < count; ++i) {
                const QRectF r(rects[i]);
                drawRects(&r, 1);
            }
        }
        void drawPath(const QPainterPath&) override {}
        void drawLines(const QLineF* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                page_->lines.push_back(transform_.map(lines[i]));
        }
        void drawLines(const QLine* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                page_->lines.push_back(transform_.map(QLineF(lines[i])));
        }
        // Only the string and the transformed baseline start are kept, not the font or the width.
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            page_->texts.push_back({item.text(), transform_.map(p)});
        }
        // User marks an engine type of its own rather than one of Qt's built-in types.
        Type type() const override { return User; }

    private:
        RecordingPage* page_;
        // The painter's state as last reported by updateState, applied to every later call.
        QTransform transform_;
        QPen pen_;
        QBrush brush_;
    };
    int width_, height_;
    mutable Engine engine_;
};
