/*
 * TButton adds modal results, default and cancel roles and action binding to QPushButton; helpers
 * cover combo box item data and dialog button rows. A click sets the owning TForm's modal result,
 * then runs OnClick or the action inside Application->Guard, and then asks the form to check its
 * modal result.
 */
#include "platform/StdCtrls.h"

#include "platform/Forms.h"

TButton::TButton(QWidget* parent, const QString& name, const QString& caption) : QPushButton(caption, parent)
{
    setObjectName(name);
    // Keeps the button from becoming default just by taking focus in a dialog.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { clicked(); });
}

void TButton::clicked()
{
    auto* form = dynamic_cast<TForm*>(window());
    // Set before the handler runs, so OnClick can read or overwrite the result; a ModalResult
    // equal to mrNone leaves the form's result alone.
    if (ModalResult != mrNone && form)
        form->SetModalResult(ModalResult);
    // OnClick wins over the action when both are set.
    Application->Guard([this] {
        if (OnClick)
            OnClick();
        else if (action_)
            action_->Execute();
    });
    if (form)
        form->CheckModalResult();
}

void TButton::SetAction(TAction* action)
{
    action_ = action;
    if (!action_)
        return;
    syncFromAction();
    // Re-syncs whenever the action's text, hint, enabled or visible state changes.
    connect(action_, &QAction::changed, this, [this] { syncFromAction(); });
}

void TButton::syncFromAction()
{
    setText(action_->text());
    setToolTip(action_->toolTip());
    setEnabled(action_->isEnabled());
    setVisible(action_->isVisible());
}

int ComboObject(const QComboBox* combo, int index)
{
    // A null combo or an out-of-range index gives -1.
    if (!combo || index < 0 || index >= combo->count())
        return -1;
    return combo->itemData(index).toInt();
}

int ComboIndexOfObject(const QComboBox* combo, int object) { return combo ? combo->findData(object) : -1; }

void ComboAddObject(QComboBox* combo, const QString& text, int object) { combo->addItem(text, object); }

TButton* MakeOkButton(QWidget* parent, const QString& caption, const QString& name)
{
    auto* b = new TButton(parent, name, caption);
    b->ModalResult = mrOk;
    b->SetDefault(true);
    return b;
}

TButton* MakeCancelButton(QWidget* parent, const QString& caption, const QString& name)
{
    auto* b = new TButton(parent, name, caption);
    b->ModalResult = mrCancel;
    b->SetCancel(true);
    return b;
}

QHBoxLayout* DialogButtonRow(TButton* ok, TButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
