#pragma once
// A student of the grade book's class with grades in Mathematik and Deutsch:
// what the performance chart and page draw.

#include "GradesFixture.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"

#include <QColor>
#include <QImage>

class LeistungTest : public GradeBookTest {
protected:
    // The colours the lists keep for the series.
    static constexpr TColor kRot = RGB(255, 0, 0);
    static constexpr TColor kBlau = RGB(0, 0, 255);
    static constexpr TColor kGruen = RGB(0, 160, 0);

    void SetUp() override
    {
        GradeBookTest::SetUp();
        Sql("INSERT INTO Schueler (SID, KatNr, Famname, Vorname) VALUES (7, 1, 'Berger', 'Anna')");
        Sql("INSERT INTO Gruppen (SID, KID) VALUES (7, " + IntToStr(Klasse) + ")");
        Sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 2, 'Deutsch', 0)");
        Deutsch = Count("SELECT MAX(PID) FROM Params");
        Sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (6, 2, 'Mitarbeit', 0)");
        Mitarbeit = Count("SELECT MAX(PID) FROM Params");
        SetFlags(Typ, kRot);
        SetFlags(Mitarbeit, kBlau);
        SetFlags(Fach, kGruen);
        SetFlags(Deutsch, kBlau);
        Reload();
    }

    static void SetFlags(int PID, TColor color)
    {
        Sql("UPDATE Params SET Flags=" + IntToStr(color) + " WHERE PID=" + IntToStr(PID));
    }

    // The program sees the lists and students the test wrote.
    void Reload()
    {
        dmMain->RefreshLists(ptAlle);
        dmMain->RefreshLTypenCombos();
        dmMain->ADOquSchueler.Close();
        dmMain->ADOquSchueler.Open();
        dmMain->ADOJSub.Close();
        dmMain->ADOJSub.Open();
        Choose();
        dmMain->SetAktSchueler(7);
        ProcessPendingMessages();
    }

    // A grade of the student in a test of its own; date as Jet writes it
    // (month/day/year), flags for the tendency.
    int AddNote(int FID, int TypID, const QString& date, double wert, int flags = 0, const QString& name = "")
    {
        Sql("INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, Bezeichnung, NGFlags, Datum, KGID) "
            "VALUES (" +
            IntToStr(Jahr) + ", 1, " + IntToStr(FID) + ", " + IntToStr(TypID) + ", 0, 1, '" + name + "', 0, #" + date +
            "#, " + IntToStr(Klasse) + ")");
        const int NGID = Count("SELECT MAX(NGID) FROM Notengruppen");
        Sql("INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Deleted) VALUES (7, " + IntToStr(NGID) + ", " +
            IntToStr(flags) + ", " + QString::number(wert) + ", 0, FALSE)");
        return Count("SELECT MAX(NID) FROM Noten");
    }

    static QColor Color(TColor c) { return ColorToQColor(c); }

    // Whether a pixel of the colour lies within radius of (x, y).
    static bool ColorNear(const QImage& image, int x, int y, int radius, TColor color)
    {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (image.rect().contains(x + dx, y + dy) && image.pixelColor(x + dx, y + dy) == Color(color))
                    return true;
        return false;
    }

    // The first row of every black line that crosses column x between fromY and toY.
    static std::vector<int> BlackRows(const QImage& image, int x, int fromY, int toY)
    {
        std::vector<int> rows;
        bool inLine = false;
        for (int y = fromY; y < toY; ++y) {
            const bool black = image.pixelColor(x, y) == Qt::black;
            if (black && !inLine)
                rows.push_back(y);
            inLine = black;
        }
        return rows;
    }

    int Deutsch = 0, Mitarbeit = 0;
};
