#include "platform/PrintDlg.h"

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
    auto* form = new QFormLayout;
    cbPrinter = new QComboBox(Client());
    cbPrinter->setObjectName(QStringLiteral("cbPrinter"));
    cbPrinter->setMinimumWidth(260);
    form->addRow(QStringLiteral("Name:"), cbPrinter);
    layout->addLayout(form);
    btnOK = MakeOkButton(Client());
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));
}

bool TPrinterSetupDialog::Execute()
{
    cbPrinter->clear();
    cbPrinter->addItems(Printer()->Printers());
    cbPrinter->setCurrentIndex(Printer()->PrinterIndex());
    if (ShowModal() != mrOk || cbPrinter->currentIndex() < 0)
        return false;
    Printer()->SetPrinterIndex(cbPrinter->currentIndex());
    return true;
}
