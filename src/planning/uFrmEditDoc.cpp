#include "planning/uFrmEditDoc.h"

TFrmEditDoc* FrmEditDoc = nullptr;

TFrmEditDoc::TFrmEditDoc()
{
    FrmEditDoc = this;
    setObjectName("FrmEditDoc");
}
