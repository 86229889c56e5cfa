/*
 * Tests how averages are built: a test's class average, the student grade list ADOquNList with its
 * weighted columns and modes, the per-year-part table TSchnitt that FillSchnitt fills from that
 * list, and SchnittToStr. Further tests cover canvas metrics, reading a grade back by NID, and how
 * the average type and the upper-school mark are stored. SchnittTest and NListTest insert groups
 * and grades straight into the database. Some tests write through a second connection to check
 * that changes stored elsewhere show at the next list opening. Process-wide settings a test
 * changes are restored before it ends.
 */
#include "SchnittFixture.h"
#include "core/uSettings.h"
#include "grades/uSchnitt.h"
#include "platform/Graphics.h"
#include "platform/Windows.h"
#include "school/uDmSchule.h"
#include "school/uFraParams.h"

#include <QComboBox>
#include <QImage>
#include <sqlite3.h>

namespace {

// The texts of the grade list's rows in the given field.
QStringList column(TDataSet& ds, const QString& field)
{
    QStringList values;
    // Walks from the first row and leaves the cursor past the last.
    for (ds.First(); !ds.Eof(); ds.Next())
        values << ds.FieldByName(field)->AsString();
    return values;
}

}  // namespace

// ---------------------------------------------------------------- class average of a test

TEST_F(SchnittTest, ClassAverageCountsTendenciesAndLeavesOutEmptyAndDeletedGrades)
{
    const int ngid = Arbeit("1. Schularbeit");
    NeueNote(1, ngid, 2, nfPlus);
    NeueNote(2, ngid, 3, nfMinus);
    NeueNote(3, ngid, 0, nfLeer);
    NeueNote(4, ngid, 5, 0, true);
    // With a tendency of 0.25, 2+ counts 1.75 and 3- counts 3.25, averaging 2.5; the empty grade
    // and the deleted 5 are skipped.
    EXPECT_EQ(dmNoten->GetKlassenSchnitt(ngid), "2,50");

    const int other = Arbeit("2. Schularbeit");
    NeueNote(1, other, 2, nfPlus);
    NeueNote(2, other, 1);
    // (1.75 + 1) / 2 = 1.375, shown with two decimals.
    EXPECT_EQ(dmNoten->GetKlassenSchnitt(other), "1,38");
    // The tendency settings in force count, also for an average asked before.
    const bool invers = SkalaInvers;
    const double tendenz = cTendenz;
    SkalaInvers = true;
    // Inverted, a plus raises the value: (2.25 + 1) / 2 = 1.625.
    EXPECT_EQ(dmNoten->GetKlassenSchnitt(other), "1,63");
    cTendenz = 0.5;
    // (2.5 + 1) / 2 = 1.75.
    EXPECT_EQ(dmNoten->GetKlassenSchnitt(other), "1,75");
    // The settings are the process's; the tests after this one keep theirs.
    SkalaInvers = invers;
    cTendenz = tendenz;
}

TEST_F(SchnittTest, ATestWithoutCountingGradesHasAnEmptyAverageUntilAGradeIsStored)
{
    const int ngid = Arbeit("1. Schularbeit");
    NeueNote(1, ngid, 0, nfLeer);
    NeueNote(2, ngid, 4, 0, true);
    EXPECT_EQ(dmNoten->GetKlassenSchnitt(ngid), "");
    // Asking twice must give the same empty answer; ids of 0 or below give an empty answer too.
    EXPECT_EQ(dmNoten->GetKlassenSchnitt(ngid), "");
    EXPECT_EQ(dmNoten->GetKlassenSchnitt(0), "");
    EXPECT_EQ(dmNoten->GetKlassenSchnitt(-5), "");

    // A grade stored since, here or by another program, counts at once.
    NeueNote(3, ngid, 2);
    // A whole average is shown without decimals.
    EXPECT_EQ(dmNoten->GetKlassenSchnitt(ngid), "2");
    TADOConnection other;
    other.SetConnectionString(dmMain->ADOConn.ConnectionString());
    other.Execute("UPDATE Noten SET Wert=3 WHERE SID=3");
    // The change made through the other connection is checked after the grade list opens, which is
    // where the later test expects changes stored elsewhere to show.
    dmNoten->ADOquNList.Parameters.ParamByName("SID")->Value = 3;
    dmNoten->ADOquNList.Open();
    EXPECT_EQ(dmNoten->GetKlassenSchnitt(ngid), "3");
}

// ---------------------------------------------------------------- grade list

class NListTest : public SchnittTest {
protected:
    void SetUp() override
    {
        SchnittTest::SetUp();
        // Student 1: Deutsch in October, two Mathematik tests in November and
        // September, a grade of an assigned column, one deleted, one of
        // another year, and another student's grade.
        deutsch = NeueGruppe({Deutsch, Typ, 1, 1, EncodeDate(2009, 10, 5), Klasse, 0, "Diktat"});
        mathe2 = Arbeit("2. Schularbeit", 1, EncodeDate(2009, 11, 10));
        mathe1 = Arbeit("1. Schularbeit", 1, EncodeDate(2009, 9, 20));
        // The assigned column links to Test A through STypID, has no class, and weighs 0.5 in year
        // part 2.
        spalte = NeueGruppe({Fach, Mitarbeit, 2, 0.5, EncodeDate(2010, 2, 20), 0, TestA, "Referat"});
        const int geloescht = Arbeit("Gelöscht", 1, EncodeDate(2009, 12, 1));
        // Jahr + 1000 puts this group outside the current year.
        const int alt = NeueGruppe({Fach, Typ, 1, 1, EncodeDate(2008, 10, 1), Klasse, 0, "Vorjahr", Jahr + 1000});
        NeueNote(1, deutsch, 3);
        NeueNote(1, mathe2, 2, nfMinus);
        NeueNote(1, mathe1, 1);
        NeueNote(1, spalte, 4, nfPlus);
        NeueNote(1, geloescht, 5, 0, true);
        NeueNote(1, alt, 5);
        NeueNote(2, mathe1, 2);
        NeueNote(2, mathe2, 4);
    }

    void open(int SID)
    {
        // Closing first lets the new SID take effect; each opening runs the query again.
        dmNoten->ADOquNList.Close();
        dmNoten->ADOquNList.Parameters.ParamByName("SID")->Value = SID;
        dmNoten->ADOquNList.Open();
    }

    int deutsch = 0, mathe1 = 0, mathe2 = 0, spalte = 0;
};

TEST_F(NListTest, TheModeChoosesTheSubjectsAndTheOrderAndReopensAnOpenList)
{
    TADOQuery& list = dmNoten->ADOquNList;
    open(1);
    // Subjects come in their order, Mathematik before Deutsch; the deleted grade, the other year's
    // grade and student 2's grades are left out.
    EXPECT_EQ(column(list, "Bezeichnung"), (QStringList{"1. Schularbeit", "2. Schularbeit", "Referat", "Diktat"}));
    EXPECT_EQ(column(list, "Fach"), (QStringList{"Mathematik", "Mathematik", "Mathematik", "Deutsch"}));

    // Setting the mode reopens the open list, now sorted by date across subjects.
    dmNoten->SetNListModus(TdmNoten::nlmNachDatum);
    EXPECT_TRUE(list.Active());
    EXPECT_EQ(column(list, "Bezeichnung"), (QStringList{"1. Schularbeit", "Diktat", "2. Schularbeit", "Referat"}));

    // The high half goes to the student list, whose own details stay.
    dmSchule->SetSListModus(slAdresse | slKlasse);
    // slNurAktSchueler is passed on into the student list's mode and OR-ed with its bits; leaving
    // it out again clears only that bit. nlmNurFach keeps only the current subject.
    dmNoten->SetNListModus(TdmNoten::nlmNurFach | TdmNoten::nlmNachDatum | slNurAktSchueler);
    EXPECT_EQ(column(list, "Bezeichnung"), (QStringList{"1. Schularbeit", "2. Schularbeit", "Referat"}));
    EXPECT_EQ(dmSchule->GetSListModus(), slAdresse | slKlasse | slNurAktSchueler);
    dmNoten->SetNListModus(TdmNoten::nlmNurFach | TdmNoten::nlmNachDatum);
    EXPECT_EQ(dmSchule->GetSListModus(), slAdresse | slKlasse);

    // The subject in force when the list opens.
    dmMain->SetAktFach(Deutsch);
    ASSERT_EQ(dmMain->GetAktFachID(), Deutsch);
    open(1);
    // The only-subject mode, still set, now selects Deutsch.
    EXPECT_EQ(column(list, "Bezeichnung"), QStringList{"Diktat"});
}

TEST_F(NListTest, EachRowHasItsWeightedValuesAndTheClassAverageOfItsTest)
{
    TADOQuery& list = dmNoten->ADOquNList;
    open(1);
    // Tendencies are applied: 2- is 2.25 and 4+ is 3.75.
    EXPECT_EQ(column(list, "EffWert"), (QStringList{"1", "2,25", "3,75", "3"}));
    // (1 + 2) / 2 = 1.5 and (2.25 + 4) / 2 = 3.125; Referat belongs to no class and has no
    // average.
    EXPECT_EQ(column(list, "KlSchnitt"), (QStringList{"1,50", "3,13", "", "3"}));
    // The class weight of each row's type is 2 for the class test type; Referat gets 1 although
    // Test A weighs 3, as that row is an assigned column.
    EXPECT_EQ(column(list, "GewTyp"), (QStringList{"2", "2", "1", "1"}));
    // The assigned column weighs its own weight times the column's.
    EXPECT_EQ(column(list, "EffGewicht"), (QStringList{"1", "1", "1,5", "1"}));
    // The assigned column's name stands in for the group's.
    EXPECT_EQ(column(list, "EffBezeichnung"), (QStringList{"1. Schularbeit", "2. Schularbeit", "Test A", "Diktat"}));
    list.Last();
    list.Prior();
    // The missing average is NULL, not an empty string.
    EXPECT_TRUE(list.FieldByName("KlSchnitt")->IsNull());

    // A column weight too small to count leaves the grade's own weight.
    Sql("UPDATE KlassInfo SET Gewicht=0 WHERE KIID=" + IntToStr(TestA));
    open(1);
    // With weight 0 the Referat grade keeps its own 0.5 instead of 0.5 × 0.
    EXPECT_EQ(column(list, "EffGewicht"), (QStringList{"1", "1", "0,5", "1"}));
    list.Close();
    // Closing the grade list also leaves ADOquKlInfoList inactive.
    EXPECT_FALSE(dmNoten->ADOquKlInfoList.Active());
}

// The printed lists go from student to student of a class and keep the class
// averages and the class's test types meanwhile; what is stored since, here
// or by another copy of the program, shows at the next opening.
TEST_F(NListTest, AGradeOrAWeightStoredSinceTheLastListShowsInTheNext)
{
    TADOQuery& list = dmNoten->ADOquNList;
    TADOConnection other;  // the other copy of the program
    other.SetConnectionString(dmMain->ADOConn.ConnectionString());
    other.Open();
    struct Case {
        const char* who;
        TADOConnection* conn;
        int wert, gewicht;
        const char *klSchnitt, *gewTyp;
    };
    for (const Case& c :
         {Case{"this copy", &dmMain->ADOConn, 4, 3, "2,50", "3"}, Case{"the other copy", &other, 5, 4, "3", "4"}}) {
        SCOPED_TRACE(c.who);
        open(1);
        // Both lists are opened before the change, so stale averages or weights held from them
        // would show below.
        open(2);
        // Student 2's grade of the first test and the class's weight of its type.
        c.conn->Execute(QString("UPDATE Noten SET Wert=%1 WHERE SID=2 AND NGID=%2").arg(c.wert).arg(mathe1));
        c.conn->Execute(QString("UPDATE KlassInfo SET Gewicht=%1 WHERE KID=%2 AND TypID=%3 AND Flags=0")
                            .arg(c.gewicht)
                            .arg(Klasse)
                            .arg(Typ));
        open(1);
        // Student 2's first-test grade becomes 4, then 5: (1 + 4) / 2 = 2.5 and (1 + 5) / 2 = 3.
        EXPECT_EQ(column(list, "KlSchnitt").first(), c.klSchnitt);
        EXPECT_EQ(column(list, "GewTyp").first(), c.gewTyp);
        TSchnitt schnitt(dmMain->GetHJCount());
        schnitt.SetID(Fach);
        dmNoten->FillSchnitt(schnitt);
        const TSchnittEintrag* typ = schnitt.Find(1, Typ);
        ASSERT_TRUE(typ);
        EXPECT_EQ(FloatToStr(typ->TypGewicht), c.gewTyp) << "the averages table weighs the type anew";
    }
    list.Close();
    other.Close();
}

// ---------------------------------------------------------------- averages table

TEST_F(NListTest, TheAveragesTableSumsEachTypePerYearPartWithTheClassWeights)
{
    // A total grade of part 1 goes into Gesamt, not into a type slot; the empty Nachtermin grade
    // adds nothing.
    const int gesamt = NeueGruppe({Fach, TypGesamtnote, 1, 1, EncodeDate(2010, 1, 31), 0, 0, ""});
    NeueNote(1, gesamt, 2);
    const int leer = Arbeit("Nachtermin");
    NeueNote(1, leer, 0, nfLeer);
    open(1);
    TSchnitt schnitt(dmMain->GetHJCount());
    schnitt.SetID(Fach);
    schnitt.SetText("Mathematik");
    // Moves the cursor so the check below shows FillSchnitt putting it back.
    dmNoten->ADOquNList.SetRecNo(2);
    dmNoten->FillSchnitt(schnitt);
    EXPECT_EQ(dmNoten->ADOquNList.RecNo(), 2) << "the list's cursor stays where it was";

    const TSchnittEintrag* typ = schnitt.Find(1, Typ);
    ASSERT_TRUE(typ);
    // Only Mathematik grades of the class type in part 1 count here: 1 and 2.25 at weight 1 each,
    // with the class's type weight of 2.
    EXPECT_DOUBLE_EQ(typ->Summe, 1 + 2.25);
    EXPECT_DOUBLE_EQ(typ->Gewicht, 2);
    EXPECT_DOUBLE_EQ(typ->TypGewicht, 2);
    const TSchnittEintrag* spalteTyp = schnitt.Find(2, Mitarbeit);
    ASSERT_TRUE(spalteTyp);
    // Referat sums at its effective weight of 1.5, while its type weight stays 1, not Test A's 3.
    EXPECT_DOUBLE_EQ(spalteTyp->Summe, 3.75 * 1.5);
    EXPECT_DOUBLE_EQ(spalteTyp->Gewicht, 1.5);
    EXPECT_DOUBLE_EQ(spalteTyp->TypGewicht, 1.0);
    EXPECT_FALSE(schnitt.Find(1, Mitarbeit));
    EXPECT_DOUBLE_EQ(schnitt.Gesamt[1].Summe, 2);
    // (1 + 2.25) / 2 = 1.625.
    EXPECT_EQ(SchnittToStr(typ->Summe, typ->Gewicht), "1,63");
}

TEST_F(SchnittTest, GradesOfAYearPartThatIsGoneAreLeftOutAndEveryGradeTypeGetsASlot)
{
    TSchnitt schnitt(2);
    // The table has one more row than year parts; the fifth and sixth AddNote arguments come back
    // as Flags and TypGewicht below.
    EXPECT_EQ(schnitt.Noten.size(), 3u);
    // Parts 3 and -1 lie outside the two parts, and the total-grade type has no slot, so these
    // calls are refused.
    EXPECT_FALSE(schnitt.AddNote(3, Typ, 2, 1, 0, 1));
    EXPECT_FALSE(schnitt.AddNote(-1, Typ, 2, 1, 0, 1));
    EXPECT_FALSE(schnitt.AddNote(1, TypGesamtnote, 2, 1, 0, 1)) << "a total grade is no type";
    EXPECT_FALSE(schnitt.SetGesamtnote(3, 2));
    for (int typ = 1; typ <= 12; ++typ)
        EXPECT_TRUE(schnitt.AddNote(1, 100 + typ, typ, 1, 0, 1)) << typ;
    EXPECT_TRUE(schnitt.AddNote(1, 200, 2, 1, 4, 0.5));
    ASSERT_TRUE(schnitt.Find(1, 200)) << "a thirteenth type as well";
    EXPECT_EQ(schnitt.Find(1, 200)->Flags, 4);
    EXPECT_DOUBLE_EQ(schnitt.Find(1, 200)->TypGewicht, 0.5);
    EXPECT_EQ(schnitt.Noten[1].size(), 13u);
    EXPECT_EQ(schnitt.Noten[1].back().TypID, 200) << "slots in the order the types came";
    EXPECT_TRUE(schnitt.AddNote(1, 101, 3, 1, 0, 1));
    // A second grade of type 101 adds to its slot: 1 + 3 = 4.
    EXPECT_DOUBLE_EQ(schnitt.Find(1, 101)->Summe, 4);
    EXPECT_DOUBLE_EQ(schnitt.Find(1, 112)->Summe, 12);

    // Shrinking drops the rows that are gone.
    schnitt.SetCount(1);
    EXPECT_EQ(schnitt.Noten.size(), 2u);
    EXPECT_EQ(schnitt.Gesamt.size(), 2u);
    EXPECT_FALSE(schnitt.AddNote(2, Typ, 2, 1, 0, 1));
}

TEST_F(SchnittTest, TheYearPartOfAGradeBeyondTheYearsPartsIsLeftOutOfTheTable)
{
    // The year had three parts when the grade was given; it has two now.
    const int ngid = NeueGruppe({Fach, Typ, 3, 1, EncodeDate(2010, 6, 1), Klasse, 0, "3. Schularbeit"});
    NeueNote(1, ngid, 2);
    const int gesamt = NeueGruppe({Fach, TypGesamtnote, 3, 1, EncodeDate(2010, 7, 1), 0, 0, ""});
    NeueNote(1, gesamt, 1);
    dmNoten->ADOquNList.Parameters.ParamByName("SID")->Value = 1;
    dmNoten->ADOquNList.Open();
    TSchnitt schnitt(dmMain->GetHJCount());
    schnitt.SetID(Fach);
    dmNoten->FillSchnitt(schnitt);
    // No slot got a type and no total got a sum, so both grades of part 3 were dropped.
    for (const auto& row : schnitt.Noten)
        for (const TSchnittEintrag& slot : row)
            EXPECT_EQ(slot.TypID, 0);
    for (const TSchnittEintrag& total : schnitt.Gesamt)
        EXPECT_EQ(total.Summe, 0);
}

TEST(SchnittToStrTest, TheAverageOfASumNeedsAWeight)
{
    EXPECT_EQ(SchnittToStr(5, 2), "2,50");
    // A weight of zero or below gives an empty string rather than dividing.
    EXPECT_EQ(SchnittToStr(5, 0), "");
    EXPECT_EQ(SchnittToStr(5, -1), "");
}

// ---------------------------------------------------------------- canvas metrics

TEST(GraphparamsTest, MeasuresTheDeviceInPixelsAndMillimetres)
{
    struct Case {
        int dotsPerMM;
        int cm, halbcm, mm, marker;
    };
    // cm, halbcm and mm are 10, 5 and 1 millimetres in pixels; in all three cases Marker equals
    // half the pixels per millimetre, with a floor of 3.
    for (const Case& c : {Case{4, 40, 20, 4, 3}, Case{12, 120, 60, 12, 6}, Case{1, 10, 5, 1, 3}}) {
        QImage image(200 * c.dotsPerMM, 100 * c.dotsPerMM, QImage::Format_RGB32);
        // Dots per metre are the per-millimetre value times 1000, so the 200 × 100 mm image
        // measures back exactly.
        image.setDotsPerMeterX(c.dotsPerMM * 1000);
        image.setDotsPerMeterY(c.dotsPerMM * 1000);
        TCanvas canvas(&image);
        TGraphparams p(&canvas);
        SCOPED_TRACE(c.dotsPerMM);
        EXPECT_EQ(p.GetCanvas(), &canvas);
        EXPECT_EQ(p.WidthMM, 200);
        EXPECT_EQ(p.HeightMM, 100);
        EXPECT_EQ(p.WidthPx, 200 * c.dotsPerMM);
        EXPECT_EQ(p.HeightPx, 100 * c.dotsPerMM);
        EXPECT_DOUBLE_EQ(p.PixelProMMX, c.dotsPerMM);
        EXPECT_DOUBLE_EQ(p.PixelProMMY, c.dotsPerMM);
        EXPECT_EQ(p.cm, c.cm);
        EXPECT_EQ(p.halbcm, c.halbcm);
        EXPECT_EQ(p.mmX, c.mm);
        EXPECT_EQ(p.mmY, c.mm);
        EXPECT_EQ(p.Marker, c.marker);
        // Line height is the height of 'Gg' plus one millimetre in pixels.
        EXPECT_EQ(p.Zeilenhoehe, canvas.TextHeight("Gg") + c.mm);
        EXPECT_GT(p.Zeilenhoehe, c.mm);
    }
}

// ---------------------------------------------------------------- grades read back

TEST_F(SchnittTest, AGradeIsReadBackByItsOwnKeyNotAsTheFirstOfItsStudent)
{
    const int erste = Arbeit("1. Schularbeit");
    const int zweite = Arbeit("2. Schularbeit");
    NeueNote(1, erste, 1);
    const int nid = NeueNote(1, zweite, 4, nfMinus);

    // The note comes back owned and with its group; an id without a row gives null.
    std::unique_ptr<TNote> stored = dmNoten->LoadNoteByNID(nid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetText(), "4-");
    EXPECT_EQ(stored->GetNotengruppe().NGID, zweite);
    EXPECT_EQ(stored->GetNotengruppe().Bezeichnung, "2. Schularbeit");

    TNote note;
    note.NID = nid;
    note.SetSID(1);
    // The load goes by NID, not by the first grade of SID 1, and overwrites the note's own text.
    note.SetText("2");
    EXPECT_TRUE(dmNoten->LoadSchuelerNoten(&note));
    EXPECT_EQ(note.GetText(), "4-");
    EXPECT_EQ(note.NID, nid);
    EXPECT_EQ(note.GetNotengruppe().NGID, zweite);

    // A grade never stored, or stored and gone, is not found.
    TNote neu = TNote();
    neu.SetSID(1);
    // A SID alone finds nothing, even though student 1 has grades.
    EXPECT_FALSE(dmNoten->LoadSchuelerNoten(&neu));
    EXPECT_FALSE(dmNoten->LoadSchuelerNoten(nullptr));
    Sql("DELETE FROM Noten WHERE NID=" + IntToStr(nid));
    EXPECT_FALSE(dmNoten->LoadNoteByNID(nid));
    EXPECT_FALSE(dmNoten->LoadNoteByNID(0));
}

// ---------------------------------------------------------------- average type and upper school

TEST_F(SchnittTest, TheAverageTypeOfEitherComboIsStoredAndShownByBothAfterARestart)
{
    struct Case {
        const char* combo;
        int type;
    };
    // Each combo is set in turn, so a change must reach the other combo and dmMain.
    for (const Case& c : {Case{"cbSchnittArt", 2}, Case{"cbSchnittart2", 0}}) {
        SCOPED_TRACE(c.combo);
        FrmMain->findChild<QComboBox*>(c.combo)->setCurrentIndex(c.type);
        ProcessPendingMessages();
        EXPECT_EQ(dmMain->GetSchnittart(), c.type);
        EXPECT_EQ(FraNoten->cbSchnittArt->currentIndex(), c.type);
        EXPECT_EQ(FraParams->cbSchnittart2->currentIndex(), c.type);
        // After the restart the type comes from Flags of the Params row with PTyp 100 and Sort 1.
        Restart();
        EXPECT_EQ(dmMain->GetSchnittart(), c.type);
        EXPECT_EQ(FraNoten->cbSchnittArt->currentIndex(), c.type);
        EXPECT_EQ(FraParams->cbSchnittart2->currentIndex(), c.type);
        EXPECT_EQ(Count("SELECT Flags FROM Params WHERE PTyp=100 AND Sort=1"), c.type);
    }
}

TEST_F(SchnittTest, TwoQuickChangesOfTheAverageTypeSettleOnTheLast)
{
    // Two wheel steps over either combo before the messages are delivered.
    struct Case {
        const char* combo;
        int first, last;
    };
    for (const Case& c : {Case{"cbSchnittArt", 2, 0}, Case{"cbSchnittart2", 0, 2}}) {
        SCOPED_TRACE(c.combo);
        auto* combo = FrmMain->findChild<QComboBox*>(c.combo);
        combo->setCurrentIndex(c.first);
        combo->setCurrentIndex(c.last);
        sqlite3* db = dmMain->ADOConn.Handle();
        // Changes are counted after both sets and before delivery, so the queued messages must
        // write nothing more.
        const auto changes = sqlite3_total_changes64(db);
        ProcessPendingMessages();
        EXPECT_EQ(PendingMessageCount(), 0);
        EXPECT_EQ(sqlite3_total_changes64(db), changes) << "the type was stored again";
        EXPECT_EQ(dmMain->GetSchnittart(), c.last);
        EXPECT_EQ(FraNoten->cbSchnittArt->currentIndex(), c.last);
        EXPECT_EQ(FraParams->cbSchnittart2->currentIndex(), c.last);
        EXPECT_EQ(Count("SELECT Flags FROM Params WHERE PTyp=100 AND Sort=1"), c.last);
    }
}

TEST_F(SchnittTest, TheUpperSchoolMarkIsWrittenOnlyWhenItChanges)
{
    sqlite3* db = dmMain->ADOConn.Handle();
    EXPECT_FALSE(dmMain->IsReformiert());
    const auto changes = sqlite3_total_changes64(db);
    // Setting the value it already has writes no row; changing it writes exactly one.
    dmMain->SetReformiert(false);
    EXPECT_EQ(sqlite3_total_changes64(db), changes);
    dmMain->SetReformiert(true);
    EXPECT_TRUE(dmMain->IsReformiert());
    EXPECT_EQ(sqlite3_total_changes64(dmMain->ADOConn.Handle()), changes + 1);
    Restart();
    EXPECT_TRUE(dmMain->IsReformiert());
    // The mark is kept in the class's row of Klassen and survives the restart.
    EXPECT_EQ(Count("SELECT Flags FROM Klassen WHERE KID=" + IntToStr(Klasse)), 0x1000);
    const auto again = sqlite3_total_changes64(dmMain->ADOConn.Handle());
    // Setting it again after the restart writes nothing.
    dmMain->SetReformiert(true);
    EXPECT_EQ(sqlite3_total_changes64(dmMain->ADOConn.Handle()), again);
}
