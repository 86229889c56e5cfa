#pragma once
// The appointment data module.

#include "platform/Forms.h"

class TdmQuilmar : public TDataModule {
public:
    TdmQuilmar();
};

extern TdmQuilmar* dmQuilmar;
