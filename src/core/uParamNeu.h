#pragma once
// The editor of one row of a lookup list in the table Params.

#include "platform/Forms.h"

class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TButton;

class TFrmParamNeu : public TForm {
public:
    TFrmParamNeu();
    QLineEdit* edBezeichnung;
    QPlainTextEdit* edAnmerkung;
    TButton* btnColor;
    TButton* btnOK;
    TButton* btnCancel;
    // The painted rectangle of the chosen colour, beside the name.
    QWidget* shColor;
    int PID = -1;
    int Color = 0;
    bool ColorOffered = false;

    // Offers the colour button and its rectangle, or hides both.
    void SetColorOffered(bool offered);
    void btnColorClick();
};

// The longest name a lookup row takes.
inline constexpr int ParamNameMax = 20;

// Creates (PID -1) or edits (PID > 0) a row of the list kind PTyp; answers
// the highest PID of the kind afterwards (the new row's after an insert), or
// -1 when the user cancelled. Raises ERowChanged, and writes nothing, when
// another user changed a column the user changed too, or deleted the row.
int EditParam(int PTyp, int PID);
