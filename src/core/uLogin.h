#pragma once
// The login dialog and the login that ends every start-up.

#include "platform/Forms.h"

class QLineEdit;
class TButton;

class TFrmLogin : public TForm {
public:
    TFrmLogin();
    QLineEdit* edUsername;
    QLineEdit* edPasswort;
    TButton* btnOK;
    TButton* btnCancel;
};

// Logs a user in against the table Personen; false when cancelled or when
// there is no user "Admin".
bool Login();
