/*
 * Lets the logged-in person change the password of the current row of dmMain->ADOPersonen. The
 * dialog checks the typed passwords when it closes with OK, and ChangePasswort writes the new one
 * only after OK and an edit. The rename button opens the person's data dialog and then shows the
 * user line again.
 */
#include "core/uPasswort.h"

#include "core/uDmMain.h"
#include "core/uPersData.h"
#include "platform/StdCtrls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFrmPasswort::TFrmPasswort()
{
    setObjectName("FrmPasswort");
    SetCaption("Quilmar: Kennwort ändern");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* form = new QFormLayout;
    lbUser = new QLabel(Client());
    lbUser->setObjectName("lbUser");
    showUser();
    form->addRow("User:", lbUser);
    // Makes a masked field. Only edits by the user (textEdited) set Changed; text set from code
    // would not.
    auto masked = [this](const char* name) {
        auto* ed = new QLineEdit(Client());
        ed->setObjectName(name);
        ed->setEchoMode(QLineEdit::Password);
        QObject::connect(ed, &QLineEdit::textEdited, this, [this] { Changed = true; });
        return ed;
    };
    edAlt = masked("edAlt");
    edNeu1 = masked("edNeu1");
    edNeu2 = masked("edNeu2");
    form->addRow("Altes Kennwort:", edAlt);
    form->addRow("Neues Kennwort:", edNeu1);
    form->addRow("Wiederholung", edNeu2);
    layout->addLayout(form);
    btnRename = new TButton(Client(), "btnRename", "Namen ändern...");
    btnOK = MakeOkButton(Client());
    btnCancel = MakeCancelButton(Client());
    auto* buttons = DialogButtonRow(btnOK, btnCancel);
    buttons->insertWidget(0, btnRename);
    layout->addLayout(buttons);
    btnRename->OnClick = [this] {
        TFrmPersData data;
        data.ShowModal();
        showUser();
    };
    OnCloseQuery = [this](bool& canClose) {
        // An OK without any edit closes unchecked, and ChangePasswort then writes nothing.
        if (ModalResult() != mrOk || !Changed)
            return;
        TADOTable& person = dmMain->ADOPersonen;
        // The old password must match the stored one exactly, case included, and both new entries
        // must be equal.
        if (edNeu1->text() != edNeu2->text() || edAlt->text() != person.FieldByName("Passwort")->AsString()) {
            MessageDlg("Fehler beim Eingeben der Kennwörter.", mtError, {mbOK});
            canClose = false;
        }
    };
    resize(360, 190);
}

void TFrmPasswort::showUser()
{
    TADOTable& p = dmMain->ADOPersonen;
    // With no open table or no person, the label keeps its previous text.
    if (p.Active() && !p.IsEmpty())
        lbUser->setText(p.FieldByName("Username")->AsString() + "  " + p.FieldByName("Gesname")->AsString());
}

// Runs the dialog and stores the new password after OK with a change.
void ChangePasswort()
{
    TFrmPasswort dialog;
    if (dialog.ShowModal() != mrOk || !dialog.Changed)
        return;
    TADOTable& person = dmMain->ADOPersonen;
    person.Edit();
    person.FieldByName("Passwort")->SetAsString(dialog.edNeu1->text());
    person.Post();
}
