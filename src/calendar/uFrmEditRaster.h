#pragma once
// The dialog of one lesson unit of the time grid: its name and its times.

#include "platform/Forms.h"

class QLineEdit;
class TButton;

class TFrmEditRaster : public TForm {
public:
    TFrmEditRaster();
    QLineEdit* edBEzeichnung;
    QLineEdit* edDT1;
    QLineEdit* edDT2;
    TButton* btnOK;
    TButton* btnCancel;

    QString GetBezeichnung() const;
    // The typed times; raise EConvertError for a time that is none.
    TDateTime GetDT1() const;
    TDateTime GetDT2() const;
    void SetBezeichnung(const QString& name);
    void SetDT1(TDateTime time);
    void SetDT2(TDateTime time);

    void FormCloseQuery(bool& canClose);
};
