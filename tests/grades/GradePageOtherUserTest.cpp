// Two copies of the program on one database file: what the grade page
// writes as a statement of its own changes only what this copy's user
// changed, and only while it is stored as this copy showed it.

#include "GradePageFixture.h"

namespace {

const QString kGeaendert = "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.";

class GradePageOtherUserTest : public GradePageTest {
protected:
    void SetUp() override
    {
        GradePageTest::SetUp();
        other.SetConnectionString(dmMain->ADOConn.ConnectionString());
        other.Open();
    }

    void TearDown() override
    {
        other.Close();
        GradePageTest::TearDown();
    }

    int classFlags() { return Count("SELECT Flags FROM Klassen WHERE KID=" + IntToStr(Klasse)); }

    // An assigned column "Referat" of the first block, empty.
    int AddColumn()
    {
        Sql(QString("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) "
                    "VALUES (%1, %2, %3, 'Referat', 1, 1, TRUE)")
                .arg(Klasse)
                .arg(Fach)
                .arg(Typ));
        return Count("SELECT MAX(KIID) FROM KlassInfo");
    }

    // A grade in the column KIID, stored by the other copy, of the year JID.
    void OtherGrade(int KIID, int SID, double Wert, int JID)
    {
        other.Execute(QString("INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, NGFlags, KGID, "
                              "Bezeichnung) VALUES (%1, 1, %2, %3, %4, 1, 0, 0, 'Referat')")
                          .arg(JID)
                          .arg(Fach)
                          .arg(Typ)
                          .arg(KIID));
        other.Execute(QString("INSERT INTO Noten (SID, NGID, Flags, Wert, Deleted) "
                              "SELECT %1, MAX(NGID), 0, %2, 0 FROM Notengruppen")
                          .arg(SID)
                          .arg(Wert));
    }

    // Chooses the column in the header grid and deletes it, as from its menu.
    void DeleteColumn(int col)
    {
        TNotenMatrix* block = FraNoten->NotenMatrizen[1];
        Header(1).SetCol(col);
        block->popSpalten->PopupFor(&Header(1), {});
        block->popSpalten->close();
        block->acDelSpalte->Execute();
        ProcessPendingMessages();
    }

    TADOConnection other;  // the other copy of the program
};

}  // namespace

// This copy shows 1a as not reformed and its user ticks the box after the
// other copy changed the class's flags.
TEST_F(GradePageOtherUserTest, TheReformedMarkIsWrittenAsItsOneBitAndOnlyWhileStoredAsShown)
{
    constexpr int kReformiert = 0x1000;  // the mark's bit in Klassen.Flags
    struct Case {
        const char* what;
        int otherFlags;  // what the other copy stored
        int stored;      // the flags afterwards
        bool refused;
    };
    for (const Case& k : {Case{"anderes Kennzeichen", 0x1, 0x1 | kReformiert, false},
                          Case{"selbst reformiert", kReformiert | 0x2, kReformiert | 0x2, true}}) {
        SCOPED_TRACE(k.what);
        Sql("UPDATE Klassen SET Flags=0 WHERE KID=" + IntToStr(Klasse));
        dmMain->ADOKlGr.Refresh();
        FraNoten->LoadNotenGrid();
        ASSERT_FALSE(FraNoten->cbReformiert->isChecked());
        other.Execute(QString("UPDATE Klassen SET Flags=%1 WHERE KID=%2").arg(k.otherFlags).arg(Klasse));
        if (k.refused)
            dialogs->Answer(kGeaendert, mrOk);
        FraNoten->cbReformiert->click();
        ProcessPendingMessages();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(classFlags(), k.stored);
        // The box shows the mark as stored.
        EXPECT_TRUE(FraNoten->cbReformiert->isChecked());
        EXPECT_TRUE(dmMain->IsReformiert());
    }
}

// This copy shows the assigned column "Referat" with Anna's grade 2 (or
// none); the other copy writes to the column before or while this copy's user
// is asked whether the column goes with its grades.
TEST_F(GradePageOtherUserTest, AnAssignedColumnGoesOnlyWithTheGradesItShowed)
{
    const QString question = "Spalte mit zugehörigen Noten löschen?";
    struct Case {
        const char* what;
        bool annaShown;                           // Anna's grade 2 is in the column as the page loads
        std::function<void(int KIID)> meanwhile;  // what the other copy does
        bool asked;
        bool refused;
        int live;               // the live grades afterwards
        const char* annaAfter;  // Anna's cell in the column after a refusal
    };
    const int departed = 4, nextYear = Jahr + 1;
    Sql(QString("INSERT INTO Schueler (SID, KatNr, Famname, Vorname) VALUES (%1, 4, 'Dorn', 'Dana')").arg(departed));
    const Case cases[] = {
        {"Note eingetragen", false, [&](int k) { OtherGrade(k, 1, 3, Jahr); }, false, true, 1, "3"},
        {"Note geändert", true, [&](int) { other.Execute("UPDATE Noten SET Wert=4 WHERE SID=1"); }, true, true, 1, "4"},
        {"Note gelöscht", true, [&](int) { other.Execute("UPDATE Noten SET Deleted=-1 WHERE SID=1"); }, true, true, 0,
         ""},
        {"weitere Note eingetragen", true, [&](int k) { OtherGrade(k, 2, 5, Jahr); }, true, true, 2, "2"},
        // Grades the page does not show in the column are no reason to refuse.
        {"ausgetretener Schüler", true, [&](int k) { OtherGrade(k, departed, 3, Jahr); }, true, false, 0, ""},
        {"anderes Schuljahr", false, [&](int k) { OtherGrade(k, 2, 3, nextYear); }, false, false, 0, ""},
        {"ungültige Note", true, [&](int k) { OtherGrade(k, 3, 9, Jahr); }, true, false, 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Sql("DELETE FROM Noten");
        Sql("DELETE FROM Notengruppen");
        Sql("DELETE FROM KlassInfo");
        const int KIID = AddColumn();
        if (k.annaShown)
            StoreGrade(1, Typ, 1, 2, 0, 0, 1, KIID);
        FraNoten->LoadNotenGrid();
        ASSERT_EQ(FraNoten->NotenMatrizen[1]->ColumnCount(), 1);
        ASSERT_EQ(Header(1).Cells(0, 1), k.annaShown ? "2" : "");
        if (k.asked)
            dialogs->Answer(question, mrYes, [&] { k.meanwhile(KIID); });
        else
            k.meanwhile(KIID);
        if (k.refused)
            dialogs->Answer(kGeaendert, mrOk);
        DeleteColumn(0);
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE Deleted=0"), k.live);
        if (k.refused) {
            // Nothing is deleted, and the column shows what is stored now.
            EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo"), 1);
            ASSERT_EQ(FraNoten->NotenMatrizen[1]->ColumnCount(), 1);
            EXPECT_EQ(Header(1).Cells(0, 1), k.annaAfter);
        } else {
            EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo"), 0);
            EXPECT_EQ(FraNoten->NotenMatrizen[1]->ColumnCount(), 0);
        }
    }
}

// A column whose deletion the database refuses stays, with its grades, and
// the user reads why.
TEST_F(GradePageOtherUserTest, AColumnThatCannotBeDeletedStaysAndTheUserIsTold)
{
    const int KIID = AddColumn();
    StoreGrade(1, Typ, 1, 2, 0, 0, 1, KIID);
    FraNoten->LoadNotenGrid();
    Block("DELETE", "KlassInfo", "Spalten sind gesperrt");
    dialogs->Answer("Spalte mit zugehörigen Noten löschen?", mrYes);
    dialogs->Answer("Spalten sind gesperrt", mrOk);
    DeleteColumn(0);
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KlassInfo"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE Deleted=0"), 1);
    ASSERT_EQ(FraNoten->NotenMatrizen[1]->ColumnCount(), 1);
    EXPECT_EQ(Header(1).Cells(0, 1), "2");
}
