/*
 * Copies what the grade page and the correction aid show into plain value grids. A TModelGitter
 * keeps one width per column and a row-major cell table, and out-of-range access yields an empty
 * cell. gitterOf copies a grid's texts, widths and fixed columns, plus the grade details of each
 * cell when the grid is a TMatrix. NotenModelOf builds the student grid and one block per
 * grade-type matrix after the page's first one, and KorrekturModelOf builds the test grid, its
 * statistics and the chosen test's task points.
 */
#include "grades/uNotenModel.h"

#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "grades/uFraKorrektur.h"
#include "grades/uFraNoten.h"
#include "grades/uNotenMatrix.h"
#include "grades/uObjects.h"

#include <algorithm>

// Negative counts and widths are clamped to 0, and every row gets cols cells, so each column has
// both a width and a cell in each row.
TModelGitter::TModelGitter(int cols, int rows, int width)
    : breiten_(static_cast<size_t>(std::max(0, cols)), std::max(0, width)),
      zeilen_(static_cast<size_t>(std::max(0, rows)), std::vector<TModelZelle>(static_cast<size_t>(std::max(0, cols))))
{
}

// A column outside the grid reads as width 0, the same as a hidden column.
int TModelGitter::Breite(int col) const { return col >= 0 && col < ColCount() ? breiten_[size_t(col)] : 0; }

void TModelGitter::SetBreite(int col, int width)
{
    if (col >= 0 && col < ColCount())
        breiten_[size_t(col)] = std::max(0, width);
}

int TModelGitter::TotalWidth() const
{
    int total = 0;
    for (int w : breiten_)
        total += w;
    return total;
}

const TModelZelle& TModelGitter::Zelle(int col, int row) const
{
    static const TModelZelle none;
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
        return none;
    return zeilen_[size_t(row)][size_t(col)];
}

TModelZelle& TModelGitter::Zelle(int col, int row)
{
    // Writes outside the grid land in this one shared cell, and it is reset on each call so an
    // earlier stray write never shows through; SetText out of range therefore changes no real
    // cell.
    static TModelZelle scratch;
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) {
        scratch = {};
        return scratch;
    }
    return zeilen_[size_t(row)][size_t(col)];
}

// A switched-off block takes no width in print.
int TNotenBlock::TotalWidth() const { return Aktiv ? Matrix.TotalWidth() + Spalten.TotalWidth() : 0; }

namespace {

// Rows from first on of the grid, cols columns of it.
TModelGitter gitterOf(const TStringGrid& grid, int first, int rows, int cols)
{
    TModelGitter g(cols, rows);
    // Capped at cols so a copy with fewer columns never claims more fixed columns than it has.
    g.FixedCols = std::min(grid.FixedCols(), cols);
    // Only a TMatrix carries cell objects; other grids give texts only.
    const auto* matrix = dynamic_cast<const TMatrix*>(&grid);
    for (int c = 0; c < cols; ++c)
        g.SetBreite(c, grid.ColWidths(c));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            TModelZelle& z = g.Zelle(c, r);
            z.Text = grid.Cells(c, first + r);
            // Cells without a TNote keep IstNote false and Leer true.
            auto* note = matrix ? dynamic_cast<TNote*>(matrix->GetCellObject(c, first + r)) : nullptr;
            if (note) {
                z.IstNote = true;
                z.Leer = note->IsEmpty();
                z.JSubID = note->GetNotengruppe().JSubID;
            }
        }
    return g;
}

}  // namespace

TNotenModel NotenModelOf(const TFraNoten& page)
{
    TNotenModel m;
    m.KlasseKurz = dmMain->GetAktKlGrKurz();
    m.FachName = dmMain->GetAktFachName();
    // Deliberately: a class and subject the user may not read shows no
    // student and no block; the page keeps the cells of the class it showed
    // before, only hidden.
    const bool lesen = dmMain->CanRead();
    const int students = lesen ? std::max(0, page.SchuelerCount) : 0;
    const TMatrix& sg = *page.sgNoten;
    // The head row plus one row per student, capped at the grid's rows; e.g. 25 students in a
    // 30-row grid copy 26 rows.
    m.Schueler = gitterOf(sg, 0, std::min(students + 1, sg.RowCount()), sg.ColCount());
    for (size_t i = 1; lesen && i < page.NotenMatrizen.size(); ++i) {
        const TNotenMatrix& b = *page.NotenMatrizen[i];
        TNotenBlock block;
        block.TypCaption = b.GetTypCaption();
        block.GewichtText = b.GetGewichtText();
        block.Aktiv = b.IsActive();
        // Matrix has no head row: row r belongs to the student of student-grid row r + 1.
        block.Matrix = gitterOf(*b.Matrix, 0, students, b.Matrix->ColCount());
        const int cols = b.ColumnCount();
        // Only the block's named columns, with their head row above the students.
        block.Spalten = gitterOf(*b.Spalten, 0, students + 1, cols);
        for (int c = 0; c < cols; ++c) {
            block.SpaltenTitel.push_back(b.GetColumnBezeichnung(c));
            block.SpaltenGewicht.push_back(b.GetColumnGewicht(c));
        }
        m.Bloecke.push_back(std::move(block));
    }
    return m;
}

TKorrekturModel KorrekturModelOf(TFraKorrektur& page)
{
    TKorrekturModel m;
    m.KlasseKurz = dmMain->GetAktKlGrKurz();
    m.FachName = dmMain->GetAktFachName();
    const TMatrix& sg = *page.sgMatrix;
    // Rows without a student stand for an empty class; no student and no
    // test for a class the user may not read.
    const bool lesen = dmMain->CanRead();
    int rows = 1;
    // Counts the head row plus the consecutive rows whose kmNr object is nonzero; e.g. objects 7,
    // 9, 0 in rows 1 to 3 give rows = 3.
    while (lesen && rows < sg.RowCount() && sg.IntObject(TFraKorrektur::kmNr, rows) != 0)
        ++rows;
    m.Matrix = gitterOf(sg, 0, rows, sg.ColCount());
    // Deliberately: an absent student without points has no sum on paper;
    // his row printed "0,00" as if he had scored nothing.
    for (int r = 1; r < rows; ++r) {
        bool leer = m.Matrix.Text(TFraKorrektur::kmNote, r).trimmed().isEmpty();
        // A row counts as empty only if the grade and every column from the first task on are
        // blank.
        for (int c = TFraKorrektur::kmAufgabe1; leer && c < m.Matrix.ColCount(); ++c)
            leer = m.Matrix.Text(c, r).trimmed().isEmpty();
        if (leer)
            m.Matrix.SetText(TFraKorrektur::kmSumme, r, QString());
    }
    m.XStat = gitterOf(*page.sgXStat, 0, 2, page.sgXStat->ColCount());
    m.XTeil = gitterOf(*page.sgXTeil, 0, 2, page.sgXTeil->ColCount());
    // The first three statistics columns are always marked fixed, whatever the page's grid says.
    m.XStat.FixedCols = 3;
    // HatArbeit stays false when no test is chosen or the class may not be read.
    if (const auto arbeit = lesen ? page.GetAktNotengruppe() : nullptr) {
        m.HatArbeit = true;
        m.ArbeitTitel = arbeit->Bezeichnung;
        for (int i = 1; i <= arbeit->AufgabenCount(); ++i)
            m.AufgabenPunkte.push_back(arbeit->GetAufgabenPunkte(i));
    }
    return m;
}
