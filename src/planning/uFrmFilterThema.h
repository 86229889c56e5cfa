#pragma once
// The filter of the topic list: a subject, a level, or both.

#include "platform/Forms.h"

class QComboBox;
class TSpinEdit;

class TFrmFilterThema : public TForm {
public:
    TFrmFilterThema();
    QComboBox* cbFach;  // "(alle)", then the subjects with their PID as object
    TSpinEdit* seStufe;
};
