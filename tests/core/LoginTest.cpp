/*
 * Tests the login dialog and the password dialog by starting the program against a prepared
 * database and registry key. Each test queues form handlers and message answers on dialogs before
 * the call that opens the dialogs, in the order they are expected to appear. The password is blank
 * for Admin unless ProtectAdmin sets one, and then the login dialog is shown. Names typed with
 * QTest key clicks count as edits the dialogs react to, while setText does not.
 */
#include "core/uDmMain.h"
#include "core/uLogin.h"
#include "core/uMain.h"
#include "core/uPasswort.h"
#include "core/uPersData.h"
#include "core/uSettings.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"
#include "support/ProgramFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Fills the login dialog and presses a button.
std::function<void(TForm&)> login(const QString& user, const QString& password, bool ok = true)
{
    // The lambda captures user, password and ok by value, so it stays valid after login returns
    // and runs only when the login form opens.
    return [=](TForm& f) {
        // The handler is queued only for "FrmLogin", so the form is known to be a TFrmLogin.
        auto& dialog = static_cast<TFrmLogin&>(f);
        dialog.edUsername->setText(user);
        dialog.edPasswort->setText(password);
        (ok ? dialog.btnOK : dialog.btnCancel)->click();
    };
}

}  // namespace

class LoginTest : public ProgramTest {
protected:
    // With Admin's password set to 'Geheim', starting the program shows the login dialog instead
    // of logging Admin in silently.
    void ProtectAdmin() { ExecOnFile({"UPDATE Personen SET Passwort='Geheim' WHERE Username='Admin'"}); }
};

TEST_F(LoginTest, AdminWithoutPasswordLogsInSilentlyAndKeepsTheLastUser)
{
    // LastPrID is set before the start, and a silent Admin login must leave it at 7.
    TRegIniFile(RegKey).WriteInteger("Param", "LastPrID", 7);
    StartProgram();
    EXPECT_TRUE(dmMain->LoggedIn);
    EXPECT_EQ(AktPrID, dmMain->GetAktPersonID());
    EXPECT_EQ(LastPrID, 7);
    // Shown records every form opened, so an empty filter means the login form never appeared.
    EXPECT_TRUE(dialogs->Shown.filter("Form:FrmLogin").isEmpty());
}

TEST_F(LoginTest, WrongPasswordAsksAgainUntilTheRightOne)
{
    ProtectAdmin();
    ExecOnFile({"INSERT INTO Personen (Username, Passwort, IsAdmin) VALUES ('meier', 'abc', FALSE)"});
    // The three attempts are a password that differs only in case, an unknown name, and an
    // upper-case name with the right password. The third one succeeds, so names match regardless
    // of case and passwords do not. Each failure is answered before the dialog comes back.
    dialogs->OnForm("FrmLogin", login("Admin", "geheim"))
        .Answer("Fehler beim Anmelden.", mrOk)
        .OnForm("FrmLogin", login("niemand", "Geheim"))
        .Answer("Fehler beim Anmelden.", mrOk)
        .OnForm("FrmLogin", login("MEIER", "abc"));
    StartProgram();
    EXPECT_TRUE(dmMain->LoggedIn);
    EXPECT_TRUE(FrmMain->pcMain->isVisibleTo(FrmMain));
    EXPECT_EQ(dmMain->ADOPersonen.FieldByName("Username")->AsString(), "meier");
    // A login through the dialog stores the logged-in person as the last user.
    EXPECT_EQ(LastPrID, AktPrID);
    EXPECT_FALSE(FrmMain->acUser->isVisible());  // not an administrator
    // Messages[0] is the first refusal, "Fehler beim Anmelden.".
    EXPECT_EQ(dialogs->Messages[0].Type, mtError);
}

TEST_F(LoginTest, AnApostropheInTheNameSimplyFailsToLogIn)
{
    ProtectAdmin();
    // The quotes and the OR clause in the name must be handled like any unknown name. Only the
    // following correct Admin login gets in.
    dialogs->OnForm("FrmLogin", login("O'Brien' OR ''='", "x"))
        .Answer("Fehler beim Anmelden.", mrOk)
        .OnForm("FrmLogin", login("Admin", "Geheim"));
    StartProgram();
    EXPECT_TRUE(dmMain->LoggedIn);
    // Admin is an administrator, so the user management action is shown.
    EXPECT_TRUE(FrmMain->acUser->isVisible());
}

TEST_F(LoginTest, CancelEndsTheProgram)
{
    ProtectAdmin();
    // ok=false presses Cancel instead of OK.
    dialogs->OnForm("FrmLogin", login("Admin", "", false));
    StartProgram();
    EXPECT_FALSE(dmMain->LoggedIn);
    EXPECT_TRUE(Application->Terminated);
    EXPECT_FALSE(FrmMain->pcMain->isVisibleTo(FrmMain));
}

TEST_F(LoginTest, TheLastUserIsProposedUnlessHeWasDeleted)
{
    ProtectAdmin();
    ExecOnFile({"INSERT INTO Personen (Username, Passwort, IsAdmin) VALUES ('huber', 'x', FALSE)"});
    // LastPrID 2 must point to the inserted huber row, because the first start has to propose him.
    TRegIniFile(RegKey).WriteInteger("Param", "LastPrID", 2);
    QString proposed;
    dialogs->OnForm("FrmLogin", [&](TForm& f) {
        proposed = static_cast<TFrmLogin&>(f).edUsername->text();
        login("huber", "x")(f);
    });
    StartProgram();
    EXPECT_EQ(proposed, "huber");
    // The stop and restart make the program read LastPrID again after huber's row is deleted.
    StopProgram();

    ExecOnFile({"DELETE FROM Personen WHERE Username='huber'"});
    dialogs->OnForm("FrmLogin", [&](TForm& f) {
        proposed = static_cast<TFrmLogin&>(f).edUsername->text();
        login("Admin", "Geheim")(f);
    });
    StartProgram();
    // The stored ID no longer has a row, so no name is proposed.
    EXPECT_EQ(proposed, "");
}

TEST_F(LoginTest, PasswordChangeChecksTheRepeatAndTheOldPassword)
{
    StartProgram();
    auto fill = [](const QString& alt, const QString& neu1, const QString& neu2) {
        return [=](TForm& f) {
            auto& d = static_cast<TFrmPasswort&>(f);
            // Typed, so the dialog notices the change.
            for (auto [ed, text] : {std::pair{d.edAlt, alt}, {d.edNeu1, neu1}, {d.edNeu2, neu2}}) {
                ed->clear();
                // Typing an extra "x" and erasing it makes even an empty text produce key edits.
                QTest::keyClicks(ed, text + "x");
                QTest::keyClick(ed, Qt::Key_Backspace);
            }
            d.btnOK->click();
        };
    };
    // Admin's old password is empty. The attempts are a repeat that differs in case, a wrong old
    // password, and finally a valid change.
    dialogs->OnForm("FrmPasswort", fill("", "neu", "Neu"))
        .Answer("Fehler beim Eingeben der Kennwörter.", mrOk)
        .OnForm("FrmPasswort", fill("falsch", "neu", "neu"))
        .Answer("Fehler beim Eingeben der Kennwörter.", mrOk)
        .OnForm("FrmPasswort", fill("", "neu", "neu"));
    FrmMain->acKennwort->Execute();
    EXPECT_EQ(dmMain->ADOPersonen.FieldByName("Passwort")->AsString(), "neu");

    // Back to an empty password: the next start logs in silently again.
    dialogs->OnForm("FrmPasswort", fill("neu", "", ""));
    FrmMain->acKennwort->Execute();
    // Restarting checks that the emptied password is stored and that the login is silent again.
    StopProgram();
    StartProgram();
    EXPECT_TRUE(dmMain->LoggedIn);
}

TEST_F(LoginTest, PasswordDialogWithoutChangesClosesWithoutChecks)
{
    StartProgram();
    // OK is pressed without typing, so no check message is queued and the password stays empty.
    dialogs->OnForm("FrmPasswort", [](TForm& f) { static_cast<TFrmPasswort&>(f).btnOK->click(); });
    FrmMain->acKennwort->Execute();
    EXPECT_EQ(dmMain->ADOPersonen.FieldByName("Passwort")->AsString(), "");
}

// Before the login nobody may read whose record is current.
TEST_F(LoginTest, TheCaptionNamesNoRecordBeforeTheLogin)
{
    ProtectAdmin();
    dialogs->OnForm("FrmLogin", [](TForm& f) {
        // This runs while the login dialog is open, before any record is current.
        EXPECT_EQ(FrmMain->Caption(), "Quilmar Schülerverwaltung");
        login("Admin", "Geheim")(f);
    });
    StartProgram();
    EXPECT_TRUE(dmMain->LoggedIn);
    EXPECT_TRUE(FrmMain->Caption().startsWith("Quilmar Schülerverwaltung: "));
}

// The user line of the password dialog follows a rename made from it.
TEST_F(LoginTest, ThePasswordDialogShowsTheNewName)
{
    StartProgram();
    dialogs->OnForm("FrmPasswort", [](TForm& f) {
        auto& d = static_cast<TFrmPasswort&>(f);
        // btnRename opens FrmPersData, so the handler queued below runs inside this click before
        // the label is read.
        d.btnRename->click();
        EXPECT_EQ(d.lbUser->text(), "Admin  Huber Anna");
        d.btnCancel->click();
    });
    dialogs->OnForm("FrmPersData", [](TForm& f) {
        auto& p = static_cast<TFrmPersData&>(f);
        // selectAll followed by typing replaces the field's text as key edits.
        for (auto [ed, text] : {std::pair{p.dbedFamname, "Huber"}, {p.dbedVorname, "Anna"}}) {
            ed->selectAll();
            QTest::keyClicks(ed, text);
        }
        p.btnClose->click();
    });
    FrmMain->acKennwort->Execute();
}
