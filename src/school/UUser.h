#pragma once
// The user administration: users, passwords and rights per class and subject.

#include "platform/Forms.h"

class TfrmUser : public TForm {
public:
    TfrmUser();
};

extern TfrmUser* frmUser;
