#include "calendar/uDmQuilmar.h"

TdmQuilmar* dmQuilmar = nullptr;

TdmQuilmar::TdmQuilmar()
{
    dmQuilmar = this;
    setObjectName("dmQuilmar");
}
