#pragma once
// The logged-in person's own data: names and title.

#include "platform/Forms.h"

class QLineEdit;
class TButton;

class TFrmPersData : public TForm {
public:
    TFrmPersData();
    ~TFrmPersData() override;
    QLineEdit* dbedFamname;
    QLineEdit* dbedVorname;
    QLineEdit* dbedTitel;
    TButton* btnClose;
};

extern TFormOnDemand<TFrmPersData> FrmPersData;
