// The correction aid as a teacher uses it: a test chosen, points typed task
// by task, the grade through the test's key or typed, the key changed, tests
// made and deleted, and what is stored read back after a restart.

#include "GradesFixture.h"

#include "core/Uflagbox.h"
#include "core/uSettings.h"
#include "grades/USkala.h"
#include "grades/uFrmPunkte.h"
#include "grades/uObjects.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace {

class CorrectionAidTest : public GradeBookTest {
protected:
    void SetUp() override
    {
        GradeBookTest::SetUp();
        const char* names[][2] = {{"Anger", "Anna"}, {"Berger", "Ben"}, {"Czerny", "Clara"}};
        for (int i = 0; i < 3; ++i)
            AddStudent(i + 1, names[i][0], names[i][1]);
        Punkte = PunkteKey();
    }

    void AddStudent(int sid, const QString& famname, const QString& vorname, bool abgemeldet = false)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("INSERT INTO Schueler (SID, KatNr, Famname, Vorname, Abgemeldet) VALUES (:S, :K, :F, :V, :A)");
        q.Parameters.ParamByName("S")->Value = sid;
        q.Parameters.ParamByName("K")->Value = sid;
        q.Parameters.ParamByName("F")->Value = famname;
        q.Parameters.ParamByName("V")->Value = vorname;
        q.Parameters.ParamByName("A")->Value = abgemeldet;
        q.ExecSQL();
        Sql(QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, %2)").arg(sid).arg(Klasse));
    }

    // A library key "Punkte20": four tasks of 5 points, bounds 10, 13, 16,
    // 18 and 20 for the grades 5 down to 1.
    static int PunkteKey()
    {
        TKeyParam key;
        key.SetName("Punkte20");
        key.SetArt(kaPunkte);
        key.MaxPunkte = 20;
        key.Entries = {{10, 5, 0}, {13, 4, 0}, {16, 3, 0}, {18, 2, 0}, {20, 1, 0}};
        dmMain->SaveSchluessel(key);
        return key.KeyID;
    }

    // A test of the class in the subject, with its own copy of a library key.
    int AddArbeit(const QString& name, int tasks, int keyID = 0, TDateTime datum = EncodeDate(2010, 2, 20))
    {
        TNotengruppe arbeit;
        arbeit.Bezeichnung = name;
        arbeit.NGFlags = ngfArbeit;
        arbeit.KGID = Klasse;
        arbeit.FID = Fach;
        arbeit.JID = Jahr;
        arbeit.TypID = Typ;
        arbeit.Datum = datum;
        arbeit.SetAufgabenCount(tasks);
        if (keyID > 0) {
            arbeit.SetKeyID(keyID);
            arbeit.SetKeyInfo(dmMain->LoadSchluessel(keyID)->ToKeyInfo());
        }
        EXPECT_TRUE(arbeit.Save(&dmMain->ADONotengruppen));
        return arbeit.NGID;
    }

    static TMatrix& grid() { return *FrmMain->sgMatrix; }
    static QString cell(int col, int row) { return grid().Cells(col, row); }
    static QString stat(int col) { return FrmMain->sgXStat->Cells(col, 1); }
    static int task(int i) { return TFrmMain::kmAufgabe1 + i - 1; }
    // Types the points of tasks 1.. into a student's row, each committed.
    static void TypePoints(int row, const QStringList& points)
    {
        for (int i = 0; i < points.size(); ++i)
            TypeIntoCell(grid(), task(i + 1), row, points[i]);
    }
    QVariant Stored(int sid, const char* column, int ngid)
    {
        return Value(QString("SELECT %1 FROM Noten WHERE SID=%2 AND NGID=%3").arg(column).arg(sid).arg(ngid));
    }
    void ChooseKey(int keyID)
    {
        QComboBox* keys = FrmMain->cbSchluessel;
        keys->setCurrentIndex(ComboIndexOfObject(keys, keyID));
        emit keys->activated(keys->currentIndex());
    }

    int Punkte = 0;
};

TEST_F(CorrectionAidTest, PointsTypedTaskByTaskGiveTheGradeThroughTheKeyAndStayAfterARestart)
{
    const int ngid = AddArbeit("SA 1", 4, Punkte);
    AddArbeit("SA 0", 2, 0, EncodeDate(2009, 10, 1));
    AddStudent(4, "Dorn", "Dora", true);
    FrmMain->GotoKorrektur(ngid);
    EXPECT_EQ(FrmMain->GetAktNGID(), ngid);
    EXPECT_EQ(ComboItems(FrmMain->cbArbeit), (QStringList{"SA 1", "SA 0"}));
    EXPECT_EQ(FrmMain->cbSchluessel->currentText(), "Punkte20");
    EXPECT_EQ(FrmMain->lbDebug->text(), "NGID: " + IntToStr(ngid) + " Key: Punkte20");
    EXPECT_EQ(FrmMain->lbDebug2->text(), "Punktemax: 20");

    // One row per student still in the class, four task columns; with a
    // points key the sum shows and the average does not.
    EXPECT_EQ(grid().RowCount(), 4);
    EXPECT_EQ(cell(TFrmMain::kmName, 2), "Berger Ben");
    EXPECT_EQ(cell(TFrmMain::kmNr, 3), "3");
    EXPECT_EQ(grid().ColCount(), TFrmMain::kmAufgabe1 + 4);
    EXPECT_EQ(cell(task(4), 0), "4");
    EXPECT_EQ(grid().FixedCols(), TFrmMain::kmAnm);
    EXPECT_GT(grid().ColWidths(TFrmMain::kmSumme), 1);
    EXPECT_LT(grid().ColWidths(TFrmMain::kmSchnitt), 1);

    TypePoints(1, {"5", "4,5", "4.5", "3"});
    EXPECT_EQ(cell(TFrmMain::kmSumme, 1), "17,00");
    EXPECT_EQ(cell(TFrmMain::kmNote, 1), "2");
    TypePoints(2, {"5", "5", "5", "5"});
    EXPECT_EQ(cell(TFrmMain::kmNote, 2), "1");
    TypeIntoCell(grid(), TFrmMain::kmAnm, 2, "sauber");

    // The statistics: one absent, two took part, mean 1.5; the task means.
    EXPECT_EQ(stat(0), "1");
    EXPECT_EQ(stat(1), "2");
    EXPECT_EQ(stat(2), "1,50");
    EXPECT_EQ(stat(3), "1");  // one grade 1
    EXPECT_EQ(stat(4), "1");  // one grade 2
    EXPECT_EQ(stat(5), "0");
    EXPECT_EQ(FrmMain->sgXStat->Cells(3 + 4, 0), "5");
    EXPECT_EQ(FrmMain->sgXTeil->Cells(1, 1), "4,75");
    EXPECT_EQ(FrmMain->sgXTeil->Cells(3, 1), "4,00");

    EXPECT_DOUBLE_EQ(Stored(1, "Wert", ngid).toDouble(), 2);
    EXPECT_EQ(Stored(1, "Punkte", ngid).toInt(), 17);
    EXPECT_EQ(Stored(2, "Anm1", ngid).toString(), "sauber");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Noten WHERE SID=3"), 0) << "an absent student gets no grade";

    Restart();
    FrmMain->GotoKorrektur(ngid);
    EXPECT_EQ((QStringList{cell(task(1), 1), cell(task(2), 1), cell(task(3), 1), cell(task(4), 1)}),
              (QStringList{"5", "4,5", "4,5", "3"}));
    EXPECT_EQ(cell(TFrmMain::kmSumme, 1), "17,00");
    EXPECT_EQ(cell(TFrmMain::kmNote, 1), "2");
    EXPECT_EQ(cell(TFrmMain::kmNote, 2), "1");
    EXPECT_EQ(cell(TFrmMain::kmAnm, 2), "sauber");
    EXPECT_EQ(cell(TFrmMain::kmNote, 3), "");
    EXPECT_EQ(stat(2), "1,50");
    EXPECT_TRUE(dialogs->Done());
}

}  // namespace
