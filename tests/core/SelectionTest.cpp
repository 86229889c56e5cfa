/*
 * Tests how the data module's current year, class, group and subject drive the combo boxes it has
 * registered on several pages, how changes are posted as window messages, and how the selection
 * survives a restart. The fixture starts the program and adds two years of three Klassen rows
 * each, two plain classes and one group, plus two subjects. It reloads the years and refreshes the
 * lists before each test. Selection changes reach the combos only through posted messages, so the
 * tests call ProcessPendingMessages before they check anything.
 */
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "grades/uFraNoten.h"
#include "planning/uUPL.h"
#include "printing/uFrmPrinter.h"
#include "school/uFraParams.h"
#include "school/uFraSchueler.h"
#include "support/ProgramFixture.h"

#include <QComboBox>
#include <QLabel>

namespace {

}  // namespace

// Two school years, each with two classes and a group; two subjects.
class SelectionTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base fixture must set up first, and the program must be running before
        // dmMain->ADOConn exists to insert into.
        ProgramTest::SetUp();
        StartProgram();
        TADOConnection& c = dmMain->ADOConn;
        c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 1, '2009/10')");
        c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (15, 2, '2010/11')");
        y1 = jid("2009/10");
        y2 = jid("2010/11");
        // prefix "1" gives 1a, 1b and G1 for the first year, and "2" gives 2a, 2b and G2. Sort 1
        // to 3 fixes their order in the combos.
        for (auto [y, prefix] : {std::pair{y1, "1"}, {y2, "2"}}) {
            c.Execute(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '%2a', 'Klasse "
                              "%2a', 0, 0, 1)")
                          .arg(y)
                          .arg(prefix));
            c.Execute(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '%2b', 'Klasse "
                              "%2b', 0, 0, 2)")
                          .arg(y)
                          .arg(prefix));
            // Only the third row has Gruppe set, which is what makes G1 and G2 groups rather than
            // classes.
            c.Execute(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, 'G%2', 'Gruppe "
                              "%2', TRUE, 0, 3)")
                          .arg(y)
                          .arg(prefix));
        }
        c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, 1, 'Deutsch')");
        c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung) VALUES (1, 2, 'Mathematik')");
        // The years dataset is reopened so that it sees the two rows inserted above.
        dmMain->ADOJahre.Close();
        dmMain->ADOJahre.Open();
        dmMain->RefreshLists(-1);
        ProcessPendingMessages();
    }
    int jid(const QString& name)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("SELECT PID FROM Params WHERE PTyp=15 AND Bezeichnung=:N");
        q.Parameters.ParamByName("N")->Value = name;
        q.Open();
        return q.Fields()[0]->AsInteger();
    }
    // Kurz is looked up without a year, which only works because the fixture gives each year
    // different Kurz values.
    int kid(const QString& kurz)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("SELECT KID FROM Klassen WHERE Kurz=:K");
        q.Parameters.ParamByName("K")->Value = kurz;
        q.Open();
        return q.Fields()[0]->AsInteger();
    }
    int y1 = 0, y2 = 0;
};

// Combos listing only classes show 2a and 2b, cbGruppe03 shows only the group, and the mixed
// combos show all three. The subject list does not depend on the year.
TEST_F(SelectionTest, ChangingTheYearRefillsEveryRegisteredCombo)
{
    dmMain->SetAktJahr(y2);
    ProcessPendingMessages();
    EXPECT_EQ(dmMain->GetAktJahrID(), y2);
    EXPECT_EQ(dmMain->GetAktKlasseKurz(), "2a");
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasse0), (QStringList{"2a", "2b"}));
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasseFehl), (QStringList{"2a", "2b"}));
    EXPECT_EQ(ComboItems(FraNoten->cbKGN), (QStringList{"2a", "2b", "G2"}));
    EXPECT_EQ(ComboItems(FrmPrinter->cbKlGrSList), (QStringList{"2a", "2b", "G2"}));
    EXPECT_EQ(ComboItems(frmUPL->cbKlGrUPL), (QStringList{"2a", "2b", "G2"}));
    EXPECT_EQ(ComboItems(FraSchueler->cbGruppe03), (QStringList{"G2"}));
    EXPECT_EQ(ComboItems(FraNoten->cbFN), (QStringList{"Deutsch", "Mathematik"}));
    EXPECT_EQ(FraParams->cbJahr->currentText(), "2010/11");
    EXPECT_EQ(FraSchueler->cbKlasse0->currentText(), "2a");
    EXPECT_EQ(FraSchueler->cbKlasse0->toolTip(), "Klasse 2a");
}

TEST_F(SelectionTest, PickingInAComboMovesTheCursorAndEveryComboOfTheList)
{
    dmMain->SetAktJahr(y1);
    ProcessPendingMessages();
    QComboBox* combo = FraSchueler->cbKlasse03;
    const int index = combo->findText("1b");
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated in Qt; only a user pick does. The signal is
    // therefore emitted by hand to act like a user.
    emit combo->activated(index);
    ProcessPendingMessages();
    EXPECT_EQ(dmMain->GetAktKlasseID(), kid("1b"));
    EXPECT_EQ(dmMain->GetAktKlGrID(), kid("1b"));
    EXPECT_EQ(FraSchueler->cbKlasse0->currentText(), "1b");
    EXPECT_EQ(FraNoten->cbKGN->currentText(), "1b");
}

TEST_F(SelectionTest, AChangeOfYearKeepsTheChosenSubjectWhileItIsStillListed)
{
    auto pick = [](QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        ProcessPendingMessages();
    };
    pick(FraNoten->cbFN, "Mathematik");
    // Switching forth and back keeps Mathematik, because it is listed in both years.
    for (const QString year : {"2010/11", "2009/10"}) {
        pick(FraParams->cbJahr, year);
        EXPECT_EQ(dmMain->GetAktJahrName(), year);
        EXPECT_EQ(dmMain->GetAktFachName(), "Mathematik") << year.toStdString();
        EXPECT_EQ(FraNoten->cbFN->currentText(), "Mathematik");
        EXPECT_EQ(FrmPrinter->cbFachNList->currentText(), "Mathematik");
    }

    // Disabled=-1 removes Mathematik from the list, so the next change of year falls back to the
    // first subject.
    dmMain->ADOConn.Execute("UPDATE Params SET Disabled=-1 WHERE Bezeichnung='Mathematik'");
    pick(FraParams->cbJahr, "2010/11");
    EXPECT_EQ(dmMain->GetAktFachName(), "Deutsch") << "a subject no longer listed gives way to the first";
    EXPECT_EQ(FraNoten->cbFN->currentText(), "Deutsch");
}

TEST_F(SelectionTest, AGroupMovesTheGroupCursorAndAClassTheClassCursor)
{
    dmMain->SetAktJahr(y1);
    ProcessPendingMessages();
    dmMain->SetAktKlGr(kid("1b"));
    ProcessPendingMessages();
    // Choosing a group moves only the group cursor, so the class cursor keeps 1b from the step
    // before.
    dmMain->SetAktKlGr(kid("G1"));
    ProcessPendingMessages();
    EXPECT_EQ(dmMain->GetAktGruppeID(), kid("G1"));
    EXPECT_EQ(dmMain->GetAktKlasseID(), kid("1b"));
}

TEST_F(SelectionTest, PickingTheCurrentItemPostsNothing)
{
    dmMain->SetAktJahr(y1);
    ProcessPendingMessages();
    QComboBox* combo = FraSchueler->cbKlasse0;
    ASSERT_EQ(combo->currentText(), "1a");
    // The count is read without processing, so it must be 0 right after the signal: picking the
    // current item posts nothing at all.
    emit combo->activated(combo->currentIndex());
    EXPECT_EQ(PendingMessageCount(), 0);
}

TEST_F(SelectionTest, ChangeMessagesArriveInOrderAtTheirWindows)
{
    std::vector<std::pair<UINT, WPARAM>> main, printer;
    for (UINT m : {WM_SELECTIONCHANGED, WM_FACHCHANGED, WM_JAHRCHANGED, WM_SORTCHANGED})
        FrmMain->OnMessage(m, [&main](TMessage& msg) { main.emplace_back(msg.Msg, msg.WParam); });
    FrmPrinter->OnMessage(WM_SELECTIONCHANGED,
                          [&printer](TMessage& msg) { printer.emplace_back(msg.Msg, msg.WParam); });
    dmMain->SetAktJahr(y2);
    ProcessPendingMessages();
    ASSERT_FALSE(main.empty());
    // The year's own message comes last, after the cursors of the new year moved.
    EXPECT_EQ(main.back(), std::make_pair(WM_JAHRCHANGED, WPARAM(0)));
    EXPECT_NE(std::find(main.begin(), main.end(), std::make_pair(WM_SELECTIONCHANGED, WPARAM(0))), main.end());
    EXPECT_NE(std::find(main.begin(), main.end(), std::make_pair(WM_SELECTIONCHANGED, WPARAM(1))), main.end());
    EXPECT_FALSE(printer.empty());

    main.clear();
    // A sort change posts exactly one message, carrying the sort value 3 in WParam.
    dmMain->SetSchuelerSort(3);
    ProcessPendingMessages();
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(main[0], std::make_pair(WM_SORTCHANGED, WPARAM(3)));
}

TEST_F(SelectionTest, ChangeMessagesAreIgnoredBeforeStartUpIsComplete)
{
    // The grade page's sums are laid out only once start-up is complete; the
    // year's part count is shown at once, so nothing works on a wrong one.
    DBReady = false;
    FraNoten->SumHJ.clear();
    FraParams->lbJSubCnt->setText("unverändert");
    PostMessage(FrmMain->Handle(), WM_JAHRCHANGED, 0, 0);
    ProcessPendingMessages();
    EXPECT_TRUE(FraNoten->SumHJ.empty());
    EXPECT_EQ(FraParams->lbJSubCnt->text(), IntToStr(dmMain->GetHJCount()));
    DBReady = true;
    PostMessage(FrmMain->Handle(), WM_JAHRCHANGED, 0, 0);
    ProcessPendingMessages();
    // For example, a year with 2 parts must give 5 sums.
    EXPECT_EQ(FraNoten->SumHJ.size(), static_cast<size_t>(2 * dmMain->GetHJCount() + 1));
}

TEST_F(SelectionTest, TestTypeCombosAreRegisteredOnceAndUnknownRefreshesDoNothing)
{
    QComboBox extra;
    dmMain->RegisterLTypenCombo(&extra);
    // The second registration must be ignored. The combo is then unregistered because it is a
    // local that is destroyed when the test ends.
    dmMain->RegisterLTypenCombo(&extra);
    EXPECT_EQ(std::count(dmMain->LTypenCombos.begin(), dmMain->LTypenCombos.end(), &extra), 1);
    dmMain->UnregisterLTypenCombo(&extra);
    const QStringList before = ComboItems(FraSchueler->cbKlasse0);
    // 42 is a code RefreshLists does not handle: it posts nothing and leaves the lists as they
    // were.
    dmMain->RefreshLists(42);
    EXPECT_EQ(PendingMessageCount(), 0);
    EXPECT_EQ(ComboItems(FraSchueler->cbKlasse0), before);
}

TEST_F(SelectionTest, TheSelectionIsRestoredAfterARestart)
{
    dmMain->SetAktJahr(y2);
    ProcessPendingMessages();
    dmMain->SetAktKlGr(kid("2b"));
    // Last() moves the subject cursor to Mathematik, which has Sort 2. After the restart, that
    // cursor position must be restored too.
    dmMain->ADOFaecher.Last();
    ProcessPendingMessages();
    StopProgram();
    StartProgram();
    EXPECT_EQ(dmMain->GetAktJahrName(), "2010/11");
    EXPECT_EQ(dmMain->GetAktKlGrKurz(), "2b");
    EXPECT_EQ(dmMain->GetAktFachName(), "Mathematik");
    EXPECT_EQ(FraNoten->cbKGN->currentText(), "2b");
}
