#pragma once
// The printer set-up dialog: chooses the current printer of the printer list;
// and the print dialog: the printer and the number of copies of one job.

#include "platform/Forms.h"

class QComboBox;
class QFormLayout;
class TButton;
class TSpinEdit;

class TPrinterSetupDialog : public TForm {
public:
    TPrinterSetupDialog();
    QComboBox* cbPrinter;
    TButton* btnOK;
    TButton* btnCancel;
    // Shows the printers with the current one chosen; OK makes the chosen
    // one current. Answers whether OK was clicked.
    bool Execute();

protected:
    QFormLayout* form_;
};

class TPrintDialog : public TPrinterSetupDialog {
public:
    TPrintDialog();
    TSpinEdit* edCopies;
    int Copies = 1;
    // As the set-up dialog, and OK takes the copies typed into Copies.
    bool Execute();
};
