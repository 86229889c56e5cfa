#pragma once
// Changing the logged-in person's password.

#include "platform/Forms.h"

class QLabel;
class QLineEdit;
class TButton;

class TFrmPasswort : public TForm {
public:
    TFrmPasswort();
    QLabel* lbUser;
    QLineEdit* edAlt;
    QLineEdit* edNeu1;
    QLineEdit* edNeu2;
    TButton* btnOK;
    TButton* btnCancel;
    TButton* btnRename;
    // Set by any edit of the three password fields.
    bool Changed = false;

private:
    // The user line shows the person as stored, also after a rename.
    void showUser();
};
void ChangePasswort();
