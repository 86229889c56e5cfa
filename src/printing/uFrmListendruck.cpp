#include "printing/uFrmListendruck.h"

TFrmListendruck* FrmListendruck = nullptr;

TFrmListendruck::TFrmListendruck()
{
    FrmListendruck = this;
    setObjectName("FrmListendruck");
    SetCaption("Listendruck");
}
