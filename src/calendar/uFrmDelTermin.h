#pragma once
// The question which occurrences of a series a delete takes.

#include "platform/Forms.h"

class QLabel;
class TButton;

class TFrmDelTermin : public TForm {
public:
    TFrmDelTermin();
    QLabel* lbInfo;
    TButton* btnSelected;  // this occurrence: mrOk
    TButton* bntAll;       // the whole series: mrAll
    TButton* btnCancel;

    // The box text, and the occurrence's date (0: none).
    void SetInfo(const QString& text, TDateTime date);
};
