/*
 * Checks how TNote turns typed text into a value, a tendency and flags, how it shows them, which
 * values count as in range, and how part grades, averages and sums are shown. The fixture tests
 * also store grades through dmNoten's Noten and Notengruppen datasets, restart, and read them back
 * with the joined query in load. Saving needs a student ID or a group; a failed save keeps the
 * grade in memory, modified and with an error text. Each test starts from the tables GradeBookTest
 * sets up.
 */
#include "GradesFixture.h"
#include "core/uSettings.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"

#include <gtest/gtest.h>

TEST(NoteTest, TypedTextsBecomeGrades)
{
    // One typed text and what TNote must make of it; ok is SetText's result, and "shown" is
    // GetText afterwards, which is "-" whenever the text was refused.
    struct Case {
        QString typed;
        bool ok;
        double wert;
        int tendenz;  // nfPlus, nfMinus or 0
        bool deleted;
        QString shown;
    };
    // A point or a comma both serve as the decimal sign. A lone sign or nothing deletes the grade.
    // Spaces around the number are dropped. "X" gives 0, and 7 is taken although it lies beyond a
    // five-grade scale, because SetText does not check the range. A "+" or "-" in front or behind
    // sets the tendency, and a second sign makes the rest unreadable.
    const Case cases[] = {
        {"2.5", true, 2.5, 0, false, "2,50"},  {"2,5", true, 2.5, 0, false, "2,50"},
        {"3", true, 3, 0, false, "3"},         {",", true, 0, 0, true, ""},
        {".", true, 0, 0, true, ""},           {"", true, 0, 0, true, ""},
        {"3+", true, 3, nfPlus, false, "3+"},  {"+2", true, 2, nfPlus, false, "2+"},
        {"-3", true, 3, nfMinus, false, "3-"}, {"2,5-", true, 2.5, nfMinus, false, "2,50-"},
        {"X", true, 0, 0, false, "0"},         {"7", true, 7, 0, false, "7"},
        {" 4 ", true, 4, 0, false, "4"},       {"3+-", false, 0, nfPlus, false, "-"},
        {"gut", false, 0, 0, false, "-"},      {"1.5.2", false, 0, 0, false, "-"},
    };
    for (const Case& c : cases) {
        TNote note;
        EXPECT_TRUE(note.IsEmpty());
        // A refused text still leaves the note with HasFehler set, so IsEmpty must be false for
        // it: only a deleted grade counts as empty.
        EXPECT_EQ(note.SetText(c.typed), c.ok) << c.typed.toStdString();
        EXPECT_DOUBLE_EQ(note.Wert(), c.wert) << c.typed.toStdString();
        EXPECT_EQ(note.Flags & (nfPlus | nfMinus), c.tendenz) << c.typed.toStdString();
        EXPECT_EQ(note.IsDeleted(), c.deleted) << c.typed.toStdString();
        EXPECT_EQ(note.HasFehler(), !c.ok) << c.typed.toStdString();
        EXPECT_EQ(note.IsEmpty(), c.deleted) << c.typed.toStdString();
        EXPECT_EQ(note.GetText(), c.shown) << c.typed.toStdString();
    }

    // The error is the conversion's own, and the next typing clears it.
    TNote note;
    note.SetText("3+-");
    // With "3+-", the "+" is taken as the tendency first, and the rest, "3-", fails the float
    // conversion. That is why the tendency stays nfPlus in the table above and the message quotes
    // "3-".
    EXPECT_EQ(note.Fehler(), "'3-' ist kein gültiger Gleitkommawert.");
    EXPECT_TRUE(note.SetText("2-"));
    EXPECT_FALSE(note.HasFehler());
    EXPECT_EQ(note.Fehler(), "");
    EXPECT_EQ(note.Flags & (nfPlus | nfMinus), nfMinus);
    EXPECT_TRUE(note.SetText("2"));
    EXPECT_EQ(note.GetText(), "2");
    // An open grade of the correction aid shows nothing until it is stored.
    note.IncludeFlag(nfOffen);
    EXPECT_EQ(note.GetText(), "");
}

// Every text here parses, but the value lies beyond any scale, so GetText shows nothing. Whether
// the scale is reformed or not, the value is also outside the range; this holds for "1e20+" too,
// where the tendency is read off first.
TEST(NoteTest, AGradeBeyondAnyScaleShowsNothingAndIsOutOfRange)
{
    for (const QString typed : {"1e20", "100000000000000000000", "-1e20", "1e20+", "1e300", "-1000000000000"}) {
        TNote note;
        EXPECT_TRUE(note.SetText(typed)) << typed.toStdString();
        EXPECT_EQ(note.GetText(), "") << typed.toStdString();
        EXPECT_FALSE(TNote::IsValidOrEmptyAny(note, false, 5)) << typed.toStdString();
        EXPECT_FALSE(TNote::IsValidOrEmptyAny(note, true, 5)) << typed.toStdString();
    }
    // Part grades as large as a single holds: no sum or average to show.
    TNote note;
    // Two part grades near the float maximum: Berechne adds them to about 6e38, beyond any float.
    // The sum and the average texts come out empty instead of showing a number.
    note.SetTeilnote(0, {3e38f});
    note.SetTeilnote(1, {3e38f});
    note.Berechne(nullptr);
    EXPECT_GT(note.Summe(), 1e38);
    EXPECT_EQ(note.SummeText(), "");
    EXPECT_EQ(note.SchnittText(), "");
    EXPECT_EQ(note.SchnittText0(), "");
}

TEST(NoteTest, TheRangeOfAGrade)
{
    struct Case {
        const char* what;
        double wert;
        int flags;
        bool reformiert;
        bool validOrEmpty, valid, validOrEmptyAny;
    };
    // With a maximum grade of 6, the plain scale takes 6 and refuses 6,01 and a value just above
    // 0. The reformed scale takes 0 and 15 points and refuses 15,5, so the 6 passed does not bound
    // it. An empty grade is in range only for the "OrEmpty" checks, even with its error bit. An
    // error on a filled grade fails every check. A deleted grade passes only IsValidOrEmptyAny.
    const Case cases[] = {
        {"6", 6.0, 0, false, true, true, true},
        {"6,01", 6.01, 0, false, false, false, false},
        {"fast 0", 0.000001, 0, false, false, false, false},
        {"0 Punkte", 0, 0, true, true, true, true},
        {"15 Punkte", 15, 0, true, true, true, true},
        {"15,5 Punkte", 15.5, 0, true, false, false, false},
        {"leer", 0, nfLeer, false, true, false, true},
        {"leer mit Fehler", 0, nfLeer | nfFehler, false, true, false, true},
        {"Fehler", 3, nfFehler, false, false, false, false},
        {"gelöscht", 3, nfGeloescht, false, false, false, true},
    };
    for (const Case& c : cases) {
        TNote note;
        note.SetWert(c.wert);
        note.Flags = c.flags;
        EXPECT_EQ(TNote::IsValidOrEmpty(note, c.reformiert, 6), c.validOrEmpty) << c.what;
        EXPECT_EQ(TNote::IsValid(note, c.reformiert, 6), c.valid) << c.what;
        EXPECT_EQ(TNote::IsValidOrEmptyAny(note, c.reformiert, 6), c.validOrEmptyAny) << c.what;
    }
}

TEST(NoteTest, PartGradesAverageAndTendency)
{
    // A fresh note has no row yet, NID -1, counts as unmodified, and shows no average or sum until
    // they are set.
    TNote note;
    EXPECT_EQ(note.NID, -1);
    EXPECT_FALSE(note.Modified());
    EXPECT_EQ(note.SchnittText(), "");
    EXPECT_EQ(note.SummeText(), "");
    note.SetSchnitt(2.675);
    note.SetSumme(31.5);
    // The average is shown with two decimals, rounded (2.675 gives "2,68"). SchnittText0 rounds it
    // to a whole grade (3). The sum also keeps two decimals.
    EXPECT_EQ(note.SchnittText(), "2,68");
    EXPECT_EQ(note.SchnittText0(), "3");
    EXPECT_EQ(note.SummeText(), "31,50");

    // Reading a part grade beyond the count gives an empty one instead of failing.
    EXPECT_EQ(note.GetTeilnote(3).Wert, 0);
    TTeilnote t;
    t.Wert = 4.5f;
    // The text of a part grade keeps only its first three characters: "gut gemacht" becomes "gut".
    t.SetText("gut gemacht");
    EXPECT_EQ(t.Text(), "gut");
    // Setting index 2 on an empty list grows it to three, with empty part grades in front.
    // SetTeilnotenCount(1) then cuts it back.
    note.SetTeilnote(2, t);
    EXPECT_EQ(note.TeilnotenCount(), 3);
    EXPECT_EQ(note.GetTeilnote(0).Wert, 0);
    EXPECT_EQ(note.GetTeilnote(0).Text(), "");
    EXPECT_EQ(note.GetTeilnote(2).Text(), "gut");
    note.SetTeilnotenCount(1);
    EXPECT_EQ(note.TeilnotenCount(), 1);

    note.SetText("2+");
    // A "+" betters the grade, so its value with tendency lies cTendenz below 2.
    EXPECT_DOUBLE_EQ(note.GetWertMitTendenz(), 2.0 - cTendenz);
    note.SetIsGesamtnote(true);
    EXPECT_EQ(note.GetNotengruppe().TypID, TypGesamtnote);
    note.SetIsGesamtnote(false);
    EXPECT_EQ(note.GetNotengruppe().TypID, TypKeiner);

    EXPECT_EQ(User.Name, "Administrator");
    EXPECT_EQ(User.Rechte, 0xFFFFFF);
}

class NoteStoreTest : public GradeBookTest {
protected:
    // Joins the grade row with its test row for one NID so that LoadWithGruppe fills both. The
    // checks use EXPECT, so a missing row still returns an empty note.
    std::unique_ptr<TNote> load(int NID)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("SELECT n.*, ng.* FROM Noten n, Notengruppen ng WHERE n.NGID=ng.NGID AND n.NID=" + IntToStr(NID));
        q.Open();
        auto note = std::make_unique<TNote>();
        EXPECT_FALSE(q.IsEmpty());
        EXPECT_TRUE(note->LoadWithGruppe(q));
        return note;
    }
};

TEST_F(NoteStoreTest, AGradeIsStoredWithItsTestAndPartGradesAndReadBackAfterARestart)
{
    // CreateNew gives a grade for student 12 that counts as modified from the start, so Save
    // writes it.
    auto note = TNote::CreateNew(12, EncodeDate(2010, 2, 20), Jahr, Fach);
    EXPECT_TRUE(note->Modified());
    TNotengruppe& g = note->GetNotengruppe();
    g.KGID = Klasse;
    g.TypID = Typ;
    g.JSubID = 2;
    g.Bezeichnung = "SA 2";
    ASSERT_TRUE(note->SetText("2,5-"));
    note->Anm1 = "Nachschrift";
    note->SetPunkte(37);
    TTeilnote t;
    t.Wert = 7.5f;
    t.SetText("a)");
    note->SetTeilnote(1, t);
    ASSERT_TRUE(note->Save(&dmNoten->ADONoten, &dmNoten->ADONotengruppen)) << note->Fehler().toStdString();
    EXPECT_GT(note->NID, 0);
    EXPECT_GT(g.NGID, 0);
    EXPECT_FALSE(note->Modified());
    EXPECT_EQ(Count("SELECT NGID FROM Noten"), g.NGID);
    // Only part grade 1 was set, yet two records are stored, because index 0 is padded: 16 bytes,
    // 8 for each.
    EXPECT_EQ(Value("SELECT Teilnoten FROM Noten").toByteArray().size(), 16);

    Restart();
    auto back = load(note->NID);
    EXPECT_EQ(back->SID, 12);
    EXPECT_DOUBLE_EQ(back->Wert(), 2.5);
    EXPECT_EQ(back->Flags & nfMinus, nfMinus);
    EXPECT_EQ(back->GetText(), "2,50-");
    EXPECT_EQ(back->Punkte, 37);
    EXPECT_EQ(back->Anm1, "Nachschrift");
    ASSERT_EQ(back->TeilnotenCount(), 2);
    EXPECT_EQ(back->GetTeilnote(1).Wert, 7.5f);
    EXPECT_EQ(back->GetTeilnote(1).Text(), "a)");
    EXPECT_FALSE(back->Modified());
    EXPECT_EQ(back->GetNotengruppe().NGID, g.NGID);
    EXPECT_EQ(back->GetNotengruppe().Bezeichnung, "SA 2");

    // Typed away: the row stays and says deleted.
    back->FachText = "Mathematik";
    back->TypText = "Schularbeit";
    // The hint joins the test name, subject, type, the shown grade and the test date in
    // day.month.year form.
    EXPECT_EQ(back->GetHint(), "SA 2, Mathematik Schularbeit: 2,50-, 20.02.2010");
    back->SetText("");
    // Without a group dataset, only the grade row is written. Deleting the text updates that row
    // to Deleted instead of removing it.
    ASSERT_TRUE(back->Save(&dmNoten->ADONoten, nullptr));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 1);
    EXPECT_TRUE(Value("SELECT Deleted FROM Noten").toBool());
    EXPECT_TRUE(load(note->NID)->IsDeleted());
}

TEST_F(NoteStoreTest, WhatIsStoredOfTheFlagsAndWhatIsNotStoredAtAll)
{
    // A grade never stored and deleted is not written.
    TNote gone;
    // A grade with no row that is deleted right away needs no row: Save reports success and writes
    // nothing.
    gone.SetText("");
    EXPECT_TRUE(gone.Save(&dmNoten->ADONoten, nullptr));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 0);

    // An open grade loses its open bit once it has a value; the error bit
    // never reaches the table.
    TNote open;
    open.SetSID(3);
    // 0x40 stands for any further bit; it passes through to the table unchanged.
    open.IncludeFlag(nfOffen | 0x40);
    ASSERT_TRUE(open.Save(&dmNoten->ADONoten, nullptr));
    // Saving with no value adds nfLeer to the stored flags, next to nfOffen.
    EXPECT_EQ(Count("SELECT Flags FROM Noten WHERE NID=" + IntToStr(open.NID)), nfLeer | nfOffen | 0x40);
    open.SetText("4");
    open.IncludeFlag(nfFehler);
    ASSERT_TRUE(open.Save(&dmNoten->ADONoten, nullptr));
    // Once the grade has a value, nfOffen and nfLeer are gone, and nfFehler is never written, so
    // only 0x40 stays.
    EXPECT_EQ(Count("SELECT Flags FROM Noten WHERE NID=" + IntToStr(open.NID)), 0x40);
    EXPECT_EQ(open.GetText(), "-");  // the error stays in memory until the next typing
    open.SetText("4");
    EXPECT_EQ(open.GetText(), "4");

    // A grade whose row is gone says so.
    Sql("DELETE FROM Noten");
    // The grade still has its NID, so Save looks for that row. With the row gone, it fails, sets
    // the error, and writes no new row.
    EXPECT_FALSE(open.Save(&dmNoten->ADONoten, nullptr));
    EXPECT_EQ(open.Fehler(), "NID nicht gefunden. Speichern nicht möglich.");
    EXPECT_TRUE(open.HasFehler());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 0);
}

TEST_F(NoteStoreTest, AFailedSaveSaysWhyAndKeepsTheGrade)
{
    Block("INSERT", "Noten", "Noten sind gesperrt");
    TNote note;
    note.SetSID(5);
    note.SetText("3");
    EXPECT_FALSE(note.Save(&dmNoten->ADONoten, &dmNoten->ADONotengruppen));
    EXPECT_EQ(note.Fehler(), "-1 - Note konnte nicht gespeichert werden.");
    EXPECT_TRUE(note.HasFehler());
    EXPECT_TRUE(note.Modified());
    EXPECT_DOUBLE_EQ(note.Wert(), 3);
    // A failed save leaves the Noten dataset closed. The value and the modified mark stay, so the
    // grade can be saved again.
    EXPECT_FALSE(dmNoten->ADONoten.Active());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 0);

    // A test that cannot be stored keeps its grade from being written.
    Sql("DROP TRIGGER trBlockNoten");
    Block("INSERT", "Notengruppen", "Arbeiten sind gesperrt");
    TNote other;
    other.SetText("2");
    // When the test row cannot be inserted, Save stops before the grade, so no grade refers to a
    // missing test.
    EXPECT_FALSE(other.Save(&dmNoten->ADONoten, &dmNoten->ADONotengruppen));
    EXPECT_EQ(other.Fehler(), "Notengruppe konnte nicht gespeichert werden.");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten"), 0);
}

TEST_F(NoteStoreTest, PartGradesOfABrokenLengthKeepTheirWholeRecords)
{
    TNote note;
    note.SetSID(1);
    note.SetText("2");
    ASSERT_TRUE(note.Save(&dmNoten->ADONoten, nullptr));
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText("UPDATE Noten SET Teilnoten=:T");
    // A blob of 12 bytes: the float at the start, a text length of 1 and the character 'x' after
    // it. That is one whole 8-byte record and a four-byte rest, which is dropped on loading.
    QByteArray blob(12, '\0');
    const float wert = 3.5f;
    std::memcpy(blob.data(), &wert, 4);
    blob[4] = 1;
    blob[5] = 'x';
    q.Parameters.ParamByName("T")->Value = blob;
    q.ExecSQL();
    dmNoten->ADONoten.Open();
    TNote back;
    ASSERT_TRUE(back.LoadFromDataSet(dmNoten->ADONoten));
    ASSERT_EQ(back.TeilnotenCount(), 1);
    EXPECT_EQ(back.GetTeilnote(0).Wert, 3.5f);
    EXPECT_EQ(back.GetTeilnote(0).Text(), "x");

    // A closed dataset reads nothing and is no failure.
    dmNoten->ADONoten.Close();
    TNote untouched;
    // Loading from a closed dataset returns true and leaves the note as constructed, with NID -1.
    EXPECT_TRUE(untouched.LoadFromDataSet(dmNoten->ADONoten));
    EXPECT_EQ(untouched.NID, -1);
}

TEST_F(NoteStoreTest, TheHintOfATotalGrade)
{
    TNote note;
    note.SetText("2");
    note.FachText = "Mathematik";
    note.SetIsGesamtnote(true);
    note.GetNotengruppe().JSubID = 1;
    // A total grade is hinted by subject, grade and half year, here JSubID 1, instead of by test
    // name and date.
    EXPECT_EQ(note.GetHint(), "Mathematik: 2 (Gesamtnote 1. HJ)");
    // A grade without a group gets one of its own, dated today.
    TNote fresh;
    EXPECT_EQ(fresh.GetNotengruppe().NGID, -1);
    // The date of the group it creates comes from the day the fixture treats as today, 1 March
    // 2010.
    EXPECT_DOUBLE_EQ(fresh.GetNotengruppe().Datum, EncodeDate(2010, 3, 1));
    EXPECT_DOUBLE_EQ(fresh.GetNotengruppe().Gewicht, 1.0);
}
