#pragma once
// The grade page open on 1a with three students and two grade types, and
// helpers to reach its grids as the teacher sees them.

#include "GradesFixture.h"
#include "core/Uflagbox.h"
#include "core/uSettings.h"
#include "grades/uNeueArbeit.h"
#include "grades/uNotenMatrix.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

// The grade grid of block b, as the teacher sees it.
inline TMatrix& Grades(int b) { return *FraNoten->NotenMatrizen[b]->Matrix; }
inline TMatrix& Header(int b) { return *FraNoten->NotenMatrizen[b]->Spalten; }
inline TMatrix& Students() { return *FraNoten->sgNoten; }

// Types text into a cell without finishing the edit.
inline void TypeOnly(TDrawGrid& grid, int col, int row, const QString& text)
{
    grid.window()->activateWindow();
    grid.setFocus();
    grid.SetCol(col);
    grid.SetRow(row);
    for (int i = 0; i < text.size(); ++i) {
        QWidget* target = i == 0 ? static_cast<QWidget*>(&grid) : grid.InplaceEditor();
        PressKey(target, text.at(i).toUpper().unicode(), text.mid(i, 1));
    }
}

// Three students in 1a (Adler, Berger, Cerny), the grade types Schularbeit
// and Mitarbeit, and the grade page open.
class GradePageTest : public GradeBookTest {
protected:
    void SetUp() override
    {
        GradeBookTest::SetUp();
        Sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (6, 2, 'Mitarbeit', 0)");
        Typ2 = Count("SELECT PID FROM Params WHERE PTyp=6 AND Bezeichnung='Mitarbeit'");
        const char* names[][2] = {{"Adler", "Anna"}, {"Berger", "Ben"}, {"Cerny", "Clara"}};
        for (int i = 0; i < 3; ++i) {
            Sql(QString("INSERT INTO Schueler (SID, KatNr, Famname, Vorname) VALUES (%1, %1, '%2', '%3')")
                    .arg(i + 1)
                    .arg(names[i][0], names[i][1]));
            Sql(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(i + 1).arg(Klasse));
        }
        dmMain->RefreshLists(ptAlle);
        dmMain->SetSchnittart(1);
        OpenPage();
    }

    void OpenPage()
    {
        FrmMain->pcMain->SetActivePageIndex(TFrmMain::pgNoten);
        FrmMain->pcMainChange();
        ProcessPendingMessages();
    }

    void SetVorgabe(int y, int m, int d) { FraNoten->dtVorgabe->setDate(QDate(y, m, d)); }

    // A stored grade, straight into the tables.
    int StoreGrade(int SID, int TypID, int JSubID, double Wert, int KGID = 0, int NGFlags = 0, double Gewicht = 1,
                   int STypID = 0)
    {
        Sql(QString("INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, NGFlags, Datum, KGID, "
                    "Bezeichnung) VALUES (%1, %2, %3, %4, %5, %6, %7, #10/01/2009#, %8, 'SA')")
                .arg(Jahr)
                .arg(JSubID)
                .arg(Fach)
                .arg(TypID)
                .arg(STypID)
                .arg(Gewicht)
                .arg(NGFlags)
                .arg(KGID));
        const int NGID = Count("SELECT MAX(NGID) FROM Notengruppen");
        Sql(QString("INSERT INTO Noten (SID, NGID, Flags, Wert, Deleted) VALUES (%1, %2, 0, %3, 0)")
                .arg(SID)
                .arg(NGID)
                .arg(Wert));
        return NGID;
    }

    // Logs a teacher "lehrer" in with rights (bit 2 read, bit 4 write) on 1a
    // in the subject, or as an administrator.
    void LogInTeacher(int rechte, bool admin = false)
    {
        Sql(QString("INSERT INTO Personen (Username, Passwort, Famname, Vorname, KID, IsAdmin) "
                    "VALUES ('lehrer', '', 'Lehrer', 'Lea', 0, %1)")
                .arg(admin ? "TRUE" : "FALSE"));
        const int prid = Count("SELECT MAX(PrID) FROM Personen");
        dmMain->SetRechte(prid, Klasse, Fach, rechte);
        AktPrID = prid;
        dmMain->ADOPersonen.Refresh();
        dmMain->SetAktPerson(prid);
        dmMain->ReopenKFRechte();
    }

    QString Stored(const QString& where)
    {
        return Value("SELECT n.Wert FROM Noten n, Notengruppen ng WHERE n.NGID=ng.NGID AND n.Deleted=0 AND " + where)
            .toString();
    }

    int Typ2 = 0;
};
