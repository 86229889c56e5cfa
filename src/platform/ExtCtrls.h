#pragma once
// The platform's panel, image and radio group.

#include "platform/Classes.h"
#include "platform/Graphics.h"

#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QMouseEvent;
class QRadioButton;
class QVBoxLayout;

// The platform's shift set of a mouse event: keys and buttons held.
TShiftState MouseShiftState(const QMouseEvent* e);

enum TBevelCut { bvNone, bvLowered, bvRaised };

// A panel: a coloured area with a bevel and a caption drawn behind its
// children.
class TPanel : public QFrame {
    Q_OBJECT

public:
    TPanel(QWidget* parent, const QString& name);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    TBevelCut BevelOuter() const { return bevel_; }
    void SetBevelOuter(TBevelCut bevel);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);

    std::function<void()> OnDblClick;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString caption_;
    TBevelCut bevel_ = bvRaised;
    TColor color_ = clBtnFace;
    Qt::Alignment alignment_ = Qt::AlignCenter;
};

// An image control holding one picture. Without Stretch the picture is shown
// at its own size; Stretch fills the control, Proportional keeps the
// picture's shape (and shrinks a picture too large for the control even
// without Stretch), Center centres what is shown.
class TImage : public QWidget {
    Q_OBJECT

public:
    TImage(QWidget* parent, const QString& name);

    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    bool Empty() const { return picture_.isNull(); }
    void Clear();
    // A canvas on the picture; an empty picture first becomes a white
    // bitmap of the control's size. The control shows what was drawn.
    TCanvas* Canvas();
    // Gives the picture a new size, keeping what fits of its content.
    void SetPictureSize(int width, int height);

    bool Stretch() const { return stretch_; }
    void SetStretch(bool on);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool on);
    bool Center() const { return center_; }
    void SetCenter(bool on);

    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    // Where the picture is drawn inside the control.
    TRect DestRect() const;

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(Qt::MouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TShiftState shift, int x, int y)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void endCanvas();
    QImage picture_;
    std::unique_ptr<TCanvas> canvas_;
    bool stretch_ = false;
    bool proportional_ = false;
    bool center_ = false;
    bool pressed_ = false;
};

// A captioned group of radio buttons, one per item. Setting ItemIndex by
// code fires OnClick when the choice changes, as on the platform.
class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    TRadioGroup(QWidget* parent, const QString& name, const QString& caption);

    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }
    QStringList Items() const { return items_; }
    void SetItems(const QStringList& items);
    int ItemIndex() const { return itemIndex_; }  // -1: none chosen
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;

    std::function<void()> OnClick;

private:
    void chosen(int index);
    QStringList items_;
    std::vector<QRadioButton*> buttons_;
    QButtonGroup* group_;
    QVBoxLayout* layout_;
    int itemIndex_ = -1;
};
