#include "calendar/uStplAll.h"

TFrmStplAll* FrmStplAll = nullptr;

TFrmStplAll::TFrmStplAll()
{
    FrmStplAll = this;
    setObjectName("FrmStplAll");
}
