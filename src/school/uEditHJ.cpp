/*
 * The dialog edits the current row of the main module's year-part table through data-aware
 * controls, all bound to dsJSub: a text with the part, the year's name, two date edits with a
 * picker button each, and a weight edit. Showing the form puts that row into edit mode. Closing it
 * posts the row on OK and cancels it otherwise. A failing post keeps the dialog open. Only an
 * existing row in browse state is edited, so the dialog never creates a new part.
 */
#include "school/uEditHJ.h"

#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "platform/DBCtrls.h"
#include "platform/StdCtrls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Creates an edit of the given control type bound to one field of the year-part source. The type
// defaults to the plain data edit; the date rows pass the date edit.
template <class Edit = TDBEdit>
Edit* boundEdit(QWidget* parent, const char* name, const char* field)
{
    auto* edit = new Edit(parent, name);
    edit->SetDataSource(&dmMain->dsJSub);
    edit->SetDataField(field);
    return edit;
}

}  // namespace

TFrmEditHJ::TFrmEditHJ()
{
    setObjectName("FrmEditHJ");
    SetCaption("QM: Jahreseinteilung");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* form = new QFormLayout;
    dbtJSub = new TDBText(Client(), "dbtJSub");
    dbtJSub->SetDataSource(&dmMain->dsJSub);
    dbtJSub->SetDataField("JSub");
    lbJahr = new QLabel(dmMain->GetAktJahrName(), Client());
    lbJahr->setObjectName("lbJahr");
    auto* part = new QHBoxLayout;
    part->addWidget(dbtJSub);
    part->addWidget(lbJahr, 1);
    form->addRow("Halbjahr", part);

    TDataSet& jsub = dmMain->ADOJSub;
    auto dateRow = [&](const char* label, TDBEdit*& edit, TDateButton*& button, const char* editName,
                       const char* buttonName, const char* field) {
        edit = boundEdit<TDBDateEdit>(Client(), editName, field);
        button = new TDateButton(Client(), buttonName);
        // The picker is given both the edit and the table's field behind it.
        button->SetDateEdit(edit, jsub.FindField(field));
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(button);
        form->addRow(label, row);
    };
    dateRow("Von", dbedVon, btnVon, "dbedVon", "btnVon", "DVon");
    dateRow("Bis", dbedBis, btnBis, "dbedBis", "btnBis", "DBis");
    dbedGewicht = boundEdit(Client(), "dbedGewicht", "Gewicht");
    form->addRow("Gewicht", dbedGewicht);
    layout->addLayout(form);

    btnClose = MakeOkButton(Client(), "OK", "btnClose");
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnClose, btnCancel));
    OnShow = TApplication::Guarded([this] { FormShow(); });
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    resize(300, 170);
}

// The part is edited as a whole: a date picked with a button waits for OK
// like a typed one, and Abbrechen takes back both.
void TFrmEditHJ::FormShow()
{
    TDataSet& jsub = dmMain->ADOJSub;
    // Only an open, non-empty table in browse state is put into edit. A row already in edit or
    // insert is left as it is.
    if (jsub.Active() && !jsub.IsEmpty() && jsub.State() == dsBrowse)
        jsub.Edit();
}

void TFrmEditHJ::FormCloseQuery(bool& canClose)
{
    TDataSet& jsub = dmMain->ADOJSub;
    // With no pending edit there is nothing to store, and the dialog closes freely.
    if (!jsub.IsEditing())
        return;
    // Every close other than OK, including the window's own close box, discards the edit.
    if (ModalResult() != mrOk) {
        jsub.Cancel();
        return;
    }
    try {
        jsub.Post();
    } catch (const std::exception& e) {
        Application->HandleException(e);
        canClose = false;
    }
}
