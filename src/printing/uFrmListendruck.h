#pragma once
// The report form of printed check lists.

#include "platform/Forms.h"

class TFrmListendruck : public TForm {
public:
    TFrmListendruck();
};

extern TFrmListendruck* FrmListendruck;
