/*
 * Tests CopyNotenliste and the hidden Clone button of the parameters page on a running program
 * with a fresh database. The helpers write rows straight through the program's connection. ParamId
 * adds a grade type and returns its id. AddGrade adds one test group and one grade belonging to
 * it. The tests check the copy's columns, row order and type names, that the button changes no row
 * and shows no dialog, and that a failing query ends in an error message.
 */
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "platform/StdCtrls.h"
#include "support/ProgramFixture.h"
#include "sync/uPDA.h"

class CloneNotenlisteTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
    }

    // Uses the running program's own connection, so the program sees the rows at once.
    static void Exec(const QString& sql) { dmMain->ADOConn.Execute(sql); }

    // A test of grade type typId in year part jsub on the day, with one grade.
    static void AddGrade(int typId, int jsub, const QString& datum, double wert, bool deleted = false)
    {
        // The date goes into a Jet #…# literal, so it is written month/day/year, as in the tests.
        // The weight 1.5 and the maximum of 30 points are checked later.
        Exec(QString("INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, MaxPunkte, Datum) "
                     "VALUES (1, %1, 1, %2, 0, 1.5, 30, #%3#)")
                 .arg(jsub)
                 .arg(typId)
                 .arg(datum));
        // MAX(NGID) ties the grade to the group inserted just before it. Flags 4 and 12 points are
        // checked later.
        Exec(QString("INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Deleted) "
                     "SELECT 1, MAX(NGID), 4, %1, 12, %2 FROM Notengruppen")
                 .arg(wert)
                 .arg(deleted ? "TRUE" : "FALSE"));
    }

    static int ParamId(const QString& name)
    {
        Exec("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (2, 1, '" + name + "', FALSE)");
        TADOQuery q(&dmMain->ADOConn);
        // The row just inserted holds the highest PID, which is taken as its id.
        q.SQL.SetText("SELECT MAX(PID) FROM Params");
        q.Open();
        return q.Fields()[0]->AsInteger();
    }
};

TEST_F(CloneNotenlisteTest, AnEmptyGradeTableGivesAnEmptyCopyWithTheElevenColumns)
{
    const TMemTable copy = CopyNotenliste(dmMain->ADOConn);
    EXPECT_EQ(copy.TableName, "tbNotenliste");
    EXPECT_EQ(copy.FieldNames, QStringList({"NID", "Flags", "Wert", "Punkte", "JSubID", "TypID", "STypID", "Gewicht",
                                            "MaxPunkte", "Datum", "Bezeichnung"}));
    EXPECT_EQ(copy.FieldTypes.size(), 11u);
    EXPECT_TRUE(copy.Rows.empty());
}

TEST_F(CloneNotenlisteTest, EveryGradeIsListedByTypeYearPartAndDateWithItsTypeName)
{
    const int klausur = ParamId("Klausur");
    AddGrade(klausur, 2, "03/01/2024", 3.0);
    AddGrade(klausur, 1, "11/20/2023", 2.0, true);
    AddGrade(klausur, 1, "10/05/2023", 1.0);
    AddGrade(0, 2, "07/01/2024", 2.5);

    // The expected order is TypID, then JSubID, then Datum. TypID 0 gives 2.5 first. Then come the
    // Klausur grades in year part 1, 10/05 with 1.0 and 11/20 with 2.0, and then year part 2 with
    // 3.0.
    const TMemTable copy = CopyNotenliste(dmMain->ADOConn);
    ASSERT_EQ(copy.Rows.size(), 4u);
    const int wert = copy.FieldNames.indexOf("Wert");
    const int name = copy.FieldNames.indexOf("Bezeichnung");
    QList<double> werte;
    for (const QVariantList& row : copy.Rows)
        werte << row[wert].toDouble();
    // The total grade (TypID 0) first; the deleted grade is listed too.
    EXPECT_EQ(werte, QList<double>({2.5, 1.0, 2.0, 3.0}));
    // Type 0 has no row in Params, so its name is empty.
    EXPECT_TRUE(copy.Rows[0][name].toString().isEmpty());
    EXPECT_EQ(copy.Rows[1][name].toString(), "Klausur");
    // Row 1 is the Klausur grade of 10/05 with the value 1.0.
    const QVariantList& first = copy.Rows[1];
    EXPECT_EQ(first[copy.FieldNames.indexOf("Flags")].toInt(), 4);
    EXPECT_EQ(first[copy.FieldNames.indexOf("Punkte")].toInt(), 12);
    EXPECT_DOUBLE_EQ(first[copy.FieldNames.indexOf("Gewicht")].toDouble(), 1.5);
    EXPECT_EQ(first[copy.FieldNames.indexOf("MaxPunkte")].toInt(), 30);
}

TEST_F(CloneNotenlisteTest, TheHiddenButtonCopiesAndChangesNothing)
{
    AddGrade(ParamId("Test"), 1, "10/05/2023", 2.0);
    auto* clone = FrmMain->tsParams->findChild<TButton*>("btnClone");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->parentWidget()->objectName(), "tsParameter");
    EXPECT_TRUE(clone->isHidden());
    EXPECT_EQ(clone->text(), "Clone...");

    // Both tables are counted, so a copy into either of them would show up.
    const int before = Count("SELECT COUNT(*) FROM Noten") + Count("SELECT COUNT(*) FROM Notengruppen");
    clone->Click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten") + Count("SELECT COUNT(*) FROM Notengruppen"), before);
    // Checks that no dialog of any kind was shown, not only no message box.
    EXPECT_TRUE(dialogs->Shown.isEmpty()) << dialogs->Shown.join('|').toStdString();
}

TEST_F(CloneNotenlisteTest, AFailingQueryReachesTheErrorBox)
{
    // Without the Noten table the copy's query fails. The scripted answer expects exactly one
    // message whose text contains "Noten".
    Exec("DROP TABLE Noten");
    dialogs->Answer("Noten", mrOk);
    FrmMain->tsParams->findChild<TButton*>("btnClone")->Click();
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Type, mtError);
}
