/*
 * Builds a dialog whose class or group combo starts at the current one, with a list kind and a
 * remark. Closing with OK checks the choice and stores the list once through dmSchule, keeping its
 * id in Kennung.
 */
#include "school/uNeueListe.h"

#include "core/uDmMain.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "school/uDmSchule.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFrmNeueListe::TFrmNeueListe()
{
    setObjectName("FrmNeueListe");
    SetCaption("QM: Neue Liste");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* form = new QFormLayout;
    cbKlGr = new QComboBox(Client());
    cbKlGr->setObjectName("cbKlGr");
    dmMain->AssignKlGrItems(cbKlGr);
    // If the current id is not among the items, findData gives -1 and nothing is selected, so OK
    // is refused until the user picks one.
    cbKlGr->setCurrentIndex(cbKlGr->findData(dmMain->GetAktKlGrID()));
    form->addRow("Klasse/Gruppe:", cbKlGr);
    layout->addLayout(form);
    rgTyp = new TRadioGroup(Client(), "rgTyp", "Listentyp");
    rgTyp->SetItems({"Fehltage", QString::fromUtf8("Hausübung"), "Sonstige"});
    rgTyp->SetItemIndex(0);
    layout->addWidget(rgTyp);
    layout->addWidget(new QLabel("Anmerkungen:", Client()));
    edAnm = new QPlainTextEdit(Client());
    edAnm->setObjectName("edAnm");
    layout->addWidget(edAnm, 1);
    btnOK = MakeOkButton(Client());
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    resize(360, 320);
}

// Only OK stores; a failure is told and the dialog closes all the same.
void TFrmNeueListe::FormCloseQuery(bool& canClose)
{
    if (ModalResult() != mrOk)
        return;
    // No class or group chosen: the dialog stays open.
    if (cbKlGr->currentIndex() < 0) {
        MessageDlg("Ungültige oder fehlende Daten", mtError, {mbOK});
        canClose = false;
        return;
    }
    // A list already stored keeps its Kennung and is not stored a second time.
    if (Kennung >= 1)
        return;
    if (edAnm->toPlainText().isEmpty())
        edAnm->setPlainText("ohne Anm.");
    // The memo's lines end as the program's texts do.
    const QString anmerkung = edAnm->toPlainText().replace("\n", "\r\n");
    try {
        // The kind goes as the item index plus one, e.g. "Hausübung" at index 1 is sent as 2.
        Kennung = dmSchule->NeueListe(ComboObject(cbKlGr, cbKlGr->currentIndex()), rgTyp->ItemIndex() + 1, anmerkung);
    } catch (const std::exception&) {
        MessageDlg("Die Listendaten konnten nicht gespeichert werden.", mtError, {mbOK});
    }
}
