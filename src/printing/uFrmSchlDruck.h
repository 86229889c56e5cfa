#pragma once
// The report form of printed grading keys: the key's name, the lines that
// describe it and its table in three columns. Never shown; the key editor
// fills and previews it.

#include "platform/Forms.h"
#include "platform/QuickRep.h"

struct TSkalaDruck;

class TFrmSchlDruck : public TForm {
public:
    TFrmSchlDruck();
    ~TFrmSchlDruck() override;

    // Fills the report with the key and previews or prints it.
    void PrintSchluessel(const TSkalaDruck& key, bool Preview);

    TQuickRep qrSchlDruck{"qrSchlDruck"};
    TQRLabel* qrlbTitel;
    TQRMemo* qrmDetails;
    TQRMemo* Spalte1;
    TQRMemo* Spalte2;
    TQRMemo* Spalte3;
};

extern TFormOnDemand<TFrmSchlDruck> FrmSchlDruck;
