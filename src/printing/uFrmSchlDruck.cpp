#include "printing/uFrmSchlDruck.h"

TFrmSchlDruck* FrmSchlDruck = nullptr;

TFrmSchlDruck::TFrmSchlDruck()
{
    FrmSchlDruck = this;
    setObjectName("FrmSchlDruck");
}
