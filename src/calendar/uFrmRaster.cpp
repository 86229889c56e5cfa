/*
 * Edits the lesson time grid in a string grid whose row 0 holds column titles and whose rows from
 * 1 onward hold the units. FormShow loads the stored rows from dmQuilmar and keeps them in
 * gelesen_; adding, editing and deleting change only grid cells. btnOKClick parses every row and
 * passes both the kept and the new list to SaveRaster. On ERowChanged the grid is reloaded and the
 * dialog stays open; only a completed save sets mrOk.
 */
#include "calendar/uFrmRaster.h"

#include "calendar/uDmQuilmar.h"
#include "calendar/uFrmEditRaster.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The rows a new grid offers: a 50-minute unit each hour from 08:00.
constexpr int kVorgabeZeilen = 10;

QString hhnn(TDateTime t) { return FormatDateTime("hh:nn", t); }

}  // namespace

TFrmRaster::TFrmRaster()
{
    setObjectName("FrmRaster");
    SetCaption("Quilmar Stundenraster");
    auto* layout = new QVBoxLayout(Client());
    sgRaster = new TStringGrid(Client(), "sgRaster");
    sgRaster->SetColCount(4);
    sgRaster->SetOptions(sgRaster->Options() | goRowSelect);
    layout->addWidget(sgRaster, 1);

    acAdd = new TAction(this, "acAdd", "Eintrag hinzufügen");
    acDelete = new TAction(this, "acDelete", "Eintrag löschen");
    acEdit = new TAction(this, "acEdit", "Eintrag bearbeiten");
    acAdd->OnExecute = [this] { acAddExecute(); };
    acDelete->OnExecute = [this] { acDeleteExecute(); };
    acEdit->OnExecute = [this] { acEditExecute(); };
    auto* actions = new QHBoxLayout;
    btnAdd = new TButton(Client(), "btnAdd", "");
    btnAdd->SetAction(acAdd);
    btnDelete = new TButton(Client(), "btnDelete", "");
    btnDelete->SetAction(acDelete);
    btnEdit = new TButton(Client(), "btnEdit", "");
    btnEdit->SetAction(acEdit);
    actions->addWidget(btnAdd);
    actions->addWidget(btnEdit);
    actions->addWidget(btnDelete);
    actions->addStretch(1);
    layout->addLayout(actions);
    // A double click edits the selected row through the same action as the edit button, including
    // its check for a data row.
    sgRaster->OnDblClick = [this](QObject*) { acEdit->Execute(); };

    btnOK = MakeOkButton(Client());
    // With mrNone the OK button does not close the dialog by itself; btnOKClick sets mrOk only
    // after the save has gone through.
    btnOK->ModalResult = mrNone;
    btnOK->OnClick = [this] { btnOKClick(); };
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));
    OnShow = [this] { Application->Guard([this] { FormShow(); }); };
    resize(420, 360);
}

void TFrmRaster::setRowCount(int count)
{
    sgRaster->SetRowCount(count);
    // The title row is made fixed only once a data row exists beside it; for example, a count of 1
    // leaves row 0 unfixed, while a count of 4 fixes it.
    if (count > 1 && sgRaster->FixedRows() == 0)
        sgRaster->SetFixedRows(1);
}

void TFrmRaster::FormShow()
{
    const QStringList titles{"Nr.", "Bezeichnung", "Von", "Bis"};
    for (int c = 0; c < titles.size(); ++c)
        sgRaster->SetCells(c, 0, titles[c]);
    TCanvas* canvas = sgRaster->Canvas();
    // Widths come from sample texts measured on the grid's own canvas, so they follow its font.
    sgRaster->SetColWidths(rsNr, canvas->TextWidth(" 66 "));
    sgRaster->SetColWidths(rsBezeichnung, canvas->TextWidth(" Bezeichnung "));
    sgRaster->SetColWidths(rsVon, canvas->TextWidth(" 99:99 "));
    sgRaster->SetColWidths(rsBis, canvas->TextWidth(" 99:99 "));

    // The loaded rows are kept as the state the edits start from and are handed to SaveRaster on
    // OK.
    gelesen_ = dmQuilmar->LoadRaster();
    const std::vector<TRasterEintrag>& rows = gelesen_;
    int n = 0;
    for (const TRasterEintrag& row : rows) {
        ++n;
        sgRaster->SetCells(rsNr, n, IntToStr(n));
        sgRaster->SetCells(rsBezeichnung, n, row.Bezeichnung);
        sgRaster->SetCells(rsVon, n, hhnn(row.Von));
        sgRaster->SetCells(rsBis, n, hhnn(row.Bis));
    }
    // With nothing stored, ten default units are written: i=1 gives 08:00 to 08:50 and i=10 gives
    // 17:00 to 17:50. Because n stays 0, only the title row is visible until rows are added.
    if (rows.empty()) {
        // Kept beyond the visible rows, so that adding rows shows them.
        for (int i = 1; i <= kVorgabeZeilen; ++i) {
            sgRaster->SetCells(rsNr, i, IntToStr(i));
            sgRaster->SetCells(rsBezeichnung, i, IntToStr(i) + ". Einheit");
            sgRaster->SetCells(rsVon, i, hhnn(EncodeTime(i + 7, 0, 0, 0)));
            sgRaster->SetCells(rsBis, i, hhnn(EncodeTime(i + 7, 50, 0, 0)));
        }
    }
    // One title row plus one row for each loaded unit.
    setRowCount(n + 1);
}

bool TFrmRaster::dataRowSelected() const { return sgRaster->RowCount() > 1 && sgRaster->Row() >= 1; }

void TFrmRaster::acAddExecute()
{
    // The old row count is the index of the new row; for example, a title row and 3 units make 4
    // rows, so the new unit is row 4.
    const int n = sgRaster->RowCount();
    setRowCount(n + 1);
    // Deliberately: a row beyond the offered ones gets its number and a name,
    // as the offered ones have; its times wait for the editor.
    sgRaster->SetCells(rsNr, n, IntToStr(n));
    // A name left over from the default rows is kept, so after an empty load the first add shows
    // "1. Einheit" with its 08:00 to 08:50 times.
    if (sgRaster->Cells(rsBezeichnung, n).isEmpty())
        sgRaster->SetCells(rsBezeichnung, n, IntToStr(n) + ". Einheit");
    sgRaster->SetRow(n);
}

void TFrmRaster::acDeleteExecute()
{
    if (!dataRowSelected())
        return;
    if (MessageDlg("Aktuellen Eintrag löschen?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // The name and time cells below the selected row move up one row, while rsNr stays put because
    // numbers belong to positions. The last row is then cleared and dropped.
    const int last = sgRaster->RowCount() - 1;
    for (int r = sgRaster->Row(); r < last; ++r)
        for (int c = rsBezeichnung; c <= rsBis; ++c)
            sgRaster->SetCells(c, r, sgRaster->Cells(c, r + 1));
    // Clearing the dropped row, including its number, leaves empty cells, so a later add gives
    // that position a fresh name and no stale times.
    for (int c = rsNr; c <= rsBis; ++c)
        sgRaster->SetCells(c, last, QString());
    sgRaster->SetRowCount(last);
}

void TFrmRaster::acEditExecute()
{
    if (!dataRowSelected())
        return;
    const int r = sgRaster->Row();
    TFrmEditRaster dialog;
    dialog.SetBezeichnung(sgRaster->Cells(rsBezeichnung, r));
    // The cell text goes straight into the masked fields instead of through SetDT1 and SetDT2,
    // because the cells hold hh:nn text rather than time values.
    dialog.edDT1->setText(sgRaster->Cells(rsVon, r));
    dialog.edDT2->setText(sgRaster->Cells(rsBis, r));
    if (dialog.ShowModal() != mrOk)
        return;
    sgRaster->SetCells(rsBezeichnung, r, dialog.GetBezeichnung());
    // These getters parse the same text that FormCloseQuery already parsed successfully before the
    // OK close.
    sgRaster->SetCells(rsVon, r, hhnn(dialog.GetDT1()));
    sgRaster->SetCells(rsBis, r, hhnn(dialog.GetDT2()));
}

void TFrmRaster::btnOKClick()
{
    if (MessageDlg("Aktuellen Raster speichern?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    std::vector<TRasterEintrag> rows;
    // The first row whose time does not parse stops the save and gets selected; for example, a row
    // added beyond the ten defaults has empty time cells until it is edited.
    for (int r = 1; r < sgRaster->RowCount(); ++r) {
        TRasterEintrag row;
        row.Bezeichnung = sgRaster->Cells(rsBezeichnung, r);
        try {
            row.Von = StrToTime(sgRaster->Cells(rsVon, r));
            row.Bis = StrToTime(sgRaster->Cells(rsBis, r));
        } catch (const EConvertError&) {
            MessageDlg("Eintrag " + IntToStr(r) + " (" + row.Bezeichnung +
                           ") hat keine gültige Uhrzeit. Bitte den Eintrag bearbeiten.",
                       mtError, {mbOK});
            sgRaster->SetRow(r);
            return;
        }
        rows.push_back(row);
    }
    try {
        // Both the loaded rows and the edited rows are passed, so the save sees the state the
        // edits started from.
        dmQuilmar->SaveRaster(gelesen_, rows);
    } catch (const ERowChanged&) {
        // The grid as the other copy stored it is shown before the user is told.
        FormShow();
        MessageDlg(ERowChanged::Text(), mtError, {mbOK});
        return;
    }
    // This is the only place where the dialog closes with mrOk.
    SetModalResult(mrOk);
}
