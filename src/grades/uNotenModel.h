#pragma once
// What the grade page and the correction aid show, as plain values: the
// rows, columns and cells of their grids and the grade-type blocks. Printed
// documents read this picture, never the pages' controls, so they can be
// drawn without a page on screen and the pages may change their controls.

#include <QString>
#include <vector>

class TFraKorrektur;
class TFraNoten;

// One cell as a grid shows it; a grade in the cell adds what the grade
// knows beyond its text.
struct TModelZelle {
    QString Text;
    bool IstNote = false;
    bool Leer = true;  // an empty grade, or none
    int JSubID = 0;    // the year part of the grade's test
};

// The cells of one grid, row by row, and the width of each column in the
// page's pixels (0: hidden).
class TModelGitter {
public:
    TModelGitter() = default;
    TModelGitter(int cols, int rows, int width = 0);

    int ColCount() const { return static_cast<int>(breiten_.size()); }
    int RowCount() const { return static_cast<int>(zeilen_.size()); }
    int FixedCols = 0;
    int Breite(int col) const;
    void SetBreite(int col, int width);
    // The widths of the columns shown, added up.
    int TotalWidth() const;
    // An empty cell outside the grid.
    const TModelZelle& Zelle(int col, int row) const;
    TModelZelle& Zelle(int col, int row);
    const QString& Text(int col, int row) const { return Zelle(col, row).Text; }
    void SetText(int col, int row, const QString& text) { Zelle(col, row).Text = text; }

private:
    std::vector<int> breiten_;
    std::vector<std::vector<TModelZelle>> zeilen_;  // [row][col]
};

// A grade-type block: its averages and freely entered grades (Matrix, row r
// for the student of row r + 1 of the student grid) and its named columns
// (Spalten, row 0 their heads, rows 1.. the students).
struct TNotenBlock {
    QString TypCaption;
    QString GewichtText;
    bool Aktiv = true;
    TModelGitter Matrix;
    TModelGitter Spalten;  // as many columns as the block has named ones
    std::vector<QString> SpaltenTitel;
    std::vector<double> SpaltenGewicht;
    int ColumnCount() const { return static_cast<int>(SpaltenTitel.size()); }
    // Both grids' shown columns; 0 when the block is switched off.
    int TotalWidth() const;
};

// The grade page: the student grid (row 0 the heads, rows 1.. the students;
// none for a class without students) and the blocks in their order, the
// first block at index 0.
struct TNotenModel {
    QString KlasseKurz;
    QString FachName;
    TModelGitter Schueler;
    std::vector<TNotenBlock> Bloecke;
    // Blocks are counted from 1, as the page counts them.
    const TNotenBlock& Block(int n) const { return Bloecke.at(static_cast<size_t>(n - 1)); }
    int BlockCount() const { return static_cast<int>(Bloecke.size()); }
};

// The correction aid: the test's grid (row 0 the heads, rows 1.. the
// students), its statistics and task means (row 0 the heads, row 1 the
// values), and the test chosen.
struct TKorrekturModel {
    QString KlasseKurz;
    QString FachName;
    TModelGitter Matrix;
    TModelGitter XStat;
    TModelGitter XTeil;
    bool HatArbeit = false;
    QString ArbeitTitel;
    std::vector<int> AufgabenPunkte;  // task 1 first; -1 where none is set
};

// What the pages show now.
TNotenModel NotenModelOf(const TFraNoten& page);
TKorrekturModel KorrekturModelOf(TFraKorrektur& page);
