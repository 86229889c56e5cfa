/*
 * Checks the student list that dmSchule opens for reports: which students it holds, in which
 * order, and what its computed fields contain. SetUp builds one year with classes 5a and 5b, the
 * group Chor and three parameter values. It also adds two students in 5a: Anna with every detail,
 * and Max with only a postcode, a town and no birth date, so that each detail can be seen both
 * present and missing. Column sets a mode and reopens the list before reading one field per SID,
 * while ColumnOfOpenList reads the list as it is. Several tests check that changing the sort or
 * the mode rebuilds a list that is already open.
 */
#include "StudentFixture.h"
#include "grades/uDmNoten.h"
#include "school/uDmSchule.h"

// The data the student list reports print: one line of details per student,
// chosen by the mode word.
class StudentListDataTest : public StudentProgramTest {
protected:
    void SetUp() override
    {
        StudentProgramTest::SetUp();
        year = AddYear("2009/10", 1);
        k5a = AddKlasse(year, "5a");
        k5b = AddKlasse(year, "5b");
        gChor = AddKlasse(year, "Chor", true);
        rid = AddParam(7, "evangelisch");
        mid = AddParam(9, "Deutsch");
        lid = AddParam(10, "Österreich");

        // Anna gets KatNr 2 and Max KatNr 1, so an order by catalogue number puts Max (SID 2)
        // first while a name order puts Berger (SID 1) first.
        AddStudent({.SID = 1, .KatNr = 2, .Famname = "Berger", .Vorname = "Anna", .GebDat = "03/05/2000"}, k5a);
        Sql(QString("UPDATE Schueler SET Strasse='Hauptstr. 1', PLZ='12345', Ort='Neustadt', TelNr='0815', "
                    "RID=%1, MID=%2, LID=%3 WHERE SID=1")
                .arg(rid)
                .arg(mid)
                .arg(lid));
        AddStudent({.SID = 2, .KatNr = 1, .Famname = "Zeller", .Vorname = "Max", .male = true}, k5a);
        Sql("UPDATE Schueler SET PLZ='54321', Ort='Altdorf', GebDat=NULL WHERE SID=2");
        Reload();
        // The list follows the current class or group, and every test here counts on 5a being
        // current after Reload.
        ASSERT_EQ(dmMain->GetAktKlGrID(), k5a);
    }

    static int AddParam(int typ, const QString& name)
    {
        Sql(QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (%1, 1, '%2', 0)")
                .arg(typ)
                .arg(name));
        // The id is read back as the highest PID of the given type.
        return Count(QString("SELECT MAX(PID) FROM Params WHERE PTyp=%1").arg(typ));
    }

    // Opens the list in the mode; the text of a field for each student, by SID.
    static QMap<int, QString> Column(int mode, const char* field)
    {
        dmSchule->SetSListModus(mode);
        // Closing and reopening rebuilds the list even when the mode is already the one asked for.
        dmSchule->ADOquSList.Close();
        dmSchule->ADOquSList.Open();
        return ColumnOfOpenList(field);
    }

    static QMap<int, QString> ColumnOfOpenList(const char* field)
    {
        QMap<int, QString> texts;
        TADOQuery& list = dmSchule->ADOquSList;
        for (list.First(); !list.Eof(); list.Next())
            texts[list.FieldByName("SID")->AsInteger()] = list.FieldByName(field)->AsString();
        return texts;
    }

    int year = 0, k5a = 0, k5b = 0, gChor = 0, rid = 0, mid = 0, lid = 0;
};

// Details are joined with ", " in one fixed order (address, phone, mother tongue, religion,
// nationality, sex, birth date, class), whatever the order of the bits. So slGeschlecht |
// slAdresse still puts the address before "W". Max has no street, phone or birth date, which
// reduces his full line to "54321 Altdorf, M, 5a". Anna's 03/05/2000 is stored as month/day and
// shown as 05.03.2000.
TEST_F(StudentListDataTest, EachModeBitAddsItsDetailInOrderAndLeavesOutWhatIsMissing)
{
    const struct {
        int mode;
        QString anna, max;
    } cases[] = {
        {0, "", ""},
        {slAdresse, "Hauptstr. 1, 12345 Neustadt", "54321 Altdorf"},
        {slTelNr, "0815", ""},
        {slMuttersprache, "Deutsch", ""},
        {slReligion, "evangelisch", ""},
        {slStaatsb, "Österreich", ""},
        {slGeschlecht, "W", "M"},
        {slGebDat, "05.03.2000", ""},
        {slKlasse, "5a", "5a"},
        {slGeschlecht | slAdresse, "Hauptstr. 1, 12345 Neustadt, W", "54321 Altdorf, M"},
        {0xFF, "Hauptstr. 1, 12345 Neustadt, 0815, Deutsch, evangelisch, Österreich, W, 05.03.2000, 5a",
         "54321 Altdorf, M, 5a"},
    };
    for (const auto& c : cases) {
        const QMap<int, QString> info = Column(c.mode, "SListInfo");
        EXPECT_EQ(info.value(1), c.anna) << "mode " << c.mode;
        EXPECT_EQ(info.value(2), c.max) << "mode " << c.mode;
    }
}

TEST_F(StudentListDataTest, NameAddressAndBirthMonthAreComputedForEveryRow)
{
    // Max loses his whole address, while Eva below keeps a street with empty PLZ and Ort. Together
    // they test an empty address and one with no trailing separator.
    Sql("UPDATE Schueler SET Strasse=NULL, PLZ=NULL, Ort=NULL WHERE SID=2");
    AddStudent({.SID = 3, .KatNr = 3, .Famname = "Adler", .Vorname = "Eva", .GebDat = "12/24/2001"}, k5a);
    Sql("UPDATE Schueler SET Strasse='Gartenweg 2', PLZ='', Ort='' WHERE SID=3");

    // Mode 0 adds no detail, yet Adresse, Gesname and GebMonat are filled, so these fields do not
    // depend on the mode.
    const QMap<int, QString> adresse = Column(0, "Adresse");
    EXPECT_EQ(adresse.value(1), "Hauptstr. 1, 12345 Neustadt");
    EXPECT_EQ(adresse.value(2), "");
    EXPECT_EQ(adresse.value(3), "Gartenweg 2");
    EXPECT_EQ(ColumnOfOpenList("Gesname").value(3), "Adler Eva");
    const QMap<int, QString> monat = ColumnOfOpenList("GebMonat");
    // The month has no leading zero, and Max's NULL birth date, set in SetUp, gives an empty text.
    EXPECT_EQ(monat.value(1), "3");
    EXPECT_EQ(monat.value(2), "");
    EXPECT_EQ(monat.value(3), "12");
}

TEST_F(StudentListDataTest, TheListHoldsTheRegisteredStudentsOfTheClassInTheStudentSortOrder)
{
    // Eva is deregistered and Udo belongs to 5b, so neither may appear in the 5a list.
    AddStudent({.SID = 3, .KatNr = 3, .Famname = "Adler", .Vorname = "Eva", .abgemeldet = true}, k5a);
    AddStudent({.SID = 4, .KatNr = 1, .Famname = "Bauer", .Vorname = "Udo"}, k5b);

    dmMain->SetSchuelerSort(0);
    // Used only to open the list in mode 0; the returned map is thrown away.
    Column(0, "SID");
    EXPECT_EQ(Sids(dmSchule->ADOquSList), (QList<int>{2, 1}));

    // The sort reorders an open list and keeps it open.
    dmMain->SetSchuelerSort(1);
    ASSERT_TRUE(dmSchule->ADOquSList.Active());
    EXPECT_EQ(Sids(dmSchule->ADOquSList), (QList<int>{1, 2}));

    // A closed list stays closed and opens in the new order.
    dmSchule->ADOquSList.Close();
    dmMain->SetSchuelerSort(3);
    EXPECT_FALSE(dmSchule->ADOquSList.Active());
    dmSchule->ADOquSList.Open();
    // Sort 3 also puts Max before Anna, here by a different key than KatNr.
    EXPECT_EQ(Sids(dmSchule->ADOquSList), (QList<int>{2, 1}));

    // Choosing another class lists its students.
    dmMain->SetAktKlGr(k5b);
    ProcessPendingMessages();
    EXPECT_EQ(Sids(dmSchule->ADOquSList), (QList<int>{4}));
}

TEST_F(StudentListDataTest, OnlyTheCurrentStudentIsListedWhenTheModeSaysSo)
{
    dmMain->SetSchuelerSort(1);
    // The current student is set before the list opens, so the later mode change has a student to
    // narrow to.
    dmMain->SetAktSchueler(2);
    ASSERT_EQ(dmMain->GetAktSchuelerID(), 2);
    dmSchule->ADOquSList.Open();
    ASSERT_EQ(Sids(dmSchule->ADOquSList), (QList<int>{1, 2}));

    // Changing the mode rebuilds the open list and its lines.
    dmSchule->SetSListModus(slNurAktSchueler | slGeschlecht);
    ASSERT_TRUE(dmSchule->ADOquSList.Active());
    EXPECT_EQ(Sids(dmSchule->ADOquSList), (QList<int>{2}));
    // After Sids the cursor is back on the only row, Max, so his line is read directly.
    EXPECT_EQ(dmSchule->ADOquSList.FieldByName("SListInfo")->AsString(), "M");

    dmSchule->SetSListModus(0);
    EXPECT_EQ(Sids(dmSchule->ADOquSList), (QList<int>{1, 2}));

    // Without a current student nobody is listed: the class the student
    // page shows is empty while the list is of a group with members.
    for (int sid : {1, 2})
        Sql(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(sid).arg(gChor));
    // With 5b, which has no students, as the class dataset's row, switching to the group leaves
    // the page without a current student.
    dmMain->ADOKlassen.Locate("KID", k5b);
    dmMain->SetAktKlGr(gChor);
    ProcessPendingMessages();
    ASSERT_EQ(dmMain->GetAktSchuelerID(), -1);
    // keys() of a QMap comes back sorted, so this checks which students are listed, not their
    // order.
    EXPECT_EQ(Column(0, "SID").keys(), (QList<int>{1, 2}));
    EXPECT_TRUE(Column(slNurAktSchueler, "SID").isEmpty());
}

TEST_F(StudentListDataTest, TheClassDetailIsTheStudentsClassOfTheCurrentYearAsItIsWhenTheListOpens)
{
    // The older year's classes must not supply the class detail of a student listed under this
    // year.
    const int older = AddYear("2008/09", 2);
    const int k4a = AddKlasse(older, "4a");
    AddStudent({.SID = 3, .KatNr = 3, .Famname = "Adler", .Vorname = "Eva"}, k4a);
    for (int sid : {1, 3})
        Sql(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(sid).arg(gChor));
    dmMain->SetAktKlGr(gChor);
    ProcessPendingMessages();

    // A group lists its members with their classes; a member without a class
    // of this year gets nothing, not the class of another year.
    QMap<int, QString> klasse = Column(slKlasse, "SListInfo");
    EXPECT_EQ(klasse.value(1), "5a");
    EXPECT_EQ(klasse.value(3), "");

    // The change is made after the list was last opened; Column reopens the list, so the new class
    // 5b shows up.
    Sql(QString("UPDATE Gruppen SET KID=%1 WHERE SID=1 AND KID=%2").arg(k5b).arg(k5a));
    klasse = Column(slKlasse | slGeschlecht, "SListInfo");
    EXPECT_EQ(klasse.value(1), "W, 5b");
    // With both bits the sex comes before the class, and Eva, who has no class this year, gets
    // only "W".
    EXPECT_EQ(klasse.value(3), "W");
}

TEST_F(StudentListDataTest, TheAbsenceSumsOfEachListedStudentCoverTheCurrentYearOnly)
{
    const int older = AddYear("2008/09", 2);
    auto absence = [](int sid, int jid, int jsub, bool day, bool excused, int hours) {
        Sql(QString("INSERT INTO Fehl (SID, JID, JSubID, Datum, Entschuldigt, Fehltag, Stunden) "
                    "VALUES (%1, %2, %3, #10/01/2009#, %4, %5, %6)")
                .arg(sid)
                .arg(jid)
                .arg(jsub)
                .arg(excused ? "TRUE" : "FALSE")
                .arg(day ? "TRUE" : "FALSE")
                .arg(hours));
    };
    // Year part 1 gets two day absences, 6 hours excused and 5 not; part 2 gets 2 hours that are
    // not a day absence; the older year gets one day that must be ignored.
    absence(1, year, 1, true, true, 6);
    absence(1, year, 1, true, false, 5);
    absence(1, year, 2, false, false, 2);
    absence(1, older, 1, true, true, 6);

    dmMain->SetSchuelerSort(1);
    dmSchule->ADOquSList.Open();
    dmSchule->ADOquSListFehl.Open();
    TADOQuery& fehl = dmSchule->ADOquSListFehl;
    ASSERT_EQ(dmSchule->ADOquSList.FieldByName("SID")->AsInteger(), 1);
    QStringList rows;
    for (fehl.First(); !fehl.Eof(); fehl.Next())
        rows << QStringList{fehl.FieldByName("Halbjahr")->AsString(), fehl.FieldByName("AnzFTage")->AsString(),
                            fehl.FieldByName("StdSumme")->AsString(), fehl.FieldByName("Entsch")->AsString(),
                            fehl.FieldByName("Unentsch")->AsString()}
                    .join(' ');
    // The row order of the absence sums is not checked, so the rows are sorted before comparing.
    rows.sort();
    // Part 1 gives 2 days, 6+5=11 hours, 1 excused and 1 unexcused. Part 2 gives 0 days and 2
    // hours, with 0 and 0, because only day absences are counted as excused or unexcused.
    EXPECT_EQ(rows, (QStringList{"1 2 11 1 1", "2 0 2 0 0"}));

    // The absence sums follow the list's current row, and Max has none.
    dmSchule->ADOquSList.Next();
    EXPECT_TRUE(fehl.IsEmpty());
}

TEST_F(StudentListDataTest, OpeningTheListLimitsTheTotalGradesToTheYearAndTheYearPartOfTheGradeListMode)
{
    const int older = AddYear("2008/09", 2);
    auto total = [](int jid, int jsub, double wert) {
        Sql(QString("INSERT INTO Notengruppen (JID, JSubID, FID, TypID, Gewicht) VALUES (%1, %2, 1, 0, 1)")
                .arg(jid)
                .arg(jsub));
        const int ngid = Count("SELECT MAX(NGID) FROM Notengruppen");
        Sql(QString("INSERT INTO Noten (SID, NGID, Flags, Wert) VALUES (1, %1, 0, %2)").arg(ngid).arg(wert));
    };
    // Anna gets a total of 2 in part 1 and 3 in part 2 of this year, and 4 in part 2 of the older
    // year, which must never appear.
    total(year, 1, 2);
    total(year, 2, 3);
    total(older, 2, 4);

    for (int part : {1, 2}) {
        dmNoten->SetNListModus(part);
        dmSchule->ADOquSList.Close();
        // The list is reopened after each mode change because opening it is what applies the year
        // and year part to the grades.
        dmSchule->ADOquSList.Open();
        TADOQuery& semnoten = dmNoten->ADOquSemnoten;
        semnoten.Close();
        semnoten.Parameters.ParamByName("SID")->Value = 1;
        semnoten.Open();
        QStringList werte;
        // No First() is needed because the query was just opened.
        for (; !semnoten.Eof(); semnoten.Next())
            werte << semnoten.FieldByName("EffWert")->AsString();
        EXPECT_EQ(werte, QStringList{part == 1 ? "2" : "3"}) << "year part " << part;
    }
}
