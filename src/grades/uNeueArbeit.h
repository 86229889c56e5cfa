#pragma once
// The dialog of a test of the current class-or-group and subject: date,
// grade type, title, remark, weight and year part. A new test is stored on
// "Anlegen", an existing one on "Speichern".

#include "platform/Forms.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TButton;
class TNotengruppe;
class TSpinEdit;

class TFrmNeueArbeit : public TForm {
public:
    TFrmNeueArbeit();
    ~TFrmNeueArbeit() override;

    void LoadArbeit(int NGID);
    int GetNGID() const;
    TNotengruppe& Arbeit() { return *arbeit_; }

    QLabel* lbKlasseGruppe;
    QLabel* lbFach;
    QLabel* lbJahr;
    QDateEdit* dtNeu;
    QComboBox* cbTypNeu;
    QComboBox* cbBezNeu;
    QLineEdit* edAnmerkung;
    QLineEdit* edGewicht;
    TSpinEdit* seHJ;
    TButton* btnOK;
    TButton* btnCancel;

private:
    void dtNeuChange();
    void seHJChange();
    void FormCloseQuery(bool& canClose);
    std::unique_ptr<TNotengruppe> arbeit_;
    bool loading_ = false;
};
