#pragma once
// The editor of a lesson unit.

#include "platform/Forms.h"

class TFrmEditDoc : public TForm {
public:
    TFrmEditDoc();
};

extern TFrmEditDoc* FrmEditDoc;
