#pragma once
// What the grade book's tests share: typing into a grid as a user does, and
// the running program with its settings page.

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "grades/uDmNoten.h"
#include "grades/uFraKorrektur.h"
#include "grades/uFraLeistung.h"
#include "grades/uFraNoten.h"
#include "platform/ComCtrls.h"
#include "platform/Grids.h"
#include "school/uFraParams.h"
#include "support/ProgramFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <ostream>
#include <sqlite3.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PressKey(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &ev);
}

// Types text into a cell as a user does (the first key opens the editor) and
// commits it with Enter. The grid's window is made the active one, so Enter
// reaches the cell's editor and not the window's default button.
inline void TypeIntoCell(TDrawGrid& grid, int col, int row, const QString& text)
{
    grid.window()->activateWindow();
    grid.setFocus();
    QApplication::processEvents();
    grid.SetCol(col);
    grid.SetRow(row);
    for (int i = 0; i < text.size(); ++i) {
        QWidget* target = i == 0 ? static_cast<QWidget*>(&grid) : grid.InplaceEditor();
        PressKey(target, text.at(i).toUpper().unicode(), text.mid(i, 1));
    }
    PressKey(grid.InplaceEditor(), Qt::Key_Return, "\r");
}

// Makes every statement of a kind (DELETE, INSERT, UPDATE) on table fail with
// message, as a locked table would.
inline void Block(const QString& kind, const QString& table, const QString& message)
{
    char* error = nullptr;
    const QString sql = "CREATE TRIGGER trBlock" + table + " BEFORE " + kind + " ON " + table +
                        " BEGIN SELECT RAISE(ABORT, '" + message + "'); END";
    ASSERT_EQ(sqlite3_exec(dmMain->ADOConn.Handle(), sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
}

class GradesProgramTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        StartProgram();
    }

    static void ShowNotengebung()
    {
        FrmMain->pcMain->SetActivePageIndex(4);
        FrmMain->pcMainChange();
        FraParams->pcEinstellungen->SetActivePage(FraParams->tsNotengebung);
        FraParams->pcEinstellungenChange();
        ProcessPendingMessages();
    }
};

// A school year 2009/10 with two year parts (weights 1 and 2), the class 1a,
// the subject Mathematik and the grade type Schularbeit, all chosen; today is
// 1 March 2010.
class GradeBookTest : public ProgramTest {
protected:
    void SetUp() override
    {
        SetClock([] { return QDateTime(QDate(2010, 3, 1), QTime(10, 30)); });
        ProgramTest::SetUp();
        ExecOnFile({
            "INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (15, 1, '2009/10', 0)",
            "INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 1, 'Mathematik', 0)",
            "INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (6, 1, 'Schularbeit', 0)",
            "INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) "
            "SELECT PID, 1, #09/01/2009#, #01/31/2010#, 1 FROM Params WHERE PTyp=15",
            "INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) "
            "SELECT PID, 2, #02/15/2010#, #07/09/2010#, 2 FROM Params WHERE PTyp=15",
            "INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) "
            "SELECT PID, '1a', '', FALSE, 0, 1 FROM Params WHERE PTyp=15",
        });
        StartProgram();
        // The grade settings as a new user has them; the settings file of the
        // test program keeps what a test before stored.
        Maxnote = 5;
        cTendenz = 0.25;
        SkalaInvers = false;
        Jahr = Count("SELECT PID FROM Params WHERE PTyp=15");
        Fach = Count("SELECT PID FROM Params WHERE PTyp=1");
        Typ = Count("SELECT PID FROM Params WHERE PTyp=6");
        Klasse = Count("SELECT KID FROM Klassen");
        Choose();
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        SetClock({});
    }

    void Choose()
    {
        dmMain->SetAktJahr(Jahr);
        dmMain->SetAktKlGr(Klasse);
        dmMain->SetAktFach(Fach);
        ProcessPendingMessages();
    }

    void Restart()
    {
        StopProgram();
        StartProgram();
        Choose();
    }

    static void Sql(const QString& sql) { dmMain->ADOConn.Execute(sql); }

    int Jahr = 0, Fach = 0, Typ = 0, Klasse = 0;
};
