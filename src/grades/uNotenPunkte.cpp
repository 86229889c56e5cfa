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
        const int half = sgNoten->viewport()->width() / 2 - 1;
        sgNoten->SetColWidths(0, half);
        sgNoten->SetColWidths(1, half);
    };
    OnShow = halves;
    OnResize = halves;
    resize(240, 420);
}

bool FillNotenPunkteGrid(const TKeyParam& key, TStringGrid& grid, int column, int firstRow)
{
    if (!key.IsLinear())
        return false;
    const int max = std::max(key.MaxPunkte, 0);
    grid.SetRowCount(max + firstRow + 1);
    for (int p = 0; p <= max; ++p) {
        grid.SetCells(column, firstRow + p, IntToStr(p));
        grid.SetCells(column + 1, firstRow + p, FloatToStr(PunkteToNote(key, p)));
    }
    return true;
}

void ShowNotenPunkte(const TKeyParam& key)
{
    if (!key.IsLinear()) {
        MessageDlg("Die Notentabelle kann nicht angezeigt werden.", mtError, {mbOK});
        return;
    }
    TfrmNotenPunkte form;
    FillNotenPunkteGrid(key, *form.sgNoten, 0, 1);
    form.ShowModal();
}
