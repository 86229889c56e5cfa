#pragma once
// The printer set-up dialog: chooses the current printer of the printer list.

#include "platform/Forms.h"

class QComboBox;
class TButton;

class TPrinterSetupDialog : public TForm {
public:
    TPrinterSetupDialog();
    QComboBox* cbPrinter;
    TButton* btnOK;
    TButton* btnCancel;
    // Shows the printers with the current one chosen; OK makes the chosen
    // one current. Answers whether OK was clicked.
    bool Execute();
};
