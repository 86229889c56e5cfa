/*
 * Drives the user administration window and the data module's rights checks against a database
 * that the program fixture starts. SetUp adds a school year, the classes and the group, and two
 * subjects with raw SQL. It then reloads the data module's lists so that combo boxes and lookups
 * see them. The helpers run SQL, read single values, add users, read stored rights, switch the
 * logged-in person and select a class and subject. A window test registers a handler for "frmUser"
 * and queues answers to the expected message boxes. It then calls run(), which executes the main
 * window's user action so that the handler works in the opened form.
 */
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "school/UUser.h"
#include "support/ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// The forms handed to OnForm handlers arrive as TForm references. With a reference, dynamic_cast
// throws std::bad_cast when the form is not a TfrmUser.
TfrmUser& userForm(TForm& f) { return dynamic_cast<TfrmUser&>(f); }

void choose(QComboBox* combo, int key)
{
    // The assertion names the box when key is not among its items. Because ASSERT in a void
    // function only returns from that function, the caller keeps running after the failure is
    // recorded.
    const int index = combo->findData(key);
    ASSERT_GE(index, 0) << combo->objectName().toStdString();
    // setCurrentIndex does not emit activated, so the signal is raised by hand to run the form's
    // reaction as a user's choice would.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    ProcessPendingMessages();
}

void type(QLineEdit* edit, const QString& text)
{
    // Selecting all first makes the typed keys replace the old text. With an empty text no key is
    // sent, so the edit keeps its old content, selected.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// One school year with the classes 1a and 1b and the group G1; the subjects
// Deutsch and Mathematik; the program runs with "Admin" logged in.
class UsersRightsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
        sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
        // The year's PID is read back as the highest PID right after the insert and serves as the
        // JID of the classes.
        const int year = value("SELECT MAX(PID) FROM Params").toInt();
        // Only "G1" starts with G, so it is stored as a group (Gruppe TRUE) and the two classes as
        // FALSE.
        for (const char* kurz : {"1a", "1b", "G1"})
            sql(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags) VALUES (%1, '%2', '', %3, 0)")
                    .arg(year)
                    .arg(kurz)
                    .arg(kurz[0] == 'G' ? "TRUE" : "FALSE"));
        // The inserts leave KID to the database, so each class's id is looked up by its short
        // name.
        k1a = value("SELECT KID FROM Klassen WHERE Kurz='1a'").toInt();
        k1b = value("SELECT KID FROM Klassen WHERE Kurz='1b'").toInt();
        // The subjects are Params rows of type 1; their PIDs are the subject ids that the rights
        // rows and the subject boxes use.
        for (const char* fach : {"Deutsch", "Mathematik"})
            sql(QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 1, '%1', 0)").arg(fach));
        deutsch = value("SELECT PID FROM Params WHERE Bezeichnung='Deutsch'").toInt();
        mathe = value("SELECT PID FROM Params WHERE Bezeichnung='Mathematik'").toInt();
        // The year table and the lists were loaded before these rows existed. Reopening and
        // refreshing lets the window's boxes offer the new classes and subjects.
        dmMain->ADOJahre.Close();
        dmMain->ADOJahre.Open();
        dmMain->RefreshLists(ptAlle);
        ProcessPendingMessages();
        // Admin's row exists once the program has started; its PrID is kept for the cases that act
        // as administrator.
        admin = value("SELECT PrID FROM Personen WHERE Username='Admin'").toInt();
    }

    void sql(const QString& text) { dmMain->ADOConn.Execute(text); }
    QVariant value(const QString& text)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(text);
        q.Open();
        // A query without rows answers an invalid QVariant, which toInt turns into 0 and toString
        // into an empty string.
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->AsVariant();
    }
    int addUser(const QString& name, int kid = 0, bool isAdmin = false)
    {
        // The user gets an empty password. A kid of 0 is what the tests read back as "no class of
        // his own".
        sql(QString("INSERT INTO Personen (Username, Passwort, KID, IsAdmin) VALUES ('%1', '', %2, %3)")
                .arg(name)
                .arg(kid)
                .arg(isAdmin ? "TRUE" : "FALSE"));
        // The new PrID is taken as the highest one after the insert, which holds while nothing
        // else adds persons in between.
        return value("SELECT MAX(PrID) FROM Personen").toInt();
    }
    // The stored rights of a user on a class and subject: "" without a row,
    // else "L", "S" or "LS".
    QString rights(int prid, int kid, int fid)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(QString("SELECT Lesen, Schreiben FROM Rechte WHERE PrID=%1 AND KID=%2 AND FID=%3")
                          .arg(prid)
                          .arg(kid)
                          .arg(fid));
        q.Open();
        // Without a row the answer is "-", which is what the tests compare against.
        if (q.IsEmpty())
            return "-";
        // With a row the letters are concatenated, so a row with both flags false would answer "".
        return QString(q.FieldByName("Lesen")->AsBoolean() ? "L" : "") +
               (q.FieldByName("Schreiben")->AsBoolean() ? "S" : "");
    }
    // The program as the user would find it after logging in.
    void logInAs(int prid)
    {
        // The global current person is set first. The refresh lets ADOPersonen contain users that
        // addUser inserted with plain SQL before SetAktPerson looks for the person.
        AktPrID = prid;
        dmMain->ADOPersonen.Refresh();
        dmMain->SetAktPerson(prid);
        ProcessPendingMessages();
    }
    void select(int kid, int fid)
    {
        // CanRead and CanWrite judge the currently selected class and subject, so both are set
        // before the data module is asked.
        dmMain->SetAktKlGr(kid);
        dmMain->SetAktFach(fid);
        ProcessPendingMessages();
    }
    // Opens the user administration; act works in it, then it is closed.
    void administer(std::function<void(TfrmUser&)> act)
    {
        // The handler takes its own copy of act because it runs later, when run() opens the
        // window, after administer has returned.
        dialogs->OnForm("frmUser", [act](TForm& f) {
            act(userForm(f));
            // The handler closes the window after act, so an act must leave it open.
            userForm(f).btnClose->click();
        });
    }
    void run() { FrmMain->acUser->Execute(); }

    // Every id stays 0 until SetUp reads it from the database.
    int k1a = 0, k1b = 0, deutsch = 0, mathe = 0, admin = 0;
};

}  // namespace

TEST_F(UsersRightsTest, RightsFollowAdministratorClassTeacherAndRightsRows)
{
    // The class teacher gets class 1b through the KID of his person row and holds no rights rows.
    const int reader = addUser("leser");
    const int writer = addUser("schreiber");
    const int teacher = addUser("kv", k1b);
    // As the next test shows for stored rows, 2 gives read only and 4 gives read and write.
    dmMain->SetRechte(reader, k1a, deutsch, 2);
    dmMain->SetRechte(writer, k1a, deutsch, 4);
    struct Case {
        int prid;
        int kid, fid;
        bool read, write;
    };
    // Admin may read and write anywhere. The reader may only read, and only 1a in Deutsch. The
    // writer may do both there. The class teacher may do both in every subject of 1b but nothing
    // in 1a.
    const Case cases[] = {
        {admin, k1a, deutsch, true, true},     {admin, k1b, mathe, true, true},
        {reader, k1a, deutsch, true, false},   {reader, k1a, mathe, false, false},
        {reader, k1b, deutsch, false, false},  {writer, k1a, deutsch, true, true},
        {teacher, k1b, deutsch, true, true},   {teacher, k1b, mathe, true, true},
        {teacher, k1a, deutsch, false, false},
    };
    for (const Case& c : cases) {
        // The trace names the case, so a failure inside the loop says which user, class and
        // subject it was.
        SCOPED_TRACE(testing::Message() << "PrID " << c.prid << " KID " << c.kid << " FID " << c.fid);
        logInAs(c.prid);
        select(c.kid, c.fid);
        EXPECT_EQ(dmMain->CanRead(), c.read);
        EXPECT_EQ(dmMain->CanWrite(), c.write);
    }

    // Before a login nobody has any right, administrators included.
    logInAs(admin);
    // Clearing the flag after an administrator's login shows that LoggedIn is judged before the
    // administrator's rights.
    dmMain->LoggedIn = false;
    EXPECT_FALSE(dmMain->CanRead());
    EXPECT_FALSE(dmMain->CanWrite());
}

TEST_F(UsersRightsTest, SetRechteStoresReadWithWriteAndDeletesEmptyRows)
{
    const int user = addUser("lehrer");
    // With no row, 0 changes nothing and the call still answers true.
    EXPECT_TRUE(dmMain->SetRechte(user, k1a, deutsch, 0));
    EXPECT_EQ(rights(user, k1a, deutsch), "-");
    // 4 stores the read right together with the write right.
    EXPECT_TRUE(dmMain->SetRechte(user, k1a, deutsch, 4));
    EXPECT_EQ(rights(user, k1a, deutsch), "LS");
    // 2 on the existing row takes the write right away and leaves read.
    EXPECT_TRUE(dmMain->SetRechte(user, k1a, deutsch, 2));
    EXPECT_EQ(rights(user, k1a, deutsch), "L");
    // 0 on an existing row deletes that row, and this call is expected to answer false.
    EXPECT_FALSE(dmMain->SetRechte(user, k1a, deutsch, 0));
    EXPECT_EQ(rights(user, k1a, deutsch), "-");
    // Counting the whole table shows that no empty row was left behind.
    EXPECT_EQ(value("SELECT COUNT(*) FROM Rechte").toInt(), 0);
    // Booleans are stored as the rest of the program reads them.
    dmMain->SetRechte(user, k1b, mathe, 6);
    // After storing 6, the row must match a plain SQL comparison with TRUE on both columns.
    EXPECT_EQ(value("SELECT COUNT(*) FROM Rechte WHERE Lesen=TRUE AND Schreiben=TRUE").toInt(), 1);
}

TEST_F(UsersRightsTest, RightsBoxesStoreWhatTheUserMeant)
{
    const int user = addUser("lehrer");
    administer([&](TfrmUser& u) {
        // Locate moves the window's user dataset onto the new user, whose rights the page then
        // shows.
        ASSERT_TRUE(u.ADOUser.Locate("PrID", user));
        u.PCUser->SetActivePage(u.tsRights);
        choose(u.cbUKlGr, k1a);
        choose(u.cbUFach, deutsch);
        // The read box is only checked once both a class and a subject are chosen.
        ASSERT_TRUE(u.cbLesen->isEnabled());
        EXPECT_FALSE(u.cbLesen->isChecked());

        // Ticking only the write right stores and shows read as well.
        u.cbSchreiben->click();
        ProcessPendingMessages();
        EXPECT_EQ(rights(user, k1a, deutsch), "LS");
        EXPECT_TRUE(u.cbLesen->isChecked());
        EXPECT_TRUE(u.cbSchreiben->isChecked());
        // The rights grid shows the new row at once.
        EXPECT_EQ(u.dgRights->CellText(3, 1), "JA");

        // Unticking read while write stays asks; No keeps both.
        u.cbLesen->click();
        ProcessPendingMessages();
        EXPECT_EQ(rights(user, k1a, deutsch), "LS");
        EXPECT_TRUE(u.cbLesen->isChecked());
        EXPECT_TRUE(u.cbSchreiben->isChecked());

        // Yes removes both: the row goes.
        u.cbLesen->click();
        ProcessPendingMessages();
        EXPECT_EQ(rights(user, k1a, deutsch), "-");
        EXPECT_FALSE(u.cbLesen->isChecked());
        EXPECT_FALSE(u.cbSchreiben->isChecked());
        EXPECT_EQ(u.cbUKlGr->currentData().toInt(), k1a);

        // Read alone, then write added and taken away again: no questions.
        u.cbLesen->click();
        ProcessPendingMessages();
        EXPECT_EQ(rights(user, k1a, deutsch), "L");
        u.cbSchreiben->click();
        ProcessPendingMessages();
        EXPECT_EQ(rights(user, k1a, deutsch), "LS");
        u.cbSchreiben->click();
        ProcessPendingMessages();
        EXPECT_EQ(rights(user, k1a, deutsch), "L");
        u.cbLesen->click();
        ProcessPendingMessages();
        EXPECT_EQ(rights(user, k1a, deutsch), "-");

        // Another subject shows its own state; moving in the grid chooses its row.
        dmMain->SetRechte(user, k1a, mathe, 2);
        dmMain->SetRechte(user, k1b, mathe, 4);
        PostMessage(u.Handle(), WM_RECHTESYNC, k1b, mathe);
        ProcessPendingMessages();
        EXPECT_TRUE(u.cbSchreiben->isChecked());
        // For Deutsch no row exists any more, so the write box is cleared.
        choose(u.cbUFach, deutsch);
        EXPECT_FALSE(u.cbSchreiben->isChecked());
        // Moving in the rights dataset selects the row's class and subject in the boxes. By these
        // expectations, 1a/Mathematik comes first and 1b/Mathematik second.
        u.ADOURechte.First();
        EXPECT_EQ(u.cbUKlGr->currentData().toInt(), k1a);
        EXPECT_EQ(u.cbUFach->currentData().toInt(), mathe);
        EXPECT_TRUE(u.cbLesen->isChecked());
        EXPECT_FALSE(u.cbSchreiben->isChecked());
        u.ADOURechte.Next();
        EXPECT_EQ(u.cbUKlGr->currentData().toInt(), k1b);
        EXPECT_TRUE(u.cbSchreiben->isChecked());
    });
    // Answer returns the service, so the two answers chain and are used in the order the question
    // comes up.
    dialogs->Answer("Beide Rechte löschen?", mrNo).Answer("Beide Rechte löschen?", mrYes);
    run();
    // Exactly two boxes: the two questions about removing both rights.
    EXPECT_EQ(dialogs->Messages.size(), 2u);
}

TEST_F(UsersRightsTest, TheClassTeacherNeedsNoRightsForHisClass)
{
    const int user = addUser("kv");
    administer([&](TfrmUser& u) {
        ASSERT_TRUE(u.ADOUser.Locate("PrID", user));
        u.PCUser->SetActivePage(u.tsRights);
        // The class teacher is set through the lookup box like a user's choice: the index is found
        // by item data and activated is emitted by hand.
        const int index = u.dblcKlasse->findData(k1b);
        ASSERT_GE(index, 0);
        u.dblcKlasse->setCurrentIndex(index);
        emit u.dblcKlasse->activated(index);
        // Posting writes the person row, so KID is checked in the database right after.
        u.dbnUser->BtnClick(nbPost);
        EXPECT_EQ(value(QString("SELECT KID FROM Personen WHERE PrID=%1").arg(user)).toInt(), k1b);
        // The user grid shows the class by its short name, in the current record's row.
        EXPECT_EQ(u.dgUser->CellText(3, u.ADOUser.RecNo()), "1b");

        choose(u.cbUKlGr, k1b);
        choose(u.cbUFach, deutsch);
        u.cbLesen->click();
        ProcessPendingMessages();
        EXPECT_EQ(rights(user, k1b, deutsch), "-");
        EXPECT_FALSE(u.cbLesen->isChecked());

        // Removing the class teacher sets KID to 0 at once, and read can then be stored for 1b
        // like any class.
        u.btnDelKV->click();
        EXPECT_EQ(value(QString("SELECT KID FROM Personen WHERE PrID=%1").arg(user)).toInt(), 0);
        u.cbLesen->click();
        ProcessPendingMessages();
        EXPECT_EQ(rights(user, k1b, deutsch), "L");
    });
    dialogs->Answer("Der Klassenvorstand hat für die eigene Klasse alle Lese- und Schreibrechte.", mrOk);
    run();
}

TEST_F(UsersRightsTest, ANewUserNeedsTheExactPasswordRepeat)
{
    administer([&](TfrmUser& u) {
        u.dbnUser->BtnClick(nbInsert);
        EXPECT_FALSE(u.dbcbIsAdmin->isChecked());
        type(u.dbedUsername, "O'Brien");
        type(u.dbedPasswort, "Geheim");
        type(u.dbedFamname, "O'Brien");
        type(u.dbedVorname, "Anna");
        // The repeats differ in case, in a trailing blank and by an empty text. Typing the empty
        // text sends no keys, so the edit keeps the previous wrong repeat. Each post stays in
        // insert state and shows the message queued three times below.
        for (const char* repeat : {"geheim", "Geheim ", ""}) {
            type(u.edPwd2, repeat);
            u.dbnUser->BtnClick(nbPost);
            EXPECT_EQ(u.ADOUser.State(), dsInsert) << repeat;
        }
        type(u.edPwd2, "Geheim");
        u.dbnUser->BtnClick(nbPost);
        EXPECT_EQ(u.ADOUser.State(), dsBrowse);
        // The full name field shows the family name, a blank and the first name.
        EXPECT_EQ(u.dbtGesname->text(), "O'Brien Anna");
    });
    for (int i = 0; i < 3; ++i)
        dialogs->Answer("Ungültige Wiederholung des Kennwortes.", mrOk);
    run();
    // The password is stored exactly as typed. In SQL the apostrophe of the name is written twice
    // to match it.
    EXPECT_EQ(value("SELECT Passwort FROM Personen WHERE Username='O''Brien'").toString(), "Geheim");
    EXPECT_EQ(value("SELECT IsAdmin FROM Personen WHERE Username='O''Brien'").toInt(), 0);
    EXPECT_EQ(value("SELECT KID FROM Personen WHERE Username='O''Brien'").toInt(), 0);

    // Editing shows the stored password as its own repeat; closing posts the edit.
    administer([&](TfrmUser& u) {
        ASSERT_TRUE(u.ADOUser.Locate("Username", "O'Brien"));
        // Opening an existing user fills the repeat with the stored password, so posting is not
        // refused.
        EXPECT_EQ(u.edPwd2->text(), "Geheim");
        type(u.dbedVorname, "Berta");
    });
    run();
    // The window was closed without posting explicitly, yet the new first name is stored.
    EXPECT_EQ(value("SELECT Vorname FROM Personen WHERE Username='O''Brien'").toString(), "Berta");
}

TEST_F(UsersRightsTest, AdminIsNeitherDeletedNorDemoted)
{
    // The lower-case name is a different user from "Admin", so only case tells them apart.
    const int lower = addUser("admin");
    administer([&](TfrmUser& u) {
        // The window starts on the logged-in user.
        EXPECT_EQ(u.ADOUser.FieldByName("PrID")->AsInteger(), admin);
        // The administrator box is read-only on the logged-in administrator's own record and
        // editable on another user's.
        EXPECT_TRUE(u.dbcbIsAdmin->ReadOnly());
        u.dbnUser->BtnClick(nbDelete);
        EXPECT_TRUE(u.ADOUser.Locate("PrID", lower));
        EXPECT_FALSE(u.dbcbIsAdmin->ReadOnly());
        u.dbnUser->BtnClick(nbDelete);
    });
    dialogs->Answer("Datensatz löschen?", mrYes).Answer("Datensatz löschen?", mrYes);
    run();
    EXPECT_EQ(value("SELECT COUNT(*) FROM Personen WHERE Username='Admin'").toInt(), 1);
    EXPECT_EQ(value(QString("SELECT COUNT(*) FROM Personen WHERE PrID=%1").arg(lower)).toInt(), 0);
}

// The window opens on Admin's record; a new user's details typed over it
// must not rename Admin, or the next start finds nobody to log in.
TEST_F(UsersRightsTest, AdminKeepsItsName)
{
    dialogs->OnForm("frmUser", [](TForm& f) {
        auto& u = userForm(f);
        type(u.dbedUsername, "Meier");
        type(u.dbedFamname, "Meier");
        u.btnClose->click();
    });
    dialogs->Answer("Der Benutzer \"Admin\" kann nicht umbenannt werden.", mrOk);
    dialogs->OnForm("frmUser", [](TForm& f) {
        auto& u = userForm(f);
        // The second handler finds the record still in edit with the typed name; cancelling drops
        // it before closing.
        EXPECT_EQ(u.ADOUser.State(), dsEdit);
        EXPECT_EQ(u.dbedUsername->text(), "Meier");
        u.dbnUser->BtnClick(nbCancel);
        u.btnClose->click();
    });
    run();
    EXPECT_EQ(value(QString("SELECT Username FROM Personen WHERE PrID=%1").arg(admin)).toString(), "Admin");
    // The family name typed along with the refused name is not stored either.
    EXPECT_EQ(value(QString("SELECT Famname FROM Personen WHERE PrID=%1").arg(admin)).toString(), "");

    // Other details of Admin's record may change.
    administer([](TfrmUser& u) { type(u.dbedFamname, "Huber"); });
    run();
    EXPECT_EQ(value(QString("SELECT Famname FROM Personen WHERE PrID=%1").arg(admin)).toString(), "Huber");

    // After a restart the program logs in as Admin again, which only works while the name is
    // unchanged.
    StopProgram();
    StartProgram();
    EXPECT_TRUE(dmMain->LoggedIn);
    EXPECT_EQ(dmMain->GetAktPersonID(), admin);
}

TEST_F(UsersRightsTest, OnlyAnAdministratorOpensTheLongLivedWindow)
{
    // The window object exists before the first opening and is kept: the same pointer is found
    // after closing, and its user dataset is closed again.
    TfrmUser* window = frmUser;
    ASSERT_NE(window, nullptr);
    administer([](TfrmUser&) {});
    run();
    EXPECT_EQ(frmUser, window);
    EXPECT_FALSE(frmUser->ADOUser.Active());
    EXPECT_TRUE(FrmMain->acUser->Visible());

    // A class created since the window was made can be chosen the next time.
    sql(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags) VALUES (%1, '2c', '', FALSE, 0)")
            .arg(dmMain->GetAktJahrID()));
    // The class is added past the window; after the lists are refreshed, the next opening must
    // offer it in the class box.
    dmMain->RefreshLists(ptAlle);
    administer([](TfrmUser& u) { EXPECT_GE(u.cbUKlGr->findText("2c"), 0); });
    run();

    logInAs(addUser("lehrer"));
    // For a user without administrator rights the action opens nothing, so the count stays at the
    // two earlier openings.
    run();  // nothing opens
    EXPECT_EQ(dialogs->Shown.count("Form:frmUser"), 2);
}
