/*
 * Shows a modal table of the grade for each point score of a linear key. The range check and its
 * message are shared helpers. FillNotenPunkteGrid writes the rows into any grid, and
 * ShowNotenPunkte runs the same checks first so the dialog only opens with a fillable table.
 */
#include "grades/uNotenPunkte.h"

#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"

#include <QVBoxLayout>

TfrmNotenPunkte::TfrmNotenPunkte()
{
    setObjectName("frmNotenPunkte");
    SetCaption("Punkte - Noten");
    auto* layout = new QVBoxLayout(Client());
    sgNoten = new TStringGrid(Client(), "sgNoten");
    sgNoten->SetColCount(2);
    sgNoten->SetFixedCols(0);
    sgNoten->SetRowCount(2);
    sgNoten->SetFixedRows(1);
    sgNoten->SetCells(0, 0, "Punkte");
    sgNoten->SetCells(1, 0, "Note");
    layout->addWidget(sgNoten, 1);
    btnClose = new TButton(Client(), "btnClose", "Schließen");
    btnClose->ModalResult = mrOk;
    btnClose->SetDefault(true);
    btnClose->SetCancel(true);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    auto halves = [this] {
        // Each column gets half the viewport less one pixel, recomputed on show and resize; e.g. a
        // viewport 238 wide gives 118 per column.
        const int half = sgNoten->viewport()->width() / 2 - 1;
        sgNoten->SetColWidths(0, half);
        sgNoten->SetColWidths(1, half);
    };
    OnShow = halves;
    OnResize = halves;
    resize(240, 420);
}

// Both bounds are inclusive, so 0 and MaxPunkteGrenze are accepted.
bool PunkteImBereich(int punkte) { return punkte >= 0 && punkte <= MaxPunkteGrenze; }

QString MaxPunkteAusserhalb(const QString& typed)
{
    return "Die maximalen Punkte \"" + typed + "\" liegen nicht zwischen 0 und " + IntToStr(MaxPunkteGrenze) + ".";
}

// Deliberately: the table has a row per point, so a key with a maximum no
// test can have (a stored key of any size) is refused before the rows are made.
bool FillNotenPunkteGrid(const TKeyParam& key, TStringGrid& grid, int column, int firstRow)
{
    if (!key.IsLinear() || !PunkteImBereich(key.MaxPunkte))
        return false;
    // One row per score from 0 to MaxPunkte plus the rows above firstRow; e.g. MaxPunkte 20 and
    // firstRow 1 give 22 rows.
    grid.SetRowCount(key.MaxPunkte + firstRow + 1);
    for (int p = 0; p <= key.MaxPunkte; ++p) {
        grid.SetCells(column, firstRow + p, IntToStr(p));
        grid.SetCells(column + 1, firstRow + p, FloatToStr(PunkteToNote(key, p)));
    }
    return true;
}

void ShowNotenPunkte(const TKeyParam& key)
{
    if (!key.IsLinear() || !PunkteImBereich(key.MaxPunkte)) {
        QString text = "Die Notentabelle kann nicht angezeigt werden.";
        // The range message is added only for a linear key, since a key that is not linear fails
        // for another reason.
        if (key.IsLinear())
            text += "\r\n" + MaxPunkteAusserhalb(IntToStr(key.MaxPunkte));
        MessageDlg(text, mtError, {mbOK});
        return;
    }
    TfrmNotenPunkte form;
    // Points go in column 0 and grades in column 1, below the head row; the checks above mean this
    // fill cannot fail.
    FillNotenPunkteGrid(key, *form.sgNoten, 0, 1);
    form.ShowModal();
}
