#pragma once
// The dialog that creates a new class list: its kind, the class or group
// whose members it lists, and a remark.

#include "platform/Forms.h"

class QComboBox;
class QPlainTextEdit;
class TButton;
class TRadioGroup;

class TFrmNeueListe : public TForm {
public:
    TFrmNeueListe();
    QComboBox* cbKlGr;
    TRadioGroup* rgTyp;
    QPlainTextEdit* edAnm;
    TButton* btnOK;
    TButton* btnCancel;
    // The list stored by the dialog; 0 until stored.
    int Kennung = 0;

    void FormCloseQuery(bool& canClose);
};
