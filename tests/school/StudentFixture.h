/*
 * Gives each test a running program on a fresh database, plus static helpers that write school
 * data into the tables with plain SQL on dmMain's connection. A test adds a year first, then
 * classes of that year, then students placed in those classes, and calls Reload before the data
 * modules or the students frame can see the rows. ShowTab and Choose drive the frame through the
 * same handlers a user's action reaches. Count reads single values back, and Sids reads a
 * dataset's row order without moving its cursor.
 */
#pragma once
// The whole program on a new database with school data written as fixtures
// straight into the file, and helpers to drive the students page.

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "platform/ComCtrls.h"
#include "school/uFraSchueler.h"
#include "support/ProgramFixture.h"

#include <QComboBox>

class StudentProgramTest : public ProgramTest {
protected:
    // Every test starts with the program already up, so rows written afterwards stay unseen until
    // Reload.
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
    }

    static void Sql(const QString& sql) { dmMain->ADOConn.Execute(sql); }

    // Returns the first column of the first row as an integer. Tests use it for COUNT(*) as well
    // as for a single value such as MAX(PID) or a Yes/No field.
    static int Count(const QString& sql)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(sql);
        q.Open();
        return q.Fields()[0]->AsInteger();
    }

    // A school year with two year parts: autumn 2009 and spring 2010.
    static int AddYear(const QString& name, int sort)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, :S, :N, 0)");
        q.Parameters.ParamByName("S")->Value = sort;
        q.Parameters.ParamByName("N")->Value = name;
        q.ExecSQL();
        // Relies on the new year having the highest PID of its type.
        const int jid = Count("SELECT MAX(PID) FROM Params WHERE PTyp=15");
        // Parts numbered 1 and 2 are the JSubID values the tests use; the dates are Jet literals
        // written month/day/year.
        Sql(QString("INSERT INTO JSub (JID, JSub, DVon, DBis) VALUES (%1, 1, #09/01/2009#, #01/31/2010#)").arg(jid));
        Sql(QString("INSERT INTO JSub (JID, JSub, DVon, DBis) VALUES (%1, 2, #02/01/2010#, #07/09/2010#)").arg(jid));
        return jid;
    }

    static int AddKlasse(int jid, const QString& kurz, bool gruppe = false)
    {
        Sql(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '%2', '', %3, 0, 1)")
                .arg(jid)
                .arg(kurz)
                .arg(gruppe ? "TRUE" : "FALSE"));
        // The new class's id is taken as the highest KID of all classes, not only of this year.
        return Count("SELECT MAX(KID) FROM Klassen");
    }

    // Tests fill the fields positionally, so {1, 1, "Huber", "Anna", false, "03/01/2000", "", rid}
    // sets SID, KatNr, the names, male, GebDat, PLZ and RID. The defaults give a registered female
    // student born 01/01/2000.
    struct Student {
        int SID;
        int KatNr;
        QString Famname, Vorname;
        bool male = false;
        QString GebDat = "01/01/2000";  // Jet's month/day/year
        QString PLZ = "";
        int RID = 0;
        bool abgemeldet = false;
    };

    static void AddStudent(const Student& s, int kid)
    {
        TADOQuery q(&dmMain->ADOConn);
        // GebDat goes into the text as a date literal rather than as a parameter, and RID, MID and
        // LID all take the :R placeholder.
        q.SQL.SetText(
            "INSERT INTO Schueler (SID, KatNr, Famname, Vorname, Geschlecht, GebDat, ADR1P, RID, MID, LID, "
            "Abgemeldet) VALUES (:SID, :K, :F, :V, :G, #" +
            s.GebDat + "#, :P, :R, :R, :R, :A)");
        q.Parameters.ParamByName("SID")->Value = s.SID;
        q.Parameters.ParamByName("K")->Value = s.KatNr;
        q.Parameters.ParamByName("F")->Value = s.Famname;
        q.Parameters.ParamByName("V")->Value = s.Vorname;
        q.Parameters.ParamByName("G")->Value = s.male;
        q.Parameters.ParamByName("P")->Value = s.PLZ;
        q.Parameters.ParamByName("R")->Value = s.RID;
        q.Parameters.ParamByName("A")->Value = s.abgemeldet;
        q.ExecSQL();
        // A kid of 0 or less leaves the student without a class in every year, as the
        // classless-list tests need.
        if (kid > 0)
            Sql(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(s.SID).arg(kid));
    }

    // Makes the program see what the fixtures wrote: the years and their
    // classes, the current class's students.
    static void Reload()
    {
        dmMain->ADOJahre.Close();
        dmMain->ADOJahre.Open();
        for (int kind : {ptAlle, ptReligion, ptSprache, ptLand})
            dmMain->RefreshLists(kind);
        dmMain->ADOquSchueler.Close();
        dmMain->ADOquSchueler.Open();
        // Lets the handlers queued by the reopened datasets run before the test looks at the
        // frame.
        ProcessPendingMessages();
    }

    static void ShowTab(TFraSchueler::SchuelerTab tab)
    {
        FraSchueler->pcSchueler->SetActivePageIndex(tab);
        // The frame's change handler is called directly after the page index is set, so its work
        // (opening lists, the caption) is done before the test checks it.
        FraSchueler->pcSchuelerChange();
        ProcessPendingMessages();
    }

    // Chooses the item with the key as a user would.
    static void Choose(QComboBox* combo, int key)
    {
        const int index = combo->findData(key);
        // A fatal assertion inside this helper returns only from the helper. It reports the
        // combo's name when the key is not offered.
        ASSERT_GE(index, 0) << combo->objectName().toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, the user signal the frame reacts to, so
        // it is emitted by hand.
        emit combo->activated(index);
        ProcessPendingMessages();
    }

    // The SIDs of a dataset's rows in their order; the cursor stays.
    static QList<int> Sids(TDataSet& ds)
    {
        QList<int> sids;
        const TBookmark here = ds.GetBookmark();
        for (ds.First(); !ds.Eof(); ds.Next())
            sids << ds.FieldByName("SID")->AsInteger();
        // The bookmark can be invalid, for example on an empty dataset, and the cursor then stays
        // at the end.
        if (ds.BookmarkValid(here))
            ds.GotoBookmark(here);
        return sids;
    }
};
