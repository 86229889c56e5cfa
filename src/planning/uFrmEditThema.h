#pragma once
// The editor of a topic: the current row of the data module's topic list.

#include "platform/Forms.h"

class TDBEdit;
class TDBMemo;
class TDBLookupComboBox;

class TFrmEditThema : public TForm {
public:
    TFrmEditThema();
    TDBEdit* edThID;
    TDBEdit* edTitel;
    TDBMemo* edAbstract;
    TDBEdit* edStufe;
    TDBLookupComboBox* cbFach;

    void FormCloseQuery(bool& canClose);
    void FormClose();
};
