#pragma once
// The report form of printed grading keys.

#include "platform/Forms.h"

class TFrmSchlDruck : public TForm {
public:
    TFrmSchlDruck();
};

extern TFrmSchlDruck* FrmSchlDruck;
