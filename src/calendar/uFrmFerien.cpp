#include "calendar/uFrmFerien.h"

TFrmFerien* FrmFerien = nullptr;

TFrmFerien::TFrmFerien()
{
    FrmFerien = this;
    setObjectName("FrmFerien");
}
