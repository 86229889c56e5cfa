#pragma once
// Actions: a command with caption, hint, category and enabled, visible and
// checked states, shared by menu items and buttons.

#include "platform/Classes.h"

#include <QAction>
#include <functional>

class TAction : public QAction {
    Q_OBJECT

public:
    TAction(QObject* owner, const QString& name, const QString& caption, const QString& category = QString(),
            const QString& hint = QString());

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint);
    QString Category;
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool on) { setEnabled(on); }
    bool Visible() const { return isVisible(); }
    void SetVisible(bool on) { setVisible(on); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool on);
    int Tag() const { return ::Tag(this); }
    void SetTag(int tag) { ::SetTag(this, tag); }

    // Runs OnExecute; an exception reaches the default error box.
    bool Execute();
    std::function<void()> OnExecute;
    // Asked when the program refreshes action states.
    std::function<void()> OnUpdate;
    void Update()
    {
        if (OnUpdate)
            OnUpdate();
    }
};
