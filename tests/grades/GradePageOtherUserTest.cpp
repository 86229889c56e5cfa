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
