#pragma once
// The user administration: users, passwords and rights per class and subject.

#include "platform/Forms.h"
#include "platform/db/ADODB.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TButton;
class TDBCheckBox;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDBNavigator;
class TDBText;
class TPageControl;
class TTabSheet;

class TfrmUser : public TForm {
public:
    TfrmUser();
    ~TfrmUser() override;

    // The window's own tables: the users, and the rights of the current user.
    TADOTable ADOUser;
    TADOTable ADOURechte;
    // Lookups: every class and group, the current year's classes (offered as
    // the class teacher's class), the subjects.
    TADOTable ADOUKlassen;
    TADOTable ADOUKV;
    TADOTable ADOUFaecher;
    TDataSource dsUser, dsURechte, dsUKV;

    TDBGrid* dgUser;
    TDBNavigator* dbnUser;
    TButton* btnClose;
    TPageControl* PCUser;
    TTabSheet* tsUser;
    TTabSheet* tsRights;
    TDBEdit* dbedUsername;
    TDBEdit* dbedPasswort;
    QLineEdit* edPwd2;
    TDBEdit* dbedVorname;
    TDBEdit* dbedFamname;
    TDBCheckBox* dbcbIsAdmin;
    TDBText* dbtUsername;
    TDBText* dbtGesname;
    TDBLookupComboBox* dblcKlasse;
    TButton* btnDelKV;
    TDBGrid* dgRights;
    QComboBox* cbUKlGr;
    QComboBox* cbUFach;
    QCheckBox* cbLesen;
    QCheckBox* cbSchreiben;

    void FormShow();
    void FormHide();
    void FormCloseQuery(bool& canClose);
    // The two rights boxes from the stored row of the chosen class and subject.
    void KlasseFachChange();
    void cbUKlGrFachChange();
    void dsURechteDataChange();
    void RechteClick(QCheckBox* sender);
    void WMRechteSync(TMessage& msg);
    void btnDelKVClick();

private:
    void buildUserTab();
    void buildRightsTab();
    void wireTables();
    void dsUserDataChange();
    void ADOUserBeforePost();
    int chosenKID() const;
    int chosenFID() const;
    int userPrID() const;
    bool Syncing = false;
    // The user name of the row as stored when its edit began.
    QString storedUsername_;
};

extern TFormOnDemand<TfrmUser> frmUser;
