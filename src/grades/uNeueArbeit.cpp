/*
 * Creates or edits one test of the current year, class-or-group and subject. The constructor fills
 * a new test's keys from the data module's current selection and marks it as a test. LoadArbeit,
 * given an NGID above 0, loads the stored test into it and into the controls. The date chooses the
 * year part through the school data, and the spin edit can overrule it; loading_ keeps each from
 * feeding back into the other. On OK the close check needs a type and a weight of 0 or more, then
 * copies the controls into the test and saves it, keeping the dialog open on a failed check or
 * save.
 */
#include "grades/uNeueArbeit.h"

#include "core/uDmMain.h"
#include "grades/uDmNoten.h"
#include "grades/uNotenMatrix.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/StdCtrls.h"
#include "school/uDmSchule.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Shown alone when the type is missing, and with the error's text appended when a save fails.
const QString kFehlt = QStringLiteral("Fehlende Information - neue Arbeit kann nicht angelegt werden.");

}  // namespace

TFrmNeueArbeit::TFrmNeueArbeit() : arbeit_(std::make_unique<TNotengruppe>())
{
    setObjectName("FrmNeueArbeit");
    SetCaption("QM: Neue Arbeit");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    QWidget* c = Client();
    lbKlasseGruppe = new QLabel(dmMain->GetAktKlGrKurz(), c);
    lbKlasseGruppe->setObjectName("lbKlasseGruppe");
    lbFach = new QLabel(dmMain->GetAktFachName(), c);
    lbFach->setObjectName("lbFach");
    lbJahr = new QLabel(dmMain->GetAktJahrName(), c);
    lbJahr->setObjectName("lbJahr");
    dtNeu = new TDateTimePicker(c, "dtNeu");
    cbTypNeu = new QComboBox(c);
    cbTypNeu->setObjectName("cbTypNeu");
    cbBezNeu = new QComboBox(c);
    cbBezNeu->setObjectName("cbBezNeu");
    cbBezNeu->setEditable(true);
    cbBezNeu->setMinimumWidth(200);
    edAnmerkung = new QLineEdit(c);
    edAnmerkung->setObjectName("edAnmerkung");
    edGewicht = new QLineEdit("1", c);
    edGewicht->setObjectName("edGewicht");
    seHJ = new TSpinEdit(c, "seHJ");
    auto label = [c](const char* text) { return new QLabel(QString::fromUtf8(text), c); };
    grid->addWidget(label("Klasse/Gruppe"), 0, 0);
    grid->addWidget(lbKlasseGruppe, 0, 1);
    grid->addWidget(label("Fach"), 0, 2);
    grid->addWidget(lbFach, 0, 3);
    grid->addWidget(label("Jahr :"), 1, 0);
    grid->addWidget(lbJahr, 1, 1);
    grid->addWidget(label("Datum"), 2, 0);
    grid->addWidget(dtNeu, 2, 1);
    grid->addWidget(label("Typ"), 2, 2);
    grid->addWidget(cbTypNeu, 2, 3);
    grid->addWidget(label("Bezeichnung"), 3, 0);
    grid->addWidget(cbBezNeu, 3, 1, 1, 3);
    grid->addWidget(label("Anmerkung"), 4, 0);
    grid->addWidget(edAnmerkung, 4, 1, 1, 3);
    grid->addWidget(label("Vorgaben für die Noten:"), 5, 0, 1, 2);
    grid->addWidget(label("Gewicht: "), 6, 0);
    grid->addWidget(edGewicht, 6, 1);
    grid->addWidget(label("Halbjahr:"), 6, 2);
    grid->addWidget(seHJ, 6, 3);
    btnOK = MakeOkButton(c, "Anlegen");
    btnCancel = MakeCancelButton(c);
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));

    // NGID -1 marks a new test; the close check reads it to decide whether to reopen the test
    // table after the save.
    arbeit_->NGID = -1;
    arbeit_->JID = dmMain->GetAktJahrID();
    arbeit_->KGID = dmMain->GetAktKlGrID();
    arbeit_->FID = dmMain->GetAktFachID();
    arbeit_->NGFlags = ngfArbeit;
    dmNoten->FillNGBezeichnungen(cbBezNeu);
    cbBezNeu->setCurrentIndex(-1);
    dmMain->RegisterLTypenCombo(cbTypNeu);
    if (cbTypNeu->count() > 0)
        cbTypNeu->setCurrentIndex(0);
    seHJ->SetMinValue(1);
    // At least 1, so the maximum never falls below the minimum when the year has no parts.
    seHJ->SetMaxValue(std::max(1, dmMain->GetHJCount()));
    QObject::connect(dtNeu, &QDateEdit::dateChanged, this, [this] { dtNeuChange(); });
    seHJ->OnChange = [this] { seHJChange(); };
    dtNeu->setDate(CurrentDate());
    // Called directly as well, since setDate sends no dateChanged when the picker already shows
    // today.
    dtNeuChange();
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}

TFrmNeueArbeit::~TFrmNeueArbeit()
{
    if (dmMain)
        dmMain->UnregisterLTypenCombo(cbTypNeu);
}

int TFrmNeueArbeit::GetNGID() const { return arbeit_->NGID; }

void TFrmNeueArbeit::dtNeuChange()
{
    // While LoadArbeit fills the controls, a loaded date must not replace the stored year part.
    if (loading_)
        return;
    arbeit_->JSubID = dmSchule->GetHJForDate(QDateToDateTime(dtNeu->date()));
    // Guarded so that seHJChange does not write the spin edit's value back while it is being set
    // from the date.
    loading_ = true;
    seHJ->SetValue(arbeit_->JSubID);
    loading_ = false;
}

void TFrmNeueArbeit::seHJChange()
{
    if (!loading_)
        arbeit_->JSubID = seHJ->Value();
}

void TFrmNeueArbeit::LoadArbeit(int NGID)
{
    TADOTable& gruppen = dmNoten->ADONotengruppen;
    // The test table is opened only when a stored test is to be read from it.
    if (NGID > 0 && !gruppen.Active())
        gruppen.Open();
    if (NGID > 0) {
        if (arbeit_->LoadByID(gruppen, NGID)) {
            loading_ = true;
            cbTypNeu->setCurrentIndex(cbTypNeu->findData(arbeit_->TypID));
            // An existing test keeps its grade type: the combo is shown but locked.
            cbTypNeu->setEnabled(false);
            dtNeu->setDate(DateTimeToQDate(arbeit_->Datum));
            cbBezNeu->setEditText(arbeit_->Bezeichnung);
            edAnmerkung->setText(arbeit_->Anmerkung);
            seHJ->SetValue(arbeit_->JSubID);
            edGewicht->setText(FormatNote2(arbeit_->Gewicht));
            loading_ = false;
        }
    }
    const bool neu = NGID < 1;
    btnOK->setText(neu ? "Anlegen" : "Speichern");
    SetCaption(neu ? "QM: Neue Arbeit" : "QM: Arbeit editieren");
}

void TFrmNeueArbeit::FormCloseQuery(bool& canClose)
{
    if (ModalResult() != mrOk)
        return;
    if (cbTypNeu->currentIndex() < 0) {
        MessageDlg(kFehlt, mtError, {mbOK});
        canClose = false;
        return;
    }
    const bool neu = arbeit_->NGID < 1;
    try {
        QString gewicht = edGewicht->text().trimmed();
        // A weight typed as 1.5 is read the same as 1,5.
        gewicht.replace('.', ',');
        const double wert = StrToFloat(gewicht);
        // Deliberately: a negative weight would take the averages off the scale.
        if (wert < 0)
            throw EConvertError(kGewichtUngueltig);
        arbeit_->Gewicht = wert;
        arbeit_->Datum = QDateToDateTime(dtNeu->date());
        arbeit_->Bezeichnung = cbBezNeu->currentText();
        arbeit_->Anmerkung = edAnmerkung->text();
        // Without item data, the test gets TypKeiner.
        arbeit_->TypID = cbTypNeu->currentData().isValid() ? cbTypNeu->currentData().toInt() : TypKeiner;
        // A failed save is thrown so it takes the same message path and keeps the dialog open.
        if (!arbeit_->Save(&dmNoten->ADONotengruppen))
            throw Exception("Die Arbeit wurde nicht gespeichert.");
    } catch (const std::exception& e) {
        MessageDlg(kFehlt + " " + ExceptionMessage(e), mtError, {mbOK});
        canClose = false;
        return;
    }
    // The table is closed and opened again only after a new test, so the reopened table contains
    // the row just created.
    if (neu) {
        dmNoten->ADONotengruppen.Close();
        dmNoten->ADONotengruppen.Open();
    }
}
