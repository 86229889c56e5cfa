/*
 * Edits one row of the data module's KlassInfo table through controls bound to it: weight, flags
 * and title can be changed, while the row's id, class, subject and type are only shown. Prepare
 * must run before the dialog is shown; it puts the table's current row into edit mode, either an
 * existing row or a newly appended one. On closing, FormCloseQuery either stores the row or drops
 * the changes. EditKlassInfo runs these steps in order and then reads the stored row's KIID from
 * the same shared table.
 */
#include "grades/uEditKlassInfo.h"

#include "core/uDmMain.h"
#include "grades/uDmNoten.h"
#include "grades/uNotenMatrix.h"
#include "platform/DBCtrls.h"
#include "platform/StdCtrls.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace {

// Makes a Control with this parent and object name and binds it to one field of source, so that it
// reads and writes the current row of that source's dataset.
template <class Control>
Control* bound(QWidget* parent, const char* name, TDataSource* source, const char* field)
{
    auto* c = new Control(parent, name);
    c->SetDataSource(source);
    c->SetDataField(field);
    return c;
}

}  // namespace

TFrmEditKlassInfo::TFrmEditKlassInfo()
{
    setObjectName("FrmEditKlassInfo");
    SetCaption("RA4: Zusatzinformation");
    SetBorderStyle(bsDialog);
    // The source sits on the data module's own table, so the dialog works on whatever row is
    // current there, and Prepare positions that row.
    dsKlassInfo.SetDataSet(&dmNoten->ADOKlassInfo);
    // Deliberately: a negative weight would take the averages off the scale;
    // it is refused when the typed values reach the row, before it is stored.
    dsKlassInfo.OnUpdateData = [](TDataSource* source) {
        // Only values below zero are refused: a weight of -0.5 raises the error, while 0 passes.
        if (source->DataSet()->FieldByName("Gewicht")->AsFloat() < 0)
            throw EConvertError(kGewichtUngueltig);
    };
    auto* layout = new QVBoxLayout(Client());
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // These four are labels, so the row's id, class, subject and type cannot be changed here.
    lbKIID = bound<TDBText>(Client(), "lbKIID", &dsKlassInfo, "KIID");
    lbKlasse = bound<TDBText>(Client(), "lbKlasse", &dsKlassInfo, "KID");
    lbFach = bound<TDBText>(Client(), "lbFach", &dsKlassInfo, "FID");
    lbTyp = bound<TDBText>(Client(), "lbTyp", &dsKlassInfo, "TypID");
    edGewicht = bound<TDBEdit>(Client(), "edGewicht", &dsKlassInfo, "Gewicht");
    edFlags = bound<TDBEdit>(Client(), "edFlags", &dsKlassInfo, "Flags");
    edBezeichnung = bound<TDBEdit>(Client(), "edBezeichnung", &dsKlassInfo, "Bezeichnung");
    form->addRow("KIID", lbKIID);
    form->addRow("Klasse: ", lbKlasse);
    form->addRow("Fach:", lbFach);
    form->addRow("Typ:", lbTyp);
    form->addRow("Gewicht", edGewicht);
    form->addRow("Flags", edFlags);
    form->addRow("Bezeichnung:", edBezeichnung);
    btnOK = MakeOkButton(Client());
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}

void TFrmEditKlassInfo::Prepare(int KIID, int KID, int FID, int TypID)
{
    TADOTable& info = dmNoten->ADOKlassInfo;
    if (!info.Active())
        info.Open();
    // Deliberately: a row the caller has already appended is the one to edit;
    // appending here as well would store a second, empty row.
    if (info.IsEditing())
        return;
    // A KIID of zero or less, or one that is not found, falls through to appending a new row.
    if (KIID > 0 && info.Locate("KIID", KIID)) {
        info.Edit();
        return;
    }
    // A new row starts with weight 1.0 and Flags 0, and Flags 0 is the value FindKlassInfo
    // locates.
    info.Append();
    info.FieldByName("Gewicht")->SetAsFloat(1.0);
    info.FieldByName("FID")->SetAsInteger(FID);
    info.FieldByName("KID")->SetAsInteger(KID);
    info.FieldByName("TypID")->SetAsInteger(TypID);
    info.FieldByName("Flags")->SetAsInteger(0);
}

void TFrmEditKlassInfo::FormCloseQuery(bool& canClose)
{
    TADOTable& info = dmNoten->ADOKlassInfo;
    // Any result other than OK throws away the pending edit and always lets the dialog close.
    if (ModalResult() != mrOk) {
        if (info.IsEditing())
            info.Cancel();
        return;
    }
    // With OK but no row in edit mode there is nothing to post.
    if (!info.IsEditing())
        return;
    try {
        // Post can throw because of the negative-weight check in OnUpdateData or because the
        // database refuses the row.
        info.Post();
    } catch (const std::exception& e) {
        const int answer = MessageDlg("Zusatzinformation konnte nicht gespeichert werden.\r\n" + ExceptionMessage(e),
                                      mtConfirmation, {mbAbort, mbIgnore});
        // Abort keeps the dialog open with the row still in edit mode, so the value can be
        // corrected.
        if (answer != mrIgnore) {
            canClose = false;
            return;
        }
        // Deliberately: closing without the row is no success; the caller
        // is told so and the unsaved row goes.
        info.Cancel();
        SetModalResult(mrCancel);
    }
}

bool EditKlassInfo(int& KIID, int KID, int FID, int TypID)
{
    TFrmEditKlassInfo dialog;
    dialog.Prepare(KIID, KID, FID, TypID);
    if (dialog.ShowModal() != mrOk)
        return false;
    // After a successful Post the table's current row is the one that was stored, so its KIID is
    // the id of the edited or new row.
    KIID = dmNoten->ADOKlassInfo.FieldByName("KIID")->AsInteger();
    return true;
}
