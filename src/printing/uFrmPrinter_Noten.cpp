// The drawn grade documents: the correction overview of the test chosen in
// the correction aid, and the grade list of the grade page, students down
// and grade-type blocks across, continued to the right on further pages
// with the same students where the blocks do not fit in the width.

#include "printing/uFrmPrinter.h"

#include "core/uMain.h"
#include "grades/uFraKorrektur.h"
#include "grades/uFraNoten.h"
#include "grades/uNotenRoutinen.h"
#include "printing/uDruckSeite.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kDruckTitel = QStringLiteral("QM Korrekturhilfe-Notenübersicht");

QString titelOf(const QString& klasse, const QString& fach) { return klasse + ", " + fach; }

int scaled(int width, double scale) { return static_cast<int>(std::trunc(width * scale)); }

// The columns of a grid drawn up to last (-1: all).
int lastColumnOf(const TModelGitter& grid, int last)
{
    return last < 0 ? grid.ColCount() - 1 : std::min(last, grid.ColCount() - 1);
}

int drawnWidth(const TModelGitter& grid, int last, double scale)
{
    int w = 0;
    for (int c = 0; c <= lastColumnOf(grid, last); ++c)
        if (grid.Breite(c) > 0)
            w += scaled(grid.Breite(c), scale);
    return w;
}

int widthOf(const TModelGitter& grid, int last)
{
    int w = 0;
    for (int c = 0; c <= lastColumnOf(grid, last); ++c)
        w += grid.Breite(c);
    return w;
}

}  // namespace

// ---------------------------------------------------------------- drivers

void TFrmPrinter::BeginKorrektur(TKorrekturModel model)
{
    korrModel_ = std::move(model);
    NextStudent = 1;
}

void TFrmPrinter::BeginNotenliste(TNotenModel model)
{
    notenModel_ = std::move(model);
    NextStudent = 1;
    NextColumn = 1;
    NextRow = 1;
    // Deliberately: the heads are four rows high when a block has named
    // columns, so that their upright titles can be read; the same on every
    // page, so the pages of one band of students hold the same students.
    notenKopfZeilen_ = 2;
    for (const TNotenBlock& b : notenModel_.Bloecke)
        if (b.Aktiv && b.ColumnCount() > 0)
            notenKopfZeilen_ = 4;
}

TNotenModel TFrmPrinter::notenModelJetzt()
{
    if (!FraNoten)
        return {};
    if (!FrmMain || FrmMain->pcMain->ActivePageIndex() != TFrmMain::pgNoten) {
        // The blocks are made when the page is first shown.
        FraNoten->BuildNotenMatrizen();
        FraNoten->LoadNotenGrid();
    }
    return NotenModelOf(*FraNoten);
}

void TFrmPrinter::PrintKorrekturhilfe(bool Preview, bool Landscape)
{
    BeginKorrektur(FraKorrektur ? KorrekturModelOf(*FraKorrektur) : TKorrekturModel{});
    const TPageRenderer renderer = [this](TCanvas& canvas, TRect& rect, bool& more, int page) {
        DrawKorrekturPage(canvas, rect, more, page);
    };
    if (Preview) {
        const int result = RunPreview(Landscape ? kPreviewLandscape : 0, renderer, false, [](int) { return 1; });
        if (result != mrOk)
            return;
        NextStudent = 1;
    }
    RunPrint(Landscape ? poLandscape : poPortrait, kDruckTitel, renderer);
}

void TFrmPrinter::PrintNotenliste(bool Preview, bool Landscape, bool Blank)
{
    TNotenModel model = notenModelJetzt();
    const TPageRenderer renderer = [this](TCanvas& canvas, TRect& rect, bool& more, int page) {
        DrawNotenPage(canvas, rect, more, page);
    };
    if (Preview) {
        BeginNotenliste(model);
        const int result = RunPreview(Landscape ? kPreviewLandscape : 0, renderer, Blank, [](int) { return 1; });
        if (result != mrOk)
            return;
    }
    BeginNotenliste(std::move(model));
    RunPrint(Landscape ? poLandscape : poPortrait, kDruckTitel, renderer, Blank);
}

// ---------------------------------------------------------------- rows

void TFrmPrinter::DrawGridRow(TDruckSeite& s, const TModelGitter& Grid, int LastColumn, TFontStyles FontStyle,
                              double Scale, int& X, int RowHeight, int Y, int Row)
{
    TCanvas& C = s.C;
    const int last = lastColumnOf(Grid, LastColumn);
    const int left = X;
    int x = X;
    C.Brush.SetStyle(bsClear);
    C.Pen.SetColor(clBlack);
    for (int c = 0; c <= last; ++c) {
        if (Grid.Breite(c) <= 0)
            continue;
        const int w = scaled(Grid.Breite(c), Scale);
        C.MoveTo(x, Y);
        C.LineTo(x, Y + RowHeight);
        const QString& text = Grid.Text(c, Row);
        if (!text.isEmpty()) {
            s.font(8, c < Grid.FixedCols ? fsBold : FontStyle);
            // Clipped only where it would reach the next cell: a clip costs
            // the printer far more than the text.
            if (s.mx(1) + C.TextWidth(text) < w && s.my(1) + C.TextHeight(text) <= RowHeight)
                C.TextOut(x + s.mx(1), Y + s.my(1), text);
            else
                C.TextRect(TRect{x, Y, x + w, Y + RowHeight}, x + s.mx(1), Y + s.my(1), text);
        }
        x += w;
    }
    C.MoveTo(x, Y);
    C.LineTo(x, Y + RowHeight);
    // Deliberately: every row is closed above and below, so a grade can be
    // followed across the page to its student.
    if (x > left) {
        C.MoveTo(left, Y);
        C.LineTo(x, Y);
        C.MoveTo(left, Y + RowHeight);
        C.LineTo(x, Y + RowHeight);
    }
    X = x + s.mx(1);
}

// ---------------------------------------------------------------- correction overview

void TFrmPrinter::DrawKorrekturPage(TCanvas& Canvas, TRect& Rect, bool& More, int)
{
    TDruckSeite s(Canvas);
    const TKorrekturModel& m = korrModel_;
    const TRect body = A4Rahmen(s, Rect, "Korrektur - Übersicht", titelOf(m.KlasseKurz, m.FachName));

    s.font(12);
    const int line12 = Canvas.TextHeight("Gg");
    if (m.HatArbeit)
        Canvas.TextOut((body.Left + body.Right - Canvas.TextWidth(m.ArbeitTitel)) / 2, body.Top + line12,
                       m.ArbeitTitel);
    int y = body.Top + 2 * line12 + s.my(3);

    s.font(8);
    const int R = Canvas.TextHeight("Gg") + s.my(2);
    const int total = m.Matrix.TotalWidth();
    const double scale = total > 0 ? double(body.Width()) / total : 1.0;

    int x = body.Left;
    DrawGridRow(s, m.Matrix, -1, fsBold, scale, x, 2 * R, y, 0);
    if (m.HatArbeit && !m.AufgabenPunkte.empty()) {
        s.font(8, fsBold);
        x = body.Left;
        for (int c = 0; c < m.Matrix.ColCount(); ++c) {
            if (m.Matrix.Breite(c) <= 0)
                continue;
            const int w = scaled(m.Matrix.Breite(c), scale);
            const int task = c - TFraKorrektur::kmAnm;
            if (c >= TFraKorrektur::kmAufgabe1 && task <= int(m.AufgabenPunkte.size()) &&
                m.AufgabenPunkte[size_t(task - 1)] >= 0)
                Canvas.TextRect(TRect{x, y + R, x + w, y + 2 * R}, x + s.mx(1), y + R + s.my(1),
                                IntToStr(m.AufgabenPunkte[size_t(task - 1)]));
            x += w;
        }
    }
    y += 2 * R;

    const int rows = m.Matrix.RowCount();
    int drawn = 0;
    for (int r = NextStudent; r < rows; ++r) {
        if (y + R > body.Bottom && drawn > 0) {
            NextStudent = r;
            More = true;
            return;
        }
        x = body.Left;
        DrawGridRow(s, m.Matrix, -1, 0, scale, x, R, y, r);
        y += R;
        ++drawn;
    }

    y += s.my(2);
    // A page of its own when five rows no longer fit; a page that could not
    // hold them either way takes them as they come.
    if (y + 5 * R > body.Bottom && drawn > 0) {
        NextStudent = rows;
        More = true;
        return;
    }
    // Deliberately: the statistics and the task means share the scale of
    // the wider of the two; scaled by the statistics alone, a test of many
    // tasks ran its means off the page.
    const int statWidth = std::max(m.XStat.TotalWidth(), m.XTeil.TotalWidth());
    const double statScale = statWidth > 0 ? double(body.Width()) / statWidth : 1.0;
    x = body.Left;
    DrawGridRow(s, m.XStat, -1, fsBold, statScale, x, R, y, 0);
    x = body.Left;
    DrawGridRow(s, m.XStat, -1, 0, statScale, x, R, y + R, 1);
    y += 2 * R + s.my(2);
    x = body.Left;
    DrawGridRow(s, m.XTeil, -1, fsBold, statScale, x, R, y, 0);
    x = body.Left;
    DrawGridRow(s, m.XTeil, -1, 0, statScale, x, R, y + R, 1);
}

// ---------------------------------------------------------------- grade list

void TFrmPrinter::DrawNotenPage(TCanvas& Canvas, TRect& Rect, bool& More, int)
{
    TDruckSeite s(Canvas);
    const TNotenModel& m = notenModel_;
    const TRect body = A4Rahmen(s, Rect, "Notenübersicht", titelOf(m.KlasseKurz, m.FachName));
    s.font(8);
    const int R = body.Height() / 36;
    const int gap = s.mx(1);
    const bool alleSpalten = NextRow == 1;
    const int schuelerLast = alleSpalten ? -1 : 2;

    // The blocks that may go on this page; the last ones are dropped while
    // a grade column would be too narrow for a grade.
    std::vector<int> bloecke;
    for (int b = std::max(1, NextColumn); b <= m.BlockCount(); ++b)
        if (m.Block(b).Aktiv)
            bloecke.push_back(b);
    // Deliberately: the gaps counted are those of the blocks on the page,
    // one after the student columns and one after each grid of a block, so
    // the list fills the width and never runs over its right edge.
    auto scaleOf = [&](size_t n) {
        int w = widthOf(m.Schueler, schuelerLast);
        int gaps = 1;
        for (size_t i = 0; i < n; ++i) {
            const TNotenBlock& b = m.Block(bloecke[i]);
            w += b.TotalWidth();
            gaps += b.ColumnCount() > 0 ? 2 : 1;
        }
        return w > 0 ? double(body.Width() - gaps * gap) / w : 1.0;
    };
    // Deliberately: measured in bold, as the blocks' averages print; a
    // column as wide as a plain "0,00" cut their last digit off.
    s.font(8, fsBold);
    const int minWidth = Canvas.TextWidth("0,00") + s.mx(2);
    size_t n = bloecke.size();
    double scale = scaleOf(n);
    while (n > (alleSpalten ? 0u : 1u) && NumColWidth * scale < minWidth)
        scale = scaleOf(--n);

    // Heads.
    const int kopf = notenKopfZeilen_ * R;
    const int line = Canvas.TextHeight("Gg");
    int y = body.Top;
    int x = body.Left;
    DrawGridRow(s, m.Schueler, schuelerLast, fsBold, scale, x, kopf, y, 0);
    for (size_t i = 0; i < n; ++i) {
        const TNotenBlock& b = m.Block(bloecke[i]);
        const int w = drawnWidth(b.Matrix, -1, scale);
        const TRect box{x, y, x + w, y + kopf};
        Canvas.Brush.SetStyle(bsClear);
        Canvas.Rectangle(box);
        s.font(8, fsBold);
        Canvas.TextRect(box, x + s.mx(1), y + s.my(1), b.TypCaption);
        s.font(8);
        Canvas.TextRect(box, x + s.mx(1), y + s.my(1) + line, "G: " + b.GewichtText);
        x += w + gap;
        if (b.ColumnCount() == 0)
            continue;
        for (int c = 0; c < b.Spalten.ColCount(); ++c) {
            if (b.Spalten.Breite(c) <= 0)
                continue;
            const int cw = scaled(b.Spalten.Breite(c), scale);
            const TRect cell{x, y, x + cw, y + kopf};
            Canvas.Rectangle(cell);
            // Upright text lies left of the point it starts at: the title at
            // the cell's right edge, its weight left beside it.
            Canvas.Font.SetOrientation(-900);
            s.font(8, fsBold);
            const int h = Canvas.TextHeight("Gg");
            Canvas.TextRect(cell, cell.Right - s.mx(1), y + s.my(1), b.SpaltenTitel[size_t(c)]);
            s.font(8);
            Canvas.TextRect(cell, std::max(cell.Left + h, cell.Right - s.mx(1) - h), y + s.my(1),
                            "G: " + FormatNote2(b.SpaltenGewicht[size_t(c)]));
            Canvas.Font.SetOrientation(0);
            x += cw;
        }
        x += gap;
    }
    y += kopf;

    // Students.
    const int rows = m.Schueler.RowCount();
    int weiter = rows;
    int drawn = 0;
    for (int r = NextStudent; r < rows; ++r) {
        if (y + R > body.Bottom && drawn > 0) {
            weiter = r;
            break;
        }
        x = body.Left;
        DrawGridRow(s, m.Schueler, schuelerLast, 0, scale, x, R, y, r);
        for (size_t i = 0; i < n; ++i) {
            const TNotenBlock& b = m.Block(bloecke[i]);
            DrawGridRow(s, b.Matrix, -1, 0, scale, x, R, y, r - 1);
            if (b.ColumnCount() > 0)
                DrawGridRow(s, b.Spalten, -1, 0, scale, x, R, y, r);
        }
        y += R;
        ++drawn;
    }

    if (n < bloecke.size()) {
        // The same students again with the blocks that did not fit.
        NextColumn = bloecke[n];
        NextRow = 0;
        More = true;
        return;
    }
    NextRow = 1;
    NextColumn = 1;
    NextStudent = weiter;
    More = weiter < rows;
}
