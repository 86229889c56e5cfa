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
// Whether a maximum lies within what a test can have; the message when not.
bool MaxPunkteImBereich(int maxPunkte);
QString MaxPunkteAusserhalb(const QString& typed);
