// Two copies of the program on one database file: the settings page's
// writers (a list row's or a class's names, a list row moved, a user's
// rights) write only what this copy's user changed, and only while it is
// stored as this copy showed it.

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uParamNeu.h"
#include "platform/StdCtrls.h"
#include "school/UUser.h"
#include "school/uFraParams.h"
#include "school/uGruppeNeu.h"
#include "support/ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString kGeaendert = "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.";

// A dialog that edits the two names of a stored row.
struct NamesDialog {
    const char* what;
    const char* form;
    QString table, key, first, second;  // the row's table, its key condition and the two columns
    std::function<void()> open;         // runs the edit as the user starts it
    std::function<void(TForm&, const QString&)> typeFirst;
    std::function<QStringList(TForm&)> shown;  // the two names the dialog shows
    bool staysOpen;                            // a refused save keeps the dialog open with the names as stored
};

// The program on the year 2009/10 with the class 5a and the subjects
// Deutsch, Englisch and Mathematik, the settings page showing the subjects;
// the other copy of the program opens the same file.
class SettingsOtherUserTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
        sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
        year = Count("SELECT MAX(PID) FROM Params");
        sql(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags) VALUES (%1, '5a', 'Fünfte A', FALSE, 0)")
                .arg(year));
        k5a = Count("SELECT MAX(KID) FROM Klassen");
        int sort = 1;
        for (const char* fach : {"Deutsch", "Englisch", "Mathematik"})
            sql(QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Anmerkung, Disabled) VALUES (1, %1, '%2', "
                        "'Hauptfach', 0)")
                    .arg(sort++)
                    .arg(fach));
        deutsch = Count("SELECT PID FROM Params WHERE Bezeichnung='Deutsch'");
        dmMain->ADOJahre.Close();
        dmMain->ADOJahre.Open();
        dmMain->RefreshLists(ptAlle);
        dmMain->SetAktKlGr(k5a);
        FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgParams);
        FrmMain->pcMainChange();
        FraParams->pcEinstellungen->SetActivePage(FraParams->tsParameter);
        FraParams->pcEinstellungenChange();
        ProcessPendingMessages();
        other.SetConnectionString(dmMain->ADOConn.ConnectionString());
        other.Open();
    }

    void TearDown() override
    {
        other.Close();
        ProgramTest::TearDown();
    }

    void sql(const QString& text) { dmMain->ADOConn.Execute(text); }

    // The subjects as the settings page lists them and as stored, "name=Sort".
    QStringList shownSubjects()
    {
        QStringList names;
        TADOTable& p = dmMain->ADOParams;
        for (p.First(); !p.Eof(); p.Next())
            names << p.FieldByName("Bezeichnung")->AsString() + "=" + p.FieldByName("Sort")->AsString();
        return names;
    }
    QStringList storedSubjects()
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("SELECT Bezeichnung, Sort FROM Params WHERE PTyp=1 ORDER BY Sort, PID");
        q.Open();
        QStringList names;
        for (; !q.Eof(); q.Next())
            names << q.Fields()[0]->AsString() + "=" + q.Fields()[1]->AsString();
        return names;
    }

    std::vector<NamesDialog> namesDialogs()
    {
        return {
            {"Fach", "FrmParamNeu", "Params", "PID=" + QString::number(deutsch), "Bezeichnung", "Anmerkung",
             [&] {
                 dmMain->ADOParams.Locate("PID", deutsch);
                 FraParams->acParamEdit->Execute();
             },
             [](TForm& f, const QString& name) { dynamic_cast<TFrmParamNeu&>(f).edBezeichnung->setText(name); },
             [](TForm& f) {
                 auto& d = dynamic_cast<TFrmParamNeu&>(f);
                 return QStringList{d.edBezeichnung->text(), d.edAnmerkung->toPlainText()};
             },
             false},
            {"Klasse", "FrmGruppeNeu", "Klassen", "KID=" + QString::number(k5a), "Kurz", "Lang",
             [&] { FraParams->acKGEdit->Execute(); },
             [](TForm& f, const QString& name) { dynamic_cast<TFrmGruppeNeu&>(f).edKurz->setText(name); },
             [](TForm& f) {
                 auto& d = dynamic_cast<TFrmGruppeNeu&>(f);
                 return QStringList{d.edKurz->text(), d.edLang->text()};
             },
             true},
        };
    }

    QString stored(const NamesDialog& d, const QString& column)
    {
        return Value("SELECT " + column + " FROM " + d.table + " WHERE " + d.key).toString();
    }

    int year = 0, k5a = 0, deutsch = 0;
    TADOConnection other;  // the other copy of the program
};

}  // namespace

// This copy's user renames the row (its first name) while the dialog shows
// it; the other copy changed the row meanwhile.
TEST_F(SettingsOtherUserTest, AnEditedRowKeepsTheOtherCopysChangeOfANameTheUserLeftAlone)
{
    for (const NamesDialog& d : namesDialogs()) {
        SCOPED_TRACE(d.what);
        dialogs->OnForm(d.form, [&](TForm& f) {
            other.Execute("UPDATE " + d.table + " SET " + d.second + "='anders' WHERE " + d.key);
            d.typeFirst(f, "Neu");
            f.findChild<TButton*>("btnOK")->click();
        });
        d.open();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(stored(d, d.first), "Neu");
        EXPECT_EQ(stored(d, d.second), "anders");
    }
}

TEST_F(SettingsOtherUserTest, AnEditedRowIsRefusedWhenTheOtherCopyChangedTheSameNameOrDeletedTheRow)
{
    for (const NamesDialog& d : namesDialogs()) {
        SCOPED_TRACE(d.what);
        const QString secondBefore = stored(d, d.second);
        // The other copy renames the row while this copy's dialog shows it.
        dialogs->OnForm(d.form, [&](TForm& f) {
            other.Execute("UPDATE " + d.table + " SET " + d.first + "='Fremd' WHERE " + d.key);
            d.typeFirst(f, "Neu");
            f.findChild<TButton*>("btnOK")->click();
        });
        dialogs->Answer(kGeaendert, mrOk);
        if (d.staysOpen)
            dialogs->OnForm(d.form, [&](TForm& f) {
                EXPECT_EQ(d.shown(f), (QStringList{"Fremd", secondBefore}));
                f.findChild<TButton*>("btnCancel")->click();
            });
        d.open();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(stored(d, d.first), "Fremd");
        EXPECT_EQ(stored(d, d.second), secondBefore);

        // The other copy deletes the row: nothing is written, nothing made.
        const int rows = Count("SELECT COUNT(*) FROM " + d.table);
        dialogs->OnForm(d.form, [&](TForm& f) {
            other.Execute("DELETE FROM " + d.table + " WHERE " + d.key);
            d.typeFirst(f, "Neu");
            f.findChild<TButton*>("btnOK")->click();
        });
        dialogs->Answer(kGeaendert, mrOk);
        d.open();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + d.table), rows - 1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + d.table + " WHERE " + d.first + "='Neu'"), 0);
    }
}

// Deutsch, Englisch, Mathematik in this order; this copy moves Deutsch down
// after the other copy changed the order.
TEST_F(SettingsOtherUserTest, AListRowMovesOnlyWhileItAndItsNeighbourAreStoredWhereTheyWereShown)
{
    ASSERT_EQ(shownSubjects(), (QStringList{"Deutsch=1", "Englisch=2", "Mathematik=3"}));
    // The other copy moved Englisch down: Deutsch's neighbour is no longer where it was shown.
    other.Execute("UPDATE Params SET Sort=3 WHERE Bezeichnung='Englisch'");
    other.Execute("UPDATE Params SET Sort=2 WHERE Bezeichnung='Mathematik'");
    dmMain->ADOParams.Locate("PID", deutsch);
    dialogs->Answer(kGeaendert, mrOk);
    FraParams->acNachUnten->Execute();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(storedSubjects(), (QStringList{"Deutsch=1", "Mathematik=2", "Englisch=3"}));
    // The list shows the order as stored, Deutsch current.
    EXPECT_EQ(shownSubjects(), storedSubjects());
    dmMain->ADOParams.Locate("PID", deutsch);

    // Shown again, the row moves; another row's change does not stop it.
    other.Execute("UPDATE Params SET Bezeichnung='Englisch2' WHERE Bezeichnung='Englisch'");
    FraParams->acNachUnten->Execute();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(storedSubjects(), (QStringList{"Mathematik=1", "Deutsch=2", "Englisch2=3"}));
}

// Older files store some rows without a position or flags; the list shows
// them as 0, and they are edited and moved as shown, not refused as changed
// by another copy.
TEST_F(SettingsOtherUserTest, ARowStoredWithoutPositionOrFlagsIsEditedAndMovedAsShown)
{
    other.Execute("UPDATE Params SET Flags=NULL, Sort=NULL WHERE Bezeichnung='Deutsch'");
    dmMain->ADOParams.Close();
    dmMain->ADOParams.Open();
    const TdmMain::TParamRow shown = dmMain->GetParam(1, deutsch);
    ASSERT_EQ(shown.Flags, 0);
    TdmMain::TParamRow coloured = shown;
    coloured.Flags = 5;
    EXPECT_NO_THROW(dmMain->SaveParam(1, deutsch, shown, coloured, true));
    EXPECT_EQ(Count(QString("SELECT Flags FROM Params WHERE PID=%1").arg(deutsch)), 5);

    ASSERT_EQ(shownSubjects(), (QStringList{"Deutsch=", "Englisch=2", "Mathematik=3"}));
    dmMain->ADOParams.Locate("PID", deutsch);
    FraParams->acNachUnten->Execute();
    EXPECT_TRUE(dialogs->Messages.empty());
    EXPECT_EQ(storedSubjects(), (QStringList{"Englisch=0", "Deutsch=2", "Mathematik=3"}));
}

// The rights boxes of a teacher on 5a and Deutsch; the other copy changes
// the rights after this copy showed them, then this copy's user clicks a box.
TEST_F(SettingsOtherUserTest, ARightsClickIsRefusedWhenTheOtherCopyChangedTheRightsShown)
{
    sql("INSERT INTO Personen (Username, Passwort, KID, IsAdmin) VALUES ('lehrer', '', 0, FALSE)");
    const int user = Count("SELECT MAX(PrID) FROM Personen");
    const auto rights = [&] {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(QString("SELECT Lesen, Schreiben FROM Rechte WHERE PrID=%1 AND KID=%2 AND FID=%3")
                          .arg(user)
                          .arg(k5a)
                          .arg(deutsch));
        q.Open();
        if (q.IsEmpty())
            return QString("-");
        return QString(q.FieldByName("Lesen")->AsBoolean() ? "L" : "") +
               (q.FieldByName("Schreiben")->AsBoolean() ? "S" : "");
    };
    const auto setRights = [&](TADOConnection& conn, const QString& r) {
        conn.Execute(QString("DELETE FROM Rechte WHERE PrID=%1").arg(user));
        if (r != "-")
            conn.Execute(QString("INSERT INTO Rechte (PrID, KID, FID, Lesen, Schreiben) VALUES (%1, %2, %3, %4, %5)")
                             .arg(user)
                             .arg(k5a)
                             .arg(deutsch)
                             .arg(r.contains('L') ? "TRUE" : "FALSE")
                             .arg(r.contains('S') ? "TRUE" : "FALSE"));
    };
    struct Case {
        const char* shown;  // the rights this copy shows
        const char* other;  // the other copy's rights meanwhile
        bool lesen;         // the box clicked: read, else write
    };
    for (const Case& k : {Case{"L", "LS", true}, Case{"LS", "-", false}}) {
        SCOPED_TRACE(std::string(k.shown) + " -> " + k.other);
        setRights(dmMain->ADOConn, k.shown);
        dialogs->OnForm("frmUser", [&](TForm& f) {
            auto& u = dynamic_cast<TfrmUser&>(f);
            ASSERT_TRUE(u.ADOUser.Locate("PrID", user));
            u.PCUser->SetActivePage(u.tsRights);
            for (auto [combo, key] : {std::pair{u.cbUKlGr, k5a}, std::pair{u.cbUFach, deutsch}}) {
                const int index = combo->findData(key);
                ASSERT_GE(index, 0);
                combo->setCurrentIndex(index);
                emit combo->activated(index);
                ProcessPendingMessages();
            }
            ASSERT_EQ(u.cbLesen->isChecked(), QString(k.shown).contains('L'));
            setRights(other, k.other);
            (k.lesen ? u.cbLesen : u.cbSchreiben)->click();
            ProcessPendingMessages();
            // The boxes show the rights as the other copy stored them.
            EXPECT_EQ(u.cbLesen->isChecked(), QString(k.other).contains('L'));
            EXPECT_EQ(u.cbSchreiben->isChecked(), QString(k.other).contains('S'));
            u.btnClose->click();
        });
        dialogs->Answer(kGeaendert, mrOk);
        FrmMain->acUser->Execute();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(rights(), k.other);
    }
}
