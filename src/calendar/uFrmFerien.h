#pragma once
// The holiday editor.

#include "platform/Forms.h"

class TFrmFerien : public TForm {
public:
    TFrmFerien();
};

extern TFrmFerien* FrmFerien;
