#pragma once
// Buttons with the platform's modal results, default and cancel roles and
// actions. Other standard controls are Qt's own widgets named by objectName.

#include "platform/ActnList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <functional>

class TButton : public QPushButton {
    Q_OBJECT

public:
    TButton(QWidget* parent, const QString& name, const QString& caption);

    // Clicking sets the form's modal result before OnClick runs, as the
    // platform does; the form closes after OnClick when it agrees.
    int ModalResult = 0;
    void SetDefault(bool on)
    {
        setProperty("qmDefault", on);
        setDefault(on);
    }
    void SetCancel(bool on) { setProperty("qmCancel", on); }
    // Takes caption, hint, enabled and visible state from the action and runs
    // it when clicked.
    void SetAction(TAction* action);
    TAction* Action() const { return action_; }
    std::function<void()> OnClick;
    void Click() { click(); }

private:
    void clicked();
    void syncFromAction();
    TAction* action_ = nullptr;
};

// The closing buttons of a dialog: ok (modal result OK, answers Enter) and
// cancel (modal result Cancel, answers Escape), named btnOK/btnCancel unless
// given other names.
TButton* MakeOkButton(QWidget* parent, const QString& caption = QStringLiteral("OK"),
                      const QString& name = QStringLiteral("btnOK"));
TButton* MakeCancelButton(QWidget* parent, const QString& caption = QStringLiteral("Abbrechen"),
                          const QString& name = QStringLiteral("btnCancel"));
// A row with the two at its right end.
QHBoxLayout* DialogButtonRow(TButton* ok, TButton* cancel);

// Item objects of combo boxes: the platform keeps an object per item; the
// program stores integer keys there (item data).
int ComboObject(const QComboBox* combo, int index);
int ComboIndexOfObject(const QComboBox* combo, int object);
void ComboAddObject(QComboBox* combo, const QString& text, int object);
