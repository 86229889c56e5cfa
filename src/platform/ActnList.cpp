/*
 * A triggered signal runs Execute, which calls OnExecute through Application->Guard only while the
 * action is enabled and a handler is set.
 */
#include "platform/ActnList.h"

#include "platform/Forms.h"

TAction::TAction(QObject* owner, const QString& name, const QString& caption, const QString& category,
                 const QString& hint)
    : QAction(caption, owner), Category(category)
{
    setObjectName(name);
    SetHint(hint);
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

void TAction::SetHint(const QString& hint)
{
    setToolTip(hint);
    setStatusTip(hint);
}

void TAction::SetChecked(bool on)
{
    // Qt checks only checkable actions, so this comes first.
    setCheckable(true);
    setChecked(on);
}

bool TAction::Execute()
{
    if (!isEnabled() || !OnExecute)
        return false;
    Application->Guard(OnExecute);
    return true;
}
