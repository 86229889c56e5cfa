#pragma once
// The print centre: one dialog with a page per kind of printed document.

#include "platform/ComCtrls.h"
#include "platform/Forms.h"

class QComboBox;
class TButton;

class TFrmPrinter : public TForm {
public:
    TFrmPrinter();
    TPageControl* pcPrint;
    TTabSheet* tsTermine;
    TTabSheet* tsUPL;
    TTabSheet* tsSchueler;
    TTabSheet* tsNoten;
    TTabSheet* tsEinstellungen;
    QComboBox* cbKlGrSList;
    QComboBox* cbKlGrNList;
    QComboBox* cbFachNList;
    QComboBox* cbSchueler;
    TButton* btnCancel;
    void WMSelectionChanged(TMessage& msg);
};

extern TFrmPrinter* FrmPrinter;
