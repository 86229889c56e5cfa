/*
 * Provides a panel, an image and a radio group as Qt widgets with platform-style properties and
 * callbacks. Callbacks run through Application->Guard, so an exception in a handler becomes an
 * error box. The image keeps one QImage and a canvas drawing on it, which is ended before the
 * picture is shown, resized or replaced. The radio group fires OnClick only when its chosen index
 * changes.
 */
#include "platform/ExtCtrls.h"

#include "platform/Forms.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

// Held buttons come from buttons(), so on a release the released button is no longer in the set.
TShiftState MouseShiftState(const QMouseEvent* e)
{
    TShiftState s = ShiftStateOf(e->modifiers());
    if (e->buttons() & Qt::LeftButton)
        s |= ssLeft;
    if (e->buttons() & Qt::RightButton)
        s |= ssRight;
    if (e->buttons() & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

namespace {

void run(const std::function<void()>& handler)
{
    if (handler)
        Application->Guard(handler);
}

}  // namespace

// ---------------------------------------------------------------------- panel

TPanel::TPanel(QWidget* parent, const QString& name) : QFrame(parent)
{
    setObjectName(name);
    // The one-pixel margin keeps children off the bevel that paintEvent draws on the outermost
    // pixels.
    setContentsMargins(1, 1, 1, 1);
}

void TPanel::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
    bevel_ = bevel;
    setContentsMargins(bevel == bvNone ? QMargins() : QMargins(1, 1, 1, 1));
    update();
}

void TPanel::SetColor(TColor color)
{
    color_ = color;
    update();
}

void TPanel::SetAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, ColorToQColor(color_));
    if (bevel_ != bvNone) {
        const QColor light = ColorToQColor(clBtnHighlight);
        const QColor dark = ColorToQColor(clBtnShadow);
        // A raised bevel is light on the top and left and dark on the bottom and right; a lowered
        // one swaps them.
        const QColor& topLeft = bevel_ == bvRaised ? light : dark;
        const QColor& bottomRight = bevel_ == bvRaised ? dark : light;
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    }
    if (!caption_.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        // AlignVCenter is always added to the stored alignment, and the text is inset 2 pixels
        // left and right of the contents.
        p.drawText(contentsRect().adjusted(2, 0, -2, 0), int(alignment_ | Qt::AlignVCenter), caption_);
    }
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    QFrame::mouseDoubleClickEvent(event);
    run(OnDblClick);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    run(OnResize);
}

// ---------------------------------------------------------------------- image

TImage::TImage(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    setMouseTracking(true);
}

void TImage::endCanvas()
{
    if (canvas_)
        canvas_->End();
}

void TImage::SetPicture(const QImage& picture)
{
    // Ending and dropping the canvas first flushes drawing on the old picture, so the next Canvas
    // call paints on the new one.
    endCanvas();
    canvas_.reset();
    picture_ = picture;
    update();
}

void TImage::Clear() { SetPicture(QImage()); }

TCanvas* TImage::Canvas()
{
    if (picture_.isNull()) {
        // The size is at least 1 by 1, since a control of zero width or height would give a null
        // image again.
        picture_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
        picture_.fill(Qt::white);
        canvas_.reset();
    }
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(&picture_);
    update();
    return canvas_.get();
}

void TImage::SetPictureSize(int width, int height)
{
    QImage resized(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    resized.fill(Qt::white);
    // Ending the canvas first makes pending drawing part of what is copied; the old picture lands
    // at the top-left, cut off or padded with white.
    endCanvas();
    if (!picture_.isNull()) {
        QPainter p(&resized);
        p.drawImage(0, 0, picture_);
    }
    SetPicture(resized);
}

void TImage::SetStretch(bool on)
{
    stretch_ = on;
    update();
}

void TImage::SetProportional(bool on)
{
    proportional_ = on;
    update();
}

void TImage::SetCenter(bool on)
{
    center_ = on;
    update();
}

TRect TImage::DestRect() const
{
    int w = picture_.width();
    int h = picture_.height();
    const int cw = width();
    const int ch = height();
    // Example: a 400x200 picture in a 200x200 control with Proportional scales by min(0.5, 1.0) to
    // 200x100, and Center then puts its top at 50. Stretch alone gives the control's size, and
    // Proportional alone leaves a picture that fits at its own size.
    if (stretch_ || (proportional_ && (w > cw || h > ch))) {
        if (proportional_ && w > 0 && h > 0) {
            // The largest size of the picture's shape that fits the control.
            const double scale = std::min(double(cw) / w, double(ch) / h);
            w = static_cast<int>(w * scale);
            h = static_cast<int>(h * scale);
        } else {
            w = cw;
            h = ch;
        }
    }
    const int left = center_ ? (cw - w) / 2 : 0;
    const int top = center_ ? (ch - h) / 2 : 0;
    return Bounds(left, top, w, h);
}

void TImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    // What was drawn on the canvas reaches the picture when its painter ends.
    endCanvas();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(DestRect().ToQRect(), picture_);
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    if (OnMouseDown) {
        const QPoint p = event->position().toPoint();
        Application->Guard([&] { OnMouseDown(event->button(), MouseShiftState(event), p.x(), p.y()); });
    }
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left button pressed on this control and released inside it, so releasing
    // off the control cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        run(OnClick);
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        run(OnDblClick);
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove) {
        const QPoint p = event->position().toPoint();
        Application->Guard([&] { OnMouseMove(MouseShiftState(event), p.x(), p.y()); });
    }
}

// ---------------------------------------------------------------- radio group

TRadioGroup::TRadioGroup(QWidget* parent, const QString& name, const QString& caption)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), layout_(new QVBoxLayout(this))
{
    setObjectName(name);
    // Only user clicks emit idClicked, and chosen ignores a click on the button already chosen.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { chosen(id); });
}

void TRadioGroup::SetItems(const QStringList& items)
{
    for (QRadioButton* b : buttons_)
        delete b;
    buttons_.clear();
    items_ = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(objectName() + QString::number(i));
        group_->addButton(b, i);
        layout_->addWidget(b);
        buttons_.push_back(b);
    }
    itemIndex_ = -1;
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index] : nullptr;
}

void TRadioGroup::SetItemIndex(int index)
{
    // An index out of range counts as -1, clearing the choice.
    if (index < -1 || index >= static_cast<int>(buttons_.size()))
        index = -1;
    if (index == itemIndex_)
        return;
    if (index < 0) {
        // No button is checked then, so nothing was clicked.
        group_->setExclusive(false);
        buttons_[itemIndex_]->setChecked(false);
        group_->setExclusive(true);
        itemIndex_ = -1;
        return;
    }
    buttons_[index]->setChecked(true);
    // setChecked emits no click, so chosen is called directly to store the index and fire OnClick.
    chosen(index);
}

void TRadioGroup::chosen(int index)
{
    if (index == itemIndex_)
        return;
    // The index is stored before OnClick runs, so the handler reads the new ItemIndex.
    itemIndex_ = index;
    run(OnClick);
}
