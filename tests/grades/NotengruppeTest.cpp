/*
 * Checks TNotengruppe, a test with its key, task points and date, and the dmNoten routines around
 * tests: storing and loading, deleting with grades, the test list of the correction page, weights
 * of grade types in KlassInfo, the dialog for a new column, and half years of the school year. The
 * fixture's arbeit stores a new test of the fixture's class and subject and shares it through a
 * shared_ptr, the ownership that grades also hold. Failures are caused with Block, which makes one
 * kind of statement on a table fail with a given message.
 */
#include "GradesFixture.h"
#include "core/uUtils.h"
#include "grades/uEditKlassInfo.h"
#include "grades/uObjects.h"
#include "platform/DBCtrls.h"
#include "platform/StdCtrls.h"
#include "school/uDmSchule.h"

#include <QComboBox>
#include <QTest>
#include <QtEndian>

namespace {

// The day the tests expect as today when a test has no date of its own.
TDateTime heute() { return EncodeDate(2010, 3, 1); }

// A linear key named "Linear" whose minimum is half its maximum, so 48 points need 24.
TKeyParam linearKey(int max)
{
    TKeyParam key;
    key.SetName("Linear");
    key.SetArt(kaLinear);
    key.MaxPunkte = max;
    key.Punktemin = max / 2;
    return key;
}

// Writes each task's points as four little-endian bytes, in the layout PunkteVerteilung holds.
QByteArray verteilung(std::initializer_list<int32_t> points)
{
    QByteArray blob;
    for (int32_t p : points) {
        char b[4];
        qToLittleEndian(p, b);
        blob.append(b, 4);
    }
    return blob;
}

}  // namespace

class NotengruppeTest : public GradeBookTest {
protected:
    // NGID -1 makes Save insert a new row; ngfArbeit marks it as a written test, the kind
    // LoadArbeiten lists.
    std::shared_ptr<TNotengruppe> arbeit(const QString& title, TDateTime datum)
    {
        auto g = std::make_shared<TNotengruppe>();
        g->NGID = -1;
        g->JID = Jahr;
        g->KGID = Klasse;
        g->FID = Fach;
        g->TypID = Typ;
        g->NGFlags = ngfArbeit;
        g->Bezeichnung = title;
        g->Datum = datum;
        EXPECT_TRUE(g->Save(&dmNoten->ADONotengruppen));
        return g;
    }
};

TEST_F(NotengruppeTest, ATestIsStoredWithItsKeyAndTasksAndReadBackAfterARestart)
{
    TNotengruppe g;
    g.NGID = -1;
    g.JID = Jahr;
    g.JSubID = 2;
    g.FID = Fach;
    g.KGID = Klasse;
    g.TypID = Typ;
    g.STypID = 3;
    g.NGFlags = ngfArbeit;
    g.MaxPunkte = 12;
    g.Gewicht = 2.5;
    g.Bezeichnung = "1. Schularbeit";
    g.Anmerkung = "Bruchrechnen";
    g.Datum = EncodeDate(2010, 2, 20);
    const TKeyParam key = linearKey(48);
    // Key info and key ID are set separately; after loading, Key() rebuilds the key from the info
    // and carries the stored ID.
    g.SetKeyInfo(key.ToKeyInfo());
    g.SetKeyID(4);
    g.SetPunkteVerteilung(verteilung({10, 20, 18}));
    ASSERT_TRUE(g.Save(&dmNoten->ADONotengruppen));
    ASSERT_GT(g.NGID, 0);
    // Save closes the dataset after writing.
    EXPECT_FALSE(dmNoten->ADONotengruppen.Active());
    // A keyed test stores the key's maximum, not its own.
    EXPECT_EQ(Count("SELECT MaxPunkte FROM Notengruppen"), 48);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Notengruppen"), 1);

    Restart();
    auto back = dmNoten->LoadNotengruppe(g.NGID);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->NGID, g.NGID);
    EXPECT_EQ(back->JSubID, 2);
    EXPECT_EQ(back->STypID, 3);
    EXPECT_EQ(back->KGID, Klasse);
    EXPECT_TRUE(back->IsNeu());
    EXPECT_DOUBLE_EQ(back->Gewicht, 2.5);
    EXPECT_EQ(back->Bezeichnung, "1. Schularbeit");
    EXPECT_EQ(back->Anmerkung, "Bruchrechnen");
    EXPECT_DOUBLE_EQ(back->Datum, EncodeDate(2010, 2, 20));
    EXPECT_EQ(back->KeyID(), 4);
    EXPECT_EQ(back->KeyInfo(), key.ToKeyInfo());
    ASSERT_NE(back->Key(), nullptr);
    EXPECT_EQ(back->Key()->KeyID, 4);
    EXPECT_TRUE(back->Key()->Equals(&key));
    EXPECT_EQ(back->GetMaxPunkte(), 48);
    EXPECT_EQ(back->AufgabenCount(), 3);
    // Tasks are counted from one, so task 2 holds the second value of the distribution, 20.
    EXPECT_EQ(back->GetAufgabenPunkte(2), 20);

    // Stored again, the row changes and no second one appears.
    back->Bezeichnung = "SA 1";
    back->SetKeyInfo(QByteArray());
    EXPECT_EQ(back->Key(), nullptr);
    // Clearing the key info drops the key, but the maximum read from the row stays at 48 instead
    // of going back to the 12 that was set before the first save.
    EXPECT_EQ(back->GetMaxPunkte(), 48);  // its own maximum, as loaded
    ASSERT_TRUE(back->Save(&dmNoten->ADONotengruppen));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Notengruppen"), 1);
    EXPECT_EQ(Value("SELECT Bezeichnung FROM Notengruppen").toString(), "SA 1");

    // A test whose row is gone is not stored again.
    Sql("DELETE FROM Notengruppen");
    // The NGID is known, so Save looks for that row to update. It finds none, fails, and does not
    // insert a new one.
    EXPECT_FALSE(back->Save(&dmNoten->ADONotengruppen));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Notengruppen"), 0);
    EXPECT_FALSE(dmNoten->LoadNotengruppe(back->NGID));
    TNotengruppe none;
    EXPECT_FALSE(none.LoadByID(dmNoten->ADONotengruppen, 0));
    // A default group with no dataset given is no failure for Save.
    EXPECT_TRUE(none.Save(nullptr));
}

TEST_F(NotengruppeTest, ATestWithoutADayIsStoredWithToday)
{
    // 0.0 has no day, and 0.75 is only a time of day with no date part; both are replaced by
    // today, in memory and in the row.
    for (TDateTime datum : {0.0, 0.75}) {
        TNotengruppe g;
        g.NGID = -1;
        g.Datum = datum;
        ASSERT_TRUE(g.Save(&dmNoten->ADONotengruppen));
        EXPECT_DOUBLE_EQ(g.Datum, heute()) << datum;
        EXPECT_DOUBLE_EQ(Value("SELECT Datum FROM Notengruppen WHERE NGID=" + IntToStr(g.NGID)).toDouble(), heute());
    }
}

TEST_F(NotengruppeTest, TasksAreCountedFromOneAndOnlyWholeOnesCount)
{
    TNotengruppe g;
    // New tasks start at 0 points, four zero bytes each.
    g.SetAufgabenCount(3);
    EXPECT_EQ(g.PunkteVerteilung(), QByteArray(12, '\0'));
    g.SetAufgabenPunkte(1, 7);
    g.SetAufgabenPunkte(3, 12);
    // Task numbers outside 1..count are ignored on writing, and reading them gives -1.
    g.SetAufgabenPunkte(4, 99);  // beyond the count: nothing
    g.SetAufgabenPunkte(0, 99);
    EXPECT_EQ(g.PunkteVerteilung(), verteilung({7, 0, 12}));
    EXPECT_EQ(g.GetAufgabenPunkte(4), -1);
    EXPECT_EQ(g.GetAufgabenPunkte(0), -1);
    g.SetAufgabenCount(2);
    EXPECT_EQ(g.PunkteVerteilung(), verteilung({7, 0}));
    g.SetAufgabenCount(4);
    EXPECT_EQ(g.PunkteVerteilung(), verteilung({7, 0, 0, 0}));

    // A stored distribution with a broken last task: the whole tasks count.
    g.SetPunkteVerteilung(verteilung({5, 6}) + QByteArray("\x01\x02", 2));
    EXPECT_EQ(g.AufgabenCount(), 2);
    EXPECT_EQ(g.GetAufgabenPunkte(2), 6);
    EXPECT_EQ(g.GetAufgabenPunkte(3), -1);
    g.SetAufgabenCount(3);
    EXPECT_EQ(g.PunkteVerteilung(), verteilung({5, 6, 0}));

    // A test without a head-sized key blob has no key.
    g.SetKeyInfo(QByteArray(39, '\x05'));
    EXPECT_EQ(g.Key(), nullptr);
}

TEST_F(NotengruppeTest, ARowWithoutTheColumnsOfATestIsNoTest)
{
    TADOQuery q(&dmMain->ADOConn);
    // The row has columns named NGID and FID but not the rest of a test row, so loading fails and
    // resets NGID to -1, dropping the 5.
    q.SQL.SetText("SELECT PID AS NGID, Bezeichnung AS FID FROM Params");
    q.Open();
    TNotengruppe g;
    g.NGID = 5;
    EXPECT_FALSE(g.LoadFromDataSet(q));
    EXPECT_EQ(g.NGID, -1);
}

TEST_F(NotengruppeTest, DeletingATestDeletesItsGradesInOneStep)
{
    auto g = arbeit("SA", EncodeDate(2010, 1, 10));
    Sql("INSERT INTO Noten (SID, NGID, Wert) VALUES (1, " + IntToStr(g->NGID) + ", 2)");
    Sql("INSERT INTO Noten (SID, NGID, Wert) VALUES (2, " + IntToStr(g->NGID) + ", 3)");
    // Deleting the test row fails. DeleteArbeit throws, the grades deleted before it are back, and
    // no transaction is left open, so the grades and the test go together or not at all.
    Block("DELETE", "Notengruppen", "Arbeiten sind gesperrt");
    const TdmNoten::TNotenBilder noten = TdmNoten::NotenBilder(dmNoten->OpenArbeitNoten(g->NGID));
    EXPECT_THROW(dmNoten->DeleteArbeit(*g, noten), EDatabaseError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 2);
    EXPECT_FALSE(dmMain->ADOConn.InTransaction());

    Sql("DROP TRIGGER trBlockNotengruppen");
    dmNoten->DeleteArbeit(*g, noten);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Notengruppen"), 0);
    // After a successful delete the test dataset is left open.
    EXPECT_TRUE(dmNoten->ADONotengruppen.Active());
}

TEST_F(NotengruppeTest, TheTestListKeepsItsTestsAliveForTheGradesThatHoldThem)
{
    auto older = arbeit("SA 1", EncodeDate(2009, 11, 10));
    auto newer = arbeit("SA 2", EncodeDate(2010, 3, 1));
    // Not listed: an oral column, and a test of another subject.
    auto oral = arbeit("Mündlich", EncodeDate(2010, 1, 1));
    oral->NGFlags = 0;
    oral->Save(&dmNoten->ADONotengruppen);
    auto other = arbeit("Andere", EncodeDate(2010, 1, 1));
    other->FID = Fach + 100;
    other->Save(&dmNoten->ADONotengruppen);

    QComboBox* combo = FraKorrektur->cbArbeit;
    dmNoten->LoadArbeiten(combo);
    // Only written tests of this subject are listed, newest first, with nothing chosen. Each item
    // carries its NGID, and GetArbeit answers nullptr past the end.
    EXPECT_EQ(ComboItems(combo), (QStringList{"SA 2", "SA 1"}));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(ComboObject(combo, 1), older->NGID);
    auto listed = TdmNoten::GetArbeit(combo, 1);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->Bezeichnung, "SA 1");
    EXPECT_EQ(TdmNoten::GetArbeit(combo, 2), nullptr);

    // Grades of the test hold its group while the list is refilled.
    TNote a, b;
    a.SetNotengruppe(listed);
    b.SetNotengruppe(listed);
    // The grades now hold the only owners of the listed test, so refilling the list must not free
    // it.
    listed.reset();
    combo->setCurrentIndex(1);
    dmNoten->LoadArbeiten(combo);
    EXPECT_EQ(combo->currentIndex(), 1);  // the test chosen before stays chosen
    EXPECT_EQ(a.GetNotengruppe().Bezeichnung, "SA 1");
    EXPECT_EQ(&a.GetNotengruppe(), &b.GetNotengruppe());
    // The refilled list makes new test objects; the grades keep the old one, shared by both.
    EXPECT_NE(TdmNoten::GetArbeit(combo, 1).get(), &a.GetNotengruppe());
    a.SetNotengruppe(nullptr);
    EXPECT_EQ(b.GetNotengruppe().NGID, older->NGID);

    // The correction page lists the tests of the chosen class and subject.
    FraKorrektur->GotoKorrektur(-1);
    EXPECT_EQ(ComboItems(FraKorrektur->cbArbeit), (QStringList{"SA 2", "SA 1"}));
}

TEST_F(NotengruppeTest, GradeTypesOfAClassCarryTheirWeight)
{
    // Without a KlassInfo row, a grade type weighs 1.0.
    EXPECT_DOUBLE_EQ(dmNoten->GetTypGewicht(Klasse, Fach, Typ), 1.0);
    // A KIID of -1 inserts a row and returns its new ID; passing that ID updates the same row,
    // here to weight 3.0, and the last argument ends up as the row's Showing column.
    const int kiid = dmNoten->SaveKlassInfo(-1, Klasse, Fach, Typ, 0, 2.5, true);
    ASSERT_GT(kiid, 0);
    EXPECT_EQ(dmNoten->SaveKlassInfo(kiid, Klasse, Fach, Typ, 0, 3.0, false), kiid);
    // An assigned column (flags 1) is no weight of the type.
    dmNoten->SaveKlassInfo(-1, Klasse, Fach, Typ, kifSpalte, 7.0, true);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo"), 2);

    Restart();
    EXPECT_DOUBLE_EQ(dmNoten->GetTypGewicht(Klasse, Fach, Typ), 3.0);
    EXPECT_DOUBLE_EQ(dmNoten->GetTypGewicht(Klasse, Fach + 1, Typ), 1.0);
    EXPECT_FALSE(Value("SELECT Showing FROM KlassInfo WHERE KIID=" + IntToStr(kiid)).toBool());
    auto info = dmNoten->EditKlassInfo(kiid, Typ);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->KIID, kiid);
    EXPECT_DOUBLE_EQ(info->Gewicht, 3.0);
    EXPECT_FALSE(dmNoten->EditKlassInfo(kiid + 100, Typ));

    // Deleting a type marks its tests' grades deleted and keeps the tests.
    auto g = arbeit("SA", EncodeDate(2010, 1, 10));
    g->STypID = kiid;
    g->Save(&dmNoten->ADONotengruppen);
    Sql("INSERT INTO Noten (SID, NGID, Wert, Deleted) VALUES (1, " + IntToStr(g->NGID) + ", 2, FALSE)");
    // The type's row goes, but its test row stays; the grades of tests whose STypID is that KIID
    // are marked deleted, not removed.
    dmNoten->DeleteKlassInfo(*info, Jahr, {});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo WHERE KIID=" + IntToStr(kiid)), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Notengruppen"), 1);
    EXPECT_TRUE(Value("SELECT Deleted FROM Noten").toBool());
}

TEST_F(NotengruppeTest, ANewAssignedColumnIsOneRowWhateverTheDialogEnds)
{
    struct Case {
        int result;
        bool stored;
    };
    // The dialog is run once ending with Cancel and once with OK; the table is emptied before each
    // run so the count shows only that run's row.
    for (const Case& c : {Case{mrCancel, false}, Case{mrOk, true}}) {
        Sql("DELETE FROM KlassInfo");
        // The handler runs when EditKlassInfo shows the form: it checks the caption and type,
        // replaces the name with "Hausarbeit" and ends the dialog.
        dialogs->OnForm("FrmEditKlassInfo", [&](TForm& form) {
            auto& f = static_cast<TFrmEditKlassInfo&>(form);
            EXPECT_EQ(f.Caption(), "RA4: Zusatzinformation");
            EXPECT_EQ(f.lbTyp->text(), IntToStr(Typ));
            f.edBezeichnung->selectAll();
            QTest::keyClicks(f.edBezeichnung, "Hausarbeit");
            (c.result == mrOk ? f.btnOK : f.btnCancel)->click();
        });
        auto info = dmNoten->EditKlassInfo(-1, Typ);
        EXPECT_EQ(bool(info), c.stored);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo"), c.stored ? 1 : 0);
        if (c.stored) {
            EXPECT_EQ(info->Bezeichnung, "Hausarbeit");
            EXPECT_EQ(info->Flags, kifSpalte);
            EXPECT_EQ(info->KID, Klasse);
            EXPECT_EQ(info->FID, Fach);
            EXPECT_EQ(info->TypID, Typ);
            EXPECT_DOUBLE_EQ(info->Gewicht, 1.0);
            EXPECT_EQ(Count("SELECT Flags FROM KlassInfo"), kifSpalte);
        }
    }
}

TEST_F(NotengruppeTest, TheYearPartOfADay)
{
    struct Case {
        TDateTime day;
        int part;
    };
    // The fixture's year has two parts, with a gap around early February. A day before the year
    // counts as the first part, a day in the gap as the next part, and a day after the year as the
    // last part.
    const Case cases[] = {
        {EncodeDate(2009, 8, 1), 1},  // before the year: its first part
        {EncodeDate(2009, 9, 1), 1},  {EncodeDate(2010, 1, 31), 1},
        {EncodeDate(2010, 2, 5), 2},                                 // between the parts: the next one
        {EncodeDate(2010, 2, 15), 2}, {EncodeDate(2010, 8, 20), 2},  // after the year: its last part
    };
    for (const Case& c : cases)
        EXPECT_EQ(dmSchule->GetHJForDate(c.day), c.part) << DateToStr(c.day).toStdString();
    EXPECT_EQ(dmNoten->GetHJRecord(EncodeDate(2010, 2, 5)), 2);
    // GetHJRecord does not stretch like GetHJForDate: a day in the gap gives 2, but a day after
    // the year gives 0.
    EXPECT_EQ(dmNoten->GetHJRecord(EncodeDate(2010, 9, 1)), 0);
    EXPECT_EQ(dmMain->GetHJCount(), 2);
    EXPECT_DOUBLE_EQ(dmNoten->GetHJGewicht(2), 2.0);
    // Half year 2 weighs 2.0; half year 1 and a half year that does not exist weigh 1.0.
    EXPECT_DOUBLE_EQ(dmNoten->GetHJGewicht(1), 1.0);
    EXPECT_DOUBLE_EQ(dmNoten->GetHJGewicht(3), 1.0);
    EXPECT_EQ(dmSchule->GetJahrNameByID(Jahr), "2009/10");
    // An ID that is no school year gives an empty name.
    EXPECT_EQ(dmSchule->GetJahrNameByID(Fach), "");
}

TEST_F(NotengruppeTest, AColumnThatCannotBeStoredIsSaidAndNotReportedAsMade)
{
    Block("INSERT", "KlassInfo", "Spalten sind gesperrt");
    auto clickOk = [](TForm& form) { static_cast<TFrmEditKlassInfo&>(form).btnOK->click(); };
    // The dialogs are answered in this order: OK, then Abort to the message that the column could
    // not be stored, which keeps the form open; OK again, then Ignore to the database's own
    // message, which gives up.
    dialogs->OnForm("FrmEditKlassInfo", clickOk)
        .Answer("Zusatzinformation konnte nicht gespeichert werden.\r\n", mrAbort)
        .OnForm("FrmEditKlassInfo", clickOk)  // Abort kept the dialog open
        .Answer("Spalten sind gesperrt", mrIgnore);
    // Giving up returns no info, every planned dialog was used, the dataset is not left in edit,
    // and no row was written.
    EXPECT_FALSE(dmNoten->EditKlassInfo(-1, Typ));
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_FALSE(dmNoten->ADOKlassInfo.IsEditing());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo"), 0);
}
