#pragma once
// The window shown while the program starts: picture and version.

#include "platform/Forms.h"

class QLabel;

class TFrmSplash : public TForm {
public:
    TFrmSplash();
    QLabel* Image1;
    QLabel* lbVersion;
    QLabel* lbRelease;
};
