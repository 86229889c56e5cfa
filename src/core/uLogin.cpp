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
    OnShow = [this] {
        if (!edUsername->text().isEmpty())
            edPasswort->setFocus();
    };
    resize(320, 130);
}

namespace {

struct LoginRow {
    bool found = false;
    int prID = 0;
    QString username, passwort;
};

// The typed name is bound as a parameter, never pasted into the statement.
LoginRow findUser(TADOQuery& q, const QString& where, const QVariant& value)
{
    q.Close();
    q.SQL.SetText("SELECT PrID, Username, Passwort FROM Personen WHERE " + where);
    q.Parameters.ParamByName("Value")->Value = value;
    q.Open();
    LoginRow row;
    if (!q.IsEmpty()) {
        row.found = true;
        row.prID = q.FieldByName("PrID")->AsInteger();
        row.username = q.FieldByName("Username")->AsString();
        row.passwort = q.FieldByName("Passwort")->AsString();
    }
    q.Close();
    return row;
}

}  // namespace

bool Login()
{
    TADOQuery& q = dmMain->ADOQuery;
    TFrmLogin dialog;
    const LoginRow admin = findUser(q, "Username=:Value", QStringLiteral("Admin"));
    if (!admin.found)
        return false;
    if (admin.passwort.isEmpty()) {
        AktPrID = admin.prID;
        dmMain->SetAktPerson(AktPrID);
        return true;
    }
    if (LastPrID > 0) {
        try {
            const LoginRow last = findUser(q, "PrID=:Value", LastPrID);
            if (last.found)
                dialog.edUsername->setText(last.username);
        } catch (const std::exception&) {
            // Without the last name the user simply types it.
        }
    }
    bool result = false;
    // Deliberately: only a failed OK asks again. Any other answer, Cancel or
    // none while the program quits, ends the login.
    while (!result && dialog.ShowModal() == mrOk) {
        const LoginRow user = findUser(q, "Username=:Value", dialog.edUsername->text());
        if (user.found && dialog.edPasswort->text() == user.passwort) {
            result = true;
            AktPrID = user.prID;
            LastPrID = AktPrID;
            dmMain->SetAktPerson(AktPrID);
        } else {
            MessageDlg("Fehler beim Anmelden.", mtError, {mbOK});
        }
    }
    return result;
}
