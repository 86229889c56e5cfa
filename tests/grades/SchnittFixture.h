/*
 * Builds on GradeBookTest with a second subject, a second grade type and two KlassInfo rows for
 * the class. It also gives helpers that insert test groups and grades with plain SQL and return
 * the new id. Each id is read back as the column's maximum, so a helper assumes its row is the
 * newest. SetUp refreshes the class-info and subject datasets after its inserts so the code under
 * test sees the new rows.
 */
#pragma once
// A grade book with grades: two subjects (Mathematik first, Deutsch second in
// the subject order), two grade types, the class's weights of the types, a
// class test type, and tests with grades written straight into the database.

#include "GradesFixture.h"
#include "core/uUtils.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"

class SchnittTest : public GradeBookTest {
protected:
    void SetUp() override
    {
        GradeBookTest::SetUp();
        Sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 2, 'Deutsch', 0)");
        // The new PID is the highest one, which holds only while nothing else inserts in between.
        Deutsch = Count("SELECT max(PID) FROM Params");
        Sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (6, 2, 'Mitarbeit', 0)");
        Mitarbeit = Count("SELECT max(PID) FROM Params");
        // The class weighs its tests twice; an assigned column "Test A" three times.
        Sql(QString("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) "
                    "VALUES (%1, %2, %3, 'Schularbeit', 2, 0, TRUE)")
                .arg(Klasse)
                .arg(Fach)
                .arg(Typ));
        // Flags 1 makes this row an assigned column, which groups reference through STypID, unlike
        // the Flags 0 row above that weighs the type for the class.
        Sql(QString("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) "
                    "VALUES (%1, %2, %3, 'Test A', 3, 1, TRUE)")
                .arg(Klasse)
                .arg(Fach)
                .arg(Mitarbeit));
        TestA = Count("SELECT max(KIID) FROM KlassInfo");
        dmNoten->ADOKlassInfo.Refresh();
        dmMain->ADOFaecher.Refresh();
    }

    // Tests fill this by brace initialization in field order, so fields must keep their order and
    // new ones belong at the end.
    struct Gruppe {
        int FID = 0, TypID = 0, JSubID = 1;
        double Gewicht = 1;
        TDateTime Datum = EncodeDate(2009, 10, 1);
        int KGID = 0, STypID = 0;
        QString Bezeichnung;
        int JID = 0;  // the current year when 0
    };
    int NeueGruppe(const Gruppe& g)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(
            "INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, Bezeichnung, NGFlags, "
            "Datum, KGID, KeyID) VALUES (:JID, :JSubID, :FID, :TypID, :STypID, :Gewicht, :Bez, 0, "
            ":Datum, :KGID, 0)");
        // A zero JID or FID stands for the current year or the fixture's subject.
        q.Parameters.ParamByName("JID")->Value = g.JID ? g.JID : Jahr;
        q.Parameters.ParamByName("JSubID")->Value = g.JSubID;
        q.Parameters.ParamByName("FID")->Value = g.FID ? g.FID : Fach;
        q.Parameters.ParamByName("TypID")->Value = g.TypID;
        q.Parameters.ParamByName("STypID")->Value = g.STypID;
        q.Parameters.ParamByName("Gewicht")->Value = g.Gewicht;
        q.Parameters.ParamByName("Bez")->Value = g.Bezeichnung;
        q.Parameters.ParamByName("Datum")->Value = g.Datum;
        q.Parameters.ParamByName("KGID")->Value = g.KGID;
        q.ExecSQL();
        return Count("SELECT max(NGID) FROM Notengruppen");
    }
    // A test of the class in Mathematik.
    int Arbeit(const QString& title, int JSubID = 1, TDateTime datum = EncodeDate(2009, 10, 1))
    {
        // A class test: the class as KGID, weight 1 and no assigned column.
        return NeueGruppe({Fach, Typ, JSubID, 1, datum, Klasse, 0, title});
    }
    int NeueNote(int SID, int NGID, double wert, int flags = 0, bool deleted = false)
    {
        // Deleted grades stay in the table marked TRUE, so the code under test has to skip them
        // itself.
        Sql(QString("INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Deleted) VALUES (%1, %2, %3, %4, 0, %5)")
                .arg(SID)
                .arg(NGID)
                .arg(flags)
                .arg(wert)
                .arg(deleted ? "TRUE" : "FALSE"));
        return Count("SELECT max(NID) FROM Noten");
    }

    int Deutsch = 0, Mitarbeit = 0, TestA = 0;
};
