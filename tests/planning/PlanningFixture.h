#pragma once
// The program on a database with a school year, the class 4a, two subjects
// and three single lessons of 4a in German split from a weekly series that
// is kept beside them, with the lesson-planning window open.

#include "calendar/uTermin.h"
#include "core/uDmMain.h"
#include "planning/uDmUPL.h"
#include "planning/uFrmEditDoc.h"
#include "planning/uFrmEditThema.h"
#include "planning/uUPL.h"
#include "platform/DBCtrls.h"
#include "platform/StdCtrls.h"
#include "support/ProgramFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>

class PlanningTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
        TADOConnection& c = dmMain->ADOConn;
        c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)");
        jahr = Count("SELECT PID FROM Params WHERE PTyp=15");
        c.Execute(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '4a', 'Klasse 4a', "
                          "0, 0, 1)")
                      .arg(jahr));
        klasse = Count("SELECT KID FROM Klassen WHERE Kurz='4a'");
        c.Execute(QString("INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (%1, '4b', 'Klasse 4b', "
                          "0, 0, 2)")
                      .arg(jahr));
        c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 1, 'Deutsch', 0)");
        c.Execute("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 2, 'Mathematik', 0)");
        deutsch = Count("SELECT PID FROM Params WHERE PTyp=1 AND Bezeichnung='Deutsch'");
        mathe = Count("SELECT PID FROM Params WHERE PTyp=1 AND Bezeichnung='Mathematik'");
        // The weekly series, then its single lessons on three Mondays; the
        // series row begins with the first of them.
        serie = lesson(EncodeDate(2009, 11, 2), tfSerie, 2);
        L1 = lesson(EncodeDate(2009, 11, 2));
        L2 = lesson(EncodeDate(2009, 11, 9));
        L3 = lesson(EncodeDate(2009, 11, 16));
        dmMain->ADOJahre.Close();
        dmMain->ADOJahre.Open();
        dmMain->RefreshLists(-1);
        selectClassAndSubject();
    }

    void selectClassAndSubject()
    {
        dmMain->SetAktJahr(jahr);
        dmMain->SetAktKlGr(klasse);
        dmMain->SetAktFach(deutsch);
        ProcessPendingMessages();
        frmUPL->Show();
        ProcessPendingMessages();
    }

    int lesson(TDateTime day, int flags = 0, int repeatType = 0, int kid = 0)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(
            "INSERT INTO Termine (Beginn, Ende, KID, FID, Flags, RepeatType, Stpl, Deleted, Archived) "
            "VALUES (:B, :E, :K, :F, :Fl, :R, -1, 0, 0)");
        q.Parameters.ParamByName("B")->Value = day + 8.0 / 24;
        q.Parameters.ParamByName("E")->Value = day + 8.75 / 24;
        q.Parameters.ParamByName("K")->Value = kid ? kid : klasse;
        q.Parameters.ParamByName("F")->Value = deutsch;
        q.Parameters.ParamByName("Fl")->Value = flags;
        q.Parameters.ParamByName("R")->Value = repeatType;
        q.ExecSQL();
        return Count("SELECT MAX(TID) FROM Termine");
    }

    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    // A topic made with the topic editor.
    void addThema(const QString& titel, int stufe = 0)
    {
        dialogs->OnForm("FrmEditThema", [&](TForm& f) {
            auto& editor = static_cast<TFrmEditThema&>(f);
            type(editor.edTitel, titel);
            type(editor.edStufe, IntToStr(stufe));
            f.findChild<TButton*>("btnOK")->Click();
        });
        dmUPL->acAddThema->Execute();
        ProcessPendingMessages();
    }

    // A unit of the current topic made with the unit editor; its DocID.
    int addDoc(const QString& inhalt, int typ = dtText, const QString& quellen = QString())
    {
        dialogs->OnForm("FrmEditDoc", [&](TForm& f) {
            auto& editor = static_cast<TFrmEditDoc&>(f);
            editor.ADODocs.FieldByName("DTID")->SetAsInteger(typ);
            editor.edQuellen->setPlainText(quellen);
            editor.edInhalt->setPlainText(inhalt);
            f.findChild<TButton*>("btnOK")->Click();
        });
        dmUPL->acAddDoc->Execute();
        ProcessPendingMessages();
        return FrmEditDoc->DocID();
    }

    // Assigns the unit to the lesson as the teacher does: the lesson and the
    // unit made current, then "Aktuelle Einheit zuordnen".
    void assign(int DocID, int TID)
    {
        ASSERT_TRUE(dmUPL->ADQTermine.Locate("TID", TID));
        ASSERT_TRUE(dmUPL->ADOThDocs.Locate("DocID", DocID));
        dmUPL->acConnectDoc->Execute();
        ProcessPendingMessages();
    }

    // The units of a lesson by their text, in their order.
    QStringList unitsOf(int TID)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText(
            "SELECT d.Inhalt FROM UPL u, Dokumente d WHERE u.DocID=d.DocID AND u.TID=:T ORDER BY u.R, "
            "u.UID");
        q.Parameters.ParamByName("T")->Value = TID;
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString();
        return out;
    }

    int jahr = 0, klasse = 0, deutsch = 0, mathe = 0;
    int serie = 0, L1 = 0, L2 = 0, L3 = 0;
};
