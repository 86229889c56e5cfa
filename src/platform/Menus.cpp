/*
 * Turns a control's right click into PopupFor, which records the control in PopupComponent, runs
 * OnPopup inside Application->Guard and only then shows the menu; AddMenuItem builds tagged items
 * whose clicks also run inside Guard.
 */
#include "platform/Menus.h"

#include "platform/Forms.h"

TPopupMenu::TPopupMenu(QWidget* parent, const QString& name) : QMenu(parent) { setObjectName(name); }

void TPopupMenu::AttachTo(QWidget* control)
{
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(control, &QWidget::customContextMenuRequested, this,
                     [this, control](const QPoint& pos) { PopupFor(control, control->mapToGlobal(pos)); });
}

void TPopupMenu::PopupFor(QWidget* control, const QPoint& globalPos)
{
    // Set before OnPopup so the handler can tell which control the menu opens on.
    PopupComponent = control;
    Application->Guard([this] {
        if (OnPopup)
            OnPopup();
    });
    popup(globalPos);
}

QAction* AddMenuItem(QMenu* menu, const QString& name, const QString& caption, int tag,
                     std::function<void(QAction*)> onClick)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    SetTag(item, tag);
    if (onClick)
        QObject::connect(item, &QAction::triggered, item,
                         [item, onClick] { Application->Guard([&] { onClick(item); }); });
    return item;
}
