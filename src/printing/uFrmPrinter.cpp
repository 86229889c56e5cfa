#include "printing/uFrmPrinter.h"

#include "core/uDmMain.h"
#include "platform/StdCtrls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFrmPrinter* FrmPrinter = nullptr;

namespace {
QComboBox* comboRow(QWidget* page, QFormLayout* form, const char* label, const char* name)
{
    auto* c = new QComboBox(page);
    c->setObjectName(name);
    form->addRow(QString::fromUtf8(label), c);
    return c;
}
}  // namespace

TFrmPrinter::TFrmPrinter()
{
    FrmPrinter = this;
    setObjectName("FrmPrinter");
    SetCaption("Quilmar Druck");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    pcPrint = new TPageControl(Client(), "pcPrint");
    tsTermine = new TTabSheet(pcPrint, "tsTermine", "Termine");
    tsUPL = new TTabSheet(pcPrint, "tsUPL", "Unterrichtsplanung");
    tsSchueler = new TTabSheet(pcPrint, "tsSchueler", "Schülerlisten");
    tsNoten = new TTabSheet(pcPrint, "tsNoten", "Noten");
    tsEinstellungen = new TTabSheet(pcPrint, "tsEinstellungen", "Einstellungen");
    layout->addWidget(pcPrint);
    auto* schueler = new QFormLayout(tsSchueler);
    cbKlGrSList = comboRow(tsSchueler, schueler, "Klasse/Gruppe:", "cbKlGrSList");
    auto* noten = new QFormLayout(tsNoten);
    cbKlGrNList = comboRow(tsNoten, noten, "Klasse/Gruppe:", "cbKlGrNList");
    cbFachNList = comboRow(tsNoten, noten, "Fach:", "cbFachNList");
    cbSchueler = comboRow(tsNoten, noten, "Schüler/in:", "cbSchueler");
    auto* buttons = new QHBoxLayout;
    btnCancel = new TButton(Client(), "btnCancel", "Schließen");
    btnCancel->ModalResult = mrCancel;
    btnCancel->SetCancel(true);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    OnMessage(WM_SELECTIONCHANGED, [this](TMessage& m) { WMSelectionChanged(m); });
    resize(520, 380);
}

void TFrmPrinter::WMSelectionChanged(TMessage&)
{
    if (dmMain && dmMain->ADOConn.Connected())
        dmMain->FillSchuelerCombo(cbSchueler);
}
