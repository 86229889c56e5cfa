#pragma once
// The platform's drag and drop between the controls of this program: the
// source starts a drag with an object that says what is dragged; a control
// made a drop target is asked whether it takes the object at the mouse
// position and, when it is dropped there, receives it. Coordinates are the
// target widget's own.

#include "platform/Classes.h"

#include <QWidget>
#include <functional>
#include <memory>

class TDragObject : public TObject {};

struct TDropTarget {
    std::function<bool(TDragObject& object, int X, int Y)> OnDragOver;
    std::function<void(TDragObject& object, int X, int Y)> OnDragDrop;
};

// Runs the drag of object from source until it is dropped or cancelled;
// true when a target took it.
bool BeginDrag(QWidget* source, std::unique_ptr<TDragObject> object);
// widget (a scroll area's viewport for a grid) becomes a drop target.
void SetDropTarget(QWidget* widget, TDropTarget target);
