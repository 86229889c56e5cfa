#pragma once
// The holidays: holiday periods and single holidays, rows of Params that
// mark days in the calendar and keep split lessons off them.

#include "platform/Forms.h"
#include "platform/db/ADODB.h"

class TButton;
class TDBEdit;
class TDBGrid;
class TDBMemo;
class TDBNavigator;
class TDBRadioGroup;

class TFrmFerien : public TForm {
public:
    TFrmFerien();
    TADOTable ADOParams;
    TDataSource dsParams;
    TDBGrid* DBGrid1;
    TDBNavigator* DBNavigator1;
    TDBEdit* edBezeichnung;
    TDBEdit* edDT1;
    TDBEdit* edDT2;
    TDBMemo* edAnmerkung;
    TDBRadioGroup* rgTyp;
    TButton* btnClose;
    TButton* btnClose2;

    void FormShow();
    void FormHide();
    void FormCloseQuery(bool& canClose);
    void ADOParamsNewRecord();
    void ADOParamsBeforePost();
};

extern TFormOnDemand<TFrmFerien> FrmFerien;
