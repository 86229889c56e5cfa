/*
 * Runs the start-up login against the people records. When the record "Admin" has an empty
 * password, that user is logged in at once and no dialog appears. Otherwise the dialog shows with
 * the last user's name filled in and repeats after each wrong name or password. A successful login
 * sets AktPrID and dmMain's current person.
 */
#include "core/uLogin.h"

#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "platform/StdCtrls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TFrmLogin::TFrmLogin()
{
    setObjectName("FrmLogin");
    SetCaption("Quilmar Login");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* form = new QFormLayout;
    edUsername = new QLineEdit(Client());
    edUsername->setObjectName("edUsername");
    edPasswort = new QLineEdit(Client());
    edPasswort->setObjectName("edPasswort");
    edPasswort->setEchoMode(QLineEdit::Password);
    form->addRow("Anmeldename:", edUsername);
    form->addRow("Kennwort:", edPasswort);
    layout->addLayout(form);
    btnOK = MakeOkButton(Client());
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));
    edPasswort->clear();
    // With a name already filled in, the focus goes to the password so only that needs typing.
    OnShow = [this] {
        if (!edUsername->text().isEmpty())
            edPasswort->setFocus();
    };
    resize(320, 130);
}

bool Login()
{
    TFrmLogin dialog;
    // Without a record "Admin" the login fails before any dialog is shown.
    const auto admin = dmMain->FindPersonByName(QStringLiteral("Admin"));
    if (!admin)
        return false;
    // This path leaves LastPrID unchanged, unlike a login through the dialog.
    if (admin->Passwort.isEmpty()) {
        AktPrID = admin->PrID;
        dmMain->SetAktPerson(AktPrID);
        return true;
    }
    if (LastPrID > 0) {
        try {
            if (const auto last = dmMain->FindPersonByID(LastPrID))
                dialog.edUsername->setText(last->Username);
        } catch (const std::exception&) {
            // Without the last name the user simply types it.
        }
    }
    bool result = false;
    // Deliberately: only a failed OK asks again. Any other answer, Cancel or
    // none while the program quits, ends the login.
    while (!result && dialog.ShowModal() == mrOk) {
        const auto user = dmMain->FindPersonByName(dialog.edUsername->text());
        // An unknown name and a wrong password get the same message; passwords are compared
        // exactly, case included.
        if (user && dialog.edPasswort->text() == user->Passwort) {
            result = true;
            AktPrID = user->PrID;
            LastPrID = AktPrID;
            dmMain->SetAktPerson(AktPrID);
        } else {
            MessageDlg("Fehler beim Anmelden.", mtError, {mbOK});
        }
    }
    return result;
}
