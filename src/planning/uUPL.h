#pragma once
// The lesson-planning window.

#include "platform/Forms.h"

class QComboBox;

class TfrmUPL : public TForm {
public:
    TfrmUPL();
    QComboBox* cbKlGrUPL;
    QComboBox* cbFachUPL;
};

extern TfrmUPL* frmUPL;
