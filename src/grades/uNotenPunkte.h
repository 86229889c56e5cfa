#pragma once
// The table of points and grades of a linear key.

#include "platform/Forms.h"

#include <QString>

class TButton;
class TKeyParam;
class TStringGrid;

class TfrmNotenPunkte : public TForm {
public:
    TfrmNotenPunkte();
    TStringGrid* sgNoten;
    TButton* btnClose;
};

// Every whole point total from 0 to the key's maximum with its grade, in
// column and the next, from firstRow on; false for a key that is not linear
// or whose maximum lies outside 0 to MaxPunkteGrenze.
bool FillNotenPunkteGrid(const TKeyParam& key, TStringGrid& grid, int column, int firstRow);
// Shows the table of a linear key; says why for any other key.
void ShowNotenPunkte(const TKeyParam& key);
// Whether points lie within what a test can have (0 to MaxPunkteGrenze); the
// message for maximum points that do not.
bool PunkteImBereich(int punkte);
QString MaxPunkteAusserhalb(const QString& typed);
