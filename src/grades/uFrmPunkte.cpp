/*
 * Holds the points of each task of a test in a two-column grid: the fixed column numbers the task
 * rows from 1, and the editable column holds the points. The caller sizes the grid with SetCount,
 * fills it with SetPunkte and reads it back with GetPunkte. On OK the close check keeps the dialog
 * open while any non-empty points cell is not a whole number.
 */
#include "grades/uFrmPunkte.h"

#include "platform/Grids.h"
#include "platform/StdCtrls.h"

#include <QVBoxLayout>

namespace {

constexpr int kStartRows = 20;

}  // namespace

TFrmPunkte::TFrmPunkte()
{
    setObjectName("FrmPunkte");
    SetCaption("Punkte zuordnen");
    auto* layout = new QVBoxLayout(Client());
    gridPunkte = new TStringGrid(Client(), "gridPunkte");
    gridPunkte->SetColCount(2);
    gridPunkte->SetFixedCols(1);
    gridPunkte->SetRowCount(2);
    gridPunkte->SetFixedRows(1);
    gridPunkte->SetColWidths(0, 50);
    gridPunkte->SetColWidths(1, 80);
    gridPunkte->SetOptions(gridPunkte->Options() | goEditing | goTabs);
    gridPunkte->SetCells(0, 0, "Bsp.");
    gridPunkte->SetCells(1, 0, "Punkte");
    layout->addWidget(gridPunkte, 1);
    btnOK = MakeOkButton(Client());
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    SetCount(kStartRows);
    resize(200, 420);
}

void TFrmPunkte::SetCount(int n)
{
    // The grid gets the header row plus n task rows, at least one: n = 0 gives two rows, the
    // second with its number cleared.
    gridPunkte->SetRowCount(std::max(n, 1) + 1);
    if (n < 1)
        gridPunkte->SetCells(0, 1, QString());
    for (int i = 1; i <= n; ++i)
        gridPunkte->SetCells(0, i, IntToStr(i));
}

int TFrmPunkte::GetPunkte(int i) const
{
    if (i < 1 || i >= gridPunkte->RowCount())
        return 0;
    // Text that is not a whole number reads as 0, just like an empty cell.
    return StrToIntDef(gridPunkte->Cells(1, i).trimmed(), 0);
}

void TFrmPunkte::SetPunkte(int i, int punkte)
{
    if (i >= 1 && i < gridPunkte->RowCount())
        gridPunkte->SetCells(1, i, IntToStr(punkte));
}

// Deliberately: only OK checks the cells. Abbrechen throws away what was
// typed, so text that is no number must not keep the dialog open.
void TFrmPunkte::FormCloseQuery(bool& canClose)
{
    // Editing ends first, so the text still in the cell editor is checked too.
    gridPunkte->SetEditorMode(false);
    if (ModalResult() != mrOk)
        return;
    for (int i = 1; i < gridPunkte->RowCount(); ++i) {
        const QString text = gridPunkte->Cells(1, i).trimmed();
        if (text.isEmpty())
            continue;
        try {
            StrToInt(text);
        } catch (const EConvertError& e) {
            MessageDlg(e.Message, mtError, {mbOK});
            gridPunkte->SetRow(i);
            gridPunkte->SetCol(1);
            canClose = false;
            return;
        }
    }
}
