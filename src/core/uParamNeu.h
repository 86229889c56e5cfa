#pragma once
// The editor of one row of a lookup list in the table Params.

#include "platform/Forms.h"

class QLineEdit;
class QPlainTextEdit;
class TButton;

class TFrmParamNeu : public TForm {
public:
    TFrmParamNeu();
    QLineEdit* edBezeichnung;
    QPlainTextEdit* edAnmerkung;
    TButton* btnColor;
    TButton* btnOK;
    TButton* btnCancel;
    int PID = -1;
    int Color = 0;
    bool ColorOffered = false;
};

// Creates (PID -1) or edits (PID > 0) a row of the list kind PTyp; answers
// the highest PID of the kind afterwards (the new row's after an insert).
int EditParam(int PTyp, int PID);
