#pragma once
// The dialog of a grade type's row in KlassInfo: weight, flags and title of
// a block or of an assigned column.

#include "platform/Forms.h"
#include "platform/db/ADODB.h"

class TButton;
class TDBEdit;
class TDBText;

class TFrmEditKlassInfo : public TForm {
public:
    TFrmEditKlassInfo();
    // Edits the row KIID, or the row its caller has just appended; else
    // appends one for the class, subject and type.
    void Prepare(int KIID, int KID, int FID, int TypID);

    TDBText* lbKIID;
    TDBText* lbKlasse;
    TDBText* lbFach;
    TDBText* lbTyp;
    TDBEdit* edGewicht;
    TDBEdit* edFlags;
    TDBEdit* edBezeichnung;
    TButton* btnOK;
    TButton* btnCancel;

private:
    void FormCloseQuery(bool& canClose);
    TDataSource dsKlassInfo;
};

// Runs the dialog on the row KIID (a new row for the class, subject and type
// when there is none); true when confirmed, KIID then the edited row's id.
bool EditKlassInfo(int& KIID, int KID, int FID, int TypID);
