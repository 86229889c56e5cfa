#include "calendar/uSTPL.h"

#include "core/uSettings.h"

TFrmSTPL* FrmSTPL = nullptr;

TFrmSTPL::TFrmSTPL()
{
    FrmSTPL = this;
    setObjectName("FrmSTPL");
}

void InitSTPLUnit() { ForceDirectories(ProgPath + "UPlanung"); }
