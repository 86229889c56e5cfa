#pragma once
// What the grade book's tests share: typing into a grid as a user does, and
// the running program with its settings page.

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "platform/ComCtrls.h"
#include "platform/Grids.h"
#include "support/ProgramFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <ostream>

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
        FrmMain->pcEinstellungen->SetActivePage(FrmMain->tsNotengebung);
        FrmMain->pcEinstellungenChange();
        ProcessPendingMessages();
    }
};
