#pragma once
// The editor of one year part of the current school year: its dates and its
// weight, written into the current row of the year-part table.

#include "platform/Forms.h"

class QLabel;
class TButton;
class TDateButton;
class TDBEdit;
class TDBText;

class TFrmEditHJ : public TForm {
public:
    TFrmEditHJ();
    TDBText* dbtJSub;
    QLabel* lbJahr;
    TDBEdit* dbedVon;
    TDateButton* btnVon;
    TDBEdit* dbedBis;
    TDateButton* btnBis;
    TDBEdit* dbedGewicht;
    TButton* btnClose;
    TButton* btnCancel;

    void FormShow();
    void FormCloseQuery(bool& canClose);
};
