#pragma once
// The correction aid's tests share a class 1a with three students, a library
// points key and tests of the class made for them, and the grid read and
// typed into as a teacher does.

#include "GradesFixture.h"
#include "core/Uflagbox.h"
#include "grades/USkala.h"
#include "grades/uObjects.h"

#include <QComboBox>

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
        dmNoten->SaveSchluessel(key);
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
            arbeit.SetKeyInfo(dmNoten->LoadSchluessel(keyID)->ToKeyInfo());
        }
        EXPECT_TRUE(arbeit.Save(&dmNoten->ADONotengruppen));
        return arbeit.NGID;
    }

    static TMatrix& grid() { return *FraKorrektur->sgMatrix; }
    static QString cell(int col, int row) { return grid().Cells(col, row); }
    static QString stat(int col) { return FraKorrektur->sgXStat->Cells(col, 1); }
    static int task(int i) { return TFraKorrektur::kmAufgabe1 + i - 1; }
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
        QComboBox* keys = FraKorrektur->cbSchluessel;
        keys->setCurrentIndex(ComboIndexOfObject(keys, keyID));
        emit keys->activated(keys->currentIndex());
    }
    // Types into a cell without ending the edit.
    static void TypeOnly(int col, int row, const QString& text)
    {
        grid().window()->activateWindow();
        grid().setFocus();
        grid().SetCol(col);
        grid().SetRow(row);
        for (int i = 0; i < text.size(); ++i) {
            QWidget* target = i == 0 ? static_cast<QWidget*>(&grid()) : grid().InplaceEditor();
            PressKey(target, text.at(i).toUpper().unicode(), text.mid(i, 1));
        }
    }
    static int SaveKey(const QString& name, TKeyArt art, int max, const std::vector<TKeyEntry>& rows)
    {
        TKeyParam key;
        key.SetName(name);
        key.SetArt(art);
        key.MaxPunkte = max;
        key.Entries = rows;
        dmNoten->SaveSchluessel(key);
        FraKorrektur->acAdjustArbeit->Execute();
        return key.KeyID;
    }

    int Punkte = 0;
};
