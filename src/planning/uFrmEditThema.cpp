/*
 * Builds the topic editor as a dialog whose fields are bound to the data module's topic data
 * source, so it edits whichever row that source currently holds. Closing decides the row's fate:
 * an OK close first tries to post a pending edit and stays open if that fails, while a close
 * without OK cancels the edit.
 */
#include "planning/uFrmEditThema.h"

#include "core/uDmMain.h"
#include "planning/uDmUPL.h"
#include "platform/DBCtrls.h"
#include "platform/StdCtrls.h"

#include <QFormLayout>
#include <QVBoxLayout>

TFrmEditThema::TFrmEditThema()
{
    setObjectName("FrmEditThema");
    SetCaption("Thema bearbeiten");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* fields = new QFormLayout;
    TDataSource* source = &dmUPL->dsThemen;
    edThID = new TDBEdit(Client(), "edThID");
    edThID->SetDataSource(source);
    edThID->SetDataField("ThID");
    edThID->setReadOnly(true);
    fields->addRow("ThID", edThID);
    edTitel = new TDBEdit(Client(), "edTitel");
    edTitel->SetDataSource(source);
    edTitel->SetDataField("Titel");
    fields->addRow("Titel", edTitel);
    edAbstract = new TDBMemo(Client(), "edAbstract");
    edAbstract->SetDataSource(source);
    edAbstract->SetDataField("Abstract");
    fields->addRow("Beschreibung", edAbstract);
    edStufe = new TDBEdit(Client(), "edStufe");
    edStufe->SetDataSource(source);
    edStufe->SetDataField("Stufe");
    fields->addRow("Stufe", edStufe);
    cbFach = new TDBLookupComboBox(Client(), "cbFach");
    cbFach->SetDataSource(source);
    cbFach->SetDataField("FID");
    // The stored FID holds the chosen subject's PID from the main module's subject list, while the
    // box shows that subject's Bezeichnung.
    cbFach->SetListSource(&dmMain->dsFaecher);
    cbFach->SetKeyField("PID");
    cbFach->SetListField("Bezeichnung");
    fields->addRow("Fach", cbFach);
    layout->addLayout(fields);
    layout->addLayout(DialogButtonRow(MakeOkButton(Client()), MakeCancelButton(Client())));
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this](TCloseAction&) { FormClose(); };
    resize(420, 300);
}

// A topic that cannot be stored keeps the editor open with what was typed.
void TFrmEditThema::FormCloseQuery(bool& canClose)
{
    // Storing is needed only for an OK close with a pending edit; a cancel, or OK with nothing
    // changed, passes straight through.
    if (ModalResult() != mrOk || !dmUPL->ADOThemen.IsEditing())
        return;
    try {
        dmUPL->ADOThemen.Post();
    } catch (const std::exception& e) {
        MessageDlg(ExceptionMessage(e), mtError, {mbOK});
        // The row stays in edit mode, so the user can correct the entry and press OK again, or
        // leave without OK and have FormClose revert it.
        canClose = false;
    }
}

void TFrmEditThema::FormClose()
{
    // After an OK close the successful post has already ended the edit, so this only reverts edits
    // left without OK.
    if (ModalResult() != mrOk && dmUPL->ADOThemen.IsEditing())
        dmUPL->ADOThemen.Cancel();
}
