/*
 * Carries drags between widgets of one process. BeginDrag puts the dragged object in a file-level
 * pointer and marks the drag's mime data with a private format. Each DropFilter that SetDropTarget
 * installs accepts only drags that carry that format while the pointer is set. On enter, move and
 * drop it asks the target's OnDragOver, then hands the object to OnDragDrop at the event's
 * position in the widget's coordinates.
 */
#include "platform/DragDrop.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

const QString kMimeType = QStringLiteral("application/x-quilmar-dragobject");
// The object of the drag under way; drags never leave the process.
TDragObject* current = nullptr;

class DropFilter : public QObject {
public:
    DropFilter(QWidget* widget, TDropTarget target) : QObject(widget), target_(std::move(target)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            const QPoint p = e->position().toPoint();
            if (ours(e) && (!target_.OnDragOver || target_.OnDragOver(*current, p.x(), p.y())))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const QPoint p = e->position().toPoint();
            // The drop is checked again with OnDragOver, so a spot the target refuses at the
            // moment of release never reaches OnDragDrop.
            if (!ours(e) || (target_.OnDragOver && !target_.OnDragOver(*current, p.x(), p.y()))) {
                e->ignore();
                return true;
            }
            e->acceptProposedAction();
            if (target_.OnDragDrop)
                target_.OnDragDrop(*current, p.x(), p.y());
            return true;
        }
        default: return false;
        }
    }

private:
    static bool ours(const QDropEvent* e) { return current && e->mimeData()->hasFormat(kMimeType); }
    TDropTarget target_;
};

}  // namespace

bool BeginDrag(QWidget* source, std::unique_ptr<TDragObject> object)
{
    auto* drag = new QDrag(source);
    auto* data = new QMimeData;
    data->setData(kMimeType, QByteArray());
    drag->setMimeData(data);
    // The pointer is valid only while exec runs, because the object is destroyed when BeginDrag
    // returns.
    current = object.get();
    const Qt::DropAction done = drag->exec(Qt::CopyAction);
    current = nullptr;
    return done != Qt::IgnoreAction;
}

void SetDropTarget(QWidget* widget, TDropTarget target)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(new DropFilter(widget, std::move(target)));
}
