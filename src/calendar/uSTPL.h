#pragma once
// The weekly timetable window.

#include "platform/Forms.h"

class TFrmSTPL : public TForm {
public:
    TFrmSTPL();
};

extern TFrmSTPL* FrmSTPL;
// The timetable unit's start routine: the lesson-planning folder beside the program.
void InitSTPLUnit();
