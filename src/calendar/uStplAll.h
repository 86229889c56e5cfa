#pragma once
// The timetable overview of all classes.

#include "platform/Forms.h"

class TFrmStplAll : public TForm {
public:
    TFrmStplAll();
};

extern TFrmStplAll* FrmStplAll;
