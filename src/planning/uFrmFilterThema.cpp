/*
 * Builds the topic filter dialog: a subject box filled from the data module's subject table and a
 * level spin box, with three buttons that end it with their modal results. The dialog applies
 * nothing itself; it only holds the chosen values and the result for whoever shows it.
 */
#include "planning/uFrmFilterThema.h"

#include "planning/uDmUPL.h"
#include "platform/ComCtrls.h"
#include "platform/StdCtrls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

TFrmFilterThema::TFrmFilterThema()
{
    setObjectName("FrmFilterThema");
    SetCaption("Themen filtern");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* fields = new QFormLayout;
    cbFach = new QComboBox(Client());
    cbFach->setObjectName("cbFach");
    ComboAddObject(cbFach, "(alle)", 0);
    TADOTable& faecher = dmUPL->ADOUPLFaecher;
    // The table is opened only when needed, and the loop below leaves its cursor past the last
    // subject.
    if (!faecher.Active())
        faecher.Open();
    for (faecher.First(); !faecher.Eof(); faecher.Next())
        ComboAddObject(cbFach, faecher.FieldByName("Bezeichnung")->AsString(), faecher.FieldByName("PID")->AsInteger());
    cbFach->setCurrentIndex(0);
    fields->addRow("Fach:", cbFach);
    seStufe = new TSpinEdit(Client(), "seStufe");
    // Both inputs start at 0, matching the "(alle)" entry's object of 0.
    seStufe->SetValue(0);
    fields->addRow("Stufe:", seStufe);
    layout->addLayout(fields);
    auto* apply = MakeOkButton(Client(), "Filter anwenden", "btnApply");
    auto* clear = MakeCancelButton(Client(), "Filter löschen", "btnClear");
    auto* close = new TButton(Client(), "btnClose", "Schließen");
    // The close button gets mrCancel explicitly, so it ends the dialog like a cancel.
    close->ModalResult = mrCancel;
    auto* row = DialogButtonRow(apply, clear);
    row->addWidget(close);
    layout->addLayout(row);
    resize(360, 160);
}
