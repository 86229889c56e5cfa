// Two copies of the program on one database file: a test deleted in the
// correction aid goes only as this copy showed it, with all its grades.

#include "CorrectionAidFixture.h"

namespace {

const QString kGeaendert = "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.";
const QString kFrage = "und alle zugehörigen Noten löschen?";

}  // namespace

class CorrectionAidOtherUserTest : public CorrectionAidTest {
protected:
    void SetUp() override
    {
        CorrectionAidTest::SetUp();
        other.SetConnectionString(dmMain->ADOConn.ConnectionString());
        other.Open();
    }

    void TearDown() override
    {
        other.Close();
        CorrectionAidTest::TearDown();
    }

    // A test with a grade of Anna and a deleted one of Clara, which the
    // grid does not show; chosen in the correction aid.
    int ShowTest(const QString& name)
    {
        const int ngid = AddArbeit(name, 2);
        Sql(QString("INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Deleted) VALUES (1, %1, 0, 2, 0, 0)")
                .arg(ngid));
        Sql(QString("INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Deleted) VALUES (3, %1, 0, 4, 0, -1)")
                .arg(ngid));
        FraKorrektur->GotoKorrektur(ngid);
        return ngid;
    }

    int Grades(int ngid) { return Count(QString("SELECT COUNT(*) FROM Noten WHERE NGID=%1").arg(ngid)); }
    bool TestStored(int ngid) { return Count(QString("SELECT COUNT(*) FROM Notengruppen WHERE NGID=%1").arg(ngid)); }

    TADOConnection other;  // the other copy of the program
};

TEST_F(CorrectionAidOtherUserTest, ATestIsNotDeletedWhenTheOtherCopyChangedItOrItsGradesAfterThisOneShowedThem)
{
    struct Case {
        const char* what;
        const char* change;  // the other copy's statement; %1 is the test
        int grades;          // stored afterwards
        const char* anna;    // Anna's grade shown afterwards
    };
    const Case cases[] = {
        {"Note geändert", "UPDATE Noten SET Wert=3 WHERE NGID=%1 AND SID=1", 2, "3"},
        {"Note gegeben", "INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Deleted) VALUES (2, %1, 0, 1, 0, 0)", 3,
         "2"},
        {"Note gelöscht", "DELETE FROM Noten WHERE NGID=%1 AND SID=1", 1, ""},
        {"gelöschte Note zurückgeholt", "UPDATE Noten SET Deleted=0 WHERE NGID=%1 AND SID=3", 2, "2"},
        {"Arbeit umbenannt", "UPDATE Notengruppen SET Bezeichnung='SA neu' WHERE NGID=%1", 2, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int ngid = ShowTest(c.what);
        other.Execute(QString(c.change).arg(ngid));
        dialogs->Answer(kFrage, mrYes).Answer(kGeaendert, mrOk);
        FraKorrektur->acDelArbeit->Execute();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_TRUE(TestStored(ngid));
        EXPECT_EQ(Grades(ngid), c.grades);
        // The test stays chosen, as the other copy left it.
        EXPECT_EQ(FraKorrektur->GetAktNGID(), ngid);
        EXPECT_EQ(cell(TFraKorrektur::kmNote, 1), c.anna);
    }
}

TEST_F(CorrectionAidOtherUserTest, ATestTheOtherCopyDeletedIsNotDeletedAgainWithoutAWord)
{
    const int ngid = ShowTest("SA 1");
    other.Execute(QString("DELETE FROM Noten WHERE NGID=%1").arg(ngid));
    other.Execute(QString("DELETE FROM Notengruppen WHERE NGID=%1").arg(ngid));
    dialogs->Answer(kFrage, mrYes).Answer(kGeaendert, mrOk);
    FraKorrektur->acDelArbeit->Execute();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(FraKorrektur->GetAktNGID(), -1);
    EXPECT_TRUE(ComboItems(FraKorrektur->cbArbeit).isEmpty());
}

// What this copy wrote itself since, a hidden deleted grade and the other
// copy's change to another test do not keep a test from being deleted.
TEST_F(CorrectionAidOtherUserTest, ATestIsDeletedWithAllItsGradesWhenOnlyThisCopyChangedThem)
{
    const int keep = ShowTest("SA 0");
    const int ngid = ShowTest("SA 1");
    TypePoints(2, {"3", "4"});
    TypePoints(1, {"5", "5"});
    other.Execute(QString("UPDATE Noten SET Wert=5 WHERE NGID=%1 AND SID=1").arg(keep));
    dialogs->Answer(kFrage, mrYes);
    FraKorrektur->acDelArbeit->Execute();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_FALSE(TestStored(ngid));
    EXPECT_EQ(Grades(ngid), 0);
    EXPECT_EQ(Grades(keep), 2);
    EXPECT_EQ(Value(QString("SELECT Wert FROM Noten WHERE NGID=%1 AND SID=1").arg(keep)).toDouble(), 5);
    EXPECT_EQ(FraKorrektur->GetAktNGID(), -1);
}
