/*
 * Builds the printer set-up dialog as a form with a printer combo box above OK and Cancel, and the
 * print dialog as the same form with a copies row added to the shared form_ layout. Each Execute
 * refills the list and writes back printer and copies only on OK.
 */
#include "platform/PrintDlg.h"

#include "platform/ComCtrls.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

TPrinterSetupDialog::TPrinterSetupDialog()
{
    setObjectName(QStringLiteral("dlgPSetup"));
    SetCaption(QStringLiteral("Druckereinrichtung"));
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    form_ = new QFormLayout;
    cbPrinter = new QComboBox(Client());
    cbPrinter->setObjectName(QStringLiteral("cbPrinter"));
    cbPrinter->setMinimumWidth(260);
    form_->addRow(QStringLiteral("Name:"), cbPrinter);
    layout->addLayout(form_);
    btnOK = MakeOkButton(Client());
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));
}

bool TPrinterSetupDialog::Execute()
{
    cbPrinter->clear();
    cbPrinter->addItems(Printer()->Printers());
    // PrinterIndex gives -1 for an unreachable printer, which leaves nothing selected; OK then
    // still returns false.
    cbPrinter->setCurrentIndex(Printer()->PrinterIndex());
    if (ShowModal() != mrOk || cbPrinter->currentIndex() < 0)
        return false;
    Printer()->SetPrinterIndex(cbPrinter->currentIndex());
    return true;
}

TPrintDialog::TPrintDialog()
{
    setObjectName(QStringLiteral("dlgPrint"));
    SetCaption(QStringLiteral("Drucken"));
    edCopies = new TSpinEdit(Client(), QStringLiteral("edCopies"));
    edCopies->SetMinValue(1);
    edCopies->SetMaxValue(999);
    form_->addRow(QStringLiteral("Kopien:"), edCopies);
}

bool TPrintDialog::Execute()
{
    // Stored back only after OK, so Cancel keeps Copies.
    edCopies->SetValue(Copies);
    if (!TPrinterSetupDialog::Execute())
        return false;
    Copies = edCopies->Value();
    return true;
}
