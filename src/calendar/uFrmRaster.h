#pragma once
// The lesson time grid: one row per lesson unit of the school day.

#include "calendar/uDmQuilmar.h"
#include "platform/Forms.h"

class TAction;
class TButton;
class TStringGrid;

// Columns of the grid.
enum TRasterSpalte { rsNr = 0, rsBezeichnung = 1, rsVon = 2, rsBis = 3 };

class TFrmRaster : public TForm {
public:
    TFrmRaster();
    TStringGrid* sgRaster;
    TAction* acAdd;
    TAction* acDelete;
    TAction* acEdit;
    TButton* btnAdd;
    TButton* btnDelete;
    TButton* btnEdit;
    TButton* btnOK;
    TButton* btnCancel;

    void FormShow();
    void acAddExecute();
    void acDeleteExecute();
    void acEditExecute();
    void btnOKClick();

private:
    bool dataRowSelected() const;
    void setRowCount(int count);
    std::vector<TRasterEintrag> gelesen_;  // the grid as stored when shown
};
