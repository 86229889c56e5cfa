#pragma once
// The maximum points of each task of a test ("Punkte zuordnen").

#include "platform/Forms.h"

class TButton;
class TStringGrid;

class TFrmPunkte : public TForm {
public:
    TFrmPunkte();

    // n task rows, numbered 1..n.
    void SetCount(int n);
    // The points typed in task row i; 0 for an empty row or one beyond the grid.
    int GetPunkte(int i) const;
    // Ignored beyond the grid.
    void SetPunkte(int i, int punkte);

    TStringGrid* gridPunkte;
    TButton* btnOK;
    TButton* btnCancel;

private:
    void FormCloseQuery(bool& canClose);
};
