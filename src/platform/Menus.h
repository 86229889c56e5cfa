#pragma once
// Menus: Qt's menu bar and menus carry the items; a popup menu knows the
// control it was opened on, as the platform's PopupComponent.

#include "platform/Classes.h"

#include <QMenu>
#include <functional>

class TPopupMenu : public QMenu {
    Q_OBJECT

public:
    TPopupMenu(QWidget* parent, const QString& name);
    // Opens this menu on a right click of control.
    void AttachTo(QWidget* control);
    // Opens the menu as if on control (tests and keyboard use).
    void PopupFor(QWidget* control, const QPoint& globalPos);
    QWidget* PopupComponent = nullptr;
    std::function<void()> OnPopup;
};

// A menu item with a Tag and an OnClick, for items not bound to an action.
QAction* AddMenuItem(QMenu* menu, const QString& name, const QString& caption, int tag,
                     std::function<void(QAction*)> onClick);
